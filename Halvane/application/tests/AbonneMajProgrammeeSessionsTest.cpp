// The date of a scheduled update given to every web session of the map: each session's long poll
// then announces it, and its cancellation.
#include "Halvane/application/AbonneMajProgrammeeSessions.h"

#include "web-server/sessions/NotificationsSessionHttp.h"
#include "web-server/sessions/tests/SessionsEssai.h"

#include "platform/json/Json.h"

#include <gtest/gtest.h>

using namespace qv;
using namespace qv::essai;

namespace {

std::string ReponsePolling(TSessionHttp& ASession) {
    plateforme::TObjetJson o;
    TNotificationsSessionHttp::DeSession(ASession).AjouterSignalementsReponse(o);
    std::string s;
    plateforme::EcrireJson(o, s);
    return s;
}

} // namespace

TEST(AbonneMajProgrammeeSessions, DateAnnonceeAChaqueSession) {
    THorlogeEssai horloge;
    TParametresSessionsHttp parametres;
    parametres.Horloge = horloge.Horloge();
    TDictionnaireExtensions extensions;
    extensions.Ajouter<IBlackListServeurHttp>(Creer<TBlackListEssai>());
    TAiguilleurRequetesAjax* aiguilleur = CreerObjet<TAiguilleurRequetesAjax>();
    {
        TGestionnaireEssai carte(parametres, Creer<TListeJournauxHttp>(nullptr, "Essai"), &extensions);
        carte.SetAiguilleur(aiguilleur);
        carte.Activer();
        TRequeteEssai requete;
        requete.Verbe = plateforme::HttpVerbePOST;
        requete.Chemin = "/appelfonction/3/1/x";
        requete.Https = true;
        requete.CorpsTexte("");
        auto e1 = requete.Creer();
        auto e2 = requete.Creer();
        TSessionHttp* sessions[] = {carte.CreerSession(*e1, 3), carte.CreerSession(*e2, 3)};
        ASSERT_TRUE(sessions[0] && sessions[1]);
        // What a new session signals first is read off: nothing about an update in it.
        for (TSessionHttp* s : sessions) {
            EXPECT_EQ(ReponsePolling(*s).find("MAJ"), std::string::npos);
            EXPECT_EQ(ReponsePolling(*s), "{}");
        }

        // Half a minute away: every session, even one not connected, is told at once.
        AnnoncerMajSessionsHttp(carte, horloge.Instant + 30000);
        for (TSessionHttp* s : sessions) {
            EXPECT_TRUE(TNotificationsSessionHttp::DeSession(*s).EstSignalementDu());
            const std::string r = ReponsePolling(*s);
            EXPECT_NE(r.find(R"({"notifications":{"dureeMAJServeur":)"), std::string::npos) << r;
        }
        // Cancelled: the sessions are signalled again.
        AnnoncerMajSessionsHttp(carte, 0);
        for (TSessionHttp* s : sessions)
            EXPECT_TRUE(TNotificationsSessionHttp::DeSession(*s).EstSignalementDu());
    }
    aiguilleur->Liberer();
}
