#include "web-server/core/EchangeServeurHttp.h"

#include "CommunProduits/base/Attente.h"
#include "CommunProduits/base/Chaines.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace qv {

namespace {

const char* const CNomsAutresEntetes[cNbAutresEntetesReponseHttp] = {
    "Proxy-Connection",
    "Content-Disposition",
    "Content-Security-Policy",
    "Content-Security-Policy-Report-Only",
    "Strict-Transport-Security",
    "X-XSS-Protection",
    "X-Content-Type-Options",
    "X-Frame-Options",
    "Cross-Origin-Opener-Policy",
    "Cross-Origin-Embedder-Policy",
    "Referrer-Policy",
    "Permissions-Policy",
    "Reporting-Endpoints",
};

// Identifiers of the known request headers as traces and journals show them.
const char* const CIdentifiantsEntetes[plateforme::HttpEnteteRequeteMaximum] = {
    "HttpHeaderCacheControl",     "HttpHeaderConnection",       "HttpHeaderDate",
    "HttpHeaderKeepAlive",        "HttpHeaderPragma",           "HttpHeaderTrailer",
    "HttpHeaderTransferEncoding", "HttpHeaderUpgrade",          "HttpHeaderVia",
    "HttpHeaderWarning",          "HttpHeaderAllow",            "HttpHeaderContentLength",
    "HttpHeaderContentType",      "HttpHeaderContentEncoding",  "HttpHeaderContentLanguage",
    "HttpHeaderContentLocation",  "HttpHeaderContentMd5",       "HttpHeaderContentRange",
    "HttpHeaderExpires",          "HttpHeaderLastModified",     "HttpHeaderAccept",
    "HttpHeaderAcceptCharset",    "HttpHeaderAcceptEncoding",   "HttpHeaderAcceptLanguage",
    "HttpHeaderAuthorization",    "HttpHeaderCookie",           "HttpHeaderExpect",
    "HttpHeaderFrom",             "HttpHeaderHost",             "HttpHeaderIfMatch",
    "HttpHeaderIfModifiedSince",  "HttpHeaderIfNoneMatch",      "HttpHeaderIfRange",
    "HttpHeaderIfUnmodifiedSince", "HttpHeaderMaxForwards",     "HttpHeaderProxyAuthorization",
    "HttpHeaderReferer",          "HttpHeaderRange",            "HttpHeaderTe",
    "HttpHeaderTranslate",        "HttpHeaderUserAgent",
};

bool EnteteAvecSecret(uint32_t AId) noexcept {
    return AId == plateforme::HttpEnteteCookie || AId == plateforme::HttpEnteteAuthorization ||
           AId == plateforme::HttpEnteteProxyAuthorization;
}

void Redimensionner(void*& ATampon, uint32_t& ATaille, uint32_t ANouvelle) {
    if (ANouvelle == 0) {
        std::free(ATampon);
        ATampon = nullptr;
        ATaille = 0;
        return;
    }
    void* p = std::realloc(ATampon, ANouvelle);
    if (!p)
        throw std::bad_alloc();
    if (ANouvelle > ATaille)
        std::memset(static_cast<char*>(p) + ATaille, 0, ANouvelle - ATaille);
    ATampon = p;
    ATaille = ANouvelle;
}

// True when one of the ";"-separated attributes of a cookie is ANom, whatever its case.
bool CookieAAttribut(std::string_view ACookie, std::string_view ANom) {
    size_t debut = ACookie.find(';');
    while (debut != std::string_view::npos) {
        size_t fin = ACookie.find(';', debut + 1);
        std::string_view attribut = ACookie.substr(debut + 1, fin == std::string_view::npos ? fin : fin - debut - 1);
        while (!attribut.empty() && (attribut.front() == ' ' || attribut.front() == '\t'))
            attribut.remove_prefix(1);
        attribut = attribut.substr(0, attribut.find('='));
        while (!attribut.empty() && (attribut.back() == ' ' || attribut.back() == '\t'))
            attribut.remove_suffix(1);
        if (EgalSansCasseAscii(attribut, ANom))
            return true;
        debut = fin;
    }
    return false;
}

const plateforme::TRequeteHttp CRequeteVide{};

} // namespace

const char* NomAutreEnteteReponseHttp(TypeAutreEnteteReponseHttp AEntete) noexcept {
    return AEntete < cNbAutresEntetesReponseHttp ? CNomsAutresEntetes[AEntete] : "";
}

