#include "CommunProduits/data/NotificationsBaseXi.h"

#include "BaseXiEssai.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

using namespace qv;
using namespace essai_base;

namespace {

// A subscriber that writes "<name>:<operation>:<table>:<numbers>" for each call into a shared log.
struct TAbonne {
    std::string Nom;
    std::vector<std::string>* Journal = nullptr;
    TBaseEssai* Base = nullptr;
    std::function<void(TAbonne&, const TypeOperationXi&)> Action;

    void Changement(const TypeOperationXi& AOp) {
        std::string t = AOp.Table == Base->Classes ? "Classes" : AOp.Table == Base->Eleves ? "Eleves" : "?";
        std::string n;
        for (uint32_t x : AOp.Numeros)
            n += std::to_string(x) + ",";
        Journal->push_back(Nom + ":" + std::string(NomOperation(AOp.Operation)) + ":" + t + ":" + n);
        if (Action)
            Action(*this, AOp);
    }
    TypeCallbackNotificationXi Callback() { return CallbackNotificationXi<&TAbonne::Changement>(this); }
};

// A subscriber of the event tree that keeps the rest of each event's path.
struct TAbonneEvenements {
    std::vector<std::string> Recus;
    bool Lever = false;
    void Evenement(TPublisher&, std::span<const std::string> ASuite, void* AArg) {
        std::string s;
        for (const std::string& e : ASuite)
            s += "/" + e;
        if (AArg)
            s += "=" + std::to_string(*static_cast<int*>(AArg));
        Recus.push_back(s);
        if (Lever)
            throw std::runtime_error("abonné en échec");
    }
    TypeCallbackNotification Callback() { return CallbackMethode<&TAbonneEvenements::Evenement>(this); }
};

class TParametresEssai : public TParametresBase {
public:
    const char* NomClasse() const noexcept override { return "TParametresEssai"; }
    void EcrireValeurs(IFormatter&) override {}
    void LireValeurs(IFormatter&) override {}
    void AppliquerModification(uint32_t, const TDictionnaireParametres&) override {}
};

class NotificationsBaseXi : public ::testing::Test {
protected:
    std::unique_ptr<TBaseEssai> Base = CreerBaseXi<TBaseEssai>(1);
    TPublisherBaseXi& Pub = Base->Publisher();
    std::vector<std::string> Journal;

    TAbonne Abonne(const std::string& ANom) { return TAbonne{ANom, &Journal, Base.get(), {}}; }

