#pragma once
// The in-memory table: fixed records ("articles") of one record type, addressed by article
// numbers from 1. Freed numbers are reused lowest first; hooks (THookXi) are asked before each
// change, may refuse it, and are told after it; nested lazy transactions back records up
// copy-on-write and journal the slot and hole lists.
//
//   struct TSalle { std::string Nom; int32_t Places = 0; };
//   QV_CHAMPS(TSalle, QV_CHAMP(Nom), QV_CHAMP(Places));
//   TRef<TCustomXi> xi = Creer<TCustomXi>(DescripteurArticle<TSalle>());
//   TSalle s{"B12", 30};
//   uint32_t n = xi->AjouterArticle(&s);        // 1, then 2, 3...
//   TypeTransactionXi t = xi->DebuterTransaction();
//   xi->SupprimerArticle(n);
//   t.Annuler();                                // n is back, same object, same record
//
// Article objects live in block allocators and never move: a record's address stays valid while
// its article exists. The table knows the record type only through its descriptor. One thread at
// a time: nothing here locks.
#include "CommunProduits/base/AllocateurBlocs.h"
#include "CommunProduits/base/ComparateursGlobaux.h"
#include "CommunProduits/base/Exceptions.h"
#include "CommunProduits/base/ObjetInterfacable.h"
#include "CommunProduits/base/ResultatOperationTableau.h"
#include "CommunProduits/data/ArbreB.h"
#include "CommunProduits/data/CollectionsTransactionnelles.h"
#include "CommunProduits/data/EnsembleTrous.h"
#include "CommunProduits/data/InfosChamps.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

namespace qv {

class TCustomXi;
class TIndexCreation_;
class TInfosTransaction;

// Codes of TCustomXi::DerniereErreur.
enum : int32_t {
    cResultatArticleAjoute = 1,
    cResultatSucces = 0,
    cResultatAjoutRefuse = -2,
    cResultatSuppressionAbsent = -3,
    cResultatModificationAbsent = -4,
    cResultatModificationRefusee = -5,
    // A hook refused the deletion; FHookEnErreur names it.
    cResultatSuppressionRefusee = -6,
};

// The header of every article object; the record follows at COffsetContenuArticle.
struct TArticleXi_ {
    // The table transaction that created or backed the article up (see TInfosTransaction).
    int32_t Estampille;
    // 0 in the empty article and in backups.
    uint32_t Numero;
    // In a backup: the live article it belongs to.
    TArticleXi_* Sauvegarde;
};
inline constexpr int32_t COffsetContenuArticle = 16;
static_assert(sizeof(TArticleXi_) == COffsetContenuArticle);

// What a table knows of its record type. Built once per type by DescripteurArticle<T>().
struct TypeDescripteurArticle {
    // Field declarations of the record (QV_CHAMPS), null when it has none.
    const TDescriptionType* TypeInfo = nullptr;
    // The serialiser catalogues' key of the record type.
    const TInfoTypeChamp* InfoTypeChamp = nullptr;
    // The record holds strings, dynamic arrays or references.
    bool Finalisation = false;
    bool Destructeur = false;
    int32_t OffsetContenu = COffsetContenuArticle;
    int32_t TailleContenu = 0;
    // The article class: the header followed by one record.
    const TClasseBrute* ClasseArticle = nullptr;
    // Deep copy between two live records.
    void (*Copier)(const void* ASource, void* ADestination) = nullptr;
    // Transfer of the source's values (strings, arrays) to the destination; the source stays live.
    // Null: the tables copy.
    void (*Deplacer)(void* ASource, void* ADestination) = nullptr;
    // Back to the empty value of the type.
    void (*Vider)(void* AContenu) = nullptr;
    // Construction in raw memory and destruction: C++ records live only once constructed.
    void (*Construire)(void* AContenu) = nullptr;
    void (*Detruire)(void* AContenu) = nullptr;
};

// The article class of record type T.
template <class T> struct TArticle : TArticleXi_ { T Contenu{}; };

template <class T> const TypeDescripteurArticle& DescripteurArticle() {
    static_assert(alignof(T) <= 8, "article cells are aligned on 8 bytes");
    static_assert(std::is_default_constructible_v<T> && std::is_copy_assignable_v<T>);
    // Every article class puts its record at the same place.
    static const TypeDescripteurArticle d = [] {
        TypeDescripteurArticle r;
        r.TypeInfo = DescriptionType<T>();
        r.InfoTypeChamp = &qv::InfoTypeChamp<T>();
        r.Finalisation = !std::is_trivially_copyable_v<T> || !std::is_trivially_destructible_v<T>;
        r.OffsetContenu = detail::OffsetMembre<TArticle<T>>(&TArticle<T>::Contenu);
        r.TailleContenu = static_cast<int32_t>(sizeof(T));
        r.ClasseArticle = &ClasseBrute<TArticle<T>>();
        r.Copier = [](const void* s, void* d) { *static_cast<T*>(d) = *static_cast<const T*>(s); };
        r.Deplacer = [](void* s, void* d) { *static_cast<T*>(d) = std::move(*static_cast<T*>(s)); };
        r.Vider = [](void* c) { *static_cast<T*>(c) = T{}; };
        r.Construire = [](void* c) { ::new (c) T(); };
        r.Detruire = [](void* c) { static_cast<T*>(c)->~T(); };
        return r;
    }();
    return d;
}

// What a hook keeps of itself at the start of a level, handed back at its end.
struct TEtatHook {
    virtual ~TEtatHook() = default;
};

// An observer of one table: asked before each change (false refuses it), told after it, and told
// at each table transaction. Hooks are asked and told in the order they were added.
class THookXi : public TObjetInterfacable {
public:
    explicit THookXi(TCustomXi* AXi) noexcept : FXi(AXi) {}

