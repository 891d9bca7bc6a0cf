#include "CommunProduits/base/Programme.h"

#include "CommunProduits/base/ApplicationBoucle.h"
#include "CommunProduits/base/Finalisable.h"
#include "platform/service/Signaux.h"

#include <cstdio>
#include <exception>

namespace qv {

int ExecuterProgramme(const std::function<std::unique_ptr<TApplicationVantrel>()>& AFabrique) {
    // Before any thread: the stop signals are read by a thread of ours only.
    plateforme::BloquerSignauxArret();
    try {
        TApplicationBoucle boucle;
        std::unique_ptr<TApplicationVantrel> application = AFabrique();
        application->Execute();
        application.reset();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        DefinirCodeSortieProcessus(1);
    }
    TClasseFinalisable::FinaliserTout(cfFinalisationTardive);
    return CodeSortieProcessus();
}

void EcrireLigneSortie(const char* ALigne) {
    std::fputs(ALigne, stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

} // namespace qv
