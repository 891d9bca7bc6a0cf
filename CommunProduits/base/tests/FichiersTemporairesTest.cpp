#include "CommunProduits/base/FichiersTemporaires.h"
#include "CommunProduits/base/tests/DossierSpecialEssai.h"
#include "platform/systeme/tests/DossierTemporaireEssai.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace qv;
using qv::essai::EcrireFichier;
using qv::essai::TDossierSpecialEssai;
using qv::essai::TDossierTemporaire;
namespace fs = std::filesystem;

namespace {

int64_t GHorlogeTemporaires = 0;
int64_t HorlogeTemporaires() {
    return GHorlogeTemporaires;
}

mode_t Mode(const std::string& AChemin) {
    struct stat st {};
    EXPECT_EQ(::lstat(AChemin.c_str(), &st), 0) << AChemin;
    return st.st_mode & 07777;
}

// An identifier that no running process has: a child that has been reaped.
uint32_t IdentifiantProcessusMort() {
    const pid_t enfant = ::fork();
    if (enfant == 0)
        ::_exit(0);
    int statut = 0;
    ::waitpid(enfant, &statut, 0);
    return static_cast<uint32_t>(enfant);
}

class FichiersTemporaires : public ::testing::Test {
protected:
    void SetUp() override {
        TServicesApplication::Finaliser();
        TServicesApplication::SetBouclePrincipaleActive(false);
        GHorlogeTemporaires = 1000;
        FMasque = ::umask(0); // the modes must come from the creation, not from the mask
        Dossiers = Creer<TDossierSpecialEssai>(Racine.Chemin());
    }
    void TearDown() override {
        ::umask(FMasque);
        TServicesApplication::Finaliser();
    }

    TRef<TFournisseurFichierTemporaireApplicatif> Fournisseur(bool ABouclePrincipale = false,
                                                              const std::string& ANom = {}) {
        return Creer<TFournisseurFichierTemporaireApplicatif>(Dossiers.Get(), 60, ABouclePrincipale, ANom,
                                                              &HorlogeTemporaires);
    }
    std::string Base() const { return Racine / "app/Temp_Travail"; }

    TDossierTemporaire Racine;
    TRef<TDossierSpecialEssai> Dossiers;
    mode_t FMasque = 022;
};

} // namespace

TEST_F(FichiersTemporaires, DossierDuProcessusPriveSousLeDossierDeTravail) {
    auto f = Fournisseur();
    EXPECT_EQ(Dossiers->Racine, CRacineDonneesCommunes);
    EXPECT_EQ(Dossiers->Niveau, NDS_Application);
    EXPECT_EQ(Dossiers->Options, CDossierCreer);
    EXPECT_EQ(Dossiers->SousDossier, "Temp_Travail");
    EXPECT_EQ(f->DossierBase(), Base() + "/");
    EXPECT_EQ(f->DossierProcessus(), Base() + "/" + std::to_string(::getpid()));
    ASSERT_TRUE(fs::is_directory(f->DossierProcessus()));
    EXPECT_EQ(Mode(f->DossierProcessus()), 0700u);
    // Registered, inactive while the cache is empty.
    EXPECT_FALSE(f->ServiceNettoyage()->GetActif());

    auto autre = Creer<TDossierSpecialEssai>(Racine.Chemin());
    auto g = Creer<TFournisseurFichierTemporaireApplicatif>(autre.Get(), 60, false, "Exports");
    EXPECT_EQ(autre->SousDossier, "Exports");
    EXPECT_EQ(g->DossierProcessus(), Racine / "app/Exports/" + std::to_string(::getpid()));
}

TEST_F(FichiersTemporaires, CreationNettoieLesDossiersDesProcessusMorts) {
    const std::string base = Base();
    const std::string dehors = Racine / "dehors";
    fs::create_directories(dehors);
    EcrireFichier(dehors + "/precieux", "x");
    const std::string mort = base + "/" + std::to_string(IdentifiantProcessusMort());
    fs::create_directories(mort + "/sous");
    EcrireFichier(mort + "/sous/f", "x");
    fs::create_directory_symlink(dehors, mort + "/lien"); // planted: must not be followed
    fs::create_directories(base + "/tmp");
    fs::create_directories(base + "/1"); // init is always there
    const std::string moi = base + "/" + std::to_string(::getpid());
    fs::create_directories(moi);
    EcrireFichier(moi + "/ancien", "x"); // left by an earlier process with our identifier
    ::chmod(moi.c_str(), 0755);
    EcrireFichier(base + "/notes.txt", "x"); // not a folder: left alone
    fs::create_directory_symlink(dehors, base + "/lienDossier");

    auto f = Fournisseur();
    EXPECT_FALSE(fs::exists(mort));
    EXPECT_FALSE(fs::exists(base + "/tmp"));
    EXPECT_TRUE(fs::is_directory(base + "/1"));
    EXPECT_TRUE(fs::exists(base + "/notes.txt"));
    EXPECT_FALSE(fs::exists(fs::symlink_status(base + "/lienDossier")));
    EXPECT_TRUE(fs::is_directory(moi));
    EXPECT_FALSE(fs::exists(moi + "/ancien"));
    EXPECT_EQ(Mode(moi), 0700u);
    EXPECT_TRUE(fs::exists(dehors + "/precieux"));
}

