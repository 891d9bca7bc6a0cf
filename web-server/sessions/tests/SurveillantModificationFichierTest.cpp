#include "web-server/sessions/SurveillantModificationFichier.h"

#include "CommunProduits/base/FichiersTemporaires.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

using namespace qv;
namespace fs = std::filesystem;

namespace {

constexpr auto cDelai = std::chrono::seconds(30);

class TReveilEssai final : public TImplemente<TObjetInterfacable, IReveilThread> {
public:
    void Reveiller() override {
        std::lock_guard l(FMutex);
        ++FReveils;
        FCondition.notify_all();
    }
    void ActiverReveilSurInactiviteLongue() override {}
    void DesactiverReveilSurInactiviteLongue() override {}
    // Waits for a wake-up after the AVus already seen.
    bool Attendre(int AVus, std::chrono::milliseconds ADelai = cDelai) {
        std::unique_lock l(FMutex);
        return FCondition.wait_for(l, ADelai, [&] { return FReveils > AVus; });
    }
    int Reveils() {
        std::lock_guard l(FMutex);
        return FReveils;
    }

private:
    std::mutex FMutex;
    std::condition_variable FCondition;
    int FReveils = 0;
};

class TTraitementEssai final : public TImplemente<TObjetInterfacable, ITraitementSurModificationFichier> {
public:
    int Modifications = 0;
    int Erreurs = 0;
    std::string Nom;
    void SurModificationFichier(const std::string& ANomFichier) override {
        ++Modifications;
        Nom = ANomFichier;
    }
    void SurErreurSurveillance(const std::string& ANomFichier, std::exception_ptr AException) override {
        ++Erreurs;
        Nom = ANomFichier;
        EXPECT_TRUE(AException);
    }
};

void Ecrire(const fs::path& AChemin, const std::string& ATexte) {
    std::ofstream(AChemin, std::ios::binary | std::ios::trunc) << ATexte;
}

class SurveillantModificationFichier : public ::testing::Test {
protected:
    fs::path Dossier = fs::temp_directory_path() / ("surveillant-" + std::to_string(::getpid()) + "-" +
                                                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::path Fichier = Dossier / "reglages.xml";
    TRef<TReveilEssai> Reveil = Creer<TReveilEssai>();
    TRef<TTraitementEssai> Traitement = Creer<TTraitementEssai>();
    int64_t Maintenant = 1000;

    void SetUp() override {
        fs::remove_all(Dossier);
        fs::create_directories(Dossier);
        Ecrire(Fichier, "v0");
    }
    void TearDown() override { fs::remove_all(Dossier); }

    TRef<TSurveillantModificationFichier> Creer_() {
        return Creer<TSurveillantModificationFichier>(Fichier.string(), TRef<ITraitementSurModificationFichier>(Traitement.Get()),
                                                      cNotificationDerniereEcriture, TRef<IReveilThread>(Reveil.Get()),
                                                      [this] { return Maintenant; });
    }
    // The thread may not watch yet when a first write lands: write until one is seen.
    void PremiereModification() {
        const auto fin = std::chrono::steady_clock::now() + cDelai;
        for (int essai = 1; !Reveil->Attendre(0, std::chrono::milliseconds(50)) &&
                            std::chrono::steady_clock::now() < fin;
             ++essai)
            Ecrire(Fichier, "v" + std::to_string(essai));
        ASSERT_GT(Reveil->Reveils(), 0);
    }
    void ChangerEtAttendre(const std::string& ATexte) {
        const int vus = Reveil->Reveils();
        Ecrire(Fichier, ATexte);
        ASSERT_TRUE(Reveil->Attendre(vus));
    }
};

} // namespace

TEST_F(SurveillantModificationFichier, ChaqueEcritureCompleteSignaleeUneFoisParPasse) {
    auto s = Creer_();
    ASSERT_NO_FATAL_FAILURE(PremiereModification());
    s->Traiter();
    EXPECT_EQ(Traitement->Modifications, 1);
    EXPECT_EQ(Traitement->Nom, Fichier.string());
    s->Traiter();
    EXPECT_EQ(Traitement->Modifications, 1); // one change, one call

    // Several writes before the pass: one call.
    ChangerEtAttendre("a");
    Ecrire(Fichier, "bb");
    s->Traiter();
    EXPECT_EQ(Traitement->Modifications, 2);

    // Renamed into place: a complete write too.
    const int vus = Reveil->Reveils();
    Ecrire(Dossier / "reglages.tmp", "renomme");
    fs::rename(Dossier / "reglages.tmp", Fichier);
    ASSERT_TRUE(Reveil->Attendre(vus));
    s->Traiter();
    EXPECT_EQ(Traitement->Modifications, 3);

    // Detached: nothing more.
    s->DetacherTraitement();
    ChangerEtAttendre("d");
    s->Traiter();
    EXPECT_EQ(Traitement->Modifications, 3);
    EXPECT_EQ(Traitement->Erreurs, 0);
}

TEST_F(SurveillantModificationFichier, EchecSignaleUneFoisPuisRedemarrageUneMinutePlusTard) {
    fs::remove_all(Dossier); // nothing to watch: the thread ends on an error
    auto s = Creer_();
    const auto fin = std::chrono::steady_clock::now() + cDelai;
    while (Traitement->Erreurs == 0 && std::chrono::steady_clock::now() < fin) {
        s->Traiter();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_EQ(Traitement->Erreurs, 1);
    EXPECT_FALSE(s->ThreadEnPlace());
    s->Traiter(); // plans the restart
    s->Traiter();
    EXPECT_EQ(Traitement->Erreurs, 1);
    Maintenant += TSurveillantModificationFichier::cDelaiRedemarrageMs - 1;
    s->Traiter();
    EXPECT_FALSE(s->ThreadEnPlace());

    fs::create_directories(Dossier);
    Maintenant += 1;
    s->Traiter();
    EXPECT_TRUE(s->ThreadEnPlace());
    ASSERT_NO_FATAL_FAILURE(PremiereModification());
    s->Traiter();
    EXPECT_EQ(Traitement->Modifications, 1);
    EXPECT_EQ(Traitement->Erreurs, 1);
}

TEST_F(SurveillantModificationFichier, ServiceDeLApplication) {
    auto s = Creer_();
    TRef<IServiceVantrel> service = Supports<IServiceVantrel>(s.Get());
    ASSERT_TRUE(service);
    EXPECT_TRUE(TServicesApplication::Ajouter(service.Get(), dsiIdle, psiIndifferent, true));
    EXPECT_TRUE(s->GetActif());
    EXPECT_TRUE(TServicesApplication::Enlever(service.Get()));
    // Released while its thread waits: the thread ends at once.
}
