#pragma once
// Wait conditions of HTTP exchanges: a treatment that cannot answer at once attaches one to its
// exchange and returns; the main thread activates it on the next run of the step and runs the
// step again once it is finished (result come, cancelled or expired), then sends the answer.
// Main thread only.
#include "CommunProduits/base/Attente.h"
#include "CommunProduits/base/ObjetInterfacable.h"
#include "CommunProduits/communication/CallbacksStatutOperation.h"

#include <cstdint>
#include <string>

namespace qv {

class TEchangeServeurHttp;

// Delay of a condition created with a delay of 0 or below: five minutes.
inline constexpr int64_t cDelaiAttenteEchangeHttpDefaut = 300000;

struct IConditionAttenteEchangeServeurHttp : virtual IInterface {
    QV_INTERFACE("{2AD7E2BE-408A-4D60-9379-91E8FFC94C20}");
    // The wait is over: false until activated; then latched once cancelled, expired or no longer waiting.
    virtual bool EstTermine() = 0;
    // The awaited result has not come yet.
    virtual bool EstEnAttente() = 0;
    // The delay has passed (latched).
    virtual bool EstExpiree() = 0;
    virtual bool EstAnnulee() = 0;
    virtual void Annuler() = 0;
    // The exchange is ending (called by its TerminerTraitement).
    virtual void SignalerFinEchange() = 0;
    virtual bool EstActive() = 0;
    virtual void Activer() = 0;
};

class TConditionAttenteEchangeServeurHttp
    : public TImplemente<TObjetInterfacable, IConditionAttenteEchangeServeurHttp> {
public:
    // ADelai in ms; 0 or below: cDelaiAttenteEchangeHttpDefaut. ACompteur: the millisecond counter.
    explicit TConditionAttenteEchangeServeurHttp(int64_t ADelai,
                                                 TLectureCompteurMillisecondes ACompteur = LireCompteurMillisecondes);

    bool EstTermine() override;
    bool EstExpiree() override;
    bool EstAnnulee() override { return FAnnulee; }
    void Annuler() override { FAnnulee = true; }
    void SignalerFinEchange() override {}
    bool EstActive() override { return FActive; }
    void Activer() override { FActive = true; }
    int64_t Echeance() const noexcept { return FEcheance; }

protected:
    ~TConditionAttenteEchangeServeurHttp() override = default;
    // Latches the finished flag (a result that came before activation counts once activated).
    void MarquerTermine() noexcept { FTermine = true; }

private:
    TLectureCompteurMillisecondes FCompteur;
    bool FActive = false;
    bool FTermine = false;
    bool FExpiree = false;
    int64_t FEcheance;
    bool FAnnulee = false;
};

// A condition bound to its exchange: creating it attaches it, so a treatment only creates it.
class TConditionAttenteEchangeConnexionHttp : public TConditionAttenteEchangeServeurHttp {
public:
    TConditionAttenteEchangeConnexionHttp(TEchangeServeurHttp* AEchange, int64_t ADelai,
                                          TLectureCompteurMillisecondes ACompteur = LireCompteurMillisecondes);
    TEchangeServeurHttp* Echange() const noexcept { return FEchange; }

protected:
    ~TConditionAttenteEchangeConnexionHttp() override = default;

private:
    TEchangeServeurHttp* FEchange; // the exchange owns the condition through its counted reference
};

struct IConditionAttenteEchangeServeurHttpAvecResultat : ICallbackStatutOperation {
    QV_INTERFACE("{592F4468-CB35-41D6-8AC0-1A06C4738D94}");
    virtual bool EstUnSucces() = 0;
    virtual bool EstUnEchec() = 0;
    virtual int32_t CodeErreur() = 0;
    virtual std::string MessageErreur() = 0;
    virtual bool EstEchangeTermine() = 0;
};

// A condition that is also the status call-back of the operation it waits for.
class TCallbackCommeConditionAttenteHttp
    : public TImplemente<TConditionAttenteEchangeServeurHttp, IConditionAttenteEchangeServeurHttpAvecResultat,
                         ICallbackServiceAsynchrone> {
public:
    explicit TCallbackCommeConditionAttenteHttp(int64_t ADelai,
                                                TLectureCompteurMillisecondes ACompteur = LireCompteurMillisecondes);

    void SignalerSucces() override;
    void SignalerEchec(const std::string& AMessage) override;
    void SignalerCodeEchec(int32_t ACode, const std::string& AMessage) override;
    void SurFin(bool AInterrompu, const std::string& AMessage) override;
    void SignalerFinEchange() override;
    bool EstEnAttente() override { return FEnAttente; }
    bool EstUnSucces() override { return FSucces; }
    bool EstUnEchec() override { return FEchec; }
    int32_t CodeErreur() override { return FCodeErreur; }
    std::string MessageErreur() override { return FMessage; }
    bool EstEchangeTermine() override { return FEchangeTermine; }

protected:
    ~TCallbackCommeConditionAttenteHttp() override = default;

private:
    bool FEnAttente = true;
    bool FSucces = false;
    bool FEchec = false;
    bool FEchangeTermine = false;
    int32_t FCodeErreur = 0;
    std::string FMessage;
};

} // namespace qv
