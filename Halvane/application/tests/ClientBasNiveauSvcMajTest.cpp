// The update service's client: requests refused until the service said it is ready, the older
// service without major updates, the settings sent and stored, the versions it announces and the
// stop it asks for.
#include "Halvane/application/ClientBasNiveauSvcMaj.h"

#include "CommunProduits/base/ApplicationBoucle.h"
#include "web-server/project/tests/ServeurPublicationEssai.h"

#include <gtest/gtest.h>

using namespace qv;
using namespace qv::essai;

namespace {

std::string Texte(const TypeVersion& V) {
    std::string t;
    for (uint32_t n : V.Numeros)
        t += (t.empty() ? "" : ".") + std::to_string(n);
    return t;
}

class TServiceSvcMajEssai : public TImplemente<TObjetInterfacable, IServiceSvcMaj, IServiceSvcMajMajeure> {
public:
    void ChangerOptionsMaj(uint32_t, TypeOptionsSvcMaj AOptions, int32_t AHeure) override {
        Appels.push_back("options " + std::to_string(AOptions.Contient(osmMajAutomatique)) +
                         std::to_string(AOptions.Contient(osmMajHeureFixe)) + " " + std::to_string(AHeure));
    }
    int32_t ChercherDerniereVersion(uint32_t, bool, TypeVersion&) override { return 0; }
    bool VersionDisponible(uint32_t, const TypeVersion&) override { return Disponible; }
    void TelechargerVersion(uint32_t, const TypeVersion& V) override { Appels.push_back("telecharger " + Texte(V)); }
    int32_t NombreAutresClientsDeMemeExecutable(uint32_t) override { return 2; }
    void InstallerVersion(uint32_t AIdProcessus, const TypeVersion& V) override {
        Appels.push_back("installer " + Texte(V) + (AIdProcessus ? "" : " sans processus"));
    }
    void ValiderParametresWinhttp() override {}
    bool ServiceTelechargementAccessible() override { return true; }
    bool DroitDEcrireDans(const std::string& AChemin) override {
        Appels.push_back("droit " + AChemin);
        return Ecriture;
    }
    std::string GetJournal(const std::vector<std::string>&, int32_t) override { return "journal"; }
    bool InstallerVersionAEchoue(uint32_t, const TypeVersion&, int32_t) override { return false; }
    void ChercherDerniereVersionEx(uint32_t, bool AForcer, TypeVersion& V) override {
        V = AForcer ? TypeVersion{2026, 2} : TypeVersion{2026, 1};
    }
    std::string LaVersionEstInstallee(const std::vector<std::string>& AIds, const std::string& AMeilleur,
                                      const std::string& AComposante, const std::string& APays,
                                      const TypeVersion& V) override {
        std::string ids;
        for (const auto& i : AIds)
            ids += i + ",";
        return ids + " " + AMeilleur + " " + AComposante + " " + APays + " " + Texte(V);
    }
    std::string InstallerVersionMajeure(uint32_t, const std::string& AMeilleur, const std::string&,
                                        const TypeVersion& V) override {
        return "majeure " + AMeilleur + " " + Texte(V);
    }
    bool Disponible = true, Ecriture = true;
    std::vector<std::string> Appels;
};

class TNotificateurEssai : public TImplemente<TObjetInterfacable, INotificateurMajProgrammee> {
public:
    void SetProchaineMaj(uint8_t, uint8_t AGenre, const TypeVersion& V, int32_t AHeure) override {
        Appels.push_back("programmer " + std::to_string(AGenre) + " " + Texte(V) + " " + std::to_string(AHeure));
    }
    void AnnulerMaj() override { Appels.push_back("annuler"); }
    void DefinirAbonne(TRef<IAbonneClientSvcMaj>) override {}
    bool MajProgrammee(TypeProduitVantrel&, TypeGenreApplicationVantrel&, TypeVersion&, int32_t&,
                       TypeNatureDelaiAvantMaj&) override {
        return false;
    }
    std::vector<std::string> Appels;
};

class TAbonneArretEssai : public TImplemente<TObjetInterfacable, IAbonneClientSvcMaj> {
public:
    void SurArretPourMaj() override { ++Arrets; }
    void SurMajProgrammee(TypeProduitVantrel, TypeGenreApplicationVantrel, const TypeVersion&, int32_t,
                          TypeNatureDelaiAvantMaj) override {}
    void SurMajAnnulee() override {}
    int Arrets = 0;
};

TypeParamClientSvcMaj Defauts() {
    TypeParamClientSvcMaj p;
    p.OptionsMaj = {osmMajAutomatique, osmMajHeureFixe};
    p.HeureMaj = 120;
    p.MajDemarrage = true;
    return p;
}

class ClientBasNiveauSvcMaj : public ::testing::Test {
protected:
    TRef<TClientBasNiveauSvcMaj> Creer_(bool AModeMaj = false) {
        return Creer<TClientBasNiveauSvcMaj>(
            TRef<IInformationApplication>(Creer<TInformationApplicationCommuneVantrel>(pvKalendra, GAI_ServeurHttp, false,
                                                                                       FRANCE, meAucun)
                                              .Get()),
            TRef<IPersistanceParametresApplicatif>(Persistance.Get()), Defauts(), AModeMaj, "/opt/halvane/Halvane",
            "/opt/halvane/Halvane -Serveur ecole", TRef<INotificateurMajProgrammee>(Notificateur.Get()));
    }
    void Connecter(TClientBasNiveauSvcMaj& AClient, bool AAvecMajeure = true) {
        AClient.SurConnexionService(TRef<IServiceSvcMaj>(Service.Get()),
                                    AAvecMajeure ? TRef<IServiceSvcMajMajeure>(Service.Get())
                                                 : TRef<IServiceSvcMajMajeure>());
        static_cast<INotifClientSvcMaj&>(AClient).PretAServir();
    }

