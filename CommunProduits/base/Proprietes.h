#pragma once
// Trees of named, typed values addressed by dotted paths: user preferences and display settings.
// Each level keeps its entries sorted by name, names compared without regard to case in the user's
// language, so "Abc" and "abc" are one entry. In a path every name but the last is a sub-tree;
// only the first full stop counts at each level, so "a." names "a".
//
//   TProprietes p;
//   p.Affecter("affichage.colonnes.largeur", 120);       // creates the sub-trees on the way
//   int32_t l = p.Get("affichage.colonnes.largeur", 80);  // 120; 80 when absent
//
// A routine that both loads and saves a group of settings binds each of them with a direction:
//
//   void Lier(TProprietes& p, TProprietes::TypeSensLiaison s) {
//       p.Lier("largeur", FLargeur, s);
//       p.Lier("titre", FTitre, s);
//   }
#include "CommunProduits/base/Exceptions.h"
#include "CommunProduits/base/ObjetInterfacable.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

QV_DECLARER_EXCEPTION(EExceptionPropriete, Exception);
QV_DECLARER_EXCEPTION(EExceptionProprieteTypeMismatch, EExceptionPropriete);
QV_DECLARER_EXCEPTION(EExceptionProprieteInexistante, EExceptionPropriete);
QV_DECLARER_EXCEPTION(EExceptionProprietePathInvalide, EExceptionPropriete);
QV_DECLARER_EXCEPTION(EExceptionSauvegardeur, EExceptionPropriete);

inline constexpr const char* STypeMismatchPropriete = "Type mismatch : %d attendu %d trouvé";
inline constexpr const char* SProprieteNonTrouvee = "Propriété non trouvée : %s";
inline constexpr const char* SIndexProprieteHorsLimites = "Index propriété hors limites (%d)";
inline constexpr const char* SSeparateurMalPlace = "Séparateur \"%s\" mal placé dans \"%s\"";
// Raised while storing, and while looking up (the two texts differ by one accent).
inline constexpr const char* SPathInvalideAffectation =
    "Path invalide : sous-propriete de type %d et non %d (tvProprietes)";
inline constexpr const char* SPathInvalideLecture =
    "Path invalide : sous-propriété de type %d et non %d (tvProprietes)";
inline constexpr const char* SSousProprietesAbsentes =
    "Valeur de type %d (tvProprietes) sans sous-propriétés";

class TValeurProp;
class TProprietesAvecEtats;

class TProprietes {
public:
    // The ordinals are the type tags of the stored form.
    enum TypeTypeProp : uint8_t {
        tvInteger,
        tvCardinal,
        tvInt64,
        tvDouble,
        tvString,
        tvBoolean,
        tvProprietes,
        tvSet,
        tvBlob,
        tvTDateTime,
    };
    // A set of Byte: bit i of byte k stands for the element 8k + i.
    using TypeByteSet = std::array<uint8_t, 32>;
    enum TypeSensLiaison : uint8_t { sLire, sEcrire };

    // One typed value. Built from a plain value it stands alone (SeraFinalise false); copied out of
    // a tree (SeraFinalise true) it shares the tree's sub-tree, while a blob is always its own copy.
    // Date-times are doubles, so they are built and read through the DateTime-named members.
    struct TypeValeurProp {
        std::string VString;
        bool SeraFinalise = false;
        TypeTypeProp TypeProp = tvInteger;
        // The fixed-size values overlay one another; bytes a value does not use are zero.
        union {
            TypeByteSet VSet{};
            int32_t VInteger;
            uint32_t VCardinal;
            int64_t VInt64;
            double VDouble;
            double VTDateTime;
            bool VBoolean;
        };
        std::shared_ptr<TProprietes> VProprietes;
        // The bytes of a tvBlob.
        std::vector<uint8_t> VBlob;

