#include "platform/service/ServiceSysteme.h"

#include "platform/systeme/Systeme.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace qv::plateforme {

int CodeSortieProcessusService(uint32_t ACodeSpecifique) noexcept {
    switch (ACodeSpecifique) {
    case 0:
        return 0;
    case CCodeServiceMiseAJour:
        return 100;
    case CCodeServiceTropInstances:
        return 101;
    case CCodeServiceMemeContexte:
        return 102;
    default:
        return 1;
    }
}

namespace {
std::string TexteArret(const TStatutService& AStatut) {
    return "Service arrêté (code de sortie du service " + std::to_string(AStatut.CodeSortieSpecifique) +
           ", code de sortie du processus " +
           std::to_string(CodeSortieProcessusService(AStatut.CodeSortieSpecifique)) + ")";
}
} // namespace

std::string MessageNotificationStatut(const TStatutService& AStatut) {
    switch (AStatut.EtatCourant) {
    case CEtatServiceDemarrageEnCours: {
        std::string m = "STATUS=Démarrage du service en cours";
        if (AStatut.IndicationAttente > 0)
            m += "\nEXTEND_TIMEOUT_USEC=" + std::to_string(uint64_t{AStatut.IndicationAttente} * 1000);
        return m;
    }
    case CEtatServiceEnCours:
        return "READY=1\nSTATUS=Service démarré";
    case CEtatServiceArretEnCours: {
        // Each report pushes the manager's stop time-out one wait hint further; without a hint
        // the manager's own time-out applies.
        std::string m = "STOPPING=1\nSTATUS=Arrêt du service en cours";
        if (AStatut.IndicationAttente > 0)
            m += "\nEXTEND_TIMEOUT_USEC=" + std::to_string(uint64_t{AStatut.IndicationAttente} * 1000);
        return m;
    }
    case CEtatServiceArrete:
        return "STATUS=" + TexteArret(AStatut);
    default:
        return {};
    }
}

TPoigneeStatutService::TPoigneeStatutService(std::unique_ptr<TCanalNotification> ACanal)
    : FCanal(std::move(ACanal)) {}

bool TPoigneeStatutService::Signaler(const TStatutService& AStatut) const {
    std::string message = MessageNotificationStatut(AStatut);
    if (message.empty() || !FCanal)
        return false;
    if (AStatut.EtatCourant == CEtatServiceArrete) {
        std::string ligne = TexteArret(AStatut) + "\n";
        std::fwrite(ligne.data(), 1, ligne.size(), stderr);
        std::fflush(stderr);
    }
    return FCanal->Envoyer(message) == 0;
}

// ---------------------------------------------------------------------------------------------

TDistributeurService::TDistributeurService(std::function<void()> AMain) : FMain(std::move(AMain)) {}

TDistributeurService::~TDistributeurService() {
    Terminer();
    if (FThread.joinable())
        FThread.join();
    FSignaux.reset();
}

void TDistributeurService::Demarrer() {
    FSignaux = std::make_unique<TInterceptionSignaux>(std::initializer_list<int>{SIGTERM},
                                                      [this](int ASignal) { return SurSignal(ASignal); });
    FThread = std::thread([this] { Executer(); });
}

void TDistributeurService::Executer() {
    NommerThread("Distributeur service");
    int erreur = 0;
    auto canal = TCanalNotification::DepuisEnvironnement(erreur);
    if (canal) {
        {
            std::lock_guard verrou(FMutex);
            FCanal = std::move(canal);
        }
        try {
            if (FMain)
                FMain();
        } catch (...) {
            // The main routine reports its own failures; the dispatcher goes on as the manager's.
        }
        std::unique_lock verrou(FMutex);
        FCondition.wait(verrou, [this] { return FTerminer; });
    }
    std::lock_guard verrou(FMutex);
    FCodeRetour = erreur;
    FFini = true;
    FCondition.notify_all();
}

std::shared_ptr<TPoigneeStatutService>
TDistributeurService::EnregistrerGestionnaireControle(TGestionnaireControle AGestionnaire) {
    std::lock_guard verrou(FMutex);
    FGestionnaire = std::move(AGestionnaire);
    return std::make_shared<TPoigneeStatutService>(std::move(FCanal));
}

bool TDistributeurService::SurSignal(int ASignal) {
    TGestionnaireControle gestionnaire;
    {
        std::lock_guard verrou(FMutex);
        gestionnaire = FGestionnaire;
    }
    // Before the main routine registered, nobody answers for the service: default action.
    if (!gestionnaire || ASignal != SIGTERM)
        return false;
    gestionnaire(CControleArret);
    return true;
}

void TDistributeurService::Terminer() {
    std::lock_guard verrou(FMutex);
    FTerminer = true;
    FCondition.notify_all();
}

bool TDistributeurService::AttendreFin(int64_t ADelaiMs) {
    std::unique_lock verrou(FMutex);
    if (ADelaiMs < 0)
        FCondition.wait(verrou, [this] { return FFini; });
    else
        FCondition.wait_for(verrou, std::chrono::milliseconds(ADelaiMs), [this] { return FFini; });
    return FFini;
}

int TDistributeurService::CodeRetour() const {
    std::lock_guard verrou(FMutex);
    return FCodeRetour;
}

bool LanceParGestionnaireServices() noexcept {
    for (const char* nom : {CVariableInvocationUnite, CVariableSocketNotification}) {
        const char* v = ::secure_getenv(nom);
        if (v && *v)
            return true;
    }
    return false;
}

} // namespace qv::plateforme
