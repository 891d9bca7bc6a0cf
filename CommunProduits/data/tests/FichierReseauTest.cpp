#include "CommunProduits/data/FichierReseau.h"
#include "CommunProduits/data/tests/FluxEssai.h"

#include "platform/fichiers/FichiersSysteme.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace qv;
namespace fs = std::filesystem;

namespace {

class FichierReseau : public ::testing::Test {
protected:
    void SetUp() override {
        std::string modele = (fs::temp_directory_path() / "fichier_reseau_XXXXXX").string();
        ASSERT_TRUE(::mkdtemp(modele.data()));
        FDossier = modele;
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(FDossier, ec);
    }
    std::string Chemin(const std::string& ANom) const { return FDossier + "/" + ANom; }
    static void Ecrire(const std::string& ANom, const std::string& AContenu) {
        std::ofstream(ANom, std::ios::binary) << AContenu;
    }
    static std::string Lire(const std::string& ANom) {
        std::ifstream f(ANom, std::ios::binary);
        return {std::istreambuf_iterator<char>(f), {}};
    }
    std::vector<std::string> Entrees() const {
        std::vector<std::string> r;
        for (const auto& e : fs::directory_iterator(FDossier))
            r.push_back(e.path().filename().string());
        return r;
    }
    // Another opener of the file, with its share mode.
    static plateforme::TResultatSysteme Ouvrir(plateforme::TFichierSysteme& AFichier, const std::string& ANom,
                                               plateforme::TypeAccesFichier AAcces,
                                               plateforme::TypePartageFichier APartage) {
        return AFichier.Ouvrir(ANom, AAcces, plateforme::TypeOuvertureFichier::Existant, APartage);
    }

    std::string FDossier;
};

// Counts its own destruction.
class TFluxTemoin : public essai_flux::TFluxSurMemoire {
public:
    explicit TFluxTemoin(bool& ADetruit) : FDetruit(ADetruit) {}
    ~TFluxTemoin() override { FDetruit = true; }

private:
    bool& FDetruit;
};

} // namespace

TEST_F(FichierReseau, CreeDossiersEtFichierVide) {
    const std::string nom = Chemin("a/b/c/base.zz");
    {
        auto f = TFichierReseau::CreerSurFichier(nom, GOF_LectureEcriture, true, false, false);
        EXPECT_EQ(f->Formateur().GetFlux().GetTaille(), 0);
        EXPECT_EQ(&f->Formateur().GetEncoding(), &TEncodage::UTF8());
        f->Formateur().EcrireString("été");
    }
    EXPECT_EQ(Lire(nom), std::string("\x05\0\0\0\xC3\xA9t\xC3\xA9", 9));
}

TEST_F(FichierReseau, AbsentSansCreationRefuse) {
    const std::string nom = Chemin("x/absent.zz");
    try {
        TFichierReseau::CreerSurFichier(nom, GOF_LectureEcriture, false, false, false);
        FAIL() << "opened a missing file";
    } catch (const EFCreateError& e) {
        EXPECT_EQ(e.Message(), "Impossible de créer le fichier " + nom);
    }
    EXPECT_FALSE(fs::exists(Chemin("x")));
}

TEST_F(FichierReseau, RemplacerLaisseUnFichierVideSansTemporaire) {
    const std::string nom = Chemin("base.zz");
    Ecrire(nom, "ancien contenu");
    {
        auto f = TFichierReseau::CreerSurFichier(nom, GOF_LectureEcritureExclusive, false, true, false);
        EXPECT_EQ(f->Formateur().GetFlux().GetTaille(), 0);
    }
    EXPECT_EQ(Lire(nom), "");
    EXPECT_EQ(Entrees(), std::vector<std::string>{"base.zz"});
}

// The former file is neither lost nor renamed when another opener keeps it.
TEST_F(FichierReseau, RemplacerUnFichierTenuLeGarde) {
    const std::string nom = Chemin("base.zz");
    Ecrire(nom, "ancien contenu");
    plateforme::TFichierSysteme autre;
    ASSERT_TRUE(Ouvrir(autre, nom, plateforme::TypeAccesFichier::LectureEcriture,
                       plateforme::TypePartageFichier::Exclusif)
                    .Reussi());
    EXPECT_THROW(TFichierReseau::CreerSurFichier(nom, GOF_LectureEcriture, false, true, false),
                 EFCreateError);
    EXPECT_EQ(Lire(nom), "ancien contenu");
    EXPECT_EQ(Entrees(), std::vector<std::string>{"base.zz"});
}

