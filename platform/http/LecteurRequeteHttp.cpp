#include "platform/http/LecteurRequeteHttp.h"

#include <boost/beast/http/error.hpp>
#include <boost/beast/http/field.hpp>
#include <boost/beast/http/verb.hpp>

#include <cctype>
#include <cstring>

namespace qv::plateforme {

namespace beast = boost::beast;
namespace http = beast::http;

namespace {

TypeVerbeHttp VerbeDepuisTexte(std::string_view AVerbe) {
    for (uint32_t v = HttpVerbeOPTIONS; v < HttpVerbeMaximum; ++v)
        if (AVerbe == NomVerbeHttp(v))
            return static_cast<TypeVerbeHttp>(v);
    return HttpVerbeInconnu;
}

int IdEnteteRequete(std::string_view ANom) {
    for (uint32_t id = 0; id < HttpEnteteRequeteMaximum; ++id)
        if (beast::iequals(ANom, NomEnteteRequeteHttp(id)))
            return static_cast<int>(id);
    return -1;
}

// Texts laid out after the structure: each one followed by a NUL.
class TEcrivain {
public:
    TEcrivain(char* ADebut, uint32_t ATaille, uint32_t ADepart) : FDebut(ADebut), FTaille(ATaille), FPos(ADepart) {}
    TChaineHttp Texte(std::string_view ATexte) {
        const uint32_t pos = FPos;
        FPos += static_cast<uint32_t>(ATexte.size()) + 1;
        if (!Tient())
            return {};
        std::memcpy(FDebut + pos, ATexte.data(), ATexte.size());
        FDebut[pos + ATexte.size()] = 0;
        return {static_cast<uint32_t>(ATexte.size()), FDebut + pos};
    }
    bool Tient() const noexcept { return FDebut && FPos <= FTaille; }
    uint32_t Position() const noexcept { return FPos; }

private:
    char* FDebut;
    uint32_t FTaille;
    uint32_t FPos;
};

bool CommencePar(std::string_view ATexte, std::string_view ADebut) {
    return ATexte.size() >= ADebut.size() && beast::iequals(ATexte.substr(0, ADebut.size()), ADebut);
}

} // namespace

uint32_t EcrireRequeteHttp(const TDonneesRequeteHttp& ADonnees, uint64_t AIdRequete, uint64_t AIdConnexion,
                           void* ATampon, uint32_t ATaille) {
    // The size first, without writing.
    uint64_t besoin = sizeof(TRequeteHttp) + sizeof(TEnteteInconnuHttp) * ADonnees.EntetesInconnus.size();
    for (const std::string* t : {&ADonnees.TexteVerbe, &ADonnees.UrlBrute, &ADonnees.UrlComplete, &ADonnees.Hote,
                                 &ADonnees.Chemin, &ADonnees.Requete})
        besoin += t->size() + 1;
    for (const std::string& e : ADonnees.EntetesConnus)
        besoin += e.empty() ? 0 : e.size() + 1;
    for (const auto& [nom, valeur] : ADonnees.EntetesInconnus)
        besoin += nom.size() + valeur.size() + 2;
    if (besoin > UINT32_MAX)
        besoin = UINT32_MAX;
    const uint32_t taille = static_cast<uint32_t>(besoin);

    if (!ATampon || ATaille < sizeof(TRequeteHttp))
        return taille;
    auto* r = new (ATampon) TRequeteHttp{};
    r->IdRequete = AIdRequete;
    r->IdConnexion = AIdConnexion;
    if (taille > ATaille)
        return taille;

    char* base = static_cast<char*>(ATampon);
    auto* inconnus = reinterpret_cast<TEnteteInconnuHttp*>(base + sizeof(TRequeteHttp));
    TEcrivain e(base, ATaille,
                static_cast<uint32_t>(sizeof(TRequeteHttp) + sizeof(TEnteteInconnuHttp) * ADonnees.EntetesInconnus.size()));
    r->Verbe = ADonnees.Verbe;
    r->Drapeaux = ADonnees.Drapeaux;
    r->VersionMajeure = ADonnees.VersionMajeure;
    r->VersionMineure = ADonnees.VersionMineure;
    r->Https = ADonnees.Https;
    r->TexteVerbe = e.Texte(ADonnees.TexteVerbe);
    r->UrlBrute = e.Texte(ADonnees.UrlBrute);
    r->UrlComplete = e.Texte(ADonnees.UrlComplete);
    r->Hote = e.Texte(ADonnees.Hote);
    r->Chemin = e.Texte(ADonnees.Chemin);
    r->Requete = e.Texte(ADonnees.Requete);
    for (uint32_t id = 0; id < HttpEnteteRequeteMaximum; ++id)
        if (!ADonnees.EntetesConnus[id].empty())
            r->EntetesConnus[id] = e.Texte(ADonnees.EntetesConnus[id]);
    for (size_t i = 0; i < ADonnees.EntetesInconnus.size(); ++i) {
        new (&inconnus[i]) TEnteteInconnuHttp{};
        inconnus[i].Nom = e.Texte(ADonnees.EntetesInconnus[i].first);
        inconnus[i].Valeur = e.Texte(ADonnees.EntetesInconnus[i].second);
    }
    r->NbEntetesInconnus = static_cast<uint32_t>(ADonnees.EntetesInconnus.size());
    r->EntetesInconnus = ADonnees.EntetesInconnus.empty() ? nullptr : inconnus;
    r->AdresseLocale = ADonnees.AdresseLocale;
    r->AdresseDistante = ADonnees.AdresseDistante;
    r->LongueurContenu = ADonnees.LongueurContenu;
    return taille;
}

TLecteurRequeteHttp::TLecteurRequeteHttp(const TLimitesLectureHttp& ALimites)
    : FLimites(ALimites), FTailleMaxTampon(size_t(ALimites.TailleMaxEntetes) + 16384) {
    FParser.header_limit(FLimites.TailleMaxEntetes);
    FParser.body_limit(FLimites.TailleMaxCorps);
    FParser.eager(false);
}

TEtatLectureHttp TLecteurRequeteHttp::Echouer(uint16_t AStatut) {
    FStatutErreur = AStatut;
    return TEtatLectureHttp::Erreur;
}

bool TLecteurRequeteHttp::CorpsTermine() const {
    return FParser.is_done();
}

bool TLecteurRequeteHttp::AvecCorps() const {
    return FEntetesLus && (FParser.chunked() || FParser.content_length().value_or(0) > 0);
}

bool TLecteurRequeteHttp::GarderConnexion() const {
    return FEntetesLus && FParser.get().keep_alive();
}

TEtatLectureHttp TLecteurRequeteHttp::LireEntetes(beast::flat_buffer& ATampon) {
    if (FStatutErreur)
        return TEtatLectureHttp::Erreur;
    if (FEntetesLus)
        return TEtatLectureHttp::EntetesLus;
    for (;;) {
        if (ATampon.size() == 0)
            return TEtatLectureHttp::BesoinDonnees;
        beast::error_code ec;
        const size_t n = FParser.put(ATampon.data(), ec);
        ATampon.consume(n);
        if (ec == http::error::need_more) {
            if (ATampon.size() >= FTailleMaxTampon)
                return Echouer(431);
            return TEtatLectureHttp::BesoinDonnees;
        }
        if (ec == http::error::header_limit)
            return Echouer(431);
        if (ec == http::error::body_limit)
            return Echouer(413); // a Content-Length above the limit, refused before any byte of it
        if (ec)
            return Echouer(400);
        if (FParser.is_header_done())
            return ValiderEntetes();
        if (n == 0)
            return TEtatLectureHttp::BesoinDonnees;
    }
}

TEtatLectureHttp TLecteurRequeteHttp::ValiderEntetes() {
    const auto& m = FParser.get();
    size_t nb = 0, nbLongueurs = 0, nbHotes = 0;
    bool avecTransfert = false;
    for (const auto& champ : m) {
        ++nb;
        if (champ.name() == http::field::content_length) {
            ++nbLongueurs;
            if (champ.value().find(',') != beast::string_view::npos)
                ++nbLongueurs; // "5, 5": one length given twice
        } else if (champ.name() == http::field::transfer_encoding) {
            avecTransfert = true;
        } else if (champ.name() == http::field::host) {
            ++nbHotes;
        }
    }
    if (nb > FLimites.NbMaxEntetes)
        return Echouer(431);
    // Either one length or a chunked coding, never both nor twice: the body's end must be
    // unambiguous for every party on the way.
    if (nbLongueurs > 1 || (nbLongueurs && avecTransfert) || (avecTransfert && !FParser.chunked()))
        return Echouer(400);
    if (nbHotes > 1 || (m.version() >= 11 && nbHotes == 0))
        return Echouer(400);
    for (char c : m[http::field::host])
        if (!std::isalnum(static_cast<unsigned char>(c)) && !std::strchr(".-_:[]", c))
            return Echouer(400);
    const auto target = m.target();
    if (target.empty() || (target[0] != '/' && target != "*" && !CommencePar(target, "http://") &&
                           !CommencePar(target, "https://")))
        return Echouer(400);
    for (char c : target)
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f)
            return Echouer(400);
    FAttendContinue = m.version() >= 11 && beast::iequals(m[http::field::expect], "100-continue");
    FEntetesLus = true;
    return TEtatLectureHttp::EntetesLus;
}

