// The update service's client over the service's pipe, a local socket of a temporary runtime
// folder, against a stand-in update service in a child process: without the service the
// connection gives up after its readiness wait and the requests stay refused; once the service is
// there the reconnection service connects, the service's proxies are bound, it says it is ready
// and calls this client back, the requests reach it, the HTTP configuration change is passed on,
// and an older service without major updates is told apart.
#include "CommunProduits/base/DeclarationsBase.h"
#include "CommunProduits/communication/InvocateursInterlocuteurs.h"
#include "CommunProduits/communication/ServicesGestionProxies.h"
#include "Halvane/application/ConnexionSvcMaj.h"

#include "CommunProduits/communication/tests/AttentePompeEssai.h"
#include "web-server/project/tests/ServeurPublicationEssai.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <cstdlib>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace qv;

namespace essai_connexion_svc_maj {

// The stand-in service: what it was asked goes back through GetJournal.
class TServiceSvcMajDoublure
    : public TImplemente<TServiceInvocable, IServiceSvcMaj, IServiceSvcMajMajeure> {
public:
    TServiceSvcMajDoublure(TListeProxiesServicesInvocables* AListe, bool AMajeure)
        : TImplemente(AListe), FMajeure(AMajeure) {}
    void ChangerOptionsMaj(uint32_t, TypeOptionsSvcMaj AOptions, int32_t AHeure) override {
        Noter("options " + std::to_string(AOptions.Contient(osmMajAutomatique)) + " " + std::to_string(AHeure));
    }
    int32_t ChercherDerniereVersion(uint32_t, bool, TypeVersion& AVersion) override {
        AVersion = {2026, 3};
        return 0;
    }
    bool VersionDisponible(uint32_t, const TypeVersion& AVersion) override { return AVersion == TypeVersion{2026, 3}; }
    void TelechargerVersion(uint32_t, const TypeVersion&) override {}
    int32_t NombreAutresClientsDeMemeExecutable(uint32_t AIdProcessus) override {
        return AIdProcessus == static_cast<uint32_t>(getppid()) ? 2 : -1;
    }
    void InstallerVersion(uint32_t, const TypeVersion&) override {}
    void ValiderParametresWinhttp() override { Noter("winhttp"); }
    bool ServiceTelechargementAccessible() override { return true; }
    bool DroitDEcrireDans(const std::string&) override { return true; }
    std::string GetJournal(const std::vector<std::string>& ACategories, int32_t) override {
        std::string r = FJournal;
        for (const std::string& c : ACategories)
            r += "[" + c + "]";
        return r;
    }
    bool InstallerVersionAEchoue(uint32_t, const TypeVersion&, int32_t) override { return false; }
    void ChercherDerniereVersionEx(uint32_t, bool, TypeVersion& AVersion) override { AVersion = {2026, 3}; }
    std::string LaVersionEstInstallee(const std::vector<std::string>& AIds, const std::string& AMeilleur,
                                      const std::string& AComposante, const std::string&,
                                      const TypeVersion&) override {
        return std::to_string(AIds.size()) + " " + AMeilleur + " " + AComposante;
    }
    std::string InstallerVersionMajeure(uint32_t, const std::string&, const std::string&, const TypeVersion&) override {
        return "majeure";
    }
    void Noter(const std::string& A) { FJournal += A + ";"; }

protected:
    void DeclarerProxies() override {
        AjouterProxy(CreerProxyPublie(CreerInfoServiceInvocableAuto<IServiceSvcMaj>(COptionsInvocationSvcMaj)).Get());
        if (FMajeure)
            AjouterProxy(
                CreerProxyPublie(CreerInfoServiceInvocableAuto<IServiceSvcMajMajeure>(COptionsInvocationSvcMaj)).Get());
    }

private:
    bool FMajeure;
    std::string FJournal;
};

class TAbonneClients : public TAbonneInterlocuteurVide {
public:
    TAbonneClients() : TAbonneInterlocuteurVide(true) {}
    void SurConnexion(IInterlocuteur* A) override {
        if (auto* i = dynamic_cast<TInterlocuteur*>(A); i && i->EstImage())
            Nouveaux.push_back(TRef<TInterlocuteur>(i));
    }
    std::vector<TRef<TInterlocuteur>> Nouveaux;
};

// The child: serves the pipe until its parent goes or three minutes have passed. Each client that
// connects has its services loaded, is asked its description, then told the service is ready.
[[noreturn]] void ServirSvcMaj(bool AMajeure, bool APret, int AEcoute) {
    int code = 0;
    try {
        TRef<TConnecteurServiceCommunication> connecteur =
            Creer<TConnecteurServeurTubesNommes>(CTubeServiceMiseAJour, cProtocoleLots, cTubeAccesDuplex, 0);
        auto pomper = [&](int32_t A) { connecteur->Pomper(A < 1 ? 1 : std::min(A, 5)); };
        TRef<IAttente> attente{Creer<::essai::TAttentePompe>(pomper).Get()};
        connecteur->DefinirFabriqueInvocateurs(Creer<TFabriqueInvocateursInterlocuteurs>(1u, attente.Get()).Get());
        auto serveur = Creer<TInterlocuteurServiceCommunication>(connecteur.Get(), 1u);
        auto service = Creer<TServiceSvcMajDoublure>(&serveur->GetListeProxies(), AMajeure);
        auto abonne = Creer<TAbonneClients>();
        serveur->AjouterAbonne(abonne.Get());
        connecteur->DefinirActivation(true);
        // The parent may connect from now on.
        const char un = 1;
        (void)!write(AEcoute, &un, 1);
        close(AEcoute);
        const auto fin = std::chrono::steady_clock::now() + std::chrono::seconds(180);
        const pid_t parent = getppid();
        while (std::chrono::steady_clock::now() < fin && getppid() == parent) {
            pomper(5);
            for (TRef<TInterlocuteur> client : std::exchange(abonne->Nouveaux, {})) {
                if (!APret)
                    continue;
                client->ChargerServices(nullptr);
                const TypeInfoMajSvcMaj info = client->GetListeProxies().GetService<IServiceClientSvcMaj>()->GetInfoMaj();
                service->Noter("info " + info.NomComposant + " " + std::to_string(info.IdProcessus == uint32_t(parent)));
                client->GetListeProxies().GetService<INotifClientSvcMaj>()->PretAServir();
                client->GetListeProxies().GetService<INotifClientSvcMaj>()->NouvelleVersionDisponible({2026, 3});
            }
        }
        serveur->GetListeProxies().Vider();
        serveur->Fermer();
    } catch (const std::exception& e) {
        fprintf(stderr, "service de mise à jour de l'essai : %s\n", e.what());
        code = 1;
    }
    _exit(code);
}

class ConnexionSvcMaj : public testing::Test {
protected:
    void SetUp() override {
        DeclarerClasses_CommunProduitsBase();
        DeclarerClassesProxies();
        DeclarerClassesInterlocuteurs();
        DeclarerClassesEchangeProxies();
        DeclarerProxiesSvcMaj();
        // The pipe's socket goes into a runtime folder of this test.
        const char* ancien = std::getenv("XDG_RUNTIME_DIR");
        if (ancien)
            AncienDossier = ancien;
        AvaitDossier = ancien != nullptr;
        setenv("XDG_RUNTIME_DIR", Dossier.Chemin.c_str(), 1);
        Client = Creer<TClientBasNiveauSvcMaj>(
            TRef<IInformationApplication>(
                Creer<TInformationApplicationCommuneVantrel>(pvKalendra, GAI_ServeurHttp, false, FRANCE, meAucun).Get()),
            TRef<IPersistanceParametresApplicatif>(Persistance.Get()), TypeParamClientSvcMaj{}, false,
            "/opt/halvane/Halvane", "/opt/halvane/Halvane -Serveur ecole", TRef<INotificateurMajProgrammee>());
        Connexion = std::make_unique<TConnexionSvcMaj>(Client, Attente, CTubeServiceMiseAJour, [this] { return Maintenant; });
    }
    void TearDown() override {
        Connexion.reset();
        if (Enfant > 0) {
            kill(Enfant, SIGTERM);
            waitpid(Enfant, nullptr, 0);
        }
        if (AvaitDossier)
            setenv("XDG_RUNTIME_DIR", AncienDossier.c_str(), 1);
        else
            unsetenv("XDG_RUNTIME_DIR");
    }
    // Returns once the child listens on the pipe.
    void LancerService(bool AMajeure, bool APret = true) {
        int tube[2];
        ASSERT_EQ(pipe(tube), 0);
        Enfant = fork();
        ASSERT_GE(Enfant, 0);
        if (Enfant == 0) {
            close(tube[0]);
            ServirSvcMaj(AMajeure, APret, tube[1]);
        }
        close(tube[1]);
        pollfd p{tube[0], POLLIN, 0};
        const int pret = poll(&p, 1, 60000);
        char c = 0;
        const bool ecoute = pret == 1 && read(tube[0], &c, 1) == 1;
        close(tube[0]);
        ASSERT_TRUE(ecoute) << "the stand-in update service did not start";
    }
    void Pomper(int32_t AAttenteMs) {
        TServicesApplication::Invoquer(dsiIdle);
        if (Connexion && Connexion->Interlocuteur())
            Connexion->Interlocuteur()->Connecteur().Pomper(AAttenteMs < 1 ? 1 : std::min(AAttenteMs, 5));
    }
    // The reconnection service's turns until the client is ready. The service's clock moves on a
    // period every ten seconds of real time: a turn restarts a channel that has not opened yet, so
    // turns as fast as the loop would cut every attempt short on a loaded machine (the attempt in
    // progress is given its time first).
    bool ReconnecterJusquAPret() {
        const auto fin = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        auto prochainTour = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!Client->EstPret() && std::chrono::steady_clock::now() < fin) {
            if (std::chrono::steady_clock::now() >= prochainTour) {
                Maintenant += CPeriodeReconnexionSvcMajMs;
                prochainTour = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            }
            Pomper(5);
        }
        return Client->EstPret();
    }
    std::string Refus(const std::function<void()>& A) {
        try {
            A();
        } catch (const EAbort& e) {
            return e.what();
        }
        return {};
    }