    TCustomXi* Xi() const noexcept { return FXi; }

    virtual bool AccepteAjout(uint32_t ANumero, const void* AContenu);
    virtual void ApresAjout(uint32_t ANumero);
    virtual bool AccepteModification(uint32_t ANumero, const void* AContenuActuel,
                                     const void* ANouveauContenu);
    virtual void ApresModification(uint32_t ANumero);
    virtual bool AccepteSuppression(std::span<const uint32_t> ANumeros);
    virtual void AvantSuppression(std::span<const uint32_t> ANumeros);
    virtual void ApresSuppression(std::span<const uint32_t> ANumeros);
    virtual void AvantVider();
    // Around a run of about ANombre additions (a reading): a hook may gather its upkeep and do it
    // at the end, as long as everything it answers in between is as if done article by article.
    virtual void DebutAjoutsEnBloc(uint32_t ANombre);
    virtual void FinAjoutsEnBloc();
    // What the hook needs to roll its own state back, or none.
    virtual std::unique_ptr<TEtatHook> DebutTransaction() = 0;
    virtual void AnnulationTransaction(TEtatHook* AEtat) = 0;
    virtual void ValidationTransaction(TEtatHook* AEtat) = 0;
    // Changes ARecord so that this hook would accept it; false when it cannot.
    virtual bool CorrigerArticle(void* AContenu);
    // Names the hook in refusal messages.
    virtual std::string ToString() const;

protected:
    TCustomXi* FXi;
};

// The end of a table level, through the handle that opened it.
struct TypeTransactionXi {
    TCustomXi* Xi = nullptr;

    void Valider();
    void Annuler();
};

// A place in an index while walking it: the rank of the entry returned last, a tree cursor on it,
// the index's change counter when the cursor was taken (the cursor is stale once it differs) and
// the number returned last.
struct TypeEntreeIndex {
    int32_t Position = 0;
    LeafNodeRef Curseur;
    int64_t Compteur = -1;
    uint32_t Numero = 0;
};

// An index: an order over articles, with ranks. Indexes are hooks; the creation index is not in
// the hook list and follows the slots directly.
class TIndexXi : public THookXi {
public:
    using THookXi::THookXi;

    // The first number, 0 when the index is empty; then each next number, 0 at the end.
    virtual uint32_t PremiereEntree(TypeEntreeIndex& AEntree) = 0;
    virtual uint32_t EntreeSuivante(TypeEntreeIndex& AEntree) = 0;
    // 1-based; 0 when out of range.
    virtual uint32_t NumeroDeRang(int32_t ARang) = 0;
    // 0 when the number is not in the index.
    virtual int32_t RangDeNumero(uint32_t ANumero) = 0;
    virtual std::vector<uint32_t> GetNumeros() = 0;
    virtual int32_t NombreEntrees() = 0;

    std::unique_ptr<TEtatHook> DebutTransaction() override { return nullptr; }
    std::string ToString() const override;
    const char* NomClasse() const noexcept override { return "TIndexXi"; }
};

// The present articles in number order, read from the slots and holes.
class TIndexCreation_ final : public TIndexXi {
public:
    using TIndexXi::TIndexXi;

