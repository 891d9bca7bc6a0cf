#pragma once
// A worker thread that serves requests one at a time, first in first out, and keeps the results
// for the main loop to collect. The requests are taken under the lock and served outside it; a
// stop lets the request being served finish and drops the queued ones. A descendant serves the
// requests (Traiter, on the thread, never letting an exception out), may prepare and tidy what
// they need on the thread itself, starts the thread at the end of its constructor and stops it at
// the start of its destructor.
//
//   class TThreadCalcul : public TThreadDemandes<int, int> {
//   public:
//       TThreadCalcul() { Demarrer(); }
//       ~TThreadCalcul() override { Arreter(); }
//   protected:
//       int Traiter(int& A) override { return A * 2; }
//   };
#include "CommunProduits/base/ApplicationBoucle.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace qv {

template <class D, class R> class TThreadDemandes {
public:
    virtual ~TThreadDemandes() { Arreter(); }
    TThreadDemandes(const TThreadDemandes&) = delete;
    TThreadDemandes& operator=(const TThreadDemandes&) = delete;

    // Waits for the thread without time-out.
    void Arreter() {
        {
            std::lock_guard verrou(FSectionCritique);
            FArretDemande = true;
            FSignale = true;
        }
        FEvenement.notify_one();
        if (FThread.joinable())
            FThread.join();
    }
    bool ArretDemande() const noexcept { return FArretDemande.load(); }
    void Ajouter(std::vector<D> ADemandes) {
        {
            std::lock_guard verrou(FSectionCritique);
            for (D& d : ADemandes)
                FDemandes.push_back(std::move(d));
            FSignale = true;
        }
        FEvenement.notify_one();
    }
    // Every result posted since the last call, in order.
    std::vector<R> Recuperer() {
        std::lock_guard verrou(FSectionCritique);
        return std::exchange(FResultats, {});
    }
    // Called on the thread after each result is posted (the main-thread wake-up by default).
    std::function<void()> SurResultat = [] { TFileTravauxThreadPrincipal::Reveiller(); };

protected:
    TThreadDemandes() = default;
    void Demarrer() { FThread = std::thread([this] { Boucle(); }); }
    virtual void AvantBoucle() {}
    virtual R Traiter(D& ADemande) = 0;
    virtual void ApresBoucle() {}

private:
    void Boucle() {
        AvantBoucle();
        for (;;) {
            D demande;
            {
                std::unique_lock verrou(FSectionCritique);
                FEvenement.wait(verrou, [this] { return FSignale; });
                if (FArretDemande)
                    break;
                if (FDemandes.empty()) {
                    FSignale = false;
                    continue;
                }
                demande = std::move(FDemandes.front());
                FDemandes.pop_front();
            }
            R resultat = Traiter(demande);
            {
                std::lock_guard verrou(FSectionCritique);
                FResultats.push_back(std::move(resultat));
            }
            if (SurResultat)
                SurResultat();
        }
        ApresBoucle();
    }

    std::mutex FSectionCritique;
    std::condition_variable FEvenement;
    bool FSignale = false;
    std::atomic<bool> FArretDemande{false};
    std::deque<D> FDemandes;
    std::vector<R> FResultats;
    std::thread FThread;
};

} // namespace qv
