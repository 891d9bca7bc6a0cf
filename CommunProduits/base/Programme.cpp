#include "CommunProduits/base/Programme.h"

#include "CommunProduits/base/ApplicationBoucle.h"
#include "CommunProduits/base/DeclarationsBase.h"
#include "CommunProduits/base/Finalisable.h"
#include "CommunProduits/base/Traductions.h"
#include "platform/service/Signaux.h"

#include <cstdio>
#include <exception>

namespace qv {

int ExecuterProgramme(const std::function<std::unique_ptr<TApplicationVantrel>()>& AFabrique,
                      std::initializer_list<void (*)()> ADeclarations) {
    // Before any thread: the stop signals are read by a thread of ours only.
    plateforme::BloquerSignauxArret();
    try {
        DeclarerClasses_CommunProduitsBase();
        for (void (*declarer)() : ADeclarations)
            declarer();
        // The translation module is checked once the application has attached it.
        TInitialisationsDifferees::Enregistrer(VerifierDictionnaireTraductions);
        TApplicationBoucle boucle;
        std::unique_ptr<TApplicationVantrel> application = AFabrique();
        application->Execute();
        application.reset();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        DefinirCodeSortieProcessus(1);
    } catch (...) {
        std::fputs("Exception inconnue\n", stderr);
        DefinirCodeSortieProcessus(1);
    }
    TClasseFinalisable::FinaliserTout(cfFinalisationTardive);
    return CodeSortieProcessus();
}

namespace {

void EcrireEchec(const char* AEntete, const std::string& AClasse, const std::string& AMessage, int ACode) {
    std::fprintf(stderr, "%s%s] %s\n", AEntete, AClasse.c_str(), AMessage.c_str());
    std::fflush(stderr);
    DefinirCodeSortieProcessus(ACode);
}

} // namespace

void TApplicationPremierPlan::ErreurInitialisation(const std::string& AClasse, const std::string& AMessage) {
    TApplicationVantrelVcl::ErreurInitialisation(AClasse, AMessage);
    EcrireEchec("Échec à l'initialisation - [", AClasse, AMessage, 1);
}

void TApplicationPremierPlan::ErreurExecution(const std::string& AClasse, const std::string& AMessage) {
    TApplicationVantrelVcl::ErreurExecution(AClasse, AMessage);
    EcrireEchec("Échec - [", AClasse, AMessage, 2);
}

void TApplicationPremierPlan::ErreurFinalisation(const std::string& AClasse, const std::string& AMessage) {
    TApplicationVantrelVcl::ErreurFinalisation(AClasse, AMessage);
    EcrireEchec("Échec à la finalisation - [", AClasse, AMessage, 3);
}

void TApplicationPremierPlan::ErreurDemarrage(const std::string& AClasse, const std::string& AMessage) {
    TApplicationVantrelVcl::ErreurDemarrage(AClasse, AMessage);
    EcrireEchec("Échec - [", AClasse, AMessage, 2);
}

void EcrireLigneSortie(const char* ALigne) {
    std::fputs(ALigne, stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

} // namespace qv
