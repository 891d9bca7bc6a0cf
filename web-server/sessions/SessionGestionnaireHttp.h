#pragma once
// The session map of a web server: every live browser session under its number (1..9,999,999,
// at most 10,000 at once), created with a number drawn from the secure random source, found for
// each request (and freed there when it expired), swept at most once a minute by an idle service,
// and the entry point of the session routes. The web spaces derive from it and create their own
// sessions. Main thread only.
#include "CommunProduits/base/DictionnaireExtensions.h"
#include "CommunProduits/base/ServicesApplication.h"
#include "web-server/core/ErreursRequeteHttp.h"
#include "web-server/sessions/SessionMajProgrammeeHttp.h"
#include "web-server/sessions/SessionServicesHttp.h"
#include "web-server/sessions/SessionUploadHttp.h"

#include <absl/container/flat_hash_map.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace qv {

class TEchangeConnexionHttp;
class TSessionHttp;
class TAiguilleurRequetesAjax;
class TGestionnaireSessionsHttp;
class TParametresAppelFonction;

class TServiceNettoyageSessions : public TServiceVantrelNonReentrant {
public:
    static constexpr int64_t CPeriodeNettoyage = 60000;
    explicit TServiceNettoyageSessions(TGestionnaireSessionsHttp& AGestionnaire);
    bool Traiter() override;
    int64_t ProchainNettoyage() const noexcept { return FProchainNettoyage; }

private:
    TGestionnaireSessionsHttp* FGestionnaire;
    int64_t FProchainNettoyage;
};

class TBaseXi;

enum TypeOptionGestionnaireSessions : uint8_t {
    ogsBaseObligatoire = 1,
    ogsActiverSurBase = 2,
    ogsActiverSurAiguilleur = 4,
    ogsAiguilleurSansBase = 8,
};

class TGestionnaireSessionsHttp {
public:
    static constexpr uint32_t CNumeroSessionMax = 9999999;
    static constexpr size_t CNombreMaxSessions = 10000;

    // The settings and the journals outlive the map; the server's extensions give the blacklist.
    // AOptions: a set of TypeOptionGestionnaireSessions; the web spaces give ogsBaseObligatoire.
    TGestionnaireSessionsHttp(TParametresSessionsHttp AParametres, TRef<IListeJournauxHttp> AJournaux,
                              TDictionnaireExtensions* AExtensionsServeur, uint8_t AOptions = ogsBaseObligatoire);
    virtual ~TGestionnaireSessionsHttp();
    TGestionnaireSessionsHttp(const TGestionnaireSessionsHttp&) = delete;
    TGestionnaireSessionsHttp& operator=(const TGestionnaireSessionsHttp&) = delete;

    // Null when the map is full or no free number was found.
    TSessionHttp* CreerSession(TEchangeConnexionHttp& AEchange, uint8_t AGenreEspace);
    // Null for an unknown number; an expired session is freed on the way.
    TSessionHttp* TrouverSession(uint32_t ANumero);
    bool DetruireSession(uint32_t ANumero);
    void DetruireToutesSessions();
    size_t NombreSessions() const noexcept { return FSessions.size(); }
    std::vector<uint32_t> NumerosSessions() const;

    // The answer text of the routes (empty when set otherwise or deferred).
    std::string AppelFonction(TEchangeConnexionHttp& AEchange);
    std::string AppelPolling(TEchangeConnexionHttp& AEchange);
    void DeconnecterSessionDeJSON(TEchangeConnexionHttp& AEchange);
    // One slice of an upload: the JSON answer (with "etat"), or the error answer.
    std::string UploadFichierParTranche(TEchangeConnexionHttp& AEchange, uint32_t ANumeroSession,
                                        const std::string& ANumeroOrdreChiffre, TypeInfosUploadFile& AInfos,
                                        TypeEtatUpload& AEtat);
    // Marks an out-of-range number of the URL in the follow-up record; always true.
    bool NumeroSessionDeUrl(TEchangeConnexionHttp& AEchange);

    // Space genre to the distinct users authenticated in it (cleared first).
    void RemplirUtilisateursParEspace(std::map<uint8_t, std::set<uint32_t>>& AUtilisateurs);
    // The text of the longest request among the live sessions (the first of equals); empty when
    // every duration is 0.
    std::string GetDureeMaxRequete() const;
    // The XML report of the connections in progress (style sheet "Journaux/ConnexionsEnCours.xsl").
    std::string GetXmlConnexionsEnCours();