TEtatLectureHttp TLecteurRequeteHttp::LireCorps(beast::flat_buffer& ATampon, char* ADest, size_t ATaille,
                                                size_t& AEcrits) {
    if (FStatutErreur)
        return TEtatLectureHttp::Erreur;
    if (!FEntetesLus)
        return Echouer(400);
    for (;;) {
        if (FParser.is_done())
            return TEtatLectureHttp::CorpsTermine;
        if (AEcrits >= ATaille)
            return TEtatLectureHttp::TamponPlein;
        if (ATampon.size() == 0)
            return TEtatLectureHttp::BesoinDonnees;
        // Once a chunk header asked for more, the parser expects at least five bytes the next
        // time (the shortest end of a chunked body); every valid body brings them.
        if (FChunkIncomplet && FParser.chunked() && ATampon.size() < 5)
            return TEtatLectureHttp::BesoinDonnees;
        auto& corps = FParser.get().body();
        corps.data = ADest + AEcrits;
        corps.size = ATaille - AEcrits;
        beast::error_code ec;
        const size_t n = FParser.put(ATampon.data(), ec);
        ATampon.consume(n);
        const size_t copies = (ATaille - AEcrits) - corps.size;
        AEcrits += copies;
        FOctetsCorps += copies;
        corps.data = nullptr;
        corps.size = 0;
        if (ec == http::error::need_buffer)
            continue; // the caller's buffer is full, or the parser wants room for the next piece
        FChunkIncomplet = ec == http::error::need_more;
        if (ec == http::error::need_more) {
            if (ATampon.size() >= FTailleMaxTampon)
                return Echouer(400);
            return TEtatLectureHttp::BesoinDonnees;
        }
        if (ec == http::error::body_limit)
            return Echouer(413);
        if (ec)
            return Echouer(400);
        if (n == 0 && copies == 0 && !FParser.is_done())
            return TEtatLectureHttp::BesoinDonnees;
    }
}

