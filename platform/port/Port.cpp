#include "platform/port/Port.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>

namespace qv::plateforme {

struct TPortTerminaison::TEtat {
    std::mutex Mutex;
    std::condition_variable Condition;
    std::deque<TPaquetTerminaison> Paquets;
    bool Ferme = false;
};

TPortTerminaison::TPortTerminaison() : FEtat(std::make_shared<TEtat>()) {}

bool TPortTerminaison::Poster(uint32_t ACode, uint32_t ANbOctets, TOverlapped* AOverlapped) const {
    {
        std::lock_guard verrou(FEtat->Mutex);
        if (FEtat->Ferme)
            return false;
        FEtat->Paquets.push_back({ACode, ANbOctets, AOverlapped});
    }
    FEtat->Condition.notify_one();
    return true;
}

void TPortTerminaison::Fermer() const {
    {
        std::lock_guard verrou(FEtat->Mutex);
        FEtat->Ferme = true;
        FEtat->Paquets.clear();
    }
    FEtat->Condition.notify_all();
}

bool TPortTerminaison::EstFerme() const {
    std::lock_guard verrou(FEtat->Mutex);
    return FEtat->Ferme;
}

uint32_t TPortTerminaison::Attendre(TPaquetTerminaison& APaquet, int64_t ADelaiMs) const {
    std::unique_lock verrou(FEtat->Mutex);
    auto pret = [this] { return FEtat->Ferme || !FEtat->Paquets.empty(); };
    if (ADelaiMs < 0)
        FEtat->Condition.wait(verrou, pret);
    else if (!FEtat->Condition.wait_for(verrou, std::chrono::milliseconds(ADelaiMs), pret))
        return cCodeDelaiPortEcoule;
    if (FEtat->Ferme)
        return cCodePortFerme;
    APaquet = FEtat->Paquets.front();
    FEtat->Paquets.pop_front();
    return 0;
}

size_t TPortTerminaison::NbPaquetsEnAttente() const {
    std::lock_guard verrou(FEtat->Mutex);
    return FEtat->Paquets.size();
}

} // namespace qv::plateforme
