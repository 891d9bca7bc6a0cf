#pragma once
// The service from which every data folder of the program is derived: a system root, the maker's
// folder "Vantrel", then the product, the application and its version, and optional country and
// instance folders. Roots 0 (common application data) and 1 (documents) may be redirected by an
// administrator in the machine's registry, for every program or for the programs of one folder.
//
// Linux roots: 0 is the service's state folder when the program runs as a service ($STATE_DIRECTORY,
// else /var/lib), the user's data folder otherwise ($XDG_DATA_HOME); 1 the user's documents; 2 the
// temporary folder ($TMPDIR, else /tmp). Every folder returned ends with "/".
#include "CommunProduits/base/ContexteExecution.h"
#include "CommunProduits/base/InformationApplication.h"
#include "CommunProduits/base/ObjetInterfacable.h"
#include "CommunProduits/base/SurchargeRepertoires.h"

#include <cstdint>
#include <string>

namespace qv {

enum TypeNiveauDossierSpecial : uint8_t {
    NDS_Societe = 0,           // <root>/Vantrel
    NDS_Produit = 1,           // .../<product>
    NDS_Application = 2,       // .../<application>
    NDS_ApplicationCommun = 3, // .../TOUTES VERSIONS
    NDS_AppliVersionnee = 4,   // .../VERSION <major>-<minor>
};

// Roots.
inline constexpr uint8_t CRacineDonneesCommunes = 0;
inline constexpr uint8_t CRacineDocuments = 1;
inline constexpr uint8_t CRacineTemporaire = 2;
// Option bits.
inline constexpr uint8_t CDossierCreer = 1 << 0;    // create the folder and its parents
inline constexpr uint8_t CDossierAvecPays = 1 << 1; // add the distribution country's folder

// The machine's key of the overrides and its two root values; any other value is named by the
// folder of the programs it redirects root 0 for.
inline constexpr const char* CCleSurchargeRepertoires = "SOFTWARE\\Vantrel\\SurchargeRepertoiresWindows";
inline constexpr const char* CSurchargeDonneesCommunes = "CSIDL_COMMON_APPDATA";
inline constexpr const char* CSurchargeDocuments = "CSIDL_MYDOCUMENTS";

struct IDossierSpecial : virtual IInterface {
    QV_INTERFACE("{97D44588-E77B-4674-AF7C-41BC63C241CF}");
    // DossierApplication with the application's own folder name.
    virtual std::string Dossier(uint8_t ARacine, TypeNiveauDossierSpecial ANiveau, uint8_t AOptions,
                                const std::string& ASousDossier) = 0;
    // A sub-folder that leaves the folder ("..", an absolute path) raises EArgumentException. A
    // failed creation is not reported: the path is returned anyway.
    virtual std::string DossierApplication(const std::string& ANomApplication, uint8_t ARacine,
                                           TypeNiveauDossierSpecial ANiveau, uint8_t AOptions,
                                           const std::string& ASousDossier) = 0;
    // The data folder of a server context: the versioned folder (created, with the country) then
    // "Serveurs", "Plannings" or "Installations" by the context's kind, then its name; kind 3: the
    // versioned folder (created) itself; any other kind: empty.
    virtual std::string DossierContexte(IContexteExecution* AContexte) = 0;
    // The folder set explicitly, else the versioned application folder (created, with the country),
    // or the application folder for the product whose data is not versioned.
    virtual std::string DossierDonnees() = 0;
    // Keeps ADossier and creates it with its parents; whether it exists afterwards.
    virtual bool SetDossierDonnees(const std::string& ADossier) = 0;
};

class TDossierSpecial : public TImplemente<TObjetInterfacable, IDossierSpecial> {
public:
    // Writes the entries of ASurcharges (when given) to the machine's registry, failures of a value
    // raising ERegistryException, then reads roots 0 and 1. With a context, the data folder is the
    // context's.
    TDossierSpecial(TRef<IInformationApplication> AInformationApplication, TRef<IContexteExecution> AContexte,
                    TRef<ISurchargeRepertoiresWindows> ASurcharges);

    std::string Dossier(uint8_t ARacine, TypeNiveauDossierSpecial ANiveau, uint8_t AOptions,
                        const std::string& ASousDossier = {}) override;
    std::string DossierApplication(const std::string& ANomApplication, uint8_t ARacine,
                                   TypeNiveauDossierSpecial ANiveau, uint8_t AOptions,
                                   const std::string& ASousDossier = {}) override;
    std::string DossierContexte(IContexteExecution* AContexte) override;
    std::string DossierDonnees() override;
    bool SetDossierDonnees(const std::string& ADossier) override;

protected:
    TRef<IInformationApplication> FInformationApplication;
    std::string FDossierDonnees;
    std::string FDossierDonneesCommunes;
    std::string FDossierDocuments;
};

// The special-folders service of the process-wide extension dictionary.
TRef<IDossierSpecial> ObtenirDossierSpecial(bool AAutoriserNil);

// Writes every override of ASurcharges under the machine's key, which is created even without
// entries; nothing when the key cannot be opened, ERegistryException when a value fails.
void EnregistrerSurcharges(ISurchargeRepertoiresWindows& ASurcharges);
// Roots 0 and 1 as the overrides give them (a value naming the running program's folder first for
// root 0); empty when not redirected. Errors count as no override.
void LireSurcharges(std::string& ADonneesCommunes, std::string& ADocuments);
// The system's roots 0 and 1, without final "/"; empty when the system gives none.
std::string DossierDonneesCommunesSysteme();
std::string DossierDocumentsSysteme();

// The folder of a program's internal files (its options files among them): root 0 / "Vantrel" /
// "_Interne" / "Applications" / the program's full path without its extension, each "/" made "#"
// and each ":" removed. ANomExecutable: the running program when empty.
std::string DossierInterneApplications(const std::string& ANomExecutable = {});

} // namespace qv
