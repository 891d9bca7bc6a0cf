#include "CommunProduits/data/VerificationTables.h"

#include "CommunProduits/base/Exceptions.h"
#include "CommunProduits/base/FormateurBinaire.h"
#include "CommunProduits/base/OptionsDynamiques.h"
#include "CommunProduits/data/DeclarationsData.h"
#include "CommunProduits/data/Referencements.h"
#include "CommunProduits/data/tests/GardeOptionsEssai.h"
#include "ZezEssai.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace qv;
using namespace essai_zez;

namespace {

const std::string CEntete =
    "---------------------------\r\nTABLE TXiMembres\r\n---------------------------\r\n";

// Restores the library options and the input test that a test changes.
struct TGardeOptions {
    essai_options::TGardeOptions Options;
    TTestEntreeUtilisateur Test = TestEntreeUtilisateurEnAttente;
    ~TGardeOptions() { TestEntreeUtilisateurEnAttente = Test; }
};

struct TBaseVerif {
    std::unique_ptr<TBaseXiZez> Base = CreerBaseXi<TBaseXiZez>(1);
    TXiGroupes* Groupes() { return Base->Groupes; }
    TXiMembres* Membres() { return Base->Membres; }
    uint32_t CreerGroupe(const std::string& ANom) {
        TGroupe g{0, ANom};
        return Groupes()->Creer(&g);
    }
    uint32_t CreerMembre(const std::string& ANom, uint32_t AGroupe) {
        TMembre m{0, ANom, {}, AGroupe};
        return Membres()->Creer(&m);
    }
    // Plants a reference to a group that does not exist (the field is in no index).
    void CasserGroupe(uint32_t AMembre, uint32_t AGroupe = 999) {
        static_cast<TMembre*>(TCustomXi::GetPtrContenuArticle(Membres(), AMembre))->Groupe = AGroupe;
    }
    TGroupe Groupe(uint32_t ANumero) {
        TGroupe g;
        Groupes()->LireArticle(ANumero, &g);
        return g;
    }
    TMembre Membre(uint32_t ANumero) {
        TMembre m;
        Membres()->LireArticle(ANumero, &m);
        return m;
    }
};

std::string Texte(const TRef<IResultat>& R) {
    return R ? R->GetMessage() : std::string("<nul>");
}

// ---- Checks used by the tests ----

// A group's name must not be empty; repairs by naming it "sans nom".
class TVerifNomGroupe : public TVerificationArticle {
public:
    TRef<IResultat> Tester(uint32_t N, TOptionsVerificationArticle&) override {
        TGroupe g;
        XiObj()->LireArticle(N, &g);
        return g.Nom.empty() ? GenerationErreurStandard("nom vide", N) : TRef<IResultat>();
    }
    TRef<IResultat> Corriger(uint32_t N, TOptionsVerificationArticle&) override {
        TGroupe g;
        XiObj()->LireArticle(N, &g);
        g.Nom = "sans nom";
        return ModificationArticle(N, &g);
    }
};

// A group named "intrus" is deleted.
class TVerifIntrus : public TVerificationArticle {
public:
    TRef<IResultat> Tester(uint32_t N, TOptionsVerificationArticle&) override {
        TGroupe g;
        XiObj()->LireArticle(N, &g);
        return g.Nom == "intrus" ? GenerationErreurStandard("intrus", N) : TRef<IResultat>();
    }
    TRef<IResultat> Corriger(uint32_t N, TOptionsVerificationArticle& AOptions) override {
        TRef<IResultat> r = SuppressionArticle(N);
        AOptions.SetArretDemande(true); // the other checks leave the deleted article alone
        return r;
    }
};

// Counts its calls; its test fails on the articles listed (all when empty), its correction claims a
// repair without making one.
class TVerifCompteur : public TVerificationArticle {
public:
    explicit TVerifCompteur(std::string ANom = "mauvais", std::vector<uint32_t> AEchecs = {})
        : FNom(std::move(ANom)), FEchecs(std::move(AEchecs)) {}
    std::string NomClasse() const override { return "TVerifCompteur"; }
    TRef<IResultat> Tester(uint32_t N, TOptionsVerificationArticle&) override {
        ++Tests;
        Testes.push_back(N);
        if (!FEchecs.empty() && std::find(FEchecs.begin(), FEchecs.end(), N) == FEchecs.end())
            return {};
        return GenerationErreurStandard(FNom, N);
    }
    TRef<IResultat> Corriger(uint32_t, TOptionsVerificationArticle&) override {
        ++Corrections;
        return Creer<TErreur>("réparé");
    }
    int32_t Tests = 0;
    int32_t Corrections = 0;
    std::vector<uint32_t> Testes;

private:
    std::string FNom;
    std::vector<uint32_t> FEchecs;
};

class TVerifLeveTest : public TVerificationArticle {
public:
    TRef<IResultat> Tester(uint32_t, TOptionsVerificationArticle&) override { throw Exception("boum"); }
    TRef<IResultat> Corriger(uint32_t, TOptionsVerificationArticle&) override {
        ++Corrections;
        return {};
    }
    int32_t Corrections = 0;
};

class TVerifLeveCorrection : public TVerificationArticle {
public:
    TRef<IResultat> Tester(uint32_t N, TOptionsVerificationArticle&) override {
        ++Tests;
        return GenerationErreurStandard("faux", N);
    }
    TRef<IResultat> Corriger(uint32_t, TOptionsVerificationArticle&) override { throw Exception("raté"); }
    int32_t Tests = 0;
};

class TVerifArretArticles : public TVerificationArticle {
public:
    TRef<IResultat> Tester(uint32_t, TOptionsVerificationArticle& AOptions) override {
        ++Tests;
        AOptions.ContinuerArticles = false;
        return {};
    }
    int32_t Tests = 0;
};

// The table is sound once it holds a group named "racine"; the correction creates it.
class TVerifRacine : public TVerificationTable {
public:
    TRef<IResultat> Tester(TOptionsVerificationArticle&) override {
        ++Tests;
        for (uint32_t n : XiObj()->GetNumerosArticles()) {
            TGroupe g;
            XiObj()->LireArticle(n, &g);
            if (g.Nom == "racine")
                return {};
        }
        return GenerationErreurStandard("pas de racine");
    }
    TRef<IResultat> Corriger(TOptionsVerificationArticle&) override {
        TGroupe g{0, "racine"};
        XiObj()->Creer(&g);
        return Creer<TErreur>("racine créée");
    }
    int32_t Tests = 0;
};

class TVerifTableLeve : public TVerificationTable {
public:
    TRef<IResultat> Tester(TOptionsVerificationArticle&) override { throw Exception("table cassée"); }
};

// The verifier of the members: declares a corrector that clears the broken group reference.
class TVerifMembres : public TVerificateurTable {
public:
    using TVerificateurTable::TVerificateurTable;
    void Initialiser() override {
        TVerificateurTable::Initialiser();
        DeclarerCorrecteurReference(Creer<TCorrecteurModification>("Groupe", 0));
    }
};

class TVerifGroupes : public TVerificateurTable {
public:
    using TVerificateurTable::TVerificateurTable;
    void Initialiser() override {
        TVerificateurTable::Initialiser();
        AjouterVerificationArticle(std::make_unique<TVerifNomGroupe>());
    }
};

TRef<IOptionsVerification> Options(TypeOptionsVerification A) {
    return TImplOptionsVerification::CreerOptions(A);
}

std::string LigneReference(TBaseVerif& B) {
    return B.Membres()->Referencements().front()->ToString();
}

} // namespace

