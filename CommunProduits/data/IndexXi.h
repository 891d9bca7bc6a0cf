#pragma once
// Sorted indexes of an in-memory table. A comparison index keeps the numbers of the articles it
// covers in a B+ tree ordered by a key comparison; it is a hook of its table, so it refuses the
// additions and modifications that would duplicate a unique key and follows the table's
// transactions.
//
//   auto* parNom = TIndexComparaison_::Create(xi, xi->CreerComparateurChamps({"Nom"}),
//                                             ModeIndexDeclare(true));   // owned by xi from now on
//   TSalle cle;  cle.Nom = "B12";
//   uint32_t n = parNom->ChercherNumero(&cle);
//   for (TIterateurIndexXi it(parNom); it.MoveNext();) ... it.Courant() ...
//
// Per-article modes decide the coverage: modeNonIndexe articles are left out, modeUnique ones may
// not share a key with one another, modeNonUnique ones are placed lazily: they wait in a pending set
// and the next query sorts them once and places them in bulk.
//
// A uniform unique index whose key is its exact prefix (a text up to 15 bytes, an integer) also
// keeps its numbers by a hash of that prefix beside the tree: exact look-ups of a key
// (ChercherNumero, ChercherNumeros, NombreArticlesCle, ChercherNumeroParPrefixe) cost one probe;
// the tree keeps order and ranks. The side table is built at the first such look-up and then
// follows the tree's every change (a bulk build drops it until the next look-up).
//
// The keys are not stored in the tree (only, when the index has a TPrefixeCle, a 128-bit prefix of
// each): an article's entry is found through its record, so the index must see every change of a
// key field through the table (ModifierArticle) before the record changes. Order of the index: the key (level 0), then the mode (unique first), then the number.
#include "CommunProduits/data/TableXi.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

namespace qv {

enum TypeModeIndexation : uint8_t {
    modeNonIndexe = 0,
    modeUnique = 1,
    modeNonUnique = 2,
};

// The key comparison of an index: level 0 compares the whole key, level k > 0 its first k fields.
using TComparateurContenu_ = std::function<int32_t(const void* A, const void* B, int32_t ANiveau)>;
// Decides per record whether (and how) an index covers the article.
using TProcModeIndex_ = std::function<TypeModeIndexation(const void* AContenu)>;

// A 128-bit prefix of an index's key, read from the field at Offset of a record: whenever the
// prefixes of two records differ, their order is the keys' order (for every level). The index's
// tree keeps it beside each number and reads records only between equal prefixes.
// A prefix is exact when it tells its key from every other (then equal prefixes are equal keys);
// with CleEntiere, the prefixed field is the whole key, else only its first level.
struct TPrefixeCle {
    TPrefixe (*Fonction)(const void* AChamp) = nullptr;
    int32_t Offset = 0;
    bool (*Exact)(const TPrefixe& APrefixe) = nullptr;
    bool CleEntiere = false;

    explicit operator bool() const noexcept { return Fonction != nullptr; }
    TPrefixe operator()(const void* AContenu) const { return Fonction(static_cast<const char*>(AContenu) + Offset); }
};

// The two constant mode procedures. An index whose mode procedure is one of them covers every
// article ("uniform"); they are recognised by their address.
struct TAuxDeclIndex {
    static TypeModeIndexation DeclIndexUnique(const void* AContenu);
    static TypeModeIndexation DeclIndexNonUnique(const void* AContenu);

    static bool EstDeclIndexUnique(const TProcModeIndex_& AProc) noexcept;
    static bool EstDeclIndexNonUnique(const TProcModeIndex_& AProc) noexcept;
    static bool EstUniforme(const TProcModeIndex_& AProc) noexcept {
        return EstDeclIndexUnique(AProc) || EstDeclIndexNonUnique(AProc);
    }
};

// DeclIndexUnique or DeclIndexNonUnique.
TProcModeIndex_ ModeIndexDeclare(bool AUnique);

// An object behind a comparison or a mode procedure, owned and released by the index that uses it.
class TObjetPossedeIndex {
public:
    virtual ~TObjetPossedeIndex() = default;
    // Shown in the index's text.
    virtual std::string ToString() const = 0;
};

// Mode from a Boolean field: AValFalse when the field's byte is 0, AValTrue otherwise.
class TFiltreChampBool final : public TObjetPossedeIndex {
public:
    // EExceptionErreurCreationIndex when AChampBool is not a Boolean field.
    TFiltreChampBool(const TInfoChamp* AChampBool, TypeModeIndexation AValFalse, TypeModeIndexation AValTrue);

