#include "web-server/sessions/EvenementsLogin.h"

#include "CommunProduits/base/Serialisable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace qv;

namespace {

struct TAppel {
    std::string Qui;
    TypeModeDeconnexionApplicatif Mode;
    int64_t Duree;
    bool Immediat;
    std::string Message;
    IInterface* Argument;
    bool operator==(const TAppel&) const = default;
};

// Records the client's and the handler's calls in their order.
struct TTemoins {
    std::vector<TAppel> Appels;
    TRef<TGestionDeconnexionApplicatif> Creer(bool AAvecGestionnaire = true) {
        TGestionnaireDeconnexionApplicatif gestionnaire;
        if (AAvecGestionnaire)
            gestionnaire = [this](TypeModeDeconnexionApplicatif m, int64_t d, const std::string& msg, IInterface* a) {
                Appels.push_back({"gestionnaire", m, d, false, msg, a});
            };
        return qv::Creer<TGestionDeconnexionApplicatif>(
            [this](TypeModeDeconnexionApplicatif m, int64_t d, bool i) {
                Appels.push_back({"client", m, d, i, "", nullptr});
            },
            gestionnaire);
    }
};

} // namespace

TEST(EvenementsLogin, NotificationsDuServeurDeDonnees) {
    {
        TTemoins t;
        TRef<INotifCSDeconnexion> n = t.Creer();
        n->SurDeconnexionImminente(MDA_DeconnexionParAdministrateur);
        EXPECT_EQ(t.Appels, (std::vector<TAppel>{{"gestionnaire", MDA_DeconnexionParAdministrateur, 0, false, "", nullptr}}));
    }
    {
        TTemoins t;
        TRef<INotifCSDeconnexion> n = t.Creer();
        n->SurNotificationBlacklistage(MDA_AdresseIpBlacklistee, 60000);
        EXPECT_EQ(t.Appels, (std::vector<TAppel>{{"client", MDA_AdresseIpBlacklistee, 60000, true, "", nullptr},
                                                 {"gestionnaire", MDA_AdresseIpBlacklistee, 60000, false, "", nullptr}}));
    }
    // Without a handler, the client is still told and nothing fails.
    {
        TTemoins t;
        TRef<INotifCSDeconnexion> n = t.Creer(false);
        n->SurDeconnexionImminente(MDA_ArretFonctionServeur);
        n->SurNotificationBlacklistage(MDA_AdresseIpBlacklistee, 5);
        EXPECT_EQ(t.Appels, (std::vector<TAppel>{{"client", MDA_AdresseIpBlacklistee, 5, true, "", nullptr}}));
    }
}

TEST(EvenementsLogin, DeconnexionApplicative) {
    TRef<TGestionEvenementsLogin> argument = Creer<TGestionEvenementsLogin>();
    {
        TTemoins t;
        TRef<IGestionDeconnexionApplicatif> g = t.Creer();
        g->DeconnecterApplicatif(MDA_ArretFonctionServeur, 1500, false, "Arr\u00EAt", argument.Get());
        EXPECT_EQ(t.Appels,
                  (std::vector<TAppel>{{"gestionnaire", MDA_ArretFonctionServeur, 1500, false, "Arr\u00EAt", argument.Get()}}));
    }
    {
        TTemoins t;
        TRef<IGestionDeconnexionApplicatif> g = t.Creer();
        g->DeconnecterApplicatif(MDA_DeconnexionParAdministrateurAvantRedemarrage, 0, true, "M", nullptr);
        EXPECT_EQ(t.Appels,
                  (std::vector<TAppel>{{"client", MDA_DeconnexionParAdministrateurAvantRedemarrage, 0, true, "", nullptr},
                                       {"gestionnaire", MDA_DeconnexionParAdministrateurAvantRedemarrage, 0, false, "M",
                                        nullptr}}));
    }
}

TEST(EvenementsLogin, ExceptionDeconnexionTraverseLeLien) {
    DeclarerClassesSerialisation_Base();
    DeclarerClassesExceptionSerialisable_Base();
    DeclarerClassesExceptionSerialisable_EvenementsLogin();
    std::vector<uint8_t> octets;
    try {
        throw EExceptionDeconnexionClient(MDA_AdresseIpInterditeACeTypeDeClient, "Acc\u00E8s refus\u00E9",
                                          "Votre adresse n'est pas autoris\u00E9e.");
    } catch (const std::exception& e) {
        octets = SerialiserException(e);
    }
    std::unique_ptr<Exception> relue = DeserialiserException(octets);
    ASSERT_TRUE(relue);
    const auto* d = dynamic_cast<const EExceptionDeconnexionClient*>(relue.get());
    ASSERT_NE(d, nullptr) << relue->NomClasse() << " " << relue->what();
    EXPECT_EQ(d->ModeDeconnexion(), MDA_AdresseIpInterditeACeTypeDeClient);
    EXPECT_EQ(d->Titre(), "Acc\u00E8s refus\u00E9");
    EXPECT_EQ(d->Message(), "Votre adresse n'est pas autoris\u00E9e.");

    // Cut short before the title: a plain exception telling that the reading failed.
    octets.resize(octets.size() - 3);
    std::unique_ptr<Exception> tronquee = DeserialiserException(octets);
    ASSERT_TRUE(tronquee);
    EXPECT_EQ(dynamic_cast<const EExceptionDeconnexionClient*>(tronquee.get()), nullptr);
}

TEST(EvenementsLogin, GestionnaireEvenementsPartage) {
    TRef<IGestionEvenementsLogin> g = Creer<TGestionEvenementsLogin>();
    EXPECT_EQ(&g->GetGestionnaireEvenements(), &g->GetGestionnaireEvenements());
}
