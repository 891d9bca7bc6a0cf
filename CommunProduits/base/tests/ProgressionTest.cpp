#include "CommunProduits/base/Progression.h"

#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

using namespace qv;

namespace {

int64_t GHorlogeProgression = 0;
int64_t HorlogeProgression() {
    return GHorlogeProgression;
}

// A display that writes down every call it gets.
class TAffichageEssai : public TImplemente<TObjetInterfacable, IFabriqueProgressionAsync> {
public:
    void Instancier(const TGuid& AIdentifiant, TQVPatienceOptions AOptions,
                    const std::string& ACaption) override {
        Identifiants.push_back(AIdentifiant);
        Noter("Instancier " + std::to_string(AOptions.Valeur()) + " " + ACaption, AIdentifiant);
    }
    void Liberer(const TGuid& AIdentifiant) override { Noter("Liberer", AIdentifiant); }
    void Afficher(const TGuid& AIdentifiant) override { Noter("Afficher", AIdentifiant); }
    void Masquer(const TGuid& AIdentifiant) override { Noter("Masquer", AIdentifiant); }
    void SetChangeTitre(const TGuid& AIdentifiant, const std::string& ATexte) override {
        if (ATexte.empty())
            throw std::runtime_error("titre vide");
        Noter("Titre " + ATexte, AIdentifiant);
    }
    void SetTexteInfo(const TGuid& AIdentifiant, const std::string& ATexte) override {
        Noter("Info " + ATexte, AIdentifiant);
    }
    void SetValeur(const TGuid& AIdentifiant, int32_t AValeur) override {
        Noter("Valeur " + std::to_string(AValeur), AIdentifiant);
    }
    void SetValeurMin(const TGuid& AIdentifiant, int32_t AValeurMin) override {
        Noter("Min " + std::to_string(AValeurMin), AIdentifiant);
    }
    void SetValeurMax(const TGuid& AIdentifiant, int32_t AValeurMax) override {
        Noter("Max " + std::to_string(AValeurMax), AIdentifiant);
    }
    void SetOptions(const TGuid& AIdentifiant, TQVPatienceOptions AOptions) override {
        Noter("Options " + std::to_string(AOptions.Valeur()), AIdentifiant);
    }

    // The calls since the last look.
    std::vector<std::string> Prendre() { return std::exchange(Appels, {}); }

    std::vector<std::string> Appels;
    std::vector<TGuid> Identifiants;
    bool IdentifiantsCoherents = true;

private:
    void Noter(std::string AAppel, const TGuid& AIdentifiant) {
        if (Identifiants.empty() || AIdentifiant != Identifiants.back())
            IdentifiantsCoherents = false;
        Appels.push_back(std::move(AAppel));
    }
};

class TAffichageLocalEssai : public TImplemente<TAffichageEssai, IFabriqueProgressionAsyncLocale> {
public:
    // Both interfaces lead to the same display.
    void Instancier(const TGuid& I, TQVPatienceOptions O, const std::string& C) override {
        TAffichageEssai::Instancier(I, O, C);
    }
    void Liberer(const TGuid& I) override { TAffichageEssai::Liberer(I); }
    void Afficher(const TGuid& I) override { TAffichageEssai::Afficher(I); }
    void Masquer(const TGuid& I) override { TAffichageEssai::Masquer(I); }
    void SetChangeTitre(const TGuid& I, const std::string& T) override {
        TAffichageEssai::SetChangeTitre(I, T);
    }
    void SetTexteInfo(const TGuid& I, const std::string& T) override { TAffichageEssai::SetTexteInfo(I, T); }
    void SetValeur(const TGuid& I, int32_t V) override { TAffichageEssai::SetValeur(I, V); }
    void SetValeurMin(const TGuid& I, int32_t V) override { TAffichageEssai::SetValeurMin(I, V); }
    void SetValeurMax(const TGuid& I, int32_t V) override { TAffichageEssai::SetValeurMax(I, V); }
    void SetOptions(const TGuid& I, TQVPatienceOptions O) override { TAffichageEssai::SetOptions(I, O); }

    bool Interruption(const TGuid&) override { return Interrompu; }
    void NettoyerInterruption(const TGuid&) override {
        Interrompu = false;
        Appels.push_back("NettoyerInterruption");
    }
    TRectEcran GetScreenRect(const TGuid&) override { return {10, 20, 110, 70}; }

