// The HTTP server's program entry. Until the server's own start-up exists, the program runs its
// application loop in the foreground. Started with "-svc" it is the service of the service manager
// (systemd, Type=notify): it reports its start and its stop, and SIGTERM stops it; otherwise
// SIGINT, SIGTERM, SIGHUP and SIGQUIT stop it.
//
// The server runs for the execution context named by "-Serveur <name>" and refuses to start
// without it; one server only per context: a second one stops with the code of that stop reason.
#include "CommunProduits/base/Application.h"
#include "CommunProduits/base/InformationApplication.h"
#include "CommunProduits/base/LigneDeCommande.h"
#include "CommunProduits/base/Programme.h"
#include "CommunProduits/base/ServiceVantrel.h"
#include "CommunProduits/base/SignauxArret.h"
#include "CommunProduits/data/DeclarationsData.h"
#include "platform/service/ServiceSysteme.h"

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
                                  CreerContexteExecution("Serveur", 1, "", false, true)) {}

protected:
    void Initialize() override {
        TApplicationPremierPlan::Initialize();
        TRef<IContexteExecution> contexte = GetContexteExecution(true);
        if (!contexte)
            throw Exception(SParametresExecutionAbsents);
        // Stop requests of the service manager and of the console reach the main thread only as
        // the loop's quit message.
        FGestionArret = Creer<TGestionArretAppGraphique>();
        TSingletonServiceNTVantrel::Demarrer(
            Creer<TParametresServiceHalvane>(FGestionArret, "Halvane", "Serveur HTTP",
                                             TLigneDeCommande::ParamStr(0), "", std::vector<std::string>{},
                                             TypeLoginOffusque{}, TypeMotDePasseOffusque{}),
            60000);
        // After the wrapper's start, so that the manager hears the stop reason.
        FGestionInstances = Creer<TGestionInstancesApplication>(GetInformationApplication(), contexte, true, 1, "");
        if (!FGestionInstances->ReserverInstance(1)) {
            FRaisonArret = RA_ServeurMemeContexteExecution;
            TSingletonServiceNTVantrel::SignalerRaisonArret(FRaisonArret);
            throw Exception(SInstanceUnique);
        }
        if (!TSingletonServiceNTVantrel::EstLance())
            InstallerGestionSignauxArret(FGestionArret);
    }
    // In the foreground too, a refused start ends with the code of its stop reason.
    void ErreurInitialisation(const std::string& AClasse, const std::string& AMessage) override {
        TApplicationPremierPlan::ErreurInitialisation(AClasse, AMessage);
        if (FRaisonArret != RA_NonSpecifiee)
            DefinirCodeSortieProcessus(plateforme::CodeSortieProcessusService(CodeSortieRaisonArret(FRaisonArret)));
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
        // The slot is held to the end.
        FGestionInstances = nullptr;
    }

private:
    TRef<IGestionArretApp> FGestionArret;
    TRef<IGestionInstancesApplication> FGestionInstances;
    TypeRaisonArretServiceNT FRaisonArret = RA_NonSpecifiee;
    bool FDemarre = false;
};

} // namespace

int main() {
    return qv::ExecuterProgramme([] { return std::make_unique<TApplicationHalvane>(); },
                                 {qv::DeclarerClasses_CommunProduitsData});
}
