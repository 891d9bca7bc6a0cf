#include "CommunProduits/base/ResultatOperationTableau.h"

#include "CommunProduits/base/tests/IdentsEssai.h"
#include "ObjetsTestSerialisation.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <stdexcept>

using namespace qv;
using namespace qv::test_serial;

namespace {

class ResultatOperationTableau : public ::testing::Test {
protected:
    void SetUp() override {
        DeclarerClassesSerialisation_Base();
        DeclarerClassesExceptionSerialisable_Base();
        DeclarerClassesResultat_Base();
        DeclarerClassesResultatOperationTableau_Base();
    }
};

std::vector<uint8_t> Entier(int32_t v) {
    const auto u = static_cast<uint32_t>(v);
    return {static_cast<uint8_t>(u), static_cast<uint8_t>(u >> 8), static_cast<uint8_t>(u >> 16),
            static_cast<uint8_t>(u >> 24)};
}
std::vector<uint8_t> Cardinal(uint32_t v) {
    return Entier(static_cast<int32_t>(v));
}

// ---- A table, its stored form and a peer's context ----

class TPersistanceTest : public TImplemente<TObjetInterfacable, IPersistanceXi> {
public:
    explicit TPersistanceTest(std::string ANom) : TImplemente(true), FNom(std::move(ANom)) {}
    std::string GetNomStockage() override { return FNom; }

private:
    std::string FNom;
};

// Articles by number, each with its persistent identifier.
class TXiTest : public TImplemente<TXiVue, IXiClientServeur>, public essai::TIdentsEssai {
public:
    TXiTest(std::string ANomStockage, std::map<uint32_t, uint32_t> AIdents)
        : TImplemente(true), FPersistance(Creer<TPersistanceTest>(ANomStockage)) {
        Idents = std::move(AIdents);
    }

    bool ArticleExiste(uint32_t ANumero) const noexcept override { return Idents.contains(ANumero); }
    TRef<IPersistanceXi> GetPersistanceXi() override { return FPersistance; }

private:
    TRef<IPersistanceXi> FPersistance;
};

class TZezTest : public TObjetInterfacable, public TZezXiVue {
public:
    explicit TZezTest(TXiVue* AXi) : TObjetInterfacable(true), FXi(AXi) {}
    TXiVue* GetXiVue() override { return FXi; }

private:
    TXiVue* FXi;
};

using TIdents = std::map<uint32_t, uint32_t>;

// One side of a link: its table of pupils and the context its channel reads with.
struct TPair {
    explicit TPair(std::map<uint32_t, uint32_t> AIdents)
        : Xi(Creer<TXiTest>("Eleves", std::move(AIdents))), Zez(Creer<TZezTest>(Xi.Get())),
          Contexte(Creer<TContexteSerialisation>()) {
        Contexte->SetObjet("Eleves", Zez.Get());
    }
    TRef<TXiTest> Xi;
    TRef<TZezTest> Zez;
    TRef<TContexteSerialisation> Contexte;

    std::vector<uint8_t> Ecrire(const TRef<IResultat>& AResultat) {
        TBinaryFormatter f;
        f.SetContexte(Contexte.Get());
        f.EcrireObjet(AResultat.Get(), TFSTout::Classe());
        return Octets(static_cast<TFluxMemoire&>(f.GetFlux()));
    }
    TRef<IResultatOperationTableau> Lire(const std::vector<uint8_t>& AOctets) {
        TFluxMemoire flux(AOctets);
        TBinaryFormatter f(TEncodage::UTF8(), &flux);
        f.SetContexte(Contexte.Get());
        auto r = Supports<IResultatOperationTableau>(f.LireObjet(TFSTout::Classe()));
        EXPECT_EQ(flux.OctetsRestants(), 0);
        return r;
    }
};

// ---- A bulk operation, as the services run it ----

enum class TypeIssue { Succes, ExceptionSimple, DroitsInsuffisants, NonConcerne };

// Modifies the articles of ANumeros in a base whose changes a transaction keeps or rolls back.
struct TServiceTest {
    std::vector<uint32_t> Modifies; // the base's committed changes

