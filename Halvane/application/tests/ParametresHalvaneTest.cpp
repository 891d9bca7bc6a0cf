// The server's settings store over its embedded default: a fresh machine reads the defaults, a
// saved section wins over them, a broken file is set aside, and bad values keep the defaults.
#include "Halvane/application/ParametresHalvane.h"

#include "web-server/project/tests/ServeurPublicationEssai.h"
#include "web-server/sessions/SessionServicesHttp.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace qv;
using namespace qv::essai;

namespace {

constexpr std::string_view CModele = R"(<?xml version="1.0"?><ROOT>
<SECTION VERSION="3"><PORT>8080</PORT><TEXTE>défaut</TEXTE></SECTION>
<PUBLICATIONSERVEURHTTP VERSION="1"><PORTECOUTE>21280</PORTECOUTE><ADRESSEECOUTE>127.0.0.1</ADRESSEECOUTE></PUBLICATIONSERVEURHTTP>
</ROOT>)";

void EcrireFichier(const std::string& AChemin, const std::string& ATexte) {
    std::ofstream(AChemin, std::ios::binary) << ATexte;
}

class Parametres : public ::testing::Test {
protected:
    TRef<TPersistanceParametresFichier> Ouvrir(std::string_view AModele = CModele) {
        return Creer<TPersistanceParametresFichier>(Fichier, AModele);
    }
    TDossierTemporaire Dossier;
    std::string Fichier = Dossier.Chemin + "sous/Halvane.xml";
};

} // namespace

TEST_F(Parametres, SansFichierLesValeursParDefaut) {
    auto p = Ouvrir();
    EXPECT_FALSE(p->GetCorrompu());
    TNoeudXml n;
    bool depuisModele = false;
    int32_t version = 0;
    ASSERT_TRUE(p->AtteindreNoeud("SECTION", n, depuisModele, version));
    EXPECT_TRUE(depuisModele);
    EXPECT_EQ(version, 3);
    EXPECT_FALSE(p->AtteindreNoeud("ABSENTE", n, depuisModele, version));
    EXPECT_EQ(LireEntierParametre(*p, "SECTION", "PORT", 1, 0, 65535), 8080);
    EXPECT_EQ(LireTexteParametre(*p, "SECTION", "TEXTE"), "défaut");
    EXPECT_EQ(LireTexteParametre(*p, "SECTION", "ABSENT", "x"), "x");
    EXPECT_FALSE(std::filesystem::exists(Fichier));
}

TEST_F(Parametres, UneSectionEnregistreeRemplaceCelleParDefaut) {
    {
        auto p = Ouvrir();
        TNoeudXml s = p->AjouterNoeud("SECTION", 4, false);
        s.AjouterElement("PORT").AjouterTexte("9090");
        p->EcrireFichier();
    }
    EXPECT_EQ(std::filesystem::status(Fichier).permissions() & std::filesystem::perms::others_read,
              std::filesystem::perms::none);
    auto p = Ouvrir();
    TNoeudXml n;
    bool depuisModele = true;
    int32_t version = 0;
    ASSERT_TRUE(p->AtteindreNoeud("SECTION", n, depuisModele, version));
    EXPECT_FALSE(depuisModele);
    EXPECT_EQ(version, 4);
    EXPECT_EQ(LireEntierParametre(*p, "SECTION", "PORT", 1, 0, 65535), 9090);
    // The application's own section does not mix with the default one.
    EXPECT_EQ(LireTexteParametre(*p, "SECTION", "TEXTE", "aucun"), "aucun");
}

TEST_F(Parametres, UnFichierIlisibleEstMisDeCote) {
    const std::string contenus[] = {"pas du xml", "<?xml version=\"1.0\"?><AUTRE/>", "",
                                    "<ROOT><SECTION><PORT>1</PORT></SECTION>"};
    for (const std::string& contenu : contenus) {
        SCOPED_TRACE(contenu);
        std::filesystem::create_directories(Dossier.Chemin + "sous");
        std::filesystem::remove(Fichier + ".corrompu");
        EcrireFichier(Fichier, contenu);
        auto p = Ouvrir();
        EXPECT_TRUE(p->GetCorrompu());
        EXPECT_FALSE(std::filesystem::exists(Fichier));
        std::ifstream f(Fichier + ".corrompu", std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(f), {}), contenu);
        EXPECT_EQ(LireEntierParametre(*p, "SECTION", "PORT", 1, 0, 65535), 8080);
        p->EffacerCorruption();
        EXPECT_FALSE(p->GetCorrompu());
    }
}

TEST_F(Parametres, LesValeursHorsBornesGardentLeDefaut) {
    struct Cas {
        const char* Texte;
        int64_t Attendu;
    } cas[] = {{"80", 80}, {"0", 0}, {"65535", 65535}, {"65536", 7}, {"-1", 7}, {" 80", 7},
               {"80 ", 7}, {"8o", 7}, {"", 7}, {"99999999999999999999", 7}};
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.Texte);
        std::filesystem::create_directories(Dossier.Chemin + "sous");
        EcrireFichier(Fichier, std::string("<ROOT><S><V>") + c.Texte + "</V></S></ROOT>");
        auto p = Ouvrir();
        EXPECT_EQ(LireEntierParametre(*p, "S", "V", 7, 0, 65535), c.Attendu);
    }
}

