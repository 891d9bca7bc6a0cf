#pragma once
// Maximum waits: the exchanges a peer waits for are registered while they wait; past the limit
// every registered exchange is interrupted with EInterruptionAttenteReponse. The check is an idle
// service of the application, active while at least one exchange is registered: it runs from the
// idle passes of the waiting thread's wait object.
#include "CommunProduits/base/ServicesApplication.h"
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
};

struct IInfoEchangeInterlocuteur : virtual IInterface {
    QV_INTERFACE("{B587C50D-9D46-4CF5-85AA-19390BD7B5AA}");
    virtual TInterlocuteur* GetInterlocuteur() = 0;
    virtual int32_t GetIdEchange() = 0;
    // The peer's InterrompreAttente for this exchange.
    virtual void Interrompre(const std::string& AMessage) = 0;
};

class TGestionAttenteMaxInterlocuteur : public TImplemente<TObjetInterfacable, IGestionAttenteMaxInterlocuteur> {
public:
    // Registers the checking service with the application's idle services, inactive.
    TGestionAttenteMaxInterlocuteur();
    void AjouterEchange(TInterlocuteur* AInterlocuteur, const TGuid& AIdSource, const TGuid& AIdCible,
                        int32_t AIdEchange, uint32_t AAutorisations) override;
    void RetirerEchange(TInterlocuteur* AInterlocuteur, int32_t AIdEchange) override;
    // Interrupts every registered exchange, in registration order, once.
    void InterrompreEchanges(const std::string& AMessage);
    // One check at an idle pass.
    virtual void Verifier() = 0;
    IServiceVantrel& GetService() const noexcept { return *FService; }
    size_t NombreEchanges() const noexcept { return FEchanges.size(); }

protected:
    // Takes the checking service out of the application's services.
    ~TGestionAttenteMaxInterlocuteur() override;
    // First exchange registered / last one removed.
    virtual void Demarrer();
    virtual void Arreter();

private:
    std::vector<TRef<IInfoEchangeInterlocuteur>> FEchanges;
    TRef<IServiceVantrel> FService;
    bool FInterruptionEnCours = false;
};

// The limit: a duration from the first registered exchange until the list empties (0: none),
// taken from the option DelaiAttenteMax of the peers' library options.
class TTimeoutInterlocuteur : public TGestionAttenteMaxInterlocuteur {
public:
    TTimeoutInterlocuteur();
    void Verifier() override;
    int32_t GetDuree() const noexcept { return FDuree; }
    // For tests: the counter the deadline is measured against.
    void DefinirCompteur(TLectureCompteurMillisecondes ACompteur) noexcept { FCompteur = ACompteur; }

protected:
    ~TTimeoutInterlocuteur() override = default;
    void Demarrer() override;

private:
    int32_t FDuree;
    int64_t FEcheance = INT64_MAX;
    TLectureCompteurMillisecondes FCompteur = &LireCompteurMillisecondes;
};

} // namespace qv
