#pragma once
// The two HTTP servers of Halvane and the route table of each.
//
// The spaces server ("WebEspaces") answers the web client: the session calls ("/appelfonction/",
// "/appelpolling/", "/appeldeconnexion/"), uploads by slices ("/uploadfilesession/"), one-time URLs
// ("/urlunique"), the public files of the base ("/fichierurlpublique"), the end-of-update page
// ("MAJServeurFin.html"), the client log ("LogClientLeger") and the CSP reports ("LogRapportCSP").
// It is started by the publication once the base is there; without a base its session map refuses
// to start ("La base n'est pas chargée").
//
// The administration server ("WebAdminServeurHttp") runs from start to stop whatever the base: the
// console page "index.html", the WSDL and SOAP treatments of the administration services declared
// on it, its journal pages, and under "WebEspaces/" what it tells of the spaces server: the
// connections in progress and the state of its sessions.
#include "CommunProduits/base/DictionnaireExtensions.h"
#include "Halvane/application/AdministrationADistanceHalvane.h"
#include "web-server/core/AnalyseurFrequenceAppareilInconnu.h"
#include "web-server/project/AdministrationADistanceHttp.h"
#include "web-server/project/ServeursSessionsHttp.h"
#include "web-server/sessions/FichiersUrlPublique.h"
#include "web-server/sessions/SessionGestionnaireHttp.h"
#include "web-server/sessions/TraitementsFichiersUrlPublique.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qv {

inline constexpr const char* CNomServeurEspaces = "WebEspaces";
inline constexpr const char* CNomServeurAdministration = "WebAdminServeurHttp";
inline constexpr const char* CTitreConsoleAdministration = "Console d'administration serveur HTTP ZK";
inline constexpr const char* CPageConsoleAdministration = "index.html";
inline constexpr const char* CEspaceDeNomsAdministration = "urn:vantrel:halvane:administration";
inline constexpr const char* SEspacesPublies = "Espaces publiés";
inline constexpr const char* SEspacesNonPublies = "Espaces non publiés";

// The web session map of the spaces. Its sessions are made by the web spaces for a loaded base;
// until they exist a session is never created.
class TGestionnaireSessionsHalvane : public TGestionnaireSessionsHttp {
public:
    using TGestionnaireSessionsHttp::TGestionnaireSessionsHttp;

protected:
    TSessionHttp* CreerSessionHttp(TEchangeConnexionHttp&, uint32_t, uint8_t) override { return nullptr; }
};

// The session map as the spaces server drives it, and what the routes without a session ask of it.
class TSessionsEspacesHalvane : public TImplemente<TObjetInterfacable, IGestionnaireSessionsHttp>,
                                public IEtatMiseAJourServeur,
                                public ISourceFichiersUrlPublique {
public:
    // AExtensionsServeur (the application's) outlives the map. The map registers there the one
    // unknown-device analyser of the spaces, and withdraws it when it goes.
    TSessionsEspacesHalvane(TParametresSessionsHttp AParametres, TRef<IListeJournauxHttp> AJournaux,
                            TDictionnaireExtensions* AExtensionsServeur);

    void Demarrer() override { FCarte->Activer(); }
    void Arreter() override { FCarte->Desactiver(); }
    std::string GetXmlConnexionsEnCours() override { return FCarte->GetXmlConnexionsEnCours(); }

    bool EstActif() override { return FCarte->EstActif(); }
    bool EstMajImminente() override { return FCarte->EstMajProgrammee(true); }

    bool BaseChargee() override { return FCarte->GetBase() != nullptr; }
    std::string IdentBase() override { return {}; }
    std::vector<uint8_t> ContenuImageFondEcran(uint32_t) override { return {}; }
    std::vector<uint8_t> ContenuLogo(uint32_t) override { return {}; }

    // Empty when the sessions are served; otherwise why they are not.
    std::string MotifIndisponibilite();
    TGestionnaireSessionsHttp& Carte() noexcept { return *FCarte; }

protected:
    ~TSessionsEspacesHalvane() override;

private:
    std::unique_ptr<TGestionnaireSessionsHalvane> FCarte;
    TDictionnaireExtensions* FExtensionsServeur;
    TRef<IAnalyseurFrequenceAppareilInconnu> FAnalyseur;
};

