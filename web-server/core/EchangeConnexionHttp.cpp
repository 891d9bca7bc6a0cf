#include "web-server/core/EchangeConnexionHttp.h"

#include "CommunProduits/base/Chaines.h"
#include "CommunProduits/base/DateHeure.h"
#include "CommunProduits/base/EncodageUrl.h"
#include "CommunProduits/base/Format.h"
#include "CommunProduits/base/OptionsDynamiques.h"
#include "web-server/core/TexteHttp.h"
#include "web-server/core/UtilitaireConnexionHttp.h"

#include <atomic>
#include <charconv>
#include <cmath>

namespace qv {

namespace {

std::atomic<uint32_t> GNumeroEchange{0};

TypeAdresseIP AdresseDepuis(const plateforme::TAdresseHttp& AAdresse) {
    TypeAdresseIP r;
    if (AAdresse.Famille != 4 && AAdresse.Famille != 6)
        return r;
    const size_t longueur = AAdresse.Famille == 4 ? 4 : 16;
    r.IP = AdresseIpEnTexte(TypeAdresseIp(AAdresse.Octets, AAdresse.Octets + longueur), fiCompressee);
    r.Port = std::to_string(AAdresse.Port);
    r.IPV4 = AAdresse.Famille == 4;
    return r;
}

constexpr const char* CPageCourte = "<HTML><HEAD><TITLE>%0:s</TITLE></HEAD><BODY><H1>%0:s</H1>%1:s<P></BODY></HTML>";

} // namespace

TEchangeConnexionHttp::TEchangeConnexionHttp(std::string ARacine, TRef<IGestionnaireErreurHttp> AGestionnaireErreur)
    : FSuivi(std::make_unique<TSuiviConnexionHttp>()), FNumero(++GNumeroEchange),
      FObjetsParClasse(std::make_unique<TDictionnaireObjetParClasse>(true)),
      FExtensions(std::make_unique<TDictionnaireExtensions>()), FRacine(std::move(ARacine)),
      FGestionnaireErreur(std::move(AGestionnaireErreur)) {}

TEchangeConnexionHttp::~TEchangeConnexionHttp() {
    FExtensions->Vider();
    FObjetsParClasse->Vider();
}

void TEchangeConnexionHttp::InitialiserAdresses() {
    const plateforme::TRequeteHttp* r = GetRequete();
    FAdresseLocale = AdresseDepuis(r->AdresseLocale);
    FAdresseClient = AdresseDepuis(r->AdresseDistante);
    FUrl = TypeUrlDecomposee();
    if (!FUrl.TrySetUrlComplete(r->UrlComplete.Vue()))
        FUrl = TypeUrlDecomposee();
    // The service parsed the target already: its path and query are the ones the request gave,
    // whatever the Host header held.
    FUrl.Https = r->Https;
    FUrl.ParamUrl = std::string(r->Chemin.Vue());
    FUrl.ExtraInfo = std::string(r->Requete.Vue());
}

uint32_t TEchangeConnexionHttp::GetVerbe() const noexcept {
    return GetRequete()->Verbe;
}

std::string TEchangeConnexionHttp::GetNomVerbe() const {
    switch (GetVerbe()) {
    case plateforme::HttpVerbeGET:
        return "GET";
    case plateforme::HttpVerbeHEAD:
        return "HEAD";
    case plateforme::HttpVerbePOST:
        return "POST";
    case plateforme::HttpVerbeDELETE:
        return "DELETE";
    default:
        break;
    }
    static constexpr const char* CIdentifiants[plateforme::HttpVerbeMaximum] = {
        "HttpVerbUnparsed", "HttpVerbUnknown", "HttpVerbInvalid", "HttpVerbOPTIONS",  "HttpVerbGET",
        "HttpVerbHEAD",     "HttpVerbPOST",    "HttpVerbPUT",     "HttpVerbDELETE",   "HttpVerbTRACE",
        "HttpVerbCONNECT",  "HttpVerbTRACK",   "HttpVerbMOVE",    "HttpVerbCOPY",     "HttpVerbPROPFIND",
        "HttpVerbPROPPATCH", "HttpVerbMKCOL",  "HttpVerbLOCK",    "HttpVerbUNLOCK",   "HttpVerbSEARCH",
    };
    const uint32_t v = GetVerbe();
    return v < plateforme::HttpVerbeMaximum ? CIdentifiants[v] : "HttpVerbMaximum";
}

std::string TEchangeConnexionHttp::GetVersionHttp() const {
    const plateforme::TRequeteHttp* r = GetRequete();
    return "HTTP/" + std::to_string(r->VersionMajeure) + "." + std::to_string(r->VersionMineure);
}

std::string TEchangeConnexionHttp::GetUrlComplete() const {
    return std::string(GetRequete()->UrlComplete.Vue());
}

std::string TEchangeConnexionHttp::GetCheminRelatif() const {
    const std::string& p = GetCheminUrl();
    if (FRacine.empty())
        return p;
    // Only a root that opens the path counts, as a whole segment: "/espace" inside a longer path,
    // or "/espacefoo", is not the root.
    if (!http::CommenceParSansCasse(p, FRacine))
        return {};
    const std::string reste = p.substr(FRacine.size());
    if (!reste.empty() && reste.front() != '/' && FRacine.back() != '/')
        return {};
    return reste;
}

std::string TEchangeConnexionHttp::GetUrlRedirectionRacine() const {
    std::string racine = FRacine;
    if (racine.empty() || racine.front() != '/')
        racine.insert(racine.begin(), '/');
    if (racine.back() != '/')
        racine += '/';
    return racine + GetRequeteUrl();
}

std::string TEchangeConnexionHttp::GetUserAgent() const {
    return GetEnteteRequete(plateforme::HttpEnteteUserAgent);
}

std::string TEchangeConnexionHttp::GetXForwardedFor() const {
    return GetEnteteRequeteInconnu("x-forwarded-for");
}

std::string TEchangeConnexionHttp::GetChaineProxy() const {
    return TUtilitaireConnexionHttp::ExtraireChaineProxy(GetAdresseClient(), GetXForwardedFor());
}

int64_t TEchangeConnexionHttp::GetContentLength() const {
    const std::string texte(http::Rogner(GetEnteteRequete(plateforme::HttpEnteteContentLength)));
    int64_t v = 0;
    const auto [fin, err] = std::from_chars(texte.data(), texte.data() + texte.size(), v);
    if (err != std::errc() || fin != texte.data() + texte.size() || v < 0)
        return 0;
    return v;
}

std::string TEchangeConnexionHttp::GetCorpsRequeteTexte() const {
    return std::string(CorpsRequete.begin(), CorpsRequete.end());
}

bool TEchangeConnexionHttp::EstMultipart() const {
    return GetEnteteRequete(plateforme::HttpEnteteContentType).find("multipart/form-data") != std::string::npos;
}

std::string TEchangeConnexionHttp::GetBoundary() const {
    const std::string type = GetEnteteRequete(plateforme::HttpEnteteContentType);
    const size_t p = type.find("boundary=");
    if (p == std::string::npos)
        return {};
    // The parameter ends at the next ";"; a quoted value loses its quotes.
    std::string_view b = type;
    b = b.substr(p + 9);
    b = http::Rogner(b.substr(0, b.find(';')));
    if (b.size() >= 2 && b.front() == '"' && b.back() == '"')
        b = b.substr(1, b.size() - 2);
    return std::string(b);
}

std::string TEchangeConnexionHttp::GetParametreRequete(std::string_view ANom) const {
    const uint32_t verbe = GetVerbe();
    std::string valeur;
    if (verbe == plateforme::HttpVerbePOST || verbe == plateforme::HttpVerbePUT) {
        if (EstMultipart()) {
            std::string nomFichier;
            std::vector<uint8_t> octets;
            TUtilitaireConnexionHttp::ExtraireDonneeFormulaireMultiPartie(ANom, GetBoundary(), CorpsRequete,
                                                                         nomFichier, octets);
            valeur.assign(octets.begin(), octets.end());
        } else if (TUtilitaireConnexionHttp::ExtraireParametreHttp(GetCorpsRequeteTexte(), ANom, valeur)) {
            valeur = DecoderParametreUrl(valeur);
        }
    }
    if (!valeur.empty())
        return valeur;
    const std::string& requete = GetRequeteUrl();
    if (requete.empty())
        return {};
    size_t p = requete.find("?" + std::string(ANom) + "=");
    if (p == std::string::npos)
        p = requete.find("&" + std::string(ANom) + "=");
    if (p == std::string::npos)
        return {};
    const size_t debut = p + ANom.size() + 2;
    const size_t fin = requete.find_first_of("&#", debut);
    return DecoderParametreUrl(requete.substr(debut, fin == std::string::npos ? fin : fin - debut));
}

void TEchangeConnexionHttp::GetFichierFormulaire(std::string_view ANom, std::vector<uint8_t>& AContenu,
                                                 std::string& ANomFichier) const {
    AContenu.clear();
    ANomFichier.clear();
    if (GetVerbe() == plateforme::HttpVerbePOST && EstMultipart())
        TUtilitaireConnexionHttp::ExtraireDonneeFormulaireMultiPartie(ANom, GetBoundary(), CorpsRequete, ANomFichier,
                                                                     AContenu);
}

bool TEchangeConnexionHttp::GetCookie(std::string_view ANom, std::string& AValeur) const {
    AValeur.clear();
    const std::string cookies = GetEnteteRequete(plateforme::HttpEnteteCookie);
    const std::string prefixe = std::string(ANom) + "=";
    for (std::string_view morceau : http::Decouper(cookies, ';')) {
        morceau = http::Rogner(morceau);
        if (http::CommencePar(morceau, prefixe)) {
            AValeur = std::string(morceau.substr(prefixe.size()));
            return true;
        }
    }
    return false;
}

std::unique_ptr<TListeFormatsCompressionHttp> TEchangeConnexionHttp::GetFormatsCompressionAcceptes() const {
    return TUtilitaireConnexionHttp::GetFormatsCompressionAcceptes(
        GetEnteteRequete(plateforme::HttpEnteteAcceptEncoding));
}

bool TEchangeConnexionHttp::AdresseAutorisee(const TypeBlocsIp& ABlocs) const {
    TypeAdresseIp client;
    if (!TryTexteEnAdresseIp(GetAdresseClient(), client))
        return false;
    if (AdresseDansBlocs(ABlocs, static_cast<int64_t>(ABlocs.size()) - 1, client))
        return true;
    // The forwarded address counts only when the direct client is a proxy the publication trusts.
    if (FProxysInverses.empty() ||
        !AdresseDansBlocs(FProxysInverses, static_cast<int64_t>(FProxysInverses.size()) - 1, client))
        return false;
    const std::string xff = GetXForwardedFor();
    TypeAdresseIp origine;
    if (!TryTexteEnAdresseIp(http::Rogner(std::string_view(xff).substr(0, xff.find(','))), origine))
        return false;
    return AdresseDansBlocs(ABlocs, static_cast<int64_t>(ABlocs.size()) - 1, origine);
}

TRef<IInformationApplication> TEchangeConnexionHttp::GetServiceErreur() const {
    return FGestionnaireErreur ? FGestionnaireErreur->GetInformationApplication() : TRef<IInformationApplication>();
}

void TEchangeConnexionHttp::SetTypeMime(std::string AType) {
    FTypeMime = std::move(AType);
    SetEnteteReponse(plateforme::HttpEnteteContentType, GetContentType());
}

void TEchangeConnexionHttp::SetCharset(std::string ACharset) {
    FCharset = std::move(ACharset);
    SetEnteteReponse(plateforme::HttpEnteteContentType, GetContentType());
}

std::string TEchangeConnexionHttp::GetContentType() const {
    return FCharset.empty() ? FTypeMime : FTypeMime + "; charset=" + FCharset;
}

void TEchangeConnexionHttp::SetPolitiqueSecuriteContenu(bool ARapportSeulement, std::string_view AValeur) {
    SetAutreEnteteReponse(ARapportSeulement ? erhContentSecurityPolicyReportOnly : erhContentSecurityPolicy, AValeur);
}

void TEchangeConnexionHttp::SetCachePrive() {
    SetEnteteReponse(plateforme::HttpEntetePragma, "");
    SetEnteteReponse(plateforme::HttpEnteteCacheControl, "private, no-transform");
}

void TEchangeConnexionHttp::SetCacheDuree(double ADuree) {
    SetCachePrive();
    const auto secondes = static_cast<int64_t>(std::llround(ADuree * 86400));
    SetEnteteReponse(plateforme::HttpEnteteCacheControl,
                     GetEnteteReponse(plateforme::HttpEnteteCacheControl) + ", max-age=" + std::to_string(secondes));
}

void TEchangeConnexionHttp::SetSansCache() {
    SetEnteteReponse(plateforme::HttpEntetePragma, "no-cache");
    SetEnteteReponse(plateforme::HttpEnteteCacheControl, "no-cache");
}

void TEchangeConnexionHttp::SetSansStockage() {
    SetEnteteReponse(plateforme::HttpEntetePragma, "no-cache");
    SetEnteteReponse(plateforme::HttpEnteteCacheControl, "no-store, no-cache, must-revalidate");
    SetExpiration(EncoderDate(2001, 1, 1) + (11 * 3600 + 11 * 60 + 11) / 86400.0);
}

void TEchangeConnexionHttp::RepondreDeplacePermanent(std::string_view AUrl) {
    RepondreStatut(301, "");
    SetEnteteReponse(plateforme::HttpEnteteLocation, AUrl);
}

void TEchangeConnexionHttp::RepondreDeplaceTemporaire(std::string_view AUrl) {
    RepondreStatut(302, "");
    SetEnteteReponse(plateforme::HttpEnteteLocation, AUrl);
}

void TEchangeConnexionHttp::RepondreStatut(uint16_t AStatut, const std::string& ADetail) {
    FStreamReponse.reset();
    FTexteReponse.clear();
    std::string detail;
    if (AStatut == 500) {
        if (OptionsLibrairies.debug)
            detail = "Erreur 500 uniquement en DEBUG [" + ADetail + "]";
        else
            AStatut = 404;
    }
    SetStatut(AStatut, TUtilitaireConnexionHttp::DescriptionStatut(AStatut));
    std::string page;
    if (FGestionnaireErreur)
        page = FGestionnaireErreur->ConstruirePageErreur(AStatut, FRacine, EchapperTexteXml(detail, false));
    if (page.empty()) {
        const std::string message = TUtilitaireConnexionHttp::MessageStatut(AStatut);
        if (!message.empty())
            page = Formater(CPageCourte, {TUtilitaireConnexionHttp::DescriptionStatut(AStatut), message});
    }
    if (!page.empty())
        SetCorpsReponse(std::vector<uint8_t>(page.begin(), page.end()), "text/html; charset=utf-8");
}

void TEchangeConnexionHttp::TerminerTraitement(bool AFin) {
    FExtensions->Vider();
    FObjetsParClasse->Vider();
    TEchangeServeurHttp::TerminerTraitement(AFin);
}

TCacheUserAgent::TCacheUserAgent(TEchangeConnexionHttp& AEchange)
    : FUserAgent(TUtilitaireUserAgent::GetUserAgent(AEchange.GetUserAgent())) {
    AEchange.Extensions().AjouterExtension(ICacheUserAgent::IID, static_cast<ICacheUserAgent*>(this));
}

TypeUserAgent TCacheUserAgent::UserAgentDe(TEchangeConnexionHttp& AEchange) {
    TRef<ICacheUserAgent> cache;
    if (AEchange.Extensions().TryGet(cache) && cache)
        return cache->GetUserAgent();
    return Creer<TCacheUserAgent>(AEchange)->GetUserAgent();
}

} // namespace qv
