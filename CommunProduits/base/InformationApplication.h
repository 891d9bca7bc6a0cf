#pragma once
// Product, kind, version, platform, distribution country and deployment environment of the
// running program. The program entry creates it before the application object, which registers it
// in the process-wide extension dictionary.
#include "CommunProduits/base/ObjetInterfacable.h"
#include "CommunProduits/base/ProduitVantrel.h"
#include "CommunProduits/base/Version.h"

#include <cstdint>
#include <string>

namespace qv {

enum TypeGenreApplicationVantrel : uint8_t {
    GAI_Monoposte = 0,
    GAI_Client = 1,
    GAI_ServeurDonnees = 2,
    GAI_Relais = 3,
    GAI_ServeurHttp = 4,
    GAI_Controleur = 5,
    GAI_ServiceWeb = 6,
    GAI_AdminServeurDonnees = 7,
    GAI_AdminRelais = 8,
    GAI_AdminServeurHttp = 9,
    GAI_AdminControleur = 10,
    GAI_AdminServiceWeb = 11,
    GAI_Tessarel = 12,
    GAI_Indefini = 13,
    GAI_Surveillant = 14,
    GAI_AdminClientEchangeData = 15,
    GAI_ClientEchangeData = 16,
};

// The name of an application of kind AGenre of the product named ANomProduit ("Serveur N",
// "N.zez"...); ANomProduit itself for a value out of the kinds.
std::string NomApplicationSelonGenre(TypeGenreApplicationVantrel AGenre, const std::string& ANomProduit);
// The folder of a kind ("SERVEUR", "PONTREL"...); empty for a value out of the kinds.
std::string NomDossierGenreApplication(TypeGenreApplicationVantrel AGenre);

// The deployment environment; its text is the lower-case word.
enum TypeEnvironnementDeploiement : uint8_t {
    edProduction = 0,
    edStaging = 1,
    edDevelopment = 2,
};
// "production", "staging", "development"; empty out of range.
std::string TexteEnvironnementDeploiement(uint8_t AEnvironnement);
// The position of the word among the three, without regard to case; 0 for any other word.
uint8_t EnvironnementDeploiementDeTexte(const std::string& ATexte);

// Where the environment is read from and written to.
enum TypeModeEnvironnement : uint8_t {
    meAucun = 0,
    meRegistre = 1,              // the user's registry, value named by the program's full path
    meVariableEnvironnement = 2, // the variable QV_ENVIRONNEMENT, read only
};
inline constexpr const char* CCleEnvironnementDeploiement = "\\Software\\Vantrel\\EnvironnementDeploiement";
inline constexpr const char* CVariableEnvironnement = "QV_ENVIRONNEMENT";

// The running program's full path (the executable file; argument 0 when the system cannot tell).
std::string CheminProgramme();

// "32bit" (0), "64bit" (1 and 2); empty out of range.
std::string TextePlateforme(uint8_t APlateforme);

// Bits of the options of FormaterNom and its variants.
inline constexpr uint8_t CFormatSansNom = 1 << 0;        // no name, only the numbers
inline constexpr uint8_t CFormatAvecGenre = 1 << 1;      // the application's name for its kind
inline constexpr uint8_t CFormatAvecPlateforme = 1 << 4; // " (64bit)" at the end

struct IInformationApplication : virtual IInterface {
    QV_INTERFACE("{BA438C2C-D1FB-4457-82B3-52BF1C57E4E1}");
    virtual TypeVersion GetVersion() = 0;
    virtual std::string GetNomProduit() = 0;
    virtual std::string GetNomApplication() = 0;
    // The product's name, then " " and the edition year when the version is not empty.
    virtual std::string GetNomProduitAnnee() = 0;
    // The product name given at creation, used for folders.
    virtual std::string GetNomDossierProduit() = 0;
    // The kind's folder; empty for GAI_Indefini.
    virtual std::string GetNomDossierApplication() = 0;
    virtual TypePaysDistribution GetPaysDistribution() = 0;
    virtual std::string GetAnneeEdition() = 0;
    virtual TypeProduitVantrel GetProduit() = 0;
    virtual uint8_t GetPlateforme() = 0;
    virtual TypeGenreApplicationVantrel GetGenreApplication() = 0;
    // The distribution file was missing or invalid: the country is the default one.
    virtual bool GetPaysParDefaut() = 0;
    virtual uint8_t GetEnvironnement() = 0;
    virtual void SetEnvironnement(uint8_t AEnvironnement) = 0;
    virtual std::string FormaterNom(int32_t ANombreNumeros, uint8_t AOptions) = 0;
    virtual std::string FormaterNomVersion(const TypeVersion& AVersion, int32_t ANombreNumeros,
                                           uint8_t AOptions) = 0;
    virtual std::string FormaterNomComplet(const TypeVersion& AVersion, int32_t ANombreNumeros,
                                           uint8_t AOptions, TypeProduitVantrel AProduit,
                                           TypeGenreApplicationVantrel AGenre) = 0;
    // ADecalage + the year of AVersionMajeure for AProduit.
    virtual int32_t AnneeVersionProduit(TypeProduitVantrel AProduit, uint32_t AVersionMajeure,
                                        int32_t ADecalage) = 0;
    virtual int32_t AnneeVersion(uint32_t AVersionMajeure) = 0;
    virtual std::string AnneeVersionTexte(uint32_t AVersionMajeure) = 0;
    // The environment has a source it can be read from and written to.
    virtual bool EnvironnementModifiable() = 0;
};

// The year that a major version number stands for: recent numbers are years; older numbering
// schemes of some products are translated.
int32_t AnneeVersionDeProduit(TypeProduitVantrel AProduit, uint32_t AVersionMajeure);

class TInformationApplication : public TImplemente<TObjetInterfacable, IInformationApplication> {
public:
    TInformationApplication(std::string ANomDossierProduit, TypeProduitVantrel AProduit,
                            TypeGenreApplicationVantrel AGenre, TypeVersion AVersion, uint8_t APlateforme,
                            TypePaysDistribution APays, TypeModeEnvironnement AModeEnvironnement);
    // With the running program's version and platform.
    TInformationApplication(std::string ANomDossierProduit, TypeProduitVantrel AProduit,
                            TypeGenreApplicationVantrel AGenre, TypePaysDistribution APays,
                            TypeModeEnvironnement AModeEnvironnement);

