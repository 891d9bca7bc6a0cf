#pragma once
// A single-threaded loop over one completion port. Every asynchronous operation it starts is an
// object derived from TParamOperationOverlapped, entered in the loop's table (by the address of
// its block) just before the call that starts it, and freed right after its completion handler.
// Other threads reach the loop only by posting a packet (SignalerPtrOverlapped, SignalerCommandes).
#include "CommunProduits/base/Exceptions.h"

#include "platform/port/Port.h"

#include <cstdint>
#include <functional>
#include <unordered_map>

namespace qv {

// Codes of the completions the loop itself deals with.
inline constexpr uint32_t cCodeOperationEnCours = 997;
inline constexpr uint32_t cCodeDelaiEcoule = 258;

class TParamOperationOverlapped {
public:
    TParamOperationOverlapped() : FPtrOverlapped(&FOverlapped) {}
    virtual ~TParamOperationOverlapped() = default;
    TParamOperationOverlapped(const TParamOperationOverlapped&) = delete;
    TParamOperationOverlapped& operator=(const TParamOperationOverlapped&) = delete;

    // The completion: the error code (0 when it succeeded) and the byte count.
    virtual void OperationTerminee(uint32_t ACodeErreur, uint32_t ANbOctets) = 0;

    plateforme::TOverlapped* PtrOverlapped() const noexcept { return FPtrOverlapped; }
    // What the starting call answered: 0 done at once, 997 pending, other codes failed at start.
    uint32_t CodeDebut = 0;
    uint32_t NbOctetsDebut = 0;
    // The completion is consumed without calling the handler.
    bool OperationAnnulee = false;

private:
    plateforme::TOverlapped FOverlapped;
    plateforme::TOverlapped* const FPtrOverlapped;
};

class TSequenceurOperationsOverlapped {
public:
    // Associates a platform handle with the port; returns 0 or an error code.
    using TAssociationPort = std::function<uint32_t(const plateforme::TPortTerminaison&)>;

    TSequenceurOperationsOverlapped();
    virtual ~TSequenceurOperationsOverlapped();
    TSequenceurOperationsOverlapped(const TSequenceurOperationsOverlapped&) = delete;
    TSequenceurOperationsOverlapped& operator=(const TSequenceurOperationsOverlapped&) = delete;

    const plateforme::TPortTerminaison& PortTerminaison() const noexcept { return FPortTerminaison; }
    // Raises "Erreur interne (CreateIoCompletionPort, ...)" when the association fails.
    void AttacherAPortTerminaison(const TAssociationPort& AAssocier);
    void AjouterParamOperation(TParamOperationOverlapped* AOperation);
    void EnleverParamOperation(TParamOperationOverlapped* AOperation);
    size_t NbOperationsEnCours() const noexcept { return FDicParamOperations.size(); }
    // Visits the pending operations (the stop protocol marks them cancelled).
    void PourChaqueOperation(const std::function<void(TParamOperationOverlapped&)>& AAction);

    // --- Any thread ----------------------------------------------------------------------------
    // The loop completes the operation of that block with code 0 and 0 bytes.
    void SignalerPtrOverlapped(plateforme::TOverlapped* APtrOverlapped) const;
    void SignalerParamOperation(TParamOperationOverlapped* AOperation) const;
    // Wakes the loop to run the command operation's handler.
    void SignalerCommandes() const;

    // The command operation: never in the table, never started; owned once assigned.
    TParamOperationOverlapped* ParamCommandes() const noexcept { return FParamCommandes; }
    void SetParamCommandes(TParamOperationOverlapped* AParam) noexcept { FParamCommandes = AParam; }
    void DetruireParamCommandes();
    // Longest wait of one iteration in ms; 0 or below: no limit.
    void SetAttenteMax(int64_t AAttenteMax) noexcept { FAttenteMax = AAttenteMax; }
    int64_t AttenteMax() const noexcept { return FAttenteMax; }

    // Runs until no operation is pending.
    void Boucler();

protected:
    // A packet whose block is neither pending nor the command operation's.
    virtual void SignalementInattendu(plateforme::TOverlapped* APtrOverlapped, uint32_t ACodeErreur,
                                      uint32_t ANbOctets);

private:
    void TerminerOperation(TParamOperationOverlapped* AOperation, uint32_t ACodeErreur, uint32_t ANbOctets);

    plateforme::TPortTerminaison FPortTerminaison;
    TParamOperationOverlapped* FParamCommandes = nullptr;
    int64_t FAttenteMax = 0;
    std::unordered_map<plateforme::TOverlapped*, TParamOperationOverlapped*> FDicParamOperations;
};

} // namespace qv
