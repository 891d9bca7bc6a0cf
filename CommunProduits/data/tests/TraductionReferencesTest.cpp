#include "CommunProduits/data/TraductionReferences.h"
#include "CommunProduits/data/CorrecteursArticle.h"
#include "CommunProduits/data/DictionnaireConvertisseurs.h"
#include "CommunProduits/data/Referencements.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

using namespace qv;

namespace essai_traduction {

struct TSalle {
    uint32_t Ident = 0;
    std::string Nom;
};
QV_CHAMPS(TSalle, QV_CHAMP(Ident), QV_CHAMP(Nom));

struct TCours {
    uint32_t Ident = 0;
    uint32_t Salle = 0;
    int32_t Duree = 0;
    std::string Matiere;
};
QV_CHAMPS(TCours, QV_CHAMP(Ident), QV_CHAMP(Salle), QV_CHAMP(Duree), QV_CHAMP(Matiere));

} // namespace essai_traduction

using essai_traduction::TCours;
using essai_traduction::TSalle;

namespace {

class TXiSalles : public TXiClientServeur_ {
    QV_CLASSE_XI(TXiSalles, TXiClientServeur_)
public:
    TXiSalles() : TXiClientServeur_(DescripteurArticle<TSalle>()) {}
};

class TXiCours : public TXiClientServeur_ {
    QV_CLASSE_XI(TXiCours, TXiClientServeur_)
public:
    explicit TXiCours(TXiSalles* ASalles)
        : TXiClientServeur_(DescripteurArticle<TCours>()), FSalles(ASalles) {}
    void DeclarerReferences() override { DeclarerReference("Salle", FSalles, true); }

private:
    TXiSalles* FSalles;
};

const TClassXiCS TA = &TXiSalles::InfoClasse();
const TClassXiCS TB = &TXiCours::InfoClasse();

} // namespace

// ---- Reference translation ----

TEST(TranslateurReference, BijectionRefuseUneCibleDejaPrise) {
    TTranslateurReference avec(true);
    EXPECT_TRUE(avec.AjouterReference(TA, 5, TA, 9));
    EXPECT_FALSE(avec.AjouterReference(TA, 6, TA, 9));
    EXPECT_FALSE(avec.AjouterReference(TA, 5, TA, 10)); // a source has one translation
    EXPECT_TRUE(avec.AjouterReference(TA, 6, TB, 9));   // another class: another target
    uint32_t n = 0;
    EXPECT_FALSE(avec.GetReference(TA, 7, n));
    EXPECT_EQ(n, 0u);

    TTranslateurReference sans(false);
    EXPECT_TRUE(sans.AjouterReference(TA, 5, 9));
    EXPECT_TRUE(sans.AjouterReference(TA, 6, 9));
    EXPECT_FALSE(sans.AjouterReference(TA, 5, 11));
    std::vector<uint32_t> refs;
    ASSERT_TRUE(sans.GetReferences(TA, refs));
    EXPECT_EQ(refs, (std::vector<uint32_t>{9, 9}));
}

TEST(TranslateurReference, LecturesSelonLaClasseCible) {
    TTranslateurReference t(false);
    ASSERT_TRUE(t.AjouterReference(TA, 5, TB, 9));
    ASSERT_TRUE(t.AjouterReference(TA, 6, 12));

    uint32_t n = 0;
    EXPECT_FALSE(t.GetReference(TA, 5, n)); // target of another class
    EXPECT_EQ(n, 9u);
    EXPECT_TRUE(t.GetReference(TA, 6, n));
    EXPECT_EQ(n, 12u);

    TClassXiCS classe = TA;
    n = 1;
    EXPECT_TRUE(t.GetReference(TA, 5, classe, n));
    EXPECT_EQ(classe, TB);
    EXPECT_EQ(n, 9u);
    EXPECT_FALSE(t.GetReference(TB, 5, classe, n));
    EXPECT_EQ(classe, nullptr);
    EXPECT_EQ(n, 0u);

    std::vector<TypeTranslationReference> translations;
    ASSERT_TRUE(t.GetTranslations(TA, translations));
    std::sort(translations.begin(), translations.end());
    EXPECT_EQ(translations, (std::vector<TypeTranslationReference>{{5, {TB, 9}}, {6, {TA, 12}}}));
    std::vector<uint32_t> refs{1};
    EXPECT_FALSE(t.GetReferences(TB, refs));
    EXPECT_TRUE(refs.empty());
    translations.resize(1);
    EXPECT_FALSE(t.GetTranslations(TB, translations));
    EXPECT_TRUE(translations.empty());
}

