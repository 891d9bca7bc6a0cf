#pragma once
// Outgoing HTTP: a session (agent, proxy settings, TLS versions) owns the worker that runs its
// requests; a client is a session's link to one server and port; a request runs one exchange and
// its re-sends. The calling thread waits on its own wait object while the worker runs the
// transfer, so a request can be interrupted and gives way to the application's stop.
//
// On this platform the worker's libcurl keeps peer and host verification on, refuses TLS below 1.2
// unless old versions are asked for, and follows redirects (http and https only) unless turned off.
#include "CommunProduits/base/Attente.h"
#include "CommunProduits/base/Offuscation.h"
#include "CommunProduits/security/Certificats.h"
#include "CommunProduits/security/ExceptionHttp.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace qv {

namespace plateforme {
class TMoteurHttp;
struct TReponseCurl;
} // namespace plateforme

inline constexpr const char* SRequeteHttpInterrompue = "La requête HTTP a été interrompue.";
inline constexpr const char* SSquidSansHttp11 =
    "L'authentification Windows a échoué car vous utilisez la version %0:s de Squid qui ne gère pas HTTP version "
    "1.1\r\nEntêtes HTTP :\r\n%1:s";
inline constexpr const char* SProxySansHttp11 =
    "L'authentification Windows a échoué car vous utilisez un proxy qui ne gère pas HTTP version 1.1\r\nEntêtes "
    "HTTP :\r\n%s";

// Access types.
inline constexpr uint32_t CAccesProxyParDefaut = 0;
inline constexpr uint32_t CAccesSansProxy = 1;
inline constexpr uint32_t CAccesProxyNomme = 3;
inline constexpr uint32_t CAccesProxyAutomatique = 4;

// Authentication schemes.
inline constexpr uint32_t CSchemaHttpBasique = 1;
inline constexpr uint32_t CSchemaHttpNtlm = 2;
inline constexpr uint32_t CSchemaHttpDigest = 8;
inline constexpr uint32_t CSchemaHttpNegotiate = 0x10;

struct TypeInfoProxyHttp {
    uint32_t GenreConfig = CAccesProxyParDefaut;
    std::string ServeurProxy;   // "host:port"
    std::string PasDeProxyPour; // hosts separated by ";" or spaces
    // The process's default configuration (no proxy until set).
    static TypeInfoProxyHttp GetConfigProxyParDefaut();
    static void SetConfigProxyParDefaut(const TypeInfoProxyHttp& AConfig);
    TypeInfoProxyHttp Dupliquer() const { return *this; }
    bool operator==(const TypeInfoProxyHttp&) const = default;
};

struct TypeInfoAuthHttp {
    uint32_t Schema = 0;
    TypeLoginOffusque Identifiant;
    TypeMotDePasseOffusque MotDePasse;
    TypeInfoAuthHttp Dupliquer() const;
};

struct TypeInfoCreationSessionClientsHttp {
    std::string UserAgent;
    TypeInfoProxyHttp InfoProxy;
    bool UtiliserVersionsTLSDuSysteme = false;
    bool SansSupportTls1_3 = false;
    bool AnciennesVersionsTLS = false;
    TypeInfoCreationSessionClientsHttp Dupliquer() const { return *this; }
};

enum TypeFonctionHttpDesactivable { fhdCookies, fhdRedirects, fhdAuthentication, fhdKeepAlive };
using TypeFonctionsHttpDesactivable = std::set<TypeFonctionHttpDesactivable>;

// The next block of the body, given the number of bytes already sent.
using TGetDonneesAEnvoyer = std::function<std::vector<uint8_t>(int64_t AEnvoyes)>;

class TSessionClientsHttp {
public:
    explicit TSessionClientsHttp(const TypeInfoCreationSessionClientsHttp& AInfoCreation);
    virtual ~TSessionClientsHttp();
    TSessionClientsHttp(const TSessionClientsHttp&) = delete;
    TSessionClientsHttp& operator=(const TSessionClientsHttp&) = delete;

    // Changes only what differs.
    void Reconfigurer(const TypeInfoProxyHttp& AInfoProxy, bool AAnciennesVersionsTLS);
    const TypeInfoCreationSessionClientsHttp& InfoCreation() const noexcept { return FInfoCreation; }
    plateforme::TMoteurHttp& Moteur() noexcept { return *FMoteur; }
    // The authorities' bundle the session's requests trust (tests, own authorities); empty: the
    // system's.
    void DefinirFichierAutorites(std::string AFichier) { FFichierAutorites = std::move(AFichier); }
    const std::string& FichierAutorites() const noexcept { return FFichierAutorites; }

    virtual void SurDebutRequete() {}
    virtual void SurFinRequete() {}
    virtual bool TryGetProxyRequete(const std::string& ANomServeur, uint16_t APortTcp, bool AHttps,
                                    IAttente* AAttente, std::string& AProxy);
    virtual bool TryGetInfoAuthProxyRequete(const std::string& AProxy, uint32_t ASchemasSupportes,
                                            uint32_t ASchemaPrefere, TypeInfoAuthHttp& AInfoAuth);

private:
    TypeInfoCreationSessionClientsHttp FInfoCreation;
    std::string FFichierAutorites;
    std::unique_ptr<plateforme::TMoteurHttp> FMoteur;
};