// ---- Referencing pass ----

TEST(VerificationReferencements, SignaleLesReferencesInvalidesEtRetientLesArticles) {
    TGardeOptions garde;
    TBaseVerif b;
    uint32_t g = b.CreerGroupe("A");
    uint32_t m1 = b.CreerMembre("sain", g);
    uint32_t m2 = b.CreerMembre("cassé", g);
    uint32_t m3 = b.CreerMembre("cassé aussi", 0);
    b.CasserGroupe(m2);
    b.CasserGroupe(m3);
    TVerificateurTable v(b.Base.get(), b.Membres());

    EXPECT_FALSE(v.VerifierReferencements(nullptr, {}, nullptr)) << "no options object: nothing runs";

    struct Cas {
        bool Debug;
        std::string Apres;
    } cas[] = {{false, ""}, {true, " : " + LigneReference(b)}};
    for (const auto& c : cas) {
        OptionsLibrairies.debug = c.Debug;
        TArticlesEnErreurParTable enErreur;
        TRef<IResultat> r = v.VerifierReferencements(Options(0).Get(), {}, &enErreur);
        EXPECT_EQ(Texte(r), CEntete + "Article numéro " + std::to_string(m2) + " : " + c.Apres + "\r\n" +
                                "Article numéro " + std::to_string(m3) + " : " + c.Apres + "\r\n");
        ASSERT_EQ(enErreur.size(), 1u);
        EXPECT_EQ(enErreur["TXiMembres"], (std::vector<uint32_t>{m2, m3}));
    }
    OptionsLibrairies.debug = false;
    // Nothing was repaired without the option.
    EXPECT_EQ(b.Membre(m2).Groupe, 999u);
    // Only the listed articles, a number without article skipped.
    std::vector<uint32_t> liste{m1, 77, m3};
    EXPECT_EQ(Texte(v.VerifierReferencements(Options(0).Get(), liste, nullptr)),
              CEntete + "Article numéro " + std::to_string(m3) + " : \r\n");
}

