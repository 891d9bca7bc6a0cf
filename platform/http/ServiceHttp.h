#pragma once
// The HTTP service of the system: what the server code sees of the operating system's HTTP
// service, with the same shape (server session, URL groups, request queue, receive the request
// headers into the caller's buffer, read the body in pieces, send the response, completions on a
// completion port), played by our own I/O threads: they accept, run TLS, parse and enforce the
// limits and time-outs; the callers' objects are touched only by the callers' threads.
//
// Every operation that takes a TOverlapped answers cErreurES_EnCours (997) and later posts
// exactly one packet for that block to the port associated with the queue, or answers another
// code at once and posts nothing. Codes are those of the original platform (see below).
//
//   HttpInitialiser();
//   uint64_t session, groupe, file;
//   HttpCreerSessionServeur(session);
//   HttpCreerGroupeUrl(session, groupe);
//   HttpAjouterUrlAuGroupe(groupe, "http://127.0.0.1:0/app/");  // port 0: a free port, see HttpPortEcoute
//   HttpCreerFileRequetes(file);
//   HttpAssocierPort(file, port);
//   HttpLierFileAuGroupe(groupe, file);
//   HttpRecevoirRequete(file, 0, tampon, taille, &ov);          // -> packet (0, bytes) with a TRequeteHttp
//   ...
//   HttpFermerFileRequetes(file); HttpFermerGroupeUrl(groupe); HttpFermerSessionServeur(session);
//   HttpTerminer();
#include "platform/port/Port.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qv::plateforme {

// ---------------------------------------------------------------------------------------------
// Result codes

inline constexpr uint32_t cErreurAucune = 0;
inline constexpr uint32_t cErreurAccesRefuse = 5;           // URL not reserved for this user, port refused
inline constexpr uint32_t cErreurHandleInvalide = 6;        // unknown session, group or queue
inline constexpr uint32_t cErreurMemoire = 8;
inline constexpr uint32_t cErreurPartage = 32;              // address already used by another program
inline constexpr uint32_t cErreurFinFlux = 38;              // the body is over
inline constexpr uint32_t cErreurParametre = 87;
inline constexpr uint32_t cErreurTamponTropPetit = 122;     // buffer smaller than TRequeteHttp
inline constexpr uint32_t cErreurDejaExistant = 183;        // prefix registered already
inline constexpr uint32_t cErreurDonneesSupplementaires = 234; // headers larger than the buffer
inline constexpr uint32_t cErreurDelaiAttente = 258;
inline constexpr uint32_t cErreurOperationAbandonnee = 995; // cancelled
inline constexpr uint32_t cErreurES_EnCours = 997;          // started; a packet will follow
inline constexpr uint32_t cErreurIntrouvable = 1168;        // no certificate binding for an https prefix
inline constexpr uint32_t cErreurConnexionInvalide = 1229;  // the connection is gone

// The text of one of these codes; an errno turned into one of them.
std::string TexteErreurHttp(uint32_t ACode);
uint32_t CodeErreurDepuisErrno(int AErrno) noexcept;

// ---------------------------------------------------------------------------------------------
// Requests

// Verbs, in the order whose ordinals the callers keep in 32-bit sets.
enum TypeVerbeHttp : uint32_t {
    HttpVerbeNonAnalyse = 0,
    HttpVerbeInconnu = 1,
    HttpVerbeInvalide = 2,
    HttpVerbeOPTIONS = 3,
    HttpVerbeGET = 4,
    HttpVerbeHEAD = 5,
    HttpVerbePOST = 6,
    HttpVerbePUT = 7,
    HttpVerbeDELETE = 8,
    HttpVerbeTRACE = 9,
    HttpVerbeCONNECT = 10,
    HttpVerbeTRACK = 11,
    HttpVerbeMOVE = 12,
    HttpVerbeCOPY = 13,
    HttpVerbePROPFIND = 14,
    HttpVerbePROPPATCH = 15,
    HttpVerbeMKCOL = 16,
    HttpVerbeLOCK = 17,
    HttpVerbeUNLOCK = 18,
    HttpVerbeSEARCH = 19,
    HttpVerbeMaximum = 20,
};
// "GET", ... ; "" for the first three and the maximum.
const char* NomVerbeHttp(uint32_t AVerbe) noexcept;

