#include "CommunProduits/data/TableXi.h"

#include "CommunProduits/base/OptionsDynamiques.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

using namespace qv;

namespace essai_table {

struct TSalle {
    std::string Nom;
    int32_t Places = 0;
};
QV_CHAMPS(TSalle, QV_CHAMP(Nom), QV_CHAMP(Places));

} // namespace essai_table

using essai_table::TSalle;

namespace {

// Long enough to live on the heap: a record read after its release shows under the sanitizers.
std::string Long(const std::string& ANom) {
    return ANom + " - un nom bien plus long que le tampon court";
}

TRef<TCustomXi> NouvelleTable() {
    return Creer<TCustomXi>(DescripteurArticle<TSalle>());
}

uint32_t Ajouter(TCustomXi& AXi, const std::string& ANom, int32_t APlaces = 0) {
    TSalle s{ANom, APlaces};
    return AXi.AjouterArticle(&s);
}

std::string Nom(const TCustomXi& AXi, uint32_t ANumero) {
    TSalle s;
    return AXi.LireArticle(ANumero, &s) ? s.Nom : "<absent>";
}

bool Modifier(TCustomXi& AXi, uint32_t ANumero, const std::string& ANom) {
    TSalle s{ANom, 0};
    return AXi.ModifierArticle(ANumero, &s);
}

// A table holding articles 1 to N named "1".."N".
TRef<TCustomXi> TableDe(int ANombre) {
    TRef<TCustomXi> xi = NouvelleTable();
    for (int i = 1; i <= ANombre; ++i)
        EXPECT_EQ(Ajouter(*xi, std::to_string(i)), static_cast<uint32_t>(i));
    return xi;
}

// Writes down every call, optionally refusing one kind of change.
class THookJournal : public THookXi {
public:
    struct TEtat : TEtatHook {
        int Id;
        explicit TEtat(int AId) : Id(AId) {}
    };

    THookJournal(TCustomXi* AXi, std::vector<std::string>& AJournal, std::string ANom)
        : THookXi(AXi), FJournal(AJournal), FNom(std::move(ANom)) {}

    bool AccepteAjout(uint32_t ANumero, const void* AContenu) override {
        Noter("AccepteAjout " + std::to_string(ANumero) + " " + static_cast<const TSalle*>(AContenu)->Nom);
        return !RefuseAjout;
    }
    void ApresAjout(uint32_t ANumero) override { Noter("ApresAjout " + std::to_string(ANumero)); }
    bool AccepteModification(uint32_t ANumero, const void* AActuel, const void* ANouveau) override {
        Noter("AccepteModification " + std::to_string(ANumero) + " " +
              static_cast<const TSalle*>(AActuel)->Nom + ">" + static_cast<const TSalle*>(ANouveau)->Nom);
        return !RefuseModification;
    }
    void ApresModification(uint32_t ANumero) override {
        Noter("ApresModification " + std::to_string(ANumero));
    }
    bool AccepteSuppression(std::span<const uint32_t> ANumeros) override {
        Noter("AccepteSuppression" + Liste(ANumeros));
        return !RefuseSuppression;
    }
    void AvantSuppression(std::span<const uint32_t> ANumeros) override {
        Noter("AvantSuppression" + Liste(ANumeros));
    }
    void ApresSuppression(std::span<const uint32_t> ANumeros) override {
        Noter("ApresSuppression" + Liste(ANumeros));
    }
    void AvantVider() override { Noter("AvantVider"); }
    std::unique_ptr<TEtatHook> DebutTransaction() override {
        Noter("DebutTransaction");
        return std::make_unique<TEtat>(++FCompteur);
    }
    void AnnulationTransaction(TEtatHook* AEtat) override {
        Noter("AnnulationTransaction " + std::to_string(static_cast<TEtat*>(AEtat)->Id));
        // Reads every record the table still shows: none may be released yet.
        for (uint32_t n = 1; n <= FXi->NombreEmplacements(); ++n)
            if (const void* c = TCustomXi::GetPtrContenuArticle(FXi, n))
                Lus += static_cast<const TSalle*>(c)->Nom.size();
    }
    void ValidationTransaction(TEtatHook* AEtat) override {
        Noter("ValidationTransaction " + std::to_string(static_cast<TEtat*>(AEtat)->Id));
    }
    std::string ToString() const override { return FNom; }

    bool RefuseAjout = false, RefuseModification = false, RefuseSuppression = false;
    size_t Lus = 0;

private:
    static std::string Liste(std::span<const uint32_t> ANumeros) {
        std::string r;
        for (uint32_t n : ANumeros)
            r += " " + std::to_string(n);
        return r;
    }
    void Noter(const std::string& ATexte) { FJournal.push_back(FNom + "." + ATexte); }

    std::vector<std::string>& FJournal;
    std::string FNom;
    int FCompteur = 0;
};

} // namespace

// ---- Numbers ----

