#pragma once
// What the browser sessions take from their surroundings: the journals of the web server by name,
// the IP blacklist, the settings of the session layer and the clocks, which tests replace.
#include "CommunProduits/base/Journaux.h"
#include "CommunProduits/base/ObjetInterfacable.h"
#include "CommunProduits/security/AdresseIp.h"
#include "web-server/core/InterfacesServeurHttp.h"
#include "web-server/project/ListeJournauxHttp.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <string>

namespace qv {

class TEchangeConnexionHttp;

// The access events the session layer reports to the blacklist (its ordinals are the blacklist's).

// Milliseconds: Instant since 1970 (dates of the sessions), Compteur monotonic (rate windows).
struct THorlogeSessionsHttp {
    std::function<int64_t()> Instant;
    std::function<int64_t()> Compteur;
    static THorlogeSessionsHttp Systeme();
};

// The settings of the session layer. The connection-data key and IV are those with which the
// client applications encrypt their stored connection; they stay settings so that an
// installation can change them with its applications.
struct TParametresSessionsHttp {
    int32_t DureeVieMaxPolling = 60;
    bool DesactiverDeconnexionSurFermetureNav = false;
    bool ChiffrementAESCompressionJSONEnHttps = false;
    std::string CleDonneesConnexion = "Qw7rTb2zKp9sLm4e";
    std::string VecteurDonneesConnexion = "vn83jdke0pqa71wz";
    // The reverse proxies whose X-Forwarded-For names the client; none by default.
    TypeBlocsIp ProxysInverses;
    // Bound of the inflated "dataSec" of one request (the upload limit of the routes).
    size_t TailleMaxDonneesDecompressees = size_t{10} << 20;
    // Nesting bound of the request's JSON.
    size_t ProfondeurMaxJson = 64;
    THorlogeSessionsHttp Horloge = THorlogeSessionsHttp::Systeme();
};

// The class name an exception record of the session journals carries.
std::string NomClasseErreur(const std::exception& AErreur);
// Writes the exception record of the session layer: {"message", "session" (when not 0),
// "requete" (when given), "classException", "messageException"}. Nothing without a journal.
void JournaliserExceptionSession(ICustomJournal* AJournal, const char* AMessage, const std::exception& AErreur,
                                 uint32_t ASession, const std::string& ARequete = {});
// An instant (ms since 1970) in local time with a strftime pattern.
std::string FormaterInstantLocal(int64_t AInstant, const char* AFormat);

} // namespace qv
