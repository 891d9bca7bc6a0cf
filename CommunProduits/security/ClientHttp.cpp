#include "CommunProduits/security/ClientHttp.h"

#include "CommunProduits/base/Format.h"
#include "platform/clienthttp/MoteurHttp.h"
#include "platform/crypto/Certificats.h"
#include "platform/crypto/Crypto.h"

#include <algorithm>
#include <cctype>

namespace qv {

namespace {

std::mutex GVerrouProxyDefaut;
TypeInfoProxyHttp GProxyDefaut{CAccesSansProxy, {}, {}};

// The values of the original client's fixed-size header buffer: 499 characters and a zero.
constexpr size_t CTailleMaxEntete = 499;

// More re-sends than this for one exchange means a loop (a proxy that keeps refusing).
constexpr int32_t CEnvoisMax = 8;

bool MemeNom(std::string_view A, std::string_view B) {
    return A.size() == B.size() && std::equal(A.begin(), A.end(), B.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
           });
}

uint32_t CodeErreur(plateforme::TGenreErreurHttp AGenre) {
    using G = plateforme::TGenreErreurHttp;
    switch (AGenre) {
    case G::DelaiDepasse:
        return CErreurHttpDelaiDepasse;
    case G::UrlInvalide:
        return CErreurHttpUrlInvalide;
    case G::Resolution:
        return CErreurHttpNomNonResolu;
    case G::Connexion:
        return CErreurHttpConnexionImpossible;
    case G::Securite:
        return CErreurHttpEchecSecurite;
    case G::ReponseInvalide:
        return CErreurHttpReponseInvalide;
    default:
        return CErreurHttpConnexionRompue;
    }
}

std::vector<std::string> LignesEntetes(const std::string& ATexte) {
    std::vector<std::string> r;
    size_t debut = 0;
    while (debut < ATexte.size()) {
        size_t fin = ATexte.find('\n', debut);
        if (fin == std::string::npos)
            fin = ATexte.size();
        std::string ligne = ATexte.substr(debut, fin - debut);
        if (!ligne.empty() && ligne.back() == '\r')
            ligne.pop_back();
        // A header line holds no other line break (no header injection through the caller's text).
        if (!ligne.empty() && ligne.find('\r') == std::string::npos && ligne.find('\0') == std::string::npos)
            r.push_back(std::move(ligne));
        debut = fin + 1;
    }
    return r;
}

class TConditionFinDAttenteRequeteHttp final : public TImplemente<TObjetInterfacable, IConditionFinDAttente> {
public:
    TConditionFinDAttenteRequeteHttp(const std::atomic<bool>* APret, const std::atomic<bool>* AInterrompue)
        : FPret(APret), FInterrompue(AInterrompue) {}
    bool EstAtteinte(bool AArretEnCours, bool) override {
        if (FPret->load())
            return true;
        return FInterrompue && (AArretEnCours || FInterrompue->load());
    }

private:
    const std::atomic<bool>* FPret;
    const std::atomic<bool>* FInterrompue;
};

} // namespace

struct TRequeteHttp::TEtatPartage {
    std::mutex Verrou;
    std::atomic<bool> Pret{false};
    std::optional<plateforme::TReponseCurl> Resultat;
    TRef<IAttente> Attente;
};

TypeInfoProxyHttp TypeInfoProxyHttp::GetConfigProxyParDefaut() {
    std::lock_guard verrou(GVerrouProxyDefaut);
    return GProxyDefaut;
}

void TypeInfoProxyHttp::SetConfigProxyParDefaut(const TypeInfoProxyHttp& AConfig) {
    std::lock_guard verrou(GVerrouProxyDefaut);
    GProxyDefaut = AConfig;
}

TypeInfoAuthHttp TypeInfoAuthHttp::Dupliquer() const {
    return {Schema, Identifiant.Dupliquer(), MotDePasse.Dupliquer()};
}

TSessionClientsHttp::TSessionClientsHttp(const TypeInfoCreationSessionClientsHttp& AInfoCreation)
    : FInfoCreation(AInfoCreation), FMoteur(std::make_unique<plateforme::TMoteurHttp>()) {}

TSessionClientsHttp::~TSessionClientsHttp() = default;

void TSessionClientsHttp::Reconfigurer(const TypeInfoProxyHttp& AInfoProxy, bool AAnciennesVersionsTLS) {
    // Requests read the settings when they are sent: a change reaches the next sends.
    if (!(AInfoProxy == FInfoCreation.InfoProxy))
        FInfoCreation.InfoProxy = AInfoProxy;
    if (AAnciennesVersionsTLS != FInfoCreation.AnciennesVersionsTLS)
        FInfoCreation.AnciennesVersionsTLS = AAnciennesVersionsTLS;
}

