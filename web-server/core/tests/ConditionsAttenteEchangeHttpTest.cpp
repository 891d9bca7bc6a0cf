#include "web-server/core/ConditionsAttenteEchangeHttp.h"
#include "web-server/core/EchangeServeurHttp.h"

#include <gtest/gtest.h>

using namespace qv;

namespace {

int64_t GHorloge = 1000;
int64_t Horloge() {
    return GHorloge;
}

class TConditionSimple : public TConditionAttenteEchangeServeurHttp {
public:
    explicit TConditionSimple(int64_t ADelai) : TConditionAttenteEchangeServeurHttp(ADelai, Horloge) {}
    bool EstEnAttente() override { return EnAttente; }
    bool EnAttente = true;
};

} // namespace

TEST(ConditionAttenteEchangeHttp, DelaiNulOuNegatifVautCinqMinutes) {
    for (int64_t delai : {0, -5, 100}) {
        GHorloge = 1000;
        TRef<TConditionSimple> c = Creer<TConditionSimple>(delai);
        c->Activer();
        const int64_t attendu = delai > 0 ? delai : 300000;
        GHorloge = 1000 + attendu;
        EXPECT_FALSE(c->EstExpiree()) << delai;
        EXPECT_FALSE(c->EstTermine()) << delai;
        GHorloge = 1000 + attendu + 1;
        EXPECT_TRUE(c->EstExpiree()) << delai;
        EXPECT_TRUE(c->EstTermine()) << delai;
        GHorloge = 0; // latched
        EXPECT_TRUE(c->EstExpiree());
        EXPECT_TRUE(c->EstTermine());
    }
}

TEST(ConditionAttenteEchangeHttp, InactiveNEstJamaisTermineeMemeExpireeOuAnnulee) {
    GHorloge = 1000;
    TRef<TConditionSimple> c = Creer<TConditionSimple>(10);
    c->Annuler();
    GHorloge = 5000;
    c->EnAttente = false;
    EXPECT_TRUE(c->EstExpiree());
    EXPECT_FALSE(c->EstTermine());
    c->Activer();
    EXPECT_TRUE(c->EstTermine());
    EXPECT_TRUE(c->EstAnnulee());
}

TEST(ConditionAttenteEchangeHttp, ConditionDeConnexionSAttacheASonEchange) {
    TEchangeServeurHttp* e = CreerObjet<TEchangeServeurHttp>();
    {
        class TC : public TConditionAttenteEchangeConnexionHttp {
        public:
            using TConditionAttenteEchangeConnexionHttp::TConditionAttenteEchangeConnexionHttp;
            bool EstEnAttente() override { return true; }
        };
        Creer<TC>(e, 0);
    }
    ASSERT_NE(e->GetTraitementEnCours(), nullptr); // the exchange's reference keeps it
    EXPECT_TRUE(e->TraitementEnCoursNonTermine());
    e->TerminerTraitement(true);
    EXPECT_EQ(e->GetTraitementEnCours(), nullptr);
    e->Liberer();
}

TEST(CallbackCommeConditionAttenteHttp, SuccesAvantActivationNeTermineQuApresActivation) {
    TRef<TCallbackCommeConditionAttenteHttp> c = Creer<TCallbackCommeConditionAttenteHttp>(0, Horloge);
    c->SignalerSucces();
    EXPECT_FALSE(c->EstTermine());
    c->Activer();
    EXPECT_TRUE(c->EstTermine());
    EXPECT_TRUE(c->EstUnSucces());
    EXPECT_FALSE(c->EstUnEchec());
}

TEST(CallbackCommeConditionAttenteHttp, EchecsEtFinsInterrompuesDonnentLeursCodes) {
    TRef<TCallbackCommeConditionAttenteHttp> c = Creer<TCallbackCommeConditionAttenteHttp>(0, Horloge);
    c->Activer();
    EXPECT_FALSE(c->EstTermine());
    c->SurFin(true, "coupé. ");
    c->SurFin(true, "encore.");
    EXPECT_TRUE(c->EstTermine());
    EXPECT_EQ(c->CodeErreur(), 2);
    EXPECT_EQ(c->MessageErreur(), "coupé. encore.");
    EXPECT_TRUE(c->EstEchangeTermine());
    EXPECT_FALSE(c->EstUnSucces());

    TRef<TCallbackCommeConditionAttenteHttp> d = Creer<TCallbackCommeConditionAttenteHttp>(0, Horloge);
    d->SignalerEchec("x");
    EXPECT_EQ(d->CodeErreur(), 1);
    d->SurFin(true, "y");
    EXPECT_EQ(d->CodeErreur(), 1); // an earlier failure keeps its code
    EXPECT_EQ(d->MessageErreur(), "xy");
    d->SignalerCodeEchec(42, "z");
    EXPECT_EQ(d->CodeErreur(), 42);

    TRef<TCallbackCommeConditionAttenteHttp> f = Creer<TCallbackCommeConditionAttenteHttp>(0, Horloge);
    f->SurFin(false, "fin normale");
    EXPECT_FALSE(f->EstUnEchec());
    EXPECT_FALSE(f->EstEnAttente());
    EXPECT_EQ(f->MessageErreur(), "");
    TRef<TCallbackCommeConditionAttenteHttp> g = Creer<TCallbackCommeConditionAttenteHttp>(0, Horloge);
    g->SignalerFinEchange();
    EXPECT_TRUE(g->EstEchangeTermine());
    EXPECT_TRUE(g->EstEnAttente());
}
