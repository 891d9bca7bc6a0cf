#include "CommunProduits/base/Attente.h"
#include "platform/systeme/tests/EnvironnementEssai.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

using namespace qv;

namespace {

// Met after a given number of looks, or when its flag is set; counts the looks.
class TConditionComptee : public TImplemente<TObjetInterfacable, IConditionFinDAttente> {
public:
    explicit TConditionComptee(int AAtteinteAuBoutDe = -1) : FAtteinteAuBoutDe(AAtteinteAuBoutDe) {}
    bool EstAtteinte(bool AArretEnCours, bool AVerificationDemandee) override {
        ++Appels;
        if (AVerificationDemandee)
            ++Verifications;
        if (AArretEnCours)
            ++AvecArret;
        if (Lever)
            throw Exception("condition");
        return Drapeau.load() || (FAtteinteAuBoutDe >= 0 && Appels >= FAtteinteAuBoutDe);
    }
    int Appels = 0;
    int Verifications = 0;
    int AvecArret = 0;
    bool Lever = false;
    std::atomic<bool> Drapeau{false};

private:
    int FAtteinteAuBoutDe;
};

// Records the delay of each block instead of blocking (unless asked to block for real).
class TAttenteEspion : public TAttenteBloquante {
public:
    using TAttenteBloquante::TAttenteBloquante;
    std::vector<int64_t> Blocages;
    std::function<void(TAttenteEspion&, bool&, bool&)> Evaluer;
    bool BloquerVraiment = false;

protected:
    void EvaluerAttente(bool& AAttendre, bool& AVerifier) override {
        TAttenteBloquante::EvaluerAttente(AAttendre, AVerifier);
        if (Evaluer)
            Evaluer(*this, AAttendre, AVerifier);
    }
    bool BloquerSurEvenement(int64_t ADelai) override {
        Blocages.push_back(ADelai);
        return BloquerVraiment ? TAttenteBloquante::BloquerSurEvenement(ADelai) : false;
    }
};

} // namespace

TEST(Attente, InterfacesEtIdentifiants) {
    EXPECT_EQ(IAttente::IID.ToString(), "{6D833844-7B19-415A-8A8E-41181CDF1B18}");
    EXPECT_EQ(IReveilThread::IID.ToString(), "{7A54F219-AD74-47D7-8DFD-568CED38C47A}");
    EXPECT_EQ(IConditionFinDAttente::IID.ToString(), "{3A396640-40FE-44EA-BF9E-1BBC07562A9B}");
    TRef<IAttente> attente = Creer<TAttenteBloquante>();
    TRef<IReveilThread> reveil = Supports<IReveilThread>(attente);
    ASSERT_TRUE(reveil);
    EXPECT_EQ(Supports<IAttente>(reveil).Get(), attente.Get());
    EXPECT_EQ(attente->DesactiverFenetres(), nullptr);
}

TEST(Attente, AttendreDelaiNulRevientSansBloquer) {
    TRef<TAttenteEspion> attente = Creer<TAttenteEspion>();
    const int64_t debut = LireCompteurMillisecondes();
    AttendreDelai(attente.Get(), 0, 0);
    EXPECT_LT(LireCompteurMillisecondes() - debut, 50);
    EXPECT_TRUE(attente->Blocages.empty());
}

TEST(Attente, AttendreDelaiDureAuMoinsLeDelai) {
    TRef<IAttente> attente = Creer<TAttenteBloquante>();
    const int64_t debut = LireCompteurMillisecondes();
    AttendreDelai(attente.Get(), 200, 0);
    const int64_t duree = LireCompteurMillisecondes() - debut;
    EXPECT_GE(duree, 200);
    EXPECT_LT(duree, 2000);
    EXPECT_FALSE(attente->EstEnAttente());
}

TEST(Attente, ReveilAvantAttenteTermineLePremierBlocage) {
    TRef<TAttenteEspion> attente = Creer<TAttenteEspion>();
    attente->BloquerVraiment = true;
    TRef<TConditionComptee> condition = Creer<TConditionComptee>(2);
    attente->Reveiller();
    const int64_t debut = LireCompteurMillisecondes();
    attente->Attendre(condition.Get(), 0); // no period: without the pending wake-up it would block forever
    EXPECT_LT(LireCompteurMillisecondes() - debut, 1000);
    ASSERT_EQ(attente->Blocages.size(), 1u);
    EXPECT_EQ(attente->Blocages[0], DelaiAttenteInfini);
    EXPECT_EQ(condition->Appels, 2) << "the condition is looked at again after the block";
}

TEST(Attente, ReveilDUnAutreThreadTermineUneAttenteSansLimite) {
    TRef<IAttente> attente = Creer<TAttenteBloquante>();
    TRef<TConditionComptee> condition = Creer<TConditionComptee>();
    std::thread t([reveil = TRef<IReveilThread>(attente), condition] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        condition->Drapeau = true;
        reveil->Reveiller();
    });
    attente->Attendre(condition.Get(), 0);
    t.join();
    EXPECT_TRUE(condition->Drapeau);
}

