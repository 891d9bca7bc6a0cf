#pragma once
// Halvane's application objects and the chooser that picks one by the command line.
//
//   INSTALLATION_SERVICEWINDOWS, INSTALLATION_HB  the installation: writes the service's unit file
//   SIGNALEMENT_APPADMIN                          the signal to the administration program
//   maj                                           the update client
//   FERMETUREAPPSOEURS                            closes the other running servers of this program
//   anything else                                 the server, only under the service manager
//
// The server's switches: "-Serveur <name>" (its execution context), "-svc" (started by the service
// manager), "-premierplan" (allowed to run in the foreground, as the option
// autoriserlancementserveursansservicent allows it), "-PortAdministration <n>" and
// "-PortEspaces <n>" (ports for this run only; 0: any free port).
#include "CommunProduits/base/Application.h"
#include "CommunProduits/base/Programme.h"
#include "CommunProduits/base/ServiceVantrel.h"
#include "CommunProduits/base/SignauxArret.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qv {

struct TypeArgumentsAdministrationHalvane;

inline constexpr const char* CModeInstallationHebergee = "INSTALLATION_HB";
inline constexpr const char* CModeInstallationService = "INSTALLATION_SERVICEWINDOWS";
inline constexpr const char* CModeSignalementAppAdmin = "SIGNALEMENT_APPADMIN";
inline constexpr const char* CModeMiseAJour = "maj";
inline constexpr const char* CModeFermetureAppSoeurs = "FERMETUREAPPSOEURS";
inline constexpr const char* CCommutateurPremierPlan = "premierplan";
inline constexpr const char* CCommutateurPortAdministration = "PortAdministration";
inline constexpr const char* CCommutateurPortEspaces = "PortEspaces";
inline constexpr const char* CCommutateurDossierUnites = "DossierUnites";
inline constexpr const char* CCommutateurUtilisateur = "Utilisateur";
inline constexpr const char* CDossierUnitesSysteme = "/etc/systemd/system";

inline constexpr const char* SDemarrageApplication = "Démarrage de l'application";
inline constexpr const char* SArretApplication = "Arrêt de l'application";
inline constexpr const char* SAdresseAdministration = "Administration : %s";
inline constexpr const char* SAdministrationNonDemarree =
    "Le serveur d'administration n'a pas démarré, voir le journal %s";
inline constexpr const char* SEnteteXmlManquant = "Entête XML manquant";
inline constexpr const char* SErreurSelectionXml = "Erreur IDOMNodeSelect";
inline constexpr const char* SBibliothequeXmlAbsente = "La bibliothèque XML est introuvable ou trop ancienne.";
inline constexpr const char* SIcuNonChargee =
    "La bibliothèque ICU (International Components for Unicode) n'est pas chargée.";
inline constexpr const char* SDistributionIncorrecte = "Installation incorrecte.";
inline constexpr const char* SSessionApplicativeImpossible = "Session applicative non créée : ";
inline constexpr const char* SServiceInstalle = "Service installé : %s";
inline constexpr const char* SClientMiseAJourAbsent = "Le client de mise à jour n'est pas disponible.";
inline constexpr const char* SAucuneAdministrationASignaler = "Aucun programme d'administration à signaler.";

// The XML self-test of the start: raises with the code of the step that failed.
void VerifierServicesXml();

// The common base of the server's application objects: the start-up checks, then the common
// services (the peer manager, the administration operations journal, the system event journal).
class TApplicationCommuneVantrel : public TApplicationPremierPlan {
public:
    using TApplicationPremierPlan::TApplicationPremierPlan;

protected:
    void Initialize() override;
    void Finalize() override;
    // The peer manager of the remote invocation, under IGestionnaireInterlocuteurs; its removal
    // closes the peers still published.
    virtual void EnregistrerGestionnaireInterlocuteurs();
    virtual void RetirerGestionnaireInterlocuteurs();

private:
    bool FServicesCommunsEnregistres = false;
};

struct TypeOptionsHalvane {
    std::optional<uint16_t> PortAdministration;
    std::optional<uint16_t> PortEspaces;
};
// The ports of the command line; a value that is not a port is refused (EArgumentException).
TypeOptionsHalvane LireOptionsHalvane();

class TApplicationHalvane final : public TApplicationCommuneVantrel {
public:
    TApplicationHalvane();
    ~TApplicationHalvane() override;

protected:
    void Initialize() override;
    void ErreurInitialisation(const std::string& AClasse, const std::string& AMessage) override;
    void Demarrer() override;
    void SurMessageQuitter() override;
    void Arreter() override;
    void Finalize() override;

private:
    // The HTTP servers stop while the loop still turns: their threads' last reports reach it.
    void ArreterServices();
    // Where the identity instantiators and fillers of the user sessions, the units of the data
    // server's link (its connection state machines), the update client, the monitoring figures,
    // the SOAP administration services and the remote administration over pipes and TCP plug
    // in, in this order of Initialize.
    void EnregistrerIdentitesSessions();
    void EnregistrerConnexionServeurDonnees();
    void EnregistrerClientMiseAJour();
    void EnregistrerSurveillance();
    // The publication's delegations, its notices to the data server and its republication after
    // a change of the delegation settings.
    void EnregistrerPublication();
    void RetirerPublication();
    void DeclarerServicesSoapAdministration(TypeArgumentsAdministrationHalvane& AArguments);
    void EnregistrerAdministrationADistance();

    struct TEtat;
    std::unique_ptr<TEtat> F;
    TRef<IGestionArretApp> FGestionArret;
    TRef<IGestionInstancesApplication> FGestionInstances;
    TypeRaisonArretServiceNT FRaisonArret = RA_NonSpecifiee;
    bool FDemarre = false;
    bool FArrete = false;
};

// The service's description, as installed and as the service wrapper reports it.
class TParametresServiceHalvane final : public TParametresServicesNTMultiServeur {
public:
    TParametresServiceHalvane(IInformationApplication& AInformation, TRef<IGestionArretApp> AGestionArret,
                              const std::string& ANomServeur, const std::string& ACheminExecutable,
                              const std::string& AUtilisateur = {});
    std::string LibelleServeur() override { return "Serveur " + FNomServeur; }
};

// Writes the unit file of the server of "-Serveur <name>" into "-DossierUnites <folder>" (the
// system's folder by default), for the account of "-Utilisateur" when given. Exit code 0 once
// written, 1 otherwise.
class TApplicationInstallationHalvane final : public TApplicationVantrel {
public:
    TApplicationInstallationHalvane();

protected:
    void Run() override;
    void ErreurInitialisation(const std::string&, const std::string& AMessage) override;
    void ErreurExecution(const std::string&, const std::string& AMessage) override;
    void ErreurFinalisation(const std::string&, const std::string& AMessage) override;
};

// The application object for the command line AArguments ([0]: the program).
std::unique_ptr<TApplicationVantrel> ChoisirApplicationHalvane(const std::vector<std::string>& AArguments);

} // namespace qv