    TRef<TPersistanceEssai> Persistance = Creer<TPersistanceEssai>();
    TRef<TServiceSvcMajEssai> Service = Creer<TServiceSvcMajEssai>();
    TRef<TNotificateurEssai> Notificateur = Creer<TNotificateurEssai>();
};

} // namespace

TEST_F(ClientBasNiveauSvcMaj, RequetesRefuseesTantQueLeServiceNEstPasPret) {
    auto client = Creer_();
    EXPECT_FALSE(client->EstPret());
    // Bound but not yet ready: refused as well.
    client->SurConnexionService(TRef<IServiceSvcMaj>(Service.Get()), {});
    for (const auto& requete : std::vector<std::function<void()>>{
             [&] { client->ChercherDerniereVersion(false); }, [&] { client->InstallerVersion({2026, 2}); },
             [&] { client->NombreAutresClientsDeMemeExecutable(); }, [&] { client->LaVersionEstInstallee({2026}); },
             [&] { client->GetJournal({}, 0); }}) {
        try {
            requete();
            ADD_FAILURE() << "acceptée";
        } catch (const EAbort& e) {
            EXPECT_STREQ(e.what(), "La connexion avec le service de mise à jour n'est pas établie.");
        }
    }
    EXPECT_TRUE(Service->Appels.empty());
    static_cast<INotifClientSvcMaj&>(*client).PretAServir();
    EXPECT_TRUE(client->EstPret());
    EXPECT_EQ(Texte(client->ChercherDerniereVersion(true)), "2026.2");
    client->SurDeconnexionService();
    EXPECT_FALSE(client->EstPret());
    EXPECT_THROW(client->ChercherDerniereVersion(false), EAbort);
}

TEST_F(ClientBasNiveauSvcMaj, RequetesTransmises) {
    auto client = Creer_();
    Connecter(*client);
    EXPECT_EQ(client->NombreAutresClientsDeMemeExecutable(), 2);
    client->InstallerVersion({2026, 2, 1});
    EXPECT_EQ(Service->Appels, (std::vector<std::string>{"droit /opt/halvane", "installer 2026.2.1"}));
    // The executable's folder cannot be written by the service.
    Service->Ecriture = false;
    try {
        client->InstallerVersion({2026, 2, 1});
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Le service de mise à jour ne parvient pas à écrire dans le dossier /opt/halvane.");
    }
    EXPECT_EQ(Service->Appels.back(), "droit /opt/halvane");
    EXPECT_EQ(client->LaVersionEstInstallee({2027, 1}), "kalendra,kalendra_win64,kalendra_osx64, kalendra zez FR 2027.1");
    EXPECT_EQ(client->InstallerVersionMajeure({2027, 1}), "majeure kalendra 2027.1");

    // An older service: the major updates are refused, the rest works.
    auto ancien = Creer_();
    Connecter(*ancien, false);
    for (const auto& requete : std::vector<std::function<void()>>{[&] { ancien->LaVersionEstInstallee({2027}); },
                                                                  [&] { ancien->InstallerVersionMajeure({2027}); }}) {
        try {
            requete();
            ADD_FAILURE();
        } catch (const EAbort& e) {
            EXPECT_STREQ(e.what(), "Le service de mise à jour est obsolète et ne permet pas des mises à jour majeures.");
        }
    }
    EXPECT_EQ(ancien->GetJournal({"a"}, 1), "journal");
}