TEST(VerificationReferencements, CorrigeParLesCorrecteursDeclares) {
    TBaseVerif b;
    uint32_t g = b.CreerGroupe("A");
    uint32_t m1 = b.CreerMembre("a", g);
    uint32_t m2 = b.CreerMembre("b", g);
    b.CasserGroupe(m1);
    b.CasserGroupe(m2);

    auto v = CreerVerificateurTable<TVerifMembres>(b.Base.get(), b.Membres(), true);
    TRef<IResultat> r = v->VerifierReferencements(Options(ovCorrection).Get(), {}, nullptr);
    const std::string ligne = "   " + LigneReference(b) + " - Modification article effectuée\r\n";
    EXPECT_EQ(Texte(r), CEntete + "Article numéro " + std::to_string(m1) + " : \r\n" + ligne +
                            "Article numéro " + std::to_string(m2) + " : \r\n" + ligne);
    EXPECT_EQ(b.Membre(m1).Groupe, 0u);
    EXPECT_EQ(b.Membre(m2).Groupe, 0u);
    EXPECT_FALSE(v->VerifierReferencements(Options(ovCorrection).Get(), {}, nullptr)) << "all repaired";

    // A deleting corrector removes the article.
    b.CasserGroupe(m1);
    TVerificateurTable s(b.Base.get(), b.Membres());
    s.DeclarerCorrecteurReference(Creer<TCorrecteurSuppression>("Groupe"));
    EXPECT_EQ(Texte(s.VerifierReferencements(Options(ovCorrection).Get(), {}, nullptr)),
              CEntete + "Article numéro " + std::to_string(m1) + " : \r\n   " + LigneReference(b) +
                  " - Suppression article effectuée\r\n");
    EXPECT_FALSE(b.Membres()->ArticleExiste(m1));
    EXPECT_TRUE(b.Membres()->ArticleExiste(m2));
}

TEST(VerificationReferencements, ArretALaPremiereErreurSansCorrection) {
    TBaseVerif b;
    uint32_t m1 = b.CreerMembre("a", 0);
    uint32_t m2 = b.CreerMembre("b", 0);
    b.CasserGroupe(m1);
    b.CasserGroupe(m2);
    auto v = CreerVerificateurTable<TVerifMembres>(b.Base.get(), b.Membres(), true);
    TRef<IOptionsVerification> o = Options(ovArretPremiereErreur | ovCorrection);
    TArticlesEnErreurParTable enErreur;
    EXPECT_EQ(Texte(v->VerifierReferencements(o.Get(), {}, &enErreur)),
              CEntete + "Article numéro " + std::to_string(m1) + " : \r\n");
    EXPECT_TRUE(o->ArretDemande());
    EXPECT_EQ(b.Membre(m1).Groupe, 999u) << "the stop comes before the correction";
    EXPECT_EQ(enErreur["TXiMembres"], std::vector<uint32_t>{m1});
}

TEST(VerificationReferencements, ExceptionDUnCorrecteurDevientUneLigne) {
    struct TCorrecteurLeve : TCorrecteurArticle {
        using TCorrecteurArticle::TCorrecteurArticle;
        TRef<IResultat> Corriger(uint32_t) override { throw Exception("hors service"); }
    };
    TBaseVerif b;
    uint32_t m = b.CreerMembre("a", 0);
    b.CasserGroupe(m);
    TVerificateurTable v(b.Base.get(), b.Membres());
    v.DeclarerCorrecteurReference(Creer<TCorrecteurLeve>("Groupe"));
    EXPECT_EQ(Texte(v.VerifierReferencements(Options(ovCorrection).Get(), {}, nullptr)),
              CEntete + "Article numéro " + std::to_string(m) + " : \r\n   " + LigneReference(b) +
                  " - Exception sur correction = hors service\r\n");
}

