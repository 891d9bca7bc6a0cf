// Arbitrary claims, as a JWT provider's settings give them, made into a signed token: the token is
// three base64url parts, its header and payload read back as JSON objects, every private claim of
// plain ASCII is there with its value unless a registered claim of its name replaces it, and the
// signature verifies with the certificate's key.
// Input: issuer, audience and subject on the first three lines, then "name<TAB>value" lines. The
// RSA key and its self-signed certificate are made once.
#include "CommunProduits/security/Certificats.h"
#include "CommunProduits/security/Chiffrement.h"
#include "CommunProduits/security/ChiffreurNumeroArticle.h"
#include "CommunProduits/security/tests/PkiEssai.h"
#include "platform/json/Json.h"
#include "web-server/sessions/GenerateurJWT.h"

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace {

qv::TRef<qv::ICertificat>& Signataire() {
    static qv::TRef<qv::ICertificat> c = qv::CreerCertificat(qv::essai::CreerCertificatEssai({"jwt", 1, {}}, nullptr));
    return c;
}

std::vector<std::string> Lignes(std::string_view ATexte) {
    std::vector<std::string> r(1);
    for (char ch : ATexte) {
        if (ch == '\n')
            r.emplace_back();
        else
            r.back() += ch;
    }
    return r;
}

bool Ascii(const std::string& ATexte) {
    for (unsigned char c : ATexte)
        if (c >= 0x80)
            return false;
    return true;
}

std::string Rogner(std::string ATexte) {
    while (!ATexte.empty() && static_cast<unsigned char>(ATexte.back()) <= ' ')
        ATexte.pop_back();
    size_t debut = 0;
    while (debut < ATexte.size() && static_cast<unsigned char>(ATexte[debut]) <= ' ')
        ++debut;
    return ATexte.substr(debut);
}

std::unique_ptr<qv::plateforme::TValeurJson> Partie(const std::string& ABase64) {
    std::vector<uint8_t> octets;
    if (ABase64.find_first_of("=+/") != std::string::npos || !qv::TryDecoderBase64Url(ABase64, octets))
        std::abort();
    std::unique_ptr<qv::plateforme::TValeurJson> v;
    if (!qv::plateforme::LireJson(std::string(octets.begin(), octets.end()), v).Reussi ||
        v->Type() != qv::plateforme::TypeValeurJson::Objet)
        std::abort();
    return v;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AOctets, size_t ATaille) {
    using namespace qv;
    if (ATaille > 4096)
        return 0;
    std::vector<std::string> lignes = Lignes(std::string_view(reinterpret_cast<const char*>(AOctets), ATaille));
    lignes.resize(std::max<size_t>(lignes.size(), 3));
    TGenerateurJWT g({"JWT", "cle", "RS256"}, {lignes[0], lignes[1], lignes[2]}, {0, 1, 0, 0}, Signataire(),
                     [] { return int64_t{1767225600}; });
    std::map<std::string, std::string> revendications;
    for (size_t i = 3; i < lignes.size() && i < 35; ++i) {
        const size_t tab = lignes[i].find('\t');
        const std::string nom = lignes[i].substr(0, tab);
        const std::string valeur = tab == std::string::npos ? std::string() : lignes[i].substr(tab + 1);
        g.AffecterRevendication(nom, valeur);
        revendications[nom] = valeur;
    }
    const std::string jeton = g.GenererJeton().ValeurEnClair();
    const size_t p1 = jeton.find('.');
    const size_t p2 = p1 == std::string::npos ? p1 : jeton.find('.', p1 + 1);
    if (p2 == std::string::npos || jeton.find('.', p2 + 1) != std::string::npos)
        std::abort();
    Partie(jeton.substr(0, p1));
    const auto charge = Partie(jeton.substr(p1 + 1, p2 - p1 - 1));
    const auto& objet = static_cast<const plateforme::TObjetJson&>(*charge);
    // The registered claims win over private claims of their names.
    for (const char* nom : {"nbf", "exp", "iat"}) {
        const plateforme::TValeurJson* v = objet.Trouver(nom);
        if (!v || v->Type() != plateforme::TypeValeurJson::Nombre)
            std::abort();
    }
    const plateforme::TValeurJson* emetteur = objet.Trouver("iss");
    if (!emetteur || emetteur->Type() != plateforme::TypeValeurJson::Chaine ||
        (Ascii(lignes[0]) && lignes[0].find('\r') == std::string::npos && static_cast<const plateforme::TChaineJson*>(emetteur)->Valeur() != lignes[0]))
        std::abort();
    // A dotted name is a path of nested members that may replace another claim: with one, only the
    // form of the token is checked.
    std::map<std::string, int> rognes;
    bool chemins = false;
    for (const auto& [nom, valeur] : revendications) {
        ++rognes[Rogner(nom)];
        chemins = chemins || nom.find('.') != std::string::npos;
    }
    for (const auto& [nom, valeur] : revendications) {
        if (chemins || rognes[Rogner(nom)] > 1)
            continue;
        // A dotted name is a path of nested members, a name is trimmed and line breaks are written
        // as LF, as the JSON utility writes every member.
        if (!Ascii(nom) || !Ascii(valeur) || nom.empty() || nom.find('.') != std::string::npos ||
            static_cast<unsigned char>(nom.front()) <= ' ' || static_cast<unsigned char>(nom.back()) <= ' ' ||
            valeur.find('\r') != std::string::npos || nom == "nbf" || nom == "exp" || nom == "iat" || nom == "iss" ||
            (nom == "aud" && !lignes[1].empty()) || (nom == "sub" && !lignes[2].empty()))
            continue;
        const plateforme::TValeurJson* v = objet.Trouver(nom);
        if (!v || v->Type() != plateforme::TypeValeurJson::Chaine ||
            static_cast<const plateforme::TChaineJson*>(v)->Valeur() != valeur)
            std::abort();
    }
    std::vector<uint8_t> signature;
    if (!TryDecoderBase64Url(jeton.substr(p2 + 1), signature))
        std::abort();
    const std::string signe = jeton.substr(0, p2);
    Signataire()->VerifierSignature(std::span(reinterpret_cast<const uint8_t*>(signe.data()), signe.size()), signature,
                                    CAlgoSHA256);
    if (!g.JetonValide())
        std::abort();
    return 0;
}
