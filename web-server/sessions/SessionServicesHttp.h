#pragma once
// What the browser sessions take from their surroundings: the journals of the web server by name,
// the IP blacklist, the settings of the session layer and the clocks, which tests replace.
#include "CommunProduits/base/Journaux.h"
#include "CommunProduits/base/ObjetInterfacable.h"
#include "CommunProduits/security/AdresseIp.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <string>

namespace qv {

class TEchangeConnexionHttp;

// The access events the session layer reports to the blacklist (its ordinals are the blacklist's).
enum TypeEvenementAccesSurSite : uint8_t {
    E_A_Aucun = 0,
    E_A_AccesSurPagePublique = 1,
    E_A_AccesSurPagePriveRefuse = 3,
    E_A_AccesSurPagePriveAutorise = 4,
    E_A_LimiteDepasseeRequetesParMin = 15,
};

struct IBlackListServeurHttp : virtual IInterface {
    QV_INTERFACE("{0F2B5C61-3A7D-4E49-9B2E-6D8A1C4F7E30}");
    // The session lifetime in minutes, at least 5.
    virtual int32_t DureeExpirationSession() = 0;
    virtual bool QuarantaineIPSuspecteActive() = 0;
    virtual void SignalerEvenement(TEchangeConnexionHttp& AEchange, TypeEvenementAccesSurSite AEvenement) = 0;
    virtual bool EstBloque(TEchangeConnexionHttp& AEchange) = 0;
};

// The web server's journals by name ("Exceptions", "Performance", "Connexions"...); a name that is
// not configured gives nil.
struct IListeJournauxHttp : virtual IInterface {
    QV_INTERFACE("{7B1E4D92-0C6A-4F38-8E51-3A9D2B6C0F14}");
    virtual TRef<ICustomJournal> GetJournal(const std::string& ANom) = 0;
};

class TListeJournauxHttp : public TImplemente<TObjetInterfacable, IListeJournauxHttp> {
public:
    TRef<ICustomJournal> GetJournal(const std::string& ANom) override;
    void Ajouter(const std::string& ANom, TRef<ICustomJournal> AJournal) { FJournaux[ANom] = std::move(AJournal); }

private:
    std::map<std::string, TRef<ICustomJournal>> FJournaux;
};

// What the web spaces know of the data server's exclusive mode.
struct INotificateurEventsModeExclusifServeurEspaces : virtual IInterface {
    QV_INTERFACE("{5A0D7C3E-21B9-4F86-9C4D-8E17B3F2A650}");
    virtual bool EstEnModeExclusif() = 0;
    // The base is being reloaded at the end of an exclusive mode.
    virtual bool EstBaseRechargee() = 0;
};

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