    TypeModeIndexation Filtrer(const void* AContenu) const noexcept {
        return *(static_cast<const uint8_t*>(AContenu) + FOffset) == 0 ? FValFalse : FValTrue;
    }
    // A mode procedure calling Filtrer on this object (which must outlive it).
    TProcModeIndex_ Procedure() const;
    std::string ToString() const override { return "TFiltreChampBool"; }

private:
    int32_t FOffset;
    TypeModeIndexation FValFalse;
    TypeModeIndexation FValTrue;
};

// Typed procedures, as the typed tables write them.
template <class T> using TComparaisonTypee = std::function<int32_t(const T& A, const T& B, int32_t ANiveau)>;
template <class T> using TProcModeIndexType = std::function<TypeModeIndexation(const T& AContenu)>;

// Adapters for records of at most 4 bytes: the typed procedure receives a copy of the record read
// at the address given.
template <class T> class TWrapperCompare final : public TObjetPossedeIndex {
public:
    explicit TWrapperCompare(TComparaisonTypee<T> ACompare) : FCompare(std::move(ACompare)) {}
    int32_t Compare(const void* A, const void* B, int32_t ANiveau) const {
        const T a = *static_cast<const T*>(A);
        const T b = *static_cast<const T*>(B);
        return FCompare(a, b, ANiveau);
    }
    std::string ToString() const override { return "TWrapperCompare"; }

private:
    TComparaisonTypee<T> FCompare;
};

template <class T> class TWrapperModeIndex final : public TObjetPossedeIndex {
public:
    explicit TWrapperModeIndex(TProcModeIndexType<T> AMode) : FMode(std::move(AMode)) {}
    TypeModeIndexation Mode(const void* AContenu) const {
        const T v = *static_cast<const T*>(AContenu);
        return FMode(v);
    }
    std::string ToString() const override { return "TWrapperModeIndex"; }

private:
    TProcModeIndexType<T> FMode;
};

// A procedure to hand to an index and the adapter (or none) the index must own with it.
struct TComparateurAdapte {
    TComparateurContenu_ Comparaison;
    std::unique_ptr<TObjetPossedeIndex> Adaptateur;
};
struct TModeIndexAdapte {
    TProcModeIndex_ ProcMode;
    std::unique_ptr<TObjetPossedeIndex> ObjetMode;
};

// Key members of a record, as TXi::CreerIndex takes them: their natural order (texts byte by byte,
// as std::string::compare), and the prefix of a first member that has one.
namespace detail {

template <class V> int32_t ComparerMembre(const V& A, const V& B) {
    if constexpr (std::is_same_v<V, std::string>) {
        const int c = A.compare(B);
        return (c > 0) - (c < 0);
    } else {
        return A < B ? -1 : (B < A ? 1 : 0);
    }
}

template <class V>
inline constexpr bool CMembrePrefixable = std::is_same_v<V, std::string> || std::is_integral_v<V> || std::is_enum_v<V>;

// Texts: their first 15 bytes padded with zeros, then their length (16 for any longer text),
// big-endian: exact up to 15 bytes; integers: their value with the sign bit flipped (signed types);
// enumerations: their underlying integer; both exact.
template <class V> TPrefixe PrefixeMembre(const void* AChamp) noexcept {
    static_assert(CMembrePrefixable<V>);
    const V& v = *static_cast<const V*>(AChamp);
    if constexpr (std::is_same_v<V, std::string>) {
        unsigned char o[16] = {};
        std::memcpy(o, v.data(), v.size() < 15 ? v.size() : 15);
        o[15] = static_cast<unsigned char>(v.size() < 16 ? v.size() : 16);
        uint64_t haut, bas;
        std::memcpy(&haut, o, 8);
        std::memcpy(&bas, o + 8, 8);
        if constexpr (std::endian::native == std::endian::little)
            return {__builtin_bswap64(haut), __builtin_bswap64(bas)};
        else
            return {haut, bas};
    } else if constexpr (std::is_enum_v<V>) {
        return PrefixeMembre<std::underlying_type_t<V>>(AChamp);
    } else if constexpr (std::is_signed_v<V>) {
        return {static_cast<uint64_t>(static_cast<int64_t>(v)) ^ (uint64_t(1) << 63), 0};
    } else {
        return {static_cast<uint64_t>(v), 0};
    }
}

template <class V> bool PrefixeMembreExact(const TPrefixe& APrefixe) noexcept {
    if constexpr (std::is_same_v<V, std::string>)
        return (APrefixe.Bas & 0xFF) < 16;
    else
        return true;
}

} // namespace detail

class TIndexComparaison_;

// The numbers of articles with equal keys, one group per key, in index order.
using TypeTableauDoublons = std::vector<std::vector<uint32_t>>;
using TProcDoublons = std::function<void(const TypeTableauDoublons& ADoublons)>;

// An index cannot be made unique. The message is empty.
QV_DECLARER_EXCEPTION(EExceptionDetectionDoublon, Exception);

inline constexpr const char* SIndexNonUniforme = "Ne gère pas encore les index non uniformes";
inline constexpr const char* SErreurTri = "Erreur de tri !";
inline constexpr const char* SErreurTriMode = "Erreur de tri (mode indexation) !";
inline constexpr const char* SErreurTriDoublon = "Erreur de tri (doublon) !";
inline constexpr const char* SErreurTriNumeros = "Erreur de tri (numéros articles sur tri non unique)";

class TIndexComparaison_ : public TIndexXi {
public:
    // The main tree: counts every structural change, so that cursors and caches know when they
    // went stale.
    class TListeTrieeParNumeros final : public BTreeSet {
    public:
        using BTreeSet::BTreeSet;
        int64_t Compteur() const noexcept { return FCompteur; }