    TRef<IResultat> Modifier(TXiVue* AXi, const std::vector<uint32_t>& ANumeros,
                             const std::map<uint32_t, TypeIssue>& AIssues,
                             TypeOptionOperationTableau AOption) {
        // With OOT_AnnulerSiErreur the whole operation is one transaction, committed at the end; an
        // exception that leaves it drops every change made inside.
        const bool transaction = AOption == OOT_AnnulerSiErreur;
        std::vector<uint32_t> enTransaction = Modifies;
        std::vector<uint32_t>& cible = transaction ? enTransaction : Modifies;
        TRef<IEditionResultatOperationTableau> r = CreerResultatModificationTableauPartielle(false);
        r->SetXi(AXi);
        for (uint32_t n : ANumeros) {
            try {
                auto issue = AIssues.find(n);
                switch (issue == AIssues.end() ? TypeIssue::Succes : issue->second) {
                case TypeIssue::ExceptionSimple:
                    throw EConvertError("Valeur illisible");
                case TypeIssue::DroitsInsuffisants:
                    TRef<IResultat>(Creer<TResultatBaseDroitsInsuffisants>())->CreerException()->Lever();
                    break;
                case TypeIssue::NonConcerne:
                    TRef<IResultat>(Creer<TResultatBaseClassePrevNonConcerne1ereChaire>())
                        ->CreerException()
                        ->Lever();
                    break;
                case TypeIssue::Succes:
                    break;
                }
                cible.push_back(n);
                r->AjouterSucces(std::span<const uint32_t>(&n, 1));
            } catch (const Exception& e) {
                if (!r->AjouterException(e, n, AOption != OOT_AnnulerSiErreur))
                    throw;
            }
        }
        TRef<IResultat> reponse = r->GetResultat(AOption);
        if (transaction)
            Modifies = enTransaction;
        return reponse;
    }
};

TEST_F(ResultatOperationTableau, PolitiquesDErreur) {
    struct TCas {
        const char* Nom;
        std::map<uint32_t, TypeIssue> Issues; // over the articles 1, 2, 3
        TypeOptionOperationTableau Option;
        const char* Levee;   // class of the exception the caller receives, "" for none
        const char* Message; // its message
        bool Reponse;        // a result is answered
        int32_t Succes;
        std::vector<uint32_t> EnErreur;
        std::vector<uint32_t> Annules;
        bool Erreur;
        bool Annulation;
        std::vector<std::string> Enfants; // messages of the element results kept
        std::vector<uint32_t> Modifies;   // what the base keeps
    };
    using enum TypeIssue;
    const std::vector<TCas> cas = {
        {"tout réussit, continuer",
         {},
         OOT_ContinuerSiErreur,
         "",
         "",
         false,
         3,
         {},
         {},
         false,
         false,
         {},
         {1, 2, 3}},
        {"tout réussit, retour des succès",
         {},
         OOT_ContinuerSiErreurRetourSucces,
         "",
         "",
         true,
         3,
         {},
         {},
         false,
         false,
         {},
         {1, 2, 3}},
        {"tout réussit, annuler",
         {},
         OOT_AnnulerSiErreur,
         "",
         "",
         false,
         3,
         {},
         {},
         false,
         false,
         {},
         {1, 2, 3}},
        {"le deuxième échoue, continuer",
         {{2, ExceptionSimple}},
         OOT_ContinuerSiErreur,
         "",
         "",
         true,
         2,
         {2},
         {},
         true,
         false,
         {"Valeur illisible"},
         {1, 3}},
        {"le deuxième échoue, annuler",
         {{2, ExceptionSimple}},
         OOT_AnnulerSiErreur,
         "EResultat",
         "Valeur illisible",
         false,
         0,
         {},
         {},
         false,
         false,
         {},
         {}},
        {"droits manquants partout, continuer",
         {{1, DroitsInsuffisants}, {2, DroitsInsuffisants}, {3, DroitsInsuffisants}},
         OOT_ContinuerSiErreur,
         "",
         "",
         true,
         0,
         {1, 2, 3},
         {1, 2, 3},
         true,
         true,
         {"Droits insuffisants", "Droits insuffisants", "Droits insuffisants"},
         {}},
        {"droits manquants sur un seul, continuer",
         {{2, DroitsInsuffisants}},
         OOT_ContinuerSiErreur,
         "",
         "",
         true,
         2,
         {2},
         {2},
         true,
         false,
         {"Droits insuffisants"},
         {1, 3}},
        {"droits manquants, annuler",
         {{2, DroitsInsuffisants}},
         OOT_AnnulerSiErreur,
         "EResultatAnnulation",
         "Droits insuffisants",
         false,
         0,
         {},
         {},
         false,
         false,
         {},
         {}},
        // A cancellation without error never stops the operation and is no success.
        {"non concerné, annuler",
         {{2, NonConcerne}},
         OOT_AnnulerSiErreur,
         "",
         "",
         true,
         2,
         {},
         {2},
         false,
         false,
         {"La classe n'est pas soumise à la pondération de 1ère chaire"},
         {1, 3}},
        {"non concerné partout, continuer",
         {{1, NonConcerne}, {2, NonConcerne}, {3, NonConcerne}},
         OOT_ContinuerSiErreur,
         "",
         "",
         true,
         0,
         {},
         {1, 2, 3},
         false,
         true,
         std::vector<std::string>(3, "La classe n'est pas soumise à la pondération de 1ère chaire"),
         {}},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.Nom);
        TPair pair(TIdents{{1, 101}, {2, 102}, {3, 103}});
        TServiceTest service;
        TRef<IResultat> reponse;
        try {
            reponse = service.Modifier(pair.Xi.Get(), {1, 2, 3}, c.Issues, c.Option);
            EXPECT_STREQ("", c.Levee);
        } catch (const EResultat& e) {
            EXPECT_STREQ(e.NomClasse(), c.Levee);
            EXPECT_STREQ(e.what(), c.Message);
        }
        EXPECT_EQ(service.Modifies, c.Modifies);
        ASSERT_EQ(static_cast<bool>(reponse), c.Reponse);
        if (!reponse)
            continue;
        auto t = Supports<IResultatOperationTableau>(reponse);
        ASSERT_TRUE(t);
        EXPECT_EQ(t->GetNombreSucces(), c.Succes);
        EXPECT_EQ(t->GetNumerosEnErreur(), c.EnErreur);
        EXPECT_EQ(t->GetNombreErreurs(), static_cast<int32_t>(c.EnErreur.size()));
        EXPECT_EQ(t->GetNumerosAnnules(), c.Annules);
        EXPECT_EQ(t->EstErreur(), c.Erreur);
        EXPECT_EQ(t->EstAnnulation(), c.Annulation);
        std::vector<std::string> enfants;
        for (const auto& e : t->GetResultats())
            enfants.push_back(e->GetMessage());
        EXPECT_EQ(enfants, c.Enfants);
        EXPECT_EQ(t->GetMessage(), "Erreur(s) lors de la modification d'un tableau d'articles");
    }
}

