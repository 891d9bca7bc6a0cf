#pragma once
// Where and how the contents of each kind of external file are kept, and the contracts between the
// external-file table and the physical store that keeps the files on disk.
//
// A product configuration derives from TConfigurationFichierExterne and fills its kind descriptions
// in Initialiser; the base class answers every question about kinds from them. Relative paths of
// external files use "\" (they come from the data server); the store maps them to the disk.
// Nothing here locks: used by the thread that works on the base.
#include "CommunProduits/base/CompresseurZip.h"
#include "CommunProduits/base/DateHeure.h"
#include "CommunProduits/base/ObjetInterfacable.h"
#include "CommunProduits/base/PersistanceParametres.h"
#include "CommunProduits/data/BaseXi.h"
#include "web-server/project/Extracteurs.h"

#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace qv {

enum TypeOptionGenreFichierExterne : uint8_t {
    OGFEX_ASynchroniser = 0,                // checked and downloaded from the data server
    OGFEX_SuppressionFichiersObsoletes = 1, // files no article names may be deleted
    OGFEX_APublier = 2,                     // published by the web server
    OGFEX_AChiffrer = 3,                    // contents stored enciphered
    OGFEX_ACompresser = 4,                  // contents compressed when written
};
// Bit n: the option of value n.
using TypeOptionsGenreFichierExterne = uint8_t;
constexpr TypeOptionsGenreFichierExterne OptionsGenre(std::initializer_list<TypeOptionGenreFichierExterne> AOptions) {
    TypeOptionsGenreFichierExterne r = 0;
    for (TypeOptionGenreFichierExterne o : AOptions)
        r = static_cast<TypeOptionsGenreFichierExterne>(r | (1u << o));
    return r;
}
constexpr bool AvecOption(TypeOptionsGenreFichierExterne AOptions, TypeOptionGenreFichierExterne AOption) {
    return (AOptions >> AOption) & 1u;
}

// The old location of a file whose article got another kind or path before the file was moved.
struct TypeInfosModifEmplacementFichierPhysique {
    std::string AncienCheminRelatif;
    std::string AncienCheminRacine;         // root plus kind sub-folder of the old kind
    std::string AncienCheminSousRepertoire; // sub-folder name of the old kind
};

// One move to perform.
struct TypeApplicationModifEmplacementFichierPhysique {
    std::string AncienCheminRelatif;
    std::string AncienCheminRacine;
    std::string AncienCheminSousRepertoire;
    uint32_t Numero = 0;
    uint32_t NouveauGenre = 0;
    std::string NouveauCheminRelatif;
};

using TypeModificationsEmplacement = std::vector<std::pair<uint32_t, TypeInfosModifEmplacementFichierPhysique>>;

// ---- Interfaces ----

struct IFournisseurInformationsBase : virtual IInterface {
    QV_INTERFACE("{F8C6999D-29EA-4E9A-8592-D6B069A9750E}");
    virtual bool GetDrapeauBase() = 0;
    virtual std::string GetIdentifiantBase() = 0;

protected:
    ~IFournisseurInformationsBase() override = default;
};

struct IConfigurationFichierExterne : virtual IInterface {
    QV_INTERFACE("{7593656A-2E11-4115-8FCD-9F8E02B1C904}");
    // Ascending kinds whose options hold every option asked (an empty set: every kind).
    virtual std::vector<uint32_t> GetGenresAvecOptions(TypeOptionsGenreFichierExterne AOptions) = 0;
    virtual bool EstGenreASynchroniser(uint32_t AGenre) = 0;
    // Main root plus kind sub-folder, made absolute.
    virtual std::string GetRepertoireRacine(uint32_t AGenre) = 0;
    virtual std::vector<std::string> GetRepertoiresRacineAlternatifs(uint32_t AGenre, bool AAvecSousRepertoire) = 0;
    virtual void GetRepertoiresRacine(uint32_t AGenre, std::string& APrincipal,
                                      std::vector<std::string>& AAlternatifs) = 0;
    virtual std::string GetSousRepertoireGenre(uint32_t AGenre) = 0;
    virtual std::string GetRepertoireRacinePrincipal(uint32_t AGenre) = 0;
    // The folder the items of an archive of this kind are extracted below, and the name modifiers.
    virtual void GetInfosHebergement(uint32_t AGenre, const std::string& AParam1, const std::string& AParam2,
                                     const std::string& AParam3, std::string& ARacine,
                                     std::vector<TRef<IModificateurNomFichier>>& AModificateurs) = 0;
    virtual void Initialiser(const std::string& ACheminBase) = 0;
    virtual std::string GetRepertoireTransactions() = 0;
    virtual bool EstGenreAChiffrer(uint32_t AGenre) = 0;
    virtual bool EstGenreACompresser(uint32_t AGenre) = 0;

protected:
    ~IConfigurationFichierExterne() override = default;
};

