#pragma once
// Typed tables: TXi<T> gives a table its record type, so that callers add, read and change T
// values, create typed indexes and sort fields, and walk the table with typed cursors.
//
//   struct TCours { std::string Matiere; int32_t Duree = 0; int32_t Rang = 0; };
//   QV_CHAMPS(TCours, QV_CHAMP(Matiere), QV_CHAMP(Duree), QV_CHAMP(Rang));
//   TRef<TXi<TCours>> xi = Creer<TXi<TCours>>();
//   auto* parMatiere = xi->CreerIndex(true, &TCours::Matiere);
//   auto* parDuree = xi->CreerIndex(false, [](const TCours& A, const TCours& B) {
//       return A.Duree - B.Duree; });    // any order, without key prefixes
//   xi->Ajouter({"Chimie", 2});
//   for (auto c = xi->GetEnumerator(); c.MoveNext();)
//       Utiliser(c.Numero(), c.Courant());
#include "CommunProduits/data/ChampsCalcules.h"
#include "CommunProduits/data/IndexXi.h"
#include "CommunProduits/data/TableXi.h"

#include <cstdint>
#include <functional>
#include <string>
#include <utility>

namespace qv {

// A cursor over an index of a typed table; the current article object is kept with it.
template <class T> struct TIterateurIndexXiType : TIterateurIndexXi {
    // The current article, or the table's empty article when its number is absent.
    TArticle<T>* ArticleCourant = nullptr;

    TIterateurIndexXiType() = default;
    explicit TIterateurIndexXiType(TIndexXi* AIndex) : TIterateurIndexXi(AIndex) {}

    bool MoveNext() {
        const bool r = TIterateurIndexXi::MoveNext();
        ArticleCourant = r ? static_cast<TArticle<T>*>(Xi->GetArticleXi(Entree.Numero, 2)) : nullptr;
        return r;
    }
    // MoveNext, then the current record copied into AContenu (reset first).
    bool Suivant(T& AContenu) {
        AContenu = T{};
        if (!MoveNext())
            return false;
        AContenu = ArticleCourant->Contenu;
        return true;
    }
    uint32_t Numero() const noexcept { return Courant(); }
    // Valid after MoveNext answered true.
    const T& ContenuArticle() const noexcept { return ArticleCourant->Contenu; }
};

// The typed view of a table.
template <class T> class IXiType {
public:
    virtual TIterateurIndexXiType<T> GetEnumerator() = 0;
    virtual TArticle<T>* GetArticleXiType(uint32_t ANumero, int32_t AMode) = 0;

protected:
    ~IXiType() = default;
};

// A comparison index of a typed table.
template <class T> class TIndexComparaison : public TIndexComparaison_ {
public:
    using TIndexComparaison_::TIndexComparaison_;

    std::vector<uint32_t> ChercherNumeros(const T& ACle, int32_t ANiveau = 0) {
        return TIndexComparaison_::ChercherNumeros(&ACle, ANiveau);
    }
    uint32_t ChercherNumero(const T& ACle, int32_t ANiveau = 0) {
        return TIndexComparaison_::ChercherNumero(&ACle, ANiveau);
    }
    // A cursor on the first article whose key equals ACle at ANiveau, with no current article yet.
    TIterateurIndexXiType<T> InitialiserCurseur(const T& ACle, int32_t ANiveau = 0) {
        TIterateurIndexXiType<T> c;
        c.InitialiserSurCle(this, &ACle, ANiveau);
        return c;
    }
    const char* NomClasse() const noexcept override { return "TIndexComparaison"; }
};

template <class T> class TXi : public TCustomXi, public IXiType<T> {
public:
    using TComparaison = std::function<int32_t(const T& A, const T& B)>;

    TXi() : TCustomXi(DescripteurArticle<T>()) {}

    const char* NomClasse() const noexcept override { return "TXi"; }

    // The new number, 0 when a hook refused.
    uint32_t Ajouter(const T& AContenu) { return AjouterArticle(&AContenu); }
    // False, with the empty record, when the number is absent.
    bool Lire(uint32_t ANumero, T& AContenu) const {
        AContenu = T{};
        return LireArticle(ANumero, &AContenu);
    }
    // EExceptionArticleInexistant when the number is absent.
    T GetArticle(uint32_t ANumero) const {
        T r{};
        if (!LireArticle(ANumero, &r))
            throw EExceptionArticleInexistant(this, ANumero);
        return r;
    }
    bool Modifier(uint32_t ANumero, const T& AContenu) { return ModifierArticle(ANumero, &AContenu); }

    TArticle<T>* GetArticleXiType(uint32_t ANumero, int32_t AMode = 0) override {
        return static_cast<TArticle<T>*>(GetArticleXi(ANumero, AMode));
    }
    // The present articles in number order.
    TIterateurIndexXiType<T> GetEnumerator() override { return TIterateurIndexXiType<T>(IndexCreation()); }

    // A comparison index over the whole table; the table owns it.
    TIndexComparaison<T>* CreerIndex(bool AUnique, TComparaison AComparaison) {
        TComparateurAdapte c;
        if constexpr (sizeof(T) <= 4) {
            c = AdapterComparateur<T>(
                this, [f = std::move(AComparaison)](const T& A, const T& B, int32_t) { return f(A, B); });
        } else {
            // One call layer fewer on the tree's hot path.
            c.Comparaison = [f = std::move(AComparaison)](const void* A, const void* B, int32_t) {
                return f(*static_cast<const T*>(A), *static_cast<const T*>(B));
            };
        }
        return new TIndexComparaison<T>(this, std::vector<TInfoChamp*>{}, std::move(c.Comparaison),
                                        std::move(c.Adaptateur), ModeIndexDeclare(AUnique));
    }

    // A comparison index on members of the record, compared in their natural order (texts byte by
    // byte) in the order given; level k compares the first k members. A first member that is a
    // text, an integer or an enumeration gives the tree its key prefixes:
    //   xi->CreerIndex(true, &TCours::Matiere);
    //   xi->CreerIndex(false, &TCours::Duree, &TCours::Rang);
    template <class U = T, class... M>
        requires std::is_same_v<U, T>
    TIndexComparaison<T>* CreerIndex(bool AUnique, M U::*... AMembres) {
        static_assert(sizeof...(M) > 0, "an index needs at least one key member");
        TComparateurContenu_ comparaison = [... m = AMembres](const void* A, const void* B, int32_t ANiveau) {
            const T& a = *static_cast<const T*>(A);
            const T& b = *static_cast<const T*>(B);
            // Up to the first difference, over ANiveau members (all when ANiveau <= 0).
            int32_t r = 0;
            int32_t restants = ANiveau > 0 ? ANiveau : static_cast<int32_t>(sizeof...(M));
            (void)((restants-- > 0 && (r = detail::ComparerMembre(a.*m, b.*m)) == 0) && ...);
            return r;
        };
        return new TIndexComparaison<T>(this, ChampsDesMembres(AMembres...), std::move(comparaison), nullptr,
                                        ModeIndexDeclare(AUnique), nullptr, PrefixeDuPremier(AMembres...));
    }

    virtual T ArticleVide() const { return T{}; }
    void InitialiserContenu(void* AContenu) override { *static_cast<T*>(AContenu) = ArticleVide(); }

    // Sort fields by field name (EArgumentException for a field that is not there).
    virtual TRef<IChampTri> CreerChampTri(const std::string& AChampTri, TComparaison AComparaison) {
        return TChampTri::Creer(this, GetInfosChamps().GetInfoChamp(AChampTri),
                                Contenus(std::move(AComparaison)));
    }
    virtual TRef<IChampTri> CreerChampTriAvecParente(const std::string& AChampTri,
                                                     const std::string& AChampParent,
                                                     TComparaison AComparaison) {
        const TInfosChamps& infos = GetInfosChamps();
        return TChampTriAvecParente::Creer(this, infos.GetInfoChamp(AChampTri),
                                           infos.GetInfoChamp(AChampParent),
                                           Contenus(std::move(AComparaison)));
    }

protected:
    // The field descriptions of the members, none when one of them is not described.
    template <class U, class... M> std::vector<TInfoChamp*> ChampsDesMembres(M U::*... AMembres) const {
        std::vector<TInfoChamp*> r;
        const std::vector<TInfoChamp*> champs = GetInfosChamps().GetListeChamps();
        const auto trouver = [&](int32_t AOffset, auto AType) {
            using V = typename decltype(AType)::type;
            for (TInfoChamp* c : champs)
                if (c && !c->Parent() && c->Offset() == AOffset && c->template EstDeType<V>()) {
                    r.push_back(c);
                    return true;
                }
            return false;
        };
        if (!(trouver(detail::OffsetMembre<U>(AMembres), std::type_identity<M>{}) && ...))
            r.clear();
        return r;
    }
    template <class U, class M, class... Autres> static TPrefixeCle PrefixeDuPremier(M U::*APremier, Autres U::*...) {
        if constexpr (detail::CMembrePrefixable<M>)
            return {&detail::PrefixeMembre<M>, detail::OffsetMembre<U>(APremier), &detail::PrefixeMembreExact<M>,
                    sizeof...(Autres) == 0};
        else
            return {};
    }

    static TComparaisonContenus Contenus(TComparaison AComparaison) {
        return [f = std::move(AComparaison)](const void* A, const void* B) {
            return f(*static_cast<const T*>(A), *static_cast<const T*>(B));
        };
    }
};

// An object that presents a table (a display list) hands it out.
struct IGetCustomXi : virtual IInterface {
    QV_INTERFACE("{2DF82A22-A2F4-48CC-B970-E753C431CCCA}");
    virtual TCustomXi* GetCustomXi() = 0;
};

} // namespace qv