    bool Interrompu = false;
};

using TAppels = std::vector<std::string>;

class Progression : public ::testing::Test {
protected:
    void SetUp() override { GHorlogeProgression = 1000; }

    TRef<TProgressionFabriqueAsync> Creer_(TQVPatienceOptions AOptions = {}) {
        return Creer<TProgressionFabriqueAsync>(Affichage, AOptions, "Essai", &HorlogeProgression);
    }

    TRef<TAffichageEssai> Affichage = Creer<TAffichageEssai>();
};

} // namespace

TEST_F(Progression, IdentifiantsDesInterfaces) {
    EXPECT_EQ(IFabriqueProgressionAsync::IID.ToString(), "{894EF628-A664-48B0-9B11-8D16CFE8ECC8}");
    EXPECT_EQ(IFabriqueProgressionAsyncLocale::IID.ToString(), "{A16925AC-5AF5-4EB9-A1DC-C386ED34862B}");
    EXPECT_EQ(IProgression::IID.ToString(), "{6690DAC9-3298-4B0B-85A8-3BD4688EC613}");
    EXPECT_EQ(IFabriqueProgression::IID.ToString(), "{33FEF2AC-6559-4444-9872-F302E9D9EC63}");
    EXPECT_EQ((TQVPatienceOptions{QVPOAvecInterruption, QVPOForcerProcessMessage}.Valeur()), 0x81);
}

TEST_F(Progression, CycleDeVieAupresDeLaFabrique) {
    {
        TRef<IFabriqueProgression> f = CreerFabriqueProgression(Affichage);
        EXPECT_EQ(f->GetFabriqueAsync().Get(), static_cast<IFabriqueProgressionAsync*>(Affichage.Get()));
        TRef<IProgression> a = f->CreerProgression({QVPOInfoSecondaire}, "Export");
        TRef<IProgression> b = f->CreerProgression({}, "Import");
        EXPECT_EQ(Affichage->Prendre(), (TAppels{"Instancier 8 Export", "Instancier 0 Import"}));
        EXPECT_NE(Affichage->Identifiants[0], Affichage->Identifiants[1]);
        b = nullptr;
        EXPECT_EQ(Affichage->Prendre(), TAppels{"Liberer"});
        Affichage->Identifiants.pop_back(); // a's calls from here on
        a->SetTitre("Titre");
        a->SetTexteInfo("Info");
        EXPECT_EQ(Affichage->Prendre(), (TAppels{"Titre Titre", "Info Info"}));
        EXPECT_THROW(a->SetTitre(""), std::runtime_error); // the factory's errors reach the caller
        a = nullptr;
        EXPECT_EQ(Affichage->Prendre(), TAppels{"Liberer"});
    }
    EXPECT_TRUE(Affichage->IdentifiantsCoherents);
}

TEST_F(Progression, ValeursLimiteesEtEnvoisEspacesDe250ms) {
    auto p = Creer_();
    Affichage->Prendre();
    struct {
        int64_t Avance;
        int32_t Valeur;
        int32_t Lue;
        TAppels Envoyes;
    } pas[] = {
        {0, 10, 10, {"Valeur 10"}},     // first value: sent
        {100, 11, 11, {}},              // within 250 ms: kept
        {149, 12, 12, {}},              // still within
        {1, 13, 13, {"Valeur 13"}},     // 250 ms after the last send
        {10, 150, 100, {"Valeur 100"}}, // a bound goes at once
        {0, 100, 100, {}},              // already sent
        {1, -5, 0, {"Valeur 0"}},       // the lower bound too
        {1, 50, 50, {}},
        {300, 50, 50, {"Valeur 50"}}, // the kept value leaves with the next call past the delay
    };
    for (const auto& s : pas) {
        GHorlogeProgression += s.Avance;
        p->SetValeur(s.Valeur);
        EXPECT_EQ(p->GetValeur(), s.Lue) << s.Valeur;
        EXPECT_EQ(Affichage->Prendre(), s.Envoyes) << s.Valeur;
    }
}

TEST_F(Progression, AvancerEtDecroissant) {
    auto p = Creer_({QVPODecroissant});
    GHorlogeProgression += 1000;
    p->SetValeur(50);
    p->Avancer(1);
    EXPECT_EQ(p->GetValeur(), 49);
    p->Avancer(-3);
    EXPECT_EQ(p->GetValeur(), 52);
    auto q = Creer_();
    q->SetValeur(50);
    q->Avancer(1);
    EXPECT_EQ(q->GetValeur(), 51);
    q->Avancer(std::numeric_limits<int32_t>::max());
    EXPECT_EQ(q->GetValeur(), 100);
}