        TypeValeurProp() noexcept = default;
        TypeValeurProp(int32_t AValeur) noexcept : TypeProp(tvInteger) { VInteger = AValeur; }
        TypeValeurProp(uint32_t AValeur) noexcept : TypeProp(tvCardinal) { VCardinal = AValeur; }
        TypeValeurProp(int64_t AValeur) noexcept : TypeProp(tvInt64) { VInt64 = AValeur; }
        TypeValeurProp(double AValeur) noexcept : TypeProp(tvDouble) { VDouble = AValeur; }
        TypeValeurProp(bool AValeur) noexcept : TypeProp(tvBoolean) { VBoolean = AValeur; }
        TypeValeurProp(std::string AValeur) noexcept : VString(std::move(AValeur)), TypeProp(tvString) {}
        TypeValeurProp(std::string_view AValeur) : VString(AValeur), TypeProp(tvString) {}
        TypeValeurProp(const char* AValeur) : VString(AValeur), TypeProp(tvString) {}
        // Takes the sub-tree over.
        TypeValeurProp(std::unique_ptr<TProprietes> AValeur) noexcept
            : TypeProp(tvProprietes), VProprietes(std::move(AValeur)) {}
        static TypeValeurProp DepuisDateTime(double AValeur) noexcept {
            TypeValeurProp v;
            v.TypeProp = tvTDateTime;
            v.VTDateTime = AValeur;
            return v;
        }

        // Each requires the value's kind to be the target's, else EExceptionProprieteTypeMismatch.
        int32_t EnInteger() const;
        uint32_t EnCardinal() const;
        int64_t EnInt64() const;
        double EnDouble() const;
        double EnDateTime() const;
        std::string EnString() const;
        bool EnBoolean() const;
        std::shared_ptr<TProprietes> EnProprietes() const;
        // A sub-tree's entries in their order: their VInteger, respectively their VString.
        std::vector<int32_t> EnIntegers() const;
        std::vector<std::string> EnStrings() const;

        // Releases the sub-tree or the blob.
        void Finaliser() noexcept;

        // Kinds first; doubles within the relative tolerance of 1e-12, date-times exactly;
        // sub-trees are equal only when they are the same object.
        friend bool operator==(const TypeValeurProp& A, const TypeValeurProp& B) noexcept;

        // The first ASize bytes of the fixed-size values, whatever the kind.
        void CopierOctetsFixes(void* ADestination, size_t ATaille) const noexcept {
            std::memcpy(ADestination, VSet.data(), ATaille);
        }
    };

    // A dotted path and the value of one leaf.
    struct TypeCoupleEnumere {
        std::string Nom;
        TypeValeurProp Valeur;
    };

    // Walks every leaf, depth first in name order; empty sub-trees yield nothing.
    class TEnumerateurProprietes {
    public:
        explicit TEnumerateurProprietes(const TProprietes& AProps, std::string APrefixe = {});
        bool MoveNext();
        const TypeCoupleEnumere& GetCurrent() const noexcept { return FCourant; }

    private:
        const TProprietes* Props;
        int32_t Indice = -1;
        std::string Prefixe;
        std::unique_ptr<TEnumerateurProprietes> Fils;
        TypeCoupleEnumere FCourant;
    };

    struct TFinEnumeration {};
    class TIterateur {
    public:
        explicit TIterateur(const TProprietes& AProps)
            : FEnumerateur(std::make_unique<TEnumerateurProprietes>(AProps)),
              FFini(!FEnumerateur->MoveNext()) {}
        const TypeCoupleEnumere& operator*() const noexcept { return FEnumerateur->GetCurrent(); }
        const TypeCoupleEnumere* operator->() const noexcept { return &FEnumerateur->GetCurrent(); }
        TIterateur& operator++() {
            FFini = !FEnumerateur->MoveNext();
            return *this;
        }
        friend bool operator==(const TIterateur& i, TFinEnumeration) noexcept { return i.FFini; }

    private:
        std::unique_ptr<TEnumerateurProprietes> FEnumerateur;
        bool FFini;
    };

    TProprietes() = default;
    TProprietes(const TProprietes&) = delete;
    TProprietes& operator=(const TProprietes&) = delete;
    virtual ~TProprietes();

    // Frees every entry.
    void Vider();