TEST_F(ResultatOperationTableau, AjouterResultatNumero) {
    auto c = Creer<TResultatOperationTableau>();
    TRef<IEditionResultatOperationTableau> r = c.Get();
    TRef<IResultatOperationTableau> t = c.Get();
    EXPECT_TRUE(r->AjouterResultatNumero(nullptr, 1, false));            // no result: a success
    EXPECT_TRUE(r->AjouterResultatNumero(Creer<TResultat>(), 2, false)); // neither error nor cancellation
    EXPECT_TRUE(r->AjouterResultatNumero(TRef<IResultat>(t.Get()), 3, false)); // itself: never its own child
    EXPECT_EQ(t->GetNombreSucces(), 3);
    EXPECT_EQ(t->NombreResultats(), 1);
    EXPECT_FALSE(r->AjouterResultatNumero(Creer<TResultatBaseAnnulationTraitementSansErreur>(), 4, false));
    EXPECT_FALSE(r->AjouterResultatNumero(Creer<TErreur>("e"), 5, true));
    EXPECT_THROW(r->AjouterResultatNumero(Creer<TErreur>("e"), 6, false), EResultat);
    EXPECT_EQ(t->GetNombreSucces(), 3);
    EXPECT_EQ(t->GetNumerosAnnules(), (std::vector<uint32_t>{4}));
    EXPECT_EQ(t->GetNumerosEnErreur(), (std::vector<uint32_t>{5, 6}));
    EXPECT_EQ(t->NombreResultats(), 4);
}