TEST(VerificationReferencements, DeclarationsDesCorrecteurs) {
    TBaseVerif b;
    TVerificateurTable v(b.Base.get(), b.Membres());
    v.DeclarerCorrecteurReference(Creer<TCorrecteurSuppression>("Groupe"));
    EXPECT_THROW(v.DeclarerCorrecteurReference(Creer<TCorrecteurModification>("Groupe", 0)), EListError);
    // A field the table does not have (or not a Cardinal): the corrector is not kept.
    v.DeclarerCorrecteurReference(Creer<TCorrecteurSuppression>("Inconnu"));
    v.DeclarerCorrecteurReference(Creer<TCorrecteurSuppression>("Nom"));
    EXPECT_EQ(v.NombreCorrecteurs(), 1u);
    v.Initialiser();
    EXPECT_EQ(v.NombreCorrecteurs(), 0u);
}

// ---- Article checks ----

TEST(VerificationArticles, TroisCorrectionsAuPlusQuandLaCorrectionNeRepareRien) {
    TBaseVerif b;
    uint32_t g = b.CreerGroupe("A");
    TVerificateurTable v(b.Base.get(), b.Groupes());
    auto* c = new TVerifCompteur();
    v.AjouterVerificationArticle(std::unique_ptr<TVerificationArticle>(c));
    TRef<IResultat> r = v.VerifierSpecifiques(Options(ovCorrection).Get(), {}, {});
    EXPECT_EQ(c->Corrections, 3);
    EXPECT_EQ(c->Tests, 3) << "no test after the third correction";
    EXPECT_EQ(Texte(r), "TVerifCompteur>TXiGroupes>" + std::to_string(g) +
                            "> mauvais\r\nréparé\r\nmauvais\r\nréparé\r\nmauvais\r\nréparé¤");

    // Without the option: one test, no correction.
    c->Tests = c->Corrections = 0;
    EXPECT_EQ(Texte(v.VerifierSpecifiques(Options(0).Get(), {}, {})),
              "TVerifCompteur>TXiGroupes>" + std::to_string(g) + "> mauvais¤");
    EXPECT_EQ(c->Corrections, 0);
    EXPECT_EQ(c->Tests, 1);
    EXPECT_FALSE(v.VerifierSpecifiques(nullptr, {}, {}));
}

TEST(VerificationArticles, ExceptionsDuTestEtDeLaCorrection) {
    TBaseVerif b;
    uint32_t g = b.CreerGroupe("A");
    TVerificateurTable v(b.Base.get(), b.Groupes());
    auto* leveTest = new TVerifLeveTest();
    auto* leveCorrection = new TVerifLeveCorrection();
    auto* suivante = new TVerifCompteur("suivante");
    v.AjouterVerificationArticle(std::unique_ptr<TVerificationArticle>(leveTest));
    v.AjouterVerificationArticle(std::unique_ptr<TVerificationArticle>(leveCorrection));
    v.AjouterVerificationArticle(std::unique_ptr<TVerificationArticle>(suivante));
    std::string n = std::to_string(g);
    EXPECT_EQ(Texte(v.VerifierSpecifiques(Options(ovCorrection).Get(), {}, {})),
              "TVerifLeveTest>TXiGroupes>" + n + "> EXCEPTION SUR TEST VÉRIFICATEUR : boum¤\r\n" +
                  "TVerifLeveCorrection>TXiGroupes>" + n +
                  "> faux\r\nEXCEPTION SUR CORRECTION VÉRIFICATEUR : raté¤\r\n" +
                  "TVerifCompteur>TXiGroupes>" + n +
                  "> suivante\r\nréparé\r\nsuivante\r\nréparé\r\nsuivante\r\nréparé¤");
    EXPECT_EQ(leveTest->Corrections, 0);
    EXPECT_EQ(leveCorrection->Tests, 1) << "a failed correction ends the loop";
}

TEST(VerificationArticles, CorrectionsReellesParModificationEtSuppression) {
    TBaseVerif b;
    uint32_t vide = b.CreerGroupe("");
    uint32_t intrus = b.CreerGroupe("intrus");
    uint32_t garde = b.CreerGroupe("intrus");
    b.CreerMembre("tient", garde); // a referenced group cannot be deleted
    TVerificateurTable v(b.Base.get(), b.Groupes());
    v.AjouterVerificationArticle(std::make_unique<TVerifNomGroupe>());
    v.AjouterVerificationArticle(std::make_unique<TVerifIntrus>());
    std::string t = Texte(v.VerifierSpecifiques(Options(ovCorrection).Get(), {}, {}));
    EXPECT_EQ(b.Groupe(vide).Nom, "sans nom");
    EXPECT_FALSE(b.Groupes()->ArticleExiste(intrus));
    EXPECT_TRUE(b.Groupes()->ArticleExiste(garde));
    EXPECT_NE(t.find("TVerifNomGroupe>TXiGroupes>" + std::to_string(vide) +
                     "> nom vide\r\nModification article effectuée¤"),
              std::string::npos)
        << t;
    EXPECT_NE(t.find("TVerifIntrus>TXiGroupes>" + std::to_string(intrus) +
                     "> intrus\r\nSuppression article effectuée¤"),
              std::string::npos)
        << t;
    EXPECT_NE(t.find("TVerifIntrus>TXiGroupes>" + std::to_string(garde) +
                     "> intrus\r\nSuppression article impossible ("),
              std::string::npos)
        << t;
    // Once repaired, the table is sound (the group that cannot go still fails).
    EXPECT_EQ(Texte(v.VerifierSpecifiques(Options(0).Get(), {}, {})),
              "TVerifIntrus>TXiGroupes>" + std::to_string(garde) + "> intrus¤");
}

