#pragma once
// The typed client-server table: every data table class of a base derives from it with its record
// type, reads and writes T values through the verified operations, builds typed indexes over named
// fields and declares its references by kind with the kind enumeration itself.
//
//   struct TSalle { uint32_t Ident = 0; std::string Nom; uint32_t Batiment = 0; };
//   QV_CHAMPS(TSalle, QV_CHAMP(Ident), QV_CHAMP(Nom), QV_CHAMP(Batiment));
//   class TXiSalle : public TXiClientServeur<TSalle> {
//       QV_CLASSE_XI(TXiSalle, TXiClientServeur<TSalle>)
//   public:
//       TXiSalle() { FParNom = CreerIndex(true, {"Nom"}); }
//       void DeclarerReferences() override { DeclarerReference("Batiment", FBatiments, true); }
//   };
//   TSalle s{0, "B12"};
//   uint32_t n = salles->Creer(s);          // s.Ident receives the new Ident
//   TSalle lue = salles->GetArticle(n);
#include "CommunProduits/data/Referencements.h"
#include "CommunProduits/data/XiClientServeur.h"
#include "CommunProduits/data/XiType.h"

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

namespace qv {

template <class T> class TXiClientServeur : public TXiClientServeur_, public IXiType<T> {
public:
    using TComparaison = std::function<int32_t(const T& A, const T& B)>;

    explicit TXiClientServeur(TypeModeIndexation AModeIndexParIdent = modeUnique)
        : TXiClientServeur_(DescripteurArticle<T>(), AModeIndexParIdent, &CreerIndexParIdentType),
          FIndexParIdentType(static_cast<TIndexComparaison<T>*>(IndexParIdent())) {}

    static const TInfoClasse& InfoClasse() noexcept {
        static const TInfoClasse info{"TXiClientServeur", &TXiClientServeur_::InfoClasse()};
        return info;
    }
    TClassXiCS ClasseXi() const noexcept override { return &InfoClasse(); }
    const char* NomClasse() const noexcept override { return "TXiClientServeur"; }

    // The typed Ident index (the table's Ident index), null when the table manages no Ident.
    TIndexComparaison<T>* IndexParIdentType() const noexcept { return FIndexParIdentType; }

    // ---- Records ----
    virtual T ArticleVide() const { return T{}; }
    void InitialiserContenu(void* AContenu) override { *static_cast<T*>(AContenu) = ArticleVide(); }

    using TCustomXi::LireArticle;
    // False, with the empty record, when the number is absent.
    bool LireArticle(uint32_t ANumero, T& AContenu) const {
        AContenu = ArticleVide();
        return TCustomXi::LireArticle(ANumero, &AContenu);
    }
    // EExceptionArticleInexistant when the number is absent.
    T GetArticle(uint32_t ANumero) const {
        T r = ArticleVide();
        if (!TCustomXi::LireArticle(ANumero, &r))
            throw EExceptionArticleInexistant(this, ANumero);
        return r;
    }
    // The article object and true; null and false when the number is absent.
    bool TrouverArticle(uint32_t ANumero, TArticle<T>*& AArticle) const {
        AArticle = static_cast<TArticle<T>*>(GetArticleXi(ANumero, 0));
        return AArticle != nullptr;
    }
    static bool EstArticleNil(const TArticle<T>* AArticle) noexcept { return AArticle == nullptr; }

    TArticle<T>* GetArticleXiType(uint32_t ANumero, int32_t AMode = 0) override {
        return static_cast<TArticle<T>*>(GetArticleXi(ANumero, AMode));
    }
    // The present articles in number order.
    TIterateurIndexXiType<T> GetEnumerator() override { return TIterateurIndexXiType<T>(IndexCreation()); }

    // ---- Verified write operations ----
    using TXiClientServeur_::Creer;
    using TXiClientServeur_::Modifier;
    // AContenu receives the new Ident.
    uint32_t Creer(T& AContenu) { return TXiClientServeur_::Creer(&AContenu); }
    void Modifier(uint32_t ANumero, const T& AContenu) { TXiClientServeur_::Modifier(ANumero, &AContenu); }

    // ---- Indexes ----
    // A comparison index over the named fields ("!" descending, "^" text without case or accents),
    // restricted by a Boolean field when AChampFiltre names one ("!Champ": the articles where it is
    // false). The table owns it. EExceptionErreurCreationIndex for an unknown field.
    TIndexComparaison<T>* CreerIndex(bool AUnique, const std::vector<std::string>& AChamps,
                                     const std::string& AChampFiltre = {}) {
        TModeIndexAdapte mode = CreerModeIndex(this, AChampFiltre, AUnique);
        return new TIndexComparaison<T>(this, CreerComparateurChamps(AChamps), std::move(mode.ProcMode),
                                        std::move(mode.ObjetMode));
    }
    // The same with the table class's own mode procedure.
    TIndexComparaison<T>* CreerIndexAvecMode(TProcModeIndexType<T> AMode,
                                             const std::vector<std::string>& AChamps) {
        TModeIndexAdapte mode = AdapterModeIndex<T>(this, std::move(AMode));
        return new TIndexComparaison<T>(this, CreerComparateurChamps(AChamps), std::move(mode.ProcMode),
                                        std::move(mode.ObjetMode));
    }

    // ---- Sort fields ----
    // EArgumentException for a field that is not there.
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

    // ---- References by kind ----
    using TXiClientServeur_::DeclarerGenresAutorises;
    using TXiClientServeur_::DeclarerReferenceParGenre;
    template <class TGenre>
    void DeclarerReferenceParGenre(const std::string& AChamp, const std::string& AChampGenre,
                                   bool ANullAutorise) {
        static_assert(std::is_enum_v<TGenre> && sizeof(TGenre) == 1, "a kind is a one-byte enumeration");
        TXiClientServeur_::DeclarerReferenceParGenre(InfoType<TGenre>(), AChamp, AChampGenre, ANullAutorise);
    }
    template <class TGenre>
    void DeclarerGenresAutorises(const std::string& AChamp, std::span<const TGenre> AGenres) {
        static_assert(std::is_enum_v<TGenre> && sizeof(TGenre) == 1, "a kind is a one-byte enumeration");
        std::vector<uint8_t> genres;
        genres.reserve(AGenres.size());
        for (TGenre g : AGenres)
            genres.push_back(static_cast<uint8_t>(g));
        TXiClientServeur_::DeclarerGenresAutorises(AChamp, genres);
    }
    template <class TGenre>
    void DeclarerGenresAutorises(const std::string& AChamp, std::initializer_list<TGenre> AGenres) {
        DeclarerGenresAutorises<TGenre>(AChamp, std::span<const TGenre>(AGenres.begin(), AGenres.size()));
    }

protected:
    static TComparaisonContenus Contenus(TComparaison AComparaison) {
        return [f = std::move(AComparaison)](const void* A, const void* B) {
            return f(*static_cast<const T*>(A), *static_cast<const T*>(B));
        };
    }

private:
    // Runs inside the base constructor: only the untyped part of the table may be used.
    static TIndexComparaison_* CreerIndexParIdentType(TXiClientServeur_* AXi, bool AUnique) {
        return CreerIndexParIdentDe<TIndexComparaison<T>>(AXi, AUnique);
    }

    TIndexComparaison<T>* FIndexParIdentType;
};

} // namespace qv
