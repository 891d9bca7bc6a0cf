#include "web-server/core/TachePlanifiee.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

namespace qv {
namespace {

TDateTime GMaintenant = 0;
TDateTime LireMaintenantEssai() { return GMaintenant; }

class TTacheEssai : public TTachePlanifiee {
public:
    TTacheEssai(bool AAvecServiceCommun, TLectureDateHeure AMaintenant, int* ACompteur = nullptr)
        : TTachePlanifiee(AAvecServiceCommun, dsiIdle, AMaintenant), FCompteur(ACompteur) {}
    void Executer() override {
        ++Executions;
        if (FCompteur)
            ++*FCompteur;
        if (Action)
            Action();
    }
    void SurErreur(const Exception& E) override { Erreurs += E.Message() + ";"; }
    int Executions = 0;
    std::string Erreurs;
    std::function<void()> Action;

private:
    int* FCompteur;
};

constexpr TDateTime CHeure = 1.0 / 24;

TEST(TachePlanifiee, PeriodiqueSauteLesPassagesManques) {
    GMaintenant = 46000.0;
    TRef<TTacheEssai> t = Creer<TTacheEssai>(false, LireMaintenantEssai);
    t->SetPeriode(CHeure);
    t->SetDateDebut(GMaintenant - 3.5 * CHeure);
    EXPECT_FALSE(t->ExecuterSiEchu()); // not armed
    t->SetActif(true);
    EXPECT_TRUE(t->ExecuterSiEchu());
    EXPECT_EQ(t->Executions, 1); // once, not once per missed period
    EXPECT_NEAR(t->DateProchaine(), t->GetDateDebut() + 4 * CHeure, 1e-9);
    EXPECT_FALSE(t->ExecuterSiEchu());
    EXPECT_TRUE(t->GetActif());

    // Due only beyond the margin of 0.000001 day past the next run.
    GMaintenant = t->DateProchaine() + 0.0000005;
    EXPECT_FALSE(t->ExecuterSiEchu());
    GMaintenant = t->DateProchaine() + 0.000002;
    EXPECT_TRUE(t->ExecuterSiEchu());
    EXPECT_EQ(t->Executions, 2);
}

TEST(TachePlanifiee, SansPeriodeUneSeuleFois) {
    GMaintenant = 46000.0;
    TRef<TTacheEssai> t = Creer<TTacheEssai>(false, LireMaintenantEssai);
    t->SetDateDebut(GMaintenant + CHeure);
    t->SetActif(true);
    EXPECT_FALSE(t->ExecuterSiEchu()); // start not reached
    GMaintenant += 2 * CHeure;
    EXPECT_TRUE(t->ExecuterSiEchu());
    EXPECT_FALSE(t->GetActif());
    EXPECT_FALSE(t->ExecuterSiEchu());
    EXPECT_EQ(t->Executions, 1);

    // Immediate run: armed, one-shot, starting now; a set period is dropped.
    t->SetPeriode(CHeure);
    t->SetExecutionImmediate(true);
    EXPECT_TRUE(t->GetActif());
    EXPECT_TRUE(t->GetExecutionUnique());
    EXPECT_EQ(t->GetPeriode(), 0);
    EXPECT_EQ(t->GetDateDebut(), GMaintenant);
    GMaintenant += 0.00001;
    EXPECT_TRUE(t->ExecuterSiEchu());
    EXPECT_FALSE(t->GetActif());
}

TEST(TachePlanifiee, ErreursDeLaTache) {
    GMaintenant = 46000.0;
    TRef<TTacheEssai> t = Creer<TTacheEssai>(false, LireMaintenantEssai);
    t->SetPeriode(CHeure);
    t->SetDateDebut(GMaintenant - CHeure / 2);
    t->SetActif(true);
    t->Action = [] { throw EOSError("disque plein"); };
    EXPECT_TRUE(t->ExecuterSiEchu());
    EXPECT_EQ(t->Erreurs, "disque plein;");
    EXPECT_NEAR(t->DateProchaine(), GMaintenant + CHeure / 2, 1e-9); // rescheduled after the error

    GMaintenant += CHeure;
    t->Action = [] { throw std::runtime_error("autre"); };
    EXPECT_THROW(t->ExecuterSiEchu(), std::runtime_error);
}

TEST(TachePlanifiee, IntervalleDeLaMinuteriePropre) {
    struct Cas {
        int64_t Delai;
        uint32_t Attendu;
    };
    for (const Cas& c : {Cas{600000, 630000}, Cas{86400000, 86460000}, Cas{1000, 1050}, Cas{99, 99}})
        EXPECT_EQ(TTachePlanifiee::IntervalleAvecMarge(c.Delai), c.Attendu) << c.Delai;

    TApplicationBoucle boucle;
    GMaintenant = 46000.0;
    TRef<TTacheEssai> t = Creer<TTacheEssai>(false, LireMaintenantEssai);
    EXPECT_EQ(t->IntervalleMinuterie(), 0u);
    t->SetPeriode(1.0);
    t->SetDateDebut(GMaintenant - 1.0 + 10.0 / 1440); // next run in 10 minutes
    t->SetActif(true);
    EXPECT_NEAR(t->IntervalleMinuterie(), 630000, 1);
    t->SetActif(false);
    EXPECT_EQ(t->IntervalleMinuterie(), 0u);
    t->SetPeriode(0);
    t->SetActif(true); // no period: looks again every second
    EXPECT_EQ(t->IntervalleMinuterie(), 1050u);
}

TEST(TachePlanifiee, MinuteriePropreSurLaBoucle) {
    TApplicationBoucle boucle;
    // The loop ends when the task has run, or after two minutes whatever happens.
    auto garde = boucle.CreerMinuterie([&boucle] { boucle.Terminate(); });
    garde->DefinirIntervalle(120000);
    TRef<TTacheEssai> t = Creer<TTacheEssai>(false, DateHeureLocaleActuelle);
    t->Action = [&boucle] { boucle.Terminate(); };
    t->SetExecutionImmediate(true);
    boucle.Run();
    EXPECT_EQ(t->Executions, 1);
    EXPECT_FALSE(t->GetActif());
    EXPECT_EQ(t->IntervalleMinuterie(), 0u);
}

TEST(TachePlanifiee, ServiceCommun) {
    GMaintenant = 46000.0;
    int executions = 0;
    {
        TRef<TTacheEssai> t = Creer<TTacheEssai>(true, LireMaintenantEssai, &executions);
        t->SetPeriode(CHeure);
        t->SetDateDebut(GMaintenant - CHeure / 2);
        t->SetActif(true);
        EXPECT_EQ(t->IntervalleMinuterie(), 0u); // no timer of its own
        IServiceTachesPlanifiees* service = TSingletonTachesPlanifiees::Instance()->Service(dsiIdle);
        service->Traiter();
        service->Traiter(); // not due again
        EXPECT_EQ(executions, 1);
        GMaintenant += CHeure;
        service->Traiter();
        EXPECT_EQ(executions, 2);
    }
    // Freed with its last reference: the service no longer calls it.
    GMaintenant += 10 * CHeure;
    TSingletonTachesPlanifiees::Instance()->Service(dsiIdle)->Traiter();
    EXPECT_EQ(executions, 2);
    // What the application's early finalisation does; this test program has no application object.
    TSingletonTachesPlanifiees::Finaliser();
}

} // namespace
} // namespace qv
