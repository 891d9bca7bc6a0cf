#include "CommunProduits/base/Publication.h"

#include "CommunProduits/base/Exceptions.h"

#include <gtest/gtest.h>

#include <functional>

using namespace qv;

namespace {

using TChemin = std::vector<std::string>;

// Each call: the subscriber's name and the path it was given.
struct TAppel {
    std::string Abonne;
    TChemin Suite;
    friend bool operator==(const TAppel&, const TAppel&) = default;
    friend std::ostream& operator<<(std::ostream& o, const TAppel& a) {
        o << a.Abonne << "[";
        for (const auto& s : a.Suite)
            o << s << ";";
        return o << "]";
    }
};
using TJournal = std::vector<TAppel>;

class TAbonne {
public:
    TAbonne(std::string ANom, TJournal& AJournal) : Nom(std::move(ANom)), Journal(AJournal) {}
    void Recevoir(TPublisher&, std::span<const std::string> ASuite, void* AArg) {
        Journal.push_back({Nom, TChemin(ASuite.begin(), ASuite.end())});
        if (AArg)
            ++*static_cast<int*>(AArg);
        if (Action)
            Action();
    }
    TypeCallbackNotification Callback() { return CallbackMethode<&TAbonne::Recevoir>(this); }

    std::string Nom;
    TJournal& Journal;
    std::function<void()> Action;
};

// Access to the descendants' one-shot subscription.
class THubEssai : public TPublisherStd {
public:
    using TPublisher::AbonnerUneFois;
    bool AbonnerUneFois(const TypeCallbackNotification& ACallback,
                        std::initializer_list<std::string> AEvenement) {
        return TPublisher::AbonnerUneFois(ACallback, {AEvenement.begin(), AEvenement.size()});
    }
};

TEST(Publication, AbonnementUnique) {
    TPublisher hub;
    TJournal j;
    TAbonne a("a", j), b("b", j);
    EXPECT_TRUE(hub.Abonner(a.Callback(), {"T1"}));
    EXPECT_FALSE(hub.Abonner(a.Callback(), {"T1"}));
    // Same method, other object: another callback.
    EXPECT_TRUE(hub.Abonner(b.Callback(), {"T1"}));
    hub.Notifier({"T1"});
    EXPECT_EQ(j, (TJournal{{"a", {}}, {"b", {}}}));
    EXPECT_THROW(hub.Abonner(TypeCallbackNotification{}, {"T1"}), EArgumentException);
}

// The most specific subscribers first, each with the path below its node; every subscriber shares
// the argument.
TEST(Publication, OrdreEtSousChemins) {
    TPublisher hub;
    TJournal j;
    TAbonne tout("tout", j), table("table", j), creation("creation", j), autre("autre", j), fin("fin", j);
    hub.AbonnerATout(tout.Callback());
    hub.Abonner(table.Callback(), {"T1"});
    hub.Abonner(creation.Callback(), {"T1", "ApresCreation"});
    hub.Abonner(autre.Callback(), {"T2"});
    hub.Abonner(fin.Callback(), {"T1", "ApresCreation", "Fin"});

    int compte = 0;
    const TChemin chemin = {"T1", "ApresCreation"};
    hub.Notifier(chemin, &compte);
    EXPECT_EQ(j,
              (TJournal{{"creation", {}}, {"table", {"ApresCreation"}}, {"tout", {"T1", "ApresCreation"}}}));
    EXPECT_EQ(compte, 3);

    // A path deeper than the tree reaches the deepest existing node.
    j.clear();
    hub.Notifier({"T2", "AvantSuppression", "x"});
    EXPECT_EQ(j, (TJournal{{"autre", {"AvantSuppression", "x"}}, {"tout", {"T2", "AvantSuppression", "x"}}}));

    j.clear();
    hub.Notifier({});
    EXPECT_EQ(j, (TJournal{{"tout", {}}}));
}

// Only the contents decide: elements with the same quick key are told apart.
TEST(Publication, ElementsDeMemeCle) {
    ASSERT_EQ(TNoeudEvenement::CalculerHash("xabc"), TNoeudEvenement::CalculerHash("yabc"));
    TPublisher hub;
    TJournal j;
    TAbonne x("x", j), y("y", j);
    hub.Abonner(x.Callback(), {"xabc"});
    hub.Abonner(y.Callback(), {"yabc"});
    hub.Notifier({"yabc"});
    hub.Notifier({"YABC"}); // case-sensitive: no node, nobody
    EXPECT_EQ(j, (TJournal{{"y", {}}}));
}

TEST(Publication, DesactivationsImbriquees) {
    TPublisherStd hub;
    TJournal j;
    TAbonne tout("tout", j), api("api", j);
    hub.AbonnerATout(tout.Callback());
    hub.Abonner(api.Callback(), {CEvenementAPI});

    hub.ActivationEvenement({"API"}, false);
    hub.ActivationEvenement({"API"}, false);
    hub.ActivationEvenement({"API"}, true);
    hub.Notifier({"API", "ApresModification"});
    EXPECT_TRUE(j.empty());
    hub.ActivationEvenement({"API"}, true);
    hub.Notifier({"API", "ApresModification"});
    EXPECT_EQ(j, (TJournal{{"api", {"ApresModification"}}, {"tout", {"API", "ApresModification"}}}));

    // A reactivation with nothing to match does not cancel the next deactivation.
    hub.ActivationEvenement({"API"}, true);
    hub.ActivationEvenement({"API"}, false);
    j.clear();
    hub.Notifier({"API"});
    EXPECT_TRUE(j.empty());
    hub.ActivationEvenement({"API"}, true);

    // The base events of the standard hub.
    EXPECT_FALSE(hub.GetInhibitionAffichage());
    EXPECT_FALSE(hub.GetBlocageApi());
    hub.InhiberEvenementsBase();
    hub.Notifier({"API"});
    EXPECT_TRUE(j.empty());
    hub.Notifier({"XICS"});
    EXPECT_EQ(j, (TJournal{{"tout", {"XICS"}}}));
    hub.DesinhiberEvenementsBase();
    j.clear();
    hub.Notifier({"API"});
    EXPECT_EQ(j, (TJournal{{"api", {}}, {"tout", {"API"}}}));
}

// A deactivated node silences its descendants, and its ancestors for events at or below it.
TEST(Publication, PorteeDUneDesactivation) {
    TPublisher hub;
    TJournal j;
    TAbonne tout("tout", j), t1("t1", j), creation("creation", j), t2("t2", j);
    hub.AbonnerATout(tout.Callback());
    hub.Abonner(t1.Callback(), {"T1"});
    hub.Abonner(creation.Callback(), {"T1", "ApresCreation"});
    hub.Abonner(t2.Callback(), {"T2"});
    hub.ActivationEvenement({"T1"}, false);

    hub.Notifier({"T1", "ApresCreation"});
    hub.Notifier({"T1"});
    EXPECT_TRUE(j.empty());
    hub.Notifier({"T2"});
    EXPECT_EQ(j, (TJournal{{"t2", {}}, {"tout", {"T2"}}}));
    // A deactivation below the path's end does not count.
    hub.ActivationEvenement({"T1"}, true);
    hub.ActivationEvenement({"T1", "ApresCreation"}, false);
    j.clear();
    hub.Notifier({"T1"});
    EXPECT_EQ(j, (TJournal{{"t1", {}}, {"tout", {"T1"}}}));
    // The root: nothing at all.
    hub.ActivationEvenement({}, false);
    j.clear();
    hub.Notifier({"T2"});
    hub.Notifier({});
    EXPECT_TRUE(j.empty());
}

TEST(Publication, DesabonnementEtElagage) {
    TPublisher hub;
    TJournal j;
    TAbonne a("a", j), b("b", j);
    hub.Abonner(a.Callback(), {"T1"});
    hub.Abonner(b.Callback(), {"T1", "ApresCreation", "Fin"});
    ASSERT_EQ(hub.Racine().NombreSuffixes(), 1u);

    // No node for the path: the deepest existing one along it loses the callback.
    EXPECT_TRUE(hub.Desabonner(a.Callback(), {"T1", "X", "Y"}));
    EXPECT_FALSE(hub.Desabonner(a.Callback(), {"T1"}));
    hub.Notifier({"T1"});
    EXPECT_TRUE(j.empty());
    // T1 still leads to b's node.
    EXPECT_EQ(hub.Racine().NombreSuffixes(), 1u);
    // Deactivations do not stop the walk of an unsubscription.
    hub.ActivationEvenement({"T1"}, false);
    EXPECT_TRUE(hub.Desabonner(b.Callback(), {"T1", "ApresCreation", "Fin"}));
    EXPECT_EQ(hub.Racine().NombreSuffixes(), 1u); // kept by its deactivation
    hub.ActivationEvenement({"T1"}, true);
    EXPECT_EQ(hub.Racine().NombreSuffixes(), 0u);

    // Subscribing again recreates the nodes.
    EXPECT_TRUE(hub.Abonner(b.Callback(), {"T1", "ApresCreation"}));
    const TNoeudEvenement& t1 = hub.Racine().Suffixe(0);
    EXPECT_EQ(t1.Contenu(), "T1");
    EXPECT_EQ(t1.Niveau(), 1);
    EXPECT_EQ(t1.Suffixe(0).Niveau(), 2);
    EXPECT_EQ(t1.Suffixe(0).Parent(), &t1);
    hub.Notifier({"T1", "ApresCreation"});
    EXPECT_EQ(j, (TJournal{{"b", {}}}));
}

// Callbacks that change the subscriptions during a notification change the next one only; nodes they
// empty stay alive until the notification ends.
TEST(Publication, ChangementsPendantUneNotification) {
    TPublisher hub;
    TJournal j;
    TAbonne premier("premier", j), second("second", j), nouveau("nouveau", j), tout("tout", j);
    hub.Abonner(premier.Callback(), {"T1"});
    hub.Abonner(second.Callback(), {"T1"});
    hub.AbonnerATout(tout.Callback());
    premier.Action = [&] {
        hub.Desabonner(premier.Callback(), {"T1"});
        hub.Desabonner(second.Callback(), {"T1"});
        hub.Abonner(nouveau.Callback(), {});
        premier.Action = nullptr;
    };
    hub.Notifier({"T1"});
    EXPECT_EQ(j, (TJournal{{"premier", {}}, {"second", {}}, {"tout", {"T1"}}}));
    EXPECT_EQ(hub.Racine().NombreSuffixes(), 0u);

    j.clear();
    hub.Notifier({"T1"});
    EXPECT_EQ(j, (TJournal{{"tout", {"T1"}}, {"nouveau", {"T1"}}}));

    // The deepest subscriber empties its node and the ancestors still to be notified.
    TAbonne haut("haut", j), bas("bas", j);
    hub.Abonner(haut.Callback(), {"T3"});
    hub.Abonner(bas.Callback(), {"T3", "A", "B"});
    bas.Action = [&] {
        hub.Desabonner(bas.Callback(), {"T3", "A", "B"});
        hub.Desabonner(haut.Callback(), {"T3"});
    };
    j.clear();
    hub.Notifier({"T3", "A", "B"});
    EXPECT_EQ(
        j,
        (TJournal{
            {"bas", {}}, {"haut", {"A", "B"}}, {"tout", {"T3", "A", "B"}}, {"nouveau", {"T3", "A", "B"}}}));
    EXPECT_EQ(hub.Racine().NombreSuffixes(), 0u);
}

TEST(Publication, AbonnementsUneFois) {
    THubEssai hub;
    TJournal j;
    TAbonne permanent("permanent", j), unique("unique", j), relance("relance", j);
    hub.Abonner(permanent.Callback(), {"T1"});
    EXPECT_TRUE(hub.AbonnerUneFois(unique.Callback(), {"T1"}));
    EXPECT_FALSE(hub.AbonnerUneFois(unique.Callback(), {"T1"}));
    // One subscribing again from its own call waits for the next notification.
    EXPECT_TRUE(hub.AbonnerUneFois(relance.Callback(), {"T1"}));
    relance.Action = [&] {
        relance.Action = nullptr;
        hub.AbonnerUneFois(relance.Callback(), {"T1"});
    };
    hub.Notifier({"T1", "x"});
    EXPECT_EQ(j, (TJournal{{"permanent", {"x"}}, {"unique", {"x"}}, {"relance", {"x"}}}));
    j.clear();
    hub.Notifier({"T1"});
    EXPECT_EQ(j, (TJournal{{"permanent", {}}, {"relance", {}}}));
    j.clear();
    hub.Notifier({"T1"});
    EXPECT_EQ(j, (TJournal{{"permanent", {}}}));

    // Unsubscribing removes the one-shots too.
    hub.AbonnerUneFois(unique.Callback(), {"T1"});
    EXPECT_TRUE(hub.Desabonner(unique.Callback(), {"T1"}));
    EXPECT_TRUE(hub.Racine().Suffixe(0).CallbacksUneFois().empty());
}

} // namespace
