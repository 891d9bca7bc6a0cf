#include "CommunProduits/data/FluxCommandes.h"

#include "CommunProduits/data/tests/ZezBaseTransEssai.h"

#include <gtest/gtest.h>

using namespace qv;
using namespace essai_zez;
using namespace essai_trans;

namespace {

// Logs the brackets of each execution.
class TAbonneExecution : public TImplemente<TObjetInterfacable, IAbonneExecutionCommandesSurClient> {
public:
    std::vector<std::string> Journal;
    void SurAvantExecutionCommandes(bool AEstEmetteur) override {
        Journal.push_back(std::string("avant ") + (AEstEmetteur ? "1" : "0"));
    }
    void SurApresExecutionCommandes(bool AEstEmetteur) override {
        Journal.push_back(std::string("apres ") + (AEstEmetteur ? "1" : "0"));
    }
};

// A "NO" command for the proxy list AListe, invoking method AIndice locally.
Octets CommandeNotification(const char* AListe, int32_t AIndice) {
    TFluxMemoire corps;
    TBinaryFormatter f(TEncodage::UTF8(), &corps);
    f.EcrireString("NO");
    f.EcrireString(CNomZezDonneeNotification);
    f.EcrireGUID(TGuid{});
    f.EcrireInteger(AIndice);
    f.EcrireInteger(0);
    f.EcrireInteger(0);
    f.EcrireInteger(static_cast<int32_t>(CAutorisationNotificationLocale));
    f.EcrireInteger(1);
    f.EcrireGUID(TGuid::Parse(AListe));
    f.EcrireInteger(0);
    TFluxMemoire bloc;
    TBinaryFormatter b(TEncodage::UTF8(), &bloc);
    b.EcrireString("CMD");
    b.EcrireInteger(static_cast<int32_t>(corps.GetTaille()));
    b.EcrireBuffer(corps.Octets().data(), corps.Octets().size());
    return bloc.Copier();
}

Octets operator+(Octets a, const Octets& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A source base that records its changes: each action gives the stream of its commands.
struct TSource {
    TEnregistrementLocal Enregistrement;
    TEnsembleTrans E;
    TSource() { E.Controler(); }
    Octets Flux(const std::function<void(TEnsembleTrans&)>& AAction) {
        E.Envoyeur->Locaux.clear();
        AAction(E);
        return E.Envoyeur->Flux();
    }
};

class FluxCommandes : public ::testing::Test {
protected:
    TSource Source;
    TEnsembleTrans Cible;
    TRef<TAbonneExecution> Abonne = Creer<TAbonneExecution>();

    void SetUp() override { AbonnerExecutionCommandes(Cible.BaseXi->GestionnaireEvenements(), Abonne.Get()); }
    void TearDown() override {
        EXPECT_TRUE(DesabonnerExecutionCommandes(Cible.BaseXi->GestionnaireEvenements(), Abonne.Get()));
    }
    void Lire(const Octets& AFlux, bool AEstEmetteur = false) {
        Cible.Lecture().LireCommandes(AFlux, &Cible.BaseXi->GestionnaireEvenements(), AEstEmetteur);
    }
    Octets Groupe(const std::string& ANom) {
        return Source.Flux([&](TEnsembleTrans& e) { e.CreerGroupe(ANom); });
    }
};

} // namespace

TEST_F(FluxCommandes, ChaqueGenreRejoueDonneLaMemeBaseQueLaModificationDirecte) {
    struct Cas {
        const char* Genre;
        std::function<void(TEnsembleTrans&)> Action;
    } cas[] = {
        {"MA creation",
         [](TEnsembleTrans& e) {
             const uint32_t g = e.CreerGroupe("Bleus");
             e.CreerMembre("Ana", "secret", g);
         }},
        {"MA modification", [](TEnsembleTrans& e) { e.RenommerGroupe(e.NumeroGroupe("Bleus"), "Verts"); }},
        {"SB",
         [](TEnsembleTrans& e) { e.BaseXi->Membres->Supprimer(e.BaseXi->Membres->GetNumerosArticles()); }},
        {"MP", [](TEnsembleTrans& e) { e.Base->Grille->SetNombre(12); }},
        {"dans une transaction",
         [](TEnsembleTrans& e) {
             TRef<ITransactionZezBase> t = e.BaseXi->DebuterTransaction(false);
             e.CreerGroupe("T1");
             e.BaseXi->Groupes->Supprimer(e.NumeroGroupe("Verts"));
             e.Base->Grille->SetNombre(13);
             t->Commit();
         }},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.Genre);
        const Octets flux = Source.Flux(c.Action);
        ASSERT_FALSE(flux.empty());
        Lire(flux);
        EXPECT_EQ(Cible.Contenu(), Source.E.Contenu());
    }
    EXPECT_EQ(Cible.Contenu().size(), 2u) << "one group and the block";
}

