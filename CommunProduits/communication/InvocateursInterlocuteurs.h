#pragma once
// Invokers of a peer: what a received proxy calls to reach the peer that owns the service. The
// service invoker sends ordinary calls to one remote peer and, unless the call is one-way, waits
// for the reply on the thread's wait object; the call-back invoker calls back the call-back object
// that a caller passed as parameter; the notification invoker sends one-way calls to every
// identifier the peer stands for. A connection's factory makes the first two.
#include "CommunProduits/base/Attente.h"
#include "CommunProduits/communication/Interlocuteurs.h"

namespace qv {

struct IGestionAttenteMaxInterlocuteur;

inline constexpr const char* SAttenteInterrompue = "L'attente a été interrompue avant d'obtenir une réponse.";

// Added to every call-back (no reply; a call-back invocation).
inline constexpr uint32_t AutorisationsCallback = aiSansReponse | aiRoutageSilencieux;
// Added to every notification (notification; silent routing).
inline constexpr uint32_t AutorisationsNotification = aiNotification | aiRoutageSilencieux;
// The role bits of the notification invokers the system makes.
inline constexpr uint32_t TypeDeClientNotification = 256;

class TInvocateurInterlocuteur : public TImplemente<TObjetInterfacable, IInvocateurService> {
public:
    uint32_t GetTypeDeClient() override { return FTypeDeClient; }
    bool GetSansReponse() override { return FSansReponse; }
    IContexteSerialisation* GetContexteSerialisation() override { return FInterlocuteur->GetContexteSerialisation(); }
    TInterlocuteur& GetInterlocuteur() const noexcept { return *FInterlocuteur; }

protected:
    TInvocateurInterlocuteur(TInterlocuteur& AInterlocuteur, uint32_t ATypeDeClient, bool ASansReponse)
        : TImplemente(true), FInterlocuteur(&AInterlocuteur), FTypeDeClient(ATypeDeClient), FSansReponse(ASansReponse) {}
    ~TInvocateurInterlocuteur() override = default;