TEST_F(FichiersTemporaires, DestructionNettoieSansSuivreLesLiens) {
    const std::string dehors = Racine / "dehors";
    fs::create_directories(dehors);
    EcrireFichier(dehors + "/precieux", "x");
    const std::string fichierDehors = Racine / "fichier_dehors";
    EcrireFichier(fichierDehors, "x");
    std::string processus, mortApres;
    TServiceVantrelNettoyageFichiersCache* service;
    {
        auto f = Fournisseur();
        processus = f->DossierProcessus();
        service = f->ServiceNettoyage();
        const std::string d = f->NouveauDossier();
        fs::create_directory_symlink(dehors, d + "/lien");
        fs::create_symlink(fichierDehors, processus + "/lienFichier");
        EcrireFichier(f->NouveauNomFichier(".tmp"), "x");
        mortApres = Base() + "/" + std::to_string(IdentifiantProcessusMort());
        fs::create_directories(mortApres);
        fs::create_directory_symlink(dehors, mortApres + "/lien");
        // Held by a pass in progress: the service outlives the provider.
        TRef<IServiceVantrel> tenu(service);
        f = nullptr;
        EXPECT_FALSE(TServicesApplication::Enlever(service)); // removed by the destruction
        GHorlogeTemporaires += 120000;
        EXPECT_TRUE(service->Traiter()); // does nothing: its provider is gone
    }
    EXPECT_FALSE(fs::exists(processus));
    EXPECT_FALSE(fs::exists(mortApres));
    EXPECT_TRUE(fs::exists(dehors + "/precieux"));
    EXPECT_TRUE(fs::exists(fichierDehors));
}

TEST_F(FichiersTemporaires, NouveauNomFichierCreeUnFichierPriveEtNeuf) {
    auto f = Fournisseur();
    const std::regex forme(R"(\{[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}\}\.pdf)");
    const std::string a = f->NouveauNomFichier(".pdf");
    const std::string b = f->NouveauNomFichier(".pdf");
    EXPECT_NE(a, b);
    for (const std::string& n : {a, b}) {
        EXPECT_EQ(fs::path(n).parent_path().string(), f->DossierProcessus());
        EXPECT_TRUE(std::regex_match(fs::path(n).filename().string(), forme)) << n;
        // Created before being handed out: nobody can take the name in between.
        ASSERT_TRUE(fs::is_regular_file(fs::symlink_status(n))) << n;
        EXPECT_EQ(fs::file_size(n), 0u);
        EXPECT_EQ(Mode(n), 0600u);
    }
    EXPECT_EQ(fs::path(f->NouveauNomFichier("")).filename().string().size(), 38u);

    const std::string d = f->NouveauDossier();
    EXPECT_EQ(fs::path(d).parent_path().string(), f->DossierProcessus());
    EXPECT_TRUE(fs::is_directory(d));
    EXPECT_EQ(Mode(d), 0700u);
    EXPECT_NE(d, f->NouveauDossier());
}

TEST_F(FichiersTemporaires, ExtensionQuiSortDuDossierRefusee) {
    auto f = Fournisseur();
    for (const std::string& ext :
         {std::string("/../../evade"), std::string(".a/b"), std::string("x\0y", 3)}) {
        EXPECT_THROW(f->NouveauNomFichier(ext), EArgumentException) << ext;
    }
    EXPECT_FALSE(fs::exists(Base() + "/evade"));
    EXPECT_TRUE(fs::is_empty(f->DossierProcessus()));
}

TEST_F(FichiersTemporaires, DossierDuProcessusRefaitApresSaSuppression) {
    auto f = Fournisseur();
    fs::remove_all(f->DossierProcessus());
    const std::string n = f->NouveauNomFichier(".txt");
    EXPECT_TRUE(fs::exists(n));
    EXPECT_EQ(Mode(f->DossierProcessus()), 0700u);
}

