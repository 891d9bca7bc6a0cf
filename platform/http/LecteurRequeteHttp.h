#pragma once
// The reader of one request from the bytes of a connection: request line and headers, checked
// against the limits, then the body (plain or chunked) copied piece by piece into the caller's
// buffer. It never touches a socket: the connection feeds it what it read, so the fuzz target
// feeds it the same way. What it finds wrong is given as the status the service answers.
#include "platform/http/ServiceHttp.h"

#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/buffer_body.hpp>
#include <boost/beast/http/parser.hpp>

#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qv::plateforme {

// A request as read, before it is laid out in a caller's buffer.
struct TDonneesRequeteHttp {
    uint32_t Verbe = HttpVerbeNonAnalyse;
    uint32_t Drapeaux = 0;
    uint16_t VersionMajeure = 1;
    uint16_t VersionMineure = 1;
    bool Https = false;
    std::string TexteVerbe, UrlBrute, UrlComplete, Hote, Chemin, Requete;
    std::array<std::string, HttpEnteteRequeteMaximum> EntetesConnus;
    std::vector<std::pair<std::string, std::string>> EntetesInconnus;
    TAdresseHttp AdresseLocale, AdresseDistante;
    uint64_t LongueurContenu = 0;
};

// Lays ADonnees out as a TRequeteHttp followed by its texts in ATampon. Returns the size needed;
// writes everything only when it fits, and only the request's identifiers when ATampon holds at
// least a TRequeteHttp.
uint32_t EcrireRequeteHttp(const TDonneesRequeteHttp& ADonnees, uint64_t AIdRequete, uint64_t AIdConnexion,
                           void* ATampon, uint32_t ATaille);

struct TLimitesLectureHttp {
    uint32_t TailleMaxEntetes = 65536;
    uint32_t NbMaxEntetes = 100;
    uint64_t TailleMaxCorps = 100u << 20;
};

enum class TEtatLectureHttp {
    BesoinDonnees, // feed more bytes
    EntetesLus,    // LireEntetes: the headers are complete and valid
    TamponPlein,   // LireCorps: the caller's buffer is full, the body goes on
    CorpsTermine,  // LireCorps: the body is over
    Erreur,        // StatutErreur tells the answer
};

class TLecteurRequeteHttp {
public:
    explicit TLecteurRequeteHttp(const TLimitesLectureHttp& ALimites);

    // Largest number of unread bytes the connection may hold for this reader; past it the
    // request is refused (431 during the headers, 400 in a chunked body).
    size_t TailleMaxTampon() const noexcept { return FTailleMaxTampon; }

    // Consumes from ATampon what belongs to the request line and headers.
    TEtatLectureHttp LireEntetes(boost::beast::flat_buffer& ATampon);
    // After EntetesLus: copies body bytes to ADest + AEcrits, up to ATaille; AEcrits grows.
    TEtatLectureHttp LireCorps(boost::beast::flat_buffer& ATampon, char* ADest, size_t ATaille, size_t& AEcrits);

    uint16_t StatutErreur() const noexcept { return FStatutErreur; }
    bool EntetesLusOk() const noexcept { return FEntetesLus; }
    bool CorpsTermine() const;
    bool AvecCorps() const;
    // Keep-alive asked by the request (version and Connection header).
    bool GarderConnexion() const;
    bool AttendContinue() const noexcept { return FAttendContinue; }
    uint64_t OctetsCorpsLus() const noexcept { return FOctetsCorps; }

    // Fills the request fields read from the headers; ASchemaHttps and the addresses come from
    // the connection.
    void RemplirDonnees(TDonneesRequeteHttp& ADonnees, bool AHttps, const TAdresseHttp& ALocale,
                        const TAdresseHttp& ADistante) const;

private:
    TEtatLectureHttp Echouer(uint16_t AStatut);
    TEtatLectureHttp ValiderEntetes();

    TLimitesLectureHttp FLimites;
    size_t FTailleMaxTampon;
    boost::beast::http::request_parser<boost::beast::http::buffer_body> FParser;
    uint16_t FStatutErreur = 0;
    bool FEntetesLus = false;
    bool FAttendContinue = false;
    bool FChunkIncomplet = false;
    uint64_t FOctetsCorps = 0;
};

} // namespace qv::plateforme