TEST_F(ResultatOperationTableau, ExceptionsEtResultatsPortes) {
    auto c = Creer<TResultatOperationTableau>();
    TRef<IEditionResultatOperationTableau> r = c.Get();
    TRef<IResultatOperationTableau> t = c.Get();
    // An object that carries no result is not recorded by AjouterExceptionAvecResultat.
    EXPECT_FALSE(r->AjouterExceptionAvecResultat(std::make_exception_ptr(EConvertError("x")), 1, true));
    EXPECT_FALSE(r->AjouterExceptionAvecResultat(std::make_exception_ptr(42), 1, true));
    EXPECT_FALSE(r->AjouterExceptionAvecResultat(std::make_exception_ptr(EResultat(nullptr)), 1, true));
    EXPECT_FALSE(r->AjouterExceptionAvecResultat(nullptr, 1, true));
    EXPECT_EQ(t->NombreResultats(), 0);
    EXPECT_TRUE(r->AjouterExceptionAvecResultat(std::make_exception_ptr(EResultat(Creer<TErreur>("porté"))),
                                                2, true));
    // An exception without a result is still a failure: its message becomes the element's error.
    EXPECT_TRUE(r->AjouterException(EResultat(nullptr), 3, true));
    EXPECT_TRUE(r->AjouterException(std::runtime_error("système"), 4, true));
    EXPECT_EQ(t->GetNumerosEnErreur(), (std::vector<uint32_t>{2, 3, 4}));
    EXPECT_EQ(t->GetNombreSucces(), 0);
    std::vector<std::string> messages;
    for (const auto& e : t->GetResultats())
        messages.push_back(e->GetMessage());
    EXPECT_EQ(messages, (std::vector<std::string>{"porté", "", "système"}));
}

TEST_F(ResultatOperationTableau, GetResultatEtEtats) {
    struct TCas {
        const char* Nom;
        std::function<void(IEditionResultatOperationTableau&)> Remplir;
        bool ReponseSiContinuer; // answered with OOT_ContinuerSiErreur (and OOT_AnnulerSiErreur)
        bool Erreur;
        bool Annulation;
    };
    const std::vector<TCas> cas = {
        {"vide", [](auto&) {}, false, false, false},
        {"succès seuls",
         [](auto& r) {
             r.AjouterSucces(std::vector<uint32_t>{1, 2});
         },
         false, false, false},
        // Numbers listed without a result are failures too.
        {"numéro en erreur sans résultat", [](auto& r) { r.AjouterNumeroEnErreur(1); }, true, true, false},
        {"numéro annulé sans résultat", [](auto& r) { r.AjouterNumeroAnnule(1); }, true, false, true},
        {"erreurs toutes annulées",
         [](auto& r) {
             r.AjouterNumeroAnnule(2);
             r.AjouterNumeroEnErreur(2);
             r.AjouterNumeroAnnule(1);
         },
         true, true, true},
        {"une erreur non annulée",
         [](auto& r) {
             r.AjouterNumeroAnnule(2);
             r.AjouterNumeroEnErreur(2);
             r.AjouterNumeroEnErreur(3);
         },
         true, true, false},
        {"un succès empêche l'annulation",
         [](auto& r) {
             r.AjouterNumeroAnnule(2);
             r.AjouterSucces(std::vector<uint32_t>{1});
         },
         true, false, false},
        {"un résultat sans erreur", [](auto& r) { r.AjouterResultat(Creer<TResultat>()); }, true, false,
         false},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.Nom);
        auto collecteur = Creer<TResultatOperationTableau>();
        TRef<IEditionResultatOperationTableau> r = collecteur.Get();
        c.Remplir(*r);
        EXPECT_EQ(static_cast<bool>(r->GetResultat(OOT_ContinuerSiErreur)), c.ReponseSiContinuer);
        EXPECT_EQ(static_cast<bool>(r->GetResultat(OOT_AnnulerSiErreur)), c.ReponseSiContinuer);
        TRef<IResultat> toujours = r->GetResultat(OOT_ContinuerSiErreurRetourSucces);
        ASSERT_TRUE(toujours);
        EXPECT_EQ(Supports<IEditionResultatOperationTableau>(toujours), r);
        EXPECT_EQ(toujours->EstErreur(), c.Erreur);
        EXPECT_EQ(toujours->EstAnnulation(), c.Annulation);
    }
    // Numbers are kept in the order they came, repeats included; successes are only counted.
    auto collecteur = Creer<TResultatOperationTableau>();
    collecteur->AjouterNumeroEnErreur(9);
    collecteur->AjouterNumeroEnErreur(3);
    collecteur->AjouterNumeroEnErreur(9);
    collecteur->AjouterSucces(std::vector<uint32_t>{5, 5, 6});
    EXPECT_EQ(collecteur->GetNumerosEnErreur(), (std::vector<uint32_t>{9, 3, 9}));
    EXPECT_EQ(collecteur->GetNombreErreurs(), 3);
    EXPECT_EQ(collecteur->GetNombreSucces(), 3);
}