bool TSessionClientsHttp::TryGetProxyRequete(const std::string&, uint16_t, bool, IAttente*, std::string&) {
    return false;
}

bool TSessionClientsHttp::TryGetInfoAuthProxyRequete(const std::string&, uint32_t, uint32_t, TypeInfoAuthHttp&) {
    return false;
}

TClientHttp::TClientHttp(TSessionClientsHttp& ASession, std::string ANomServeur, uint16_t APortTcp)
    : FSession(ASession), FNomServeur(std::move(ANomServeur)), FPortTcp(APortTcp) {}

TRequeteHttp::TRequeteHttp(TClientHttp& AClient, TRef<IAttente> AAttente, std::string AMethode,
                           std::string AParamUrl, bool AHttps, bool APragmaNoCache, std::string AVersionHttp)
    : FClient(AClient), FAttente(std::move(AAttente)), FMethode(std::move(AMethode)), FParamUrl(std::move(AParamUrl)),
      FVersionHttpAttendue(std::move(AVersionHttp)), FHttps(AHttps), FPragmaNoCache(APragmaNoCache),
      FEtat(std::make_shared<TEtatPartage>()) {
    FEtat->Attente = FAttente;
    TSessionClientsHttp& session = FClient.Session();
    session.SurDebutRequete();
    try {
        std::string proxy;
        if (session.TryGetProxyRequete(FClient.NomServeur(), FClient.PortTcp(), FHttps, FAttente.Get(), proxy))
            FProxy = proxy;
        if (!FProxy.empty()) {
            TypeInfoAuthHttp auth;
            if (session.TryGetInfoAuthProxyRequete(FProxy, 0, 0, auth))
                SetInfoAuthProxy(auth);
        }
    } catch (...) {
        session.SurFinRequete();
        throw;
    }
}

TRequeteHttp::~TRequeteHttp() {
    if (FTransfertEnCours) {
        FClient.Session().Moteur().Interrompre(FTransfert);
        AttendreFin(false);
    }
    FClient.Session().SurFinRequete();
}

void TRequeteHttp::SetInfoAuthProxy(const TypeInfoAuthHttp& AInfoAuthProxy) {
    FAuthProxy = AInfoAuthProxy.Dupliquer();
}

void TRequeteHttp::SetInfoAuthServeur(const TypeInfoAuthHttp& AInfoAuthServeur) {
    FAuthServeur = AInfoAuthServeur.Dupliquer();
}

void TRequeteHttp::AffecterTimeOuts(int32_t AnResolveTimeout, int32_t AnConnectTimeout, int32_t AnSendTimeout,
                                    int32_t AnReceiveTimeout) {
    FDelaiResolution = std::max(AnResolveTimeout, 0);
    FDelaiConnexion = std::max(AnConnectTimeout, 0);
    // The transfer as a whole is bounded by the send and receive limits together.
    FDelaiTotal = AnSendTimeout > 0 || AnReceiveTimeout > 0
                      ? int64_t{std::max(AnSendTimeout, 0)} + std::max(AnReceiveTimeout, 0) + FDelaiConnexion +
                            FDelaiResolution
                      : 0;
}

void TRequeteHttp::AjouterCertificatClient(const TRef<ICertificat>& ACertificat) {
    FCertificatClient.clear();
    plateforme::EffacerMemoire(FCleClient.data(), FCleClient.size());
    FCleClient.clear();
    if (!ACertificat)
        return;
    const auto natif = ACertificat->GetContexteCertificat();
    FCertificatClient = natif->Der();
    FCleClient = natif->ClePriveeDer();
}

void TRequeteHttp::DesactiverFonctionsHttp(const TypeFonctionsHttpDesactivable& AFonctions) {
    FDesactivees.insert(AFonctions.begin(), AFonctions.end());
}

void TRequeteHttp::Interrompre() {
    FInterrompue = true;
    FAttente->Reveiller();
}