TEST(VerificationArticles, ArretALaPremiereErreurTermineLAppel) {
    TBaseVerif b;
    uint32_t g1 = b.CreerGroupe("A");
    b.CreerGroupe("B");
    TVerificateurTable v(b.Base.get(), b.Groupes());
    auto* c = new TVerifCompteur();
    auto* t = new TVerifRacine();
    v.AjouterVerificationArticle(std::unique_ptr<TVerificationArticle>(c));
    v.AjouterVerificationTable(std::unique_ptr<TVerificationTable>(t));
    TRef<IOptionsVerification> o = Options(ovArretPremiereErreur | ovCorrection);
    EXPECT_EQ(Texte(v.VerifierSpecifiques(o.Get(), {}, {})),
              "TVerifCompteur>TXiGroupes>" + std::to_string(g1) + "> mauvais¤");
    EXPECT_EQ(c->Testes, std::vector<uint32_t>{g1});
    EXPECT_EQ(c->Corrections, 0);
    EXPECT_EQ(t->Tests, 0) << "the table checks do not run";
}

TEST(VerificationArticles, ArticleFautifEnReferencementNonVerifie) {
    TBaseVerif b;
    uint32_t g1 = b.CreerGroupe("A");
    uint32_t g2 = b.CreerGroupe("B");
    auto v = CreerVerificateurTable<TVerifGroupes>(b.Base.get(), b.Groupes(), false);
    auto* c = new TVerifCompteur();
    v->AjouterVerificationArticle(std::unique_ptr<TVerificationArticle>(c));
    std::vector<uint32_t> fautifs{g2};
    EXPECT_EQ(Texte(v->VerifierSpecifiques(Options(0).Get(), {}, fautifs)),
              "TVerifCompteur>TXiGroupes>" + std::to_string(g1) + "> mauvais¤TVerifGroupes - Article n°" +
                  std::to_string(g2) + " non vérifié à cause d'erreurs de référencements\r\n");
    EXPECT_EQ(c->Testes, std::vector<uint32_t>{g1});
}

TEST(VerificationArticles, ChecksIgnoresParLeService) {
    struct Cas {
        TypeOptionsVerification Options;
        int32_t TestsIgnorable;
    } cas[] = {{0, 1}, {ovServiceVerification, 0}, {ovServiceVerification | ovCorrection, 0}};
    for (const auto& c : cas) {
        TBaseVerif b;
        b.CreerGroupe("A");
        TVerificateurTable v(b.Base.get(), b.Groupes());
        auto* ignorable = new TVerifCompteur("x", {9999});
        auto* toujours = new TVerifCompteur("y", {9999});
        v.AjouterVerificationArticleAIgnorerSurServiceVerif(std::unique_ptr<TVerificationArticle>(ignorable));
        v.AjouterVerificationArticle(std::unique_ptr<TVerificationArticle>(toujours));
        EXPECT_TRUE(ignorable->IgnorerSurServiceVerification());
        EXPECT_FALSE(v.VerifierSpecifiques(Options(c.Options).Get(), {}, {}));
        EXPECT_EQ(ignorable->Tests, c.TestsIgnorable) << int(c.Options);
        EXPECT_EQ(toujours->Tests, 1);
    }
}

