// The update mode's machine over peers linked in the process: one attempt, the version check and
// the update asked of the update service, then the disconnection and the program's end.
#include "Halvane/application/MachineAEtatsClientPourMaj.h"

#include "CommunProduits/base/Traces.h"
#include "CommunProduits/communication/Interlocuteurs.h"
#include "web-server/project/tests/ServeurPublicationEssai.h"

#include "MachineEssai.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using namespace qv;
using namespace qv::essai;

namespace {

class TInformationsEssai : public TInformationApplicationCommuneVantrel {
public:
    TInformationsEssai(TypeProduitVantrel AProduit, TypeGenreApplicationVantrel AGenre, TypeVersion AVersion,
                       TypePaysDistribution APays = FRANCE)
        : TInformationApplicationCommuneVantrel(AProduit, AGenre, false, APays, meAucun), FVersionEssai(std::move(AVersion)) {}
    TypeVersion GetVersion() override { return FVersionEssai; }

private:
    TypeVersion FVersionEssai;
};

class TStockageEssai : public TImplemente<TObjetInterfacable, IStockageConnexionServeurPourMaj> {
public:
    void OublierConnexion() override { ++Oublis; }
    int Oublis = 0;
};

class TClientSvcMajEssai : public TImplemente<TObjetInterfacable, IClientSvcMajSecondaire> {
public:
    bool InstallerVersion(const TypeVersion& AVersion, bool AOptionnelle, bool AIndicateur) override {
        std::string v;
        for (uint32_t n : AVersion.Numeros)
            v += (v.empty() ? "" : ".") + std::to_string(n);
        Demandes.push_back(v + (AOptionnelle ? " optionnelle" : " obligatoire") + (AIndicateur ? " 1" : " 0"));
        if (Echec)
            throw Exception("service absent");
        return Accepte;
    }
    bool Accepte = true, Echec = false;
    std::vector<std::string> Demandes;
};

constexpr uint32_t CProduits = 1u << pvKalendra;
constexpr uint32_t CGenres = (1u << GAI_ServeurDonnees) | (1u << GAI_Relais);

class MachineAEtatsClientPourMaj : public ::testing::Test {
protected:
    void SetUp() override {
        Informations->SetAdresseServeur("serveur.ecole.example");
        Informations->SetPortServeur(4999);
        Machine = std::make_unique<TMachineAEtatsClientPourMaj>(
            TRef<IInformationApplication>(CeProgramme.Get()), TRef<IGestionClient>(Client.Get()),
            TRef<IInformationsMachineAEtats>(Informations.Get()), TRef<IAttente>(Creer<TAttenteEssai>().Get()),
            Local.Get(), CProduits, CGenres, TRef<IStockageConnexionServeurPourMaj>(Stockage.Get()),
            TRef<IClientSvcMajSecondaire>(Svc.Get()),
            [this](TInterlocuteur& I) { return &I == Serveur.Get() ? InfosServeur : TRef<IInformationApplication>(); });
        Machine->GetEvenements().TransitionEtat.push_back(
            [this](TEtatConnexionClient*, TEtatConnexionClient* N) { Etats.push_back(N->NomEtat()); });
        Trace.Activer(1);
    }
    void TearDown() override {
        Machine.reset();
        Local->SetActif(false);
        Serveur->SetActif(false);
    }
    // Steps until the machine has nothing more to do now.
    void Avancer() {
        for (int i = 0; i < 100 && !Machine->ExecuterEtape(); ++i) {
        }
    }
    // Runs the whole update mode against a server of that description.
    void Executer(TRef<IInformationApplication> AServeur) {
        InfosServeur = std::move(AServeur);
        Machine->Demarrer();
        Avancer();
        RelierInterlocuteurs(*Local, *Serveur);
        Avancer();
        // The client's disconnection takes the server's peer away.
        DelierInterlocuteurs(*Local, *Serveur);
        Avancer();
    }
    // The trace's lines, without their line ends, but those the trace writes of itself.
    std::vector<std::string> Traces() {
        std::ifstream f(Dossier.Chemin + "maj.txt");
        std::vector<std::string> lignes;
        for (std::string l; std::getline(f, l);) {
            if (!l.empty() && l.back() == '\r')
                l.pop_back();
            if (!l.empty() && l.find("Trace") != 0)
                lignes.push_back(l);
        }
        return lignes;
    }

