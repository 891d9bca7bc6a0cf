// Annex data of service calls: the caller's user session and languages written on the calling
// side, read back on the called side and turned into the context the service runs in.
#include "web-server/sessions/DonneesAnnexesSessions.h"

#include "CommunProduits/base/Flux.h"
#include "CommunProduits/base/FormateurBinaire.h"
#include "CommunProduits/communication/DonneesAnnexes.h"
#include "web-server/sessions/NotifieursSessionsUtilisateurs.h"
#include "web-server/sessions/tests/SessionsUtilisateursEssai.h"

#include <gtest/gtest.h>

using namespace qv;
using namespace qv::essai;

namespace {

class DonneesAnnexesSessions : public ::testing::Test {
protected:
    void SetUp() override {
        TRef<IInformationApplication> info = Creer<TInformationApplication>(
            "KALENDRA", pvKalendra, GAI_ServeurHttp, TypeVersion::DepuisChaine("1.0.0.0"), 0, FRANCE, meAucun);
        Sessions = Creer<TGestionSessionsUtilisateurs>(info, CreerGestionSessionCourante(),
                                                       Creer<TNotifieurChangementSession>(), nullptr, 0, nullptr, nullptr);
        Sessions->AjouterInstanciateurQui(Creer<TInstanciateurQuiEssai>().Get());
        Sessions->RestaurerContexte({TGuid{}, -1});
        Api = Sessions->CreerSessionApi({TGuid::Parse("{00000001-0000-0000-0000-000000000001}"), 0}, GU_BaseUti, 7, {});
        Autre = Sessions->CreerSessionApi({TGuid::Parse("{00000002-0000-0000-0000-000000000002}"), 0}, GU_BaseUti, 8, {});
        Sessions->RestaurerContexte({TGuid{}, -1});
    }
    void TearDown() override {
        Api.Vider();
        Autre.Vider();
        Sessions->ArreterGestionSessions();
        DefinirLanguesPrefereesThread({});
    }
    TGuid Courante() { return Sessions->GetContexteRestauration().IdSession; }

    TRef<TGestionSessionsUtilisateurs> Sessions;
    TRef<ISessionUtilisateur> Api, Autre;
    TFluxMemoire Flux;
    TBinaryFormatter F{TEncodage::UTF8(), &Flux};
};

std::string MessageDe(const std::function<void()>& AAction) {
    try {
        AAction();
    } catch (const std::exception& e) {
        return e.what();
    }
    return {};
}

} // namespace

TEST_F(DonneesAnnexesSessions, LaSessionDeLAppelantEstCelleDuService) {
    auto g = Creer<TGestionDonneesAnnexesSession>(TRef<IGestionSessionsUtilisateurs>(Sessions), false);
    // No session current: refused before anything is written.
    EXPECT_EQ(MessageDe([&] { g->EcrireDonneesAnnexes(F, 0); }), SAccesInterditNonAuthentifies);
    EXPECT_EQ(Flux.GetTaille(), 0);

    Sessions->BasculerSurSession(Api->GetIdSession(), true);
    g->EcrireDonneesAnnexes(F, 0);
    EXPECT_EQ(Flux.GetTaille(), 16);

    // Called side, while another session is current.
    Sessions->BasculerSurSession(Autre->GetIdSession(), true);
    Flux.SetPosition(0);
    TRef<ITransactionBackendServices> t = g->CreerTransaction(F, 0);
    ASSERT_TRUE(t);
    t->Debuter(nullptr);
    EXPECT_EQ(Courante(), Api->GetIdSession());
    t->Terminer(false);
    EXPECT_EQ(Courante(), Autre->GetIdSession());

    // An unknown session fails on the switch and leaves the context alone.
    TFluxMemoire flux2;
    TBinaryFormatter f2(TEncodage::UTF8(), &flux2);
    f2.EcrireGUID(TGuid::Parse("{12345678-0000-0000-0000-000000000001}"));
    flux2.SetPosition(0);
    t = g->CreerTransaction(f2, 0);
    EXPECT_THROW(t->Debuter(nullptr), std::exception);
    t->Terminer(false);
    EXPECT_EQ(Courante(), Autre->GetIdSession());

    // The empty identifier read back is refused.
    TFluxMemoire flux3;
    TBinaryFormatter f3(TEncodage::UTF8(), &flux3);
    f3.EcrireGUID(TGuid{});
    flux3.SetPosition(0);
    EXPECT_EQ(MessageDe([&] { g->CreerTransaction(f3, 0); }), SAccesInterditNonAuthentifies);
}