struct TypeArgumentsServeurEspacesHalvane {
    TRef<IPersistanceParametresApplicatif> Persistance;
    std::string CheminJournaux;
    TRef<IParametresPublicationServeurHttp> ParametresPublication;
    // May be null.
    TRef<IBlackListServeurHttp> BlackList;
    TRef<IListeFournisseurLogStatistiques> FournisseursLog;
    TRef<TSessionsEspacesHalvane> Sessions;
    TRef<IAdminJournalEvenement> JournalAdmin;
    TRef<INotifieurMessagesServeur> NotifieurMessages;
    TRef<IListeJournauxHttp> ListeJournaux;
    TRef<IAttente> Attente;
};

// The application's spaces server: its route table, and the counters of its session map.
class TGestionHalvane : public TImplemente<TGestionServeurHttpEspaces, ICompteursSaisiesServeurHttp> {
public:
    explicit TGestionHalvane(const TypeArgumentsServeurEspacesHalvane& AArguments);

    // The product's session map counts no waiting entry (its sessions hold no dialogue with the
    // data server of their own): 0, as for a map that does not count them.
    uint32_t NombreSaisiesEnAttente() override { return 0; }
    int32_t NombreSaisiesSansReponse() override { return FSessions->Carte().NombreSaisiesSansReponse(); }

    TSessionsEspacesHalvane& Sessions() noexcept { return *FSessions; }
    // The treatments the administration server shows under "WebEspaces/".
    TRef<ITraitementRequeteHttp> CreerTraitementConnexionsEnCours();
    TRef<ITraitementRequeteHttp> CreerTraitementEtatSessions();

protected:
    void AjouterAiguillages() override;

private:
    TRef<TSessionsEspacesHalvane> FSessions;
};

// The spaces server's answer about its sessions: 200 and "Espaces publiés" while they are served,
// 503 and the reason otherwise ("La base n'est pas chargée").
class TTraitementRequeteEtatSessionsEspaces : public TTraitementRequeteHttp {
public:
    explicit TTraitementRequeteEtatSessionsEspaces(TRef<TSessionsEspacesHalvane> ASessions)
        : FSessions(std::move(ASessions)) {}

protected:
    void TraiterRequete(TEchangeConnexionHttp& AEchange) override;

private:
    TRef<TSessionsEspacesHalvane> FSessions;
};

struct TypeArgumentsAdministrationHalvane {
    TypeExtensionsAdministrationADistanceHttp Extensions;
    TRef<IPersistanceParametresApplicatif> Persistance;
    std::string CheminJournaux;
    TRef<IParametresPublicationServeurHttp> ParametresPublication;
    TRef<INotifieurMessagesServeur> NotifieurMessages;
    TRef<IListeJournauxHttp> ListeJournaux;
    // May be null: the spaces server whose treatments go under "WebEspaces/".
    TRef<TGestionHalvane> ServeurEspaces;
    // The SOAP services' namespace, where they take their references (the process-wide
    // dictionary when null; each missing one raises at construction) and the published peers.
    std::string EspaceDeNoms = CEspaceDeNomsAdministration;
    const TDictionnaireExtensions* ExtensionsApplication = nullptr;
    TInterlocuteurPublieDeRole Interlocuteurs;
    TRef<IAdministrationJournal> JournalExceptions;
    TRef<IAttente> Attente;
};

class TAdministrationHttpHalvane : public TGestionServeurHttp {
public:
    explicit TAdministrationHttpHalvane(TypeArgumentsAdministrationHalvane AArguments);
    // Hides the base's: the SOAP services once the routes exist.
    void AfterConstruction();

    void EcrireHistorique(const std::string& ATitre, const std::string& ATexte) override;

protected:
    ~TAdministrationHttpHalvane() override;
    void InstancierJournaux(const std::string& ADossier) override;
    void AjouterAiguillages() override;
    void CreerServeur() override;
    void LibererServeur() override;

private:
    std::unique_ptr<TAdministrationADistanceHalvane> FAdministration;
    TRef<TGestionHalvane> FServeurEspaces;
};

} // namespace qv