    TDossierTemporaire Dossier;
    TTraceSimple Trace{CTraceMaj, Dossier.Chemin + "maj.txt", false, 1, false};
    TApplicationBoucle Boucle;
    TRef<TInformationsEssai> CeProgramme = Creer<TInformationsEssai>(pvKalendra, GAI_ServeurHttp, TypeVersion{2026, 1, 4, 10});
    TRef<IInformationApplication> InfosServeur;
    TRef<TClientMachineEssai> Client = Creer<TClientMachineEssai>();
    TRef<TInformationsMachineAEtats> Informations = Creer<TInformationsMachineAEtats>(false);
    TRef<TStockageEssai> Stockage = Creer<TStockageEssai>();
    TRef<TClientSvcMajEssai> Svc = Creer<TClientSvcMajEssai>();
    TRef<TInterlocuteur> Local = Creer<TInterlocuteur>(0x1u), Serveur = Creer<TInterlocuteur>(0xAu);
    std::unique_ptr<TMachineAEtatsClientPourMaj> Machine;
    std::vector<std::string> Etats;
};

TRef<IInformationApplication> ServeurDeVersion(TypeVersion AVersion, TypeProduitVantrel AProduit = pvKalendra,
                                      TypeGenreApplicationVantrel AGenre = GAI_ServeurDonnees) {
    return TRef<IInformationApplication>(Creer<TInformationsEssai>(AProduit, AGenre, std::move(AVersion)).Get());
}

} // namespace

TEST(CompatibiliteVersion, CodesEtDetails) {
    auto moi = Creer<TInformationsEssai>(pvKalendra, GAI_ServeurHttp, TypeVersion{2026, 513, 4, 10});
    struct Cas {
        TypeVersion Version;
        TypeProduitVantrel Produit;
        TypeGenreApplicationVantrel Genre;
        uint8_t Code;
        uint8_t Detail;
    };
    const Cas cas[] = {
        {{2026, 513, 4, 10}, pvKalendra, GAI_ServeurDonnees, 0, 0},
        {{2026, 513, 4, 11}, pvKalendra, GAI_Relais, 1, 0},
        {{2026, 513, 5, 0}, pvKalendra, GAI_ServeurDonnees, 2, 4},
        // The second number divided by 256 is the version line.
        {{2026, 600, 0, 0}, pvKalendra, GAI_ServeurDonnees, 2, 4},
        {{2026, 768, 0, 0}, pvKalendra, GAI_ServeurDonnees, 3, 4},
        {{2027, 513, 4, 10}, pvKalendra, GAI_ServeurDonnees, 3, 4},
        {{2026, 513, 4, 9}, pvKalendra, GAI_ServeurDonnees, 4, 0},
        {{2026, 513, 3, 99}, pvKalendra, GAI_ServeurDonnees, 5, 4},
        {{2026, 513, 4, 10}, pvOrvelle, GAI_ServeurDonnees, 6, 1},
        {{2026, 513, 4, 10}, pvKalendra, GAI_Client, 6, 2},
        // A controller is an accepted kind only when the set holds it.
        {{2026, 513, 4, 10}, pvKalendra, GAI_Controleur, 6, 2},
    };
    for (const Cas& c : cas) {
        auto autre = Creer<TInformationsEssai>(c.Produit, c.Genre, c.Version);
        uint8_t detail = 99;
        EXPECT_EQ(TesterCompatibiliteVersion(*autre, *moi, 3, CProduits, CGenres, false, detail), c.Code)
            << c.Version.Numeros[1] << " " << c.Version.Numeros[2];
        EXPECT_EQ(detail, c.Detail);
    }
    auto ailleurs = Creer<TInformationsEssai>(pvKalendra, GAI_ServeurDonnees, TypeVersion{2026, 513, 4, 10}, CANADA);
    uint8_t detail = 0;
    EXPECT_EQ(TesterCompatibiliteVersion(*ailleurs, *moi, 3, CProduits, CGenres, false, detail), 0);
    EXPECT_EQ(TesterCompatibiliteVersion(*ailleurs, *moi, 3, CProduits, CGenres, true, detail), 6);
    EXPECT_EQ(detail, 3);
    EXPECT_EQ(TexteDetailCompatibilite(2, 7), "(7)");
    EXPECT_EQ(TexteDetailCompatibilite(1, 4), "");
}

TEST_F(MachineAEtatsClientPourMaj, MiseAJourPossibleLanceeEtFin) {
    Executer(ServeurDeVersion({2026, 1, 4, 12}));
    // The disconnection asked in the connected state, then the peer's departure, each queue the
    // last state.
    EXPECT_EQ(Etats, (std::vector<std::string>{"TEtatClientPourMaJDeconnecte", "TEtatClientPourMaJEnCoursDeConnexion",
                                               "TEtatInterlocuteurPret", "TEtatClientPourMaJConnecte",
                                               "TEtatClientPourMaJEnCoursDeDeconnexion",
                                               "TEtatClientPourMaJEnCoursDeDeconnexion"}));
    EXPECT_EQ(Svc->Demandes, std::vector<std::string>{"2026.1.4.12 optionnelle 1"});
    EXPECT_EQ(Client->Appels, (std::vector<std::string>{"connecter serveur.ecole.example:4999", "deconnecter"}));
    EXPECT_EQ(Traces(), (std::vector<std::string>{"Tentative de connexion au Serveur : serveur.ecole.example:4999",
                                                  "Résultat du test de compatibilité : Mise à jour possible ",
                                                  "Lancement de la mise à jour.",
                                                  "Lancement de la mise à jour réussi."}));
    EXPECT_TRUE(Boucle.Terminated() || (Boucle.ProcessMessages(), Boucle.Terminated()));
    EXPECT_EQ(Stockage->Oublis, 0);
}

