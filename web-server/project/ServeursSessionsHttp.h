#pragma once
// The servers of a publication that hold web sessions, and the server of the spaces on top of
// them. The sessions server starts and stops its session map with itself, writes its history to
// the administration event journal, creates its journals and registers its journal pages (the
// connections in progress, the blacklist, the diagnostic and CAS pages). The spaces server adds
// the published external files, the page treatments of the spaces by number (their URLs), the
// language of each exchange, the relay of history messages to the administration peers, and its
// own journals. Both stay abstract: the application's spaces server fills the routes.
#include "CommunProduits/base/JournalEvenements.h"
#include "web-server/core/GenerationPageHtml.h"
#include "web-server/project/ConsultationConnexionsHttp.h"
#include "CommunProduits/communication/NotifieursMessages.h"
#include "web-server/project/GestionServeurHttp.h"
#include "web-server/project/JournauxServeurHttp.h"

#include <map>
#include <memory>

namespace qv {

inline constexpr const char* SErreurPublicationSessions =
    "Erreur publication [%s - GestionnaireSessionsHttp] : %s";

// The routes of the session calls and of the CSP reports, as the sessions layer makes them.
enum TypeAiguillageSession : uint8_t { asAppelFonction, asAppelPolling, asAppelDeconnexion };

class TFabriqueAiguillagesSession {
public:
    virtual ~TFabriqueAiguillagesSession() = default;
    // The POST filter of the kind ("/appelfonction/", "/appelpolling/", "/appeldeconnexion/") and
    // a new treatment for it.
    virtual std::unique_ptr<TFiltreTraitementRequeteHttp> CreerFiltre(TypeAiguillageSession AGenre) = 0;
    virtual TRef<ITraitementRequeteHttp> CreerTraitement(TypeAiguillageSession AGenre) = 0;
    // The treatment of the CSP reports, writing into AJournal.
    virtual TRef<ITraitementRequeteHttp> CreerTraitementRapportCSP(TRef<ICustomJournal> AJournal) = 0;
};

struct IServeurHttpSessions : virtual IServeurHttp {
    QV_INTERFACE("{7837E940-FF50-45F0-A326-6CC793C9A0DF}");
    virtual TRef<IGestionnaireSessionsHttp> GetGestionnaireSessions() = 0;
    virtual TRef<ITraitementRequeteHttp> CreerTraitementTest() = 0;
    virtual TRef<ITraitementRequeteHttp> CreerTraitementDiagnosticCAS() = 0;
};

// Queried beside IServeurHttpSessions, which the same objects implement.
struct IServeurHttpEspaces : virtual IInterface {
    QV_INTERFACE("{AF8E0E50-98C7-43D3-883A-FBB580EF61FD}");
    // The URL of the space's page route without its leading "/"; empty when the space has no page
    // treatment or the treatment no exact route.
    virtual std::string GetUrlEspace(uint32_t ANumeroEspace) = 0;
    // Moves the space's page GET route; nothing when the space has none or the URL is taken.
    virtual void ChangerUrlEspace(uint32_t ANumeroEspace, const std::string& AUrl) = 0;
    virtual TGestionnaireFichiersPubliesServeurHttp* GetGestionnaireFichiersPublies() = 0;
};

// The caption blocks of the XML journals.
std::string BlocTraductionsEvenements();
std::string BlocTraductionsTriggerDocument();
std::string BlocTraductionsConnexions();
std::string BlocTraductionsRecupMdp();

class TGestionServeurHttpSession : public TImplemente<TGestionServeurHttp, IServeurHttpSessions> {
public:
    // Journal pages: always with the developer option, none when ASansConsultationJournaux, else
    // the remote-support networks on option. AJournalAdmin may be null.
    TGestionServeurHttpSession(bool AAutoLiberation, std::string ANom, uint32_t AVerbesAutorises,
                               TRef<IPersistanceParametresApplicatif> APersistanceParametres,
                               std::string ACheminJournaux, std::vector<TypeProjetHttp> AProjets,
                               TRef<IBlackListServeurHttp> ABlackList,
                               TRef<IParametresPublicationServeurHttp> AParametresPublication,
                               TRef<IGestionnaireSessionsHttp> AGestionnaireSessions,
                               TRef<IAdminJournalEvenement> AJournalAdmin,
                               TRef<IListeJournauxHttp> AListeJournaux, bool ASansConsultationJournaux,
                               TRef<IAttente> AAttente = nullptr);