TEST(VerificationArticles, UnCheckPeutArreterLaPasseDesArticles) {
    TBaseVerif b;
    uint32_t g1 = b.CreerGroupe("A");
    b.CreerGroupe("B");
    TVerificateurTable v(b.Base.get(), b.Groupes());
    auto* a = new TVerifArretArticles();
    auto* c = new TVerifCompteur("x", {9999});
    auto* t = new TVerifRacine();
    v.AjouterVerificationArticle(std::unique_ptr<TVerificationArticle>(a));
    v.AjouterVerificationArticle(std::unique_ptr<TVerificationArticle>(c));
    v.AjouterVerificationTable(std::unique_ptr<TVerificationTable>(t));
    v.VerifierSpecifiques(Options(0).Get(), {}, {});
    EXPECT_EQ(a->Tests, 1);
    EXPECT_EQ(c->Testes, std::vector<uint32_t>{g1}) << "the article's other checks still run";
    EXPECT_EQ(t->Tests, 1) << "the table checks still run";
}

TEST(VerificationArticles, LaPasseCedeALUtilisateurTousLes150Checks) {
    TGardeOptions garde;
    TestEntreeUtilisateurEnAttente = +[]() { return true; };
    TBaseVerif b;
    for (int i = 0; i < 160; ++i)
        b.CreerGroupe("g" + std::to_string(i));
    struct Cas {
        TypeOptionsVerification Options;
        int32_t Tests;
    } cas[] = {{0, 151}, {ovForce, 160}, {ovCorrection, 160}};
    for (const auto& k : cas) {
        TVerificateurTable v(b.Base.get(), b.Groupes());
        auto* c = new TVerifCompteur("x", {9999});
        auto* t = new TVerifRacine();
        v.AjouterVerificationArticle(std::unique_ptr<TVerificationArticle>(c));
        v.AjouterVerificationTable(std::unique_ptr<TVerificationTable>(t));
        v.VerifierSpecifiques(Options(k.Options).Get(), {}, {});
        EXPECT_EQ(c->Tests, k.Tests) << int(k.Options);
        EXPECT_GE(t->Tests, 1) << "the table checks still run";
    }
}

// ---- Table checks ----

TEST(VerificationTablesChecks, CorrectionPuisNouveauTest) {
    TBaseVerif b;
    TVerificateurTable v(b.Base.get(), b.Groupes());
    auto* t = new TVerifRacine();
    v.AjouterVerificationTable(std::unique_ptr<TVerificationTable>(t));
    v.AjouterVerificationTable(std::make_unique<TVerifTableLeve>());
    EXPECT_EQ(Texte(v.VerifierSpecifiques(Options(0).Get(), {}, {})),
              "pas de racine\r\nErreur sur vérification de base : table cassée");
    EXPECT_EQ(b.Groupes()->NombreArticles(), 0u);
    EXPECT_EQ(Texte(v.VerifierSpecifiques(Options(ovCorrection).Get(), {}, {})),
              "pas de racine\r\nracine créée\r\nErreur sur vérification de base : table cassée");
    EXPECT_EQ(b.Groupes()->NombreArticles(), 1u);
    EXPECT_EQ(t->Tests, 3);
}

TEST(VerificationTablesChecks, UneCorrectionQuiNeRepareRienEstBornee) {
    struct TJamais : TVerificationTable {
        TRef<IResultat> Tester(TOptionsVerificationArticle&) override { return Creer<TErreur>("non"); }
        TRef<IResultat> Corriger(TOptionsVerificationArticle&) override { return Creer<TErreur>("essai"); }
    };
    TBaseVerif b;
    TVerificateurTable v(b.Base.get(), b.Groupes());
    v.AjouterVerificationTable(std::make_unique<TJamais>());
    EXPECT_EQ(Texte(v.VerifierSpecifiques(Options(ovCorrection).Get(), {}, {})),
              "non\r\nessai\r\nnon\r\nessai\r\nnon\r\nessai");
}

// ---- Repair of given articles ----

