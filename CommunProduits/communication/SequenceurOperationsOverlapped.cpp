#include "CommunProduits/communication/SequenceurOperationsOverlapped.h"

#include "CommunProduits/base/ErreursSysteme.h"
#include "CommunProduits/base/Format.h"

#include <memory>

namespace qv {

namespace {

// The port's codes are those of the original platform: their texts are not errno's.
[[noreturn]] void DeclencherErreurPort(uint32_t ACode, const char* AApi) {
    const char* texte = ACode == plateforme::cCodePortFerme ? "Le port de terminaison est fermé."
                                                            : "Erreur du port de terminaison.";
    throw Exception(Formater(SErreurInterneSysteme, {ACode, texte, AApi}));
}

} // namespace

TSequenceurOperationsOverlapped::TSequenceurOperationsOverlapped() = default;

TSequenceurOperationsOverlapped::~TSequenceurOperationsOverlapped() {
    FPortTerminaison.Fermer();
    delete FParamCommandes;
}

void TSequenceurOperationsOverlapped::AttacherAPortTerminaison(const TAssociationPort& AAssocier) {
    if (const uint32_t code = AAssocier(FPortTerminaison))
        DeclencherErreurPort(code, "CreateIoCompletionPort");
}

void TSequenceurOperationsOverlapped::AjouterParamOperation(TParamOperationOverlapped* AOperation) {
    FDicParamOperations[AOperation->PtrOverlapped()] = AOperation;
}

void TSequenceurOperationsOverlapped::EnleverParamOperation(TParamOperationOverlapped* AOperation) {
    FDicParamOperations.erase(AOperation->PtrOverlapped());
}

void TSequenceurOperationsOverlapped::PourChaqueOperation(
    const std::function<void(TParamOperationOverlapped&)>& AAction) {
    for (auto& [ptr, op] : FDicParamOperations)
        AAction(*op);
}

void TSequenceurOperationsOverlapped::SignalerPtrOverlapped(plateforme::TOverlapped* APtrOverlapped) const {
    FPortTerminaison.Poster(0, 0, APtrOverlapped);
}

void TSequenceurOperationsOverlapped::SignalerParamOperation(TParamOperationOverlapped* AOperation) const {
    SignalerPtrOverlapped(AOperation->PtrOverlapped());
}

void TSequenceurOperationsOverlapped::SignalerCommandes() const {
    if (FParamCommandes)
        SignalerPtrOverlapped(FParamCommandes->PtrOverlapped());
}

void TSequenceurOperationsOverlapped::DetruireParamCommandes() {
    delete FParamCommandes;
    FParamCommandes = nullptr;
}

void TSequenceurOperationsOverlapped::SignalementInattendu(plateforme::TOverlapped*, uint32_t, uint32_t) {}

void TSequenceurOperationsOverlapped::TerminerOperation(TParamOperationOverlapped* AOperation, uint32_t ACodeErreur,
                                                        uint32_t ANbOctets) {
    // Out of the table before the handler, which may start operations of its own; freed after
    // it, even when it raises.
    EnleverParamOperation(AOperation);
    std::unique_ptr<TParamOperationOverlapped> liberation(AOperation);
    if (!AOperation->OperationAnnulee)
        AOperation->OperationTerminee(ACodeErreur, ANbOctets);
}

void TSequenceurOperationsOverlapped::Boucler() {
    const int64_t attente = FAttenteMax > 0 ? FAttenteMax : plateforme::cDelaiPortInfini;
    while (!FDicParamOperations.empty()) {
        TParamOperationOverlapped* nonEnCours = nullptr;
        for (auto& [ptr, op] : FDicParamOperations)
            if (op->CodeDebut != cCodeOperationEnCours) {
                nonEnCours = op;
                break;
            }
        plateforme::TPaquetTerminaison paquet;
        const uint32_t resultat = FPortTerminaison.Attendre(paquet, nonEnCours ? 0 : attente);
        if (resultat == 0) {
            auto it = FDicParamOperations.find(paquet.Overlapped);
            if (it != FDicParamOperations.end())
                TerminerOperation(it->second, paquet.Code, paquet.NbOctets);
            else if (FParamCommandes && paquet.Overlapped == FParamCommandes->PtrOverlapped())
                FParamCommandes->OperationTerminee(paquet.Code, paquet.NbOctets);
            else
                SignalementInattendu(paquet.Overlapped, paquet.Code, paquet.NbOctets);
            continue;
        }
        if (resultat != cCodeDelaiEcoule)
            DeclencherErreurPort(resultat, "GetQueuedCompletionStatus");
        if (nonEnCours)
            TerminerOperation(nonEnCours, nonEnCours->CodeDebut, nonEnCours->NbOctetsDebut);
        else if (FParamCommandes)
            FParamCommandes->OperationTerminee(cCodeDelaiEcoule, 0);
    }
}

} // namespace qv
