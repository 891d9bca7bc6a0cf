#include "CommunProduits/communication/ThreadCommunication.h"

namespace qv {

class TThreadCommunication::TParamCommandeTraiterActions : public TParamOperationOverlapped {
public:
    explicit TParamCommandeTraiterActions(TThreadCommunication& AThread) : FThread(AThread) {}
    void OperationTerminee(uint32_t, uint32_t) override { FThread.TraiterActions(); }

private:
    TThreadCommunication& FThread;
};

TThreadCommunication::TThreadCommunication(IPointDAttacheCanauxCommunication* APointDAttache,
                                           IAbonneCommunication* AAbonne, bool AEncapsuler)
    : FAbonne(AAbonne),
      FSequenceur(std::make_unique<TSequenceurCommunication>(APointDAttache, AAbonne, AEncapsuler)) {
    FSequenceur->SetParamCommandes(new TParamCommandeTraiterActions(*this));
}

TThreadCommunication::~TThreadCommunication() {
    Attendre();
    std::vector<TAction> restantes;
    {
        std::lock_guard verrou(FSectionCritique);
        restantes.swap(FPileExterne);
    }
    for (TAction& action : restantes)
        if (action.Annuler)
            action.Annuler(*FAbonne);
    FSequenceur->DetruireParamCommandes();
}

void TThreadCommunication::Demarrer() {
    if (FThread.joinable() || FTermine)
        return;
    FThread = std::thread([this] {
        try {
            struct TFin {
                TSequenceurCommunication& S;
                ~TFin() {
                    try {
                        S.Finaliser();
                    } catch (...) {
                    }
                }
            };
            TFin fin{*FSequenceur};
            FSequenceur->Initialiser();
            FSequenceur->Boucler();
        } catch (...) {
            FException = std::current_exception();
        }
        FTermine.store(true, std::memory_order_release);
    });
}

std::exception_ptr TThreadCommunication::Attendre() {
    if (FThread.joinable())
        FThread.join();
    return FException;
}

void TThreadCommunication::EmpilerActionSequenceur(TAction AAction) {
    bool etaitVide;
    {
        std::lock_guard verrou(FSectionCritique);
        etaitVide = FPileExterne.empty();
        FPileExterne.push_back(std::move(AAction));
    }
    if (etaitVide)
        FSequenceur->SignalerCommandes();
}

void TThreadCommunication::TraiterActions() {
    std::vector<TAction> actions;
    {
        std::lock_guard verrou(FSectionCritique);
        actions.swap(FPileExterne);
    }
    for (TAction& action : actions)
        action.Executer(*FSequenceur);
}

void TThreadCommunication::DemanderEnvoiDonnees(TCanalCommunication ACanal, std::vector<uint8_t> ADonnees,
                                                int32_t AIdEchange) {
    auto donnees = std::make_shared<std::vector<uint8_t>>(std::move(ADonnees));
    TAction action;
    action.Executer = [ACanal, donnees, AIdEchange](TSequenceurCommunication& S) {
        S.DemanderEnvoiDonnees(ACanal, std::move(*donnees), AIdEchange);
    };
    if (AIdEchange != 0)
        action.Annuler = [ACanal](IAbonneCommunication& A) {
            A.TraiterErreur(ACanal, SCommunicationInterrompue, gecPonctuelle);
        };
    EmpilerActionSequenceur(std::move(action));
}

void TThreadCommunication::DemanderFermetureCanal(TCanalCommunication ACanal, std::string ARaison,
                                                  TypeGraviteErreurCommunication AGravite) {
    EmpilerActionSequenceur({[ACanal, ARaison = std::move(ARaison), AGravite](TSequenceurCommunication& S) {
                                 S.DemanderFermetureCanal(ACanal, ARaison, AGravite);
                             },
                             {}});
}

void TThreadCommunication::DemanderArret(bool AForcerFermeture) {
    EmpilerActionSequenceur({[AForcerFermeture](TSequenceurCommunication& S) { S.DemanderArret(AForcerFermeture); }, {}});
}

} // namespace qv