TEST(VerificationCorrigerUnitaire, DeclarationsPropresOuChecksDonnes) {
    TBaseVerif b;
    uint32_t vide = b.CreerGroupe("");
    uint32_t autre = b.CreerGroupe("");
    TRef<IResultat> mere;
    std::vector<uint32_t> articles{vide};
    TVerificateurTable::CorrigerUnitaire(&CreerVerificateurTable<TVerifGroupes>, b.Base.get(), b.Groupes(),
                                         {}, mere, articles);
    ASSERT_TRUE(mere);
    EXPECT_EQ(mere->GetMessage(), "RÉSUMÉ CORRECTIONS");
    ASSERT_EQ(mere->NombreResultats(), 1);
    EXPECT_EQ(mere->GetResultats()[0]->GetMessage(), "TVerifNomGroupe>TXiGroupes>" + std::to_string(vide) +
                                                         "> nom vide\r\nModification article effectuée¤");
    EXPECT_EQ(b.Groupe(vide).Nom, "sans nom");
    EXPECT_EQ(b.Groupe(autre).Nom, "") << "only the given articles";

    // With a list of checks, only those run (the verifier's own naming check does not).
    std::vector<std::unique_ptr<TVerificationUnitaire>> checks;
    auto* c = new TVerifCompteur("x", {9999});
    checks.emplace_back(c);
    std::vector<uint32_t> articles2{autre};
    TVerificateurTable::CorrigerUnitaire(&CreerVerificateurTable<TVerifGroupes>, b.Base.get(), b.Groupes(),
                                         std::move(checks), mere, articles2);
    EXPECT_EQ(mere->NombreResultats(), 1) << "nothing found: nothing added";
    EXPECT_EQ(b.Groupe(autre).Nom, "");

    // References first, then the business checks as a child of the referencing result.
    uint32_t m = b.CreerMembre("m", 0);
    b.CasserGroupe(m);
    TRef<IResultat> mere2;
    std::vector<std::unique_ptr<TVerificationUnitaire>> checks2;
    checks2.emplace_back(new TVerifCompteur("métier"));
    std::vector<uint32_t> articles3{m};
    TVerificateurTable::CorrigerUnitaire(&CreerVerificateurTable<TVerifMembres>, b.Base.get(), b.Membres(),
                                         std::move(checks2), mere2, articles3);
    ASSERT_TRUE(mere2);
    auto ref = mere2->GetResultats().at(0);
    EXPECT_EQ(ref->GetMessage().rfind(CEntete, 0), 0u);
    ASSERT_EQ(ref->NombreResultats(), 1);
    EXPECT_EQ(ref->GetResultats()[0]->GetMessage().rfind("TVerifCompteur>TXiMembres>", 0), 0u);
    // The given checks replaced the declarations: no corrector, the reference stays broken.
    EXPECT_EQ(b.Membre(m).Groupe, 999u);
}

// ---- Options and reports ----

TEST(VerificationOptions, RapportsEtLeurDictionnaire) {
    TBaseVerif b;
    TRef<TRapportVerificationListeNumeros> r = Creer<TRapportVerificationListeNumeros>("liste", b.Groupes());
    TRef<IOptionsVerification> sans = Options(ovCorrection);
    EXPECT_EQ(sans->Options(), ovCorrection);
    EXPECT_EQ(sans->RapportDeNom("liste"), nullptr);
    EXPECT_FALSE(sans->ArretDemande());

    TRef<IOptionsVerification> avec = TImplOptionsVerification::CreerOptions(ovCorrection, {r});
    EXPECT_EQ(avec->Options(), ovCorrection | ovAvecRapports);
    EXPECT_EQ(avec->RapportDeNom("liste"), r.Get());
    EXPECT_THROW(avec->RapportDeNom("autre"), EListError);
    TRef<TRapportVerification> r2 = Creer<TRapportVerification>("liste");
    EXPECT_THROW(TImplOptionsVerification::CreerOptions(0, {r, r2}), EListError);
}

TEST(VerificationOptions, NormaliserGardeLesArticlesExistantsTriesSansDoublons) {
    TBaseVerif b;
    uint32_t g1 = b.CreerGroupe("A");
    uint32_t g2 = b.CreerGroupe("B");
    uint32_t g3 = b.CreerGroupe("C");
    TRef<TRapportVerificationListeNumeros> r = Creer<TRapportVerificationListeNumeros>("liste", b.Groupes());
    for (uint32_t n : {g3, g1, g2, g3, 0u, 500u})
        r->AjouterNumero(n);
    b.Groupes()->Supprimer(g2);
    r->Normaliser();
    EXPECT_EQ(r->NumerosArticles(), (std::vector<uint32_t>{g1, g3}));
}

TEST(VerificationOptions, ChercherCoutMaximumGardeLePremierEnCasDEgalite) {
    TBaseVerif b;
    TVerificateurTable v(b.Base.get(), b.Groupes());
    for (int64_t cout : {5, 9, 9, 2}) {
        auto c = std::make_unique<TVerifCompteur>();
        c->SetTickCount(cout);
        v.AjouterVerificationArticle(std::move(c));
    }
    TVerificationArticle* max = nullptr;
    int64_t valeur = 0;
    int32_t rang = -1;
    v.ChercherCoutMaximum(max, valeur, rang);
    EXPECT_EQ(max, v.VerificateursArticles()[1].get());
    EXPECT_EQ(valeur, 9);
    EXPECT_EQ(rang, 1);
    // Nothing above the value: unchanged.
    max = nullptr;
    v.ChercherCoutMaximum(max, valeur, rang);
    EXPECT_EQ(max, nullptr);
}

