#pragma once
// The session map of a web server: every live browser session under its number (1..9,999,999,
// at most 10,000 at once), created with a number drawn from the secure random source, found for
// each request (and freed there when it expired), swept at most once a minute by an idle service,
// and the entry point of the session routes. The web spaces derive from it and create their own
// sessions. Main thread only.
#include "CommunProduits/base/DictionnaireExtensions.h"
#include "CommunProduits/base/ServicesApplication.h"
#include "web-server/core/ErreursRequeteHttp.h"
#include "web-server/sessions/SessionServicesHttp.h"

#include <cstdint>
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

class TGestionnaireSessionsHttp {
public:
    static constexpr uint32_t CNumeroSessionMax = 9999999;
    static constexpr size_t CNombreMaxSessions = 10000;

    // The settings and the journals outlive the map; the server's extensions give the blacklist.
    TGestionnaireSessionsHttp(TParametresSessionsHttp AParametres, TRef<IListeJournauxHttp> AJournaux,
                              TDictionnaireExtensions* AExtensionsServeur);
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
    // Marks an out-of-range number of the URL in the follow-up record; always true.
    bool NumeroSessionDeUrl(TEchangeConnexionHttp& AEchange);

    // Space genre to the distinct users authenticated in it (cleared first).
    void RemplirUtilisateursParEspace(std::map<uint8_t, std::set<uint32_t>>& AUtilisateurs);
    // The XML report of the connections in progress (style sheet "Journaux/ConnexionsEnCours.xsl").
    std::string GetXmlConnexionsEnCours();

    // Without a dispatcher the map refuses to activate ("La base n'est pas chargée").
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
    // The display name of a space.
    virtual std::string NomEspace(uint8_t AGenreEspace) { return std::to_string(AGenreEspace); }
    void JournaliserException(const char* AOu, const std::exception& AErreur, uint32_t ANumero);

private:
    friend class TServiceNettoyageSessions;

    TParametresSessionsHttp FParametres;
    TRef<IListeJournauxHttp> FListeJournaux;
    TRef<ICustomJournal> FJournalExceptions;
    TDictionnaireExtensions* FExtensionsServeur;
    std::unordered_map<uint32_t, TSessionHttp*> FSessions;
    TAiguilleurRequetesAjax* FAiguilleur = nullptr;
    TRef<TServiceNettoyageSessions> FServiceNettoyage;
    bool FActif = false;
    bool FAppelEnCours = false;
};

} // namespace qv
