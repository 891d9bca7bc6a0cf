#pragma once
// The HTTP server of one publication (the spaces server, the remote-administration server): the
// web projects it serves, its router, compressors and journals, its journal pages, a small block of
// settings (remote reading of the journals, the department's logo, the kind of institution), and
// the server object that it creates, starts and stops. Start and stop failures go to its
// "Application" journal and to the history; they never reach the application.
//
// Subclasses fill the routes (AjouterAiguillages), create their journals (InstancierJournaux) and
// write the history (EcrireHistorique). Construction runs, once the constructors are done:
// projects, journals, routes, journal pages, settings, server object. Main thread only.
#include "CommunProduits/base/Attente.h"
#include "CommunProduits/base/PersistanceParametres.h"
#include "CommunProduits/security/AdresseIp.h"
#include "web-server/core/CompresseursHttp.h"
#include "web-server/core/JournauxHttp.h"
#include "web-server/core/ServeurHttp.h"
#include "web-server/core/TraitementRequeteHttp.h"
#include "web-server/project/ConsultationJournauxHttp.h"
#include "web-server/project/ConteneurProjetsHttp.h"
#include "web-server/project/ContratsPublicationHttp.h"
#include "web-server/project/ListeJournauxHttp.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qv {

inline constexpr const char* SPublicationImpossible = "Publication impossible";
inline constexpr const char* SDemarrageServeurHttp = "Démarrage serveur http";
inline constexpr const char* SErreurDemarrageServeurHttp = "Erreur Démarrage serveurhttp %s %s";
inline constexpr const char* SArretServeurHttp = "Arrêt serveur http %s";
inline constexpr const char* SExceptionArretServeurHttp = "Exception arrêt serveur http %s - %s";
inline constexpr const char* SExceptionArretConteneur = "Exception arrêt ConteneurProjetsHttp %s - %s";

// Who may read a server's journal pages.
enum TypeModeConsultationJournaux : uint8_t {
    MCJ_DistanceToujours = 0, // pages installed; the remote-support networks always allowed
    MCJ_Aucune = 1,           // no journal pages
    MCJ_DistanceSurOption = 2 // pages installed; the remote-support networks while the option is on
};

// One web project that a server loads.
struct TypeProjetHttp {
    std::string Identifiant;
    std::string FichierMainDebug;
    TRef<IInterface> PartieProtegeeHttp;
    TFonctionCreationBlocTraduction FuncBlocTraductionHttp;
    TFichiersVirtuelsProjetHttp FichiersVirtuels;
};

// The networks of the support team that may read the journals remotely (three IPv4 blocks of
// prefix lengths 19, 22 and 23 by default). A process-wide setting.
const TypeBlocsIp& ReseauxSupportDistant();
void DefinirReseauxSupportDistant(TypeBlocsIp ABlocs);

struct IServeurHttp : virtual IInterface {
    QV_INTERFACE("{1D334EAF-28B9-4B8C-A4D0-F0A5C37390B1}");
    virtual void SetAutoriserLogADistance(bool AValeur) = 0;
    virtual bool GetAutoriserLogADistance() = 0;
    virtual bool EstDemarre() = 0;
    virtual void Demarrer() = 0;
    virtual void Arreter(bool ALiberer) = 0;
    virtual TRef<IBlackListServeurHttp> GetBlackList() = 0;
    virtual TRef<IParametresPublicationServeurHttp> GetParametresPublication() = 0;
    // Null while there is no server object.
    virtual TServeurConnexionHttp* GetServeur() = 0;
    virtual void EcrireHistorique(const std::string& ATitre, const std::string& ATexte) = 0;
    virtual TRef<IListeJournauxHttp> GetListeJournaux() = 0;
    virtual void SetLogoDepartement(const std::string& AUrlImage, const std::string& AUrlLien) = 0;
    virtual std::string GetUrlImageLogo() = 0;
    virtual std::string GetUrlLienLogo() = 0;
};

struct IServeurHttpCollectivite : virtual IServeurHttp {
    QV_INTERFACE("{ED4636E2-D804-4A96-8881-38FC32AE071D}");
    virtual void SetGenreCollectivite(uint32_t AGenre) = 0;
    virtual uint32_t GetGenreCollectivite() = 0;
};

// "http[s]://host:port/root/": the host "+" (every address) for an empty address or 0.0.0.0, the
// root given a leading "/" when it has none.
std::string ConstruirePrefixeUrl(bool ASecurise, const std::string& AAdresse, uint16_t APort,
                                 const std::string& ARacine);

class TGestionServeurHttp : public TImplemente<TObjetInterfacable, IServeurHttpCollectivite> {
public:
    // AVerbesAutorises: bit n for the verb of number n. ABlackList may be null. AAttente: the wait
    // of the server object's start and stop (null: the application's).
    TGestionServeurHttp(bool AAutoLiberation, std::string ANom, uint32_t AVerbesAutorises,
                        TRef<IPersistanceParametresApplicatif> APersistanceParametres,
                        std::string ACheminJournaux, std::vector<TypeProjetHttp> AProjets,
                        TRef<IBlackListServeurHttp> ABlackList,
                        TRef<IParametresPublicationServeurHttp> AParametresPublication,
                        TRef<IListeJournauxHttp> AListeJournaux,
                        TypeModeConsultationJournaux AModeConsultationJournaux,
                        TRef<IAttente> AAttente = nullptr);

