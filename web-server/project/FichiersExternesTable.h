#pragma once
// The external-file table: one article per file attached to the base (kind, path relative to the
// kind's folder, size, MD5 of the contents). It is the only way to the files: it finds articles by
// kind and path, decides whether a relative path is free, changes kind and path while the store
// remembers where the file still lies, and forwards every operation on the file itself to the
// physical store attached to it. Also the stored layouts of the table ("FICHIEREXTERNE"): the
// current one and the one of bases written before 2025, whose digest is hexadecimal text.
//
// Used by the thread that works on the base; nothing is locked.
#include "CommunProduits/base/JournalEvenements.h"
#include "CommunProduits/data/XiClientServeurType.h"
#include "CommunProduits/data/ZezBaseTrans.h"
#include "web-server/project/FichiersExternesConfiguration.h"
#include "web-server/project/FichiersExternesResultats.h"

#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

namespace qv {

struct TypeFichierExterne {
    uint32_t Ident = 0;
    uint32_t Genre = 0;
    // Below the kind's folder, "\" between folders.
    std::string CheminRelatif_;
    int64_t Taille = 0;
    // MD5 of the contents (16 bytes), empty when not computed.
    std::vector<uint8_t> Checksum;
};
QV_CHAMPS(TypeFichierExterne, QV_CHAMP(Ident), QV_CHAMP(Genre), QV_CHAMP(CheminRelatif_), QV_CHAMP(Taille),
          QV_CHAMP(Checksum));

inline constexpr const char* SCaracteresNonValidesChemin = "Caractères non valides dans le chemin";
inline constexpr const char* CNomStockageFichierExterne = "FICHIEREXTERNE";

// The 22 device names a file may not take.
extern const char* const NomsReservesWindows[22];
// The file name (after the last "\", "/" or ":"), without its last extension and upper-cased (ASCII),
// is a reserved device name.
bool EstNomReserveWindows(const std::string& ACheminRelatif);
// What follows the last "\" or ":".
std::string NomFichierCheminRelatif(const std::string& ACheminRelatif);

// The external-file service of a base (the data services' side): what the stored table asks of it
// after a reading.
struct IServiceFichierExterne : virtual IInterface {
    QV_INTERFACE("{6B0E4F0A-8C65-4E3B-9C1E-2E5A7D3F9B14}");
    // Undoes the file operations of transactions that did not end.
    virtual void RollBack() = 0;
    virtual void SupprimerRollBackInformations() = 0;

protected:
    ~IServiceFichierExterne() override = default;
};

class TXiFichierExterne_Base : public TXiClientServeur<TypeFichierExterne> {
    QV_CLASSE_XI(TXiFichierExterne_Base, TXiClientServeur<TypeFichierExterne>)
};

class TXiFichierExterne : public TXiFichierExterne_Base {
    QV_CLASSE_XI(TXiFichierExterne, TXiFichierExterne_Base)
public:
    TXiFichierExterne();

    // The store (may be none) and what says whether files may change now (may be none).
    IGestionFichierPhysiqueFichierExterne* GestionFichierPhysique() const noexcept { return FGestionFichierPhysique.Get(); }
    void SetGestionFichierPhysique(TRef<IGestionFichierPhysiqueFichierExterne> AGestion) {
        FGestionFichierPhysique = std::move(AGestion);
    }
    void SetControleurModificationFichierPhysique(TRef<IControleurModificationFichierPhysique> AControleur) {
        FControleurModificationFichierPhysique = std::move(AControleur);
    }

