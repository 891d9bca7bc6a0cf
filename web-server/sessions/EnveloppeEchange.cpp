#include "web-server/sessions/EnveloppeEchange.h"

#include "CommunProduits/base/EncodageTexte.h"
#include "CommunProduits/base/Exceptions.h"
#include "CommunProduits/security/CryptageInternet.h"

#include <charconv>
#include <cmath>

namespace qv {

using namespace plateforme;

std::string ChiffrerTexteEchange(std::string_view ATexte, std::string_view ACle, std::string_view AVecteur,
                                 bool ACompression) {
    return TCryptageHttp::EncrypterDonnees(ATexte, ACle, AVecteur, false, TCryptageHttp::AvecAES, ACompression);
}

namespace {

bool Dechiffrer(std::string_view AChiffre, std::string_view ACle, std::string_view AVecteur, bool ADecompression,
                size_t ATailleMax, bool AVerifierUtf8, std::string& AClair) {
    AClair.clear();
    // Twice the bound in hexadecimal, plus one block of padding: anything longer cannot fit.
    if (AChiffre.size() > 2 * ATailleMax + 64)
        return false;
    try {
        std::string r = TCryptageHttp::DecrypterDonnees(AChiffre, ACle, AVecteur, false, TCryptageHttp::AvecAES,
                                                        ADecompression, ATailleMax);
        if (r.empty() || r.size() > ATailleMax || (AVerifierUtf8 && !EstUtf8Valide(r)))
            return false;
        AClair = std::move(r);
        return true;
    } catch (const std::exception&) {
        // Bad hexadecimal and any fault of the cipher: the same answer as a wrong key.
        return false;
    }
}

} // namespace

bool DechiffrerTexteEchange(std::string_view AChiffre, std::string_view ACle, std::string_view AVecteur,
                            bool ADecompression, size_t ATailleMax, std::string& AClair) {
    return Dechiffrer(AChiffre, ACle, AVecteur, ADecompression, ATailleMax, true, AClair);
}

std::unique_ptr<TObjetJson> DechiffrerObjetJsonEchange(std::string_view AChiffre, std::string_view ACle,
                                                       std::string_view AVecteur, bool ADecompression,
                                                       size_t ATailleMax, size_t AProfondeurMax) {
    // The JSON reader refuses text that is not UTF-8: no separate pass over it.
    std::string clair;
    if (!Dechiffrer(AChiffre, ACle, AVecteur, ADecompression, ATailleMax, false, clair))
        return nullptr;
    return LireObjetJsonEchange(clair, AProfondeurMax);
}

std::unique_ptr<TObjetJson> LireObjetJsonEchange(std::string_view ATexte, size_t AProfondeurMax) {
    std::unique_ptr<TValeurJson> v;
    if (!LireJson(ATexte, v, AProfondeurMax).Reussi || !v || v->Type() != TypeValeurJson::Objet)
        return nullptr;
    return std::unique_ptr<TObjetJson>(static_cast<TObjetJson*>(v.release()));
}

const TObjetJson* ObjetMembre(const TObjetJson& AObjet, std::string_view ANom) {
    const TValeurJson* v = AObjet.Trouver(ANom);
    return v && v->Type() == TypeValeurJson::Objet ? static_cast<const TObjetJson*>(v) : nullptr;
}

std::string TexteMembre(const TObjetJson& AObjet, std::string_view ANom) {
    const TValeurJson* v = AObjet.Trouver(ANom);
    return v && v->Type() == TypeValeurJson::Chaine ? static_cast<const TChaineJson*>(v)->Valeur() : std::string();
}

bool BooleenMembre(const TObjetJson& AObjet, std::string_view ANom, bool* APresent) {
    const TValeurJson* v = AObjet.Trouver(ANom);
    const bool present = v && v->Type() == TypeValeurJson::Booleen;
    if (APresent)
        *APresent = present;
    return present && static_cast<const TBooleenJson*>(v)->Valeur();
}

bool EntierMembre(const TObjetJson& AObjet, std::string_view ANom, int64_t& AValeur) {
    AValeur = 0;
    const TValeurJson* v = AObjet.Trouver(ANom);
    if (!v || v->Type() != TypeValeurJson::Nombre)
        return false;
    const std::string& t = static_cast<const TNombreJson*>(v)->Texte();
    const auto [fin, err] = std::from_chars(t.data(), t.data() + t.size(), AValeur);
    if (err == std::errc() && fin == t.data() + t.size())
        return true;
    // "1.0" or "1e3": a whole number written otherwise.
    double d = 0;
    const auto [fin2, err2] = std::from_chars(t.data(), t.data() + t.size(), d);
    if (err2 != std::errc() || fin2 != t.data() + t.size() || d != std::floor(d) || std::fabs(d) > 9.0e15)
        return false;
    AValeur = static_cast<int64_t>(d);
    return true;
}

TParametresAppelFonction::TParametresAppelFonction(std::unique_ptr<TObjetJson> ARacine) : FRacine(std::move(ARacine)) {
    int64_t n = 0;
    if (EntierMembre(*FRacine, "session", n) && n > 0 && n <= UINT32_MAX)
        NumeroSession = static_cast<uint32_t>(n);
    NumeroOrdreChiffre = TexteMembre(*FRacine, "no");
    NomFonction = TexteMembre(*FRacine, "id");
}

std::unique_ptr<TParametresAppelFonction> TParametresAppelFonction::Lire(std::string_view ACorps,
                                                                         size_t AProfondeurMax) {
    std::unique_ptr<TObjetJson> racine = LireObjetJsonEchange(ACorps, AProfondeurMax);
    if (!racine)
        return nullptr;
    return std::make_unique<TParametresAppelFonction>(std::move(racine));
}

const TObjetJson* TParametresAppelFonction::JSONDonnees() const noexcept {
    if (FDonneesDechiffrees)
        return FDonnees.get();
    return ObjetMembre(*FRacine, "dataSec");
}

} // namespace qv