TEST(TableXi, NumerotationEtReutilisationDesTrous) {
    struct TCas {
        const char* Nom;
        std::vector<std::vector<uint32_t>> Suppressions; // calls, in order, on articles 1 to 5
        std::vector<uint32_t> Suivants;                  // numbers of the next additions
    };
    const TCas cas[] = {
        {"milieu", {{2}}, {2, 6}},
        {"dernier seul", {{5}}, {5, 6}},
        {"4 et 5 en un appel", {{4, 5}}, {4, 5, 6}},
        {"5 et 4 en un appel", {{5, 4}}, {4, 5}},
        {"4 puis 5", {{4}, {5}}, {4, 5}},
        {"3, 5, 4 en un appel", {{3, 5, 4}}, {3, 4, 5, 6}},
        {"1 et 3 puis 5", {{1, 3}, {5}}, {1, 3, 5, 6}},
        {"tout en un appel", {{1, 2, 3, 4, 5}}, {1, 2, 3, 4, 5, 6}},
    };
    for (const TCas& c : cas) {
        SCOPED_TRACE(c.Nom);
        TRef<TCustomXi> xi = TableDe(5);
        size_t supprimes = 0;
        for (const auto& appel : c.Suppressions) {
            EXPECT_TRUE(xi->SupprimerArticles(appel));
            supprimes += appel.size();
        }
        EXPECT_EQ(xi->NombreArticles(), 5 - supprimes);
        for (uint32_t attendu : c.Suivants) {
            EXPECT_EQ(xi->ProchainNumero(), attendu);
            EXPECT_EQ(Ajouter(*xi, "n"), attendu);
        }
    }
}

namespace {

// A record whose copy fails on demand: the addition fails while copying it into the table.
struct TFragile {
    std::string Nom;
    bool Refuser = false;
    TFragile() = default;
    TFragile(std::string ANom, bool ARefuser) : Nom(std::move(ANom)), Refuser(ARefuser) {}
    TFragile(const TFragile&) = default;
    TFragile& operator=(const TFragile& A) {
        if (A.Refuser)
            throw std::runtime_error("copie refusée");
        Nom = A.Nom;
        return *this;
    }
};

} // namespace

// A copy that fails leaves the number free: the next addition takes the same hole and the
// highest article stays whole.
TEST(TableXi, UneCopieEchoueeRendLeNumero) {
    TRef<TCustomXi> xi = Creer<TCustomXi>(DescripteurArticle<TFragile>());
    for (const char* nom : {"1", "2", "3"}) {
        TFragile f{nom, false};
        xi->AjouterArticle(&f);
    }
    ASSERT_TRUE(xi->SupprimerArticle(2));
    const TFragile mauvais{"x", true};
    EXPECT_THROW(xi->AjouterArticle(&mauvais), std::runtime_error);
    EXPECT_EQ(xi->NombreArticles(), 2u);
    EXPECT_EQ(xi->ProchainNumero(), 2u);
    const TFragile bon{"y", false};
    EXPECT_EQ(xi->AjouterArticle(&bon), 2u);
    EXPECT_EQ(xi->AjouterArticle(&bon), 4u);
    for (const auto& [numero, nom] : std::vector<std::pair<uint32_t, std::string>>{{1, "1"}, {2, "y"}, {3, "3"}, {4, "y"}}) {
        TFragile lu;
        ASSERT_TRUE(xi->LireArticle(numero, &lu)) << numero;
        EXPECT_EQ(lu.Nom, nom) << numero;
    }
}

TEST(TableXi, LeDernierEmplacementVideEstRemplaceEtNonAjoute) {
    TRef<TCustomXi> xi = TableDe(3);
    ASSERT_TRUE(xi->SupprimerArticle(3));
    EXPECT_EQ(xi->Items().Count(), 3); // the empty entry stays
    EXPECT_EQ(xi->Items().Items(2), nullptr);
    EXPECT_EQ(Ajouter(*xi, "x"), 3u);
    EXPECT_EQ(xi->Items().Count(), 3);
    EXPECT_EQ(Nom(*xi, 3), "x");
}

TEST(TableXi, ZeroNEstJamaisPresent) {
    TRef<TCustomXi> xi = TableDe(2);
    TSalle s{"sale", 9};
    EXPECT_FALSE(xi->LireArticle(0, &s));
    EXPECT_EQ(s.Nom, "");
    EXPECT_EQ(s.Places, 0);
    EXPECT_FALSE(xi->ArticleExiste(0));
    EXPECT_TRUE(xi->ArticleExisteOuNul(0));
    EXPECT_NO_THROW(TCustomXi::VerifierArticleExiste(xi.Get(), 0, true));
    EXPECT_THROW(TCustomXi::VerifierArticleExiste(xi.Get(), 0, false), EExceptionArticleInexistant);
    EXPECT_THROW(TCustomXi::VerifierArticleExiste(nullptr, 1, true), EExceptionArticleInexistant);
    EXPECT_EQ(TCustomXi::NombreArticles(nullptr), 0u);
    EXPECT_EQ(TCustomXi::GetPtrContenuArticle(nullptr, 1), nullptr);
    EXPECT_EQ(TCustomXi::GetPtrContenuArticle(xi.Get(), 3), nullptr);
}

TEST(TableXi, ArticleInexistantSelonLeMode) {
    TRef<TCustomXi> xi = TableDe(1);
    EXPECT_EQ(xi->GetArticleXi(7, 0), nullptr);
    EXPECT_EQ(xi->GetArticleXi(7, 2), xi->ArticleVideXi());
    EXPECT_EQ(xi->GetArticleXi(7, 3), xi->ArticleVideXi());
    try {
        xi->GetArticleXi(7, 1);
        FAIL();
    } catch (const EExceptionArticleInexistant& e) {
        EXPECT_EQ(e.Numero(), 7u);
        EXPECT_EQ(e.Xi(), xi.Get());
        EXPECT_STREQ(e.what(), "Article inexistant");
    }
    const bool debug = OptionsLibrairies.debug;
    OptionsLibrairies.debug = true;
    EXPECT_STREQ(EExceptionArticleInexistant(xi.Get(), 7).what(), "TCustomXi Article inexistant");
    OptionsLibrairies.debug = debug;
}