void TRequeteHttp::Envoyer(const std::vector<uint8_t>& ACorps, const std::vector<std::string>& AEntetes) {
    TSessionClientsHttp& session = FClient.Session();
    const TypeInfoCreationSessionClientsHttp& info = session.InfoCreation();
    plateforme::TRequeteCurl r;
    const std::string& hote = FClient.NomServeur();
    r.Url = std::string(FHttps ? "https://" : "http://") + (hote.find(':') != std::string::npos ? "[" + hote + "]" : hote) +
            ":" + std::to_string(FClient.PortTcp()) + (FParamUrl.empty() || FParamUrl.front() != '/' ? "/" : "") +
            FParamUrl;
    r.Methode = FMethode;
    r.VersionHttp = FVersionHttpAttendue;
    r.Entetes = AEntetes;
    if (FPragmaNoCache) {
        r.Entetes.push_back("Pragma: no-cache");
        r.Entetes.push_back("Cache-Control: no-cache");
    }
    r.Corps = ACorps;
    r.UserAgent = info.UserAgent;
    TypeInfoProxyHttp proxy = info.InfoProxy;
    if (proxy.GenreConfig == CAccesProxyParDefaut || proxy.GenreConfig == CAccesProxyAutomatique)
        proxy = TypeInfoProxyHttp::GetConfigProxyParDefaut();
    if (!FProxy.empty()) {
        r.Proxy = FProxy;
    } else if (proxy.GenreConfig == CAccesProxyNomme) {
        r.Proxy = proxy.ServeurProxy;
        r.PasDeProxyPour = proxy.PasDeProxyPour;
        std::replace(r.PasDeProxyPour.begin(), r.PasDeProxyPour.end(), ';', ',');
    }
    if (FAuthProxy && !r.Proxy.empty()) {
        r.IdentifiantProxy = FAuthProxy->Identifiant.ValeurEnClair();
        r.MotDePasseProxy = FAuthProxy->MotDePasse.ValeurEnClair();
        r.SchemasProxy = FAuthProxy->Schema;
    }
    if (FAuthServeur) {
        r.IdentifiantServeur = FAuthServeur->Identifiant.ValeurEnClair();
        r.MotDePasseServeur = FAuthServeur->MotDePasse.ValeurEnClair();
        r.SchemasServeur = FAuthServeur->Schema;
    }
    r.AnciennesVersionsTls = info.AnciennesVersionsTLS && !info.UtiliserVersionsTLSDuSysteme;
    r.SansTls1_3 = info.SansSupportTls1_3 && !info.UtiliserVersionsTLSDuSysteme;
    r.FichierAutorites = session.FichierAutorites();
    r.CertificatClientDer = FCertificatClient;
    r.CleClientDer = FCleClient;
    r.DelaiResolutionMs = FDelaiResolution;
    r.DelaiConnexionMs = FDelaiConnexion;
    r.DelaiTotalMs = FDelaiTotal;
    r.RedirectionsHttpsSeulement = FRedirectionsHttpsSeulement;
    r.TailleMaxCorps = FTailleMaxReponse;
    r.SansCookies = FDesactivees.count(fhdCookies) > 0;
    r.SansRedirections = FDesactivees.count(fhdRedirects) > 0;
    r.SansConnexionPersistante = FDesactivees.count(fhdKeepAlive) > 0;
    if (FDesactivees.count(fhdAuthentication)) {
        for (auto [identifiant, motDePasse] : {std::pair{&r.IdentifiantProxy, &r.MotDePasseProxy},
                                               std::pair{&r.IdentifiantServeur, &r.MotDePasseServeur}}) {
            identifiant->clear();
            plateforme::EffacerMemoire(motDePasse->data(), motDePasse->size());
            motDePasse->clear();
        }
    }

    {
        std::lock_guard verrou(FEtat->Verrou);
        FEtat->Resultat.reset();
        FEtat->Pret = false;
    }
    ++FNombreEnvois;
    FTransfertEnCours = true;
    std::shared_ptr<TEtatPartage> etat = FEtat;
    FTransfert = session.Moteur().Demarrer(std::move(r), [etat](plateforme::TReponseCurl&& AReponse) {
        {
            std::lock_guard verrou(etat->Verrou);
            etat->Resultat = std::move(AReponse);
        }
        etat->Pret = true;
        etat->Attente->Reveiller();
    });
}

bool TRequeteHttp::AttendreFin(bool AInterruptible) {
    TRef<TConditionFinDAttenteRequeteHttp> condition =
        Creer<TConditionFinDAttenteRequeteHttp>(&FEtat->Pret, AInterruptible ? &FInterrompue : nullptr);
    FAttente->Attendre(condition.Get(), 1000);
    if (FEtat->Pret)
        FTransfertEnCours = false;
    return FEtat->Pret;
}

