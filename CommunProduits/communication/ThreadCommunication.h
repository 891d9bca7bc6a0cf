#pragma once
// The communication thread: it runs one channel sequencer's loop. Other threads hand it work only
// as actions pushed on its stack; a push onto an empty stack posts one packet that makes the loop
// drain the whole stack, in push order.
#include "CommunProduits/communication/SequenceurCommunication.h"

#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace qv {

inline constexpr const char* SCommunicationInterrompue = "La communication a dû être interrompue.";

class TThreadCommunication {
public:
    // An action runs on the loop; when the thread is destroyed before it ran, its cancellation
    // runs instead, with the subscriber.
    struct TAction {
        std::function<void(TSequenceurCommunication&)> Executer;
        std::function<void(IAbonneCommunication&)> Annuler;
    };

    // Raises when the sequencer refuses the attach point.
    TThreadCommunication(IPointDAttacheCanauxCommunication* APointDAttache, IAbonneCommunication* AAbonne,
                         bool AEncapsuler);
    // Waits for the thread, then cancels the actions it left.
    ~TThreadCommunication();
    TThreadCommunication(const TThreadCommunication&) = delete;
    TThreadCommunication& operator=(const TThreadCommunication&) = delete;

    void Demarrer();
    // Any thread.
    void EmpilerActionSequenceur(TAction AAction);
    void DemanderEnvoiDonnees(TCanalCommunication ACanal, std::vector<uint8_t> ADonnees, int32_t AIdEchange);
    void DemanderFermetureCanal(TCanalCommunication ACanal, std::string ARaison,
                                TypeGraviteErreurCommunication AGravite);
    void DemanderArret(bool AForcerFermeture);

    // Waits for the end of the loop; the exception that ended it, if any.
    std::exception_ptr Attendre();
    bool Termine() const noexcept { return FTermine.load(std::memory_order_acquire); }
    TSequenceurCommunication& Sequenceur() noexcept { return *FSequenceur; }

private:
    class TParamCommandeTraiterActions;
    void TraiterActions();

    TRef<IAbonneCommunication> FAbonne;
    std::unique_ptr<TSequenceurCommunication> FSequenceur;
    std::mutex FSectionCritique;
    std::vector<TAction> FPileExterne;
    std::thread FThread;
    std::exception_ptr FException;
    std::atomic<bool> FTermine{false};
};

} // namespace qv