TEST_F(Progression, BornesModifiables) {
    auto p = Creer_();
    p->SetValeur(50);
    Affichage->Prendre();
    p->SetValeurMin(0); // unchanged: ignored
    p->SetValeurMax(100);
    EXPECT_EQ(Affichage->Prendre(), TAppels{});
    p->SetValeurMin(60);
    EXPECT_EQ(p->GetValeur(), 60);
    p->SetValeurMax(55);
    EXPECT_EQ(p->GetValeur(), 55);
    EXPECT_EQ(p->GetValeurMin(), 60);
    EXPECT_EQ(p->GetValeurMax(), 55);
    EXPECT_EQ(Affichage->Prendre(), (TAppels{"Min 60", "Max 55"}));
}

TEST_F(Progression, SansBornesAvecInfinie) {
    auto p = Creer_({QVPOInfinie});
    EXPECT_EQ(p->GetValeurMin(), 0);
    EXPECT_EQ(p->GetValeurMax(), std::numeric_limits<int32_t>::max());
    Affichage->Prendre();
    p->SetValeurMin(10);
    p->SetValeurMax(20);
    EXPECT_EQ(Affichage->Prendre(), TAppels{});
    p->SetValeur(1000);
    EXPECT_EQ(Affichage->Prendre(), TAppels{"Valeur 1000"});
    GHorlogeProgression += 10;
    p->SetValeur(-7); // not clamped, so not urgent either
    EXPECT_EQ(p->GetValeur(), -7);
    EXPECT_EQ(Affichage->Prendre(), TAppels{});
}

TEST_F(Progression, AfficherEtMasquerUneFois) {
    auto p = Creer_();
    Affichage->Prendre();
    EXPECT_FALSE(p->EstAffiche());
    p->Masquer();
    p->Afficher();
    p->Afficher();
    EXPECT_TRUE(p->EstAffiche());
    p->Masquer();
    p->Masquer();
    EXPECT_FALSE(p->EstAffiche());
    EXPECT_EQ(Affichage->Prendre(), (TAppels{"Afficher", "Masquer"}));
}

TEST_F(Progression, InterruptionSeulementSurUnAffichageLocal) {
    // Without the local interface: never interrupted, and the option is dropped.
    auto p = Creer_({QVPOAvecInterruption, QVPOChiffreProgression});
    EXPECT_EQ(Affichage->Prendre(), TAppels{"Instancier 32 Essai"});
    EXPECT_FALSE(p->GetOptions().Contient(QVPOAvecInterruption));
    p->Afficher();
    EXPECT_FALSE(p->EstInterrompu());
    p->NettoyerInterruption();
    EXPECT_EQ(p->GetScreenRect(), TRectEcran{});
    Affichage->Prendre();
    p->SetOptions({QVPOAvecInterruption, QVPOChiffreProgression}); // the same once the option is dropped
    EXPECT_EQ(Affichage->Prendre(), TAppels{});
    p->SetOptions({QVPOAvecInterruption, QVPOAfficherRestant});
    EXPECT_EQ(Affichage->Prendre(), TAppels{"Options 64"});

    auto local = Creer<TAffichageLocalEssai>();
    TRef<IProgression> q = Creer<TProgressionFabriqueAsync>(
        TRef<IFabriqueProgressionAsync>(static_cast<IFabriqueProgressionAsyncLocale*>(local.Get())),
        TQVPatienceOptions{QVPOAvecInterruption}, "Local", &HorlogeProgression);
    EXPECT_EQ(local->Prendre(), TAppels{"Instancier 1 Local"});
    local->Interrompu = true;
    EXPECT_FALSE(q->EstInterrompu()); // not shown
    q->Afficher();
    EXPECT_TRUE(q->EstInterrompu());
    q->NettoyerInterruption();
    EXPECT_FALSE(q->EstInterrompu());
    EXPECT_EQ(q->GetScreenRect(), (TRectEcran{10, 20, 110, 70}));
    q->SetOptions({QVPOAvecInterruption});
    EXPECT_EQ(local->Prendre(), (TAppels{"Afficher", "NettoyerInterruption"}));
}