class TClientHttp {
public:
    TClientHttp(TSessionClientsHttp& ASession, std::string ANomServeur, uint16_t APortTcp);
    TSessionClientsHttp& Session() const noexcept { return FSession; }
    const std::string& NomServeur() const noexcept { return FNomServeur; }
    uint16_t PortTcp() const noexcept { return FPortTcp; }

private:
    TSessionClientsHttp& FSession;
    std::string FNomServeur;
    uint16_t FPortTcp;
};

class TRequeteHttp {
public:
    // AParamUrl: the path with its query.
    TRequeteHttp(TClientHttp& AClient, TRef<IAttente> AAttente, std::string AMethode, std::string AParamUrl,
                 bool AHttps, bool APragmaNoCache, std::string AVersionHttp = "HTTP/1.1");
    // Interrupts a transfer still running and waits for its end.
    ~TRequeteHttp();
    TRequeteHttp(const TRequeteHttp&) = delete;
    TRequeteHttp& operator=(const TRequeteHttp&) = delete;

    // Returns when the response is complete. A body given by the function is gathered on the
    // calling thread before it is sent. A re-send starts the response afresh and the body from
    // its first byte. EAbort SRequeteHttpInterrompue after Interrompre, SArretApplicationEnCours
    // when the application stops; EExceptionWinhttp for a failed exchange.
    void Executer(std::span<const uint8_t> ADonnees = {}, const std::string& AEntetesSupplementaires = {},
                  bool AVerifierVersionHttp = false, int64_t ATailleTotale = 0,
                  TGetDonneesAEnvoyer ADonneesAEnvoyerCallback = {});
    void SetInfoAuthProxy(const TypeInfoAuthHttp& AInfoAuthProxy);
    // Credentials for the server, given to the request's host only (never to a redirect's).
    void SetInfoAuthServeur(const TypeInfoAuthHttp& AInfoAuthServeur);
    void AffecterTimeOuts(int32_t AnResolveTimeout, int32_t AnConnectTimeout, int32_t AnSendTimeout,
                          int32_t AnReceiveTimeout);
    void AjouterCertificatClient(const TRef<ICertificat>& ACertificat);
    void DesactiverFonctionsHttp(const TypeFonctionsHttpDesactivable& AFonctions);
    void DesactiverCookies() { DesactiverFonctionsHttp({fhdCookies}); }
    // Redirects are then followed to https addresses only.
    void SetRedirectionsHttpsSeulement(bool AValeur) { FRedirectionsHttpsSeulement = AValeur; }
    // A response body beyond ATaille bytes fails the exchange; 0: no limit.
    void SetTailleMaxReponse(int64_t ATaille) { FTailleMaxReponse = ATaille; }
    // From any thread.
    void Interrompre();

    // Headers of the response; a value of 500 characters or more reads as empty.
    std::string VersionReponse() const;
    std::string StatutReponse() const;
    std::string StrStatutReponse() const;
    std::string TypeMimeReponse() const { return GetEnteteHttpParNom("Content-Type"); }
    std::string TousLesEntetesReponse() const;
    std::string EncodageContenu() const { return GetEnteteHttpParNom("Content-Encoding"); }
    std::string SetCookie() const { return GetEnteteHttpParNom("Set-Cookie"); }
    std::string ContentRange() const { return GetEnteteHttpParNom("Content-Range"); }
    std::string Range() const { return GetEnteteHttpParNom("Range"); }
    std::string Location() const { return GetEnteteHttpParNom("Location"); }
    std::string LastModified() const { return GetEnteteHttpParNom("Last-Modified"); }
    std::string GetEnteteHttpParNom(const std::string& ANom) const;
    const std::vector<uint8_t>& Reponse() const noexcept { return FReponse; }
    const std::string& Proxy() const noexcept { return FProxy; }
    // Sends made for this exchange (the first one included).
    int32_t NombreEnvois() const noexcept { return FNombreEnvois; }

private:
    void Envoyer(const std::vector<uint8_t>& ACorps, const std::vector<std::string>& AEntetes);
    // Waits for the end of the transfer in flight; ACondInterruption: give way to Interrompre and
    // to the application's stop.
    bool AttendreFin(bool AInterruptible);

    TClientHttp& FClient;
    TRef<IAttente> FAttente;
    std::string FMethode, FParamUrl, FVersionHttpAttendue;
    bool FHttps;
    bool FPragmaNoCache;
    std::string FProxy;
    std::optional<TypeInfoAuthHttp> FAuthProxy;
    std::optional<TypeInfoAuthHttp> FAuthServeur;
    int64_t FDelaiResolution = 0, FDelaiConnexion = 0, FDelaiTotal = 0;
    bool FRedirectionsHttpsSeulement = false;
    int64_t FTailleMaxReponse = 0;
    std::vector<uint8_t> FCertificatClient, FCleClient;
    TypeFonctionsHttpDesactivable FDesactivees;

    struct TEtatPartage;
    std::shared_ptr<TEtatPartage> FEtat;
    uint64_t FTransfert = 0;
    bool FTransfertEnCours = false;
    std::atomic<bool> FInterrompue{false};
    int32_t FNombreEnvois = 0;

    std::vector<uint8_t> FReponse;
    long FStatut = 0;
    std::string FVersion, FTexteStatut, FEntetes;
};

} // namespace qv