// ---- Creations ----

TEST_F(ResultatOperationTableau, CreationSansPosition) {
    TRef<ICreationResultatOperationTableau> r = CreerResultatOperationTableauAvecIndices(0, nullptr);
    auto t = Supports<IResultatOperationTableau>(r);
    EXPECT_FALSE(t->EstErreur());
    EXPECT_TRUE(t->EstAnnulation());
    EXPECT_FALSE(r->GetResultat(OOT_ContinuerSiErreur));
    EXPECT_TRUE(r->GetResultat(OOT_ContinuerSiErreurRetourSucces));
    EXPECT_THROW(CreerResultatOperationTableauAvecIndices(-1, nullptr), ERangeError);
}

TEST_F(ResultatOperationTableau, Creation) {
    TPair pair(TIdents{{10, 110}, {12, 112}});
    auto c = Creer<TResultatOperationTableauAvecIndices>(6, pair.Xi.Get());
    TRef<ICreationResultatOperationTableau> r = c.Get();
    using E = TResultatOperationTableauAvecIndices;
    EXPECT_TRUE(r->AjouterResultatIndice(nullptr, 0, 10, false));
    EXPECT_TRUE(r->AjouterException(EConvertError("illisible"), 1, true));
    r->SetSucces(2, 12);
    // A success whose article no longer exists is not counted.
    r->SetSucces(3, 13);
    // An error that is also a cancellation ends as a failure.
    EXPECT_FALSE(r->AjouterResultatIndice(Creer<TResultatBaseDroitsInsuffisants>(), 4, 14, true));
    EXPECT_FALSE(r->AjouterResultatIndice(Creer<TResultatBaseMefNonConcerne1ereChaire>(), 5, 15, false));
    // Positions outside the array are ignored.
    r->SetSucces(6, 16);
    r->SetSucces(-1, 16);
    r->SetEchec(6);
    EXPECT_TRUE(r->AjouterResultatIndice(nullptr, 7, 17, false));

    const std::vector<E::TypeEtatOperation> etats = {E::Succes, E::Echec, E::Succes,
                                                     E::Succes, E::Echec, E::Annulation};
    for (int32_t i = 0; i < c->Nombre(); ++i)
        EXPECT_EQ(c->Etat(i), etats[static_cast<size_t>(i)]) << i;
    uint32_t n = 0;
    EXPECT_TRUE(r->GetNumeroCree(0, n));
    EXPECT_EQ(n, 10u);
    EXPECT_TRUE(r->GetNumeroCree(3, n));
    EXPECT_EQ(n, 13u);
    n = 77;
    EXPECT_FALSE(r->GetNumeroCree(1, n)); // failed
    EXPECT_FALSE(r->GetNumeroCree(5, n)); // cancelled
    EXPECT_FALSE(r->GetNumeroCree(6, n)); // beyond the count
    EXPECT_FALSE(r->GetNumeroCree(-1, n));
    EXPECT_EQ(n, 77u);

    auto t = Supports<IResultatOperationTableau>(r);
    EXPECT_EQ(t->GetNombreSucces(), 2);
    EXPECT_EQ(t->GetNumerosEnErreur(), (std::vector<uint32_t>{1, 4})); // positions, not numbers
    EXPECT_EQ(t->GetNumerosAnnules(), (std::vector<uint32_t>{5}));
    EXPECT_EQ(t->GetNombreErreurs(), 2);
    EXPECT_TRUE(t->EstErreur());
    EXPECT_FALSE(t->EstAnnulation());
    EXPECT_EQ(t->NombreResultats(), 3);
    EXPECT_TRUE(r->GetResultat(OOT_ContinuerSiErreur));
    // Not continuing: the error's exception is raised.
    EXPECT_THROW(r->AjouterException(EConvertError("illisible"), 1, false), EResultat);
    EXPECT_THROW(r->AjouterResultatIndice(Creer<TResultatBaseDroitsInsuffisants>(), 4, 0, false),
                 EResultatAnnulation);
}

