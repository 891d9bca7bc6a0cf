#pragma once
// Derived data kept in a table's records or beside it:
// - a sort field (TChampTri) holds in a 32-bit integer field of every record the article's rank
//   (1..n) in the order of a comparison; TChampTriAvecParente orders records that form a tree
//   through a parent field depth first;
// - a computed Boolean field (TCalculChampBool) holds in a Boolean field a value computed from the
//   record; TCalculChampBoolAvecParente computes parents before their children;
// - a number set (TEnsembleNumerosArticles) holds article numbers of one table and follows its
//   deletions, emptying and transactions;
// - TDomainePar<T> gathers a set of weeks per key.
//
// Sort and computed fields write through ModifierArticle, so hooks, indexes and transactions see
// their writes like any other; a write a hook refuses is skipped silently.
//
//   TRef<IChampTri> tri = TChampTri::Creer(xi, xi->GetInfosChamps().GetInfoChamp("Rang"),
//       [](const void* A, const void* B) { return Comparer(*(const T*)A, *(const T*)B); });
//   tri->MettreAJour(); // checks the order in one pass, rewrites only when it is wrong
#include "CommunProduits/base/Domaine.h"
#include "CommunProduits/base/Ensembles.h"
#include "CommunProduits/base/ObjetInterfacable.h"
#include "CommunProduits/data/CollectionsTransactionnelles.h"
#include "CommunProduits/data/InfosChamps.h"
#include "CommunProduits/data/TableXi.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

namespace qv {

// ---- Sort fields ----

struct IChampTri : virtual IInterface {
    QV_INTERFACE("{B2AA5DAD-EEF1-4960-BDFF-1587D550BBC6}");
    // Brings the sort field of every article up to date.
    virtual void MettreAJour() = 0;
};

// Holds its table without owning it: the table must outlive it.
class TChampTri : public TImplemente<TObjetInterfacable, IChampTri> {
public:
    using TComparaison = TCustomXi::TComparaisonContenus;

    // AChampTri: a 32-bit integer field of the table's records. EArgumentException for a missing
    // table, field or comparison, or a field of another type.
    static TRef<IChampTri> Creer(TCustomXi* AXi, const TInfoChamp* AChampTri, TComparaison AComparaison);

    TChampTri(TCustomXi* AXi, const TInfoChamp* AChampTri, TComparaison AComparaison);

    void MettreAJour() override;
    const char* NomClasse() const noexcept override { return "TChampTri"; }

protected:
    int32_t ValeurTri(uint32_t ANumero) const noexcept;

    TCustomXi* FXi;
    int32_t FOffsetTri;
    TComparaison FComparaison;
    // The numbers in their last computed order.
    std::vector<uint32_t> FNumeros;
};

// Records that form a tree through a parent field (number of the parent article, 0 for a root; an
// article that is its own parent counts as a root): each article after its ancestors, siblings
// in the caller's order, then by number.
class TChampTriAvecParente : public TChampTri {
public:
    // AChampParent: a 32-bit unsigned field.
    static TRef<IChampTri> Creer(TCustomXi* AXi, const TInfoChamp* AChampTri, const TInfoChamp* AChampParent,
                                 TComparaison AComparaison);

    TChampTriAvecParente(TCustomXi* AXi, const TInfoChamp* AChampTri, const TInfoChamp* AChampParent,
                         TComparaison AComparaison);

    void MettreAJour() override;
    const char* NomClasse() const noexcept override { return "TChampTriAvecParente"; }

private:
    int32_t ComparerArbre(const void* AX, const void* AY);
    // AChaine receives ANumero then its ancestors; true when AAncetre is met among them.
    bool ConstruireChaine(uint32_t ANumero, uint32_t AAncetre, TypeListe<uint32_t>& AChaine);

    TComparaison FComparaisonAppelant;
    int32_t FOffsetParent;
    TypeListe<uint32_t> FChaineX;
    TypeListe<uint32_t> FChaineY;
    // Per slot, the chain that last went through it: a cycle of parent links stops the chain
    // instead of looping.
    std::vector<uint32_t> FMarques;
    uint32_t FMarqueCourante = 0;
};

// ---- Computed Boolean fields ----

struct IMajChampBool : virtual IInterface {
    QV_INTERFACE("{E91F686F-54AF-44E2-A6E2-406450699C37}");
    // Brings the Boolean field of every article up to date.
    virtual void MettreAJour() = 0;
};

// Holds its table without owning it: the table must outlive it.
class TCalculChampBool : public TImplemente<TObjetInterfacable, IMajChampBool> {
public:
    // Receives the article's number and its live record.
    using TCalcul = std::function<bool(uint32_t ANumero, const void* AContenu)>;

    // AChampBool: a Boolean field. EArgumentException for a missing table, field or computation,
    // or a field of another type.
    static TRef<IMajChampBool> Creer(TCustomXi* AXi, const TInfoChamp* AChampBool, TCalcul ACalcul);

    TCalculChampBool(TCustomXi* AXi, const TInfoChamp* AChampBool, TCalcul ACalcul);

