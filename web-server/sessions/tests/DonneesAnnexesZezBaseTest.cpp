// Annex data of the base: refusals in exclusive use and in consultation, and the call run inside a
// transaction of the base that commits only a writing call that succeeded.
#include "web-server/sessions/DonneesAnnexesSessions.h"

#include "CommunProduits/base/Flux.h"
#include "CommunProduits/base/FormateurBinaire.h"
#include "CommunProduits/data/tests/ZezBaseTransEssai.h"
#include "web-server/sessions/NotifieursSessionsUtilisateurs.h"
#include "web-server/sessions/ReponsesLogin.h"
#include "web-server/sessions/tests/ModeExclusifEssai.h"
#include "web-server/sessions/tests/SessionsUtilisateursEssai.h"

#include <gtest/gtest.h>

using namespace qv;

namespace {

class DonneesAnnexesZezBase : public ::testing::Test {
protected:
    void SetUp() override {
        TRef<IInformationApplication> info = Creer<TInformationApplication>(
            "KALENDRA", pvKalendra, GAI_ServeurHttp, TypeVersion::DepuisChaine("1.0.0.0"), 0, FRANCE, meAucun);
        Accesseur = CreerGestionSessionCourante();
        Sessions = Creer<TGestionSessionsUtilisateurs>(info, Accesseur, Creer<TNotifieurChangementSession>(), nullptr, 0,
                                                       nullptr, nullptr);
        Sessions->AjouterInstanciateurQui(Creer<essai::TInstanciateurQuiEssai>().Get());
        Gestion = Creer<TGestionDonneesAnnexesZezBase>(E.Base.Get(), E.BaseXi.get(), Accesseur, Etat);
    }
    void TearDown() override {
        Gestion.Vider();
        Sessions->ArreterGestionSessions();
    }
    // A session of the HTTP server with that granted status, made current.
    void SessionCourante(TypeStatutConnexion AStatut) {
        TypeInfosConnexionSession infos;
        infos.Statut = AStatut;
        Session = Sessions->CreerSessionClientHttp({TGuid::Parse("{00000001-0000-0000-0000-000000000001}"), 0}, TGuid{},
                                                   nullptr, infos, true, "Espace");
        ASSERT_TRUE(Session);
        Sessions->BasculerSurSession(Session->GetIdSession(), true);
    }
    static std::string MessageDe(const std::function<void()>& AAction) {
        try {
            AAction();
        } catch (const std::exception& e) {
            return e.what();
        }
        return {};
    }

    essai_trans::TEnregistrementLocal Enregistrement;
    essai_trans::TEnsembleTrans E;
    TRef<IAccesseurLectureSessionCourante> Accesseur;
    TRef<TGestionSessionsUtilisateurs> Sessions;
    TRef<ISessionUtilisateur> Session;
    TRef<essai::TEtatModeExclusifEssai> Etat = Creer<essai::TEtatModeExclusifEssai>();
    TRef<TGestionDonneesAnnexesZezBase> Gestion;
    TFluxMemoire Flux;
    TBinaryFormatter F{TEncodage::UTF8(), &Flux};
};

} // namespace

TEST_F(DonneesAnnexesZezBase, ModeExclusifSelonLesDrapeaux) {
    struct TCas {
        bool Serveur, Client;
        uint32_t Drapeaux;
        const char* Ecriture; // the refusal on the calling side, empty when accepted
        const char* Lecture;  // the same on the called side
    };
    const TCas cas[] = {
        {false, false, 0, "", ""},
        {true, false, 0, SOperationInterditeServeurExclusif, SOperationInterditeServeurExclusif},
        {true, false, 0x80, "", ""},
        {true, true, 0, SOperationInterditeModeExclusif, SOperationInterditeServeurExclusif},
        {true, true, 0x200, "", ""},
        {true, true, 0x80, SOperationInterditeModeExclusif, ""},
        {true, false, 0x100, "", ""},
        {true, false, 0x10, "", ""},
    };
    for (const TCas& c : cas) {
        Etat->Serveur = c.Serveur;
        Etat->Client = c.Client;
        TFluxMemoire flux;
        TBinaryFormatter f(TEncodage::UTF8(), &flux);
        EXPECT_EQ(MessageDe([&] { Gestion->EcrireDonneesAnnexes(f, c.Drapeaux); }), c.Ecriture)
            << c.Serveur << c.Client << c.Drapeaux;
        f.EcrireBoolean(false); // the called side always has its byte
        flux.SetPosition(0);
        EXPECT_EQ(MessageDe([&] { Gestion->CreerTransaction(f, c.Drapeaux); }), c.Lecture)
            << c.Serveur << c.Client << c.Drapeaux;
    }
}

