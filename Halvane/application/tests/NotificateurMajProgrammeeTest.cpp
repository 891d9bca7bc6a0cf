// The scheduled-update notifier with the test's clock: the next occurrence of the daily time, the
// long and short notices, the cancellations, the question of the administration; then through the
// update client to its subscribers in order, and on to the sessions' journal line.
#include "Halvane/application/NotificateurMajProgrammee.h"

#include "Halvane/application/AbonneMajProgrammeeSessions.h"
#include "web-server/project/tests/ServeurPublicationEssai.h"

#include <gtest/gtest.h>

#include <ctime>

using namespace qv;
using namespace qv::essai;

namespace {

// A local wall-clock time of a winter day (no daylight-saving change near it).
int64_t Local(int AJour, int AHeure, int AMinute, int ASeconde = 0) {
    std::tm t{};
    t.tm_year = 2027 - 1900;
    t.tm_mon = 0;
    t.tm_mday = AJour;
    t.tm_hour = AHeure;
    t.tm_min = AMinute;
    t.tm_sec = ASeconde;
    t.tm_isdst = -1;
    return static_cast<int64_t>(std::mktime(&t)) * 1000;
}

struct THorlogeMajEssai {
    int64_t Instant = 0;
    int64_t Compteur = 5000000;
    THorlogeMajProgrammee Horloge() {
        return {[this] { return Instant; }, [this] { return Compteur; }};
    }
    void Aller(int64_t AInstant) {
        Compteur += AInstant - Instant;
        Instant = AInstant;
    }
};

std::string Texte(const TypeVersion& V) {
    std::string t;
    for (uint32_t n : V.Numeros)
        t += (t.empty() ? "" : ".") + std::to_string(n);
    return t;
}

// Records what it is told, with its name, into a log shared between subscribers.
class TAbonneEssai : public TImplemente<TObjetInterfacable, IAbonneClientSvcMaj> {
public:
    TAbonneEssai(std::vector<std::string>& AJournal, std::string ANom = {}, bool ALeve = false)
        : FJournal(&AJournal), FNom(std::move(ANom)), FLeve(ALeve) {}
    void SurArretPourMaj() override { Noter("arret"); }
    void SurMajProgrammee(TypeProduitVantrel AProduit, TypeGenreApplicationVantrel AGenre, const TypeVersion& V,
                          int32_t ASecondes, TypeNatureDelaiAvantMaj ANature) override {
        Noter(std::string(ANature == ndmDelaiCourt ? "court " : "long ") + std::to_string(ASecondes) + " " +
              std::to_string(AProduit) + "/" + std::to_string(AGenre) + " " + Texte(V));
    }
    void SurMajAnnulee() override { Noter("annulee"); }

private:
    void Noter(const std::string& A) {
        FJournal->push_back(FNom.empty() ? A : FNom + ":" + A);
        if (FLeve)
            throw Exception("abonné en panne");
    }
    std::vector<std::string>* FJournal;
    std::string FNom;
    bool FLeve;
};

class NotificateurMajProgrammee : public ::testing::Test {
protected:
    void SetUp() override {
        Horloge.Instant = Local(10, 1, 0);
        Notificateur->DefinirAbonne(TRef<IAbonneClientSvcMaj>(Abonne.Get()));
    }
    // One idle pass at that local time.
    std::vector<std::string> Passe(int64_t AInstant) {
        Horloge.Aller(AInstant);
        Recus.clear();
        Notificateur->VerifierMajProgrammee();
        return Recus;
    }
    using V = std::vector<std::string>;

    THorlogeMajEssai Horloge;
    TRef<TNotificateurMajProgrammee> Notificateur = Creer<TNotificateurMajProgrammee>(Horloge.Horloge(), false);
    std::vector<std::string> Recus;
    TRef<TAbonneEssai> Abonne = Creer<TAbonneEssai>(Recus);
};

} // namespace

TEST(ProchaineOccurrenceHeureLocale, AujourdhuiOuDemain) {
    struct TCas {
        int64_t Maintenant;
        int32_t Heure;
        int64_t Attendu;
    } cas[] = {
        {Local(10, 1, 0), 120, Local(10, 2, 0)},
        // At the time itself: tomorrow's.
        {Local(10, 2, 0), 120, Local(11, 2, 0)},
        {Local(10, 2, 0) - 1, 120, Local(10, 2, 0)},
        // Across midnight, and across the end of the month.
        {Local(10, 23, 30), 30, Local(11, 0, 30)},
        {Local(31, 23, 59), 0, Local(31, 23, 59) + 60000},
        {Local(10, 0, 10), 30, Local(10, 0, 30)},
        {Local(10, 12, 0), 1439, Local(10, 23, 59)},
    };
    for (const TCas& c : cas)
        EXPECT_EQ(ProchaineOccurrenceHeureLocale(c.Maintenant, c.Heure), c.Attendu) << c.Maintenant << " " << c.Heure;
}

