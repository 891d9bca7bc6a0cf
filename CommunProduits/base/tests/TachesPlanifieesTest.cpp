#include "CommunProduits/base/TachesPlanifiees.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

using namespace qv;

namespace {

std::vector<std::string> GPassagesTaches;
int64_t GHorlogeTaches = 0;

// A task on its own schedule: runs once its deadline has come, then waits one period more.
class TTachePeriodique : public TImplemente<TObjetInterfacable, ITachePlanifieeMin> {
public:
    TTachePeriodique(std::string ANom, int64_t APeriode, std::function<void(TTachePeriodique&)> AAction = {})
        : Nom(std::move(ANom)), FPeriode(APeriode), FEcheance(GHorlogeTaches + APeriode),
          FAction(std::move(AAction)) {}
    void Executer() override {
        ++Appels;
        if (GHorlogeTaches < FEcheance)
            return;
        FEcheance += FPeriode;
        GPassagesTaches.push_back(Nom);
        if (FAction)
            FAction(*this);
    }
    std::string Nom;
    int Appels = 0;

private:
    int64_t FPeriode;
    int64_t FEcheance;
    std::function<void(TTachePeriodique&)> FAction;
};

TRef<TTachePeriodique> Tache(std::string ANom, int64_t APeriode = 0,
                             std::function<void(TTachePeriodique&)> AAction = {}) {
    return Creer<TTachePeriodique>(std::move(ANom), APeriode, std::move(AAction));
}

using TPassages = std::vector<std::string>;

class TachesPlanifiees : public ::testing::Test {
protected:
    void SetUp() override {
        TSingletonTachesPlanifiees::Finaliser();
        TServicesApplication::Finaliser();
        TServicesApplication::SetBouclePrincipaleActive(true);
        GPassagesTaches.clear();
        GHorlogeTaches = 0;
    }
    void TearDown() override {
        TSingletonTachesPlanifiees::Finaliser();
        TServicesApplication::Finaliser();
        TServicesApplication::SetBouclePrincipaleActive(false);
    }
    static TPassages Passer(TypeDeclenchementServiceVantrel ADeclenchement) {
        GPassagesTaches.clear();
        EXPECT_TRUE(TServicesApplication::Invoquer(ADeclenchement));
        return GPassagesTaches;
    }
};

#define VERIFIER_TACHES(c)                                                                                   \
    do {                                                                                                     \
        if (!(c)) {                                                                                          \
            std::fprintf(stderr, "échec ligne %d : %s\n", __LINE__, #c);                                     \
            std::_Exit(1);                                                                                   \
        }                                                                                                    \
    } while (0)

} // namespace

TEST_F(TachesPlanifiees, IdentifiantsDesInterfaces) {
    EXPECT_EQ(ITachePlanifieeMin::IID.ToString(), "{A2E56D21-0192-4793-B357-58230ADDFFC4}");
    EXPECT_EQ(IServiceTachesPlanifiees::IID.ToString(), "{B3FFF876-E5D9-4C67-AA59-A0776049C605}");
    auto s = Creer<TServiceTachesPlanifiees>();
    EXPECT_TRUE(Supports<IServiceVantrel>(TRef<IServiceTachesPlanifiees>(s)));
    EXPECT_TRUE(Supports<IServiceTachesPlanifiees>(TRef<IServiceTachesPlanifiees>(s)));
}

TEST_F(TachesPlanifiees, TachesPeriodiquesSelonLHorlogeEtLeGenre) {
    auto minute = Tache("minute", 60000);
    auto seconde = Tache("seconde", 1000);
    auto boucle = Tache("boucle", 1000);
    TSingletonTachesPlanifiees::Ajouter(minute.Get(), dsiIdle);
    TSingletonTachesPlanifiees::Ajouter(seconde.Get(), dsiIdle);
    TSingletonTachesPlanifiees::Ajouter(boucle.Get(), dsiBouclePrincApp);

    EXPECT_EQ(Passer(dsiIdle), TPassages{});
    EXPECT_EQ(minute->Appels, 1); // called on every pass; it decides by itself
    GHorlogeTaches = 1000;
    EXPECT_EQ(Passer(dsiIdle), TPassages{"seconde"});
    EXPECT_EQ(Passer(dsiBouclePrincApp), TPassages{"boucle"});
    EXPECT_EQ(Passer(dsiIdle), TPassages{});
    GHorlogeTaches = 60000;
    EXPECT_EQ(Passer(dsiIdle), (TPassages{"minute", "seconde"}));
    EXPECT_EQ(Passer(dsiBouclePrincApp), TPassages{"boucle"});
    EXPECT_EQ(boucle->Appels, 2);
    EXPECT_EQ(seconde->Appels, 4);
}

TEST_F(TachesPlanifiees, SansBouclePrincipaleLesTachesDeBouclePassentALInactivite) {
    TServicesApplication::SetBouclePrincipaleActive(false);
    auto boucle = Tache("boucle");
    TSingletonTachesPlanifiees::Ajouter(boucle.Get(), dsiBouclePrincApp);
    TServicesApplication::SetBouclePrincipaleActive(true);
    EXPECT_EQ(Passer(dsiBouclePrincApp), TPassages{});
    EXPECT_EQ(Passer(dsiIdle), TPassages{"boucle"});
}

TEST_F(TachesPlanifiees, SansTacheLaPasseRendVrai) {
    auto s = Creer<TServiceTachesPlanifiees>();
    EXPECT_TRUE(s->Traiter());
    TSingletonTachesPlanifiees::Ajouter(nullptr, dsiIdle); // makes the registry, adds nothing
    ASSERT_NE(TSingletonTachesPlanifiees::Instance(), nullptr);
    EXPECT_TRUE(TServicesApplication::Invoquer(dsiIdle));
    EXPECT_TRUE(TServicesApplication::Invoquer(dsiBouclePrincApp));
}

TEST_F(TachesPlanifiees, TacheQuiLeveNArretePasLaPasse) {
    int echecs = 0;
    auto standard = Tache("standard", 0, [&](TTachePeriodique&) {
        ++echecs;
        throw std::runtime_error("échec");
    });
    auto objet = Tache("objet", 0, [](TTachePeriodique&) { throw 42; });
    auto suivante = Tache("suivante");
    for (auto* t : {standard.Get(), objet.Get(), suivante.Get()})
        TSingletonTachesPlanifiees::Ajouter(t, dsiIdle);
    EXPECT_EQ(Passer(dsiIdle), (TPassages{"standard", "objet", "suivante"}));
    EXPECT_EQ(Passer(dsiIdle), (TPassages{"standard", "objet", "suivante"}));
    EXPECT_EQ(echecs, 2); // called again on the next pass
    EXPECT_TRUE(TSingletonTachesPlanifiees::Instance()->Service(dsiIdle)->GetActif());
}

TEST_F(TachesPlanifiees, ChangementsPendantLaPasseVontALaPasseSuivante) {
    auto nouvelle = Tache("nouvelle");
    TRef<TTachePeriodique> apres;
    auto changeante = Tache("changeante", 0, [&](TTachePeriodique& moi) {
        TSingletonTachesPlanifiees::Enlever(&moi, dsiIdle);
        TSingletonTachesPlanifiees::Enlever(apres.Get(), dsiIdle);
        TSingletonTachesPlanifiees::Ajouter(nouvelle.Get(), dsiIdle);
    });
    apres = Tache("apres");
    TSingletonTachesPlanifiees::Ajouter(changeante.Get(), dsiIdle);
    TSingletonTachesPlanifiees::Ajouter(apres.Get(), dsiIdle);
    // The pass goes on over its snapshot.
    EXPECT_EQ(Passer(dsiIdle), (TPassages{"changeante", "apres"}));
    EXPECT_EQ(Passer(dsiIdle), TPassages{"nouvelle"});
}

TEST_F(TachesPlanifiees, TacheAjouteeDeuxFoisEtEnleveeUneFois) {
    auto a = Tache("a");
    auto b = Tache("b");
    TSingletonTachesPlanifiees::Ajouter(a.Get(), dsiIdle);
    TSingletonTachesPlanifiees::Ajouter(b.Get(), dsiIdle);
    TSingletonTachesPlanifiees::Ajouter(a.Get(), dsiIdle);
    EXPECT_EQ(Passer(dsiIdle), (TPassages{"a", "b", "a"}));
    TSingletonTachesPlanifiees::Enlever(a.Get(), dsiIdle);
    EXPECT_EQ(Passer(dsiIdle), (TPassages{"b", "a"}));
    TSingletonTachesPlanifiees::Enlever(a.Get(), dsiBouclePrincApp); // not there: nothing
    EXPECT_EQ(Passer(dsiIdle), (TPassages{"b", "a"}));
    EXPECT_THROW(
        TSingletonTachesPlanifiees::Ajouter(a.Get(), static_cast<TypeDeclenchementServiceVantrel>(2)),
        ERangeError);
}

TEST_F(TachesPlanifiees, EnleverAvantToutAjoutNeCreeRien) {
    auto a = Tache("a");
    TSingletonTachesPlanifiees::Enlever(a.Get(), dsiIdle);
    EXPECT_EQ(TSingletonTachesPlanifiees::Instance(), nullptr);
    EXPECT_EQ(a->CompteurReferences(), 1);
}

TEST_F(TachesPlanifiees, FinaliserRetireLesServicesEtRelacheLesTaches) {
    auto a = Tache("a");
    TSingletonTachesPlanifiees::Ajouter(a.Get(), dsiIdle);
    EXPECT_EQ(a->CompteurReferences(), 2);
    TRef<IServiceTachesPlanifiees> idle(TSingletonTachesPlanifiees::Instance()->Service(dsiIdle));
    TRef<IServiceTachesPlanifiees> boucle(TSingletonTachesPlanifiees::Instance()->Service(dsiBouclePrincApp));
    TSingletonTachesPlanifiees::Finaliser();
    EXPECT_EQ(TSingletonTachesPlanifiees::Instance(), nullptr);
    EXPECT_FALSE(TServicesApplication::Enlever(idle.Get()));
    EXPECT_FALSE(TServicesApplication::Enlever(boucle.Get()));
    idle = nullptr;
    EXPECT_EQ(a->CompteurReferences(), 1);
    EXPECT_EQ(Passer(dsiIdle), TPassages{});
    // Made again by the next registration.
    TSingletonTachesPlanifiees::Ajouter(a.Get(), dsiIdle);
    EXPECT_EQ(Passer(dsiIdle), TPassages{"a"});
}

namespace {

void EnfantFinalisationPrecoceEtArret() {
    auto a = Tache("a");
    auto b = Tache("b");
    TSingletonTachesPlanifiees::Ajouter(a.Get(), dsiIdle);
    TSingletonTachesPlanifiees::Ajouter(b.Get(), dsiBouclePrincApp);
    // A stopped kind: its service is deactivated, its tasks are no longer called.
    TServicesApplication::Arreter(dsiBouclePrincApp);
    VERIFIER_TACHES(!TSingletonTachesPlanifiees::Instance()->Service(dsiBouclePrincApp)->GetActif());
    GPassagesTaches.clear();
    TServicesApplication::Invoquer(dsiBouclePrincApp);
    TServicesApplication::Invoquer(dsiIdle);
    VERIFIER_TACHES(GPassagesTaches == TPassages{"a"});
    // The application object's end frees the registry.
    TClasseFinalisable::FinaliserTout(cfFinalisationPrecoce);
    VERIFIER_TACHES(TSingletonTachesPlanifiees::Instance() == nullptr);
    VERIFIER_TACHES(a->CompteurReferences() == 1);
    VERIFIER_TACHES(b->CompteurReferences() == 1);
    // A registry cannot be made again once a kind has stopped.
    bool leve = false;
    try {
        TSingletonTachesPlanifiees::Ajouter(a.Get(), dsiIdle);
    } catch (const Exception& e) {
        leve = e.Message() == SArretApplicationEnCours;
    }
    VERIFIER_TACHES(leve);
    VERIFIER_TACHES(TSingletonTachesPlanifiees::Instance() == nullptr);
    VERIFIER_TACHES(a->CompteurReferences() == 1);
    std::_Exit(0);
}

} // namespace

TEST_F(TachesPlanifiees, ArretDUnGenreEtFinalisationPrecoce) {
    EXPECT_EXIT(EnfantFinalisationPrecoceEtArret(), ::testing::ExitedWithCode(0), "");
}