TEST(TableXi, DecalageDesNumerosParTable) {
    const TypeOptionDecalage option = OptionsLibrairies.xi.decalagenumeros;
    const uint32_t compteur = TCustomXi::CompteurDecalageNumeros();
    OptionsLibrairies.xi.decalagenumeros = cDecalageFixe;
    TCustomXi::SetCompteurDecalageNumeros(0);
    TRef<TCustomXi> a = NouvelleTable(), b = NouvelleTable();
    EXPECT_EQ(Ajouter(*a, "a"), 11001u);
    EXPECT_EQ(Ajouter(*b, "b"), 12001u);
    // A number of one table is not present in the other.
    EXPECT_FALSE(b->ArticleExiste(11001));
    EXPECT_FALSE(a->ArticleExiste(1));
    TCustomXi::SetCompteurDecalageNumeros(110000);
    TRef<TCustomXi> c = NouvelleTable();
    EXPECT_EQ(Ajouter(*c, "c"), 111001u);
    EXPECT_EQ(c->GetNumerosArticles(), std::vector<uint32_t>{111001});
    ASSERT_TRUE(c->SupprimerArticle(111001));
    EXPECT_EQ(Ajouter(*c, "d"), 111001u);
    // Past 2^30 the counter starts again.
    TCustomXi::SetCompteurDecalageNumeros(0x40000000u);
    EXPECT_EQ(NouvelleTable()->TranslationNum(), 11000u);
    OptionsLibrairies.xi.decalagenumeros = cDecalageAleatoire;
    TCustomXi::SetCompteurDecalageNumeros(0);
    const uint32_t aleatoire = NouvelleTable()->TranslationNum();
    EXPECT_GE(aleatoire, 11000u);
    EXPECT_LE(aleatoire, 11000u + 98 * 1000);
    EXPECT_EQ(aleatoire % 1000, 0u);
    OptionsLibrairies.xi.decalagenumeros = option;
    TCustomXi::SetCompteurDecalageNumeros(compteur);
}

TEST(TableXi, LecturesDesNumeros) {
    TRef<TCustomXi> xi = TableDe(6);
    ASSERT_TRUE(xi->SupprimerArticles(std::vector<uint32_t>{2, 4}));
    EXPECT_EQ(xi->GetNumerosArticles(), (std::vector<uint32_t>{1, 3, 5, 6}));
    std::vector<uint32_t> parcourus;
    for (uint32_t n : xi->Numeros())
        parcourus.push_back(n);
    EXPECT_EQ(parcourus, (std::vector<uint32_t>{1, 3, 5, 6}));
    EXPECT_EQ(xi->FiltrerNumerosExistants(std::vector<uint32_t>{6, 2, 0, 6, 1, 9}),
              (std::vector<uint32_t>{6, 6, 1}));
    EXPECT_TRUE(NouvelleTable()->Numeros().begin() != NouvelleTable()->Numeros().end() ? false : true);
}

TEST(TableXi, IndexDeCreationAvecTrous) {
    TRef<TCustomXi> xi = TableDe(6);
    ASSERT_TRUE(xi->SupprimerArticles(std::vector<uint32_t>{2, 4}));
    TIndexCreation_& index = *xi->IndexCreation();
    const std::pair<int32_t, uint32_t> rangs[] = {{0, 0}, {1, 1}, {2, 3}, {3, 5}, {4, 6}, {5, 0}};
    for (auto [rang, numero] : rangs) {
        EXPECT_EQ(index.NumeroDeRang(rang), numero) << rang;
        if (numero) {
            EXPECT_EQ(index.RangDeNumero(numero), rang);
        }
    }
    EXPECT_EQ(index.RangDeNumero(4), 0);
    EXPECT_EQ(index.RangDeNumero(0), 0);
    TypeEntreeIndex e;
    std::vector<uint32_t> vus;
    for (uint32_t n = index.PremiereEntree(e); n; n = index.EntreeSuivante(e))
        vus.push_back(n);
    EXPECT_EQ(vus, (std::vector<uint32_t>{1, 3, 5, 6}));
}

TEST(TableXi, IndexDeCreationParBisectionAuDelaDeSeptTrous) {
    // Same answers with few and many holes: every odd slot of 40 is a hole.
    TRef<TCustomXi> xi = TableDe(40);
    std::vector<uint32_t> impairs;
    for (uint32_t n = 1; n < 40; n += 2)
        impairs.push_back(n);
    ASSERT_TRUE(xi->SupprimerArticles(impairs));
    ASSERT_EQ(xi->TableauTrous().Count(), 20);
    for (int32_t r = 1; r <= 20; ++r) {
        EXPECT_EQ(xi->IndexCreation()->NumeroDeRang(r), static_cast<uint32_t>(2 * r));
        EXPECT_EQ(xi->IndexCreation()->RangDeNumero(static_cast<uint32_t>(2 * r)), r);
    }
}

// ---- Hooks and refusals ----

