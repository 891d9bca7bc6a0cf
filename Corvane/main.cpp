// The administration program's entry. Until its windows exist, the program runs its application
// loop in the foreground; SIGINT, SIGTERM, SIGHUP and SIGQUIT stop it.
#include "CommunProduits/base/Application.h"
#include "CommunProduits/base/Programme.h"
#include "CommunProduits/base/SignauxArret.h"
#include "CommunProduits/data/DeclarationsData.h"
#include "CommunProduits/data/ZezBaseTrans.h"

#include <memory>

namespace {

using namespace qv;

class TApplicationCorvane final : public TApplicationPremierPlan {
protected:
    void Initialize() override {
        TApplicationPremierPlan::Initialize();
        // Console stop requests reach the main thread only as the loop's quit message.
        InstallerGestionSignauxArret(Creer<TGestionArretAppGraphique>());
    }
    void Demarrer() override {
        FDemarre = true;
        EcrireLigneSortie("Démarrage de l'application");
    }
    void Arreter() override {
        if (FDemarre)
            EcrireLigneSortie("Arrêt de l'application");
    }
    void Finalize() override {
        InstallerGestionSignauxArret({});
        TApplicationPremierPlan::Finalize();
    }

private:
    bool FDemarre = false;
};

} // namespace

int main() {
    // The administration program edits controlled bases: their changes travel as commands.
    qv::SetEnregistrementCommandesLocales(true);
    return qv::ExecuterProgramme([] { return std::make_unique<TApplicationCorvane>(); },
                                 {qv::DeclarerClasses_CommunProduitsData});
}