    // Stores the node at the path, creating the missing sub-trees. An existing name is replaced
    // when AModifiable, else EListError "Doublons non autorisés". On any error the tree is left
    // as it was and the node is freed.
    void SetValeur(std::string_view APath, std::unique_ptr<TValeurProp> ANoeud, bool AModifiable);
    void Ajouter(std::string_view APath, TypeValeurProp AValeur);
    void Affecter(std::string_view APath, TypeValeurProp AValeur);
    // Sub-trees of entries "_00000", "_00001"...
    void AjouterIntegers(std::string_view APath, std::span<const int32_t> AValeurs);
    void AjouterStrings(std::string_view APath, std::span<const std::string> AValeurs);
    void AffecterIntegers(std::string_view APath, std::span<const int32_t> AValeurs);
    void AffecterStrings(std::string_view APath, std::span<const std::string> AValeurs);
    // The first ATaille bytes (0 to 32) of ASet.
    void AjouterSet(std::string_view APath, const void* ASet, int32_t ATaille);

    // The default when the path is absent, else the value, which must be of the default's kind.
    int32_t Get(std::string_view APath, int32_t ADefaut) const;
    uint32_t Get(std::string_view APath, uint32_t ADefaut) const;
    std::string Get(std::string_view APath, std::string_view ADefaut) const;
    std::string Get(std::string_view APath, const char* ADefaut) const {
        return Get(APath, std::string_view(ADefaut));
    }
    bool Get(std::string_view APath, bool ADefaut) const;
    double GetDateTime(std::string_view APath, double ADefaut) const;
    std::vector<int32_t> GetIntegers(std::string_view APath, std::span<const int32_t> ADefaut) const;
    std::vector<std::string> GetStrings(std::string_view APath, std::span<const std::string> ADefaut) const;
    // Copies ATaille bytes (0 to 32) of the entry's fixed-size value, whatever its kind; false and
    // ASet untouched when the path is absent.
    bool GetSet(std::string_view APath, void* ASet, int32_t ATaille) const;

    // EExceptionProprieteInexistante when the path is absent.
    TypeValeurProp GetAvecException(std::string_view APath) const;
    // False also when an intermediate entry is not a sub-tree.
    bool ProprieteExiste(std::string_view APath) const;
    // True when the entry existed. With ASupprimerVides, each sub-tree the removal leaves empty
    // goes too.
    bool Supprimer(std::string_view APath, bool ASupprimerVides);

    int32_t NbProprietes() const noexcept { return static_cast<int32_t>(FProps.size()); }
    // The entry at APosition in name order.
    void GetPropNumero(int32_t APosition, std::string& ANom, TypeValeurProp& AValeur) const;

    // sEcrire adds the variable's value (Ajouter); sLire gives the variable the stored value when
    // the path exists and leaves it alone otherwise.
    void Lier(std::string_view APath, int32_t& AVariable, TypeSensLiaison ASens);
    void Lier(std::string_view APath, uint32_t& AVariable, TypeSensLiaison ASens);
    void Lier(std::string_view APath, int64_t& AVariable, TypeSensLiaison ASens);
    void Lier(std::string_view APath, double& AVariable, TypeSensLiaison ASens);
    void Lier(std::string_view APath, std::string& AVariable, TypeSensLiaison ASens);
    void Lier(std::string_view APath, bool& AVariable, TypeSensLiaison ASens);
    void LierDateTime(std::string_view APath, double& AVariable, TypeSensLiaison ASens);
    // Stored as a tvInteger ordinal; read back as the low byte of whatever is stored.
    template <class E>
    requires(sizeof(E) == 1) void LierEnum(std::string_view APath, E& AVariable, TypeSensLiaison ASens) {
        uint8_t o;
        std::memcpy(&o, &AVariable, 1);
        LierOctet(APath, o, ASens);
        std::memcpy(&AVariable, &o, 1);
    }
    void LierSet(std::string_view APath, void* ASet, int32_t ATaille, TypeSensLiaison ASens);

    TEnumerateurProprietes GetEnumerator() const { return TEnumerateurProprietes(*this); }
    TIterateur begin() const { return TIterateur(*this); }
    TFinEnumeration end() const noexcept { return {}; }

    // A copy of the whole tree, sub-trees and blobs included.
    std::unique_ptr<TProprietes> Cloner() const;

protected:
    // Called after each change of this level's entry list: insertion, replacement, removal, clearing.
    virtual void ListeModifiee() {}

private:
    struct TEntree {
        std::string Nom;
        std::unique_ptr<TValeurProp> Noeud;
    };