TEST(TableXi, LesHooksSontInterrogesPuisAvertisDansLOrdre) {
    std::vector<std::string> j;
    TRef<TCustomXi> xi = TableDe(2);
    xi->AjouterHook(new THookJournal(xi.Get(), j, "A"));
    xi->AjouterHook(new THookJournal(xi.Get(), j, "B"));
    Ajouter(*xi, "c");
    Modifier(*xi, 3, "d");
    xi->SupprimerArticles(std::vector<uint32_t>{1, 3});
    xi->Vider();
    const std::vector<std::string> attendu = {"A.AccepteAjout 3 c",
                                              "B.AccepteAjout 3 c",
                                              "A.ApresAjout 3",
                                              "B.ApresAjout 3",
                                              "A.AccepteModification 3 c>d",
                                              "B.AccepteModification 3 c>d",
                                              "A.ApresModification 3",
                                              "B.ApresModification 3",
                                              "A.AccepteSuppression 1 3",
                                              "B.AccepteSuppression 1 3",
                                              "A.AvantSuppression 1 3",
                                              "B.AvantSuppression 1 3",
                                              "A.ApresSuppression 1 3",
                                              "B.ApresSuppression 1 3",
                                              "A.AvantVider",
                                              "B.AvantVider"};
    EXPECT_EQ(j, attendu);
    j.clear();
    xi->Vider(); // an empty table still tells
    EXPECT_EQ(j, (std::vector<std::string>{"A.AvantVider", "B.AvantVider"}));
}

TEST(TableXi, RefusDesHooks) {
    std::vector<std::string> j;
    TRef<TCustomXi> xi = TableDe(3);
    auto* refus = new THookJournal(xi.Get(), j, "Refus");
    xi->AjouterHook(new THookJournal(xi.Get(), j, "Avant"));
    xi->AjouterHook(refus);
    xi->AjouterHook(new THookJournal(xi.Get(), j, "Apres"));

    refus->RefuseAjout = true;
    EXPECT_EQ(Ajouter(*xi, "x"), 0u);
    EXPECT_EQ(xi->DerniereErreur(), cResultatAjoutRefuse);
    EXPECT_EQ(xi->HookEnErreur(), refus);
    EXPECT_EQ(xi->HookEnErreur()->ToString(), "Refus");
    EXPECT_EQ(xi->NombreArticles(), 3u);
    const TSalle x{"x", 0};
    EXPECT_EQ(xi->HooksRefusantAjout(&x), std::vector<THookXi*>{refus});
    refus->RefuseAjout = false;
    EXPECT_EQ(Ajouter(*xi, "x"), 4u); // the refused number is offered again
    EXPECT_EQ(xi->HookEnErreur(), nullptr);

    refus->RefuseModification = true;
    EXPECT_FALSE(Modifier(*xi, 2, "y"));
    EXPECT_EQ(xi->DerniereErreur(), cResultatModificationRefusee);
    EXPECT_EQ(xi->HookEnErreur(), refus);
    EXPECT_EQ(Nom(*xi, 2), "2");
    EXPECT_FALSE(Modifier(*xi, 9, "y"));
    EXPECT_EQ(xi->DerniereErreur(), cResultatModificationAbsent);

    // A refused deletion deletes nothing and says so.
    refus->RefuseSuppression = true;
    j.clear();
    EXPECT_FALSE(xi->SupprimerArticle(2));
    EXPECT_EQ(xi->DerniereErreur(), cResultatSuppressionRefusee);
    EXPECT_EQ(xi->HookEnErreur(), refus);
    EXPECT_TRUE(xi->ArticleExiste(2));
    EXPECT_EQ(j, (std::vector<std::string>{"Avant.AccepteSuppression 2", "Refus.AccepteSuppression 2"}));
    refus->RefuseSuppression = false;

    // An absent number stops the whole list before any hook is asked.
    j.clear();
    EXPECT_FALSE(xi->SupprimerArticles(std::vector<uint32_t>{1, 9}));
    EXPECT_EQ(xi->DerniereErreur(), cResultatSuppressionAbsent);
    EXPECT_TRUE(j.empty());
    EXPECT_TRUE(xi->ArticleExiste(1));
}

TEST(TableXi, UnNumeroNommeDeuxFoisNEstSupprimeQuUneFois) {
    TRef<TCustomXi> xi = TableDe(4);
    EXPECT_TRUE(xi->SupprimerArticles(std::vector<uint32_t>{2, 3, 2}));
    EXPECT_EQ(xi->NombreArticles(), 2u);
    EXPECT_EQ(xi->GetNumerosArticles(), (std::vector<uint32_t>{1, 4}));
    EXPECT_EQ(Ajouter(*xi, "a"), 2u);
    EXPECT_EQ(Ajouter(*xi, "b"), 3u);
    EXPECT_EQ(Ajouter(*xi, "c"), 5u);
}

TEST(TableXi, UnHookAjoutePendantUnPassageAttendLeSuivant) {
    std::vector<std::string> j;
    TRef<TCustomXi> xi = NouvelleTable();
    struct TAjouteur : THookXi {
        std::vector<std::string>& J;
        TAjouteur(TCustomXi* AXi, std::vector<std::string>& AJ) : THookXi(AXi), J(AJ) {}
        void ApresAjout(uint32_t) override {
            if (FXi->NombreHooks() == 1)
                FXi->AjouterHook(new THookJournal(FXi, J, "Nouveau"));
        }
        std::unique_ptr<TEtatHook> DebutTransaction() override { return nullptr; }
        void AnnulationTransaction(TEtatHook*) override {}
        void ValidationTransaction(TEtatHook*) override {}
    };
    xi->AjouterHook(new TAjouteur(xi.Get(), j));
    Ajouter(*xi, "a");
    EXPECT_TRUE(j.empty());
    Ajouter(*xi, "b");
    EXPECT_EQ(j, (std::vector<std::string>{"Nouveau.AccepteAjout 2 b", "Nouveau.ApresAjout 2"}));
}

