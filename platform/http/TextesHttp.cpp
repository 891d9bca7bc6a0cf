#include "platform/http/ServiceHttp.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <ctime>

namespace qv::plateforme {

namespace {

const char* const CVerbes[HttpVerbeMaximum] = {
    "",     "",     "",      "OPTIONS", "GET",     "HEAD",     "POST",  "PUT",  "DELETE", "TRACE",
    "CONNECT", "TRACK", "MOVE", "COPY", "PROPFIND", "PROPPATCH", "MKCOL", "LOCK", "UNLOCK", "SEARCH",
};

const char* const CEntetesCommuns[20] = {
    "Cache-Control",    "Connection",     "Date",           "Keep-Alive",       "Pragma",
    "Trailer",          "Transfer-Encoding", "Upgrade",     "Via",              "Warning",
    "Allow",            "Content-Length", "Content-Type",   "Content-Encoding", "Content-Language",
    "Content-Location", "Content-MD5",    "Content-Range",  "Expires",          "Last-Modified",
};

const char* const CEntetesRequete[21] = {
    "Accept",   "Accept-Charset",      "Accept-Encoding", "Accept-Language",   "Authorization",
    "Cookie",   "Expect",              "From",            "Host",              "If-Match",
    "If-Modified-Since", "If-None-Match", "If-Range",      "If-Unmodified-Since", "Max-Forwards",
    "Proxy-Authorization", "Referer",  "Range",           "TE",                "Translate",
    "User-Agent",
};

const char* const CEntetesReponse[10] = {
    "Accept-Ranges", "Age", "ETag", "Location", "Proxy-Authenticate",
    "Retry-After",   "Server", "Set-Cookie", "Vary", "WWW-Authenticate",
};

} // namespace

const char* NomVerbeHttp(uint32_t AVerbe) noexcept {
    return AVerbe < HttpVerbeMaximum ? CVerbes[AVerbe] : "";
}

const char* NomEnteteRequeteHttp(uint32_t AId) noexcept {
    if (AId < 20)
        return CEntetesCommuns[AId];
    return AId < HttpEnteteRequeteMaximum ? CEntetesRequete[AId - 20] : "";
}

const char* NomEnteteReponseHttp(uint32_t AId) noexcept {
    if (AId < 20)
        return CEntetesCommuns[AId];
    return AId < HttpEnteteReponseMaximum ? CEntetesReponse[AId - 20] : "";
}

std::string TexteErreurHttp(uint32_t ACode) {
    switch (ACode) {
    case cErreurAucune: return "L'opération a réussi.";
    case cErreurAccesRefuse: return "Accès refusé.";
    case cErreurHandleInvalide: return "Descripteur non valide.";
    case cErreurMemoire: return "Mémoire insuffisante.";
    case cErreurPartage: return "L'adresse est déjà utilisée par un autre programme.";
    case cErreurFinFlux: return "Fin des données atteinte.";
    case cErreurParametre: return "Paramètre incorrect.";
    case cErreurTamponTropPetit: return "La zone de données est trop petite.";
    case cErreurDejaExistant: return "Cet élément existe déjà.";
    case cErreurDonneesSupplementaires: return "D'autres données sont disponibles.";
    case cErreurDelaiAttente: return "Le délai d'attente a expiré.";
    case cErreurOperationAbandonnee: return "L'opération d'entrée/sortie a été abandonnée.";
    case cErreurES_EnCours: return "Opération d'entrée/sortie en cours.";
    case cErreurIntrouvable: return "Élément introuvable.";
    case cErreurConnexionInvalide: return "La connexion n'existe plus.";
    default: return "Erreur " + std::to_string(ACode) + ".";
    }
}

uint32_t CodeErreurDepuisErrno(int AErrno) noexcept {
    switch (AErrno) {
    case 0: return cErreurAucune;
    case EACCES:
    case EPERM: return cErreurAccesRefuse;
    case EBADF: return cErreurHandleInvalide;
    case ENOMEM: return cErreurMemoire;
    case EADDRINUSE: return cErreurPartage;
    case EADDRNOTAVAIL:
    case EINVAL: return cErreurParametre;
    case ECANCELED: return cErreurOperationAbandonnee;
    case ENOENT: return cErreurIntrouvable;
    case ETIMEDOUT: return cErreurDelaiAttente;
    case ECONNRESET:
    case ECONNABORTED:
    case EPIPE:
    case ENOTCONN: return cErreurConnexionInvalide;
    default: return cErreurParametre;
    }
}

std::string DateHttp(int64_t ASecondesUtc) {
    static const char* const jours[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const mois[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const time_t t = static_cast<time_t>(ASecondesUtc);
    struct tm d {};
    gmtime_r(&t, &d);
    char texte[40];
    std::snprintf(texte, sizeof texte, "%s, %02d %s %04d %02d:%02d:%02d GMT", jours[d.tm_wday], d.tm_mday,
                  mois[d.tm_mon], d.tm_year + 1900, d.tm_hour, d.tm_min, d.tm_sec);
    return texte;
}

std::string TexteAdresseHttp(const TAdresseHttp& AAdresse) {
    char texte[INET6_ADDRSTRLEN] = {};
    if (AAdresse.Famille == 4)
        inet_ntop(AF_INET, AAdresse.Octets, texte, sizeof texte);
    else if (AAdresse.Famille == 6)
        inet_ntop(AF_INET6, AAdresse.Octets, texte, sizeof texte);
    return texte;
}

} // namespace qv::plateforme