// What each mode allows this opener, and what it leaves to other openers.
TEST_F(FichierReseau, ModesDOuverture) {
    struct Cas {
        int Mode;
        bool EcritureAutorisee;
        bool AutresLisent;
        bool AutresEcrivent;
    };
    const Cas cas[] = {
        {GOF_Aucun, false, true, false},
        {GOF_LectureSeule, false, true, true},
        {GOF_LectureEcriture, true, true, false},
        {GOF_LectureEcritureExclusive, true, false, false},
        {GOF_LectureSeuleExclusive, false, true, false},
        {9, false, true, false}, // outside the enumeration: as GOF_Aucun
    };
    const std::string nom = Chemin("base.zz");
    Ecrire(nom, "contenu");
    for (const auto& c : cas) {
        SCOPED_TRACE(c.Mode);
        auto f = TFichierReseau::CreerSurFichier(nom, static_cast<TypeModeOuvertureFichier>(c.Mode), false,
                                                 false, false);
        EXPECT_EQ(f->Formateur().LireByte(), 'c');
        f->Formateur().GetFlux().SetPosition(0);
        if (c.EcritureAutorisee)
            EXPECT_NO_THROW(f->Formateur().EcrireByte('c'));
        else
            EXPECT_THROW(f->Formateur().EcrireByte('c'), Exception);
        plateforme::TFichierSysteme lecteur, redacteur;
        EXPECT_EQ(Ouvrir(lecteur, nom, plateforme::TypeAccesFichier::Lecture,
                         plateforme::TypePartageFichier::AucunRefus)
                      .Reussi(),
                  c.AutresLisent);
        EXPECT_EQ(Ouvrir(redacteur, nom, plateforme::TypeAccesFichier::LectureEcriture,
                         plateforme::TypePartageFichier::AucunRefus)
                      .Reussi(),
                  c.AutresEcrivent);
    }
    EXPECT_EQ(Lire(nom), "contenu");
}

TEST_F(FichierReseau, OuvertureRefuseeEtReessayee) {
    const std::string nom = Chemin("base.zz");
    Ecrire(nom, "contenu");
    auto autre = std::make_unique<plateforme::TFichierSysteme>();
    ASSERT_TRUE(Ouvrir(*autre, nom, plateforme::TypeAccesFichier::LectureEcriture,
                       plateforme::TypePartageFichier::Exclusif)
                    .Reussi());
    try {
        TFichierReseau::CreerSurFichier(nom, GOF_LectureEcriture, false, false, false);
        FAIL() << "opened a file held exclusively";
    } catch (const Exception& e) {
        EXPECT_NE(e.Message().find("(open, 0x00000010)"), std::string::npos) << e.Message();
    }
    // The holder lets go while the attempts go on.
    std::thread liberation([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        autre.reset();
    });
    std::unique_ptr<TFichierReseau> f;
    EXPECT_NO_THROW(f = TFichierReseau::CreerSurFichier(nom, GOF_LectureEcriture, false, false, true));
    liberation.join();
    ASSERT_TRUE(f);
    EXPECT_EQ(f->Formateur().GetFlux().GetTaille(), 7);
}

TEST_F(FichierReseau, CopieParBlocsEtPositionDeLaSourceGardee) {
    std::vector<uint8_t> octets(TBinaryFormatter::TailleBlocCopie * 2 + 12345);
    for (size_t i = 0; i < octets.size(); ++i)
        octets[i] = static_cast<uint8_t>(i * 7 + i / 1000);
    auto source = TFichierReseau::CreerSurFlux(new TFluxMemoire(octets), true);
    source->Formateur().GetFlux().SetPosition(17);

    const std::string nom = Chemin("copie.zz");
    Ecrire(nom, std::string(octets.size() + 100, 'x'));
    auto copie = TFichierReseau::CreerCopie(source->Formateur(), nom, GOF_LectureEcriture, true, true, false);
    EXPECT_EQ(source->Formateur().GetFlux().GetPosition(), 17);
    copie.reset();
    const std::string lu = Lire(nom);
    EXPECT_TRUE(lu == std::string(octets.begin(), octets.end())) << "size " << lu.size();
    EXPECT_EQ(Entrees(), std::vector<std::string>{"copie.zz"});
}

TEST_F(FichierReseau, CopieDUnFluxVideLaisseLeFichierVide) {
    auto source = TFichierReseau::CreerSurFlux(new TFluxMemoire(), true);
    const std::string nom = Chemin("copie.zz");
    Ecrire(nom, "ancien");
    auto copie = TFichierReseau::CreerCopie(source->Formateur(), nom, GOF_LectureEcriture, true, true, false);
    EXPECT_EQ(copie->Formateur().GetFlux().GetTaille(), 0);
    copie.reset();
    EXPECT_EQ(Lire(nom), "");
}

TEST_F(FichierReseau, Accessibilite) {
    const std::string nom = Chemin("base.zz");
    auto f = TFichierReseau::CreerSurFichier(nom, GOF_LectureEcriture, true, false, false);
    EXPECT_TRUE(f->EstAccessible());
    fs::remove(nom);
    EXPECT_FALSE(f->EstAccessible());
    auto memoire = TFichierReseau::CreerSurFlux(new TFluxMemoire(), true);
    EXPECT_FALSE(memoire->EstAccessible());
}

// The formatter is the object's IFormatter, and its references count on the object.
TEST_F(FichierReseau, FormateurAgregeEtPossessionDuFlux) {
    bool detruit = false;
    auto flux = std::make_unique<TFluxTemoin>(detruit);
    {
        auto f = TFichierReseau::CreerSurFlux(flux.get(), false);
        TRef<IFormatter> i = Supports<IFormatter>(f->CommeInterface());
        ASSERT_TRUE(i);
        EXPECT_EQ(i.Get(), &f->Formateur());
        EXPECT_EQ(f->CompteurReferences(), 1);
        TRef<IBinaryFormatter> b = Supports<IBinaryFormatter>(&f->Formateur());
        EXPECT_TRUE(b);
        EXPECT_EQ(f->CompteurReferences(), 2);
        i->EcrireInteger(7);
        EXPECT_EQ(flux->GetTaille(), 4);
    }
    EXPECT_FALSE(detruit) << "a stream not owned stays";
    { auto f = TFichierReseau::CreerSurFlux(flux.release(), true); }
    EXPECT_TRUE(detruit);
}