    qv::essai::TDossierTemporaire Dossier;
    std::string AncienDossier;
    bool AvaitDossier = false;
    int64_t Maintenant = 1000000;
    TRef<qv::essai::TPersistanceEssai> Persistance = Creer<qv::essai::TPersistanceEssai>();
    TRef<IAttente> Attente{Creer<::essai::TAttentePompe>([this](int32_t A) { Pomper(A); }).Get()};
    TRef<TClientBasNiveauSvcMaj> Client;
    std::unique_ptr<TConnexionSvcMaj> Connexion;
    pid_t Enfant = -1;
};

} // namespace essai_connexion_svc_maj

using namespace essai_connexion_svc_maj;

TEST_F(ConnexionSvcMaj, SansServicePuisReconnexionEtAppelsDansLesDeuxSens) {
    // Nobody serves the pipe: the channel's failure ends the readiness wait, not ready.
    const auto debut = std::chrono::steady_clock::now();
    Connexion->DemarrerReconnexion();
    const auto duree = std::chrono::steady_clock::now() - debut;
    EXPECT_FALSE(Client->EstPret());
    EXPECT_LT(duree, std::chrono::seconds(30));
    EXPECT_EQ(Refus([&] { Client->NombreAutresClientsDeMemeExecutable(); }), ChargerChaine(SConnexionSvcMajNonEtablie));
    ASSERT_TRUE(Connexion->ServiceReconnexion());
    // Before its period the reconnection service does nothing.
    const int64_t echeance = Connexion->ServiceReconnexion()->Echeance();
    EXPECT_EQ(echeance, Maintenant + CPeriodeReconnexionSvcMajMs);
    Pomper(5);
    EXPECT_EQ(Connexion->ServiceReconnexion()->Echeance(), echeance);

    LancerService(true);
    ASSERT_TRUE(ReconnecterJusquAPret());
    EXPECT_EQ(Connexion->ServiceReconnexion()->Echeance(), Maintenant + CPeriodeReconnexionSvcMajMs);
    // The socket of the service's pipe is in the runtime folder given.
    std::string chemin;
    ASSERT_EQ(plateforme::CheminTubeNomme(CTubeServiceMiseAJour, chemin), 0);
    EXPECT_EQ(chemin.rfind(Dossier.Chemin, 0), 0u) << chemin;

    // Requests reach the service, with this process's identifier; the service called back for
    // the description and announced a version.
    EXPECT_EQ(Client->NombreAutresClientsDeMemeExecutable(), 2);
    EXPECT_EQ(Client->ChercherDerniereVersion(true), (TypeVersion{2026, 3}));
    Client->SetVersionDisponible({2026, 3});
    EXPECT_TRUE(Client->VersionDisponible({2026, 3}));
    EXPECT_EQ(Client->LaVersionEstInstallee({2026, 3}), "3 kalendra zez");
    EXPECT_EQ(Client->InstallerVersionMajeure({2027}), "majeure");
    // The outgoing HTTP configuration changed: the ready service validates it.
    Connexion->AbonneConfigHttp()->SurChangementConfig();
    EXPECT_EQ(Client->GetJournal({"a"}, 0), "info zez 1;winhttp;[a]");

    // The service goes: not ready, refused again.
    kill(Enfant, SIGTERM);
    waitpid(Enfant, nullptr, 0);
    Enfant = -1;
    const auto fin = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (Client->EstPret() && std::chrono::steady_clock::now() < fin)
        Pomper(5);
    EXPECT_FALSE(Client->EstPret());
    EXPECT_EQ(Refus([&] { Client->ServiceTelechargementAccessible(); }), ChargerChaine(SConnexionSvcMajNonEtablie));
    // A change of configuration while not ready asks nothing.
    Connexion->AbonneConfigHttp()->SurChangementConfig();
}

