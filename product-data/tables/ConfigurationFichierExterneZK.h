#pragma once
// The product's kinds of external files: for each kind its storage key (under which an administrator
// may relocate its folder), its sub-folder and whether its files are enciphered and compressed; and
// the configuration that lays them out below the base's folder or the relocated ones.
//
//   TRef<IInstanciateurConfigurationFichierExterne> i =
//       Creer<TInstanciateurConfigurationFichierExterneZK>(nullptr, dossierSpecial, FRANCE, &base);
//   TRef<IConfigurationFichierExterne> c = i->Instancier();
//   c->Initialiser("/srv/Bases/Ecole.zez");   // kind 10 lies in /srv/Bases/Ecole/PHOTO
#include "CommunProduits/base/DossierSpecial.h"
#include "CommunProduits/base/ProduitVantrel.h"
#include "web-server/project/FichiersExternesConfiguration.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace qv {

// One configured kind.
struct TypeGenreFichierExterneZK {
    uint32_t Genre;
    const char* CleStockage;         // empty: the kind cannot be relocated
    const char* SousRepertoire;      // empty: files directly in the root folder
    const char* SousRepertoireItalie;
    bool AChiffrer;
    bool ACompresser;
};

// The configured kinds, in ascending order.
std::span<const TypeGenreFichierExterneZK> GenresFichiersExternesZK();
// Null for a kind the product does not configure.
const TypeGenreFichierExterneZK* GenreFichierExterneZK(uint32_t AGenre);

// The folder an administrator configured for a storage key; empty when none.
struct IFournisseurRepertoiresConfigures : virtual IInterface {
    QV_INTERFACE("{1FA5F3D7-E379-425B-AC3E-618C489523EF}");
    virtual std::string RepertoireConfigure(const std::string& ACleStockage) = 0;

protected:
    ~IFournisseurRepertoiresConfigures() override = default;
};

// Rewrites the names recorded below an old hosting folder to the same names below the new one.
class TModificateurNomFichierAssocieHebergeZK : public TImplemente<TObjetInterfacable, IModificateurNomFichier> {
public:
    TModificateurNomFichierAssocieHebergeZK(std::string AAncienRepertoire, std::string ANouveauRepertoire)
        : FAncienRepertoire(std::move(AAncienRepertoire)), FNouveauRepertoire(std::move(ANouveauRepertoire)) {}
    // A name starting (case aside) with the old folder and "\" gets the new folder in its place.
    std::string ModifierNomFichier(const std::string& ANomFichier) override;

private:
    std::string FAncienRepertoire;
    std::string FNouveauRepertoire;
};

class TConfigurationFichierExterneZK : public TConfigurationFichierExterne {
public:
    // AStockRepertoires and ADossierSpecial may be none.
    TConfigurationFichierExterneZK(TRef<IFournisseurInformationsBase> AFournisseur,
                                   TRef<IFournisseurRepertoiresConfigures> AStockRepertoires,
                                   TRef<IDossierSpecial> ADossierSpecial, TypePaysDistribution APays);

    // Computes the folders for the base stored at ACheminBase, then describes every configured kind.
    void Initialiser(const std::string& ACheminBase) override;
    std::string GetRepertoireTransactions() override { return FRepertoireTransaction; }
    // The three texts are the old hosting folder, the standard one and the new one.
    void GetInfosHebergement(uint32_t AGenre, const std::string& AAncienRepertoire, const std::string& ARepertoireStd,
                             const std::string& ANouveauRepertoire, std::string& ARacine,
                             std::vector<TRef<IModificateurNomFichier>>& AModificateurs) override;

    const std::string& RepertoireRacineParDefaut() const noexcept { return FRepertoireRacineParDefaut; }
    // Empty for a kind without key.
    std::string CleStockageGenre(uint32_t AGenre) const;
    // In the distribution country's language; empty for a kind without sub-folder.
    std::string SousRepertoireGenre(uint32_t AGenre) const;
    // The relocated folder of the kind joined with ANomFichier; empty without one.
    std::string RepertoireConfigureGenre(uint32_t AGenre, const std::string& ANomFichier) const;

protected:
    ~TConfigurationFichierExterneZK() override = default;

private:
    void CalculerRepertoires(const std::string& ACheminBase);

    TRef<IFournisseurRepertoiresConfigures> FStockRepertoires;
    TRef<IDossierSpecial> FDossierSpecial;
    TypePaysDistribution FPays;
    std::string FRepertoireRacineParDefaut;
    std::string FRepertoireTransaction;
};

class TInstanciateurConfigurationFichierExterneZK : public TInstanciateurConfigurationFichierExterne {
public:
    // The base is not owned; it must outlive the configurations.
    TInstanciateurConfigurationFichierExterneZK(TRef<IFournisseurRepertoiresConfigures> AStockRepertoires,
                                                TRef<IDossierSpecial> ADossierSpecial, TypePaysDistribution APays,
                                                TBaseXi* ABaseXi);
    TRef<IConfigurationFichierExterne> Instancier() override;

protected:
    ~TInstanciateurConfigurationFichierExterneZK() override = default;
    TRef<IFournisseurRepertoiresConfigures> FStockRepertoires;
    TRef<IDossierSpecial> FDossierSpecial;
    TypePaysDistribution FPays;
};

} // namespace qv