std::string DateHttpDepuisDateHeure(double ADate) {
    // Clock milliseconds count from 1601-01-01; the service's dates from 1970-01-01.
    constexpr int64_t cEcart1601A1970Ms = 11644473600000;
    const int64_t ms = DateHeureVersHorloge(ADate, true) - cEcart1601A1970Ms;
    return plateforme::DateHttp(ms >= 0 ? ms / 1000 : (ms - 999) / 1000);
}

TEchangeServeurHttp::TEchangeServeurHttp(bool ALiberationAutomatique) : TObjetInterfacable(ALiberationAutomatique) {}

TEchangeServeurHttp::~TEchangeServeurHttp() {
    Redimensionner(FTamponRequete, FTailleTamponRequete, 0);
    Redimensionner(FTamponCorps, FTailleTamponCorps, 0);
}

void TEchangeServeurHttp::DimensionnerTamponRequete(uint32_t ATaille) {
    Redimensionner(FTamponRequete, FTailleTamponRequete, ATaille);
}

void TEchangeServeurHttp::DimensionnerTamponCorps(uint32_t ATaille) {
    Redimensionner(FTamponCorps, FTailleTamponCorps, ATaille);
}

void TEchangeServeurHttp::AjouterDonneesCorps(uint32_t ANombre) {
    if (ANombre == 0 || !FTamponCorps)
        return;
    if (ANombre > FTailleTamponCorps)
        ANombre = FTailleTamponCorps;
    const auto* p = static_cast<const uint8_t*>(FTamponCorps);
    CorpsRequete.insert(CorpsRequete.end(), p, p + ANombre);
}

const plateforme::TRequeteHttp* TEchangeServeurHttp::GetRequete() const noexcept {
    if (FTailleTamponRequete < sizeof(plateforme::TRequeteHttp))
        return &CRequeteVide;
    return static_cast<const plateforme::TRequeteHttp*>(FTamponRequete);
}

uint64_t TEchangeServeurHttp::GetIdRequete() const noexcept {
    return GetRequete()->IdRequete;
}

std::string TEchangeServeurHttp::GetEnteteRequete(uint32_t AId) const {
    if (AId >= plateforme::HttpEnteteRequeteMaximum)
        return {};
    return std::string(GetRequete()->EntetesConnus[AId].Vue());
}

std::string TEchangeServeurHttp::GetEnteteRequeteInconnu(std::string_view ANom) const {
    const plateforme::TRequeteHttp* r = GetRequete();
    for (uint32_t i = 0; i < r->NbEntetesInconnus && r->EntetesInconnus; ++i)
        if (EgalSansCasseAscii(r->EntetesInconnus[i].Nom.Vue(), ANom))
            return std::string(r->EntetesInconnus[i].Valeur.Vue());
    return {};
}

std::string TEchangeServeurHttp::TexteEntetesConnus(std::string_view ASeparateur) const {
    if (ASeparateur.empty())
        ASeparateur = "\r\n";
    const plateforme::TRequeteHttp* r = GetRequete();
    std::string texte;
    for (uint32_t id = 0; id < plateforme::HttpEnteteRequeteMaximum; ++id) {
        if (r->EntetesConnus[id].Longueur == 0)
            continue;
        texte += CIdentifiantsEntetes[id];
        texte += " : ";
        texte += EnteteAvecSecret(id) ? std::string_view(SValeurEnteteMasquee) : r->EntetesConnus[id].Vue();
        texte += ASeparateur;
    }
    return texte;
}

std::string TEchangeServeurHttp::TexteEntetesInconnus() const {
    const plateforme::TRequeteHttp* r = GetRequete();
    std::string texte;
    for (uint32_t i = 0; i < r->NbEntetesInconnus && r->EntetesInconnus; ++i) {
        texte += r->EntetesInconnus[i].Nom.Vue();
        texte += " : ";
        texte += r->EntetesInconnus[i].Valeur.Vue();
        texte += "\r\n";
    }
    return texte;
}

std::string TEchangeServeurHttp::GetEnteteReponse(uint32_t AId) const {
    return AId < plateforme::HttpEnteteReponseMaximum ? FEntetes[AId] : std::string();
}

void TEchangeServeurHttp::SetEnteteReponse(uint32_t AId, std::string_view AValeur) {
    if (AId < plateforme::HttpEnteteReponseMaximum)
        FEntetes[AId] = AValeur;
}

std::string TEchangeServeurHttp::GetAutreEnteteReponse(TypeAutreEnteteReponseHttp AEntete) const {
    return AEntete < cNbAutresEntetesReponseHttp ? FEntetes[static_cast<size_t>(plateforme::HttpEnteteReponseMaximum) + AEntete]
                                                 : std::string();
}

