#pragma once
// The physical store of external files: maps an article (kind, relative path, size, MD5) to a file
// below its kind's folder and reads, writes, checks, renames, moves, deletes and archives it. Where a
// kind's files lie and whether they are enciphered or compressed comes from the configuration; the
// bytes go through the plain or the enciphered content accessor.
//
// Relative paths come from the data base (and so from outside): "\" separates their folders, and a
// path that is absolute or climbs out of its folder is refused (EArgumentException), never followed.
// Writes replace files atomically. Used by the thread that works on the base; nothing is locked.
#include "web-server/project/FichiersExternesAccesseurs.h"
#include "web-server/project/FichiersExternesConfiguration.h"
#include "web-server/project/FichiersExternesResultats.h"

#include <map>

namespace qv {

class TGestionFichierPhysiqueFichierExterneNativeWindows
    : public TImplemente<TObjetInterfacable, IGestionFichierPhysiqueFichierExterne> {
public:
    TGestionFichierPhysiqueFichierExterneNativeWindows(TRef<IGestionChiffrementAsymCertificatBasNiveau> AGestChiffAsymCertBasNiveau,
                                                       TRef<IInstanciateurConfigurationFichierExterne> AInstanciateurConfiguration,
                                                       bool AInitialiser);

    void Initialiser(const std::string& ACheminBase) override;
    std::vector<uint32_t> GetGenresAvecOptions(TypeOptionsGenreFichierExterne AOptions) override;
    bool EstGenreASynchroniser(uint32_t AGenre) override;
    std::string GetRepertoireTransactions() override;
    std::string GetRepertoireGenre(uint32_t AGenre) override;
    std::string GetSousRepertoireGenre(uint32_t AGenre) override;
    std::string GetCheminFichierPhysique(uint32_t ANumero, uint32_t AGenre, const std::string& ACheminRelatif,
                                         bool AComplet) override;
    std::vector<std::string> GetFichiersRepertoireGenre(uint32_t AGenre) override;
    std::vector<uint8_t> LireContenu(uint32_t ANumero, uint32_t AGenre, const std::string& ACheminRelatif,
                                     int64_t ATaille, const std::vector<uint8_t>& AChecksum, bool ASansVerification,
                                     bool AAvecEtat, TDateTime& ADateModification) override;
    void EcrireContenu(uint32_t ANumero, uint32_t AGenre, const std::string& ACheminRelatif,
                       const std::vector<uint8_t>& AContenu) override;
    TDateTime GetDateModification(uint32_t ANumero, uint32_t AGenre, const std::string& ACheminRelatif) override;
    uint8_t GetEtatFichier(uint32_t ANumero, uint32_t AGenre, const std::string& ACheminRelatif, int64_t ATaille,
                           const std::vector<uint8_t>& AChecksum) override;
    bool FichierExiste(uint32_t ANumero, uint32_t AGenre, const std::string& ACheminRelatif) override;
    bool RenommerFichier(uint32_t AGenre, const std::string& AAncienCheminRelatif,
                         const std::string& ANouveauCheminRelatif) override;
    bool SupprimerFichier(uint32_t ANumero, uint32_t AGenre, const std::string& ACheminRelatif) override;
    void SupprimerFichiersObsoletes(uint32_t AGenre, const std::set<std::string>& AFichiersAConserver) override;
    void SupprimerRepertoiresGenres(const std::vector<uint32_t>& AGenres) override;
    bool LireContenuParChemin(uint32_t AGenre, const std::string& ACheminRelatif, std::vector<uint8_t>& AContenu,
                              std::string& ACheminComplet) override;
    bool GetCheminCompletSiExiste(uint32_t AGenre, const std::string& ACheminRelatif, std::string& ACheminComplet) override;
    std::vector<std::string> GetRepertoiresGenrePossibles(uint32_t AGenre) override;
    void NoterModificationEmplacement(uint32_t ANumero, uint32_t AAncienGenre,
                                      const std::string& AAncienCheminRelatif) override;
    TypeModificationsEmplacement ExtraireModificationsEmplacement() override;
    bool ModificationsEmplacementEnAttente() override { return !FModificationsEmplacement.empty(); }
    std::vector<std::string>
    AppliquerModificationsEmplacement(bool ANePasRenommerRacine,
                                      const std::vector<TypeApplicationModifEmplacementFichierPhysique>& AModifications) override;
    bool ArchiverFichier(uint32_t ANumero, uint32_t AGenre, const std::string& ACheminRelatif, TFlux& AFlux,
                         TCompresseurZip& ACompresseur, bool AAvecRepertoireBase,
                         const std::string& ANomFichierImpose) override;
    bool ArchiverFichierDepuisDisque(uint32_t ANumero, uint32_t AGenre, const std::string& ACheminRelatif,
                                     ITransformateurNomFichierAAjouter* ATransformateur, TCompresseurZip& ACompresseur,
                                     bool AAvecRepertoireBase) override;
    int32_t ArchiverRepertoires(uint32_t AGenre, const std::vector<std::string>& ACheminsRelatifs,
                                ITransformateurNomFichierAAjouter* ATransformateur, TCompresseurZip& ACompresseur,
                                bool AAvecRepertoireBase) override;
    void CreerExtracteur(uint32_t AGenre, const std::string& AParam1, const std::string& AParam2,
                         const std::string& AParam3, TRef<IExtracteurItemPersistancePhysique>& AExtracteur,
                         std::vector<TRef<IModificateurNomFichier>>& AModificateurs) override;
    bool ConfigurationHebergee() override;

    // The full path of the article's file: the old location while a change is pending, else the
    // main kind folder, else the first alternate folder where it exists; names made unique by the
    // table ("a_dupl.pdf") find the file without "_dupl". EArgumentException for a path that
    // would leave its folder.
    std::string ResoudreCheminPhysique(uint32_t ANumero, uint32_t AGenre, const std::string& ACheminRelatif);

protected:
    ~TGestionFichierPhysiqueFichierExterneNativeWindows() override = default;
    // The main kind folder and the alternate ones (empty without configuration).
    virtual void GetRepertoiresRacine(uint32_t AGenre, std::string& APrincipal, std::vector<std::string>& AAlternatifs);

private:
    IConfigurationFichierExterne* Configuration();
    IAccesseurContenuFichier& AccesseurDuGenre(uint32_t AGenre);
    bool AjouterAuCompresseur(uint32_t AGenre, const std::string& AChemin, const TypeInformationsArchiveStream& AInfos,
                              ITransformateurNomFichierAAjouter* ATransformateur, TCompresseurZip& ACompresseur);

    TRef<IAccesseurContenuFichier> FAccesseurClair;
    TRef<IAccesseurContenuFichier> FAccesseurChiffre;
    TRef<IGestionChiffrementAsymCertificatBasNiveau> FGestChiffAsymCertBasNiveau;
    TRef<IInstanciateurConfigurationFichierExterne> FInstanciateurConfiguration;
    TRef<IConfigurationFichierExterne> FConfiguration;
    std::map<uint32_t, TypeInfosModifEmplacementFichierPhysique> FModificationsEmplacement;
};

// ARelatif ("\" or "/" between its folders) below ADossier; EArgumentException when it is absolute,
// names a drive, climbs out with "..", or when ADossier is empty.
std::string CheminFichierExterneDansDossier(const std::string& ADossier, const std::string& ARelatif);

} // namespace qv
