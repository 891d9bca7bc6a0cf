#include "CommunProduits/communication/CallbacksStatutOperation.h"

#include <gtest/gtest.h>

using namespace qv;

namespace {

int64_t GHorloge = 0;
int64_t Horloge() {
    return GHorloge;
}

// A wait window whose user may have asked to stop.
class TFenetre : public TImplemente<TObjetInterfacable, IProgression> {
public:
    bool EstInterrompu() override { return Interrompu; }
    void NettoyerInterruption() override { Interrompu = false, ++Acquittements; }
    void SetTitre(const std::string&) override {}
    void SetTexteInfo(const std::string&) override {}
    int32_t GetValeur() override { return 0; }
    void SetValeur(int32_t) override {}
    int32_t GetValeurMin() override { return 0; }
    void SetValeurMin(int32_t) override {}
    int32_t GetValeurMax() override { return 0; }
    void SetValeurMax(int32_t) override {}
    void Avancer(int32_t) override {}
    TQVPatienceOptions GetOptions() override { return {}; }
    void SetOptions(TQVPatienceOptions) override {}
    bool EstAffiche() override { return Affiche; }
    TRectEcran GetScreenRect() override { return {}; }
    void Afficher() override { Affiche = true; }
    void Masquer() override { Affiche = false, ++Masquages; }
    bool Interrompu = false;
    bool Affiche = false;
    int Acquittements = 0;
    int Masquages = 0;
};

// A wait that asks its condition as time goes by, one step per look.
class TAttentePasAPas : public TImplementeAttente<TObjetInterfacable> {
public:
    void Reveiller() override {}
    void ActiverReveilSurInactiviteLongue() override {}
    void DesactiverReveilSurInactiviteLongue() override {}
    void Attendre(IConditionFinDAttente* ACondition, int64_t) override {
        for (int i = 0; i < 100000 && !ACondition->EstAtteinte(Arret, false); ++i) {
            GHorloge += Pas;
            if (Action)
                Action();
        }
    }
    bool EstEnAttente() override { return false; }
    void* DesactiverFenetres() override { return nullptr; }
    void ReactiverFenetres(void*) override {}
    int64_t Pas = 100;
    bool Arret = false;
    std::function<void()> Action;
};

} // namespace

TEST(CallbackAvecAttente, StatutsEtCodes) {
    TRef<TCallbackAvecAttente> c = Creer<TCallbackAvecAttente>(Horloge);
    c->SignalerEchec("x");
    EXPECT_EQ(c->CodeErreur(), 1);
    EXPECT_EQ(c->Erreur(), "x");
    EXPECT_TRUE(c->EstUnEchec());
    c->SignalerSucces();
    EXPECT_TRUE(c->EstUnSucces());
    EXPECT_EQ(c->Erreur(), "");
    c->SurFin(true, "fin");
    EXPECT_TRUE(c->EstUnSucces()); // a known status stays

    TRef<TCallbackAvecAttente> d = Creer<TCallbackAvecAttente>(Horloge);
    d->SurFin(false, "fin sans statut");
    EXPECT_EQ(d->CodeErreur(), 2);
    EXPECT_EQ(d->Erreur(), "fin sans statut");
}