// ---- Records ----

TEST(TableXi, LesArticlesNeBougentPas) {
    TRef<TCustomXi> xi = NouvelleTable();
    Ajouter(*xi, Long("premier"));
    const void* adresse = TCustomXi::GetPtrContenuArticle(xi.Get(), 1);
    for (int i = 0; i < 5000; ++i)
        Ajouter(*xi, Long(std::to_string(i)));
    EXPECT_EQ(TCustomXi::GetPtrContenuArticle(xi.Get(), 1), adresse);
    EXPECT_EQ(static_cast<const TSalle*>(adresse)->Nom, Long("premier"));
    EXPECT_EQ(xi->NumeroDArticle(adresse), 1u);
    xi->Vider();
    EXPECT_EQ(xi->NombreArticles(), 0u);
    EXPECT_EQ(Ajouter(*xi, "neuf"), 1u);
}

TEST(TableXi, ArticlesDeTravail) {
    TRef<TCustomXi> xi = NouvelleTable();
    auto* s = static_cast<TSalle*>(xi->AllouerArticle(true));
    EXPECT_EQ(s->Nom, "");
    s->Nom = Long("tmp");
    xi->LibererArticle(s, true);
    xi->LibererArticle(nullptr, true);
    auto* t = static_cast<TSalle*>(xi->AllouerArticle(true));
    EXPECT_EQ(t->Nom, ""); // the recycled cell is a fresh record
    xi->LibererArticle(t, false);
}

TEST(TableXi, ChampsEtVerification) {
    TRef<TCustomXi> xi = NouvelleTable();
    EXPECT_EQ(xi->GetNomsChamps(), (std::vector<std::string>{"Nom", "Places"}));
    EXPECT_EQ(xi->GetChampsRtti().size(), 2u);
    std::unique_ptr<TComparateurChamps> c = xi->CreerComparateurChamps({"Places"});
    TSalle a{"a", 3}, b{"b", 2};
    EXPECT_GT(c->ComparerArticles(&a, &b), 0);
    EXPECT_THROW(xi->CreerComparateurChamps({"Inconnu"}), EExceptionErreurCreationIndex);
    std::vector<TInfoChamp*> champs = xi->GetInfosChamps().GetListeChamps();
    EXPECT_TRUE(xi->VerifierValeursChamps(&a, champs, 1, 0));
}

TEST(TableXi, TriParComparateur) {
    TRef<TCustomXi> xi = NouvelleTable();
    for (int32_t places : {3, 1, 3, 2, 1})
        Ajouter(*xi, "s", places);
    const auto parPlaces = [](const void* A, const void* B) {
        return static_cast<const TSalle*>(A)->Places - static_cast<const TSalle*>(B)->Places;
    };
    const std::vector<uint32_t> tous = {5, 4, 3, 2, 1, 9, 3};
    EXPECT_EQ(xi->TrierNumerosParComparateur(tous, parPlaces), (std::vector<uint32_t>{2, 5, 4, 1, 3, 3}));
    EXPECT_EQ(xi->TrierNumerosParComparateur(tous, parPlaces, nullptr, true),
              (std::vector<uint32_t>{2, 5, 4, 1, 3}));
    const auto saufDeux = [](uint32_t, const void* C) { return static_cast<const TSalle*>(C)->Places != 2; };
    EXPECT_EQ(xi->TrierNumerosParComparateur(tous, parPlaces, saufDeux, true),
              (std::vector<uint32_t>{2, 5, 1, 3}));
}

TEST(TableXi, TextesDeDebogage) {
    TRef<TCustomXi> xi = TableDe(3);
    xi->SupprimerArticle(2);
    EXPECT_EQ(
        TDbgXi::TestNumeroArticle(xi.Get(), 9),
        std::vector<std::string>{"Test NumeroArticle KO : AXi.FTranslationNum = 0 - AXi.FNombreArticles 2 - "
                                 "AXi.FTableauTrous.Count 1"});
    EXPECT_EQ(TDbgXi::TestNumeroArticle(xi.Get(), 2),
              std::vector<std::string>{"Test NumeroArticle OK : FItems Assigné ? = 0"});
    EXPECT_EQ(TDbgXi::TestNumeroArticle(xi.Get(), 3),
              std::vector<std::string>{"Test NumeroArticle OK : FItems Assigné ? = 1\r\nTest Assigned "
                                       "AXi.GetPtrContenu(LArticleXi) = 1"});
    const auto texte = [](const void* C) { return static_cast<const TSalle*>(C)->Nom; };
    EXPECT_EQ(TDbgXi::TraceContenu(xi.Get(), texte),
              (std::vector<std::string>{"Trace du contenu de la table", "Numero 1 = 1", "Numero 2 = NIL",
                                        "Numero 3 = 3"}));
    std::vector<std::string> lignes;
    EXPECT_EQ(TDbgXi::DebugGetPtrContenuArticle(nullptr, 1, lignes), nullptr);
    EXPECT_EQ(lignes, (std::vector<std::string>{"DebugGetPtrContenuArticle_", "AXi = NIL"}));
    Modifier(*xi, 1, "a;b\\c");
    EXPECT_EQ(TDbgXi::NomsChamps(xi.Get()), "Nom;Places;");
    EXPECT_EQ(TDbgXi::ContenuArticles(xi.Get(), nullptr, 1, 3), "1;a\\;b\\\\c;0;3;3;0;0;Article inexistant;");
}

