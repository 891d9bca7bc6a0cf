#include "users/GestionBaseUtilisateurs.h"

#include "BaseUtilisateursEssai.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace qv;
using namespace essai_uti;
namespace fs = std::filesystem;

namespace {

struct TAbonneBases {
    std::vector<std::string> Evenements;
    // What the release announcement still finds in the base.
    int32_t TablesALaLiberation = -1;
    static void Creation(void* AObjet, TBaseXiUTI* ABase, TZezBaseUTI* AZez) {
        static_cast<TAbonneBases*>(AObjet)->Evenements.push_back(ABase && AZez ? "creation" : "creation vide");
    }
    static void Liberation(void* AObjet, TBaseXiUTI* ABase, TZezBaseUTI*) {
        auto* a = static_cast<TAbonneBases*>(AObjet);
        a->Evenements.push_back("liberation");
        a->TablesALaLiberation = ABase->NombreXi();
    }
};

class GestionBaseUtilisateurs : public ::testing::Test {
protected:
    fs::path Dossier = fs::temp_directory_path() / ("uti-" + std::to_string(getpid()) + "-" +
                                                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
    TGestionnaireInvocateursMultiples Evenements;
    TAbonneBases Abonne;
    TRef<TInstanciateurEssai> Instanciateur = Creer<TInstanciateurEssai>();
    std::vector<std::string> Messages;

    void SetUp() override {
        fs::create_directories(Dossier);
        Evenements.GetInvocateur<TEvenementCreationBaseUtilisateurs>().Abonner({&TAbonneBases::Creation, &Abonne});
        Evenements.GetInvocateur<TEvenementLiberationBaseUtilisateurs>().Abonner({&TAbonneBases::Liberation, &Abonne});
    }
    void TearDown() override { fs::remove_all(Dossier); }

    TRef<TGestionBaseUtilisateurs> Gestion(const std::string& AFichier = "profils.xml") {
        TypeCreationGestionBaseUtilisateurs c;
        c.InformationApplication = InformationApplication();
        c.Instanciateur = Instanciateur;
        c.Dossier = AFichier.empty() ? std::string() : Dossier.string();
        c.NomFichier = AFichier;
        c.GestionnaireInvocateurs = &Evenements;
        c.Options = 1;
        c.AfficherMessage = [this](const std::string& m) { Messages.push_back(m); };
        c.Maintenant = [] { return EncoderDate(2026, 12, 17) + (13 * 3600 + 4 * 60 + 5) / 86400.0; };
        return Creer<TGestionBaseUtilisateurs>(std::move(c));
    }
    static std::string Lire(const fs::path& AChemin) {
        std::ifstream f(AChemin, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    }
};

TEST_F(GestionBaseUtilisateurs, BasesAnnounceCreationAndReleaseWhileAlive) {
    TRef<TGestionBaseUtilisateurs> g = Gestion("");
    EXPECT_EQ(g->GetBaseUtilisateurs(), nullptr);
    EXPECT_TRUE(g->GetInactiveParDefaut());
    g->CreerBases();
    ASSERT_NE(g->GetBaseUtilisateurs(), nullptr);
    EXPECT_NE(g->GetZezBaseUtilisateurs()->GetGestionnaireVerrouillage(), nullptr);
    EXPECT_FALSE(g->GetBasesDuSecondGenre());
    TypeBasesUtilisateurs secondes = g->CreerBasesDuSecondGenre();
    EXPECT_TRUE(secondes.Base && secondes.ZezBase);
    EXPECT_TRUE(g->GetBasesDuSecondGenre());
    EXPECT_EQ(Instanciateur->Genres, (std::vector<uint8_t>{0, 1}));
    g->LibererBases();
    EXPECT_EQ(g->GetBaseUtilisateurs(), nullptr);
    // Only the kept bases are announced; the release came while their tables existed.
    EXPECT_EQ(Abonne.Evenements, (std::vector<std::string>{"creation", "liberation"}));
    EXPECT_EQ(Abonne.TablesALaLiberation, 7);
    // Without a file name nothing is opened and nothing is shown.
    EXPECT_EQ(g->OuvrirFichier(true, false, false), 0);
    EXPECT_TRUE(Messages.empty());
}

TEST_F(GestionBaseUtilisateurs, OpeningCodes) {
    {   // No file: created.
        TRef<TGestionBaseUtilisateurs> g = Gestion();
        g->CreerBases();
        EXPECT_EQ(g->OuvrirFichier(true, false, false), 4);
        EXPECT_EQ(Lire(Dossier / "profils.xml"), "PROFILS");
        // An existing file that reads.
        g->LibererBases();
        g->CreerBases();
        EXPECT_EQ(g->OuvrirFichier(false, false, false), 1);
        EXPECT_EQ(static_cast<TZezBaseUTIEssai*>(g->GetZezBaseUtilisateurs())->Mode, GOF_LectureEcriture);
    }
    {   // A damaged file: reported, kept under a dated name, replaced by a new one.
        std::ofstream(Dossier / "profils.xml") << "abîmé";
        TRef<TGestionBaseUtilisateurs> g = Gestion();
        g->CreerBases();
        EXPECT_EQ(g->OuvrirFichier(false, false, false), 2);
        ASSERT_EQ(Messages.size(), 1u);
        EXPECT_EQ(Messages[0].rfind("Lecture de la base utilisateurs profils.xml impossible (en-tête inconnu)", 0), 0u);
        EXPECT_EQ(Lire(Dossier / "20261217130405.xprofils"), "abîmé");
        EXPECT_EQ(Lire(Dossier / "profils.xml"), "PROFILS");
    }
    {   // A file held elsewhere: code 3 and the lock's message shown.
        Messages.clear();
        Instanciateur->Verrouille = true;
        TRef<TGestionBaseUtilisateurs> g = Gestion();
        g->CreerBases();
        EXPECT_EQ(g->OuvrirFichier(false, false, false), 3);
        EXPECT_EQ(Messages, (std::vector<std::string>{"Le fichier profils.xml est en cours d'utilisation."}));
    }
}

TEST_F(GestionBaseUtilisateurs, LockMessagesByTheFilesState) {
    auto message = [](const std::string& AChemin) {
        try {
            TGestionnaireResultatVerrouillageFichierUTI::SignalerEchec(AChemin);
        } catch (const EExceptionVerrouillageFichier& e) {
            return std::string(e.what());
        }
        return std::string("rien");
    };
    EXPECT_EQ(message((Dossier / "absent.xml").string()),
              "Vous ne possédez pas les droits permettant d'écrire le fichier absent.xml");
    const fs::path lectureSeule = Dossier / "ro.xml";
    std::ofstream(lectureSeule) << "x";
    fs::permissions(lectureSeule, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    EXPECT_EQ(message(lectureSeule.string()), "Le fichier ro.xml est en lecture seule.");
}

TEST_F(GestionBaseUtilisateurs, SavingAReadOnlyBaseWritesNothing) {
    TRef<TGestionBaseUtilisateurs> g = Gestion();
    g->CreerBases();
    auto* zez = static_cast<TZezBaseUTIEssai*>(g->GetZezBaseUtilisateurs());
    EXPECT_TRUE(g->Enregistrer());
    zez->Fichier = (Dossier / "profils.xml").string();
    zez->Mode = GOF_LectureSeule;
    EXPECT_TRUE(g->Enregistrer());
    EXPECT_EQ(zez->Ecritures, 0);
    zez->Mode = GOF_LectureEcriture;
    EXPECT_TRUE(g->Enregistrer());
    EXPECT_EQ(zez->Ecritures, 1);
    // A save that fails answers false.
    zez->Fichier = (Dossier / "absent" / "profils.xml").string();
    fs::create_directories(Dossier / "absent" / "profils.xml");
    EXPECT_FALSE(g->Enregistrer());
}

TEST_F(GestionBaseUtilisateurs, StreamFormIgnoresTheTrailingBlocks) {
    TRef<TGestionBaseUtilisateurs> g = Gestion();
    g->CreerBases();
    static_cast<TZezBaseUTIEssai*>(g->GetZezBaseUtilisateurs())->Contenu = "PROFILS-1";
    TFluxMemoire flux;
    g->EcrireDansFlux(flux);
    EXPECT_EQ(flux.GetTaille(), 4 + 9 + 27 * 4);
    // Other values in the trailing blocks read the same.
    std::vector<uint8_t> octets(static_cast<size_t>(flux.GetTaille()));
    flux.SetPosition(0);
    flux.LireExactement(octets.data(), octets.size());
    for (size_t i = 13; i < octets.size(); ++i)
        octets[i] = static_cast<uint8_t>(i);
    TRef<TGestionBaseUtilisateurs> autre = Gestion();
    autre->CreerBases();
    TFluxMemoire relu(octets);
    autre->LireDepuisFlux(relu);
    EXPECT_EQ(static_cast<TZezBaseUTIEssai*>(autre->GetZezBaseUtilisateurs())->Contenu, "PROFILS-1");
    EXPECT_EQ(relu.GetPosition(), relu.GetTaille());
}

TEST_F(GestionBaseUtilisateurs, ReplacingTheFileReopensTheConfiguredOne) {
    TRef<TGestionBaseUtilisateurs> g = Gestion();
    g->CreerBases();
    ASSERT_EQ(g->OuvrirFichier(false, false, false), 4);
    std::ofstream(Dossier / "autre.xml") << "PROFILS-autre";
    EXPECT_TRUE(g->RemplacerFichier((Dossier / "autre.xml").string()));
    EXPECT_EQ(Lire(Dossier / "profils.xml"), "PROFILS-autre");
    EXPECT_EQ(static_cast<TZezBaseUTIEssai*>(g->GetZezBaseUtilisateurs())->Contenu, "PROFILS-autre");
    // A file that does not read raises after the configured file is back.
    std::ofstream(Dossier / "mauvais.xml") << "rien";
    try {
        g->RemplacerFichier((Dossier / "mauvais.xml").string());
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(std::string(e.what()).rfind("Lecture de la base utilisateurs mauvais.xml impossible", 0), 0u);
    }
    EXPECT_EQ(static_cast<TZezBaseUTIEssai*>(g->GetZezBaseUtilisateurs())->Contenu, "PROFILS-autre");
}

} // namespace