TEST(Attente, PeriodeDeBlocageSelonDelaiEtReveilSurInactiviteLongue) {
    struct TCas {
        int64_t Delai;
        bool ReveilInactivite;
        int64_t Periode;
    };
    const TCas cas[] = {
        {0, false, DelaiAttenteInfini}, {0, true, 60000},        {5000, false, 5000}, {5000, true, 5000},
        {100000, true, 60000},          {100000, false, 100000},
    };
    for (const TCas& c : cas) {
        TRef<TAttenteEspion> attente = Creer<TAttenteEspion>();
        if (c.ReveilInactivite)
            attente->ActiverReveilSurInactiviteLongue();
        TRef<TConditionComptee> condition = Creer<TConditionComptee>(2);
        attente->Attendre(condition.Get(), c.Delai);
        ASSERT_EQ(attente->Blocages.size(), 1u);
        EXPECT_EQ(attente->Blocages[0], c.Periode) << "delai " << c.Delai << " reveil " << c.ReveilInactivite;
    }
    // Balanced pairs: back to no limit.
    TRef<TAttenteEspion> attente = Creer<TAttenteEspion>();
    attente->ActiverReveilSurInactiviteLongue();
    attente->DesactiverReveilSurInactiviteLongue();
    attente->Attendre(Creer<TConditionComptee>(2).Get(), 0);
    EXPECT_EQ(attente->Blocages.at(0), DelaiAttenteInfini);
}

TEST(Attente, AttentesImbriqueesGardentLaPlusPetitePeriode) {
    struct TCas {
        int64_t Externe, Interne, PendantInterne;
    };
    for (TCas c :
         {TCas{5000, 1000, 1000}, TCas{1000, 5000, 1000}, TCas{0, 2000, 2000}, TCas{3000, 0, 3000}}) {
        TRef<TAttenteEspion> attente = Creer<TAttenteEspion>();
        TRef<TConditionComptee> externe = Creer<TConditionComptee>(3);
        bool imbriquee = false;
        attente->Evaluer = [&](TAttenteEspion& a, bool&, bool&) {
            if (imbriquee)
                return;
            imbriquee = true;
            EXPECT_TRUE(a.EstEnAttente());
            a.Attendre(Creer<TConditionComptee>(2).Get(), c.Interne);
            EXPECT_EQ(a.DelaiMaxAvantVerif(), c.Externe) << "restored after the inner wait";
        };
        attente->Attendre(externe.Get(), c.Externe);
        ASSERT_EQ(attente->Blocages.size(), 3u);
        // Inner wait's block, then the outer's two blocks.
        EXPECT_EQ(attente->Blocages[0], DelaiPourAttente(c.PendantInterne));
        EXPECT_EQ(attente->Blocages[1], DelaiPourAttente(c.Externe));
        EXPECT_EQ(attente->Blocages[2], DelaiPourAttente(c.Externe));
        EXPECT_EQ(attente->DelaiMaxAvantVerif(), 0);
        EXPECT_FALSE(attente->EstEnAttente());
    }
}

TEST(Attente, EvaluerAttenteSansBlocageEtVerificationDemandee) {
    // AAttendre False: loops without blocking; AVerifier: the extra check can end the wait.
    TRef<TAttenteEspion> attente = Creer<TAttenteEspion>();
    int evaluations = 0;
    attente->Evaluer = [&](TAttenteEspion&, bool& AAttendre, bool& AVerifier) {
        ++evaluations;
        AAttendre = false;
        AVerifier = evaluations == 3;
    };
    TRef<TConditionComptee> condition = Creer<TConditionComptee>(4);
    attente->Attendre(condition.Get(), 0);
    EXPECT_TRUE(attente->Blocages.empty());
    EXPECT_EQ(evaluations, 3);
    EXPECT_EQ(condition->Verifications, 1);
    EXPECT_EQ(condition->AvecArret, 0) << "TAttenteBloquante never passes the stop flag";
}

TEST(Attente, ExceptionDeLaConditionRestaureLesCompteurs) {
    TRef<TAttenteEspion> attente = Creer<TAttenteEspion>();
    TRef<TConditionComptee> condition = Creer<TConditionComptee>();
    condition->Lever = true;
    EXPECT_THROW(attente->Attendre(condition.Get(), 700), Exception);
    EXPECT_FALSE(attente->EstEnAttente());
    EXPECT_EQ(attente->DelaiMaxAvantVerif(), 0);
    attente->Evaluer = [](TAttenteEspion&, bool&, bool&) { throw EAbort("évaluation"); };
    EXPECT_THROW(attente->Attendre(Creer<TConditionComptee>().Get(), 700), EAbort);
    EXPECT_FALSE(attente->EstEnAttente());
    EXPECT_EQ(attente->DelaiMaxAvantVerif(), 0);
}