// ---- Converters ----

namespace {

class TConvertisseurEssai
    : public TImplemente<TObjetInterfacable, IConvertisseurPostLecture, IConvertisseurPostTable> {
public:
    enum TypeReponse { Rien, Erreur, Exception_, ExceptionStd };
    TConvertisseurEssai(std::string ANom, TypeReponse AReponse, std::vector<std::string>& AJournal)
        : FNom(std::move(ANom)), FReponse(AReponse), FJournal(AJournal) {}

    TRef<IResultat> TraiterPostLecture() override { return Repondre("lecture"); }
    TRef<IResultat> TraiterPostTable(TClassXiCS AClasse) override {
        return Repondre(std::string("table ") + std::string(AClasse->Nom));
    }

protected:
    ~TConvertisseurEssai() override = default;

private:
    TRef<IResultat> Repondre(const std::string& AEtape) {
        FJournal.push_back(FNom + " " + AEtape);
        switch (FReponse) {
        case Rien:
            return {};
        case Erreur:
            return Creer<TErreur>(FNom + " a corrigé");
        case Exception_:
            throw EConvertError(FNom + " a échoué");
        case ExceptionStd:
            throw std::runtime_error("hors famille");
        }
        return {};
    }

    std::string FNom;
    TypeReponse FReponse;
    std::vector<std::string>& FJournal;
};

std::vector<std::string> Messages(const TRef<IResultat>& AResultat) {
    std::vector<std::string> r;
    for (const TRef<IResultat>& e : AResultat->GetResultats())
        r.push_back(e->GetMessage());
    return r;
}

} // namespace

TEST(DictionnaireConvertisseurs, TranslateursCardinaux) {
    TDictionnaireConvertisseurs d;
    d.AjouterTranslateurCardinal("salles");
    d.AjouterTranslation("salles", 3, 30);
    d.AjouterTranslation("absent", 3, 30); // nothing: no such translator
    EXPECT_EQ(d.Translater("salles", 3), 30u);
    EXPECT_EQ(d.Translater("salles", 4), 0u);
    EXPECT_EQ(d.Translater("salles", 0), 0u);
    EXPECT_EQ(d.Translater("absent", 3), 0u);
    std::vector<std::string> journal;
    d.AjouterConvertisseur("pas un translateur",
                           Creer<TConvertisseurEssai>("c", TConvertisseurEssai::Rien, journal));
    EXPECT_EQ(d.Translater("pas un translateur", 3), 0u);
    try {
        d.AjouterTranslation("salles", 3, 31);
        ADD_FAILURE();
    } catch (const EListError& e) {
        EXPECT_EQ(e.Message(), SDoublonsNonAutorises);
    }
    EXPECT_EQ(d.Translater("salles", 3), 30u);
}