TEST_F(ResultatOperationTableau, CreationToutAnnulee) {
    TPair pair(TIdents{});
    TRef<ICreationResultatOperationTableau> r = CreerResultatOperationTableauAvecIndices(2, pair.Xi.Get());
    auto t = Supports<IResultatOperationTableau>(r);
    EXPECT_FALSE(r->GetResultat(OOT_ContinuerSiErreur)); // nothing happened yet
    EXPECT_TRUE(t->EstErreur());                         // positions without number
    r->AjouterResultatIndice(Creer<TResultatBaseAnnulationTraitementSansErreur>(), 0, 0, false);
    EXPECT_FALSE(t->EstAnnulation());
    r->AjouterResultatIndice(Creer<TResultatBaseAnnulationTraitementSansErreur>(), 1, 0, false);
    EXPECT_TRUE(t->EstAnnulation());
    EXPECT_EQ(t->GetNumerosAnnules(), (std::vector<uint32_t>{0, 1}));
}

// ---- Serialised form ----

TEST_F(ResultatOperationTableau, OctetsEtLectureParUnPair) {
    TPair local(TIdents{{5, 105}, {7, 107}, {9, 109}});
    TRef<IEditionResultatOperationTableau> r = CreerResultatSuppressionTableauPartielle(false);
    r->SetXi(local.Xi.Get());
    r->AjouterSucces(std::vector<uint32_t>{9});
    r->AjouterNumeroEnErreur(5);
    r->AjouterNumeroAnnule(7);
    r->AjouterNumeroAnnule(5);
    r->AjouterNumeroEnErreur(0); // no article: identifier 0
    const auto attendu = Chaine("TRESULTATBASESUPPRESSIONTABLEAUPARTIELLE") + Entier(0) + Chaine("Eleves") +
                         Entier(1) + Entier(2) + Cardinal(105) + Cardinal(0) + Entier(2) + Cardinal(107) +
                         Cardinal(105);
    const auto octets = local.Ecrire(r->GetResultat(OOT_ContinuerSiErreurRetourSucces));
    EXPECT_EQ(octets, attendu);

    // A peer holding the same base reads the same numbers.
    TPair meme(TIdents{{5, 105}, {7, 107}, {9, 109}});
    auto lu = meme.Lire(octets);
    ASSERT_TRUE(lu);
    EXPECT_EQ(lu->GetMessage(), "Erreur(s) lors de la suppression d'un tableau d'articles");
    EXPECT_EQ(lu->GetNombreSucces(), 1);
    EXPECT_EQ(lu->GetNumerosEnErreur(), (std::vector<uint32_t>{5, 0}));
    EXPECT_EQ(lu->GetNumerosAnnules(), (std::vector<uint32_t>{7, 5}));
    // A peer whose articles carry other numbers reads its own numbers.
    TPair autre(TIdents{{50, 105}, {70, 107}});
    auto converti = autre.Lire(octets);
    EXPECT_EQ(converti->GetNumerosEnErreur(), (std::vector<uint32_t>{50, 0}));
    EXPECT_EQ(converti->GetNumerosAnnules(), (std::vector<uint32_t>{70, 50}));
    // The tolerance is not transmitted: a number without article fails the next writing.
    Supports<IEditionResultatOperationTableau>(lu)->AjouterNumeroEnErreur(8);
    EXPECT_THROW(meme.Ecrire(lu), EExceptionArticleInexistant);
}

TEST_F(ResultatOperationTableau, ArticlesInexistantsALEcriture) {
    TPair pair(TIdents{{5, 105}});
    struct TCas {
        const char* Nom;
        std::function<TRef<IEditionResultatOperationTableau>(bool)> Creer;
        const char* Classe;
    };
    const std::vector<TCas> cas = {
        {"suppression", CreerResultatSuppressionTableauPartielle, "TRESULTATBASESUPPRESSIONTABLEAUPARTIELLE"},
        {"modification", CreerResultatModificationTableauPartielle,
         "TRESULTATBASEMODIFICATIONTABLEAUPARTIELLE"},
        {"création", CreerResultatCreationTableauPartielle, "TRESULTATBASECREATIONTABLEAUPARTIELLE"},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.Nom);
        for (bool tolerer : {false, true}) {
            TRef<IEditionResultatOperationTableau> r = c.Creer(tolerer);
            r->SetXi(pair.Xi.Get());
            r->AjouterNumeroAnnule(8);
            TRef<IResultat> resultat = r->GetResultat(OOT_ContinuerSiErreurRetourSucces);
            if (!tolerer) {
                EXPECT_THROW(pair.Ecrire(resultat), EExceptionArticleInexistant);
                continue;
            }
            EXPECT_EQ(pair.Ecrire(resultat), Chaine(c.Classe) + Entier(0) + Chaine("Eleves") + Entier(0) +
                                                 Entier(0) + Entier(1) + Cardinal(0));
        }
    }
}