    uint32_t PremiereEntree(TypeEntreeIndex& AEntree) override;
    uint32_t EntreeSuivante(TypeEntreeIndex& AEntree) override;
    uint32_t NumeroDeRang(int32_t ARang) override;
    int32_t RangDeNumero(uint32_t ANumero) override;
    std::vector<uint32_t> GetNumeros() override;
    int32_t NombreEntrees() override;
    void AnnulationTransaction(TEtatHook*) override {}
    void ValidationTransaction(TEtatHook*) override {}
    const char* NomClasse() const noexcept override { return "TIndexCreation_"; }
};

// The slots: one article reference per slot position, null for a free slot.
class TListeArticlesXi final : public TCollection_Transactionnelle<TArticleXi_*> {
protected:
    void ApplyOp(TypeGenreRollback AGenre, void* APayload) override { AppliquerOpElement(AGenre, APayload); }
};

// The scalar state a level's snapshot keeps. Derived tables that keep counters of their own
// derive it and extend CreerCopie, CopierEtat and RestaurerEtat.
struct TCopieXi {
    virtual ~TCopieXi() = default;
    TInfosTransaction* Transaction = nullptr;
    uint32_t DebutsEnAttente = 0;
    uint32_t NombreArticles = 0;
    uint32_t TranslationNum = 0;
};

// The records of one materialised level. Stamps: base + 1 created in this level, base + 2
// backed up in it; the base is 4 for an outermost level and grows by 4 per nesting.
class TInfosTransaction {
public:
    TInfosTransaction(std::unique_ptr<TCopieXi> ACopie, int32_t ABase) noexcept
        : Copie(std::move(ACopie)), Base(ABase) {}

    void MarquerCree(TArticleXi_* AArticle);
    void MarquerSauvegarde(TArticleXi_* AArticle, TArticleXi_* ASauvegarde);
    bool EstCree(const TArticleXi_* AArticle) const noexcept { return AArticle->Estampille == Base + 1; }
    bool EstCreeOuSauvegarde(const TArticleXi_* AArticle) const noexcept {
        return AArticle->Estampille == Base + 1 || AArticle->Estampille == Base + 2;
    }

    std::unique_ptr<TCopieXi> Copie;
    // Saved states of the hooks, by position in the table's hook list.
    std::vector<std::unique_ptr<TEtatHook>> EtatsHooks;
    int32_t Base;
    std::vector<TArticleXi_*> Sauvegardes;
    std::vector<TArticleXi_*> Crees;
    std::vector<TArticleXi_*> Supprimes;
};

class TCustomXi : public TXiVue {
public:
    explicit TCustomXi(const TypeDescripteurArticle& ADescripteur);
    ~TCustomXi() override;

    const char* NomClasse() const noexcept override { return "TCustomXi"; }

    // ---- Changes ----
    // The new number, or 0 when a hook refused (DerniereErreur -2, HookEnErreur).
    uint32_t AjouterArticle(const void* AContenu);
    // The same, the article taking AContenu's values instead of a copy once the hooks accepted:
    // for a scratch record dropped afterwards (left live, its values unspecified).
    uint32_t AjouterArticleDeplace(void* AContenu);
    virtual bool ModifierArticle(uint32_t ANumero, const void* AContenu);
    // TCustomXi::ModifierArticle, the article taking AContenu's values instead of a copy once the
    // hooks accepted (AContenu: a scratch record, left live, its values unspecified).
    bool ModifierArticleDeplace(uint32_t ANumero, void* AContenu);
    // False with -3 when a number is absent, -6 when a hook refused; nothing is then deleted.
    // A number named twice is deleted once.
    virtual bool SupprimerArticles(std::span<const uint32_t> ANumeros);
    bool SupprimerArticle(uint32_t ANumero) { return SupprimerArticles({&ANumero, 1}); }
    virtual void Vider();
    // Around a run of about ANombre additions: room for them is taken at once and, outside
    // transactions, the hooks may gather their upkeep until TerminerAjoutsEnBloc.
    void DebuterAjoutsEnBloc(uint32_t ANombre);
    void TerminerAjoutsEnBloc();