    void NotifierCreation(TXiClientServeur_* ATable, uint32_t ANumero) {
        Pub.NotifierXi(ATable, cNotifApresCreation, std::vector<uint32_t>{ANumero}, {});
    }
};

TEST_F(NotificationsBaseXi, TableSubscribersInOrderThenAllTables) {
    TAbonne a = Abonne("A"), b = Abonne("B"), c = Abonne("C");
    EXPECT_TRUE(Pub.AbonnerXi(a.Callback(), Base->Eleves));
    EXPECT_TRUE(Pub.AbonnerATousXi(b.Callback()));
    EXPECT_TRUE(Pub.AbonnerXi(c.Callback(), Base->Eleves));
    const uint32_t numeros[] = {3, 1};
    Pub.NotifierXi(Base->Eleves, cNotifAvantSuppression, numeros, {});
    EXPECT_EQ(Journal,
              (std::vector<std::string>{"A:AvantSuppression:Eleves:3,1,", "C:AvantSuppression:Eleves:3,1,",
                                        "B:AvantSuppression:Eleves:3,1,"}));
    // Another table: only the subscribers of all tables.
    Journal.clear();
    NotifierCreation(Base->Classes, 7);
    EXPECT_EQ(Journal, (std::vector<std::string>{"B:ApresCreation:Classes:7,"}));
}

// A change announced from within a subscriber has its own operation: the one being handed out
// reaches the next subscribers unchanged, and later changes start from nothing of either.
TEST_F(NotificationsBaseXi, NestedChangeLeavesTheOuterOperationIntact) {
    TAbonne a = Abonne("A"), b = Abonne("B");
    a.Action = [this](TAbonne&, const TypeOperationXi& AOp) {
        if (AOp.Operation == cNotifAvantSuppression)
            NotifierCreation(Base->Classes, 7);
    };
    Pub.AbonnerXi(a.Callback(), Base->Eleves);
    Pub.AbonnerATousXi(b.Callback());
    const uint32_t numeros[] = {3, 1};
    Pub.NotifierXi(Base->Eleves, cNotifAvantSuppression, numeros, {});
    NotifierCreation(Base->Eleves, 5);
    EXPECT_EQ(Journal, (std::vector<std::string>{
                           "A:AvantSuppression:Eleves:3,1,", "B:ApresCreation:Classes:7,",
                           "B:AvantSuppression:Eleves:3,1,", "A:ApresCreation:Eleves:5,",
                           "B:ApresCreation:Eleves:5,"}));
}

TEST_F(NotificationsBaseXi, RecordCarriesTheRecordAddresses) {
    TypeOperationXi recu;
    struct TCopie {
        TypeOperationXi* Cible;
        void Changement(const TypeOperationXi& AOp) { *Cible = AOp; }
    } copie{&recu};
    Pub.AbonnerXi(CallbackNotificationXi<&TCopie::Changement>(&copie), Base->Classes);
    TClasseEleves nouveau{0, "6A"};
    const uint32_t zero[] = {0};
    const void* contenus[] = {&nouveau};
    Pub.NotifierXi(Base->Classes, cNotifAvantCreation, zero, contenus);
    EXPECT_EQ(recu.Operation, cNotifAvantCreation);
    EXPECT_EQ(recu.Table, Base->Classes);
    EXPECT_EQ(recu.Numeros, std::vector<uint32_t>{0});
    ASSERT_EQ(recu.Contenus.size(), 1u);
    EXPECT_EQ(static_cast<const TClasseEleves*>(recu.Contenus[0])->Nom, "6A");
}

TEST_F(NotificationsBaseXi, SameCallbackOnTableAndAllIsCalledTwiceTableFirst) {
    std::vector<TypeCallbackNotificationXi> ordre;
    TAbonne a = Abonne("A");
    Pub.AbonnerATousXi(a.Callback());
    Pub.AbonnerXi(a.Callback(), Base->Classes);
    TAbonne b = Abonne("B");
    Pub.AbonnerATousXi(b.Callback());
    NotifierCreation(Base->Classes, 1);
    EXPECT_EQ(Journal, (std::vector<std::string>{"A:ApresCreation:Classes:1,", "A:ApresCreation:Classes:1,",
                                                 "B:ApresCreation:Classes:1,"}));
}

TEST_F(NotificationsBaseXi, SubscriptionAnswersAndEntries) {
    TAbonne a = Abonne("A"), b = Abonne("B");
    EXPECT_TRUE(Pub.AbonnerXi(a.Callback(), Base->Classes));
    EXPECT_FALSE(Pub.AbonnerXi(a.Callback(), Base->Classes));
    // Same code, other object: another callback.
    EXPECT_TRUE(Pub.AbonnerXi(b.Callback(), Base->Classes));
    EXPECT_FALSE(Pub.DesabonnerXi(a.Callback(), Base->Eleves));
    EXPECT_FALSE(Pub.DesabonnerDeTousXi(a.Callback()));
    EXPECT_TRUE(Pub.DesabonnerXi(a.Callback(), Base->Classes));
    EXPECT_FALSE(Pub.DesabonnerXi(a.Callback(), Base->Classes));
    EXPECT_TRUE(Pub.AUnAbonnement(Base->Classes));
    EXPECT_TRUE(Pub.DesabonnerXi(b.Callback(), Base->Classes));
    EXPECT_FALSE(Pub.AUnAbonnement(Base->Classes));
    // A new list after the entry went.
    EXPECT_TRUE(Pub.AbonnerXi(a.Callback(), Base->Classes));
    NotifierCreation(Base->Classes, 2);
    EXPECT_EQ(Journal, (std::vector<std::string>{"A:ApresCreation:Classes:2,"}));
}

TEST_F(NotificationsBaseXi, ChangesOfTheListDuringTheWalk) {
    // [A, B, C]: A unsubscribes itself and subscribes D: the list is [B, C, D]. The walk covers
    // the positions 0..2 as they are when each one's turn comes: B (now at 0) is skipped, C and D
    // are called.
    TAbonne a = Abonne("A"), b = Abonne("B"), c = Abonne("C"), d = Abonne("D");
    a.Action = [&](TAbonne& AMoi, const TypeOperationXi&) {
        Pub.DesabonnerXi(AMoi.Callback(), Base->Classes);
        Pub.AbonnerXi(d.Callback(), Base->Classes);
    };
    for (TAbonne* x : {&a, &b, &c})
        Pub.AbonnerXi(x->Callback(), Base->Classes);
    NotifierCreation(Base->Classes, 1);
    EXPECT_EQ(Journal, (std::vector<std::string>{"A:ApresCreation:Classes:1,", "C:ApresCreation:Classes:1,",
                                                 "D:ApresCreation:Classes:1,"}));
    Journal.clear();
    NotifierCreation(Base->Classes, 2);
    EXPECT_EQ(Journal, (std::vector<std::string>{"B:ApresCreation:Classes:2,", "C:ApresCreation:Classes:2,",
                                                 "D:ApresCreation:Classes:2,"}));
}

TEST_F(NotificationsBaseXi, SubscriptionDuringTheWalkBeyondTheFirstLengthWaits) {
    // [A]: A subscribes B, at position 1, beyond the length the walk started with.
    TAbonne a = Abonne("A"), b = Abonne("B");
    a.Action = [&](TAbonne&, const TypeOperationXi&) { Pub.AbonnerXi(b.Callback(), Base->Classes); };
    Pub.AbonnerXi(a.Callback(), Base->Classes);
    NotifierCreation(Base->Classes, 1);
    EXPECT_EQ(Journal, (std::vector<std::string>{"A:ApresCreation:Classes:1,"}));
    Journal.clear();
    NotifierCreation(Base->Classes, 2);
    EXPECT_EQ(Journal,
              (std::vector<std::string>{"A:ApresCreation:Classes:2,", "B:ApresCreation:Classes:2,"}));
}

TEST_F(NotificationsBaseXi, ListRemovedDuringTheWalkEndsItSafely) {
    TAbonne a = Abonne("A"), b = Abonne("B"), tous = Abonne("T");
    a.Action = [&](TAbonne&, const TypeOperationXi&) {
        Pub.DesabonnerXi(a.Callback(), Base->Eleves);
        Pub.DesabonnerXi(b.Callback(), Base->Eleves);
        // Enough new entries to make the dictionary grow.
        for (int i = 0; i < 64; ++i)
            Pub.AbonnerXi(tous.Callback(),
                          reinterpret_cast<TXiClientServeur_*>(static_cast<uintptr_t>(0x1000 + 8 * i)));
    };
    Pub.AbonnerXi(a.Callback(), Base->Eleves);
    Pub.AbonnerXi(b.Callback(), Base->Eleves);
    Pub.AbonnerATousXi(tous.Callback());
    NotifierCreation(Base->Eleves, 4);
    EXPECT_EQ(Journal, (std::vector<std::string>{"A:ApresCreation:Eleves:4,", "T:ApresCreation:Eleves:4,"}));
    EXPECT_FALSE(Pub.AUnAbonnement(Base->Eleves));
}

TEST_F(NotificationsBaseXi, ProgramExceptionsAreAbsorbedOthersPassThrough) {
    TEnregistrementJournalEssai journal;
    TAbonne a = Abonne("A"), b = Abonne("B"), tous = Abonne("T");
    a.Action = [](TAbonne&, const TypeOperationXi&) { throw EConvertError("refus"); };
    Pub.AbonnerXi(a.Callback(), Base->Classes);
    Pub.AbonnerXi(b.Callback(), Base->Classes);
    Pub.AbonnerATousXi(tous.Callback());
    EXPECT_NO_THROW(NotifierCreation(Base->Classes, 1));
    EXPECT_EQ(Journal.size(), 3u);
    // Absorbed, not silent.
    EXPECT_EQ(journal.Lignes(), std::vector<std::string>{"[NotifierXi] refus"});

    // Not of the program's exception class: it ends the notification and reaches the caller.
    Journal.clear();
    a.Action = [](TAbonne&, const TypeOperationXi&) { throw std::runtime_error("grave"); };
    EXPECT_THROW(NotifierCreation(Base->Classes, 2), std::runtime_error);
    EXPECT_EQ(Journal, (std::vector<std::string>{"A:ApresCreation:Classes:2,"}));
}

TEST_F(NotificationsBaseXi, NestedSuspensionsSilenceTablesAndParameters) {
    TAbonne a = Abonne("A");
    Pub.AbonnerATousXi(a.Callback());
    TRef<TParametresEssai> refBloc = Creer<TParametresEssai>();
    TParametresEssai& bloc = *refBloc;
    TAbonneEvenements parametres, xics, api;
    Pub.GestionAbonnementParametreBase(true, parametres.Callback(), bloc, "", cNotifGenerique);
    Pub.Abonner(xics.Callback(), {CEvenementXICS});
    Pub.Abonner(api.Callback(), {CEvenementAPI});

    auto tout = [&](uint32_t ANumero) {
        NotifierCreation(Base->Classes, ANumero);
        Pub.NotifierParametreBase(bloc, cNotifApresModification, "JOUROUVRES", nullptr);
        Pub.Notifier({CEvenementXICS, "x"});
        Pub.Notifier({CEvenementAPI, "y"});
    };
    Pub.InhiberEvenementsBase();
    Pub.InhiberEvenementsBase();
    Pub.DesinhiberEvenementsBase();
    tout(1);
    EXPECT_TRUE(Journal.empty());
    EXPECT_TRUE(parametres.Recus.empty());
    EXPECT_TRUE(xics.Recus.empty());
    EXPECT_TRUE(api.Recus.empty());
    EXPECT_EQ(Pub.CompteurSuspension(), 1);

    Pub.DesinhiberEvenementsBase();
    tout(2);
    EXPECT_EQ(Journal, (std::vector<std::string>{"A:ApresCreation:Classes:2,"}));
    EXPECT_EQ(parametres.Recus, (std::vector<std::string>{"/ApresModification/JOUROUVRES"}));
    // Every node delivers again once all suspensions are matched.
    EXPECT_EQ(xics.Recus, (std::vector<std::string>{"/x"}));
    EXPECT_EQ(api.Recus, (std::vector<std::string>{"/y"}));

    // A stray resumption does not make later suspensions ineffective nor the counter negative.
    Pub.DesinhiberEvenementsBase();
    EXPECT_EQ(Pub.CompteurSuspension(), 0);
    Pub.InhiberEvenementsBase();
    Journal.clear();
    NotifierCreation(Base->Classes, 3);
    EXPECT_TRUE(Journal.empty());
    Pub.DesinhiberEvenementsBase();
    NotifierCreation(Base->Classes, 4);
    EXPECT_EQ(Journal.size(), 1u);
}

TEST_F(NotificationsBaseXi, ProvisionalChangesAreNotAnnounced) {
    TRef<TBaseTransEssai> trans = Creer<TBaseTransEssai>();
    EXPECT_FALSE(Pub.EvenementsSuspendus()); // no transaction access yet
    TSetupBaseXi::SetBaseTrans(*Base, trans.Get());
    TAbonne a = Abonne("A");
    Pub.AbonnerXi(a.Callback(), Base->Classes);
    TRef<TParametresEssai> refBloc = Creer<TParametresEssai>();
    TParametresEssai& bloc = *refBloc;
    TAbonneEvenements parametres;
    Pub.GestionAbonnementParametreBase(true, parametres.Callback(), bloc, "", cNotifGenerique);

    trans->Provisoire = true; // a simulation is open
    EXPECT_TRUE(Base->DrapeauBaseTrans());
    EXPECT_TRUE(Pub.EvenementsSuspendus());
    NotifierCreation(Base->Classes, 1);
    Pub.NotifierParametreBase(bloc, cNotifGenerique, "", nullptr);
    EXPECT_TRUE(Journal.empty());
    EXPECT_TRUE(parametres.Recus.empty());

    trans->Provisoire = false;
    NotifierCreation(Base->Classes, 1);
    Pub.NotifierParametreBase(bloc, cNotifGenerique, "", nullptr);
    EXPECT_EQ(Journal.size(), 1u);
    EXPECT_EQ(parametres.Recus.size(), 1u);
    TSetupBaseXi::SetBaseTrans(*Base, nullptr);
}

TEST_F(NotificationsBaseXi, ParameterEventPaths) {
    TRef<TParametresEssai> refBloc = Creer<TParametresEssai>();
    TParametresEssai& bloc = *refBloc;
    TAbonneEvenements bloc_, operation, parametre, autreBloc;
    ASSERT_TRUE(Pub.GestionAbonnementParametreBase(true, bloc_.Callback(), bloc, "IGNORE", cNotifGenerique));
    ASSERT_TRUE(
        Pub.GestionAbonnementParametreBase(true, operation.Callback(), bloc, "", cNotifApresModification));
    ASSERT_TRUE(Pub.GestionAbonnementParametreBase(true, parametre.Callback(), bloc, "JOUROUVRES",
                                                   cNotifApresModification));
    ASSERT_FALSE(Pub.GestionAbonnementParametreBase(true, parametre.Callback(), bloc, "JOUROUVRES",
                                                    cNotifApresModification));
    Pub.Abonner(autreBloc.Callback(), {CEvenementPARAMBASE, "TAutreBloc"});

    EXPECT_EQ(TPublisherParametresBase::CheminParametreBase("TParametresEssai", cNotifApresModification,
                                                            "JOUROUVRES"),
              (std::vector<std::string>{"PARAMBASE", "TParametresEssai", "ApresModification", "JOUROUVRES"}));
    EXPECT_EQ(
        TPublisherParametresBase::CheminParametreBase("TParametresEssai", cNotifGenerique, "JOUROUVRES"),
        (std::vector<std::string>{"PARAMBASE", "TParametresEssai"}));

    int valeur = 5;
    Pub.NotifierParametreBase(bloc, cNotifApresModification, "JOUROUVRES", &valeur);
    // Most specific first, each with the rest of the path.
    EXPECT_EQ(parametre.Recus, (std::vector<std::string>{"=5"}));
    EXPECT_EQ(operation.Recus, (std::vector<std::string>{"/JOUROUVRES=5"}));
    EXPECT_EQ(bloc_.Recus, (std::vector<std::string>{"/ApresModification/JOUROUVRES=5"}));

    // Generic: the block's path only, whatever the parameter name.
    Pub.NotifierParametreBase(bloc, cNotifGenerique, "JOUROUVRES", nullptr);
    EXPECT_EQ(bloc_.Recus.size(), 2u);
    EXPECT_EQ(bloc_.Recus.back(), "");
    EXPECT_EQ(parametre.Recus.size(), 1u);
    EXPECT_TRUE(autreBloc.Recus.empty());

    // Unsubscribing.
    EXPECT_TRUE(Pub.GestionAbonnementParametreBase(false, parametre.Callback(), bloc, "JOUROUVRES",
                                                   cNotifApresModification));
    Pub.NotifierParametreBase(bloc, cNotifApresModification, "JOUROUVRES", &valeur);
    EXPECT_EQ(parametre.Recus.size(), 1u);
    EXPECT_EQ(operation.Recus.size(), 2u);
}

TEST_F(NotificationsBaseXi, ParameterSubscriberExceptionsAreAbsorbed) {
    TRef<TParametresEssai> refBloc = Creer<TParametresEssai>();
    TParametresEssai& bloc = *refBloc;
    TEnregistrementJournalEssai journal;
    TAbonneEvenements leve;
    leve.Lever = true;
    Pub.GestionAbonnementParametreBase(true, leve.Callback(), bloc, "", cNotifGenerique);
    EXPECT_NO_THROW(Pub.NotifierParametreBase(bloc, cNotifApresCreation, "", nullptr));
    EXPECT_EQ(leve.Recus.size(), 1u);
    EXPECT_EQ(journal.Lignes(), std::vector<std::string>{"[NotifierParametreBase] abonné en échec"});
}

TEST(NomOperation, NamesByValue) {
    const char* noms[] = {"NotifGenerique",    "AvantCreation",    "ApresCreation",   "AvantModification",
                          "ApresModification", "AvantSuppression", "ApresSuppression"};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(NomOperation(static_cast<TypeOperation>(i)), noms[i]);
    EXPECT_EQ(NomOperation(static_cast<TypeOperation>(7)), "");
}

} // namespace