TEST_F(DonneesAnnexesZezBase, ModeConsultationRefuseSaufDrapeau) {
    SessionCourante(AutoriseConsult);
    EXPECT_EQ(MessageDe([&] { Gestion->EcrireDonneesAnnexes(F, 0); }), SOperationInterditeConsultation);
    Gestion->EcrireDonneesAnnexes(F, 0x10000);
    EXPECT_EQ(Flux.GetTaille(), 1);
    // The called side checks again when the transaction begins.
    Flux.SetPosition(0);
    auto t = Gestion->CreerTransaction(F, 0);
    ASSERT_TRUE(t);
    EXPECT_EQ(MessageDe([&] { t->Debuter(nullptr); }), SOperationInterditeConsultation);
    EXPECT_FALSE(E.Base->TransactionEnCours());
}

TEST_F(DonneesAnnexesZezBase, TransactionValideeSeulementPourUnAppelEcrivantReussi) {
    struct TCas {
        bool ModeProvisoire, Succes, Garde;
    };
    int k = 0;
    for (const TCas c : {TCas{false, true, true}, TCas{false, false, false}, TCas{true, true, false}}) {
        TFluxMemoire flux;
        TBinaryFormatter f(TEncodage::UTF8(), &flux);
        f.EcrireBoolean(c.ModeProvisoire);
        flux.SetPosition(0);
        auto t = Gestion->CreerTransaction(f, 0);
        ASSERT_TRUE(t);
        t->Debuter(nullptr);
        EXPECT_TRUE(E.Base->TransactionEnCours());
        const std::string nom = "Groupe" + std::to_string(k++);
        E.CreerGroupe(nom);
        t->Terminer(c.Succes);
        EXPECT_FALSE(E.Base->TransactionEnCours());
        const std::vector<std::string> contenu = E.Contenu();
        const bool garde = std::any_of(contenu.begin(), contenu.end(),
                                       [&](const std::string& l) { return l.find(nom) != std::string::npos; });
        EXPECT_EQ(garde, c.Garde) << c.ModeProvisoire << c.Succes;
    }
}

TEST_F(DonneesAnnexesZezBase, SansDonneesNiTransaction) {
    for (uint32_t drapeau : {0x10u, 0x100000u}) {
        TFluxMemoire flux;
        TBinaryFormatter f(TEncodage::UTF8(), &flux);
        Gestion->EcrireDonneesAnnexes(f, drapeau);
        EXPECT_EQ(flux.GetTaille(), 0) << drapeau;
        EXPECT_FALSE(Gestion->CreerTransaction(f, drapeau)) << drapeau;
    }
}

TEST_F(DonneesAnnexesZezBase, RelueDansLeContexteDeLaBase) {
    DeclarerClassesDonneesAnnexesSessions();
    F.EcrireObjet(static_cast<IInterface*>(static_cast<IGestionDonneesAnnexes*>(Gestion.Get())), TFSTout::Classe());
    Flux.SetPosition(0);
    auto contexte = Creer<TContexteSerialisationZezBase>(Sessions.Get(), E.Base.Get());
    F.SetContexte(static_cast<IContexteSerialisation*>(contexte.Get()));
    auto relue = LireObjet<TGestionDonneesAnnexesZezBase>(F, TFSTout::Classe());
    ASSERT_TRUE(relue);
    EXPECT_EQ(relue->GetZezBase(), E.Base.Get());
    EXPECT_EQ(relue->GetBaseXi(), E.BaseXi.get());
    TObjetInterfacable* o = nullptr;
    EXPECT_TRUE(contexte->TryGetObjet("GestionSessionsUtilisateurs", o));
    EXPECT_EQ(o, static_cast<TObjetInterfacable*>(Sessions.Get()));

    // Without the stored base in the context, reading fails.
    Flux.SetPosition(0);
    auto vide = Creer<TContexteSerialisation>();
    F.SetContexte(static_cast<IContexteSerialisation*>(vide.Get()));
    EXPECT_THROW(LireObjet<TGestionDonneesAnnexesZezBase>(F, TFSTout::Classe()), Exception);
}