// Known headers: 0 to 40 in a request, 0 to 29 in a response (20 to 29 differ).
enum TypeEnteteHttp : uint32_t {
    HttpEnteteCacheControl = 0,
    HttpEnteteConnection = 1,
    HttpEnteteDate = 2,
    HttpEnteteKeepAlive = 3,
    HttpEntetePragma = 4,
    HttpEnteteTrailer = 5,
    HttpEnteteTransferEncoding = 6,
    HttpEnteteUpgrade = 7,
    HttpEnteteVia = 8,
    HttpEnteteWarning = 9,
    HttpEnteteAllow = 10,
    HttpEnteteContentLength = 11,
    HttpEnteteContentType = 12,
    HttpEnteteContentEncoding = 13,
    HttpEnteteContentLanguage = 14,
    HttpEnteteContentLocation = 15,
    HttpEnteteContentMd5 = 16,
    HttpEnteteContentRange = 17,
    HttpEnteteExpires = 18,
    HttpEnteteLastModified = 19,
    // request
    HttpEnteteAccept = 20,
    HttpEnteteAcceptCharset = 21,
    HttpEnteteAcceptEncoding = 22,
    HttpEnteteAcceptLanguage = 23,
    HttpEnteteAuthorization = 24,
    HttpEnteteCookie = 25,
    HttpEnteteExpect = 26,
    HttpEnteteFrom = 27,
    HttpEnteteHost = 28,
    HttpEnteteIfMatch = 29,
    HttpEnteteIfModifiedSince = 30,
    HttpEnteteIfNoneMatch = 31,
    HttpEnteteIfRange = 32,
    HttpEnteteIfUnmodifiedSince = 33,
    HttpEnteteMaxForwards = 34,
    HttpEnteteProxyAuthorization = 35,
    HttpEnteteReferer = 36,
    HttpEnteteRange = 37,
    HttpEnteteTe = 38,
    HttpEnteteTranslate = 39,
    HttpEnteteUserAgent = 40,
    HttpEnteteRequeteMaximum = 41,
    // response
    HttpEnteteAcceptRanges = 20,
    HttpEnteteAge = 21,
    HttpEnteteEtag = 22,
    HttpEnteteLocation = 23,
    HttpEnteteProxyAuthenticate = 24,
    HttpEnteteRetryAfter = 25,
    HttpEnteteServer = 26,
    HttpEnteteSetCookie = 27,
    HttpEnteteVary = 28,
    HttpEnteteWwwAuthenticate = 29,
    HttpEnteteReponseMaximum = 30,
};
// The header's name on the wire ("Cache-Control"...); "" out of range.
const char* NomEnteteRequeteHttp(uint32_t AId) noexcept;
const char* NomEnteteReponseHttp(uint32_t AId) noexcept;

// Bytes that are not NUL-terminated unless said otherwise.
struct TChaineHttp {
    uint32_t Longueur = 0;
    const char* Texte = nullptr;
    std::string_view Vue() const noexcept { return Texte ? std::string_view(Texte, Longueur) : std::string_view(); }
};

struct TEnteteInconnuHttp {
    TChaineHttp Nom;
    TChaineHttp Valeur;
};

struct TAdresseHttp {
    uint16_t Famille = 0; // 4 or 6; 0 when unknown
    uint16_t Port = 0;
    uint8_t Octets[16] = {};
};
// The date form of HTTP headers ("Sun, 06 Nov 1994 08:49:37 GMT") of seconds since 1970 UTC.
std::string DateHttp(int64_t ASecondesUtc);

// "127.0.0.1", "::1"; "" when unknown.
std::string TexteAdresseHttp(const TAdresseHttp& AAdresse);

// Set in TRequeteHttp::Drapeaux when a body follows the headers.
inline constexpr uint32_t cRequeteAvecCorps = 1;