TEST_F(ClientBasNiveauSvcMaj, ParametresEnvoyesEtStockes) {
    auto client = Creer_();
    // Absent from the store: the defaults, written back.
    EXPECT_EQ(Persistance->Ecritures, 1);
    EXPECT_EQ(client->GetInfoMaj().HeureMaj, 120);
    Connecter(*client);
    TypeParamClientSvcMaj p = Defauts();
    p.OptionsMaj.Exclure(osmMajAutomatique);
    p.HeureMaj = 300;
    client->SetParametres(p);
    // Without the automatic update the service gets empty options and time 0.
    EXPECT_EQ(Service->Appels, std::vector<std::string>{"options 00 0"});
    EXPECT_EQ(client->GetInfoMaj().HeureMaj, 0);
    p.OptionsMaj.Inclure(osmMajAutomatique);
    client->SetParametres(p);
    EXPECT_EQ(Service->Appels.back(), "options 11 300");
    // Unchanged effective options: the service is not told again.
    client->SetParametres(p);
    EXPECT_EQ(Service->Appels.size(), 2u);
    // A new client reads what was stored.
    auto relu = Creer_();
    EXPECT_EQ(relu->GetParametres(), p);
    EXPECT_EQ(Persistance->Ecritures, 4);
}

TEST_F(ClientBasNiveauSvcMaj, VersionsAnnonceesEtMajProgrammee) {
    auto client = Creer_();
    Connecter(*client);
    client->SetNotificationsActives(true);
    client->SetVersionDisponible({2026, 3});
    EXPECT_FALSE(client->GetVersionDisponibleConfirmee());
    // The service confirms it when asked about it.
    EXPECT_TRUE(client->VersionDisponible({2026, 3}));
    EXPECT_TRUE(client->GetVersionDisponibleConfirmee());
    Notificateur->Appels.clear();
    auto& notif = static_cast<INotifClientSvcMaj&>(*client);
    // Without "last version" a higher one is ignored; an equal one confirms.
    notif.NouvelleVersionDisponible({2026, 4});
    EXPECT_EQ(Texte(client->GetVersionDisponible()), "2026.3");
    notif.NouvelleVersionDisponible({2026, 3});
    TypeParamClientSvcMaj p = Defauts();
    p.OptionsMaj.Inclure(osmDerniereVersion);
    client->SetParametres(p);
    notif.NouvelleVersionDisponible({2026, 2});
    EXPECT_EQ(Texte(client->GetVersionDisponible()), "2026.3");
    notif.NouvelleVersionDisponible({2026, 5});
    EXPECT_EQ(Texte(client->GetVersionDisponible()), "2026.5");
    EXPECT_TRUE(client->GetVersionDisponibleConfirmee());
    EXPECT_EQ(Notificateur->Appels.back(), "programmer 4 2026.5 120");
    // No fixed time, or notifications off: the scheduled update is cancelled.
    p.OptionsMaj.Exclure(osmMajHeureFixe);
    client->SetParametres(p);
    EXPECT_EQ(Notificateur->Appels.back(), "annuler");
    p.OptionsMaj.Inclure(osmMajHeureFixe);
    client->SetParametres(p);
    client->SetNotificationsActives(false);
    EXPECT_EQ(Notificateur->Appels.back(), "annuler");
}

TEST_F(ClientBasNiveauSvcMaj, ArretPourMiseAJour) {
    for (bool modeMaj : {false, true}) {
        TApplicationBoucle boucle;
        auto client = Creer_(modeMaj);
        auto abonne = Creer<TAbonneArretEssai>();
        client->Abonner(TRef<IAbonneClientSvcMaj>(abonne.Get()));
        Connecter(*client);
        std::string raison = "x";
        EXPECT_TRUE(static_cast<IServiceClientSvcMaj&>(*client).ArretPossiblePourMaj(raison));
        EXPECT_EQ(raison, "");
        bool relancer = modeMaj;
        static_cast<IServiceClientSvcMaj&>(*client).ArretPourMaj(relancer);
        // A process started to perform the update is not started again.
        EXPECT_EQ(relancer, !modeMaj);
        EXPECT_FALSE(client->EstPret());
        EXPECT_TRUE(client->GetArretPourMajDemande());
        EXPECT_EQ(abonne->Arrets, 1);
        boucle.ProcessMessages();
        EXPECT_TRUE(boucle.Terminated());
    }
}
