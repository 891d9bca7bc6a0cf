#include "CommunProduits/base/Threads.h"

#include "CommunProduits/base/ApplicationBoucle.h"
#include "CommunProduits/base/Finalisable.h"
#include "CommunProduits/base/Format.h"
#include "CommunProduits/base/Traces.h"

#include "platform/fichiers/FichiersPrives.h"
#include "platform/systeme/Systeme.h"

#include <algorithm>
#include <chrono>

namespace qv {

// ---------------------------------------------------------------------------------------------
// TQVThread

TQVThread::TQVThread(TRef<IReveilThread> AReveilThreadControle, bool AAvecInitialisation, std::string ANom)
    : FReveilThreadControle(std::move(AReveilThreadControle)), FNom(std::move(ANom)),
      FAvecInitialisation(AAvecInitialisation) {}

TQVThread::~TQVThread() {
    // Liberer has joined or detached it; a thread never started has nothing to join.
    if (FThread.joinable())
        FThread.detach();
}

void TQVThread::Demarrer() {
    std::lock_guard verrou(FMutex);
    if (FDemarre)
        throw Exception(Formater(SThreadDejaDemarre, {FNom}));
    FThread = std::thread([this] { Executer(); });
    FDemarre = true;
}

void TQVThread::Executer() {
    plateforme::NommerThread(FNom);
    std::exception_ptr exception;
    try {
        Execute();
    } catch (...) {
        exception = std::current_exception();
    }
    // The singletons this thread made for itself go with it.
    try {
        TClasseFinalisable::FinaliserTout(cfFinalisationThread);
    } catch (...) {
    }
    bool abandonne;
    {
        std::lock_guard verrou(FMutex);
        FExceptionFatale = exception;
        FTermine = true;
        abandonne = FAbandonne;
        FCondition.notify_all();
    }
    // Past this point an owner that still holds the object may free it at any moment.
    if (abandonne)
        delete this;
}

void TQVThread::Terminate() {
    FTerminated.store(true, std::memory_order_release);
    TerminatedSet();
}

bool TQVThread::Demarre() const {
    std::lock_guard verrou(FMutex);
    return FDemarre;
}

bool TQVThread::Termine() const {
    std::lock_guard verrou(FMutex);
    return FTermine;
}

bool TQVThread::SurCeThread() const {
    return FThread.get_id() == std::this_thread::get_id();
}

bool TQVThread::AttendreFin(int64_t ADelaiMs) {
    std::unique_lock verrou(FMutex);
    if (FTermine)
        return true;
    if (!FDemarre || SurCeThread())
        return false;
    const bool principal = TFileTravauxThreadPrincipal::EstThreadPrincipal();
    const bool sansLimite = ADelaiMs < 0;
    const auto echeance =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(sansLimite ? 0 : ADelaiMs);
    const auto pret = [&] { return FTermine || (principal && FTravauxConfies); };
    for (;;) {
        if (FTermine)
            return true;
        // The thread may be blocked in Synchroniser until the main thread runs its work (also
        // work left queued when an earlier item raised).
        if (principal && (FTravauxConfies || TFileTravauxThreadPrincipal::TravauxEnAttente())) {
            FTravauxConfies = false;
            verrou.unlock();
            TFileTravauxThreadPrincipal::ExecuterTravaux();
            verrou.lock();
            continue;
        }
        if (sansLimite)
            FCondition.wait(verrou, pret);
        else if (!FCondition.wait_until(verrou, echeance, pret))
            return FTermine;
    }
}

std::exception_ptr TQVThread::ExceptionFatale() const {
    std::lock_guard verrou(FMutex);
    return FExceptionFatale;
}

void TQVThread::SignalerFinInitialisation() {
    std::lock_guard verrou(FMutex);
    if (!FAvecInitialisation)
        throw Exception(Formater(SThreadSansInitialisation, {FNom}));
    FFinInitialisationSignalee = true;
    FCondition.notify_all();
}

void TQVThread::AttendreFinInitialisation() {
    std::unique_lock verrou(FMutex);
    if (!FAvecInitialisation)
        throw Exception(Formater(SThreadSansInitialisation, {FNom}));
    if (!FDemarre)
        throw Exception(Formater(SThreadNonDemarre, {FNom}));
    FCondition.wait(verrou, [&] { return FFinInitialisationSignalee || FTermine; });
    if (FFinInitialisationSignalee)
        return;
    std::exception_ptr exception = std::exchange(FExceptionFatale, nullptr);
    verrou.unlock();
    if (exception)
        std::rethrow_exception(exception);
    throw Exception(SAucunMessage);
}

void TQVThread::Liberer(int64_t ADelaiMaxAttenteFin) noexcept {
    {
        std::lock_guard verrou(FMutex);
        if (FDemarre && !FTermine && SurCeThread()) {
            // Freed by Executer once Execute is over.
            FAbandonne = true;
            FThread.detach();
            return;
        }
    }
    if (Demarre()) {
        try {
            Terminate();
        } catch (...) {
        }
        const bool sansLimite = ADelaiMaxAttenteFin < 0;
        const int64_t echeance = LireCompteurMillisecondes() + (sansLimite ? 0 : ADelaiMaxAttenteFin);
        for (;;) {
            try {
                AttendreFin(sansLimite ? DelaiAttenteInfini
                                       : std::max<int64_t>(0, echeance - LireCompteurMillisecondes()));
                break;
            } catch (...) {
                // Work queued for the main thread failed: the wait goes on until its limit.
            }
        }
        bool abandonne = false;
        std::string nom;
        {
            std::lock_guard verrou(FMutex);
            if (!FTermine) {
                FAbandonne = true;
                FThread.detach();
                abandonne = true;
                nom = FNom;
            }
        }
        if (abandonne) {
            // The object now belongs to the running thread: only the copy of the name is used.
            try {
                TTraceSimple::FormatterEtTracer(
                    "Threads", "Le thread « %s » ne s'est pas terminé en %d ms : il est abandonné.",
                    {nom, ADelaiMaxAttenteFin}, 1);
            } catch (...) {
            }
            return;
        }
        if (FThread.joinable())
            FThread.join();
    }
    delete this;
}

void TQVThread::Reveiller() {
    {
        std::lock_guard verrou(FMutex);
        FTravauxConfies = true;
        FCondition.notify_all();
    }
    if (FReveilThreadControle)
        FReveilThreadControle->Reveiller();
    else
        TFileTravauxThreadPrincipal::Reveiller();
}

void TQVThread::MettreEnFile(std::function<void()> ATravail) {
    TFileTravauxThreadPrincipal::MettreEnFile(std::move(ATravail), [this] { Reveiller(); });
}

void TQVThread::Synchroniser(std::function<void()> ATravail) {
    TFileTravauxThreadPrincipal::Synchroniser(std::move(ATravail), [this] { Reveiller(); });
}

// ---------------------------------------------------------------------------------------------
// Handles

void TObjHandle::SetHandle(TypeHandle AHandle) {
    if (AHandle == FHandle)
        return;
    if (FHandle != CHandleInvalide)
        plateforme::FermerDescripteur(FHandle);
    FHandle = AHandle;
}

TObjHandle::~TObjHandle() {
    if (FHandle != CHandleInvalide)
        plateforme::FermerDescripteur(FHandle);
}

TRef<IHandle> CreerObjHandle(TypeHandle AHandle) {
    return TRef<IHandle>(Creer<TObjHandle>(AHandle));
}

// ---------------------------------------------------------------------------------------------
// JSON references

TRefJsonObject::~TRefJsonObject() {
    if (FProprietaire)
        delete FObjet;
}

TRef<IRefJsonObject> CreerRefJsonObject(plateforme::TObjetJson* AObjet, bool AProprietaire) {
    if (!AObjet) {
        auto objet = std::make_unique<plateforme::TObjetJson>();
        TRef<IRefJsonObject> ref(Creer<TRefJsonObject>(objet.get(), true));
        objet.release();
        return ref;
    }
    return TRef<IRefJsonObject>(Creer<TRefJsonObject>(AObjet, AProprietaire));
}

TRef<IRefJsonObject> RefJsonObjectDepuisOctets(std::span<const uint8_t> AOctets) {
    if (AOctets.empty())
        return {};
    std::unique_ptr<plateforme::TValeurJson> valeur;
    const std::string_view texte(reinterpret_cast<const char*>(AOctets.data()), AOctets.size());
    if (!plateforme::LireJson(texte, valeur).Reussi)
        return CreerRefJsonObject(nullptr, true);
    if (valeur->Type() != plateforme::TypeValeurJson::Objet)
        throw EInvalidCast(SInvalidCast);
    auto* objet = static_cast<plateforme::TObjetJson*>(valeur.get());
    TRef<IRefJsonObject> ref(Creer<TRefJsonObject>(objet, true));
    valeur.release();
    return ref;
}

TRef<IRefJsonObject> RefJsonObjectDepuisTexte(std::string_view ATexte) {
    return RefJsonObjectDepuisOctets(
        std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(ATexte.data()), ATexte.size()));
}

std::string TexteDepuisRefJsonObject(IRefJsonObject* ARef) {
    if (!ARef || !ARef->GetObjet())
        return {};
    return plateforme::TexteJson(*ARef->GetObjet());
}

std::vector<uint8_t> OctetsDepuisRefJsonObject(IRefJsonObject* ARef) {
    const std::string texte = TexteDepuisRefJsonObject(ARef);
    return std::vector<uint8_t>(texte.begin(), texte.end());
}

} // namespace qv
