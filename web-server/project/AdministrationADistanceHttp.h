#pragma once
// The remote-administration HTTP server's own part: the WSDL of each SOAP service, the SOAP
// treatment that takes every POST no filter takes, the static files of its web project, its two
// journals, the history messages of the remote administration (administration event journal and
// relay to the connected peers) and the subscriber that reports a failure of the server thread.
//
// The publication's server (its projects, settings, start and stop) calls these steps in its own
// order: InstancierJournaux, AjouterAiguillages, then CreerServeur once its server object exists
// and LibererServeur before it goes; DeclarerServicesSoap runs once after construction.
#include "CommunProduits/base/InformationApplication.h"
#include "CommunProduits/base/JournalEvenements.h"
#include "CommunProduits/base/Journaux.h"
#include "CommunProduits/base/ModulesRessources.h"
#include "CommunProduits/base/Traductions.h"
#include "web-server/core/ServeurHttp.h"
#include "web-server/core/TraitementRequeteHttp.h"
#include "CommunProduits/communication/NotifieursMessages.h"
#include "web-server/project/SoapHttp.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace qv {

class TConteneurProjetsHttp;

// The settings of the administration web service ("SECURISE", "PORTTCP", "RACINEURL").
struct IGestionParametresServiceWebAdmin : virtual IInterface {
    QV_INTERFACE("{5C3E7A91-2B4D-4F68-9E0A-7D1C6B8F2A35}");
    virtual bool GetSecurise() = 0;
    virtual uint16_t GetPortTcp() = 0;
    virtual std::string GetRacineUrl() = 0;
};

// The identity under which the administration treatments act: the hosted console's user. The
// service runs under one account on this system and the console's user is that account, so the
// treatments keep the thread's identity.
class TImpersonnalisationUtilisateurConsoleHeb : public TImplemente<TObjetInterfacable, IImpersonnalisationUtilisateur> {
public:
    explicit TImpersonnalisationUtilisateurConsoleHeb(std::string ADossierJournaux)
        : FDossierJournaux(std::move(ADossierJournaux)) {}
    void* DebuterImpersonnalisation(TEchangeConnexionHttp&) override { return nullptr; }
    void TerminerImpersonnalisation(void*& AJeton) override { AJeton = nullptr; }
    const std::string& DossierJournaux() const noexcept { return FDossierJournaux; }

private:
    std::string FDossierJournaux;
};

struct TypeExtensionsAdministrationADistanceHttp {
    TRef<IInformationApplication> FInformationApplication;
    TRef<IAdminJournalEvenement> FJournalAdmin;
    // May be null.
    TRef<ICustomJournal> FJournalApplication;
    TRef<IGestionParametresServiceWebAdmin> FGestionParametresServiceWebAdmin;
    // May be null.
    TRef<IListeFournisseurLogStatistiques> FListeFournisseursLog;
};

QV_CHAINE_RESSOURCE(AdministrationADistanceHttp, SConsoleAdministrationArretee,
                    "La console d'administration s'est arretée.");

inline constexpr const char* CCleJournalApplication = "LOG_APPLICATION";
// The SOAP invocation options given to every service declaration.
inline constexpr uint32_t COptionsServicesSoapAdministration = 34;

class TAdministrationADistanceHttp;

// Reports a failure of the server thread as a history message; the rest is ignored.
class TAbonneServeurHttpAdministrationADistance : public TImplemente<TObjetInterfacable, IAbonneServeurHttp> {
public:
    // Not counted: the server removes this subscriber before it goes.
    explicit TAbonneServeurHttpAdministrationADistance(TAdministrationADistanceHttp& AServeur)
        : FServeurAdministration(&AServeur) {}
    void TraiterFinInitialisation() override {}
    void TraiterTrace(const std::string&) override {}
    void TraiterErreur(const std::string& AErreur) override;
    void TraiterArret(int32_t) override {}

private:
    TAdministrationADistanceHttp* FServeurAdministration;
};

