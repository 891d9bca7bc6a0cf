#pragma once
// Outgoing HTTP and HTTPS requests run by one worker thread per engine over a libcurl multi
// handle. A request is started from any thread; its end (complete response, error, time-out or
// interruption) is handed to the request's end function, called once on the worker thread, which
// only hands the result over (to the caller's wait).
//
// TLS: peer and host always verified, TLS 1.2 at least (1.0 and 1.1 only when asked). Redirects
// are followed (at most 10, http and https only) unless turned off. The proxy's credentials are
// sent with the schemes asked for; the clear password lives in the request only until the transfer
// is set up, then is wiped.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qv::plateforme {

// Authentication schemes (the platform's numbering of the original HTTP client).
inline constexpr uint32_t CSchemaAuthBasique = 1;
inline constexpr uint32_t CSchemaAuthNtlm = 2;
inline constexpr uint32_t CSchemaAuthNegotiate = 0x10;
inline constexpr uint32_t CSchemaAuthDigest = 8;

struct TRequeteCurl {
    std::string Url;
    std::string Methode = "GET";
    std::string VersionHttp = "HTTP/1.1"; // or "HTTP/1.0"
    std::vector<std::string> Entetes;      // "Name: value"
    std::vector<uint8_t> Corps;
    std::string UserAgent;
    // "host:port" of an HTTP proxy, empty for none; AucunProxy: not even the environment's.
    std::string Proxy;
    std::string PasDeProxyPour;
    std::string IdentifiantProxy;
    std::string MotDePasseProxy;
    uint32_t SchemasProxy = 0;
    // Credentials for the server itself, sent to the URL's host only (not to a redirect's).
    std::string IdentifiantServeur;
    std::string MotDePasseServeur;
    uint32_t SchemasServeur = 0;
    bool AnciennesVersionsTls = false;
    // TLS 1.2 at most: for servers whose TLS 1.3 fails.
    bool SansTls1_3 = false;
    std::string FichierAutorites; // PEM bundle; empty: the system's
    std::vector<uint8_t> CertificatClientDer;
    std::vector<uint8_t> CleClientDer;
    int64_t DelaiResolutionMs = 0;
    int64_t DelaiConnexionMs = 0;
    int64_t DelaiTotalMs = 0;
    bool SansCookies = false;
    bool SansRedirections = false;
    bool SansConnexionPersistante = false;
    // Redirects followed to https addresses only (a download asked over TLS stays over TLS).
    bool RedirectionsHttpsSeulement = false;
    // A response body beyond this many bytes ends the transfer with an error; 0: no limit.
    int64_t TailleMaxCorps = 0;
};

// RienRecu: the connection closed before any byte of a response.
enum class TGenreErreurHttp { Aucune, DelaiDepasse, UrlInvalide, Resolution, Connexion, Securite, ReponseInvalide, RienRecu, Autre };

struct TReponseCurl {
    // 0 for a complete exchange, else the libcurl code, and its kind.
    int Code = 0;
    TGenreErreurHttp Genre = TGenreErreurHttp::Aucune;
    std::string Erreur;
    bool Interrompue = false;
    bool DelaiDepasse = false;
    long Statut = 0;               // of the last response (also a proxy's 407 to CONNECT)
    std::string Version;           // "HTTP/1.1"
    std::string TexteStatut;
    std::string Entetes;           // the last response's header lines, CR LF after each
    std::vector<uint8_t> Corps;
    uint32_t SchemasProxyDisponibles = 0;
};

using TFinRequeteCurl = std::function<void(TReponseCurl&&)>;

class TMoteurHttp {
public:
    TMoteurHttp();
    // Interrupts what runs, then stops the thread.
    ~TMoteurHttp();
    TMoteurHttp(const TMoteurHttp&) = delete;
    TMoteurHttp& operator=(const TMoteurHttp&) = delete;

    // An identifier for Interrompre. A request that cannot even be set up ends at once (on the
    // calling thread) through AFin.
    uint64_t Demarrer(TRequeteCurl ARequete, TFinRequeteCurl AFin);
    // The request ends with Interrompue set (nothing when it has ended already).
    void Interrompre(uint64_t AIdentifiant);

private:
    struct TTransfert;
    void Boucle();

    void* FMulti = nullptr;
    std::mutex FVerrou;
    std::deque<std::unique_ptr<TTransfert>> FNouveaux;
    std::vector<uint64_t> FInterruptions;
    std::map<uint64_t, std::unique_ptr<TTransfert>> FEnCours; // worker thread only
    std::atomic<bool> FArret{false};
    std::atomic<uint64_t> FProchain{1};
    std::thread FThread;
};

} // namespace qv::plateforme