// What HttpRecevoirRequete writes at the start of the caller's buffer; its texts and arrays follow
// it in the same buffer (each text also NUL-terminated), so the buffer alone carries the request.
struct TRequeteHttp {
    uint64_t IdConnexion = 0;
    uint64_t IdRequete = 0;
    uint32_t Verbe = HttpVerbeNonAnalyse;
    uint32_t Drapeaux = 0;
    uint16_t VersionMajeure = 0;
    uint16_t VersionMineure = 0;
    bool Https = false;
    TChaineHttp TexteVerbe;  // as received
    TChaineHttp UrlBrute;    // the request target as received
    TChaineHttp UrlComplete; // scheme "://" host[:port] path[?query]; the host from Host, else the local address
    TChaineHttp Hote;        // host[:port] of UrlComplete
    TChaineHttp Chemin;      // the absolute path, not decoded
    TChaineHttp Requete;     // "?..." or empty
    // Repeated known headers are joined with ", " ("; " for Cookie).
    TChaineHttp EntetesConnus[HttpEnteteRequeteMaximum];
    uint32_t NbEntetesInconnus = 0;
    const TEnteteInconnuHttp* EntetesInconnus = nullptr;
    TAdresseHttp AdresseLocale;
    TAdresseHttp AdresseDistante;
    uint64_t LongueurContenu = 0; // Content-Length when given
};

// ---------------------------------------------------------------------------------------------
// Responses

struct TMorceauDonneesHttp {
    const void* Donnees = nullptr;
    uint32_t Longueur = 0;
};

// Read during HttpEnvoyerReponse only: the service copies what it sends.
struct TReponseHttp {
    uint16_t Statut = 0; // 100 to 999
    TChaineHttp Raison;
    TChaineHttp EntetesConnus[HttpEnteteReponseMaximum];
    uint32_t NbEntetesInconnus = 0;
    const TEnteteInconnuHttp* EntetesInconnus = nullptr;
    uint32_t NbMorceaux = 0;
    const TMorceauDonneesHttp* Morceaux = nullptr;
};

// Flags of HttpEnvoyerReponse.
inline constexpr uint32_t cEnvoiDeconnecter = 1;    // close the connection after the response
inline constexpr uint32_t cEnvoiDonneesTampon = 4;  // accepted; the data are always copied

// ---------------------------------------------------------------------------------------------
// Settings: limits and time-outs that the service enforces, TLS bindings, URL reservations.

struct TLiaisonCertificatHttp {
    std::string Adresse;    // "0.0.0.0:443", "127.0.0.1:8443", "[::]:443"; 0.0.0.0 and [::] cover every address
    std::string Certificat; // PEM file: the certificate and its chain
    std::string Cle;        // PEM file: the private key
};

struct TReservationUrlHttp {
    std::string Prefixe;                  // covers every URL that starts with it
    std::vector<std::string> Utilisateurs; // user names; "*" for everyone
};

struct TParametresServiceHttp {
    uint32_t TailleMaxEntetes = 65536;     // request line and headers, bytes
    uint32_t NbMaxEntetes = 100;
    uint64_t TailleMaxCorps = 100u << 20;  // bytes received, chunked bodies included
    uint32_t DelaiEntetesMs = 30000;       // from the first byte of a request (or the TLS start) to its last header
    uint32_t DelaiInactiviteMs = 120000;   // a kept-alive connection waiting for its next request
    uint32_t DelaiCorpsMs = 30000;         // a body read that receives nothing for so long is cut
    uint32_t DebitMinCorps = 150;          // bytes/s a body must average past DelaiCorpsMs
    uint32_t DelaiEnvoiMs = 120000;        // sending a response
    uint32_t NbMaxConnexions = 5000;       // further connections are closed at once
    uint32_t TailleMaxFileRequetes = 1000; // requests waiting for a receive; beyond: 503
    uint32_t NbThreads = 2;                // I/O threads
    std::string AdresseEcoute = "0.0.0.0"; // listening address of prefixes whose host is not an IP address
    std::vector<TLiaisonCertificatHttp> Liaisons;
    std::vector<TReservationUrlHttp> Reservations;
};