TEST(Attente, ConditionDelaiAtteinteResteAtteinte) {
    TRef<TConditionAttenteDelai> longue = Creer<TConditionAttenteDelai>(1000000);
    EXPECT_FALSE(longue->EstAtteinte(false, true));
    EXPECT_TRUE(longue->EstAtteinte(true, false)) << "the application stops";
    EXPECT_TRUE(longue->EstAtteinte(false, false)) << "once met, stays met";
    TRef<TConditionAttenteDelai> courte = Creer<TConditionAttenteDelai>(-1);
    EXPECT_TRUE(courte->EstAtteinte(false, false));
}

TEST(Attente, ExceptionArretApplication) {
    EAbort e = CreerExceptionArretApplication();
    EXPECT_EQ(e.Message(), "Arrêt de l'application en cours...");
    EXPECT_STREQ(e.NomClasse(), "EAbort");
}

TEST(Horloges, ConversionsEnUtc) {
    EXPECT_DOUBLE_EQ(HorlogeVersDateHeure(0, true), -109205.0); // 1601-01-01 00:00
    EXPECT_EQ(DateHeureVersHorloge(0.0, true), int64_t(109205) * 86400000);
    // 2024-03-01 12:00 UTC is day 45352.5 of the date-time origin.
    const int64_t midi = (int64_t(109205) + 45352) * 86400000 + 43200000;
    EXPECT_DOUBLE_EQ(HorlogeVersDateHeure(midi, true), 45352.5);
    EXPECT_EQ(DateHeureVersHorloge(45352.5, true), midi);
    // Rounded to the nearest millisecond.
    EXPECT_EQ(DateHeureVersHorloge(0.4 / 86400000.0, true), int64_t(109205) * 86400000);
    EXPECT_EQ(DateHeureVersHorloge(0.6 / 86400000.0, true), int64_t(109205) * 86400000 + 1);
    EXPECT_EQ(FileTimeVersHorloge(123456789), 12345);
    EXPECT_EQ(DelaiPourAttente(1), 1);
    EXPECT_EQ(DelaiPourAttente(0), DelaiAttenteInfini);
    EXPECT_EQ(DelaiPourAttente(-5), DelaiAttenteInfini);
    EXPECT_EQ(DelaiAttenteInfini, -1) << "all bits set";
}

TEST(Horloges, HorlogeSystemeEtCompteur) {
    // 1601 -> 1970 is 11644473600 s.
    const int64_t attendu = std::chrono::duration_cast<std::chrono::milliseconds>(
                                std::chrono::system_clock::now().time_since_epoch())
                                .count() +
                            11644473600000;
    EXPECT_NEAR(static_cast<double>(LireHorlogeSystemeMillisecondes()), static_cast<double>(attendu), 1000.0);
    const int64_t compteur = LireCompteurMillisecondes() + 5000;
    EXPECT_NEAR(static_cast<double>(HorlogeVersCompteur(CompteurVersHorloge(compteur))),
                static_cast<double>(compteur), 5.0);
    const double maintenant = HorlogeVersDateHeure(LireHorlogeSystemeMillisecondes(), true);
    EXPECT_NEAR(static_cast<double>(DateHeureVersCompteur(maintenant, true)),
                static_cast<double>(LireCompteurMillisecondes()), 50.0);
}

TEST(Horloges, ConversionsEnHeureLocale) {
    // A fixed zone two hours east of UTC, without daylight saving, whatever the machine's zone.
    qv::essai::TFuseauHoraireEssai fuseau("XXX-2");
    const int64_t midi = (int64_t(109205) + 45352) * 86400000 + 43200000;
    EXPECT_DOUBLE_EQ(HorlogeVersDateHeure(midi, false), 45352.5 + 2.0 / 24);
    EXPECT_EQ(DateHeureVersHorloge(45352.5 + 2.0 / 24, false), midi);
}

namespace {
// No descriptor left for the event: its creation fails with EMFILE (24).
void CreerAttenteSansDescripteurLibre() {
    int libre = ::dup(0);
    ::close(libre);
    rlimit limite{};
    limite.rlim_cur = limite.rlim_max = static_cast<rlim_t>(libre);
    ::setrlimit(RLIMIT_NOFILE, &limite);
    try {
        Creer<TAttenteBloquante>();
    } catch (const Exception& e) {
        std::fprintf(stderr, "%s\n", e.Message().c_str());
        std::_Exit(0);
    }
    std::_Exit(1);
}
} // namespace

TEST(AttenteDeathTest, EvenementRefuseParLeSysteme) {
#ifdef QV_SANITISEUR_ADRESSES
    GTEST_SKIP() << "the sanitizers' own checks need free descriptors";
#endif
    EXPECT_EXIT(CreerAttenteSansDescripteurLibre(), ::testing::ExitedWithCode(0),
                "Échec de la création d'un événement de synchronisation \\(CreateEvent, 0x00000018\\) : .+");
}