TEST_F(NotificateurMajProgrammee, NoticeLongueImmediateCourteCinqMinutesAvantAnnuleeTroisMinutesApres) {
    Notificateur->SetProchaineMaj(pvKalendra, GAI_ServeurHttp, {2026, 5}, 120);
    const std::string produit = std::to_string(pvKalendra) + "/" + std::to_string(GAI_ServeurHttp);
    EXPECT_EQ(Passe(Local(10, 1, 0)), V{"long 3600 " + produit + " 2026.5"});
    EXPECT_EQ(Passe(Local(10, 1, 30)), V{});
    EXPECT_EQ(Passe(Local(10, 1, 55) - 1), V{});
    EXPECT_EQ(Passe(Local(10, 1, 55)), V{"court 300 " + produit + " 2026.5"});
    EXPECT_EQ(Passe(Local(10, 2, 0)), V{});
    EXPECT_EQ(Passe(Local(10, 2, 3) - 1), V{});
    EXPECT_TRUE(Notificateur->EstProgrammee());
    // The program still runs three minutes after: the update is reported cancelled, once.
    EXPECT_EQ(Passe(Local(10, 2, 3)), V{"annulee"});
    EXPECT_FALSE(Notificateur->EstProgrammee());
    EXPECT_EQ(Passe(Local(10, 2, 4)), V{});
}

TEST_F(NotificateurMajProgrammee, ArmeeMoinsDeCinqMinutesAvantOuALHeure) {
    Horloge.Aller(Local(10, 1, 58));
    Notificateur->SetProchaineMaj(pvKalendra, GAI_ServeurHttp, {2026, 5}, 120);
    // The pass comes a little later: the seconds left count from it.
    EXPECT_EQ(Passe(Local(10, 1, 58, 1)), (V{"court 119 4/4 2026.5"}));
    EXPECT_EQ(Passe(Local(10, 1, 59)), V{});

    // Armed at the time itself: tomorrow's, nothing for 22 hours.
    auto n = Creer<TNotificateurMajProgrammee>(Horloge.Horloge(), false);
    n->DefinirAbonne(TRef<IAbonneClientSvcMaj>(Abonne.Get()));
    Horloge.Aller(Local(10, 2, 0));
    n->SetProchaineMaj(pvKalendra, GAI_ServeurHttp, {2026, 5}, 120);
    Recus.clear();
    Horloge.Aller(Local(11, 0, 0) - 1);
    n->VerifierMajProgrammee();
    EXPECT_TRUE(Recus.empty());
    Horloge.Aller(Local(11, 0, 0));
    n->VerifierMajProgrammee();
    EXPECT_EQ(Recus, (V{"long 7200 4/4 2026.5"}));
}

TEST_F(NotificateurMajProgrammee, SecondesRestantesAPresMinuit) {
    Horloge.Aller(Local(10, 23, 30));
    Notificateur->SetProchaineMaj(pvKalendra, GAI_ServeurHttp, {2026, 5}, 30);
    EXPECT_EQ(Passe(Local(10, 23, 30)), (V{"long 3600 4/4 2026.5"}));
    EXPECT_EQ(Passe(Local(11, 0, 25)), (V{"court 300 4/4 2026.5"}));
}

