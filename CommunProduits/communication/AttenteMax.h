#pragma once
// Maximum waits: the exchanges a peer waits for are registered while they wait; past the limit
// every registered exchange is interrupted with EInterruptionAttenteReponse. The check runs at the
// idle passes of the waiting loop (Verifier).
#include "CommunProduits/communication/Interlocuteurs.h"

#include <vector>

namespace qv {

inline constexpr const char* SInterruptionEnCours = "Interruption en cours.";
inline constexpr const char* SDureeMaximaleDepassee = "La durée d'exécution maximale est dépassée.";

struct IGestionAttenteMaxInterlocuteur : virtual IInterface {
    QV_INTERFACE("{60D12B3A-2F24-4351-99B0-8F4A5354A189}");
    // Exception SInterruptionEnCours while the registered exchanges are being interrupted.
    virtual void AjouterEchange(TInterlocuteur* AInterlocuteur, const TGuid& AIdSource, const TGuid& AIdCible,
                                int32_t AIdEchange, uint32_t AAutorisations) = 0;
    virtual void RetirerEchange(TInterlocuteur* AInterlocuteur, int32_t AIdEchange) = 0;
    // One check.
    virtual void Verifier() = 0;
};

class TGestionAttenteMaxInterlocuteur : public TImplemente<TObjetInterfacable, IGestionAttenteMaxInterlocuteur> {
public:
    TGestionAttenteMaxInterlocuteur() : TImplemente(true) {}
    void AjouterEchange(TInterlocuteur* AInterlocuteur, const TGuid& AIdSource, const TGuid& AIdCible,
                        int32_t AIdEchange, uint32_t AAutorisations) override;
    void RetirerEchange(TInterlocuteur* AInterlocuteur, int32_t AIdEchange) override;
    // Interrupts every registered exchange, in registration order, once.
    void InterrompreEchanges(const std::string& AMessage);
    bool EstActif() const noexcept { return FActif; }

protected:
    ~TGestionAttenteMaxInterlocuteur() override = default;
    virtual void Demarrer() { FActif = true; }
    virtual void Arreter() {
        FInterruptionEnCours = false;
        FActif = false;
    }

private:
    struct TEchange {
        TRef<TInterlocuteur> Interlocuteur;
        TGuid IdSource, IdCible;
        int32_t IdEchange;
        uint32_t Autorisations;
    };
    std::vector<TEchange> FEchanges;
    bool FInterruptionEnCours = false;
    bool FActif = false;
};

// The limit: ADureeMs from the first registered exchange until the list empties (0: none). The
// program takes it from the option "DelaiAttenteMax" of the peers' options (300000 by default).
class TTimeoutInterlocuteur : public TGestionAttenteMaxInterlocuteur {
public:
    static constexpr int32_t DelaiAttenteMaxParDefaut = 300000;
    explicit TTimeoutInterlocuteur(int32_t ADureeMs = DelaiAttenteMaxParDefaut) : FDuree(ADureeMs) {}
    void Verifier() override;

protected:
    void Demarrer() override;

private:
    int32_t FDuree;
    int64_t FEcheance = INT64_MAX;
};

} // namespace qv