    TRef<TInterlocuteur> FInterlocuteur;
    uint32_t FTypeDeClient;
    bool FSansReponse;
};

// Ordinary calls to the peer AIdCible. A synchronous call registers a reply subscriber with the
// peer's pending replies and waits on AAttente until the reply, an exception or the end of the
// exchange; with AAttenteMax the wait is also bounded by it.
class TInvocateurServiceInterlocuteur : public TInvocateurInterlocuteur {
public:
    TInvocateurServiceInterlocuteur(TInterlocuteur& AInterlocuteur, uint32_t ATypeDeClient, const TGuid& AIdCible,
                                    IAttente* AAttente, IGestionAttenteMaxInterlocuteur* AAttenteMax = nullptr);
    // AAsynchrone: sent without a reply number, the result is empty.
    std::vector<uint8_t> Invoquer(const TGuid& AGuidService, int32_t AIndiceMethode, std::vector<uint8_t> AParametres,
                                  uint32_t AAutorisations, bool AAsynchrone) override;
    const TGuid& GetIdCible() const noexcept { return FIdCible; }

protected:
    ~TInvocateurServiceInterlocuteur() override;

private:
    TGuid FIdCible;
    TRef<IAttente> FAttente;
    TRef<IGestionAttenteMaxInterlocuteur> FAttenteMax;
};

// Calls back, under exchange AIdEchange, the call-back object of peer AIdCible. Its destruction
// ends that exchange on the other side, unless the target's image identifier has gone.
class TInvocateurCallbackInterlocuteur : public TInvocateurInterlocuteur {
public:
    TInvocateurCallbackInterlocuteur(TInterlocuteur& AInterlocuteur, uint32_t ATypeDeClient, const TGuid& AIdCible,
                                     int32_t AIdEchange, uint32_t AAutorisations);
    // Always empty; nothing is sent once the target is gone.
    std::vector<uint8_t> Invoquer(const TGuid& AGuidService, int32_t AIndiceMethode, std::vector<uint8_t> AParametres,
                                  uint32_t AAutorisations, bool AAsynchrone) override;
    bool CibleDisparue() const noexcept { return FCibleDisparue; }
    uint32_t GetAutorisations() const noexcept { return FAutorisations; }

protected:
    ~TInvocateurCallbackInterlocuteur() override;

private:
    class TAbonne;
    TGuid FIdCible;
    int32_t FIdEchange;
    uint32_t FAutorisations;
    bool FCibleDisparue = false;
    TRef<IAbonneInterlocuteur> FAbonne;
};

// One-way calls to every image identifier of the peer that the peer lets notifications go to.
class TInvocateurNotificationInterlocuteur : public TInvocateurInterlocuteur {
public:
    TInvocateurNotificationInterlocuteur(TInterlocuteur& AInterlocuteur, uint32_t ATypeDeClient)
        : TInvocateurInterlocuteur(AInterlocuteur, ATypeDeClient, true) {}
    // Under 0x2000 the peer's notification target is reset afterwards, however the sending ends.
    std::vector<uint8_t> Invoquer(const TGuid& AGuidService, int32_t AIndiceMethode, std::vector<uint8_t> AParametres,
                                  uint32_t AAutorisations, bool AAsynchrone) override;

protected:
    ~TInvocateurNotificationInterlocuteur() override = default;
};

// The wait of one synchronous call: the end condition of the wait object and the subscriber of
// the reply number.
class TAbonneReponseServiceInvocableSynchrone
    : public TImplemente<TObjetInterfacable, IAbonneReponseServiceInvocable, IConditionFinDAttente> {
public:
    // AInterruptible: an early end asked by the wait object (the application stopping) ends it.
    explicit TAbonneReponseServiceInvocableSynchrone(bool AInterruptible) : TImplemente(true), FInterruptible(AInterruptible) {}

    void SurReponse(int32_t AIndiceMethode, IContexteSerialisation* AContexteSerialisation,
                    std::span<const uint8_t> AParametres, uint32_t AAutorisations) override;
    void SurException(std::unique_ptr<Exception> AException) override;
    void SurFin(bool AInterrompu, const std::string& AMessage) override;
    bool EstAtteinte(bool AArretEnCours, bool AVerificationDemandee) override;

    // Waits on AAttente (ADelaiMaxAvantVerif: the longest block between two checks, 0 none), then
    // raises what ended the call or returns the reply's bytes.
    std::vector<uint8_t> Attendre(IAttente& AAttente, int64_t ADelaiMaxAvantVerif);
    bool EstFini() const noexcept { return FFini; }
    bool EstInterrompu() const noexcept { return FInterrompu; }

protected:
    ~TAbonneReponseServiceInvocableSynchrone() override = default;

private:
    bool FInterruptible;
    std::vector<uint8_t> FReponse;
    std::unique_ptr<Exception> FException;
    bool FInterrompu = false;
    bool FFini = false;
};

struct IFabriqueInvocateursInterlocuteurs : virtual IInterface {
    QV_INTERFACE("{D1558057-22F9-4E24-86F7-BAFECF3197DF}");
    // AIdEchangeCallback != 0: a call-back invoker; otherwise a service invoker.
    virtual TRef<IInvocateurService> CreerInvocateur(TInterlocuteur& AInterlocuteur, const TGuid& AIdCible,
                                                     int32_t AIdEchangeCallback, uint32_t AAutorisations) = 0;
};

class TFabriqueInvocateursInterlocuteurs : public TImplemente<TObjetInterfacable, IFabriqueInvocateursInterlocuteurs> {
public:
    // ATypeDeClient: the role bits of this side (32 or 2048 in the system).
    TFabriqueInvocateursInterlocuteurs(uint32_t ATypeDeClient, IAttente* AAttente,
                                       IGestionAttenteMaxInterlocuteur* AAttenteMax = nullptr);
    TRef<IInvocateurService> CreerInvocateur(TInterlocuteur& AInterlocuteur, const TGuid& AIdCible,
                                             int32_t AIdEchangeCallback, uint32_t AAutorisations) override;

protected:
    ~TFabriqueInvocateursInterlocuteurs() override;

private:
    uint32_t FTypeDeClient;
    TRef<IAttente> FAttente;
    TRef<IGestionAttenteMaxInterlocuteur> FAttenteMax;
};

TRef<IInvocateurService> CreerInvocateurNotification(TInterlocuteur& AInterlocuteur,
                                                     uint32_t ATypeDeClient = TypeDeClientNotification);

} // namespace qv