TEST_F(NotificateurMajProgrammee, MemeHeureNeChangeQueLaVersionAutreHeureAnnule) {
    Notificateur->SetProchaineMaj(pvKalendra, GAI_ServeurHttp, {2026, 5}, 120);
    EXPECT_EQ(Passe(Local(10, 1, 0)), (V{"long 3600 4/4 2026.5"}));
    // Same time, another version: no new notice, no cancellation; the next one carries it.
    Notificateur->SetProchaineMaj(pvKalendra, GAI_ServeurHttp, {2026, 6}, 120);
    EXPECT_EQ(Passe(Local(10, 1, 10)), V{});
    EXPECT_EQ(Passe(Local(10, 1, 55)), (V{"court 300 4/4 2026.6"}));

    // Another time beyond two hours after a notice: cancelled at the next pass.
    Notificateur->SetProchaineMaj(pvKalendra, GAI_ServeurHttp, {2026, 6}, 300);
    EXPECT_EQ(Passe(Local(10, 1, 56)), V{"annulee"});
    // Within two hours: that pass's notice replaces the pending cancellation.
    EXPECT_EQ(Passe(Local(10, 3, 0)), (V{"long 7200 4/4 2026.6"}));
    Notificateur->SetProchaineMaj(pvKalendra, GAI_ServeurHttp, {2026, 6}, 240);
    EXPECT_EQ(Passe(Local(10, 3, 1)), (V{"long 3540 4/4 2026.6"}));
}

TEST_F(NotificateurMajProgrammee, AnnulationSilencieuseAvantToutNotice) {
    Notificateur->SetProchaineMaj(pvKalendra, GAI_ServeurHttp, {2026, 5}, 600);
    EXPECT_EQ(Passe(Local(10, 1, 0)), V{});
    Notificateur->AnnulerMaj();
    EXPECT_EQ(Passe(Local(10, 8, 0)), V{});
    // Announced, then cancelled: told at the next pass, once.
    Notificateur->SetProchaineMaj(pvKalendra, GAI_ServeurHttp, {2026, 5}, 600);
    EXPECT_EQ(Passe(Local(10, 8, 30)), (V{"long 5400 4/4 2026.5"}));
    Notificateur->AnnulerMaj();
    Notificateur->AnnulerMaj();
    EXPECT_EQ(Passe(Local(10, 8, 31)), V{"annulee"});
    EXPECT_EQ(Passe(Local(10, 8, 32)), V{});
}

TEST_F(NotificateurMajProgrammee, MajProgrammeeSansRienMarquer) {
    TypeProduitVantrel produit = pvAucun;
    TypeGenreApplicationVantrel genre = GAI_Monoposte;
    TypeVersion version{9};
    int32_t secondes = -7;
    TypeNatureDelaiAvantMaj nature = ndmDelaiCourt;
    EXPECT_FALSE(Notificateur->MajProgrammee(produit, genre, version, secondes, nature));
    EXPECT_TRUE(version.Numeros.empty());

    Notificateur->SetProchaineMaj(pvKalendra, GAI_ServeurHttp, {2026, 5}, 240);
    // Three hours before: no answer, the out parameters but the version untouched.
    version = {9};
    EXPECT_FALSE(Notificateur->MajProgrammee(produit, genre, version, secondes, nature));
    EXPECT_TRUE(version.Numeros.empty());
    EXPECT_EQ(produit, pvAucun);
    EXPECT_EQ(secondes, -7);

    struct TCas {
        int64_t Instant;
        bool Reponse;
        int32_t Secondes;
        TypeNatureDelaiAvantMaj Nature;
    } cas[] = {
        {Local(10, 2, 30), true, 5400, ndmDelaiLong},
        {Local(10, 3, 55, 30), true, 270, ndmDelaiCourt},
        {Local(10, 4, 2), true, -120, ndmDelaiCourt},
        {Local(10, 4, 3), false, 0, ndmDelaiCourt},
    };
    for (const TCas& c : cas) {
        Horloge.Aller(c.Instant);
        secondes = 0;
        EXPECT_EQ(Notificateur->MajProgrammee(produit, genre, version, secondes, nature), c.Reponse) << c.Instant;
        if (!c.Reponse)
            continue;
        EXPECT_EQ(produit, pvKalendra);
        EXPECT_EQ(genre, GAI_ServeurHttp);
        EXPECT_EQ(Texte(version), "2026.5");
        EXPECT_EQ(secondes, c.Secondes);
        EXPECT_EQ(nature, c.Nature);
    }
    // The question marked nothing: the notice is still due.
    Horloge.Aller(Local(10, 3, 56));
    Recus.clear();
    Notificateur->VerifierMajProgrammee();
    EXPECT_EQ(Recus, (V{"court 240 4/4 2026.5"}));
}