    TypeVersion GetVersion() override { return FVersion; }
    std::string GetNomProduit() override { return FNomProduit; }
    std::string GetNomApplication() override { return FNomApplication; }
    std::string GetNomProduitAnnee() override { return FNomProduitAnnee; }
    std::string GetNomDossierProduit() override { return FNomDossierProduit; }
    std::string GetNomDossierApplication() override { return FNomDossierApplication; }
    TypePaysDistribution GetPaysDistribution() override { return FPaysDistribution; }
    std::string GetAnneeEdition() override { return FAnneeEdition; }
    TypeProduitVantrel GetProduit() override { return FProduit; }
    uint8_t GetPlateforme() override { return FPlateforme; }
    TypeGenreApplicationVantrel GetGenreApplication() override { return FGenre; }
    bool GetPaysParDefaut() override { return FPaysParDefaut; }
    uint8_t GetEnvironnement() override { return FEnvironnement; }
    // In registry mode, writes the environment's text; a key that cannot be opened or created means
    // nothing is written, a failed write raises ERegistryException.
    void SetEnvironnement(uint8_t AEnvironnement) override;
    std::string FormaterNom(int32_t ANombreNumeros, uint8_t AOptions) override;
    std::string FormaterNomVersion(const TypeVersion& AVersion, int32_t ANombreNumeros,
                                   uint8_t AOptions) override;
    std::string FormaterNomComplet(const TypeVersion& AVersion, int32_t ANombreNumeros, uint8_t AOptions,
                                   TypeProduitVantrel AProduit, TypeGenreApplicationVantrel AGenre) override;
    int32_t AnneeVersionProduit(TypeProduitVantrel AProduit, uint32_t AVersionMajeure,
                                int32_t ADecalage) override;
    int32_t AnneeVersion(uint32_t AVersionMajeure) override;
    std::string AnneeVersionTexte(uint32_t AVersionMajeure) override;
    bool EnvironnementModifiable() override { return FModeEnvironnement != meAucun; }

    // The country of the distribution file AFichier: its whole text, trimmed and upper-cased, must be
    // "PAYSDISTRIBUTION=" and one country's name. Otherwise APaysDefaut, with APaysParDefaut set.
    static TypePaysDistribution LirePaysDistribution(const std::string& AFichier,
                                                     TypePaysDistribution APaysDefaut, bool& APaysParDefaut);
    // The distribution file of the running program: its path with the extension ".distrib".
    static std::string FichierDistribution();

protected:
    void DefinirPays(TypePaysDistribution APays, bool APaysParDefaut) {
        FPaysDistribution = APays;
        FPaysParDefaut = APaysParDefaut;
    }

private:
    void DeterminerEnvironnement();

    std::string FNomDossierProduit;
    TypeProduitVantrel FProduit;
    TypeGenreApplicationVantrel FGenre;
    TypeVersion FVersion;
    uint8_t FPlateforme;
    TypePaysDistribution FPaysDistribution;
    uint8_t FEnvironnement = edProduction;
    TypeModeEnvironnement FModeEnvironnement;
    std::string FAnneeEdition;
    std::string FNomProduit;
    std::string FNomApplication;
    std::string FNomProduitAnnee;
    std::string FNomDossierApplication;
    bool FPaysParDefaut = false;
};

// The creation common to every program of the system: the product's folder from the product list,
// the running program's version and platform, and the country of the distribution file when asked.
// The server is created as (its product, GAI_ServeurHttp, true, FRANCE, meVariableEnvironnement).
class TInformationApplicationCommuneVantrel : public TInformationApplication {
public:
    TInformationApplicationCommuneVantrel(TypeProduitVantrel AProduit, TypeGenreApplicationVantrel AGenre,
                                          bool ALireFichierDistribution, TypePaysDistribution APaysDefaut,
                                          TypeModeEnvironnement AModeEnvironnement);
};

} // namespace qv