void TRequeteHttp::Executer(std::span<const uint8_t> ADonnees, const std::string& AEntetesSupplementaires,
                            bool AVerifierVersionHttp, int64_t ATailleTotale,
                            TGetDonneesAEnvoyer ADonneesAEnvoyerCallback) {
    std::vector<uint8_t> corps(ADonnees.begin(), ADonnees.end());
    const int64_t total = ATailleTotale ? ATailleTotale : static_cast<int64_t>(corps.size());
    if (ADonneesAEnvoyerCallback)
        while (static_cast<int64_t>(corps.size()) < total) {
            const std::vector<uint8_t> bloc = ADonneesAEnvoyerCallback(static_cast<int64_t>(corps.size()));
            if (bloc.empty())
                throw EExceptionWinhttp(CErreurHttpConnexionRompue, "WinHttpWriteData");
            corps.insert(corps.end(), bloc.begin(), bloc.end());
        }
    const std::vector<std::string> entetes = LignesEntetes(AEntetesSupplementaires);
    FNombreEnvois = 0;
    bool renvoiFait = false;
    for (;;) {
        if (FNombreEnvois >= CEnvoisMax)
            break;
        Envoyer(corps, entetes);
        if (!AttendreFin(true)) {
            FClient.Session().Moteur().Interrompre(FTransfert);
            AttendreFin(false);
            throw EAbort(FInterrompue ? SRequeteHttpInterrompue : SArretApplicationEnCours);
        }
        plateforme::TReponseCurl r;
        {
            std::lock_guard verrou(FEtat->Verrou);
            r = std::move(*FEtat->Resultat);
        }
        if (r.Interrompue)
            throw EAbort(FInterrompue ? SRequeteHttpInterrompue : SArretApplicationEnCours);
        // A connection closed before any answer is sent again once, for the methods that may be
        // repeated without effect; the others report it.
        if (r.Genre == plateforme::TGenreErreurHttp::RienRecu && !renvoiFait &&
            (FMethode == "GET" || FMethode == "HEAD" || FMethode == "OPTIONS")) {
            renvoiFait = true;
            continue;
        }
        if (r.Code != 0)
            throw EExceptionWinhttp(CodeErreur(r.Genre), "API_RECEIVE_RESPONSE, " + r.Erreur);
        FReponse = std::move(r.Corps);
        FStatut = r.Statut;
        FVersion = r.Version;
        FTexteStatut = r.TexteStatut;
        FEntetes = r.Entetes;
        if (FStatut != 407)
            break;
        // The proxy asks for credentials: the session may give some, and the request goes again.
        const std::string proxy = !FProxy.empty() ? FProxy : FClient.Session().InfoCreation().InfoProxy.ServeurProxy;
        uint32_t premier = 0;
        for (uint32_t s : {CSchemaHttpBasique, CSchemaHttpNtlm, CSchemaHttpDigest, CSchemaHttpNegotiate})
            if (r.SchemasProxyDisponibles & s) {
                premier = s;
                break;
            }
        TypeInfoAuthHttp auth;
        if (!FClient.Session().TryGetInfoAuthProxyRequete(proxy, r.SchemasProxyDisponibles, premier, auth))
            break;
        SetInfoAuthProxy(auth);
    }
    if (AVerifierVersionHttp && StatutReponse() != "200" && FVersion < FVersionHttpAttendue &&
        FVersionHttpAttendue == "HTTP/1.1" && FVersion == "HTTP/1.0" && FStatut == 407) {
        const std::string entetes = FEntetes;
        if (entetes.find("Proxy-Authenticate: NTLM") != std::string::npos) {
            for (const char* version : {"2.4", "2.5", "2.6", "2.7", "3.0", "3.1"})
                if (entetes.find(std::string("(squid/") + version) != std::string::npos)
                    throw Exception(Formater(SSquidSansHttp11, {version, entetes}));
            throw Exception(Formater(SProxySansHttp11, {entetes}));
        }
    }
}

std::string TRequeteHttp::VersionReponse() const {
    return FVersion;
}

std::string TRequeteHttp::StatutReponse() const {
    return FStatut ? std::to_string(FStatut) : std::string();
}

std::string TRequeteHttp::StrStatutReponse() const {
    return FTexteStatut.size() > CTailleMaxEntete ? std::string() : FTexteStatut;
}

std::string TRequeteHttp::TousLesEntetesReponse() const {
    return FEntetes.size() > CTailleMaxEntete ? std::string() : FEntetes;
}

std::string TRequeteHttp::GetEnteteHttpParNom(const std::string& ANom) const {
    for (const std::string& ligne : LignesEntetes(FEntetes)) {
        const size_t deuxPoints = ligne.find(':');
        if (deuxPoints == std::string::npos || !MemeNom(std::string_view(ligne).substr(0, deuxPoints), ANom))
            continue;
        std::string valeur = ligne.substr(deuxPoints + 1);
        while (!valeur.empty() && valeur.front() == ' ')
            valeur.erase(0, 1);
        return valeur.size() > CTailleMaxEntete ? std::string() : valeur;
    }
    return {};
}

} // namespace qv