    TRef<IGestionnaireSessionsHttp> GetGestionnaireSessions() override { return FGestionnaireSessions; }
    TRef<ITraitementRequeteHttp> CreerTraitementTest() override { return {}; }
    TRef<ITraitementRequeteHttp> CreerTraitementDiagnosticCAS() override { return {}; }
    void EcrireHistorique(const std::string& ATitre, const std::string& ATexte) override;
    void Arreter(bool ALiberer) override;

    ICustomJournal* JournalRapportCSP() const noexcept { return FJournalRapportCSP.Get(); }

    // For the application's route table: the function calls, the polling when asked, then the
    // disconnections, as POST filters in this order.
    void AjouterAiguillagesAppelFonction(TFabriqueAiguillagesSession& AFabrique, bool AAvecPolling);
    // POST "LogRapportCSP" to a treatment writing into the "RapportCSP" journal.
    void AjouterRouteRapportCSP(TFabriqueAiguillagesSession& AFabrique);

protected:
    ~TGestionServeurHttpSession() override;
    void InstancierJournaux(const std::string& ADossier) override;
    void SurArretDefinitif() override;
    void CreerServeur() override;
    void AvantDemarrage() override;

    TRef<TJournalTriggerDocument> FTraceTriggerDocument;
    TRef<IAdministrationJournal> FJournalRapportCSP;
    TRef<IGestionnaireSessionsHttp> FGestionnaireSessions;
    TRef<IAdminJournalEvenement> FJournalAdmin;
};

class TGestionServeurHttpEspaces : public TImplemente<TGestionServeurHttpSession, IServeurHttpEspaces> {
public:
    // Freed with its last interface reference; GET, HEAD and POST. AFichiersPublies is owned.
    TGestionServeurHttpEspaces(std::string ANom,
                               TRef<IPersistanceParametresApplicatif> APersistanceParametres,
                               std::string ACheminJournaux, std::vector<TypeProjetHttp> AProjets,
                               TRef<IParametresPublicationServeurHttp> AParametresPublication,
                               TRef<IBlackListServeurHttp> ABlackList,
                               TRef<IListeFournisseurLogStatistiques> AListeFournisseursLog,
                               std::unique_ptr<TGestionnaireFichiersPubliesServeurHttp> AFichiersPublies,
                               TRef<IGestionnaireSessionsHttp> AGestionnaireSessions,
                               TRef<IAdminJournalEvenement> AJournalAdmin,
                               TRef<INotifieurMessagesServeur> ANotifieurMessages,
                               TRef<IListeJournauxHttp> AListeJournaux, TRef<IInterface> AInfosHebergement,
                               bool ASansConsultationJournaux, TRef<IAttente> AAttente = nullptr);

    std::string GetUrlEspace(uint32_t ANumeroEspace) override;
    void ChangerUrlEspace(uint32_t ANumeroEspace, const std::string& AUrl) override;
    TGestionnaireFichiersPubliesServeurHttp* GetGestionnaireFichiersPublies() override {
        return FGestionnaireFichiersPublies.get();
    }
    void EcrireHistorique(const std::string& ATitre, const std::string& ATexte) override;

    ICustomJournal* JournalErreursClientLeger() const noexcept { return FJournalErreursClientLeger.Get(); }

protected:
    ~TGestionServeurHttpEspaces() override = default;
    void InstancierJournaux(const std::string& ADossier) override;
    void CreerServeur() override;
    // The language handler of every exchange: the languages of the application's definitions.
    virtual TRef<IChangementLangueHttp> CreerChangementLangue() { return Creer<TChangementLangueHttp>(); }

    TRef<INotifieurMessagesServeur> FNotifieurMessages;
    TRef<IListeFournisseurLogStatistiques> FListeFournisseursLog;
    TRef<IInterface> FInfosHebergement;
    std::unique_ptr<TGestionnaireFichiersPubliesServeurHttp> FGestionnaireFichiersPublies;
    // Filled by the application's route table.
    std::map<uint32_t, TRef<ITraitementRequeteHttp>> FTraitementsEspaces;
    TRef<IAdministrationJournal> FJournalErreursClientLeger;
};

} // namespace qv