TEST_F(ConnexionSvcMaj, ServiceAncienSansMisesAJourMajeures) {
    LancerService(false);
    Connexion->DemarrerReconnexion();
    ASSERT_TRUE(ReconnecterJusquAPret());
    EXPECT_EQ(Refus([&] { Client->LaVersionEstInstallee({2027}); }), ChargerChaine(SSvcMajObsolete));
    EXPECT_EQ(Refus([&] { Client->InstallerVersionMajeure({2027}); }), ChargerChaine(SSvcMajObsolete));
    EXPECT_EQ(Client->NombreAutresClientsDeMemeExecutable(), 2);
    Connexion->Arreter();
    EXPECT_FALSE(Client->EstPret());
    EXPECT_FALSE(Connexion->ServiceReconnexion());
}

TEST_F(ConnexionSvcMaj, UnServiceMuetLaisseLAttenteAllerASonTerme) {
    LancerService(true, false);
    // Once the child listens, a connection is made and the service never says it is ready.
    std::string chemin;
    ASSERT_EQ(plateforme::CheminTubeNomme(CTubeServiceMiseAJour, chemin), 0);
    const auto fin = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!std::filesystem::exists(chemin) && std::chrono::steady_clock::now() < fin)
        ::usleep(1000);
    ASSERT_TRUE(std::filesystem::exists(chemin));
    const auto debut = std::chrono::steady_clock::now();
    Connexion->Connecter();
    const auto duree = std::chrono::steady_clock::now() - debut;
    EXPECT_FALSE(Client->EstPret());
    EXPECT_GE(duree, std::chrono::milliseconds(CDelaiPretAServirMs - 100));
    EXPECT_EQ(Connexion->Interlocuteur()->Intermediaires().size(), 1u);
    EXPECT_EQ(Refus([&] { Client->GetJournal({}, 0); }), ChargerChaine(SConnexionSvcMajNonEtablie));
}