struct IInstanciateurConfigurationFichierExterne : virtual IInterface {
    QV_INTERFACE("{BF224183-B29F-4592-982E-F0E8ED7E8698}");
    // A new configuration, not initialised yet.
    virtual TRef<IConfigurationFichierExterne> Instancier() = 0;

protected:
    ~IInstanciateurConfigurationFichierExterne() override = default;
};

struct IControleurModificationFichierPhysique : virtual IInterface {
    QV_INTERFACE("{899050DF-653E-4527-804F-69FF91EDD0F6}");
    virtual bool ModificationAutorisee() = 0;

protected:
    ~IControleurModificationFichierPhysique() override = default;
};

// The physical store. ANumero is an external-file article's number (0 when working by kind and path);
// "resolving" finds the file at the old location while a change is pending for ANumero, else in the
// main kind folder, else in the alternate ones.
struct IGestionFichierPhysiqueFichierExterne : virtual IInterface {
    QV_INTERFACE("{C9C895B7-7B18-4BB3-BB6E-984C7899AABA}");
    virtual void Initialiser(const std::string& ACheminBase) = 0;
    virtual std::vector<uint32_t> GetGenresAvecOptions(TypeOptionsGenreFichierExterne AOptions) = 0;
    virtual bool EstGenreASynchroniser(uint32_t AGenre) = 0;
    virtual std::string GetRepertoireTransactions() = 0;
    virtual std::string GetRepertoireGenre(uint32_t AGenre) = 0;
    virtual std::string GetSousRepertoireGenre(uint32_t AGenre) = 0;
    // The relative path the file has now (the old one while pending); with AComplet behind its
    // kind sub-folder.
    virtual std::string GetCheminFichierPhysique(uint32_t ANumero, uint32_t AGenre, const std::string& ACheminRelatif,
                                                 bool AComplet) = 0;
    virtual std::vector<std::string> GetFichiersRepertoireGenre(uint32_t AGenre) = 0;
    // Size and MD5 checked unless ASansVerification and not AAvecEtat; a mismatch raises
    // CRFEX_FichierDesynchroniseBase unless ASansVerification.
    virtual std::vector<uint8_t> LireContenu(uint32_t ANumero, uint32_t AGenre, const std::string& ACheminRelatif,
                                             int64_t ATaille, const std::vector<uint8_t>& AChecksum,
                                             bool ASansVerification, bool AAvecEtat, TDateTime& ADateModification) = 0;
    virtual void EcrireContenu(uint32_t ANumero, uint32_t AGenre, const std::string& ACheminRelatif,
                               const std::vector<uint8_t>& AContenu) = 0;
    virtual TDateTime GetDateModification(uint32_t ANumero, uint32_t AGenre, const std::string& ACheminRelatif) = 0;
    // 0 when missing; bit 1 informations read, bit 2 size and MD5 equal, bit 4 reading them failed.
    virtual uint8_t GetEtatFichier(uint32_t ANumero, uint32_t AGenre, const std::string& ACheminRelatif,
                                   int64_t ATaille, const std::vector<uint8_t>& AChecksum) = 0;
    virtual bool FichierExiste(uint32_t ANumero, uint32_t AGenre, const std::string& ACheminRelatif) = 0;
    virtual bool RenommerFichier(uint32_t AGenre, const std::string& AAncienCheminRelatif,
                                 const std::string& ANouveauCheminRelatif) = 0;
    virtual bool SupprimerFichier(uint32_t ANumero, uint32_t AGenre, const std::string& ACheminRelatif) = 0;
    // Every file below the kind's folder whose relative path is not kept goes, then emptied folders.
    virtual void SupprimerFichiersObsoletes(uint32_t AGenre, const std::set<std::string>& AFichiersAConserver) = 0;
    virtual void SupprimerRepertoiresGenres(const std::vector<uint32_t>& AGenres) = 0;
    virtual bool LireContenuParChemin(uint32_t AGenre, const std::string& ACheminRelatif,
                                      std::vector<uint8_t>& AContenu, std::string& ACheminComplet) = 0;
    virtual bool GetCheminCompletSiExiste(uint32_t AGenre, const std::string& ACheminRelatif,
                                          std::string& ACheminComplet) = 0;
    virtual std::vector<std::string> GetRepertoiresGenrePossibles(uint32_t AGenre) = 0;
    virtual void NoterModificationEmplacement(uint32_t ANumero, uint32_t AAncienGenre,
                                              const std::string& AAncienCheminRelatif) = 0;
    virtual TypeModificationsEmplacement ExtraireModificationsEmplacement() = 0;
    virtual bool ModificationsEmplacementEnAttente() = 0;
    // Never raises for one element: one message per failed move.
    virtual std::vector<std::string>
    AppliquerModificationsEmplacement(bool ANePasRenommerRacine,
                                      const std::vector<TypeApplicationModifEmplacementFichierPhysique>& AModifications) = 0;
    virtual bool ArchiverFichier(uint32_t ANumero, uint32_t AGenre, const std::string& ACheminRelatif, TFlux& AFlux,
                                 TCompresseurZip& ACompresseur, bool AAvecRepertoireBase,
                                 const std::string& ANomFichierImpose) = 0;
    virtual bool ArchiverFichierDepuisDisque(uint32_t ANumero, uint32_t AGenre, const std::string& ACheminRelatif,
                                             ITransformateurNomFichierAAjouter* ATransformateur,
                                             TCompresseurZip& ACompresseur, bool AAvecRepertoireBase) = 0;
    virtual int32_t ArchiverRepertoires(uint32_t AGenre, const std::vector<std::string>& ACheminsRelatifs,
                                        ITransformateurNomFichierAAjouter* ATransformateur,
                                        TCompresseurZip& ACompresseur, bool AAvecRepertoireBase) = 0;
    virtual void CreerExtracteur(uint32_t AGenre, const std::string& AParam1, const std::string& AParam2,
                                 const std::string& AParam3, TRef<IExtracteurItemPersistancePhysique>& AExtracteur,
                                 std::vector<TRef<IModificateurNomFichier>>& AModificateurs) = 0;
    virtual bool ConfigurationHebergee() = 0;

protected:
    ~IGestionFichierPhysiqueFichierExterne() override = default;
};