    // A new base drops every session, unless it is the reload at the end of an exclusive mode
    // while the map is active: the sessions are then re-bound. The dispatcher is made again
    // when a base appears or goes.
    void SetBase(TBaseXi* ABase);
    TBaseXi* GetBase() const noexcept { return FBase; }
    TypeEtatModeExclusifHttp GetEtatModeExclusif() const noexcept { return FEtatModeExclusif; }
    // The four events of the data server's exclusive mode.
    void SurPassageEnModeExclusif() { OnChangementModeExclusif(true, false); }
    void SurFinModeExclusifSansValider() { OnChangementModeExclusif(false, false); }
    void SurFinModeExclusifAvecValidation() { OnChangementModeExclusif(false, true); }
    void SurDebutRechargementBaseEnModeExclusif() { OnChangementModeExclusif(true, true); }
    // Follows the updates the update service schedules; the sessions are told through
    // ANotification (the date, 0 when cancelled).
    void SuivreMajProgrammees(TRef<ICustomJournal> AJournalApplication, std::function<void(int64_t)> ANotification);
    // False while no update is followed.
    bool EstMajProgrammee(bool AImminenteSeulement);
    TTraitementMajProgrammeeSessionsHttp* SuiviMajProgrammee() const noexcept { return FTraitementMajProgrammee.get(); }
    // An answer of the data server came (or its wait ended without one).
    void SurReponseDialogueServeur(bool ARecue);
    int32_t NombreSaisiesSansReponse() const noexcept { return FNombreSaisiesSansReponse; }

    // A dispatcher the map does not own (the one it makes with CreerAiguilleur it owns). Without
    // a dispatcher the map refuses to activate ("La base n'est pas chargée").
    void SetAiguilleur(TAiguilleurRequetesAjax* AAiguilleur);
    TAiguilleurRequetesAjax* GetAiguilleur() const noexcept { return FAiguilleur; }
    void Activer();
    void Desactiver();
    bool EstActif() const noexcept { return FActif; }
    bool EstAppelEnCours() const noexcept { return FAppelEnCours; }
    TServiceNettoyageSessions& ServiceNettoyage() noexcept { return *FServiceNettoyage; }
    const TParametresSessionsHttp& Parametres() const noexcept { return FParametres; }
    TDictionnaireExtensions* ExtensionsServeur() const noexcept { return FExtensionsServeur; }
    const TRef<IListeJournauxHttp>& ListeJournaux() const noexcept { return FListeJournaux; }

protected:
    // The session of that number, with its security object.
    virtual TSessionHttp* CreerSessionHttp(TEchangeConnexionHttp& AEchange, uint32_t ANumero, uint8_t AGenreEspace) = 0;
    virtual void SurActivation() {}
    // The dispatcher of a base (may be null: none).
    virtual TAiguilleurRequetesAjax* CreerAiguilleur(TBaseXi*) { return nullptr; }
    // The display name of a space.
    virtual std::string NomEspace(uint8_t AGenreEspace) { return std::to_string(AGenreEspace); }
    void JournaliserException(const char* AOu, const std::exception& AErreur, uint32_t ANumero);

private:
    friend class TServiceNettoyageSessions;
    void OnChangementModeExclusif(bool AEntree, bool ARechargement);
    // The envelope of the exchange: read from the body now, or kept from before for a resumed
    // exchange (ANouvelle false); null when absent or malformed (answered 500).
    TParametresAppelFonction* EnveloppeDeLEchange(TEchangeConnexionHttp& AEchange, const char* AAbsente,
                                                  const char* ADejaLa, bool& ANouvelle);
    void ChangementEtat();
    void LibererAiguilleur();
    TypeEtatModeExclusifHttp EtatSelonNotificateur();

    TParametresSessionsHttp FParametres;
    TRef<IListeJournauxHttp> FListeJournaux;
    TRef<ICustomJournal> FJournalExceptions;
    TDictionnaireExtensions* FExtensionsServeur;
    // Open addressing: a request's look-up reads the number and the session beside it.
    absl::flat_hash_map<uint32_t, TSessionHttp*> FSessions;
    uint8_t FOptions;
    TBaseXi* FBase = nullptr;
    TypeEtatModeExclusifHttp FEtatModeExclusif = emeh_Normal;
    TRef<INotificateurEventsModeExclusifServeurEspaces> FNotificateurModeExclusif;
    TAiguilleurRequetesAjax* FAiguilleur = nullptr;
    bool FAiguilleurPossede = false;
    int32_t FNombreSaisiesSansReponse = 0;
    std::unique_ptr<TTraitementMajProgrammeeSessionsHttp> FTraitementMajProgrammee;
    TRef<TServiceNettoyageSessions> FServiceNettoyage;
    bool FActif = false;
    bool FAppelEnCours = false;
};

} // namespace qv