TEST(DictionnaireConvertisseurs, PostLectureRassembleLesErreurs) {
    std::vector<std::string> journal;
    TDictionnaireConvertisseurs d;
    EXPECT_FALSE(d.TraiterPostLecture());
    d.AjouterConvertisseur("a", Creer<TConvertisseurEssai>("a", TConvertisseurEssai::Rien, journal));
    d.AjouterConvertisseur("b", Creer<TConvertisseurEssai>("b", TConvertisseurEssai::Exception_, journal));
    d.AjouterConvertisseur("c", Creer<TConvertisseurEssai>("c", TConvertisseurEssai::Erreur, journal));
    // A taken name keeps its first object, which runs once.
    d.AjouterConvertisseur("a", Creer<TConvertisseurEssai>("a2", TConvertisseurEssai::Erreur, journal));
    d.AjouterTranslateurCardinal("t");

    TRef<IResultat> r = d.TraiterPostLecture();
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->EstErreur());
    EXPECT_EQ(r->GetMessage(),
              "---------------------------------------\r\nCONVERTISSEURS TraiterPostLecture");
    EXPECT_EQ(Messages(r), (std::vector<std::string>{"b a échoué", "c a corrigé"}));
    EXPECT_EQ(journal, (std::vector<std::string>{"a lecture", "b lecture", "c lecture"}));

    TDictionnaireConvertisseurs silencieux;
    silencieux.AjouterConvertisseur("a", Creer<TConvertisseurEssai>("a", TConvertisseurEssai::Rien, journal));
    EXPECT_FALSE(silencieux.TraiterPostLecture());
    silencieux.AjouterConvertisseur(
        "x", Creer<TConvertisseurEssai>("x", TConvertisseurEssai::ExceptionStd, journal));
    EXPECT_THROW(silencieux.TraiterPostLecture(), std::runtime_error);
}

TEST(DictionnaireConvertisseurs, PostTableParClasseDansLOrdre) {
    std::vector<std::string> journal;
    TDictionnaireConvertisseurs d;
    const TClassXiCS deux[] = {TA, TB};
    const TClassXiCS b[] = {TB};
    d.AjouterConvertisseurPostTable(
        "p", Creer<TConvertisseurEssai>("p", TConvertisseurEssai::Erreur, journal), deux);
    d.AjouterConvertisseurPostTable("q", Creer<TConvertisseurEssai>("q", TConvertisseurEssai::Rien, journal),
                                    b);
    // Post-table converters are not post-reading ones.
    EXPECT_FALSE(d.TraiterPostLecture());
    EXPECT_TRUE(journal.empty());

    TRef<IResultat> r = d.TraiterPostTable(TB);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->GetMessage(), "Erreurs");
    EXPECT_EQ(Messages(r), (std::vector<std::string>{"p a corrigé"}));
    EXPECT_EQ(journal, (std::vector<std::string>{"p table TXiCours", "q table TXiCours"}));
    EXPECT_FALSE(d.TraiterPostTable(&TXiClientServeur_::InfoClasse()));
    EXPECT_TRUE(d.Get("q"));
    EXPECT_FALSE(d.Get("z"));

    d.AjouterConvertisseurPostTable(
        "e", Creer<TConvertisseurEssai>("e", TConvertisseurEssai::Exception_, journal), b);
    EXPECT_THROW(d.TraiterPostTable(TB), EConvertError);
}

// ---- Article correctors ----

namespace {

struct TBaseCorrection {
    TRef<TXiSalles> Salles = Creer<TXiSalles>();
    TRef<TXiCours> Cours = Creer<TXiCours>(Salles.Get());
    uint32_t Salle1 = 0, Salle2 = 0, Cours1 = 0;

    TBaseCorrection() {
        Cours->DeclarerReferences();
        TSalle s{0, "S1"};
        Salle1 = Salles->Creer(&s);
        s.Nom = "S2";
        Salle2 = Salles->Creer(&s);
        TCours c{0, Salle1, 2, "Maths"};
        Cours1 = Cours->Creer(&c);
    }
    uint32_t SalleDe(uint32_t ACours) const {
        TCours c;
        EXPECT_TRUE(Cours->LireArticle(ACours, &c));
        return c.Salle;
    }
};

} // namespace