// The settings file of the service; "/etc/vantrel/http.xml" unless changed (tests, own installs).
std::string FichierParametresHttp();
void DefinirFichierParametresHttp(const std::string& AChemin);
// Reads a settings file; an absent file gives the defaults. False with AErreur for a file that
// cannot be read or holds a wrong value.
bool LireParametresHttp(const std::string& AChemin, TParametresServiceHttp& AParametres, std::string& AErreur);
// Settings used by the next first HttpInitialiser instead of the file (tests); none to go back to
// the file.
void DefinirParametresHttp(const TParametresServiceHttp* AParametres);
// The settings the next first HttpInitialiser takes: those given to DefinirParametresHttp, else
// the file's. False with AErreur when the file cannot be read.
bool ParametresHttpEnVigueur(TParametresServiceHttp& AParametres, std::string& AErreur);
// Whether a binding can serve TLS: its certificate chain and key load and match, and the
// certificate is within its dates. False with the reason in AErreur.
bool VerifierLiaisonCertificatHttp(const TLiaisonCertificatHttp& ALiaison, std::string& AErreur);

// ---------------------------------------------------------------------------------------------
// The service

// Counted: the first call starts the I/O threads with the settings, the last HttpTerminer stops
// them and closes whatever is left. cErreurParametre when the settings file is wrong.
uint32_t HttpInitialiser();
uint32_t HttpTerminer();

uint32_t HttpCreerSessionServeur(uint64_t& ASession);
// Closes the session's groups too.
uint32_t HttpFermerSessionServeur(uint64_t ASession);
uint32_t HttpCreerGroupeUrl(uint64_t ASession, uint64_t& AGroupe);
// Removes the group's URLs.
uint32_t HttpFermerGroupeUrl(uint64_t AGroupe);
// APrefixe: "http[s]://host:port/path/", host "+" or "*" for any, a name, or an IP address
// (listened on alone); port 0 listens on a free port (HttpPortEcoute). Codes: cErreurParametre
// (malformed), cErreurDejaExistant (registered already), cErreurAccesRefuse (not reserved for
// this user, or port refused), cErreurPartage (address used by another program), cErreurIntrouvable
// (https without a certificate binding or with unreadable files).
uint32_t HttpAjouterUrlAuGroupe(uint64_t AGroupe, std::string_view APrefixe);
// Connections open now (tests and traces).
uint32_t HttpNbConnexions();
// The port listened on for the group's first URL; 0 when none.
uint16_t HttpPortEcoute(uint64_t AGroupe);

uint32_t HttpCreerFileRequetes(uint64_t& AFile);
// Pending operations complete with cErreurOperationAbandonnee; requests not yet answered lose
// their connection, those not yet received are answered 503.
uint32_t HttpFermerFileRequetes(uint64_t AFile);
// Completions of the queue's operations go to APort.
uint32_t HttpAssocierPort(uint64_t AFile, const TPortTerminaison& APort);
// The group's requests go to the queue.
uint32_t HttpLierFileAuGroupe(uint64_t AGroupe, uint64_t AFile);
// Completes every pending receive and body read of the queue with cErreurOperationAbandonnee.
uint32_t HttpAnnulerES(uint64_t AFile);

// AIdRequete 0: the next request; otherwise the request whose headers did not fit before.
// Completion: 0 and the bytes written; cErreurDonneesSupplementaires and the size needed, the
// request's id being written in the buffer; cErreurConnexionInvalide when that request is gone.
uint32_t HttpRecevoirRequete(uint64_t AFile, uint64_t AIdRequete, void* ATampon, uint32_t ATaille,
                             TOverlapped* AOverlapped);
// Completion: 0 and the bytes of one piece; cErreurFinFlux and the last bytes (maybe 0) once the
// body is over; cErreurConnexionInvalide when the connection closed or the body broke a limit
// (the service then answers it itself).
uint32_t HttpRecevoirCorps(uint64_t AFile, uint64_t AIdRequete, void* ATampon, uint32_t ATaille,
                           TOverlapped* AOverlapped);
// Completion: 0 and the bytes sent, or cErreurConnexionInvalide. A status outside 100 to 999 is
// refused at once (cErreurParametre) and the service answers 500 and closes the connection.
uint32_t HttpEnvoyerReponse(uint64_t AFile, uint64_t AIdRequete, uint32_t ADrapeaux, const TReponseHttp& AReponse,
                            TOverlapped* AOverlapped);

} // namespace qv::plateforme