// ---- Configuration ----

class TConfigurationFichierExterne : public TImplemente<TObjetInterfacable, IConfigurationFichierExterne> {
public:
    // One kind's description.
    class TInfosGenreFichierExterne {
    public:
        uint32_t Genre = 0;
        std::string RepertoireRacinePrincipal;
        std::vector<std::string> RepertoiresRacinePrincipauxAlternatifs;
        std::string SousRepertoireGenre;
        TypeOptionsGenreFichierExterne Options = 0;

        // Main root plus sub-folder, made absolute.
        std::string RepertoireRacine() const;
        // Each alternate root joined the same way, in order.
        std::vector<std::string> RepertoireRacineAlternatifs() const;
    };

    explicit TConfigurationFichierExterne(TRef<IFournisseurInformationsBase> AFournisseurInformationsBase);

    std::vector<uint32_t> GetGenresAvecOptions(TypeOptionsGenreFichierExterne AOptions) override;
    bool EstGenreASynchroniser(uint32_t AGenre) override;
    std::string GetRepertoireRacine(uint32_t AGenre) override;
    std::vector<std::string> GetRepertoiresRacineAlternatifs(uint32_t AGenre, bool AAvecSousRepertoire) override;
    void GetRepertoiresRacine(uint32_t AGenre, std::string& APrincipal, std::vector<std::string>& AAlternatifs) override;
    std::string GetSousRepertoireGenre(uint32_t AGenre) override;
    std::string GetRepertoireRacinePrincipal(uint32_t AGenre) override;
    bool EstGenreAChiffrer(uint32_t AGenre) override;
    bool EstGenreACompresser(uint32_t AGenre) override;