TEST_F(NotificateurMajProgrammee, ParLeClientAuxAbonnesDansLOrdre) {
    // The notifier of this test is the client's: its announces go to the client's subscribers.
    auto persistance = Creer<TPersistanceEssai>();
    TypeParamClientSvcMaj parametres;
    parametres.OptionsMaj = {osmMajAutomatique, osmMajHeureFixe};
    parametres.HeureMaj = 120;
    auto client = Creer<TClientBasNiveauSvcMaj>(
        TRef<IInformationApplication>(
            Creer<TInformationApplicationCommuneVantrel>(pvKalendra, GAI_ServeurHttp, false, FRANCE, meAucun).Get()),
        TRef<IPersistanceParametresApplicatif>(persistance.Get()), parametres, false, "/opt/halvane/Halvane",
        "/opt/halvane/Halvane", TRef<INotificateurMajProgrammee>(Notificateur.Get()));
    std::vector<std::string> ordre;
    // The first one fails: the others are still told.
    auto premier = Creer<TAbonneEssai>(ordre, "1", true);
    auto second = Creer<TAbonneEssai>(ordre, "2");
    auto troisieme = Creer<TAbonneEssai>(ordre, "3");
    client->Abonner(TRef<IAbonneClientSvcMaj>(premier.Get()));
    client->Abonner(TRef<IAbonneClientSvcMaj>(second.Get()));
    client->Abonner(TRef<IAbonneClientSvcMaj>(troisieme.Get()));
    client->Desabonner(TRef<IAbonneClientSvcMaj>(troisieme.Get()));

    client->SetNotificationsActives(true);
    client->SetVersionDisponible({2026, 7});
    static_cast<INotifClientSvcMaj&>(*client).NouvelleVersionDisponible({2026, 7});
    Notificateur->VerifierMajProgrammee();
    EXPECT_EQ(ordre, (V{"1:long 3600 4/4 2026.7", "2:long 3600 4/4 2026.7"}));

    TypeProduitVantrel produit = pvAucun;
    TypeGenreApplicationVantrel genre = GAI_Monoposte;
    TypeVersion version;
    int32_t secondes = 0;
    TypeNatureDelaiAvantMaj nature = ndmDelaiCourt;
    EXPECT_TRUE(client->MajProgrammee(produit, genre, version, secondes, nature));
    EXPECT_EQ(secondes, 3600);
    EXPECT_EQ(nature, ndmDelaiLong);

    // Notifications off: the announced update is cancelled for every subscriber.
    ordre.clear();
    client->SetNotificationsActives(false);
    Notificateur->VerifierMajProgrammee();
    EXPECT_EQ(ordre, (V{"1:annulee", "2:annulee"}));
    EXPECT_FALSE(client->MajProgrammee(produit, genre, version, secondes, nature));
}

TEST_F(NotificateurMajProgrammee, JusquAuJournalDesSessions) {
    auto journal = Creer<TJournalMemoire>("Application");
    std::vector<int64_t> dates;
    TTraitementMajProgrammeeSessionsHttp traitement(
        THorlogeSessionsHttp{[this] { return Horloge.Instant; }, [this] { return Horloge.Compteur; }},
        TRef<ICustomJournal>(journal.Get()), [&](int64_t d) { dates.push_back(d); });
    bool carte = false;
    auto abonne = Creer<TAbonneMajProgrammeeSessionsHttp>(
        [&]() -> TTraitementMajProgrammeeSessionsHttp* { return carte ? &traitement : nullptr; });
    Notificateur->DefinirAbonne(TRef<IAbonneClientSvcMaj>(abonne.Get()));
    Notificateur->SetProchaineMaj(pvKalendra, GAI_ServeurHttp, {2026, 5, 1}, 120);
    // No session map yet: the notice is dropped.
    Notificateur->VerifierMajProgrammee();
    EXPECT_TRUE(journal->Lignes.empty());

    carte = true;
    Horloge.Aller(Local(10, 1, 55));
    Notificateur->VerifierMajProgrammee();
    ASSERT_EQ(journal->Lignes.size(), 1u);
    const std::string attendu =
        "Notification MAJ " + NomAffichageProduitVantrel(pvKalendra) + " 2026.5.1 (délai court) à 02:00";
    EXPECT_NE(journal->Lignes[0].find(attendu), std::string::npos) << journal->Lignes[0];
    EXPECT_EQ(dates, (std::vector<int64_t>{Local(10, 2, 0)}));
    Notificateur->AnnulerMaj();
    Notificateur->VerifierMajProgrammee();
    EXPECT_NE(journal->Lignes.back().find("Annulation MAJ"), std::string::npos);
    EXPECT_EQ(dates.back(), 0);
}