    // Hides the base's: Creer and CreerObjet run it once every constructor is done.
    void AfterConstruction();

    void SetAutoriserLogADistance(bool AValeur) override;
    bool GetAutoriserLogADistance() override;
    bool EstDemarre() override;
    void Demarrer() override;
    void Arreter(bool ALiberer) override;
    TRef<IBlackListServeurHttp> GetBlackList() override { return FBlackList; }
    TRef<IParametresPublicationServeurHttp> GetParametresPublication() override {
        return FParametresPublication;
    }
    TServeurConnexionHttp* GetServeur() override { return FServeur.Get(); }
    void EcrireHistorique(const std::string& ATitre, const std::string& ATexte) override = 0;
    TRef<IListeJournauxHttp> GetListeJournaux() override { return FListeJournaux; }
    void SetLogoDepartement(const std::string& AUrlImage, const std::string& AUrlLien) override;
    std::string GetUrlImageLogo() override { return FUrlImageLogo; }
    std::string GetUrlLienLogo() override { return FUrlLienLogo; }
    void SetGenreCollectivite(uint32_t AGenre) override;
    uint32_t GetGenreCollectivite() override { return FGenreCollectivite; }

    const std::string& Nom() const noexcept { return FNom; }
    TConteneurProjetsHttp& ConteneurProjets() noexcept { return FConteneurProjets; }
    TAiguilleurHttp& Aiguilleur() noexcept { return *FAiguilleur; }
    TGestionnaireJournauxHttp& GestionnaireJournaux() noexcept { return *FGestionnaireJournaux; }
    TGestionnaireCompresseursHttp& GestionnaireCompresseurs() noexcept { return *FGestionnaireCompresseurs; }
    // Null in mode MCJ_Aucune.
    TTraitementRequeteConsultationJournalHttp* TraitementConsultationJournaux() const noexcept {
        return FTraitementConsultationJournaux.Get();
    }
    // "GESTIONSERVEURHTTP_" + the name in upper case.
    std::string CleParametres() const;

protected:
    ~TGestionServeurHttp() override;

    virtual void ChargerProjets();
    // ADossier: the server's own journals folder, ending with "/".
    virtual void InstancierJournaux(const std::string& ADossier) = 0;
    virtual void SurArretDefinitif() {}
    virtual void AjouterAiguillages() = 0;
    virtual void CreerServeur();
    virtual void LibererServeur();
    virtual void AvantDemarrage() {}

    void InstallerPagesJournaux();
    void AppliquerAdressesConsultationJournaux();
    void ChargerParametres();
    void SauverParametres();
    void AppliquerFiltrageAdressesAutorisees();
    // Writes to the "Application" journal when there is one.
    void TracerApplication(const std::string& ATexte);

    std::string FCheminJournaux;
    TypeModeConsultationJournaux FModeConsultationJournaux;
    bool FAutoriserLogADistance = false;
    std::string FNom;
    uint32_t FVerbesAutorises;
    TRef<IPersistanceParametresApplicatif> FPersistanceParametres;
    TRef<TServeurConnexionHttp> FServeur;
    TRef<TAiguilleurHttp> FAiguilleur;
    std::shared_ptr<TGestionnaireJournauxHttp> FGestionnaireJournaux;
    std::shared_ptr<TGestionnaireCompresseursHttp> FGestionnaireCompresseurs;
    TRef<IListeJournauxHttp> FListeJournaux;
    TConteneurProjetsHttp FConteneurProjets;
    TRef<IAdministrationJournal> FJournalApplication;
    TRef<IImpersonnalisationUtilisateur> FImpersonnalisation;
    std::vector<TypeProjetHttp> FProjets;
    std::string FUrlImageLogo;
    std::string FUrlLienLogo;
    uint32_t FGenreCollectivite = 0;
    TRef<TTraitementRequeteConsultationJournalHttp> FTraitementConsultationJournaux;
    TRef<IBlackListServeurHttp> FBlackList;
    TRef<IParametresPublicationServeurHttp> FParametresPublication;
    TRef<IAdministrationJournal> FJournalExceptions;
    TRef<IAttente> FAttente;
};

// Two journals the application creates before any server, in the base folder of the journals.
class TUtilitaireGestionServeurHttp {
public:
    TUtilitaireGestionServeurHttp() = delete;
    // "Exceptions": JSON, daily, 5 MiB, not administrable; active.
    static TRef<IAdministrationJournal> InstancierJournalException(const std::string& ACheminJournaux);
    // "Saisie" in "Saisies/": JSON, daily, 20 MiB, administrable; active.
    static TRef<IAdministrationJournal> InstancierJournalSaisies(const std::string& ACheminJournaux);
};

} // namespace qv