    // ---- Reading ----
    // Copies the record into ABuffer (a live record); false with the empty record when absent.
    bool LireArticle(uint32_t ANumero, void* ABuffer) const;
    // Absent number: mode 0 null, mode 1 EExceptionArticleInexistant, modes 2 and 3 the empty article.
    TArticleXi_* GetArticleXi(uint32_t ANumero, int32_t AMode = 0) const;
    void* GetPtrContenu(TArticleXi_* AArticle) const noexcept {
        return reinterpret_cast<char*>(AArticle) + FDescripteur.OffsetContenu;
    }
    const void* GetPtrContenu(const TArticleXi_* AArticle) const noexcept {
        return reinterpret_cast<const char*>(AArticle) + FDescripteur.OffsetContenu;
    }
    // The number of the article whose record is at AContenu (an address from GetPtrContenu).
    uint32_t NumeroDArticle(const void* AContenu) const noexcept {
        return reinterpret_cast<const TArticleXi_*>(static_cast<const char*>(AContenu) -
                                                    FDescripteur.OffsetContenu)
            ->Numero;
    }
    static void* GetPtrContenuArticle(const TCustomXi* AXi, uint32_t ANumero) noexcept;
    bool ArticleExiste(uint32_t ANumero) const noexcept final;
    bool ArticleExisteOuNul(uint32_t ANumero) const noexcept {
        return ANumero == 0 || ArticleExiste(ANumero);
    }
    static void VerifierArticleExiste(const TCustomXi* AXi, uint32_t ANumero, bool AZeroAutorise);
    static uint32_t NombreArticles(const TCustomXi* AXi) noexcept { return AXi ? AXi->FNombreArticles : 0; }
    uint32_t NombreArticles() const noexcept { return FNombreArticles; }
    uint32_t ProchainNumero() const noexcept;
    // Present numbers, ascending.
    std::vector<uint32_t> GetNumerosArticles() const;
    // The present ones, in the given order, repetitions kept.
    std::vector<uint32_t> FiltrerNumerosExistants(std::span<const uint32_t> ANumeros) const;

    // for (uint32_t n : xi->Numeros()): present numbers ascending, the table read at each step.
    class TEnumerateurNumeros {
    public:
        TEnumerateurNumeros(const TCustomXi* AXi, uint32_t ANumero) noexcept : FXi(AXi), FNumero(ANumero) {}
        uint32_t operator*() const noexcept { return FNumero; }
        TEnumerateurNumeros& operator++() noexcept;
        bool operator!=(const TEnumerateurNumeros& A) const noexcept { return FNumero != A.FNumero; }

    private:
        const TCustomXi* FXi;
        uint32_t FNumero;
    };
    struct TNumeros {
        const TCustomXi* Xi;
        TEnumerateurNumeros begin() const noexcept;
        TEnumerateurNumeros end() const noexcept { return {Xi, 0}; }
    };
    TNumeros Numeros() const noexcept { return {this}; }

    // ---- Hooks ----
    // The table holds a reference to the hook from then on and frees it when it lets it go; a hook
    // that registers itself in its constructor must do it last.
    void AjouterHook(THookXi* AHook);
    // Removes its last occurrence.
    void RetirerHook(THookXi* AHook);
    int32_t NombreHooks() const noexcept { return static_cast<int32_t>(FHooks.size()); }
    THookXi* Hook(int32_t AIndice) const noexcept { return FHooks[static_cast<size_t>(AIndice)].Get(); }
    // The hooks that would refuse AContenu under ProchainNumero; nothing changes.
    std::vector<THookXi*> HooksRefusantAjout(const void* AContenu) const;
    THookXi* HookEnErreur() const noexcept { return FHookEnErreur; }
    int32_t DerniereErreur() const noexcept { return FDerniereErreur; }
    TIndexCreation_* IndexCreation() const noexcept { return FIndexCreation.Get(); }

    // ---- Transactions ----
    TypeTransactionXi DebuterTransaction();
    virtual void ValiderTransaction();
    virtual void AnnulerTransaction();
    bool TransactionOuverte() const noexcept { return FDebutsEnAttente > 0 || FTransaction != nullptr; }
    TInfosTransaction* TransactionCourante() const noexcept { return FTransaction; }
    uint32_t DebutsEnAttente() const noexcept { return FDebutsEnAttente; }

    // ---- Policy questions for the layers above ----
    virtual bool AutoriseModification(uint32_t ANumero);
    virtual bool AutoriseSuppression(uint32_t ANumero);
    virtual bool AutoriseCreation();

    // ---- Records ----
    virtual void InitialiserContenu(void* AContenu);
    // Validates the first fields of AChamps (up to AIndiceMax, cut to AMaximum when it is between
    // 1 and their count) on AContenu.
    virtual bool VerifierValeursChamps(const void* AContenu, std::span<TInfoChamp* const> AChamps,
                                       int32_t AIndiceMax, int32_t AMaximum);
    // A live scratch record (empty), and its return.
    void* AllouerArticle(bool AZero = true);
    void LibererArticle(void* AContenu, bool AVider = true) noexcept;
    void CopierContenu(const void* ASource, void* ADestination) const {
        FDescripteur.Copier(ASource, ADestination);
    }
    void ViderContenu(void* AContenu) const { FDescripteur.Vider(AContenu); }
    const TypeDescripteurArticle& Descripteur() const noexcept { return FDescripteur; }
    const TArticleXi_* ArticleVideXi() const noexcept { return FArticleVide; }