TEST_F(FluxCommandes, NotificationExecuteeAvecLInterlocuteurEtCadreeParLesAbonnes) {
    Lire(CommandeNotification(CListePrincipale, 4) + CommandeNotification(CListeSecondaire, 5), true);
    EXPECT_EQ(Cible.Principal->Journal, std::vector<std::string>{"Invoquer 4"});
    EXPECT_EQ(Abonne->Journal, (std::vector<std::string>{"avant 1", "apres 1"}));
    // A stream without command still calls both.
    Abonne->Journal.clear();
    Lire({});
    EXPECT_EQ(Abonne->Journal, (std::vector<std::string>{"avant 0", "apres 0"}));
}

TEST_F(FluxCommandes, VerrouillesPuisExecutesDansLOrdreSansNotifications) {
    Cible.Base->BloquerCommandes();
    EXPECT_TRUE(Cible.Lecture().MajVerrouillee());
    Lire(Groupe("Un") + CommandeNotification(CListePrincipale, 1), true);
    Lire(Source.Flux([](TEnsembleTrans& e) { e.RenommerGroupe(e.NumeroGroupe("Un"), "Deux"); }), true);
    EXPECT_TRUE(Cible.BaseXi->Groupes->GetNumerosArticles().empty());
    EXPECT_EQ(Cible.Lecture().BufferCommandes().size(), 2u);
    Cible.Base->DebloquerCommandes();
    EXPECT_FALSE(Cible.Lecture().MajVerrouillee());
    EXPECT_EQ(Cible.Contenu(), Source.E.Contenu()) << "in arrival order: created, then renamed";
    EXPECT_TRUE(Cible.Principal->Journal.empty()) << "no NO while unlocking";
    EXPECT_EQ(Abonne->Journal, (std::vector<std::string>{"avant 0", "apres 0", "avant 0", "apres 0"}));
    EXPECT_TRUE(Cible.Lecture().BufferCommandes().empty());
}

TEST_F(FluxCommandes, FluxRencontrantUneTransactionRejoueApresLaTransactionExterieure) {
    const Octets un = Groupe("Un");
    const Octets deux =
        Source.Flux([](TEnsembleTrans& e) { e.RenommerGroupe(e.NumeroGroupe("Un"), "Deux"); });
    TRef<ITransactionZezBase> externe = Cible.BaseXi->DebuterTransaction(false);
    TRef<ITransactionZezBase> interne = Cible.BaseXi->DebuterTransaction(false);
    Lire(un);
    EXPECT_TRUE(Cible.BaseXi->Groupes->GetNumerosArticles().empty());
    EXPECT_EQ(Cible.Lecture().BufferCommandesNonJoueesCarTransaction().size(), 1u);
    interne->Commit();
    EXPECT_TRUE(Cible.BaseXi->Groupes->GetNumerosArticles().empty()) << "the inner close replays nothing";
    externe->Rollback();
    EXPECT_EQ(Cible.NumeroGroupe("Un"), 1u);
    EXPECT_TRUE(Cible.Lecture().BufferCommandesNonJoueesCarTransaction().empty());
    // Kept ones run before a newer stream.
    TRef<ITransactionZezBase> t = Cible.BaseXi->DebuterTransaction(false);
    Lire(deux);
    t->Commit();
    EXPECT_EQ(Cible.Contenu(), Source.E.Contenu());
}

TEST_F(FluxCommandes, UnFluxEnEchecNEstJamaisRejoueEnPartie) {
    const Octets un = Groupe("Un");
    const Octets deux = Groupe("Deux");
    const Octets trois = Groupe("Trois");
    // The second stream's first command is whole, its second is cut.
    const Octets coupe = deux + Octets(trois.begin(), trois.end() - 3);
    Cible.Base->BloquerCommandes();
    Lire(un);
    Lire(coupe);
    Lire(Groupe("Quatre"));
    EXPECT_ANY_THROW(Cible.Base->DebloquerCommandes());
    EXPECT_TRUE(Cible.Lecture().MajVerrouillee()) << "still locked after a failure";
    EXPECT_EQ(Cible.Lecture().BufferCommandes().size(), 1u) << "only the stream never run stays";
    EXPECT_NE(Cible.NumeroGroupe("Un"), 0u);
    EXPECT_NE(Cible.NumeroGroupe("Deux"), 0u);
    Cible.Base->DebloquerCommandes();
    EXPECT_NE(Cible.NumeroGroupe("Quatre"), 0u);
    EXPECT_EQ(Cible.BaseXi->Groupes->GetNumerosArticles().size(), 3u);
    EXPECT_EQ(Abonne->Journal.size(), 6u) << "each stream bracketed once";
}

TEST_F(FluxCommandes, AutreEchecArreteLeClient) {
    const Octets un = Groupe("Un");
    try {
        Lire(Octets(un.begin(), un.end() - 2));
        FAIL() << "stops the client";
    } catch (EExceptionArretClientNecessaire& e) {
        ASSERT_TRUE(e.GetResultat());
        EXPECT_FALSE(e.GetResultat()->GetMessage().empty());
    }
    EXPECT_TRUE(Cible.Lecture().BufferCommandes().empty());
    EXPECT_TRUE(Cible.Lecture().BufferCommandesNonJoueesCarTransaction().empty());
    EXPECT_EQ(Abonne->Journal, (std::vector<std::string>{"avant 0", "apres 0"}));
    // Commands that only return errors run to the end and report nothing.
    Lire(un);
    EXPECT_NO_THROW(Lire(un + un + Groupe("Deux")));
    EXPECT_EQ(Cible.BaseXi->Groupes->GetNumerosArticles().size(), 2u);
}