TEST(CallbackAvecAttente, AttenteFinitParStatutDelaiArretOuInterruption) {
    GHorloge = 0;
    TRef<TAttentePasAPas> attente = Creer<TAttentePasAPas>();
    TRef<TCallbackAvecAttente> c = Creer<TCallbackAvecAttente>(Horloge);
    attente->Action = [&] {
        if (GHorloge == 500)
            c->SignalerSucces();
    };
    EXPECT_NO_THROW(c->Attendre(attente.Get(), nullptr, 10000));
    EXPECT_EQ(GHorloge, 500);

    // Delay 0: the first look that finds nothing fails.
    TRef<TCallbackAvecAttente> d = Creer<TCallbackAvecAttente>(Horloge);
    attente->Action = nullptr;
    attente->Pas = 1;
    try {
        d->Attendre(attente.Get(), nullptr, 0);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(std::string(e.what()), "Délai d'attente dépassé");
    }
    EXPECT_EQ(d->CodeErreur(), 5);

    TRef<TCallbackAvecAttente> a = Creer<TCallbackAvecAttente>(Horloge);
    attente->Arret = true;
    EXPECT_THROW(a->Attendre(attente.Get(), nullptr, 10000), Exception);
    EXPECT_EQ(a->CodeErreur(), 3);
    EXPECT_EQ(a->Erreur(), "Arrêt de l'application en cours...");
    attente->Arret = false;

    // The window appears after two seconds; the user's stop is acknowledged, the window ended.
    GHorloge = 0;
    attente->Pas = 100;
    TRef<TFenetre> fenetre = Creer<TFenetre>();
    attente->Action = [&] {
        if (GHorloge == 1900) {
            EXPECT_FALSE(fenetre->Affiche);
        }
        if (GHorloge == 3000) {
            EXPECT_TRUE(fenetre->Affiche);
            fenetre->Interrompu = true;
        }
    };
    TRef<TCallbackAvecAttente> u = Creer<TCallbackAvecAttente>(Horloge);
    EXPECT_THROW(u->Attendre(attente.Get(), fenetre.Get(), 60000), Exception);
    EXPECT_EQ(u->CodeErreur(), 4);
    EXPECT_EQ(u->Erreur(), "Interrompu par l'utilisateur");
    EXPECT_EQ(fenetre->Acquittements, 1);
    EXPECT_EQ(fenetre->Masquages, 1);
    EXPECT_FALSE(fenetre->Affiche);
}

TEST(CallbackAvecAttente, ProceduresEtCallbackEncapsule) {
    int32_t code = 0;
    int succes = 0;
    TRef<ICallbackStatutOperationResult> p =
        CreerCallbackAvecProcedures([&](int32_t c, const std::string&) { code = c; }, [&] { ++succes; });
    p->SignalerEchec("e");
    EXPECT_EQ(code, 1);
    p->SignalerCodeEchec(9, "f");
    EXPECT_EQ(code, 9);
    p->SignalerSucces();
    EXPECT_EQ(succes, 1);

    TRef<TCallbackAvecAttente> interne = Creer<TCallbackAvecAttente>(Horloge);
    TRef<ICallbackStatutOperationResult> enveloppe = CreerCallbackEncapsulant(interne);
    enveloppe->SignalerCodeEchec(7, "g");
    EXPECT_EQ(interne->CodeErreur(), 7);
    EXPECT_EQ(enveloppe->CodeErreur(), 7);
    enveloppe->SignalerEchec("h");
    EXPECT_EQ(interne->CodeErreur(), 1);
    EXPECT_EQ(interne->Erreur(), "h");
    enveloppe->SignalerSucces();
    EXPECT_TRUE(interne->EstUnSucces());
}

TEST(CallbackMultiple, FiniQuandTousLeSontEtEchecATousAuDelai) {
    GHorloge = 0;
    TRef<TCallbackMultiple> m = Creer<TCallbackMultiple>(1000, nullptr, Horloge);
    EXPECT_TRUE(m->EstAtteinte(false, false)); // nothing to wait for
    TRef<TCallbackAvecAttente> cb[3];
    for (auto& c : cb) {
        c = Creer<TCallbackAvecAttente>(Horloge);
        m->Ajouter(c);
    }
    EXPECT_FALSE(m->EstAtteinte(false, false));
    cb[0]->SignalerSucces();
    cb[1]->SignalerEchec("x");
    EXPECT_FALSE(m->EstAtteinte(false, false));
    GHorloge = 1001;
    EXPECT_TRUE(m->EstAtteinte(false, false));
    EXPECT_TRUE(cb[0]->EstUnSucces());
    EXPECT_EQ(cb[1]->CodeErreur(), 1);
    EXPECT_EQ(cb[2]->CodeErreur(), 5);

    TRef<TCallbackMultiple> n = Creer<TCallbackMultiple>(1000, nullptr, Horloge);
    TRef<TCallbackAvecAttente> seul = Creer<TCallbackAvecAttente>(Horloge);
    n->Ajouter(seul);
    seul->SignalerSucces();
    EXPECT_TRUE(n->EstAtteinte(false, false));
}