TEST_F(DonneesAnnexesSessions, DrapeauxQuiEcartentLaSession) {
    auto g = Creer<TGestionDonneesAnnexesSession>(TRef<IGestionSessionsUtilisateurs>(Sessions), false);
    for (uint32_t drapeau : {0x10u, 0x100u, 0x800000u}) {
        // Nothing written and nothing refused even with no session current; no transaction.
        g->EcrireDonneesAnnexes(F, drapeau);
        EXPECT_EQ(Flux.GetTaille(), 0) << drapeau;
        EXPECT_FALSE(g->CreerTransaction(F, drapeau)) << drapeau;
    }
}

TEST_F(DonneesAnnexesSessions, LesLanguesDeLAppelantPendantLeService) {
    auto g = Creer<TGestionDonneesAnnexesPreferencesLinguistiques>();
    const std::vector<TypeIdLangue> appelant{1033};
    DefinirLanguesPrefereesThread(appelant);
    const std::vector<TypeIdLangue> ecrites = LanguesPrefereesAvecRepli();
    g->EcrireDonneesAnnexes(F, 0);
    EXPECT_EQ(Flux.GetTaille(), static_cast<int64_t>(4 + 2 * ecrites.size()));

    const std::vector<TypeIdLangue> appele{1036};
    DefinirLanguesPrefereesThread(appele);
    Flux.SetPosition(0);
    auto t = g->CreerTransaction(F, 0);
    ASSERT_TRUE(t);
    t->Debuter(nullptr);
    EXPECT_EQ(LanguesPrefereesThread(), ecrites);
    EXPECT_EQ(LanguesPrefereesThread().front(), 1033);
    t->Terminer(true);
    EXPECT_EQ(LanguesPrefereesThread(), appele);

    // With 0x10 nothing travels.
    TFluxMemoire vide;
    TBinaryFormatter fv(TEncodage::UTF8(), &vide);
    g->EcrireDonneesAnnexes(fv, 0x10);
    EXPECT_EQ(vide.GetTaille(), 0);
    EXPECT_FALSE(g->CreerTransaction(fv, 0x10));
}

TEST_F(DonneesAnnexesSessions, UnNombreDeLanguesAbimeEstRefuse) {
    auto g = Creer<TGestionDonneesAnnexesPreferencesLinguistiques>();
    for (int32_t n : {-1, 3, 0x7FFFFFFF}) {
        TFluxMemoire flux;
        TBinaryFormatter f(TEncodage::UTF8(), &flux);
        f.EcrireInteger(n);
        f.EcrireWord(1036); // one identifier only
        flux.SetPosition(0);
        EXPECT_THROW(g->CreerTransaction(f, 0), EReadError) << n;
    }
}

TEST_F(DonneesAnnexesSessions, CompositeDeLAdministration) {
    auto g = CreerGestionDonneesAnnexesAdministration(TRef<IGestionSessionsUtilisateurs>(Sessions));
    auto* composee = dynamic_cast<TGestionDonneesAnnexesComposee*>(g.Get());
    ASSERT_NE(composee, nullptr);
    ASSERT_EQ(composee->GetGestions().size(), 2u);
    auto* session = dynamic_cast<TGestionDonneesAnnexesSession*>(composee->GetGestions()[1].Get());
    ASSERT_NE(session, nullptr);
    EXPECT_TRUE(session->ControleAuthentification());

    // Languages first, then the session; both undone at the end.
    DefinirLanguesPrefereesThread(std::vector<TypeIdLangue>{1031});
    Sessions->BasculerSurSession(Api->GetIdSession(), true);
    g->EcrireDonneesAnnexes(F, 0);
    Sessions->RestaurerContexte({TGuid{}, -1});
    DefinirLanguesPrefereesThread(std::vector<TypeIdLangue>{1036});
    Flux.SetPosition(0);
    auto t = g->CreerTransaction(F, 0);
    ASSERT_TRUE(t);
    t->Debuter(nullptr);
    EXPECT_EQ(Courante(), Api->GetIdSession());
    EXPECT_EQ(LanguesPrefereesThread().front(), 1031);
    t->Terminer(true);
    EXPECT_TRUE(Courante().EstNul());
    EXPECT_EQ(LanguesPrefereesThread(), std::vector<TypeIdLangue>{1036});
}

TEST_F(DonneesAnnexesSessions, RelueSansContexteNeControlePasLAuthentification) {
    DeclarerClassesDonneesAnnexesSessions();
    auto g = Creer<TGestionDonneesAnnexesSession>(TRef<IGestionSessionsUtilisateurs>(Sessions), true);
    F.EcrireObjet(static_cast<IInterface*>(static_cast<IGestionDonneesAnnexes*>(g.Get())), TFSTout::Classe());
    Flux.SetPosition(0);
    auto relue = LireObjet<TGestionDonneesAnnexesSession>(F, TFSTout::Classe());
    ASSERT_TRUE(relue);
    EXPECT_FALSE(relue->ControleAuthentification());
}