    protected:
        void BeforeChange() override { ++FCompteur; }

    private:
        int64_t FCompteur = 0;
    };

    // Over a field comparer (which the index owns; its fields are the key fields). The index
    // registers itself as the last hook of AXi, which owns it from then on: create it with new
    // (or Create) and keep a plain pointer.
    TIndexComparaison_(TCustomXi* AXi, std::unique_ptr<TComparateurChamps> AComparateur,
                       TProcModeIndex_ AProcMode, std::unique_ptr<TObjetPossedeIndex> AObjetMode = nullptr);
    // Over a comparison (AChampsCle may be empty); AObjetComparateur and AObjetMode are the
    // objects behind the two procedures, owned by the index.
    // APrefixe, when given, must agree with AComparaison (see TPrefixeCle).
    TIndexComparaison_(TCustomXi* AXi, std::vector<TInfoChamp*> AChampsCle, TComparateurContenu_ AComparaison,
                       std::unique_ptr<TObjetPossedeIndex> AObjetComparateur, TProcModeIndex_ AProcMode,
                       std::unique_ptr<TObjetPossedeIndex> AObjetMode = nullptr, TPrefixeCle APrefixe = {});
    ~TIndexComparaison_() override;

    static TIndexComparaison_* Create(TCustomXi* AXi, std::unique_ptr<TComparateurChamps> AComparateur,
                                      TProcModeIndex_ AProcMode,
                                      std::unique_ptr<TObjetPossedeIndex> AObjetMode = nullptr);
    static TIndexComparaison_*
    CreateAvecComparateur(TCustomXi* AXi, std::vector<TInfoChamp*> AChampsCle,
                          TComparateurContenu_ AComparaison,
                          std::unique_ptr<TObjetPossedeIndex> AObjetComparateur, TProcModeIndex_ AProcMode,
                          std::unique_ptr<TObjetPossedeIndex> AObjetMode = nullptr);

    const char* NomClasse() const noexcept override { return "TIndexComparaison_"; }
    // The class name, then a blank and the comparer's text when the index owns one.
    std::string ToString() const override;