TEST(ClientBasNiveauSvcMajCopieDistante, PremierDemarrageDUneCopieSansDroitDEcritureALaSource) {
    struct Cas {
        std::string Source;
        bool Automatique;
    } cas[] = {{"/inexistant/vantrel/Halvane", false}, {"/tmp/Halvane", true}};
    for (const Cas& c : cas) {
        auto persistance = Creer<qv::essai::TPersistanceEssai>();
        TypeParamClientSvcMaj defauts;
        defauts.OptionsMaj = {osmMajAutomatique, osmMajHeureFixe};
        defauts.MajDemarrage = true;
        auto client = Creer<TClientBasNiveauSvcMaj>(
            TRef<IInformationApplication>(
                Creer<TInformationApplicationCommuneVantrel>(pvKalendra, GAI_ServeurHttp, false, FRANCE, meAucun).Get()),
            TRef<IPersistanceParametresApplicatif>(persistance.Get()), defauts, false, "/var/copie/Halvane",
            "/var/copie/Halvane -CopieLocale", TRef<INotificateurMajProgrammee>(),
            TypeCopieDistanteSvcMaj{c.Source, c.Source + " -Serveur ecole"});
        EXPECT_EQ(client->GetParametres().OptionsMaj.Contient(osmMajAutomatique), c.Automatique) << c.Source;
        EXPECT_EQ(client->GetParametres().MajDemarrage, c.Automatique) << c.Source;
        EXPECT_TRUE(client->GetParametres().OptionsMaj.Contient(osmMajHeureFixe));
        // The service is told of the source, not of the copy.
        EXPECT_EQ(client->GetInfoMaj().NomExecutable, c.Source);
        EXPECT_EQ(client->GetInfoMaj().LigneDeCommande, c.Source + " -Serveur ecole");
        // Written back at this first start: a later start reads them as they are.
        auto relu = Creer<TClientBasNiveauSvcMaj>(
            TRef<IInformationApplication>(
                Creer<TInformationApplicationCommuneVantrel>(pvKalendra, GAI_ServeurHttp, false, FRANCE, meAucun).Get()),
            TRef<IPersistanceParametresApplicatif>(persistance.Get()), defauts, false, "/var/copie/Halvane", "",
            TRef<INotificateurMajProgrammee>(), TypeCopieDistanteSvcMaj{"/tmp/Halvane", ""});
        EXPECT_EQ(relu->GetParametres().OptionsMaj.Contient(osmMajAutomatique), c.Automatique) << c.Source;
    }
}