// ---- Transactions ----

TEST(TableXiTransactions, SansChangementRienNEstCree) {
    std::vector<std::string> j;
    TRef<TCustomXi> xi = TableDe(2);
    xi->AjouterHook(new THookJournal(xi.Get(), j, "H"));
    TypeTransactionXi t = xi->DebuterTransaction();
    EXPECT_TRUE(xi->TransactionOuverte());
    t.Valider();
    EXPECT_EQ(t.Xi, nullptr);
    EXPECT_FALSE(xi->TransactionOuverte());
    xi->DebuterTransaction().Annuler();
    EXPECT_TRUE(j.empty());
    EXPECT_EQ(xi->TransactionCourante(), nullptr);
}

TEST(TableXiTransactions, TroisDebutsUnAjoutTroisValidations) {
    std::vector<std::string> j;
    TRef<TCustomXi> xi = TableDe(2);
    xi->AjouterHook(new THookJournal(xi.Get(), j, "H"));
    for (int i = 0; i < 3; ++i)
        xi->DebuterTransaction();
    const uint32_t n = Ajouter(*xi, "nouveau");
    EXPECT_EQ(xi->GetArticleXi(n)->Estampille, 5);
    ASSERT_NE(xi->TransactionCourante(), nullptr);
    EXPECT_EQ(xi->TransactionCourante()->Copie->DebutsEnAttente, 2u);
    xi->ValiderTransaction();
    xi->ValiderTransaction();
    EXPECT_NE(xi->TransactionCourante(), nullptr);
    xi->ValiderTransaction();
    EXPECT_EQ(xi->TransactionCourante(), nullptr);
    EXPECT_FALSE(xi->TransactionOuverte());
    EXPECT_EQ(xi->GetArticleXi(n)->Estampille, -2);
    EXPECT_EQ(xi->GetArticleXi(1)->Estampille, 0);
    EXPECT_EQ(std::count(j.begin(), j.end(), "H.DebutTransaction"), 1);
    EXPECT_EQ(std::count(j.begin(), j.end(), "H.ValidationTransaction 1"), 1);
}

TEST(TableXiTransactions, AnnulerUnAjoutRendSonNumero) {
    std::vector<std::string> j;
    TRef<TCustomXi> xi = TableDe(5);
    auto* h = new THookJournal(xi.Get(), j, "H");
    xi->AjouterHook(h);
    TypeTransactionXi t = xi->DebuterTransaction();
    EXPECT_EQ(Ajouter(*xi, Long("six")), 6u);
    EXPECT_EQ(Ajouter(*xi, Long("sept")), 7u);
    t.Annuler();
    EXPECT_EQ(xi->NombreArticles(), 5u);
    EXPECT_FALSE(xi->ArticleExiste(6));
    EXPECT_EQ(Ajouter(*xi, "six"), 6u);
    // The hook rolled back while the created records could still be read.
    EXPECT_EQ(h->Lus, 5 + 2 * Long("six").size() + 1);
    EXPECT_EQ(j.back(), "H.ApresAjout 6");
}

TEST(TableXiTransactions, AnnulerUneSuppressionRendLeMemeObjet) {
    TRef<TCustomXi> xi = TableDe(5);
    Modifier(*xi, 3, Long("trois"));
    xi->SupprimerArticle(2);
    TArticleXi_* objet = xi->GetArticleXi(3);
    const std::vector<uint32_t> trous = xi->TableauTrous().ToArray();
    TypeTransactionXi t = xi->DebuterTransaction();
    ASSERT_TRUE(xi->SupprimerArticle(3));
    EXPECT_FALSE(xi->ArticleExiste(3));
    t.Annuler();
    EXPECT_EQ(xi->GetArticleXi(3), objet);
    EXPECT_EQ(Nom(*xi, 3), Long("trois"));
    EXPECT_EQ(xi->TableauTrous().ToArray(), trous);
    EXPECT_EQ(xi->NombreArticles(), 4u);
}

TEST(TableXiTransactions, UneSeuleSauvegardeParNiveau) {
    TRef<TCustomXi> xi = TableDe(3);
    TypeTransactionXi t = xi->DebuterTransaction();
    Modifier(*xi, 2, Long("B"));
    Modifier(*xi, 2, Long("C"));
    EXPECT_EQ(xi->TransactionCourante()->Sauvegardes.size(), 1u);
    t.Annuler();
    EXPECT_EQ(Nom(*xi, 2), "2");
    EXPECT_EQ(xi->GetArticleXi(2)->Estampille, 0);
}