    // Binary search by name: true with the position, else false with the insertion position.
    bool Trouver(std::string_view ANom, size_t& APos) const;
    void Inserer(size_t APos, std::string_view ANom, std::unique_ptr<TValeurProp> ANoeud);
    void Retirer(size_t APos);
    // The node at the path, nullptr when absent; EExceptionProprietePathInvalide through a leaf.
    const TValeurProp* Chercher(std::string_view APath) const;
    void LierOctet(std::string_view APath, uint8_t& AOctet, TypeSensLiaison ASens);
    // The common form of the Lier overloads: AConversion reads the stored value as T.
    template <typename T>
    void LierValeur(std::string_view APath, T& AVariable, TypeSensLiaison ASens,
                    T (TypeValeurProp::*AConversion)() const);

    std::vector<TEntree> FProps;
};

// The node that holds one value in a tree, and owns its sub-tree or blob.
class TValeurProp {
public:
    // A value standing alone is taken over; a value owned elsewhere (SeraFinalise), or a sub-tree
    // shared with another value, is copied, so no two nodes ever share a sub-tree.
    // EExceptionPropriete for a tvProprietes value without sub-tree.
    explicit TValeurProp(TProprietes::TypeValeurProp AValeur);
    TValeurProp(const TValeurProp&) = delete;
    TValeurProp& operator=(const TValeurProp&) = delete;

    static std::unique_ptr<TValeurProp> CreateIntegers(std::span<const int32_t> AValeurs);
    static std::unique_ptr<TValeurProp> CreateStrings(std::span<const std::string> AValeurs);
    // The 32 bytes zeroed, then the first ATaille (0 to 32, else ERangeError) copied.
    static std::unique_ptr<TValeurProp> CreateSet(int32_t ATaille, const void* ASet);
    static std::unique_ptr<TValeurProp> CreateBlob(const void* ABuffer, int32_t ATaille);
    static std::unique_ptr<TValeurProp> CreateBlobVide();

    const TProprietes::TypeValeurProp& Valeur() const noexcept { return FValeur; }
    TProprietes::TypeValeurProp& Valeur() noexcept { return FValeur; }

private:
    TProprietes::TypeValeurProp FValeur;
};

// A tree that records whether its top-level entries changed since it was created or reset;
// changes inside sub-trees do not count.
class TProprietesAvecEtats : public TProprietes {
public:
    bool SontModifies() const noexcept { return FSontModifies; }
    void Reset() noexcept { FSontModifies = false; }

protected:
    void ListeModifiee() override { FSontModifies = true; }

private:
    bool FSontModifies = false;
};

// Saves a tree to a store and reads it back.
class TSauvegardeur {
public:
    TSauvegardeur() = default;
    TSauvegardeur(const TSauvegardeur&) = delete;
    TSauvegardeur& operator=(const TSauvegardeur&) = delete;
    virtual ~TSauvegardeur() = default;

    // Fills the tree; the answer is the number of entries left unread.
    virtual int32_t Lire(TProprietes& AProprietes) = 0;
    virtual void Ecrire(const TProprietes* AProprietes) = 0;
    virtual void Rewind() = 0;
};

// A column of a list screen, as its settings keep it.
class TColonne {
public:
    std::string NomIdent;
    int32_t Numero = 0;
    std::string NomLong;
    std::string NomCourt;
    std::string Hint;
    // Display position.
    int32_t Rang = 0;
    bool Visible = false;
    bool Cachee = false;
    int32_t Largeur = 0;
    int32_t LargeurParDefaut = 0;
    bool ToujoursVisible = false;
    // The picture of the header, held for the display.
    TRef<IInterface> Image;
    int32_t OrdreEditable = 0;
    int32_t OrdreCreation = 0;
    bool Configurable = false;
};

class TColonnes {
public:
    int32_t NombreColonnes() const noexcept { return static_cast<int32_t>(FListeColonnes.size()); }
    // The first column of that rank, nullptr when none.
    TColonne* GetColonneDeRang(int32_t ARang) const noexcept;
    std::vector<std::unique_ptr<TColonne>>& ListeColonnes() noexcept { return FListeColonnes; }
    const std::vector<std::unique_ptr<TColonne>>& ListeColonnes() const noexcept { return FListeColonnes; }

private:
    std::vector<std::unique_ptr<TColonne>> FListeColonnes;
};

} // namespace qv
