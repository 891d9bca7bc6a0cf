#pragma once
// Status call-backs of asynchronous operations: an operation reports success, failure with a
// message, or failure with a code and a message. TCallbackAvecAttente records the outcome and lets
// the calling thread wait for it with a deadline, a wait window shown after two seconds, the
// user's cancel and the application's stop; TCallbackMultiple waits for several at once.
//
// Failure codes given here: 1 failure without a code, 2 the exchange ended without a status,
// 3 the application is stopping, 4 interrupted by the user, 5 time-out.
#include "CommunProduits/base/Attente.h"
#include "CommunProduits/base/ObjetInterfacable.h"
#include "CommunProduits/base/Progression.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qv {

inline constexpr int32_t cCodeEchecSansCode = 1;
inline constexpr int32_t cCodeEchecFinSansStatut = 2;
inline constexpr int32_t cCodeEchecArretApplication = 3;
inline constexpr int32_t cCodeEchecInterruptionUtilisateur = 4;
inline constexpr int32_t cCodeEchecDelaiDepasse = 5;

inline constexpr const char* SInterrompuParUtilisateur = "Interrompu par l'utilisateur";
inline constexpr const char* SDelaiAttenteDepasse = "Délai d'attente dépassé";
// Delay after which a wait shows its window.
inline constexpr int64_t cDelaiAffichageFenetreAttente = 2000;

struct ICallbackStatutOperation : virtual IInterface {
    QV_INTERFACE("{C438C2A5-8DCD-4178-A0A9-3812DA9AC11D}");
    virtual void SignalerSucces() = 0;
    virtual void SignalerEchec(const std::string& AErreur) = 0;
    virtual void SignalerCodeEchec(int32_t ACode, const std::string& AErreur) = 0;
};

struct ICallbackStatutOperationResult : ICallbackStatutOperation {
    QV_INTERFACE("{12E140B1-F832-48E4-B7B7-680E1874052A}");
    virtual bool EstUnSucces() = 0;
    virtual bool EstUnEchec() = 0;
    virtual bool EstFait() = 0;
    virtual std::string Erreur() = 0;
    virtual int32_t CodeErreur() = 0;
    // Waits on AAttente until the status is known, at most ADelai ms, showing AProgression (may be
    // null) after two seconds; raises Exception with the failure's message when it failed.
    virtual void Attendre(IAttente* AAttente, IProgression* AProgression, int64_t ADelai) = 0;
};

// The asynchronous exchange the object was given to has ended.
struct ICallbackServiceAsynchrone : virtual IInterface {
    QV_INTERFACE("{76E94CC4-7B56-4BDF-B658-983786818A35}");
    virtual void SurFin(bool AInterrompu, const std::string& AMessage) = 0;
};

// Failure procedure of TCallbackAvecAttenteEtProcedures.
using TProcEchecCallback = std::function<void(int32_t ACode, const std::string& AErreur)>;
using TProcSuccesCallback = std::function<void()>;

class TCallbackAvecAttente
    : public TImplemente<TObjetInterfacable, ICallbackStatutOperationResult, ICallbackServiceAsynchrone,
                         IConditionFinDAttente> {
public:
    // ACompteur: the millisecond counter (tests drive their own).
    explicit TCallbackAvecAttente(TLectureCompteurMillisecondes ACompteur = LireCompteurMillisecondes);

    void SignalerSucces() override;
    void SignalerEchec(const std::string& AErreur) override;
    void SignalerCodeEchec(int32_t ACode, const std::string& AErreur) override;
    bool EstUnSucces() override { return FEstUnSucces; }
    bool EstUnEchec() override { return FEstUnEchec; }
    bool EstFait() override { return FEstFait; }
    std::string Erreur() override { return FErreur; }
    int32_t CodeErreur() override { return FCodeErreur; }
    void Attendre(IAttente* AAttente, IProgression* AProgression, int64_t ADelai) override;
    void SurFin(bool AInterrompu, const std::string& AMessage) override;
    // The end condition asked by the waiter.
    bool EstAtteinte(bool AArretEnCours, bool AVerificationDemandee) override;

    // Sets the deadline and window time as Attendre does, without waiting (callers that drive
    // the condition themselves).
    void PreparerAttente(IProgression* AProgression, int64_t ADelai);

protected:
    ~TCallbackAvecAttente() override = default;

private:
    TLectureCompteurMillisecondes FCompteur;
    int64_t FEcheance = 0;
    int64_t FHeureFenetre = 0;
    TRef<IProgression> FProgression;
    bool FEstUnSucces = false;
    bool FEstUnEchec = false;
    bool FEstFait = false;
    int32_t FCodeErreur = 0;
    std::string FErreur;
};

// Passes every status on to a wrapped call-back as well.
class TCallbackEncapsulant : public TCallbackAvecAttente {
public:
    TCallbackEncapsulant(TRef<ICallbackStatutOperation> ACallback,
                         TLectureCompteurMillisecondes ACompteur = LireCompteurMillisecondes);
    void SignalerSucces() override;
    void SignalerEchec(const std::string& AErreur) override;
    void SignalerCodeEchec(int32_t ACode, const std::string& AErreur) override;

protected:
    ~TCallbackEncapsulant() override = default;

private:
    TRef<ICallbackStatutOperation> FCallback;
};

class TCallbackAvecAttenteEtProcedures : public TCallbackAvecAttente {
public:
    TCallbackAvecAttenteEtProcedures(TProcEchecCallback AProcEchec, TProcSuccesCallback AProcSucces,
                                     TLectureCompteurMillisecondes ACompteur = LireCompteurMillisecondes);
    void SignalerSucces() override;
    void SignalerCodeEchec(int32_t ACode, const std::string& AErreur) override;

protected:
    ~TCallbackAvecAttenteEtProcedures() override = default;

private:
    TProcEchecCallback FProcEchec;
    TProcSuccesCallback FProcSucces;
};

TRef<ICallbackStatutOperationResult> CreerCallbackAvecProcedures(TProcEchecCallback AProcEchec,
                                                                 TProcSuccesCallback AProcSucces);
TRef<ICallbackStatutOperationResult> CreerCallbackEncapsulant(TRef<ICallbackStatutOperation> ACallback);

// Waits for several call-backs: over when all are done; on stop, cancel or time-out every one not
// yet done fails with the matching code.
class TCallbackMultiple : public TImplemente<TObjetInterfacable, IConditionFinDAttente> {
public:
    // ADelai: the time each Ajouter gives from now; AProgression may be null.
    TCallbackMultiple(int64_t ADelai, TRef<IProgression> AProgression = nullptr,
                      TLectureCompteurMillisecondes ACompteur = LireCompteurMillisecondes);
    void Ajouter(TRef<ICallbackStatutOperationResult> ACallback);
    const std::vector<TRef<ICallbackStatutOperationResult>>& Callbacks() const noexcept { return FCallbacks; }
    void SignalerEchecATous(int32_t ACode, const std::string& AErreur);
    bool EstAtteinte(bool AArretEnCours, bool AVerificationDemandee) override;

protected:
    ~TCallbackMultiple() override = default;

private:
    TLectureCompteurMillisecondes FCompteur;
    int64_t FEcheance = 0;
    int64_t FHeureFenetre = 0;
    int64_t FDelai;
    TRef<IProgression> FProgression;
    bool FFait = false;
    std::vector<TRef<ICallbackStatutOperationResult>> FCallbacks;
};

} // namespace qv