    // ---- Searches (ACle: a record whose key fields hold the key) ----
    // The first article in index order whose key equals ACle at ANiveau, 0 when none.
    uint32_t ChercherNumero(const void* ACle, int32_t ANiveau = 0);
    std::vector<uint32_t> ChercherNumeros(const void* ACle, int32_t ANiveau = 0);
    std::vector<TArticleXi_*> ChercherArticles(const void* ACle, int32_t ANiveau = 0);
    // The prefix of the index tells every key apart and is the whole key: a search may give the
    // prefix alone (ChercherNumeroParPrefixe).
    bool CleParPrefixeExact() const noexcept { return FPrefixe && FPrefixe.Exact && FPrefixe.CleEntiere; }
    // ChercherNumero for the key of prefix APrefixe, without a record; ENotSupportedException unless
    // CleParPrefixeExact and APrefixe is exact.
    uint32_t ChercherNumeroParPrefixe(const TPrefixe& APrefixe);
    int32_t NombreArticlesCle(const void* ACle, int32_t ANiveau = 0);
    // The given present numbers that the index covers, in index order.
    std::vector<uint32_t> TrierNumeros(std::span<const uint32_t> ANumeros,
                                       bool ASansRepetition = false) const;

    // ---- Ranks and navigation ----
    uint32_t PremiereEntree(TypeEntreeIndex& AEntree) override;
    uint32_t EntreeSuivante(TypeEntreeIndex& AEntree) override;
    uint32_t NumeroDeRang(int32_t ARang) override;
    int32_t RangDeNumero(uint32_t ANumero) override;
    std::vector<uint32_t> GetNumeros() override;
    int32_t NombreEntrees() override;
    // A cursor on the first entry whose key is not below ACle at ANiveau (AEntree.Numero 0 when
    // there is none); true when that entry's key equals ACle.
    bool PositionnerSurCle(const void* ACle, int32_t ANiveau, TypeEntreeIndex& AEntree);

    // ---- Description and checks ----
    const std::vector<TInfoChamp*>& GetChampsCle() const noexcept { return FChampsCle; }
    TCustomXi* GetXi() const noexcept { return FXi; }
    const TProcModeIndex_& ProcMode() const noexcept { return FProcMode; }
    bool EstUniforme() const noexcept { return TAuxDeclIndex::EstUniforme(FProcMode); }
    // The key comparison and the mode procedure of the index.
    int32_t ComparerCle(const void* A, const void* B, int32_t ANiveau = 0) const {
        return FComparateurChamps ? FComparateurChamps->ComparerArticles(A, B, ANiveau)
                                  : FComparaison(A, B, ANiveau);
    }
    TypeModeIndexation ModeDe(const void* AContenu) const {
        return FConstante != modeNonIndexe ? FConstante : FProcMode(AContenu);
    }
    // Raises an Exception (SErreurTri...) at the first pair of consecutive entries out of order.
    void VerifierTri();
    TypeTableauDoublons ListeDoublons();
    // Replaces the mode procedure (the owned mode object stays) and places the pending entries;
    // the entries already placed do not move.
    void ChangerModeIndex(TProcModeIndex_ AProcMode);
    // Exact look-ups go through the side table by prefix hash; its size in bytes (0 until the
    // first look-up builds it).
    bool AvecTableHachee() const noexcept { return FListe.AvecHachage(); }
    size_t OctetsTableHachee() const noexcept { return FListe.OctetsHachage(); }
    // The number of structural changes of the main tree so far.
    int64_t CompteurModifications() const noexcept { return FListe.Compteur(); }