void TLecteurRequeteHttp::RemplirDonnees(TDonneesRequeteHttp& ADonnees, bool AHttps, const TAdresseHttp& ALocale,
                                         const TAdresseHttp& ADistante) const {
    const auto& m = FParser.get();
    ADonnees.TexteVerbe = std::string(m.method_string());
    ADonnees.Verbe = VerbeDepuisTexte(ADonnees.TexteVerbe);
    ADonnees.VersionMajeure = static_cast<uint16_t>(m.version() / 10);
    ADonnees.VersionMineure = static_cast<uint16_t>(m.version() % 10);
    ADonnees.Https = AHttps;
    ADonnees.AdresseLocale = ALocale;
    ADonnees.AdresseDistante = ADistante;
    ADonnees.UrlBrute = std::string(m.target());
    ADonnees.Drapeaux = AvecCorps() ? cRequeteAvecCorps : 0;
    ADonnees.LongueurContenu = FParser.content_length().value_or(0);
    for (const auto& champ : m) {
        const std::string nom(champ.name_string());
        const std::string valeur(champ.value());
        const int id = IdEnteteRequete(nom);
        if (id < 0) {
            ADonnees.EntetesInconnus.emplace_back(nom, valeur);
            continue;
        }
        std::string& v = ADonnees.EntetesConnus[id];
        if (!v.empty())
            v += id == HttpEnteteCookie ? "; " : ", ";
        v += valeur;
    }
    // Path and query of the target; an absolute-form target gives its own host.
    std::string_view cible = m.target();
    std::string hote = ADonnees.EntetesConnus[HttpEnteteHost];
    if (CommencePar(cible, "http://") || CommencePar(cible, "https://")) {
        cible.remove_prefix(cible.find("://") + 3);
        const size_t fin = cible.find_first_of("/?");
        hote = std::string(cible.substr(0, fin));
        cible = fin == std::string_view::npos ? std::string_view("/") : cible.substr(fin);
    }
    if (hote.empty()) {
        const std::string adresse = TexteAdresseHttp(ALocale);
        hote = (ALocale.Famille == 6 ? "[" + adresse + "]" : adresse) + ":" + std::to_string(ALocale.Port);
    }
    const size_t q = cible.find('?');
    ADonnees.Chemin = std::string(cible.substr(0, q));
    if (ADonnees.Chemin.empty() || ADonnees.Chemin[0] != '/')
        ADonnees.Chemin.insert(0, "/");
    ADonnees.Requete = q == std::string_view::npos ? std::string() : std::string(cible.substr(q));
    ADonnees.Hote = hote;
    ADonnees.UrlComplete = (AHttps ? "https://" : "http://") + hote + ADonnees.Chemin + ADonnees.Requete;
}

} // namespace qv::plateforme