TEST_F(FluxCommandes, FluxArriveEnCoursDExecutionJoueALaFinSansDoublon) {
    const Octets un = Groupe("Un");
    const Octets deux = Groupe("Deux");
    // The notification of the first stream makes a second one arrive and opens a transaction that
    // the second one then meets.
    TRef<ITransactionZezBase> t;
    int invocations = 0;
    Cible.Principal->SurInvocation = [&] {
        if (invocations++ > 0)
            return;
        Lire(deux);
        EXPECT_EQ(Cible.Lecture().BufferCommandes().size(), 1u) << "queued behind the current one";
        t = Cible.BaseXi->DebuterTransaction(false);
    };
    Lire(un + CommandeNotification(CListePrincipale, 1));
    EXPECT_NE(Cible.NumeroGroupe("Un"), 0u);
    EXPECT_EQ(Cible.NumeroGroupe("Deux"), 0u);
    ASSERT_TRUE(t);
    // The second waits for the transaction; the first, executed already, is not kept again.
    EXPECT_TRUE(dynamic_cast<TZezTransaction&>(*t).RejeuDemande());
    EXPECT_TRUE(Cible.Lecture().BufferCommandesNonJoueesCarTransaction().empty());
    t->Commit();
    t = nullptr;
    EXPECT_NE(Cible.NumeroGroupe("Deux"), 0u);
    EXPECT_EQ(invocations, 1);
    EXPECT_TRUE(Cible.Lecture().BufferCommandes().empty());
    EXPECT_TRUE(Cible.Lecture().BufferCommandesNonJoueesCarTransaction().empty());
    Cible.Principal->SurInvocation = nullptr;
}

TEST_F(FluxCommandes, SeulsLesInterlocuteursDeLaBasePoussentDesFlux) {
    TRef<TGestionNotificationsCommandesModifications> n =
        Creer<TGestionNotificationsCommandesModifications>(Cible.Base.Get());
    EXPECT_EQ(Cible.BaseXi->GetObjet<TGestionNotificationsCommandesModifications>(), n.Get());
    TRef<TInterlocuteurEssai> secondaire = Creer<TInterlocuteurEssai>(CListeSecondaire);
    TRef<TInterlocuteurEssai> etranger = Creer<TInterlocuteurEssai>(CListePrincipale);
    Cible.Base->SetInterlocuteurSecondaire(secondaire.Get());
    const TGuid source = TGuid::Parse(CListeSecondaire);
    for (IInterlocuteur* refuse :
         {static_cast<IInterlocuteur*>(etranger.Get()), static_cast<IInterlocuteur*>(nullptr)}) {
        try {
            n->SurNotificationCommandes(Groupe("Intrus"), source, refuse);
            FAIL() << "refused";
        } catch (const EFluxCommandesRefuse& e) {
            EXPECT_STREQ(e.what(), SFluxCommandesEmetteurRefuse);
        }
    }
    EXPECT_TRUE(Cible.BaseXi->Groupes->GetNumerosArticles().empty());
    EXPECT_TRUE(Abonne->Journal.empty());
    // Through the event manager, from the main and the secondary peer.
    Cible.BaseXi->GestionnaireEvenements().GetInvocateur<TEvenementNotificationCommandes>().Invoquer(
        Groupe("Un"), source, Cible.Principal.Get());
    n->SurNotificationCommandes(Groupe("Deux"), source, secondaire.Get());
    n->SurNotificationCommandes(Groupe("Trois"), TGuid{}, secondaire.Get());
    n->SurNotificationCommandes({}, source, secondaire.Get());
    EXPECT_EQ(Cible.BaseXi->Groupes->GetNumerosArticles().size(), 3u);
    EXPECT_EQ(Abonne->Journal,
              (std::vector<std::string>{"avant 1", "apres 1", "avant 1", "apres 1", "avant 0", "apres 0"}))
        << "the emitter: the secondary peer's proxy list is the source";
}

TEST(FluxCommandesNotifieur, LaBaseDetruiteAvantLeNotifieur) {
    TEnregistrementLocal enregistrement(false);
    auto e = std::make_unique<TEnsembleTrans>();
    TRef<TGestionNotificationsCommandesModifications> n =
        Creer<TGestionNotificationsCommandesModifications>(e->Base.Get());
    e->Base->Detruire();
    EXPECT_EQ(n->ZezBase(), nullptr);
    EXPECT_NO_THROW(n->SurNotificationCommandes({1, 2, 3}, TGuid{}, e->Principal.Get()));
    n = nullptr;
    e.reset();
}