    // ---- Hook ----
    bool AccepteAjout(uint32_t ANumero, const void* AContenu) override;
    void ApresAjout(uint32_t ANumero) override;
    bool AccepteModification(uint32_t ANumero, const void* AContenuActuel,
                             const void* ANouveauContenu) override;
    void ApresModification(uint32_t ANumero) override;
    void AvantSuppression(std::span<const uint32_t> ANumeros) override;
    void AvantVider() override;
    // An empty uniform index gathers the numbers added (a unique one as long as its keys are told
    // by exact prefixes and come in increasing order, which a reading gives) and builds its tree
    // at once; anything else that reaches the index builds it first.
    void DebutAjoutsEnBloc(uint32_t ANombre) override;
    void FinAjoutsEnBloc() override;
    std::unique_ptr<TEtatHook> DebutTransaction() override;
    void AnnulationTransaction(TEtatHook* AEtat) override;
    void ValidationTransaction(TEtatHook* AEtat) override;
    // Adds "_dupl" to the first text key field (up to 5 times) until no article of the index has
    // the record's key; false when that fails or there is no text key field.
    bool CorrigerArticle(void* AContenu) override;

private:
    enum TypeCible : uint8_t { cibleOrdre, cibleDoublon, cibleCle };
    // The record searched for, compared as the number 0 (never an article).
    struct TCible {
        const void* Contenu = nullptr;
        uint32_t Numero = 0;
        TypeModeIndexation Mode = modeNonIndexe;
        int32_t Niveau = 0;
        TypeCible Genre = cibleOrdre;
        bool Egal = false;
        // The key is told by an exact prefix: the tree compares only equal prefixes, so every
        // comparison meets an equal key.
        bool CleParPrefixe = false;
        // The prefix of the searched key (indexes with prefixes), computed once per search.
        TPrefixe Prefixe;
    };
    struct TEntreeTri {
        const void* Contenu;
        uint32_t Numero;
        TypeModeIndexation Mode;
    };

    void Initialiser(TProcModeIndex_ AProcMode, std::unique_ptr<TObjetPossedeIndex> AObjetMode);
    // A uniform unique index whose key is its exact prefix keeps its numbers by prefix hash too.
    void SuivreHachage();
    // The exact look-up of ACle through that side table, the candidates confirmed by the index's
    // own comparison at ANiveau; false (nothing looked up) without a decisive prefix or a table.
    bool ChercherParHachage(const void* ACle, int32_t ANiveau, const TPrefixe* ADecisif, uint32_t& ANumero);
    void Remplir();
    void VerifierSiDemande();
    void Reconstruire();
    void SiAReconstruire() {
        if (FEnBloc)
            TerminerBloc();
        if (FAReconstruire)
            Reconstruire();
    }
    // Puts the entries gathered since DebutAjoutsEnBloc into the trees.
    void TerminerBloc();

    const void* Contenu(uint32_t ANumero) const;
    // The indexed articles among ANumeros with their contents, in index order (stable); an absent
    // article is skipped or, without AAbsentsIgnores, EExceptionArticleInexistant.
    std::vector<TEntreeTri> EntreesTriees(std::span<const uint32_t> ANumeros, bool AAbsentsIgnores) const;
    int32_t ComparerOrdre(const TEntreeTri& A, const TEntreeTri& B) const;
    int32_t ComparerNumeros(uint32_t A, uint32_t B);
    // The prefix of an article's key, or of the searched record's for 0.
    TPrefixe PrefixeNumero(uint32_t ANumero);
    int32_t ComparerACible(uint32_t AStocke);
    // Where ACible would go in the main tree; ACible.Egal tells whether a key-equal unique entry
    // (cibleDoublon) or a key-equal entry (cibleCle) was met on the way.
    LeafNodeRef ChercherCible(TCible& ACible);
    // The exact prefix that decides comparisons with ACle at ANiveau, or false.
    bool PrefixeDecisif(const void* ACle, int32_t ANiveau, TPrefixe& APrefixe) const;
    // The entry at ARef against ACle at ANiveau: through the prefixes alone when APrefixe (the
    // decisive prefix of ACle) is given.
    int32_t ComparerEntree(const LeafNodeRef& ARef, const void* ACle, int32_t ANiveau,
                           const TPrefixe* APrefixe) const;
    LeafNodeRef BorneInferieure(const void* ACle, int32_t ANiveau, const TPrefixe* APrefixe);
    void InsererParRecherche(uint32_t ANumero);
    void InsererAuRang(uint32_t ANumero, int32_t ARang, bool AApres);
    // Removes ANumero's entry, expected at ARang; searched along the leaves when it is not there.
    void RetirerAuRang(uint32_t ANumero, int32_t ARang);
    bool RetirerParBalayage(uint32_t ANumero);
    void PlacerEnAttente();
    int32_t RangDansListe(uint32_t ANumero);