    // Left to the product's configuration.
    void GetInfosHebergement(uint32_t AGenre, const std::string& AParam1, const std::string& AParam2,
                             const std::string& AParam3, std::string& ARacine,
                             std::vector<TRef<IModificateurNomFichier>>& AModificateurs) override = 0;
    void Initialiser(const std::string& ACheminBase) override = 0;
    std::string GetRepertoireTransactions() override = 0;

    // Registers the description under its kind, replacing (and freeing) an earlier one.
    void AjouterInfosGenre(std::unique_ptr<TInfosGenreFichierExterne> AInfosGenre);
    // Null for a kind without description.
    TInfosGenreFichierExterne* GetInfosGenre(uint32_t AGenre) const;
    const std::map<uint32_t, std::unique_ptr<TInfosGenreFichierExterne>>& GetInfosGenres() const noexcept {
        return FInfosGenres;
    }

protected:
    ~TConfigurationFichierExterne() override = default;
    // A subclass adjusts a description before it is registered; nothing here.
    virtual void AdapterInfosGenre(TInfosGenreFichierExterne& AInfosGenre) { (void)AInfosGenre; }
    IFournisseurInformationsBase* FournisseurInformationsBase() const noexcept { return FFournisseurInformationsBase.Get(); }

private:
    std::map<uint32_t, std::unique_ptr<TInfosGenreFichierExterne>> FInfosGenres;
    TRef<IFournisseurInformationsBase> FFournisseurInformationsBase;
};

// The loaded in-memory base as the configuration's source of information (not owned).
class TFournisseurInformationsBaseChargee : public TImplemente<TObjetInterfacable, IFournisseurInformationsBase> {
public:
    explicit TFournisseurInformationsBaseChargee(TBaseXi* ABaseXi) noexcept : FBaseXi(ABaseXi) {}
    bool GetDrapeauBase() override { return false; }
    // As read from the header of the base file.
    std::string GetIdentifiantBase() override { return FBaseXi ? FBaseXi->IdentifiantBase() : std::string(); }

protected:
    ~TFournisseurInformationsBaseChargee() override = default;

private:
    TBaseXi* FBaseXi;
};

// Base of the product's configuration factories.
class TInstanciateurConfigurationFichierExterne
    : public TImplemente<TObjetInterfacable, IInstanciateurConfigurationFichierExterne> {
public:
    explicit TInstanciateurConfigurationFichierExterne(TRef<IFournisseurInformationsBase> AFournisseur) noexcept
        : FFournisseurInformationsBase(std::move(AFournisseur)) {}
    TRef<IConfigurationFichierExterne> Instancier() override = 0;

protected:
    ~TInstanciateurConfigurationFichierExterne() override = default;
    const TRef<IFournisseurInformationsBase>& FournisseurInformationsBase() const noexcept {
        return FFournisseurInformationsBase;
    }

private:
    TRef<IFournisseurInformationsBase> FFournisseurInformationsBase;
};

// Physical files may change unless the base's transaction flag is set (the base is not owned).
class TControleurModificationFichierPhysique
    : public TImplemente<TObjetInterfacable, IControleurModificationFichierPhysique> {
public:
    explicit TControleurModificationFichierPhysique(TBaseXi* ABaseXi) noexcept : FBaseXi(ABaseXi) {}
    bool ModificationAutorisee() override { return !(FBaseXi && FBaseXi->DrapeauBaseTrans()); }

protected:
    ~TControleurModificationFichierPhysique() override = default;

private:
    TBaseXi* FBaseXi;
};

} // namespace qv