TEST_F(Parametres, PublicationDesEspaces) {
    auto p = Ouvrir();
    auto publication = Creer<TParametresPublicationHalvane>(TRef<IPersistanceParametresApplicatif>(p.Get()));
    bool securise = true;
    uint16_t port = 0;
    std::string adresse, racine, publique, machine;
    publication->GetInfos(securise, port, adresse, racine, publique, machine);
    EXPECT_FALSE(securise);
    EXPECT_EQ(port, 21280);
    EXPECT_EQ(adresse, "127.0.0.1");
    // A change is saved at once, the rest of the default section with it.
    publication->SetRacine("pronote");
    auto relu = Ouvrir();
    EXPECT_EQ(LireTexteParametre(*relu, CSectionPublicationServeurHttp, "RACINE"), "pronote");
    EXPECT_EQ(LireTexteParametre(*relu, CSectionPublicationServeurHttp, "PORTECOUTE"), "21280");
    // The port of the command line holds for the run only, until the administrator sets one.
    auto imposee = Creer<TParametresPublicationHalvane>(TRef<IPersistanceParametresApplicatif>(p.Get()), uint16_t{0});
    imposee->GetInfos(securise, port, adresse, racine, publique, machine);
    EXPECT_EQ(port, 0);
    EXPECT_EQ(racine, "pronote");
    imposee->SetPortEcoute(8443);
    imposee->GetInfos(securise, port, adresse, racine, publique, machine);
    EXPECT_EQ(port, 8443);
}

TEST_F(Parametres, LeDefautEmbarqueSuffitAuDemarrage) {
    auto p = Ouvrir(CParametresDefautHalvane);
    EXPECT_FALSE(p->GetCorrompu());
    auto admin = Creer<TParametresServiceWebAdminHalvane>(TRef<IPersistanceParametresApplicatif>(p.Get()));
    EXPECT_EQ(admin->GetPortTcp(), 21281);
    EXPECT_EQ(admin->GetAdresseEcoute(), "127.0.0.1");
    EXPECT_FALSE(admin->GetSecurise());
    const TypeParametresConnexionServeur c = LireParametresConnexionServeur(*p);
    EXPECT_EQ(c.Adresse, "127.0.0.1");
    EXPECT_EQ(c.Port, 21201);
    EXPECT_EQ(c.DelaiRelanceMs, 10000u);
    // The sessions' key is a setting whose default is the one the web client ships with.
    const TypeParametresSessionsHalvane s = LireParametresSessions(*p);
    const TParametresSessionsHttp defaut;
    EXPECT_EQ(s.CleDonneesConnexion, defaut.CleDonneesConnexion);
    EXPECT_EQ(s.VecteurDonneesConnexion, defaut.VecteurDonneesConnexion);
}

TEST_F(Parametres, CleDesSessions) {
    struct Cas {
        const char* Cle;
        bool Gardee;
    } cas[] = {{"0123456789abcdef", true}, {"court", false}, {"0123456789abcdefg", false}};
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.Cle);
        std::filesystem::create_directories(Dossier.Chemin + "sous");
        EcrireFichier(Fichier, std::string("<ROOT><SESSIONSHTTP><CLEDONNEESCONNEXION>") + c.Cle +
                                   "</CLEDONNEESCONNEXION></SESSIONSHTTP></ROOT>");
        auto p = Ouvrir(CParametresDefautHalvane);
        EXPECT_EQ(LireParametresSessions(*p).CleDonneesConnexion == c.Cle, c.Gardee);
    }
}

TEST_F(Parametres, PolitiqueDesRapportsDErreur) {
    auto p = Ouvrir(CParametresDefautHalvane);
    EXPECT_EQ(LireUrlRapportErreur(*p), "");
    auto politique = Creer<TStockagePolitiqueRapportErreurHalvane>(TRef<IPersistanceParametresApplicatif>(p.Get()));
    EXPECT_FALSE(politique->GetActiveAuto());
    politique->SetActiveAuto(true);
    auto relu = Ouvrir(CParametresDefautHalvane);
    EXPECT_TRUE(Creer<TStockagePolitiqueRapportErreurHalvane>(TRef<IPersistanceParametresApplicatif>(relu.Get()))
                    ->GetActiveAuto());
    // The rest of the default section came with it.
    TNoeudXml n;
    bool depuisModele = true;
    int32_t version = 0;
    ASSERT_TRUE(relu->AtteindreNoeud(CSectionRapportErreur, n, depuisModele, version));
    EXPECT_FALSE(depuisModele);
    EXPECT_TRUE(n.Element("URL"));
    politique->SetActiveAuto(false);
    EXPECT_FALSE(Creer<TStockagePolitiqueRapportErreurHalvane>(TRef<IPersistanceParametresApplicatif>(Ouvrir().Get()))
                     ->GetActiveAuto());
}