TEST_F(MachineAEtatsClientPourMaj, SelonLaVersionDuServeur) {
    struct Cas {
        TypeVersion Version;
        TypeProduitVantrel Produit;
        std::vector<std::string> Demandes;
        const char* Resultat;
        int Oublis;
    };
    const std::vector<Cas> cas = {
        // Equal versions still ask for the peer's version, optional.
        {{2026, 1, 4, 10}, pvKalendra, {"2026.1.4.10 optionnelle 1"}, "Mise à jour inutile ", 0},
        {{2026, 1, 5, 0}, pvKalendra, {"2026.1.5.0 obligatoire 1"}, "Mise à jour obligatoire (Versions incompatibles)", 0},
        {{2026, 1, 3, 0}, pvKalendra, {"2026.1.3.0 obligatoire 1"}, "Versions incompatibles (Versions incompatibles)", 0},
        {{2027, 1, 0, 0}, pvKalendra, {}, "??? (Versions incompatibles)", 0},
        {{2026, 1, 4, 10}, pvOrvelle, {}, "Applications incompatibles (Produits incompatibles)", 1},
    };
    for (const Cas& c : cas) {
        SetUp();
        Svc->Demandes.clear();
        Executer(ServeurDeVersion(c.Version, c.Produit));
        EXPECT_EQ(Svc->Demandes, c.Demandes) << c.Resultat;
        const auto t = Traces();
        ASSERT_GE(t.size(), 2u);
        EXPECT_EQ(t[1], std::string("Résultat du test de compatibilité : ") + c.Resultat);
        EXPECT_EQ(Stockage->Oublis, c.Oublis) << c.Resultat;
        // Always disconnected at the end.
        EXPECT_EQ(Etats.back(), "TEtatClientPourMaJEnCoursDeDeconnexion") << c.Resultat;
        TearDown();
        Stockage->Oublis = 0;
        Etats.clear();
        Client->Appels.clear();
        std::ofstream(Dossier.Chemin + "maj.txt", std::ios::trunc);
        Local = Creer<TInterlocuteur>(0x1u);
        Serveur = Creer<TInterlocuteur>(0xAu);
    }
}

TEST_F(MachineAEtatsClientPourMaj, LancementRefuseOuEnEchec) {
    Svc->Accepte = false;
    Executer(ServeurDeVersion({2026, 1, 4, 12}));
    EXPECT_EQ(Traces().back(), "Échec du lancement de la mise à jour.");
    EXPECT_EQ(Etats.back(), "TEtatClientPourMaJEnCoursDeDeconnexion");
}

TEST_F(MachineAEtatsClientPourMaj, ExceptionDuServiceTraceeEtDeconnexion) {
    Svc->Echec = true;
    Executer(ServeurDeVersion({2026, 1, 4, 12}));
    EXPECT_EQ(Traces().back(), "Exception \"service absent\" lors du lancement de la mise à jour.");
    // The error hook of the state being entered disconnected the client; the connected state was
    // never entered.
    EXPECT_EQ(Client->Appels.back(), "deconnecter");
    EXPECT_EQ(std::count(Etats.begin(), Etats.end(), "TEtatClientPourMaJConnecte"), 0);
    EXPECT_EQ(Etats.back(), "TEtatClientPourMaJEnCoursDeDeconnexion");
}

TEST_F(MachineAEtatsClientPourMaj, ServeurInjoignableUneSeuleTentative) {
    Machine->Demarrer();
    Avancer();
    EXPECT_EQ(Etats.back(), "TEtatClientPourMaJEnCoursDeConnexion");
    // The channel fails: the stored connection is forgotten at each fatal error; while
    // connecting, the state stays.
    Machine->SurErreurInterlocuteur(nullptr, "Connexion refusée", true);
    Avancer();
    EXPECT_EQ(Stockage->Oublis, 1);
    EXPECT_EQ(Etats.back(), "TEtatClientPourMaJEnCoursDeConnexion");
    Machine->SurDesactivationConnecteur();
    Avancer();
    EXPECT_EQ(Etats.back(), "TEtatClientPourMaJEnCoursDeDeconnexion");
    // A fatal error while disconnecting brings the machine back to the disconnected state, whose
    // second turn ends the program instead of trying again.
    Machine->SurErreurInterlocuteur(nullptr, "Connexion refusée", true);
    Avancer();
    EXPECT_EQ(Etats.back(), "TEtatClientPourMaJDeconnecte");
    EXPECT_EQ(Stockage->Oublis, 2);
    EXPECT_EQ(Machine->Etat<TEtatClientPourMaJDeconnecte>()->Tentatives(), 1);
    EXPECT_EQ(std::count(Client->Appels.begin(), Client->Appels.end(), "connecter serveur.ecole.example:4999"), 1);
    Boucle.ProcessMessages();
    EXPECT_TRUE(Boucle.Terminated());
    EXPECT_EQ(Traces().back(), "Connexion refusée");
}