// ---- Report of numbers through a stream ----

namespace {

// A stored base whose tables number their articles from AOrigine, so that one Ident has different
// numbers in two bases.
struct TBaseStockeeDecalee {
    std::unique_ptr<TEnsembleZez> Ensemble;
    TRef<TContexteSerialisation> Contexte = Creer<TContexteSerialisation>();
    explicit TBaseStockeeDecalee(uint32_t AOrigine) {
        const TypeOptionDecalage option = OptionsLibrairies.xi.decalagenumeros;
        const uint32_t compteur = TCustomXi::CompteurDecalageNumeros();
        OptionsLibrairies.xi.decalagenumeros = cDecalageFixe;
        TCustomXi::SetCompteurDecalageNumeros(AOrigine);
        Ensemble = std::make_unique<TEnsembleZez>();
        OptionsLibrairies.xi.decalagenumeros = option;
        TCustomXi::SetCompteurDecalageNumeros(compteur);
        Contexte->SetObjet("GROUPES", Ensemble->Base->ZezGroupes);
        for (const char* n : {"un", "deux", "trois"})
            Ensemble->CreerGroupe(n);
    }
    TXiGroupes* Groupes() { return Ensemble->BaseXi->Groupes; }
    std::unique_ptr<TBinaryFormatter> Formateur() {
        auto f = std::make_unique<TBinaryFormatter>();
        f->SetContexte(Contexte.Get());
        return f;
    }
};

} // namespace

TEST(VerificationRapports, ListeDeNumerosTransmiseParIdents) {
    TBaseStockeeDecalee a(0), b(300000);
    std::vector<uint32_t> na = a.Groupes()->GetNumerosArticles();
    std::vector<uint32_t> nb = b.Groupes()->GetNumerosArticles();
    ASSERT_NE(na, nb);
    TRef<TRapportVerificationListeNumeros> r =
        Creer<TRapportVerificationListeNumeros>("doublons", a.Groupes());
    r->AjouterNumero(na[2]);
    r->AjouterNumero(na[0]);
    auto fa = a.Formateur();
    r->SerialiserTout(*fa, {});

    auto lire = [&](TBaseStockeeDecalee& ACible) {
        auto fb = ACible.Formateur();
        fb->GetFlux().Ecrire(static_cast<TFluxMemoire&>(fa->GetFlux()).Octets().data(),
                             static_cast<size_t>(fa->GetFlux().GetTaille()));
        fb->GetFlux().SetPosition(0);
        TRef<TRapportVerificationListeNumeros> lu = Creer<TRapportVerificationListeNumeros>();
        lu->DeserialiserTout(*fb, {});
        EXPECT_EQ(fb->GetFlux().GetPosition(), fb->GetFlux().GetTaille());
        return lu;
    };
    TRef<TRapportVerificationListeNumeros> lu = lire(b);
    // Also as an object named by its class, the way a peer receives it.
    {
        DeclarerClasses_CommunProduitsData();
        auto fo = a.Formateur();
        fo->EcrireObjet(static_cast<TObjetInterfacable*>(r.Get()), TFSTout::Classe());
        auto fl = b.Formateur();
        fl->GetFlux().Ecrire(static_cast<TFluxMemoire&>(fo->GetFlux()).Octets().data(),
                             static_cast<size_t>(fo->GetFlux().GetTaille()));
        fl->GetFlux().SetPosition(0);
        TRef<TRapportVerification> objet = LireObjet<TRapportVerification>(*fl, TFSTout::Classe());
        auto* liste = dynamic_cast<TRapportVerificationListeNumeros*>(objet.Get());
        ASSERT_NE(liste, nullptr);
        EXPECT_EQ(liste->NumerosArticles(), (std::vector<uint32_t>{nb[2], nb[0]}));
    }
    EXPECT_EQ(lu->Nom(), "doublons");
    EXPECT_EQ(lu->XiListe(), b.Groupes());
    EXPECT_EQ(lu->NumerosArticles(), (std::vector<uint32_t>{nb[2], nb[0]}));

    // An Ident without article on the reading side.
    b.Groupes()->Supprimer(nb[2]);
    EXPECT_THROW(lire(b), EExceptionArticleInexistant);
    // A number without article on the writing side: nothing is written.
    r->AjouterNumero(777777);
    auto vide = a.Formateur();
    EXPECT_THROW(r->SerialiserTout(*vide, {}), EExceptionArticleInexistant);
}