    TPrefixeCle FPrefixe;
    TListeTrieeParNumeros FListe;
    std::vector<TInfoChamp*> FChampsCle;
    std::unique_ptr<TComparateurChamps> FComparateurChamps;
    TComparateurContenu_ FComparaison;
    std::unique_ptr<TObjetPossedeIndex> FObjetComparateur;
    TypeModeIndexation FModeEnCours = modeNonIndexe;
    uint8_t FPlan = 0;
    TProcModeIndex_ FProcMode;
    // The constant mode of a uniform index, modeNonIndexe otherwise.
    TypeModeIndexation FConstante = modeNonIndexe;
    std::unique_ptr<TObjetPossedeIndex> FObjetMode;
    struct {
        int32_t Rang = 0;
        LeafNodeRef Curseur;
        uint32_t Numero = 0;
        int64_t Compteur = -1;
    } FCacheRang;
    struct {
        LeafNodeRef Curseur;
        uint32_t Numero = 0;
        int64_t Compteur = -1;
        // The added record's prefix, when the acceptance computed it.
        TPrefixe Prefixe;
        bool AvecPrefixe = false;
    } FInsertion;
    int32_t FRangAncien = 0;
    int32_t FRangNouveau = 0;
    bool FCoteNouveau = false;
    int64_t FCompteurModification = -1;
    TCible FCible;
    BTreeSet FEnAttente;
    // Levels of the table that were open when the index was created: their end is not journaled
    // here; a rollback of one of them makes the index rebuild itself from the table.
    int32_t FNiveauxAnterieurs = 0;
    int32_t FNiveauxOuverts = 0;
    bool FAReconstruire = false;
    // Additions in bulk: the numbers (and, unique index, their prefixes) in the index's order;
    // FBlocUnique: for the main tree, else for the pending set.
    bool FEnBloc = false;
    bool FBlocUnique = false;
    std::vector<uint32_t> FBlocNumeros;
    std::vector<TPrefixe> FBlocPrefixes;
    // The number accepted last in bulk and its prefix, for the ApresAjout that follows.
    uint32_t FBlocAccepte = 0;
    TPrefixe FBlocPrefixeAccepte;
    // The last answers of ChercherNumeroParPrefixe by slot (the prefix's low bits), each good
    // while the tree has not changed since: the Idents a reading looks up come back again and
    // again. Made at the first such search.
    struct TReponsePrefixe {
        TPrefixe Prefixe;
        int64_t Compteur = -1;
        uint32_t Numero = 0;
    };
    static constexpr size_t CReponsesPrefixe = 1024;
    std::unique_ptr<TReponsePrefixe[]> FReponsesPrefixe;
};

// Differs only by its text: "IndexReferencement : " and the index's text.
class TIndexComparaisonInterne_ final : public TIndexComparaison_ {
public:
    using TIndexComparaison_::TIndexComparaison_;
    const char* NomClasse() const noexcept override { return "TIndexComparaisonInterne_"; }
    std::string ToString() const override;
};

// A cursor over any index: positioned, then running, then ended.
struct TIterateurIndexXi {
    // 0 positioned, 1 running, 2 ended.
    int32_t Etat = 2;
    TypeEntreeIndex Entree;
    TIndexXi* Index = nullptr;
    TCustomXi* Xi = nullptr;

    TIterateurIndexXi() = default;
    explicit TIterateurIndexXi(TIndexXi* AIndex) { Initialiser(AIndex); }