    // ---- Articles ----
    uint32_t ChercherNumero(uint32_t AGenre, const std::string& ACheminRelatif);
    bool Existe(uint32_t AGenre, const std::string& ACheminRelatif) { return ChercherNumero(AGenre, ACheminRelatif) != 0; }
    bool TrouverNumero(uint32_t AGenre, const std::string& ACheminRelatif, uint32_t& ANumero);
    uint32_t GetGenre(uint32_t ANumero) const;
    std::vector<uint8_t> GetChecksum(uint32_t ANumero) const;
    std::string GetNomFichier(uint32_t ANumero) const;
    // Position in kind-and-path order from 1; 0 when absent.
    int32_t GetRang(uint32_t ANumero);
    std::vector<uint32_t> GetNumerosDuGenre(uint32_t AGenre);
    // False when the article exists and AFichier brings no size or digest, or the same ones.
    bool ContenuModifie(uint32_t ANumero, const TypeFichierExterne& AFichier) const;
    bool CheminRelatifModifie(uint32_t ANumero, const TypeFichierExterne& AFichier) const;
    static bool ContenuCorrespond(const std::vector<uint8_t>& AContenu, const TypeFichierExterne& AFichier);
    // Refused for a reserved device name, for a kind and path taken, and (when asked) for a file
    // already on disk; EArgumentException SCaracteresNonValidesChemin for characters no path holds.
    bool CheminRelatifDisponible(const std::string& ACheminRelatif, uint32_t AGenre, bool AVerifierFichierPhysique);
    // The file stays where it is until AppliquerModificationsEmplacement.
    void ModifierGenre(uint32_t ANumero, uint32_t AGenre, bool ANecessiteModifFichierPhysique);
    // With AAutoriserRenommageFichier, "_" goes in front of the name until the path is free.
    void ModifierCheminRelatif(uint32_t ANumero, const std::string& ACheminRelatif, bool AAutoriserRenommageFichier);
    bool ModificationsEmplacementEnAttente();
    std::vector<std::string> AppliquerModificationsEmplacement(bool ANePasRenommerRacine);
    bool ModificationFichierPhysiqueAutorisee();