TEST_F(FichiersTemporaires, CacheExpirationEtRemplacement) {
    auto f = Fournisseur();
    const std::string a = f->NouveauNomFichier(".a");
    f->AjouterFichierEnCache("doc", a, 10);
    EXPECT_TRUE(f->ServiceNettoyage()->GetActif());
    EXPECT_EQ(f->FichierEnCache("doc"), a);
    EXPECT_EQ(f->FichierEnCache("DOC"), ""); // exact comparison
    EXPECT_EQ(f->FichierEnCache("autre"), "");

    // Same identifier, another file: the first goes.
    const std::string b = f->NouveauNomFichier(".b");
    f->AjouterFichierEnCache("doc", b, 10);
    EXPECT_FALSE(fs::exists(a));
    EXPECT_EQ(f->FichierEnCache("doc"), b);
    ASSERT_EQ(f->FichiersEnCache().size(), 1u);

    // Same file again: only the expiry moves.
    GHorlogeTemporaires += 9000;
    f->AjouterFichierEnCache("doc", b, 10);
    EXPECT_TRUE(fs::exists(b));
    GHorlogeTemporaires += 9000;
    EXPECT_EQ(f->FichierEnCache("doc"), b);

    GHorlogeTemporaires += 1001;
    EXPECT_EQ(f->FichierEnCache("doc"), ""); // expired: dropped, file deleted
    EXPECT_FALSE(fs::exists(b));
    EXPECT_TRUE(f->FichiersEnCache().empty());
}

TEST_F(FichiersTemporaires, CacheSansExpiration) {
    auto f = Fournisseur();
    const std::string a = f->NouveauNomFichier(".a");
    f->AjouterFichierEnCache("permanent", a, 0);
    EXPECT_EQ(f->FichiersEnCache()[0].TickcountMax, CTickcountJamais);
    EXPECT_FALSE(f->ServiceNettoyage()->GetActif()); // nothing will ever expire
    GHorlogeTemporaires += int64_t{1} << 50;
    EXPECT_EQ(f->FichierEnCache("permanent"), a);
    fs::remove(a); // deleted by someone else
    EXPECT_EQ(f->FichierEnCache("permanent"), "");
    EXPECT_TRUE(f->FichiersEnCache().empty());
}

TEST_F(FichiersTemporaires, PurgeParLeServiceSelonSaPeriodeEtSonGenre) {
    struct {
        bool BouclePrincipale;
        TypeDeclenchementServiceVantrel GenreQuiPurge;
        TypeDeclenchementServiceVantrel AutreGenre;
    } cas[] = {{false, dsiIdle, dsiBouclePrincApp}, {true, dsiBouclePrincApp, dsiIdle}};
    for (const auto& c : cas) {
        SCOPED_TRACE(c.BouclePrincipale);
        TServicesApplication::Finaliser();
        TServicesApplication::SetBouclePrincipaleActive(true);
        GHorlogeTemporaires = 1000;
        auto f = Fournisseur(c.BouclePrincipale);
        const std::string court = f->NouveauNomFichier(".court");
        const std::string parti = f->NouveauNomFichier(".parti");
        const std::string long_ = f->NouveauNomFichier(".long");
        // A folder stands for a file that cannot be deleted.
        const std::string tenace = f->NouveauDossier();
        EcrireFichier(tenace + "/dedans", "x");
        f->AjouterFichierEnCache("court", court, 1);
        f->AjouterFichierEnCache("parti", parti, 1);
        f->AjouterFichierEnCache("long", long_, 100);
        f->AjouterFichierEnCache("tenace", tenace, 1);
        fs::remove(parti);

        GHorlogeTemporaires += 59999; // stale entries, but the first purge is one period after creation
        TServicesApplication::Invoquer(c.GenreQuiPurge);
        EXPECT_TRUE(fs::exists(court));
        GHorlogeTemporaires += 1;
        TServicesApplication::Invoquer(c.AutreGenre);
        EXPECT_TRUE(fs::exists(court));
        TServicesApplication::Invoquer(c.GenreQuiPurge);
        EXPECT_FALSE(fs::exists(court));
        std::vector<std::string> restants;
        for (const auto& e : f->FichiersEnCache())
            restants.push_back(e.Identifiant);
        EXPECT_EQ(restants, (std::vector<std::string>{"long", "tenace"}));
        EXPECT_TRUE(f->ServiceNettoyage()->GetActif());

        // The undeletable entry is retried at each purge; once everything is gone, the service rests.
        fs::remove_all(tenace);
        GHorlogeTemporaires += 100000;
        TServicesApplication::Invoquer(c.GenreQuiPurge);
        EXPECT_TRUE(f->FichiersEnCache().empty());
        EXPECT_FALSE(fs::exists(long_));
        EXPECT_FALSE(f->ServiceNettoyage()->GetActif());
    }
}

TEST_F(FichiersTemporaires, SansServiceDeDossiersRefuse) {
    EXPECT_THROW(Creer<TFournisseurFichierTemporaireApplicatif>(nullptr, 60, false), EArgumentException);
}