TEST_F(ResultatOperationTableau, LecturesRefusees) {
    TPair pair(TIdents{{5, 105}});
    const auto entete = Chaine("TRESULTATOPERATIONTABLEAU") + Entier(0);
    struct TCas {
        const char* Nom;
        std::vector<uint8_t> Octets;
        std::function<void(TBinaryFormatter&)> Preparer;
        std::string Message;
    };
    auto autre = Creer<TTestAutre>();
    const std::vector<TCas> cas = {
        {"identifiant inconnu", entete + Chaine("Eleves") + Entier(0) + Entier(1) + Cardinal(999) + Entier(0),
         [&](auto& f) { f.SetContexte(pair.Contexte.Get()); },
         "Aucun article d'identifiant 999 dans la table TXiTest."},
        {"table absente du contexte", entete + Chaine("Profs") + Entier(0) + Entier(0) + Entier(0),
         [&](auto& f) { f.SetContexte(pair.Contexte.Get()); }, "Élément introuvable"},
        {"pas de contexte", entete + Chaine("Eleves") + Entier(0) + Entier(0) + Entier(0), [](auto&) {},
         "Élément introuvable"},
        {"objet qui n'est pas une table stockée",
         entete + Chaine("Autre") + Entier(0) + Entier(0) + Entier(0),
         [&](auto& f) {
             pair.Contexte->SetObjet("Autre", autre.Get());
             f.SetContexte(pair.Contexte.Get());
         },
         "L'objet \"Autre\" du contexte de sérialisation n'est pas une table stockée."},
        {"liste tronquée", entete + Chaine("Eleves") + Entier(0) + Entier(INT32_MAX) + Cardinal(105),
         [&](auto& f) { f.SetContexte(pair.Contexte.Get()); }, "Erreur de lecture du flux"},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.Nom);
        TFluxMemoire flux(c.Octets);
        TBinaryFormatter f(TEncodage::UTF8(), &flux);
        c.Preparer(f);
        try {
            f.LireObjet(TFSTout::Classe());
            ADD_FAILURE();
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), c.Message);
        }
    }
}

TEST_F(ResultatOperationTableau, EcritureSansTable) {
    TPair pair(TIdents{});
    TRef<IResultat> r = Creer<TResultatOperationTableau>();
    EXPECT_THROW(pair.Ecrire(r), Exception);
    TRef<IResultat> c = Creer<TResultatOperationTableauAvecIndices>(1, nullptr);
    EXPECT_THROW(pair.Ecrire(c), Exception);
}

TEST_F(ResultatOperationTableau, OctetsDUneCreation) {
    TPair local(TIdents{{10, 110}, {12, 112}});
    auto c = Creer<TResultatOperationTableauAvecIndices>(3, local.Xi.Get());
    c->AjouterResultatIndice(nullptr, 0, 10, true);
    c->AjouterException(EConvertError("X"), 1, true);
    c->SetSucces(2, 99); // designates no article: identifier 0, without failing
    const auto octets = local.Ecrire(TRef<IResultat>(c.Get()));
    EXPECT_EQ(octets, Chaine("TRESULTATOPERATIONTABLEAUAVECINDICES") + Entier(1) + Chaine("TERREUR") +
                          Entier(0) + Chaine("X") + Chaine("Eleves") + Entier(3) + Cardinal(110) + Entier(1) +
                          Cardinal(0) + Entier(2) + Cardinal(0) + Entier(1));
    TPair pair(TIdents{{40, 110}});
    auto lu = pair.Lire(octets);
    ASSERT_TRUE(lu);
    auto creation = Supports<ICreationResultatOperationTableau>(lu);
    uint32_t n = 0;
    EXPECT_TRUE(creation->GetNumeroCree(0, n));
    EXPECT_EQ(n, 40u);
    EXPECT_FALSE(creation->GetNumeroCree(1, n));
    EXPECT_EQ(lu->GetNombreSucces(), 1);
    EXPECT_EQ(lu->GetNumerosEnErreur(), (std::vector<uint32_t>{1}));
    EXPECT_EQ(lu->NombreResultats(), 1);
    // The state is the low byte of the integer read.
    auto etat = Chaine("TRESULTATOPERATIONTABLEAUAVECINDICES") + Entier(0) + Chaine("Eleves") + Entier(1) +
                Cardinal(110) + Entier(0x0103);
    auto relu = pair.Lire(etat);
    EXPECT_EQ(relu->GetNumerosAnnules(), (std::vector<uint32_t>{}));
    EXPECT_EQ(relu->GetNombreSucces(), 0);
    EXPECT_TRUE(relu->EstAnnulation());
    auto* indices = dynamic_cast<TResultatOperationTableauAvecIndices*>(relu.Get());
    ASSERT_NE(indices, nullptr);
    EXPECT_EQ(indices->Etat(0), TResultatOperationTableauAvecIndices::Annulation);
}

