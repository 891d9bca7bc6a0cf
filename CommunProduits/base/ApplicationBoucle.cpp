#include "CommunProduits/base/ApplicationBoucle.h"

#include "CommunProduits/base/Attente.h"
#include "CommunProduits/base/ErreursSysteme.h"
#include "CommunProduits/base/Exceptions.h"

#include "platform/systeme/Systeme.h"

#include <condition_variable>
#include <deque>
#include <iostream>
#include <mutex>
#include <utility>
#include <vector>

namespace qv {

namespace {

std::atomic<IApplicationBoucle*>& ApplicationCourante() {
    static std::atomic<IApplicationBoucle*> a{nullptr};
    return a;
}

// The wait of a caller of Synchroniser.
struct TSynchronisation {
    std::mutex Mutex;
    std::condition_variable Condition;
    bool Fait = false;
    std::exception_ptr Exception;
};

struct TTravail {
    std::function<void()> Travail;
    std::shared_ptr<TSynchronisation> Synchronisation; // empty for queued work
};

struct TEtatTravaux {
    std::mutex Mutex;
    std::deque<TTravail> Travaux;
    std::mutex MutexCrochets;
    std::vector<std::pair<const void*, std::function<void()>>> Crochets;
};

TEtatTravaux& Etat() {
    static TEtatTravaux e;
    return e;
}

Exception ExceptionErreurSysteme(int ACode, const char* AFonction) {
    return CreerExceptionAvecMessage(SErreurInterneSysteme, static_cast<uint32_t>(ACode), AFonction);
}

} // namespace

IApplicationBoucle* ApplicationBoucle() noexcept {
    return ApplicationCourante().load(std::memory_order_acquire);
}

IApplicationBoucle* InstallerApplicationBoucle(IApplicationBoucle* AApplication) noexcept {
    return ApplicationCourante().exchange(AApplication, std::memory_order_acq_rel);
}

// ---------------------------------------------------------------------------------------------
// TApplicationBoucle

class TApplicationBoucle::TMinuterie final : public IMinuterieApplication {
public:
    TMinuterie(TApplicationBoucle& AApplication, uint64_t AIdentifiant)
        : FApplication(AApplication), FIdentifiant(AIdentifiant) {}
    ~TMinuterie() override {
        FApplication.FFile.SupprimerMinuterie(FIdentifiant);
        FApplication.FMinuteries.erase(FIdentifiant);
    }
    void DefinirIntervalle(uint32_t AIntervalleMs) override {
        // The same interval again does not restart the period.
        if (AIntervalleMs == FIntervalle)
            return;
        if (!FApplication.FFile.ModifierMinuterie(FIdentifiant, AIntervalleMs))
            throw ExceptionErreurSysteme(plateforme::DerniereErreur(), "timerfd_settime");
        FIntervalle = AIntervalleMs;
    }
    uint32_t Intervalle() const override { return FIntervalle; }

private:
    TApplicationBoucle& FApplication;
    uint64_t FIdentifiant;
    uint32_t FIntervalle = 0;
};

TApplicationBoucle::TApplicationBoucle() {
    if (int code = FFile.Erreur())
        throw ExceptionErreurSysteme(code, "epoll_create1");
    InstallerApplicationBoucle(this);
    TFileTravauxThreadPrincipal::InstallerCrochetReveil(this, [this] { Reveiller(); });
}

TApplicationBoucle::~TApplicationBoucle() {
    TFileTravauxThreadPrincipal::RetirerCrochetReveil(this);
    IApplicationBoucle* moi = this;
    ApplicationCourante().compare_exchange_strong(moi, nullptr, std::memory_order_acq_rel);
}

void TApplicationBoucle::Terminate() {
    FFile.PosterQuitter(0);
}

void TApplicationBoucle::PosterMessage(const TMessageApplication& AMessage) {
    FFile.Poster(AMessage);
}

void TApplicationBoucle::Reveiller() {
    FFile.Reveiller();
}

void TApplicationBoucle::HandleException(std::exception_ptr AException) {
    if (!AException)
        return;
    if (FSurException) {
        FSurException(AException);
        return;
    }
    // Default: show it on the error output; an abort is silent.
    try {
        std::rethrow_exception(AException);
    } catch (const EAbort&) {
    } catch (const Exception& e) {
        std::cerr << '[' << e.NomClasse() << "] " << e.Message() << std::endl;
    } catch (const std::exception& e) {
        std::cerr << e.what() << std::endl;
    } catch (...) {
        std::cerr << "Exception inconnue" << std::endl;
    }
}

bool TApplicationBoucle::TraiterUnMessage() {
    TMessageApplication message;
    if (!FFile.PrendreMessage(message))
        return false;
    if (message.Code == cMessageQuitter) {
        TSurQuitter crochet = std::exchange(FCrochetQuitter, nullptr);
        // Terminated even when the hook raises: a quit is never lost.
        struct TFin {
            std::atomic<bool>& Termine;
            ~TFin() { Termine.store(true, std::memory_order_release); }
        } fin{FTerminated};
        if (crochet)
            crochet();
    } else {
        bool traite = false;
        if (FSurMessage)
            FSurMessage(message, traite);
        if (!traite)
            Distribuer(message);
    }
    return true;
}

void TApplicationBoucle::Distribuer(const TMessageApplication& AMessage) {
    if (AMessage.Code != cMessageMinuterie)
        return;
    auto it = FMinuteries.find(AMessage.Param1);
    if (it == FMinuteries.end() || !it->second)
        return;
    // A copy: the handler may free its timer.
    std::function<void()> surTop = it->second;
    surTop();
}

void TApplicationBoucle::Inactivite(IConditionFinDAttente* ACondition) {
    bool termine = true;
    try {
        if (FSurInactivite)
            FSurInactivite(termine);
    } catch (...) {
        HandleException(std::current_exception());
    }
    if (TFileTravauxThreadPrincipal::ExecuterTravaux())
        termine = false;
    if (termine && !Terminated() && ACondition)
        termine = !ACondition->EstAtteinte(false, true);
    // A wait nested in the condition's services may have taken the quit message: blocking now
    // would wait for a message that already came.
    if (termine && !Terminated())
        FFile.Attendre(plateforme::cDelaiInfini);
}

void TApplicationBoucle::ProcessMessages() {
    while (TraiterUnMessage()) {
    }
}

void TApplicationBoucle::HandleMessage(IConditionFinDAttente* ACondition) {
    if (!TraiterUnMessage())
        Inactivite(ACondition);
}

void TApplicationBoucle::Run(IConditionFinDAttente* ACondition) {
    while (!Terminated()) {
        try {
            HandleMessage(ACondition);
        } catch (...) {
            HandleException(std::current_exception());
        }
    }
}

std::unique_ptr<IMinuterieApplication> TApplicationBoucle::CreerMinuterie(std::function<void()> ASurTop) {
    uint64_t id = FFile.CreerMinuterie(0);
    if (id == 0)
        throw ExceptionErreurSysteme(plateforme::DerniereErreur(), "timerfd_create");
    FMinuteries[id] = std::move(ASurTop);
    return std::make_unique<TMinuterie>(*this, id);
}

// ---------------------------------------------------------------------------------------------
// TFileTravauxThreadPrincipal

void TFileTravauxThreadPrincipal::MettreEnFile(std::function<void()> ATravail) {
    MettreEnFile(std::move(ATravail), nullptr);
}

void TFileTravauxThreadPrincipal::MettreEnFile(std::function<void()> ATravail,
                                               const std::function<void()>& AReveil) {
    if (!ATravail)
        return;
    {
        std::lock_guard verrou(Etat().Mutex);
        Etat().Travaux.push_back({std::move(ATravail), nullptr});
    }
    if (AReveil)
        AReveil();
    else
        Reveiller();
}

void TFileTravauxThreadPrincipal::Synchroniser(std::function<void()> ATravail) {
    Synchroniser(std::move(ATravail), nullptr);
}

void TFileTravauxThreadPrincipal::Synchroniser(std::function<void()> ATravail,
                                               const std::function<void()>& AReveil) {
    if (!ATravail)
        return;
    if (EstThreadPrincipal()) {
        ATravail();
        return;
    }
    auto synchro = std::make_shared<TSynchronisation>();
    {
        std::lock_guard verrou(Etat().Mutex);
        Etat().Travaux.push_back({std::move(ATravail), synchro});
    }
    if (AReveil)
        AReveil();
    else
        Reveiller();
    std::unique_lock verrou(synchro->Mutex);
    synchro->Condition.wait(verrou, [&] { return synchro->Fait; });
    if (synchro->Exception)
        std::rethrow_exception(synchro->Exception);
}

bool TFileTravauxThreadPrincipal::ExecuterTravaux() {
    if (!EstThreadPrincipal())
        return false;
    size_t nombre;
    {
        std::lock_guard verrou(Etat().Mutex);
        nombre = Etat().Travaux.size();
    }
    // Only what was there on entry: work queued meanwhile waits for the next call.
    bool execute = false;
    for (size_t i = 0; i < nombre; ++i) {
        TTravail travail;
        {
            std::lock_guard verrou(Etat().Mutex);
            if (Etat().Travaux.empty())
                break;
            travail = std::move(Etat().Travaux.front());
            Etat().Travaux.pop_front();
        }
        execute = true;
        if (!travail.Synchronisation) {
            travail.Travail();
            continue;
        }
        TSynchronisation& s = *travail.Synchronisation;
        std::exception_ptr e;
        try {
            travail.Travail();
        } catch (...) {
            e = std::current_exception();
        }
        {
            std::lock_guard verrou(s.Mutex);
            s.Exception = e;
            s.Fait = true;
        }
        s.Condition.notify_all();
    }
    return execute;
}

bool TFileTravauxThreadPrincipal::TravauxEnAttente() {
    std::lock_guard verrou(Etat().Mutex);
    return !Etat().Travaux.empty();
}

void TFileTravauxThreadPrincipal::InstallerCrochetReveil(const void* AProprietaire,
                                                         std::function<void()> ACrochet) {
    std::lock_guard verrou(Etat().MutexCrochets);
    Etat().Crochets.emplace_back(AProprietaire, std::move(ACrochet));
}

void TFileTravauxThreadPrincipal::RetirerCrochetReveil(const void* AProprietaire) {
    std::lock_guard verrou(Etat().MutexCrochets);
    auto& c = Etat().Crochets;
    for (auto it = c.end(); it != c.begin();) {
        --it;
        if (it->first == AProprietaire) {
            c.erase(it);
            return;
        }
    }
}

void TFileTravauxThreadPrincipal::Reveiller() {
    std::lock_guard verrou(Etat().MutexCrochets);
    auto& c = Etat().Crochets;
    if (!c.empty() && c.back().second)
        c.back().second();
}

bool TFileTravauxThreadPrincipal::EstThreadPrincipal() noexcept {
    return plateforme::EstThreadInitialProcessus();
}

} // namespace qv