TEST(CorrecteurArticle, InitialiserNAccepteQuUnChampCardinal) {
    TBaseCorrection b;
    struct TCas {
        const char* Champ;
        bool Accepte;
    };
    for (const TCas& c : {TCas{"Salle", true}, TCas{"salle", true}, TCas{"Duree", false},
                          TCas{"Matiere", false}, TCas{"Inconnu", false}}) {
        SCOPED_TRACE(c.Champ);
        TRef<ICorrecteurArticle> correcteur = Creer<TCorrecteurModification>(c.Champ, 0u);
        EXPECT_FALSE(correcteur->GetChamp());
        EXPECT_EQ(correcteur->Initialiser(nullptr, b.Cours.Get()), c.Accepte);
        EXPECT_EQ(correcteur->GetChamp() != nullptr, c.Accepte);
    }
    TRef<ICorrecteurArticle> neutre = Creer<TCorrecteurArticle>("Salle");
    ASSERT_TRUE(neutre->Initialiser(nullptr, b.Cours.Get()));
    EXPECT_FALSE(neutre->Corriger(b.Cours1));
}

TEST(CorrecteurArticle, ModificationParLaTableVerifiee) {
    TBaseCorrection b;
    TRef<ICorrecteurArticle> vider = Creer<TCorrecteurModification>("Salle", 0u);
    ASSERT_TRUE(vider->Initialiser(nullptr, b.Cours.Get()));
    TRef<IResultat> r = vider->Corriger(b.Cours1);
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->EstErreur());
    EXPECT_EQ(r->GetMessage(), "Modification article effectuée");
    EXPECT_EQ(b.SalleDe(b.Cours1), 0u);

    // The value must pass the reference checks: an absent room is reported, nothing changes.
    TRef<ICorrecteurArticle> absente = Creer<TCorrecteurModification>("Salle", 77u);
    ASSERT_TRUE(absente->Initialiser(nullptr, b.Cours.Get()));
    EXPECT_EQ(absente->Corriger(b.Cours1)->GetMessage(),
              "Modification article impossible (Erreur de référencement)");
    EXPECT_EQ(b.SalleDe(b.Cours1), 0u);
    EXPECT_EQ(absente->Corriger(42)->GetMessage(), "Modification article impossible - Numero invalide");

    TRef<ICorrecteurArticle> versDeux = Creer<TCorrecteurModification>("Salle", b.Salle2);
    ASSERT_TRUE(versDeux->Initialiser(nullptr, b.Cours.Get()));
    EXPECT_EQ(versDeux->Corriger(b.Cours1)->GetMessage(), "Modification article effectuée");
    EXPECT_EQ(b.SalleDe(b.Cours1), b.Salle2);
    TCours c;
    ASSERT_TRUE(b.Cours->LireArticle(b.Cours1, &c));
    EXPECT_EQ(c.Matiere, "Maths"); // the rest of the record is kept
}

TEST(CorrecteurArticle, SuppressionParLaTableVerifiee) {
    TBaseCorrection b;
    TRef<ICorrecteurArticle> supprimer = Creer<TCorrecteurSuppression>("Salle");
    EXPECT_FALSE(supprimer->Initialiser(nullptr, b.Salles.Get())); // TSalle has no field Salle
    ASSERT_TRUE(Creer<TCorrecteurSuppression>("Ident")->Initialiser(nullptr, b.Salles.Get()));

    TRef<ICorrecteurArticle> surSalles = Creer<TCorrecteurSuppression>("Ident");
    ASSERT_TRUE(surSalles->Initialiser(nullptr, b.Salles.Get()));
    // Room 1 holds a course: the deletion is refused and reported.
    EXPECT_EQ(surSalles->Corriger(b.Salle1)->GetMessage(),
              "Suppression article impossible (Tentative de suppression d'un article référencé)");
    EXPECT_TRUE(b.Salles->ArticleExiste(b.Salle1));
    EXPECT_EQ(surSalles->Corriger(b.Salle2)->GetMessage(), "Suppression article effectuée");
    EXPECT_FALSE(b.Salles->ArticleExiste(b.Salle2));
}