// A failed bulk operation raised as EResultat crosses to the peer with its lists in the peer's numbers.
TEST_F(ResultatOperationTableau, CollecteurDansUneExceptionTransmise) {
    TPair local(TIdents{{1, 101}, {2, 102}});
    TPair distant(TIdents{{31, 101}, {32, 102}});
    TServiceTest service;
    TRef<IResultat> r =
        service.Modifier(local.Xi.Get(), {1, 2}, {{2, TypeIssue::ExceptionSimple}}, OOT_ContinuerSiErreur);
    ASSERT_TRUE(r);
    std::vector<uint8_t> octets;
    try {
        r->CreerException()->Lever();
    } catch (const Exception& e) {
        octets = SerialiserException(e, local.Contexte.Get());
    }
    std::unique_ptr<Exception> e = DeserialiserException(octets, distant.Contexte.Get());
    auto* er = dynamic_cast<EResultat*>(e.get());
    ASSERT_NE(er, nullptr) << e->what();
    EXPECT_EQ(er->Message(), "Erreur(s) lors de la modification d'un tableau d'articles");
    auto t = Supports<IResultatOperationTableau>(er->GetResultat());
    ASSERT_TRUE(t);
    EXPECT_EQ(t->GetNombreSucces(), 1);
    EXPECT_EQ(t->GetNumerosEnErreur(), (std::vector<uint32_t>{32}));
    EXPECT_EQ(ResultatEnTexte(t, true),
              "Erreur(s) lors de la modification d'un tableau d'articles (Détail : Valeur illisible)");
    // Without the table in its context the peer cannot rebuild it.
    auto sansTable = DeserialiserException(octets);
    EXPECT_EQ(sansTable->Message(),
              "Une exception s'est produite mais n'a pas pu être transmise (Élément introuvable).");
}

TEST_F(ResultatOperationTableau, ResultatsFixes) {
    struct TCas {
        std::function<TRef<IResultat>()> Creer;
        const char* Message;
    };
    // clang-format off
    const std::vector<TCas> cas = {
        {[] { return Creer<TResultatBaseSuppressionTableauPartielle>(); }, "Erreur(s) lors de la suppression d'un tableau d'articles"},
        {[] { return Creer<TResultatBaseModificationTableauPartielle>(); }, "Erreur(s) lors de la modification d'un tableau d'articles"},
        {[] { return Creer<TResultatBaseCreationTableauPartielle>(); }, "Erreur(s) lors de la création d'un tableau d'articles"},
        {[] { return Creer<TResultatBaseAJoutModifIndispoRencontreTableauPartielle>(); }, "Erreur lors de la modification des indisponibilités rencontres"},
        {[] { return Creer<TResultatBaseCreationConseilsTableauPartielle>(); }, "Problème de construction de conseil pour classe"},
        {[] { return Creer<TResultatBaseCreationTableauPartielleAPartirEleve>(); }, "Erreur à l'affectation des options des élèves"},
        {[] { return Creer<TResultatBaseAjouterAuParticipantConseilTableauPartielle>(); }, "Erreur lors de l'ajout des indisponibilités participants conseil"},
        {[] { return Creer<TResultatBaseEnleverAuParticipantConseilTableauPartielle>(); }, "Erreur lors de la suppression des indisponibilités participants conseil"},
    };
    // clang-format on
    for (const auto& c : cas) {
        TRef<IResultat> r = c.Creer();
        EXPECT_EQ(r->GetMessage(), c.Message);
        EXPECT_TRUE(Supports<IEditionResultatOperationTableau>(r));
        EXPECT_FALSE(r->EstErreur());
        EXPECT_FALSE(r->EstAnnulation());
    }
}

} // namespace