class TAdministrationADistanceHttp {
public:
    struct TJournalListe {
        TRef<IAdministrationJournal> Journal;
        std::string Cle;
    };

    // AJournalExceptions: the server's "Exceptions" journal (may be null). ARessources: where
    // the WSDL templates are read (null: the program's own).
    TAdministrationADistanceHttp(std::string ANom, TypeExtensionsAdministrationADistanceHttp AExtensions,
                                 std::string ADossierJournaux, TRef<INotifieurMessagesServeur> ANotifieurMessages,
                                 TConteneurProjetsHttp* AConteneur, std::string AEspaceDeNoms,
                                 std::string APrefixeActionSoap, std::vector<std::string> ANomsServices,
                                 TRef<IAdministrationJournal> AJournalExceptions = {}, TRefPaquet ARessources = {});
    virtual ~TAdministrationADistanceHttp();
    TAdministrationADistanceHttp(const TAdministrationADistanceHttp&) = delete;
    TAdministrationADistanceHttp& operator=(const TAdministrationADistanceHttp&) = delete;

    // DeclarerServicesSoap with the administration's options; the builder calls it once.
    void ApresConstruction() { DeclarerServicesSoap(COptionsServicesSoapAdministration); }

    // "title - text" (the text alone without title) to the administration journal, category
    // "HIST", level 2; the text and title relayed to the peers.
    virtual void EcrireHistorique(const std::string& ATitre, const std::string& ATexte);
    // "Evenements" (".log") and "Traces" (".txt") under ADossier, 5 MiB each, administrable, off.
    virtual void InstancierJournaux(const std::string& ADossier);
    // GET <service>.wsdl per service, the program's pictures, the project's files by default.
    // Raises when a service has no WSDL template.
    virtual void AjouterAiguillages(TAiguilleurHttp& AAiguilleur);
    // The SOAP treatment becomes the router's POST default; the subscriber joins the server.
    virtual void CreerServeur(TServeurHttp& AServeur, TAiguilleurHttp& AAiguilleur);
    virtual void LibererServeur(TServeurHttp& AServeur);
    // Where the concrete server declares its SOAP services on the SOAP treatment.
    virtual void DeclarerServicesSoap(uint32_t AOptions) { (void)AOptions; }

    const std::string& Nom() const noexcept { return FNom; }
    const std::vector<TJournalListe>& Journaux() const noexcept { return FJournaux; }
    // Null when missing.
    TRef<IAdministrationJournal> GetJournal(const std::string& ANom) const;
    TRef<ICustomJournal> GetJournalDeCle(const std::string& ACle) const;
    const TRef<IImpersonnalisationUtilisateur>& Impersonnalisation() const noexcept { return FImpersonnalisation; }
    TTraitementRequeteSoap* TraitementSoap() const noexcept { return FTraitementSoap.Get(); }
    // The publication's settings from the administration web service's.
    void GetParametresPublication(bool& ASecurise, uint16_t& APort, std::string& ARacine) const;

private:
    void AjouterJournal(TRef<IAdministrationJournal> AJournal, const std::string& ACle);

    std::string FNom;
    std::string FDossierJournaux;
    TRef<IAdminJournalEvenement> FJournalAdmin;
    TRef<ICustomJournal> FJournalApplication;
    TRef<INotifieurMessagesServeur> FNotifieurMessages;
    TRef<IGestionParametresServiceWebAdmin> FGestionParametresServiceWebAdmin;
    TRef<IListeFournisseurLogStatistiques> FListeFournisseursLog;
    TRef<IInformationApplication> FInformationApplication;
    TConteneurProjetsHttp* FConteneur;
    TRef<TTraitementRequeteSoap> FTraitementSoap;
    std::string FEspaceDeNoms;
    std::string FPrefixeActionSoap;
    std::vector<std::string> FNomsServices;
    TRef<IAbonneServeurHttp> FAbonneServeur;
    std::vector<TJournalListe> FJournaux;
    TRef<IImpersonnalisationUtilisateur> FImpersonnalisation;
    TRefPaquet FRessources;
};

} // namespace qv
