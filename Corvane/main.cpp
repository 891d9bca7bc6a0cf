// The administration program's entry. Until its windows exist, the program runs its
// application loop in the foreground and stops on SIGINT or SIGTERM.
#include "CommunProduits/base/Application.h"
#include "CommunProduits/base/ApplicationBoucle.h"
#include "CommunProduits/base/Finalisable.h"
#include "platform/processus/SignauxArret.h"

#include <cstdio>
#include <exception>
#include <memory>

namespace {

using namespace qv;

void EcrireLigne(const char* ALigne) {
    std::fputs(ALigne, stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

class TApplicationCorvane final : public TApplicationVantrelVcl {
protected:
    void Demarrer() override {
        IApplicationBoucle* boucle = ApplicationBoucle();
        // A stop signal reaches the main thread only as the loop's quit message.
        FSignaux =
            std::make_unique<plateforme::TInterceptionSignauxArret>([boucle](int) { boucle->Terminate(); });
        EcrireLigne("Démarrage de l'application");
    }
    void Arreter() override {
        if (!FSignaux)
            return;
        FSignaux.reset();
        EcrireLigne("Arrêt de l'application");
    }

private:
    std::unique_ptr<plateforme::TInterceptionSignauxArret> FSignaux;
};

} // namespace

int main() {
    try {
        TApplicationBoucle boucle;
        auto application = std::make_unique<TApplicationCorvane>();
        application->Execute();
        application.reset();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        qv::DefinirCodeSortieProcessus(1);
    }
    qv::TClasseFinalisable::FinaliserTout(qv::cfFinalisationTardive);
    return qv::CodeSortieProcessus();
}