TEST(TableXiTransactions, NiveauxImbriques) {
    TRef<TCustomXi> xi = TableDe(3);
    TypeTransactionXi l1 = xi->DebuterTransaction();
    Modifier(*xi, 2, Long("B"));
    TypeTransactionXi l2 = xi->DebuterTransaction();
    Modifier(*xi, 2, Long("C"));
    EXPECT_EQ(xi->TransactionCourante()->Base, 8);
    l2.Annuler();
    EXPECT_EQ(Nom(*xi, 2), Long("B"));
    EXPECT_EQ(xi->TransactionCourante()->Base, 4);
    l1.Valider();
    EXPECT_EQ(Nom(*xi, 2), Long("B"));
    EXPECT_EQ(xi->TransactionCourante(), nullptr);

    // Committing an inner level hands its oldest records to the outer one.
    l1 = xi->DebuterTransaction();
    Ajouter(*xi, "quatre");
    l2 = xi->DebuterTransaction();
    Modifier(*xi, 1, Long("un"));
    Modifier(*xi, 4, "QUATRE");
    xi->SupprimerArticle(3);
    l2.Valider();
    EXPECT_EQ(xi->TransactionCourante()->Sauvegardes.size(), 1u);
    EXPECT_EQ(xi->TransactionCourante()->Supprimes.size(), 1u);
    l1.Annuler();
    EXPECT_EQ(xi->GetNumerosArticles(), (std::vector<uint32_t>{1, 2, 3}));
    EXPECT_EQ(Nom(*xi, 1), "1");
    EXPECT_EQ(Nom(*xi, 3), "3");
}

TEST(TableXiTransactions, UnNiveauInterieurAnnuleLaisseLeNiveauExterieurEnAttente) {
    std::vector<std::string> j;
    TRef<TCustomXi> xi = TableDe(3);
    xi->AjouterHook(new THookJournal(xi.Get(), j, "H"));
    TypeTransactionXi l1 = xi->DebuterTransaction();
    TypeTransactionXi l2 = xi->DebuterTransaction();
    Modifier(*xi, 1, "x");
    l2.Annuler();
    EXPECT_EQ(Nom(*xi, 1), "1");
    EXPECT_EQ(xi->TransactionCourante(), nullptr);
    EXPECT_EQ(xi->DebutsEnAttente(), 1u);
    l1.Valider();
    EXPECT_FALSE(xi->TransactionOuverte());
    EXPECT_EQ(std::count(j.begin(), j.end(), "H.DebutTransaction"), 1);
}

TEST(TableXiTransactions, ViderPuisAnnuler) {
    TRef<TCustomXi> xi = TableDe(6);
    xi->SupprimerArticle(2);
    TypeTransactionXi t = xi->DebuterTransaction();
    Modifier(*xi, 4, Long("quatre"));
    Ajouter(*xi, Long("deux"));
    xi->Vider();
    EXPECT_EQ(xi->NombreArticles(), 0u);
    EXPECT_EQ(Ajouter(*xi, "neuf"), 1u);
    t.Annuler();
    EXPECT_EQ(xi->GetNumerosArticles(), (std::vector<uint32_t>{1, 3, 4, 5, 6}));
    EXPECT_EQ(Nom(*xi, 4), "4");
    EXPECT_EQ(xi->TableauTrous().ToArray(), std::vector<uint32_t>{2});
    EXPECT_EQ(xi->ProchainNumero(), 2u);
}

TEST(TableXiTransactions, DestructionAvecNiveauxOuverts) {
    TRef<TCustomXi> xi = TableDe(2);
    xi->DebuterTransaction();
    Ajouter(*xi, Long("a"));
    xi->DebuterTransaction();
    Modifier(*xi, 1, Long("b"));
    xi->DebuterTransaction();
    xi = nullptr; // rolls back both materialised levels; the sanitizers watch for leaks
}

TEST(TableXiTransactions, UnHookRetireEmporteSonEtatSauve) {
    std::vector<std::string> j;
    TRef<TCustomXi> xi = TableDe(2);
    auto* a = new THookJournal(xi.Get(), j, "A");
    xi->AjouterHook(a);
    xi->AjouterHook(new THookJournal(xi.Get(), j, "B"));
    xi->DebuterTransaction();
    Ajouter(*xi, "x");
    xi->DebuterTransaction();
    Ajouter(*xi, "y");
    xi->RetirerHook(a);
    j.clear();
    xi->AnnulerTransaction();
    xi->ValiderTransaction();
    // B gets back the states it saved at each level (2, then 1), not A's.
    EXPECT_EQ(j, (std::vector<std::string>{"B.AnnulationTransaction 2", "B.ValidationTransaction 1"}));
}

TEST(TableXiTransactions, FinSansTransactionEstUneErreur) {
    TRef<TCustomXi> xi = TableDe(1);
    EXPECT_THROW(xi->ValiderTransaction(), EListError);
    EXPECT_THROW(xi->AnnulerTransaction(), EListError);
}

