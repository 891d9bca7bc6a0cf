// The common base of the server's application objects: the peer manager it registers, there for
// the whole run, gone with its published peers closed once the application has finalised.
#include "Halvane/application/ApplicationHalvane.h"

#include "CommunProduits/base/ApplicationBoucle.h"
#include "CommunProduits/base/InformationApplication.h"
#include "CommunProduits/communication/GestionnaireInterlocuteurs.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <stdlib.h>
#include <unistd.h>

using namespace qv;

namespace {

class TApplicationCommuneEssai : public TApplicationCommuneVantrel {
public:
    TApplicationCommuneEssai()
        : TApplicationCommuneVantrel(Creer<TInformationApplicationCommuneVantrel>(pvKalendra, GAI_ServeurHttp, true,
                                                                                  FRANCE, meVariableEnvironnement),
                                     Creer<TContexteExecution>(uint8_t{1}, "commune")) {}
    TRef<TInterlocuteur> Publie;
    bool GestionnairePendant = false;
    bool ActifPendant = false;

protected:
    void Demarrer() override {
        TRef<IGestionnaireInterlocuteurs> g = TryGetGestionnaireInterlocuteurs();
        GestionnairePendant = g != nullptr;
        if (g) {
            Publie = Creer<TInterlocuteur>(0x80u);
            Publie->SetActif(true);
            g->Publier(Publie.Get());
            ActifPendant = Publie->EstActif() && TryGetInterlocuteurDeRole(0x80u) == Publie;
        }
        ApplicationBoucle()->Terminate();
    }
};

} // namespace

TEST(ApplicationCommuneVantrel, GestionnaireInterlocuteursLeTempsDeLExecution) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            char dossier[] = "/tmp/communeXXXXXX";
            if (!::mkdtemp(dossier))
                ::_exit(2);
            ::setenv("XDG_DATA_HOME", dossier, 1);
            TApplicationBoucle boucle;
            auto app = std::make_unique<TApplicationCommuneEssai>();
            app->Execute();
            std::fprintf(stderr, "pendant=%d actif=%d publie=%d apres=%d ferme=%d\n", app->GestionnairePendant ? 1 : 0,
                         app->ActifPendant ? 1 : 0,
                         TryGetInterlocuteurDeRole(0x80u) ? 1 : 0, TryGetGestionnaireInterlocuteurs() ? 1 : 0,
                         app->Publie && !app->Publie->EstActif() ? 1 : 0);
            std::fflush(stderr);
            std::error_code e;
            std::filesystem::remove_all(dossier, e);
            ::_exit(0);
        },
        ::testing::ExitedWithCode(0), "pendant=1 actif=1 publie=0 apres=0 ferme=1");
}