    // ---- Fields ----
    // EExceptionErreurCreationIndex when the record type declares no fields.
    const TInfosChamps& GetInfosChamps() const;
    std::vector<std::string> GetNomsChamps() const;
    std::unique_ptr<TComparateurChamps> CreerComparateurChamps(const std::vector<std::string>& AChamps) const;
    const std::vector<TDescriptionChamp>& GetChampsRtti() const;
    TSerialiseur_ GetSerialiseur() const;

    // ---- Sorting numbers ----
    using TComparaisonContenus = std::function<int32_t(const void* A, const void* B)>;
    using TFiltreArticle = std::function<bool(uint32_t ANumero, const void* AContenu)>;
    // The present numbers accepted by AFiltre (when given), sorted stably by AComparaison, ties in
    // number order; with ASansRepetition a number equal to the one before it is dropped.
    std::vector<uint32_t> TrierNumerosParComparateur(std::span<const uint32_t> ANumeros,
                                                     const TComparaisonContenus& AComparaison,
                                                     const TFiltreArticle& AFiltre = nullptr,
                                                     bool ASansRepetition = false) const;

    // ---- Number offset ----
    static uint32_t CompteurDecalageNumeros() noexcept;
    static void SetCompteurDecalageNumeros(uint32_t AValeur) noexcept;
    uint32_t TranslationNum() const noexcept { return FTranslationNum; }

    // ---- Internals the indexes read ----
    const TListeArticlesXi& Items() const noexcept { return FItems; }
    const TEnsembleTrous& TableauTrous() const noexcept { return FTableauTrous; }
    // Slot positions in use or free below the end: count + holes.
    uint32_t NombreEmplacements() const noexcept {
        return FNombreArticles + static_cast<uint32_t>(FTableauTrous.Count());
    }

protected:
    // The snapshot of a level: derived tables give their own copy class.
    virtual std::unique_ptr<TCopieXi> CreerCopie() const { return std::make_unique<TCopieXi>(); }
    virtual void CopierEtat(TCopieXi& ACopie) const;
    virtual void RestaurerEtat(const TCopieXi& ACopie);

    // Takes the snapshot of the pending levels at the first change.
    void Materialiser();

private:
    uint32_t Ajouter(const void* AContenu, bool ADeplacer);
    bool Modifier(uint32_t ANumero, const void* AContenu, bool ADeplacer);
    TArticleXi_* ArticlePresent(uint32_t ANumero) const noexcept;
    void LibererOuGarder(TArticleXi_* AArticle);
    void LibererArticleXi(TArticleXi_* AArticle) noexcept { FAllocArticles.DetruireObjet(AArticle); }
    void SupprimerDesCrees(TInfosTransaction& ATransaction, TArticleXi_* AArticle) noexcept;
    void ValiderInfos(TInfosTransaction& AT, TInfosTransaction* AEnglobante);

    uint32_t FTranslationNum = 0;
    TInfosTransaction* FTransaction = nullptr;
    TAllocateurRawObjects FAllocBackups;
    TAllocateurRawObjects FAllocArticles;
    TAllocateurParBloc FAllocTmp;
    const TypeDescripteurArticle& FDescripteur;
    uint32_t FNombreArticles = 0;
    std::vector<TRef<THookXi>> FHooks;
    TListeArticlesXi FItems;
    TArticleXi_* FArticleVide = nullptr;
    TEnsembleTrous FTableauTrous;
    mutable std::unique_ptr<TInfosChamps> FInfosChamps;
    TRef<TIndexCreation_> FIndexCreation;
    THookXi* FHookEnErreur = nullptr;
    uint32_t FDebutsEnAttente = 0;
    int32_t FDerniereErreur = 0;

    friend class TIndexCreation_;
};

// Texts that describe a table in traces.
class TDbgXi {
public:
    static std::vector<std::string> TestNumeroArticle(const TCustomXi* AXi, uint32_t ANumero);
    static void* DebugGetPtrContenuArticle(const TCustomXi* AXi, uint32_t ANumero,
                                           std::vector<std::string>& ALignes);
    static std::vector<std::string>
    TraceContenu(const TCustomXi* AXi, const std::function<std::string(const void*)>& ATexteContenu);
    // For a debugger: the field names, and the numbers and field values of ANombre articles from
    // rank ARang of AIndex (the creation index when null), as ";"-terminated lists.
    static std::string NomsChamps(const TCustomXi* AXi);
    static std::string ContenuArticles(TCustomXi* AXi, TIndexXi* AIndex, int32_t ARang, int32_t ANombre);
};

} // namespace qv