// A long random run against a plain model: the present numbers, their records and objects, the
// next number (always the lowest free one), the creation index, and the exact state of each
// level after its rollback.
TEST(TableXiTransactions, SuiteAleatoireContreUnModele) {
    struct TEtatModele {
        std::map<uint32_t, std::string> Articles;
        std::map<uint32_t, const TArticleXi_*> Objets;
    };
    std::mt19937 alea(20261217);
    TRef<TCustomXi> xi = NouvelleTable();
    TEtatModele m;
    std::vector<TEtatModele> niveaux;
    const auto au = [&](uint32_t ABorne) { return std::uniform_int_distribution<uint32_t>(0, ABorne)(alea); };
    const auto unPresent = [&]() -> uint32_t {
        if (m.Articles.empty())
            return 0;
        auto it = m.Articles.begin();
        std::advance(it, au(static_cast<uint32_t>(m.Articles.size()) - 1));
        return it->first;
    };
    int compteurNoms = 0;
    for (int pas = 0; pas < 6000; ++pas) {
        const uint32_t choix = au(99);
        if (choix < 35) {
            const std::string nom = (au(1) ? Long("a") : "a") + std::to_string(++compteurNoms);
            const uint32_t n = Ajouter(*xi, nom);
            ASSERT_NE(n, 0u);
            ASSERT_EQ(m.Articles.count(n), 0u);
            m.Articles[n] = nom;
            m.Objets[n] = xi->GetArticleXi(n);
        } else if (choix < 60) {
            const uint32_t n = unPresent();
            const std::string nom = "m" + std::to_string(++compteurNoms);
            ASSERT_EQ(Modifier(*xi, n, nom), n != 0);
            if (n)
                m.Articles[n] = nom;
        } else if (choix < 80) {
            std::vector<uint32_t> liste;
            for (uint32_t k = au(3); k-- > 0;)
                if (uint32_t n = unPresent())
                    liste.push_back(n);
            if (au(9) == 0)
                liste.push_back(static_cast<uint32_t>(m.Articles.size()) + 50); // absent
            const bool absent =
                std::any_of(liste.begin(), liste.end(), [&](uint32_t n) { return !m.Articles.count(n); });
            ASSERT_EQ(xi->SupprimerArticles(liste), !absent);
            if (!absent)
                for (uint32_t n : liste) {
                    m.Articles.erase(n);
                    m.Objets.erase(n);
                }
        } else if (choix < 81) {
            xi->Vider();
            m = {};
        } else if (choix < 89 && niveaux.size() < 6) {
            xi->DebuterTransaction();
            niveaux.push_back(m);
        } else if (choix < 95 && !niveaux.empty()) {
            xi->ValiderTransaction();
            niveaux.pop_back();
        } else if (!niveaux.empty()) {
            xi->AnnulerTransaction();
            m = niveaux.back();
            niveaux.pop_back();
            // The very objects of the snapshot are back.
            for (auto [n, objet] : m.Objets)
                ASSERT_EQ(xi->GetArticleXi(n), objet) << "pas " << pas;
        }
        ASSERT_EQ(xi->NombreArticles(), m.Articles.size()) << "pas " << pas;
        uint32_t libre = 1;
        while (m.Articles.count(libre))
            ++libre;
        ASSERT_EQ(xi->ProchainNumero(), libre) << "pas " << pas;
        if (pas % 17 == 0 || m.Articles.size() < 30) {
            std::vector<uint32_t> numeros;
            int32_t rang = 0;
            for (const auto& [n, nom] : m.Articles) {
                numeros.push_back(n);
                ASSERT_EQ(Nom(*xi, n), nom) << "pas " << pas;
                ASSERT_EQ(xi->IndexCreation()->NumeroDeRang(++rang), n);
                ASSERT_EQ(xi->IndexCreation()->RangDeNumero(n), rang);
            }
            ASSERT_EQ(xi->GetNumerosArticles(), numeros) << "pas " << pas;
        }
    }
    while (!niveaux.empty()) {
        xi->ValiderTransaction();
        niveaux.pop_back();
    }
    for (const auto& [n, nom] : m.Articles)
        ASSERT_NE(xi->GetArticleXi(n)->Estampille, 5) << "no stamp of a finished level stays";
}

// ---- Taking a scratch record's values ----

// The article takes the values once the hooks accepted; a refusal leaves the scratch record as it
// was, and a rollback brings the record the article had before.
TEST(TableXi, AjoutEtModificationQuiPrennentLesValeurs) {
    TRef<TCustomXi> xi = NouvelleTable();
    std::vector<std::string> journal;
    auto* hook = new THookJournal(xi.Get(), journal, "h");
    xi->AjouterHook(hook);

    TSalle s{Long("A"), 12};
    hook->RefuseAjout = true;
    EXPECT_EQ(xi->AjouterArticleDeplace(&s), 0u);
    EXPECT_EQ(s.Nom, Long("A"));
    hook->RefuseAjout = false;
    const uint32_t n = xi->AjouterArticleDeplace(&s);
    ASSERT_EQ(n, 1u);
    EXPECT_EQ(Nom(*xi, n), Long("A"));
    EXPECT_EQ(static_cast<const TSalle*>(TCustomXi::GetPtrContenuArticle(xi.Get(), n))->Places, 12);

    TSalle m{Long("B"), 30};
    hook->RefuseModification = true;
    EXPECT_FALSE(xi->ModifierArticleDeplace(n, &m));
    EXPECT_EQ(m.Nom, Long("B"));
    EXPECT_EQ(Nom(*xi, n), Long("A"));
    hook->RefuseModification = false;
    TypeTransactionXi t = xi->DebuterTransaction();
    ASSERT_TRUE(xi->ModifierArticleDeplace(n, &m));
    EXPECT_EQ(Nom(*xi, n), Long("B"));
    m = TSalle{Long("C"), 1}; // the scratch record lives on, apart from the article
    EXPECT_EQ(Nom(*xi, n), Long("B"));
    t.Annuler();
    EXPECT_EQ(Nom(*xi, n), Long("A"));
    EXPECT_EQ(xi->ModifierArticleDeplace(7, &m), false);
    EXPECT_EQ(xi->DerniereErreur(), cResultatModificationAbsent);
}