    // On the index's first entry.
    void Initialiser(TIndexXi* AIndex);
    // On the first entry whose key is not below ACle at ANiveau; true when its key equals ACle.
    bool InitialiserSurCle(TIndexComparaison_* AIndex, const void* ACle, int32_t ANiveau = 0);
    // The positioned entry on the first call (false when there is none or its article is absent),
    // then the next one; false at the end and from then on.
    bool MoveNext();
    // MoveNext, then the current record copied into AContenu (a live record).
    bool Suivant(void* AContenu);
    // A current article whose key equals ACle at ANiveau (always, for an index without key).
    bool CourantEgalCle(const void* ACle, int32_t ANiveau = 0) const;
    uint32_t Courant() const noexcept { return Etat == 1 ? Entree.Numero : 0; }
    // The current article's record, null when there is none.
    const void* ContenuCourant() const noexcept {
        return Etat == 1 ? TCustomXi::GetPtrContenuArticle(Xi, Entree.Numero) : nullptr;
    }
};

// ---- Operations of the table for its indexes ----

// Without a field name: ModeIndexDeclare. With the name of a Boolean field: articles whose field is
// true are indexed (unique or not), the others not; "!Champ" indexes those whose field is false.
TModeIndexAdapte CreerModeIndex(const TCustomXi* AXi, const std::string& AChampBool, bool AUnique);

// Typed procedures ready for an index: wrapped in an adapter for records of at most 4 bytes.
template <class T>
TComparateurAdapte AdapterComparateur(const TCustomXi* AXi, TComparaisonTypee<T> AComparaison) {
    if (AXi && AXi->Descripteur().TailleContenu != static_cast<int32_t>(sizeof(T)))
        throw EInvalidCast("AdapterComparateur : type d'article différent de celui de la table");
    TComparateurAdapte r;
    if constexpr (sizeof(T) <= 4) {
        auto adaptateur = std::make_unique<TWrapperCompare<T>>(std::move(AComparaison));
        const TWrapperCompare<T>* a = adaptateur.get();
        r.Comparaison = [a](const void* A, const void* B, int32_t ANiveau) {
            return a->Compare(A, B, ANiveau);
        };
        r.Adaptateur = std::move(adaptateur);
    } else {
        r.Comparaison = [c = std::move(AComparaison)](const void* A, const void* B, int32_t ANiveau) {
            return c(*static_cast<const T*>(A), *static_cast<const T*>(B), ANiveau);
        };
    }
    return r;
}

template <class T> TModeIndexAdapte AdapterModeIndex(const TCustomXi* AXi, TProcModeIndexType<T> AMode) {
    if (AXi && AXi->Descripteur().TailleContenu != static_cast<int32_t>(sizeof(T)))
        throw EInvalidCast("AdapterModeIndex : type d'article différent de celui de la table");
    TModeIndexAdapte r;
    if constexpr (sizeof(T) <= 4) {
        auto adaptateur = std::make_unique<TWrapperModeIndex<T>>(std::move(AMode));
        const TWrapperModeIndex<T>* a = adaptateur.get();
        r.ProcMode = [a](const void* AContenu) { return a->Mode(AContenu); };
        r.ObjetMode = std::move(adaptateur);
    } else {
        r.ProcMode = [m = std::move(AMode)](const void* AContenu) {
            return m(*static_cast<const T*>(AContenu));
        };
    }
    return r;
}

// A uniform unique index becomes non-unique; any other index: Exception SIndexNonUniforme.
void RendreIndexNonUnique(TCustomXi* AXi, TIndexComparaison_* AIndex);
// Makes a uniform index unique; its duplicates are first handed to AProcDoublons (when given).
// EExceptionDetectionDoublon when duplicates remain or no procedure was given for them; Exception
// SIndexNonUniforme for an index that does not cover every article.
void RendreIndexUnique(TCustomXi* AXi, TIndexComparaison_* AIndex,
                       const TProcDoublons& AProcDoublons = nullptr);
// The comparison indexes of the table whose mode procedure is DeclIndexUnique, in hook order.
std::vector<TIndexComparaison_*> GetIndexUniques(const TCustomXi* AXi);
// A uniform index whose first n key fields include the n fields given (a unique one first), or null.
TIndexComparaison_* TrouverIndexSurChamps(const TCustomXi* AXi, std::span<TInfoChamp* const> AChamps);
// A new internal non-unique index over AComparateur, owned by the table.
TIndexComparaisonInterne_* CreerIndexReferencement(TCustomXi* AXi,
                                                   std::unique_ptr<TComparateurChamps> AComparateur);

} // namespace qv