    // ---- Store ----
    void InitialiserGestionFichierPhysique(const std::string& ACheminBase);
    std::string GetRepertoireTransactions();
    std::vector<uint32_t> GetGenresAvecOptions(TypeOptionsGenreFichierExterne AOptions);
    bool ExisteGenreASynchroniser();
    bool EstASynchroniser(uint32_t ANumero);
    std::string GetCheminFichierPhysique(uint32_t ANumero, bool AComplet);
    bool CheminFichierPhysiqueEgal(uint32_t ANumero, const std::string& AChemin, bool& AEgal);
    TDateTime GetDateModificationFichierPhysique(uint32_t ANumero);
    uint8_t GetEtatFichierPhysique(uint32_t ANumero);
    bool FichierPhysiqueSynchronise(uint32_t ANumero);
    bool FichierPhysiqueExiste(uint32_t ANumero);
    bool FichierPhysiqueExisteParChemin(uint32_t AGenre, const std::string& ACheminRelatif);
    // CRFEX_ArticleInexistant for an absent article.
    std::vector<uint8_t> LireContenuFichier(uint32_t ANumero, bool ASansVerification);
    std::vector<uint8_t> LireContenuFichierAvecDate(uint32_t ANumero, bool ASansVerification,
                                                    TDateTime& ADateModification, std::string& ACheminRelatif);
    // From the contents as they are, unchecked.
    void CalculerTailleEtChecksum(uint32_t ANumero, int64_t& ATaille, std::vector<uint8_t>& AChecksum);
    void EcrireContenuFichier(uint32_t ANumero, const TypeFichierExterne& AFichier, const std::vector<uint8_t>& AContenu);
    void EcrireContenuParChemin(uint32_t AGenre, const std::string& ACheminRelatif, const std::vector<uint8_t>& AContenu);
    bool SupprimerFichierPhysique(uint32_t ANumero);
    bool RenommerFichierPhysique(uint32_t AGenre, const std::string& AAncienCheminRelatif,
                                 const std::string& ANouveauCheminRelatif);
    // Purges the kinds synchronised and marked for it of every file no article names.
    void SupprimerFichiersObsoletes();

protected:
    ~TXiFichierExterne() override = default;

private:
    IGestionFichierPhysiqueFichierExterne& Gestion() const;
    TIndexComparaison<TypeFichierExterne>* FParGenreEtChemin;
    TRef<IGestionFichierPhysiqueFichierExterne> FGestionFichierPhysique;
    TRef<IControleurModificationFichierPhysique> FControleurModificationFichierPhysique;
};

// Changes kinds and paths of external files during a base format upgrade, then moves the files; its
// messages go to the base's event journal ("BASE", level 2).
class TUtilitaireConversionFichiersExternes {
public:
    // ABaseXi: the table's base, whose extensions may hold the event journal; may be none.
    TUtilitaireConversionFichiersExternes(TXiFichierExterne* ATableFichierExterne, TBaseXi* ABaseXi) noexcept
        : FTableFichierExterne(ATableFichierExterne), FBaseXi(ABaseXi) {}
    void ModifierGenre(uint32_t ANumeroFichierExterne, uint32_t AGenre, bool ANecessiteModifFichierPhysique);
    void ModifierCheminRelatif(uint32_t ANumeroFichierExterne, const std::string& ACheminRelatif,
                               bool AAutoriserRenommageFichier);
    // Never raises for one failed move; nothing is written without a journal.
    void AppliquerModifFichierExterneSurConversion(bool ANePasRenommerRacine);

private:
    TXiFichierExterne* FTableFichierExterne; // not owned
    TBaseXi* FBaseXi;                        // not owned
};

// ---- Stored layouts ----

// A field of the stored record that the record machinery has no serialiser for: the 64-bit size
// (written as the formatter's Int64) and the digest (written as the formatter's byte array).
template <class T> struct TypeZezChampFichierExterne {
    T Valeur{};
};
template <class T> std::vector<TDescriptionChamp> DecrireChamps(const TypeZezChampFichierExterne<T>*) {
    return {};
}
template <class T> class TSerialiseurZezChampFichierExterne : public TSerializerDecl {
public:
    static TSerialiseur_ GetSerialiseur() noexcept { return &Serialiser; }
    static void Serialiser(TypeModeSerialisation AMode, void* AContenu, IFormatter& AFormateur) {
        T& valeur = static_cast<TypeZezChampFichierExterne<T>*>(AContenu)->Valeur;
        if constexpr (std::is_same_v<T, int64_t>) {
            if (AMode == mSerialise)
                AFormateur.EcrireInt64(valeur);
            else
                valeur = AFormateur.LireInt64();
        } else {
            if (AMode == mSerialise)
                AFormateur.EcrireBytes(valeur);
            else
                valeur = AFormateur.LireBytes();
        }
    }
};
template <class T> struct DefaultSerializer<TypeZezChampFichierExterne<T>> {
    using Classe = TSerialiseurZezChampFichierExterne<T>;
};

struct TypeZezFichierExterneCP {
    uint32_t Ident = 0;
    uint32_t Genre = 0;
    std::string CheminRelatif;
    TypeZezChampFichierExterne<int64_t> Taille;
    TypeZezChampFichierExterne<std::vector<uint8_t>> Checksum;
};
QV_CHAMPS(TypeZezFichierExterneCP, QV_CHAMP(Ident), QV_CHAMP(Genre), QV_CHAMP(CheminRelatif), QV_CHAMP(Taille),
          QV_CHAMP(Checksum));

// The current layout. After a reading of its table it undoes unfinished file operations (when the
// base needs no conversion), and after the whole base was read it moves the files whose articles
// changed kind or path, then forgets the undo information.
class TZezFichierExterneCP : public TZezXiTransType<TypeFichierExterne, TypeZezFichierExterneCP> {
    QV_CLASSE_SERIALISABLE(TZezFichierExterneCP, TZezXiTrans)
public:
    explicit TZezFichierExterneCP(const TParametresZezXi& AParametres);
    void Initialiser() override;
    void Detacher() override;
    TRef<IResultat> ApresLecture() override;
    TRef<IResultat> ConvertirVersMemoire(TypeZezFichierExterneCP& AStocke, TypeFichierExterne* AMemoire,
                                         uint8_t AGenre) override;
    TRef<IResultat> ConvertirVersStockage(const TypeFichierExterne& AMemoire, TypeZezFichierExterneCP& AStocke,
                                          uint8_t AGenre, uint32_t ANumero) override;
    TXiFichierExterne* TableFichierExterne() const noexcept { return FTableFichierExterne; }
    // After the whole base was read (the base's end-of-reading event).
    virtual void ApresLectureBase();

protected:
    ~TZezFichierExterneCP() override;

private:
    static void SurEvenement(void* AObjet, TZezBase* ABase, TypeEvenementZezBase AEvenement);
    TXiFichierExterne* FTableFichierExterne;
    bool FAbonne = false;
};

// The layout of bases before 2025: the digest as hexadecimal text. The program writes its bases at
// its own version, in the current layout; a base still at an earlier version is written as it reads.
class TZezFichierExterneCPAvant2025 : public TZezXiTransTypeAncien<TypeFichierExterne, TypeZezFichierExterneCP> {
    QV_CLASSE_SERIALISABLE(TZezFichierExterneCPAvant2025, TZezXiTrans)
public:
    using TZezXiTransTypeAncien::TZezXiTransTypeAncien;
    // EConvertError "Valeur héxadécimale incorrecte" for a digest that is not hexadecimal.
    TRef<IResultat> ConvertirVersMemoire(TypeZezFichierExterneCP& AStocke, TypeFichierExterne* AMemoire,
                                         uint8_t AGenre) override;
    TRef<IResultat> ConvertirMemoireVersStockage(const void* AMemoire, void* AStocke, uint8_t AGenre,
                                                 uint32_t ANumero) override;

protected:
    ~TZezFichierExterneCPAvant2025() override = default;
};

} // namespace qv
