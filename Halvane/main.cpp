// The HTTP server's program entry. Until the server's own start-up exists, the program runs its
// application loop in the foreground. Started with "-svc" it is the service of the service manager
// (systemd, Type=notify): it reports its start and its stop, and SIGTERM stops it; otherwise
// SIGINT, SIGTERM, SIGHUP and SIGQUIT stop it.
#include "CommunProduits/base/Application.h"
#include "CommunProduits/base/InformationApplication.h"
#include "CommunProduits/base/LigneDeCommande.h"
#include "CommunProduits/base/Programme.h"
#include "CommunProduits/base/ServiceVantrel.h"
#include "CommunProduits/base/SignauxArret.h"
#include "CommunProduits/data/DeclarationsData.h"

#include <memory>

namespace {

using namespace qv;

class TParametresServiceHalvane final : public TParametresServiceNT {
public:
    using TParametresServiceNT::TParametresServiceNT;
    std::string GetNomAffiche() override { return "Halvane"; }
};

class TApplicationHalvane final : public TApplicationPremierPlan {
public:
    TApplicationHalvane()
        : TApplicationPremierPlan(Creer<TInformationApplicationCommuneVantrel>(
                                      pvKalendra, GAI_ServeurHttp, true, FRANCE, meVariableEnvironnement),
                                  CreerContexteExecution("Serveur", 0, "", true, false)) {}

protected:
    void Initialize() override {
        TApplicationPremierPlan::Initialize();
        // Stop requests of the service manager and of the console reach the main thread only as
        // the loop's quit message.
        FGestionArret = Creer<TGestionArretAppGraphique>();
        TSingletonServiceNTVantrel::Demarrer(
            Creer<TParametresServiceHalvane>(FGestionArret, "Halvane", "Serveur HTTP",
                                             TLigneDeCommande::ParamStr(0), "", std::vector<std::string>{},
                                             TypeLoginOffusque{}, TypeMotDePasseOffusque{}),
            60000);
        if (!TSingletonServiceNTVantrel::EstLance())
            InstallerGestionSignauxArret(FGestionArret);
    }
    void Demarrer() override {
        FDemarre = true;
        EcrireLigneSortie("Démarrage de l'application");
        TSingletonServiceNTVantrel::SetStatutDemarre();
    }
    void Arreter() override {
        TSingletonServiceNTVantrel::SetStatutArretEnCours(0);
        if (FDemarre)
            EcrireLigneSortie("Arrêt de l'application");
    }
    void Finalize() override {
        if (!TSingletonServiceNTVantrel::EstLance())
            InstallerGestionSignauxArret({});
        // The stop manager may go before the wrapper, which is stopped by early finalisation.
        TSingletonServiceNTVantrel::ResetParametresServiceNT();
        FGestionArret = nullptr;
        TApplicationPremierPlan::Finalize();
    }

private:
    TRef<IGestionArretApp> FGestionArret;
    bool FDemarre = false;
};

} // namespace

int main() {
    return qv::ExecuterProgramme([] { return std::make_unique<TApplicationHalvane>(); },
                                 {qv::DeclarerClasses_CommunProduitsData});
}
