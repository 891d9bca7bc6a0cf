#include "web-server/sessions/TraitementRequeteAdministrationADistance.h"
#include "web-server/sessions/TraitementsJournauxNavigateur.h"

#include "CommunProduits/base/OptionsDynamiques.h"
#include "platform/http/ServiceHttp.h"
#include "web-server/core/ServeurHttp.h"
#include "web-server/core/tests/CurlEssai.h"
#include "web-server/core/tests/JournalEssai.h"
#include "web-server/project/ConteneurProjetsHttp.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace qv;
using namespace qv::essai;
using namespace qv::plateforme;

namespace {

class RoutesNavigateur : public ::testing::Test {
protected:
    void SetUp() override {
        Attente = Creer<TAttenteServices>();
        auto routes = Creer<TAiguilleurHttp>();
        routes->AjouterLien(GRH_Post, CLienLogClientLeger,
                            Creer<TTraitementRequeteLogClientLeger>(TRef<ICustomJournal>(ClientLeger.Get())));
        routes->AjouterLien(GRH_Post, CLienLogRapportCSP,
                            Creer<TTraitementRequeteLogRapportCSP>(TRef<ICustomJournal>(CSP.Get())));
        routes->AjouterLien(GRH_Get, "index.html", Administration);
        Serveur = CreerServeurBouclage(routes, Attente);
        ASSERT_TRUE(Serveur->GetActif());
        Dossier = ::testing::TempDir() + "/navigateur-" + std::to_string(Serveur->GetPortEcoute());
        std::filesystem::create_directories(Dossier);
    }
    void TearDown() override {
        Serveur->Detruire();
        Serveur = nullptr;
        DefinirParametresHttp(nullptr);
        std::filesystem::remove_all(Dossier);
    }
    std::string Url(const std::string& AChemin) {
        return "'http://127.0.0.1:" + std::to_string(Serveur->GetPortEcoute()) + "/app/" + AChemin + "'";
    }
    std::string Poster(const std::string& AChemin, const std::string& ACorps) {
        const std::string fichier = Dossier + "/corps";
        std::ofstream(fichier, std::ios::binary) << ACorps;
        return CurlPendantBoucle(*Attente, "--data-binary @" + fichier + " " + Url(AChemin));
    }

    TRef<TJournalTraces<>> ClientLeger = Creer<TJournalTraces<>>();
    TRef<TJournalTraces<>> CSP = Creer<TJournalTraces<>>();
    TConteneurProjetsHttp Conteneur;
    TRef<TTraitementRequeteAdministrationADistance> Administration =
        Creer<TTraitementRequeteAdministrationADistance>("Console d'administration serveur HTTP ZK",
                                                          "AdministrationServeurHttp", "WebAdminServeurHttp",
                                                          Conteneur, true, false);
    TRef<TAttenteServices> Attente;
    TRef<TServeurConnexionHttp> Serveur;
    std::string Dossier;
};

} // namespace

TEST_F(RoutesNavigateur, JournalDuClientLeger) {
    const char* ignores[] = {"{}", R"({"msg":"x"})", R"({"ns":"12","msg":"x"})", R"({"ns":-1,"msg":"x"})",
                             R"({"ns":12,"msg":3})", "pas du json", ""};
    for (const char* corps : ignores)
        EXPECT_EQ(Poster(CLienLogClientLeger, corps).rfind("HTTP/1.1 200", 0), 0u) << corps;
    EXPECT_TRUE(ClientLeger->LignesJSON.empty());
    Poster(CLienLogClientLeger, R"({"msg":"TypeError: \"a\" é","ns":4026531841,"autre":1})");
    EXPECT_EQ(ClientLeger->LignesJSON,
              (std::vector<std::string>{R"({"message":"TypeError: \"a\" é","session":4026531841})"}));
}

TEST_F(RoutesNavigateur, RapportCSPJournaliseEntier) {
    for (const char* corps : {"{}", "x", R"({"autre":{}})", R"({"csp-report":)"})
        Poster(CLienLogRapportCSP, corps);
    EXPECT_TRUE(CSP->LignesJSON.empty());
    const std::string rapport =
        R"({"csp-report":{"document-uri":"https://e.example/a","violated-directive":"script-src","line-number":12},"x":[1,2.50]})";
    Poster(CLienLogRapportCSP, rapport);
    EXPECT_EQ(CSP->LignesJSON, (std::vector<std::string>{rapport}));
}

TEST_F(RoutesNavigateur, PageDAdministration) {
    const std::string reponse = CurlPendantBoucle(*Attente, Url("index.html?profil=" + std::string("a%27b%3Cc")));
    EXPECT_EQ(reponse.rfind("HTTP/1.1 200", 0), 0u) << reponse;
    EXPECT_NE(reponse.find("Content-Type: text/html"), std::string::npos);
    const std::string page = reponse.substr(reponse.find("\r\n\r\n") + 4);
    EXPECT_EQ(page.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<!DOCTYPE html>\r\n<html lang=\"fr\">\r\n <head>\r\n"
                         " <title>Console d'administration serveur HTTP ZK</title>\r\n",
                         0),
              0u)
        << page;
    // The quote escaped for the script, "<" for the markup, then the whole serialised for JSON.
    EXPECT_NE(page.find(R"(Main({"gestionUpload":true,"profilConnexion":"a\\'b&lt;c"});)"), std::string::npos) << page;
    EXPECT_NE(page.find("window.addEventListener(\"load\", () => {Main("), std::string::npos);
    EXPECT_NE(page.find(" </head>\r\n <body"), std::string::npos);
    EXPECT_EQ(page.substr(page.size() - 9), "</html>\r\n");
}

TEST_F(RoutesNavigateur, OptionsDeLaPage) {
    EXPECT_NE(Administration->ConstruirePage("").find(R"(Main({"gestionUpload":true});)"), std::string::npos);
    const bool debug = OptionsLibrairies.debug;
    OptionsLibrairies.debug = true;
    auto autre = Creer<TTraitementRequeteAdministrationADistance>("T", "P", "E", Conteneur, false, true);
    const std::string page = autre->ConstruirePage("");
    OptionsLibrairies.debug = debug;
    EXPECT_NE(page.find(R"(Main({"modeOptimise":true,"gestionUpload":false,"desactiverDelegationsAuthentification":true});)"),
              std::string::npos)
        << page;
}