void TEchangeServeurHttp::SetAutreEnteteReponse(TypeAutreEnteteReponseHttp AEntete, std::string_view AValeur) {
    if (AEntete < cNbAutresEntetesReponseHttp)
        FEntetes[static_cast<size_t>(plateforme::HttpEnteteReponseMaximum) + AEntete] = AValeur;
}

void TEchangeServeurHttp::SetCookie(std::string_view AValeur) {
    std::string valeur(AValeur);
    if (valeur.find("HttpOnly") == std::string::npos)
        valeur += "; HttpOnly";
    // A session cookie given over HTTPS must never travel back in clear.
    if (GetRequete()->Https && !CookieAAttribut(valeur, "Secure"))
        valeur += "; Secure";
    SetEnteteReponse(plateforme::HttpEnteteSetCookie, valeur);
}

void TEchangeServeurHttp::SetDerniereModification(double ADate) {
    SetEnteteReponse(plateforme::HttpEnteteLastModified, DateHttpDepuisDateHeure(ADate));
}

void TEchangeServeurHttp::SetExpiration(double ADate) {
    SetEnteteReponse(plateforme::HttpEnteteExpires, DateHttpDepuisDateHeure(ADate));
}

void TEchangeServeurHttp::SetStatut(uint16_t AStatut, std::string_view AReason) {
    FStatut = AStatut;
    FReason = AReason;
}

void TEchangeServeurHttp::SetCorpsReponse(std::vector<uint8_t> ACorps, std::string_view ATypeContenu) {
    FCorpsReponse = std::move(ACorps);
    SetEnteteReponse(plateforme::HttpEnteteContentLength, std::to_string(FCorpsReponse.size()));
    SetEnteteReponse(plateforme::HttpEnteteContentType, ATypeContenu);
}

std::string TEchangeServeurHttp::PageErreurInterne(const std::string& AMessage) {
    std::string page;
    page += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";
    page += "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
            "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">\r\n";
    page += "<html xmlns=\"http://www.w3.org/1999/xhtml\">\r\n";
    page += "<head><title>Internal Server Error</title></head>\r\n";
    page += "<body><p>" + EchapperTexteXml(AMessage, false) + "</p></body>\r\n";
    page += "</html>\r\n";
    return page;
}

void TEchangeServeurHttp::RepondreErreurInterne(const std::string& AMessage) {
    const std::string page = PageErreurInterne(AMessage);
    SetStatut(500, "Internal Server Error");
    SetCorpsReponse(std::vector<uint8_t>(page.begin(), page.end()), "text/html; charset=utf-8");
}

const plateforme::TReponseHttp* TEchangeServeurHttp::PreparerReponse() {
    FReponse = plateforme::TReponseHttp{};
    FMorceau.Donnees = FCorpsReponse.data();
    FMorceau.Longueur = static_cast<uint32_t>(FCorpsReponse.size());
    FReponse.Statut = FStatut;
    FReponse.Raison = {static_cast<uint32_t>(FReason.size()), FReason.data()};
    for (uint32_t id = 0; id < plateforme::HttpEnteteReponseMaximum; ++id)
        FReponse.EntetesConnus[id] = {static_cast<uint32_t>(FEntetes[id].size()), FEntetes[id].data()};
    uint32_t n = 0;
    for (int i = 0; i < cNbAutresEntetesReponseHttp; ++i) {
        const std::string& valeur = FEntetes[plateforme::HttpEnteteReponseMaximum + i];
        if (valeur.empty())
            continue;
        const char* nom = CNomsAutresEntetes[i];
        FEntetesInconnus[n].Nom = {static_cast<uint32_t>(std::strlen(nom)), nom};
        FEntetesInconnus[n].Valeur = {static_cast<uint32_t>(valeur.size()), valeur.data()};
        ++n;
    }
    FReponse.NbEntetesInconnus = n;
    FReponse.EntetesInconnus = FEntetesInconnus.data();
    FReponse.NbMorceaux = FCorpsReponse.empty() ? 0 : 1;
    FReponse.Morceaux = &FMorceau;
    return &FReponse;
}

void TEchangeServeurHttp::SetTraitementEnCours(TRef<IConditionAttenteEchangeServeurHttp> ACondition) {
    FCondition = std::move(ACondition);
}

bool TEchangeServeurHttp::TraitementEnCoursNonTermine() {
    return FCondition && !FCondition->EstTermine();
}

bool TEchangeServeurHttp::AvecTraitementEnCours() {
    return FCondition && FCondition->EstActive();
}

void TEchangeServeurHttp::TerminerTraitement(bool AFin) {
    if (!AFin || !FCondition)
        return;
    TRef<IConditionAttenteEchangeServeurHttp> condition = std::move(FCondition);
    condition->SignalerFinEchange();
}

} // namespace qv