    void MettreAJour() override;
    const char* NomClasse() const noexcept override { return "TCalculChampBool"; }

protected:
    // Computes one present article and writes it back when its value changes.
    void CalculerArticle(uint32_t ANumero);
    void LibererContenuTmp() noexcept;

    TCustomXi* FXi;
    int32_t FOffsetBool;
    TCalcul FCalcul;
    // Taken on first need, released at the end of each update: the table may be gone later.
    void* FContenuTmp = nullptr;
};

// Parents first: a computation may read the value already stored in the parent.
class TCalculChampBoolAvecParente : public TCalculChampBool {
public:
    // AChampParent: a 32-bit unsigned field.
    static TRef<IMajChampBool> Creer(TCustomXi* AXi, const TInfoChamp* AChampBool,
                                     const TInfoChamp* AChampParent, TCalcul ACalcul);

    TCalculChampBoolAvecParente(TCustomXi* AXi, const TInfoChamp* AChampBool, const TInfoChamp* AChampParent,
                                TCalcul ACalcul);

    void MettreAJour() override;
    const char* NomClasse() const noexcept override { return "TCalculChampBoolAvecParente"; }

private:
    int32_t FOffsetParent;
};

// ---- Number sets ----

class TWrapperCollection;

// Article numbers of one table, chosen by the caller. Numbers leave the set when their articles
// are deleted or the table is emptied, and the set's changes follow the table's transactions.
// The set owns its place among the table's hooks: destroying the set withdraws its keeper. When
// the table goes first, the set is detached: it keeps its numbers and follows nothing any more.
class TEnsembleNumerosArticles : public TEnsemble_Transactionnel {
public:
    // Registers the keeper as the table's last hook. EArgumentException without a table.
    explicit TEnsembleNumerosArticles(TCustomXi* AXi);
    ~TEnsembleNumerosArticles() override;

    // The followed table, null once detached.
    TCustomXi* Xi() const noexcept;
    TWrapperCollection* Gardien() const noexcept { return FGardien; }

private:
    friend class TWrapperCollection;
    // Not counted: the table holds the keeper.
    TWrapperCollection* FGardien = nullptr;
};

// The hook that keeps a number set in step with its table.
class TWrapperCollection : public THookXi {
public:
    // Registers itself with AjouterHook.
    TWrapperCollection(TCustomXi* AXi, TEnsembleNumerosArticles* AEnsemble);
    ~TWrapperCollection() override;

    TEnsembleNumerosArticles* Ensemble() const noexcept { return FEnsemble; }

    void ApresSuppression(std::span<const uint32_t> ANumeros) override;
    void AvantVider() override;
    std::unique_ptr<TEtatHook> DebutTransaction() override;
    void AnnulationTransaction(TEtatHook* AEtat) override;
    void ValidationTransaction(TEtatHook* AEtat) override;
    const char* NomClasse() const noexcept override { return "TWrapperCollection"; }

private:
    friend class TEnsembleNumerosArticles;
    TEnsembleNumerosArticles* FEnsemble;
};

// ---- Domains by key ----

// A set of weeks per key; keys come in the dictionary's own order (no particular order).
template <class T> class TDomainePar {
public:
    using TDictionnaire = std::unordered_map<T, TypeDomaine>;

    explicit TDomainePar(int32_t ACapacite = 0) {
        if (ACapacite > 0)
            FDictionnaire.reserve(static_cast<size_t>(ACapacite));
    }

    // An empty domain is ignored; a known key gets the union of both domains.
    void Ajouter(const T& ACle, TypeDomaine ADomaine) {
        if (ADomaine.EstVide())
            return;
        FDictionnaire[ACle].AjouterDomaine(ADomaine);
    }

    std::vector<T> GetCles() const {
        std::vector<T> r;
        r.reserve(FDictionnaire.size());
        for (const auto& [cle, domaine] : FDictionnaire)
            r.push_back(cle);
        return r;
    }

    // The (key, domain) pairs in the order of GetCles.
    class TEnumerateur {
    public:
        explicit TEnumerateur(const TDictionnaire& ADictionnaire) noexcept
            : FCourant(ADictionnaire.begin()), FFin(ADictionnaire.end()) {}
        bool MoveNext() noexcept {
            if (FDebut)
                FDebut = false;
            else if (FCourant != FFin)
                ++FCourant;
            return FCourant != FFin;
        }
        const std::pair<const T, TypeDomaine>& Current() const noexcept { return *FCourant; }

    private:
        typename TDictionnaire::const_iterator FCourant;
        typename TDictionnaire::const_iterator FFin;
        bool FDebut = true;
    };
    TEnumerateur GetEnumerator() const noexcept { return TEnumerateur(FDictionnaire); }
    typename TDictionnaire::const_iterator begin() const noexcept { return FDictionnaire.begin(); }
    typename TDictionnaire::const_iterator end() const noexcept { return FDictionnaire.end(); }

private:
    TDictionnaire FDictionnaire;
};

} // namespace qv
