#pragma once
// The server's own state machine: it waits for the data server (trying the link again at the
// configured period), waits for the base the link brings, publishes the spaces once the base is
// there when automatic publication is on, and goes back to waiting when the base goes. Each step
// runs on the main thread from the application loop's timer.
#include "CommunProduits/base/ApplicationBoucle.h"
#include "CommunProduits/base/Journaux.h"
#include "Halvane/application/ParametresHalvane.h"
#include "web-server/core/ServeurHttp.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace qv {

enum TypeEtatServeurHalvane : uint8_t {
    esh_Arrete = 0,
    esh_AttenteServeurDonnees = 1, // the link is down: tried again at each period
    esh_AttenteBase = 2,           // the link is up, no base yet
    esh_BaseChargee = 3,           // the base is there, the spaces are not published
    esh_Publie = 4,
};

const char* NomEtatServeurHalvane(TypeEtatServeurHalvane AEtat) noexcept;

inline constexpr const char* STentativeServeurDonnees = "Serveur de données %s:%d injoignable, nouvel essai dans %d ms";
inline constexpr const char* SPassageEtatServeur = "Passage de %s à %s";
inline constexpr const char* SEchecPublicationAutomatique = "Publication automatique impossible : %s";

class TMachineEtatsServeurHalvane {
public:
    struct TLiens {
        // One attempt of the data-server link: True while it is up. Without it the link is down.
        std::function<bool()> Connecter;
        // Whether the base is loaded.
        std::function<bool()> BaseChargee;
    };

    // The publication and the journal outlive the machine.
    TMachineEtatsServeurHalvane(TRef<IGestionPublicationServeurHttpEspaces> APublication, TRef<ICustomJournal> AJournal,
                                TypeParametresConnexionServeur AParametres, TLiens ALiens);
    ~TMachineEtatsServeurHalvane();
    TMachineEtatsServeurHalvane(const TMachineEtatsServeurHalvane&) = delete;
    TMachineEtatsServeurHalvane& operator=(const TMachineEtatsServeurHalvane&) = delete;

    // The first step at once, then one per period of the loop's timer (none without a loop: the
    // caller steps). With automatic publication on, the publication is asked once at start
    // whatever the base, so that a server without its base says why its spaces are not published.
    void Demarrer();
    void Arreter();
    // One step; never raises.
    void Pas();
    TypeEtatServeurHalvane Etat() const noexcept { return FEtat; }
    uint32_t NombreTentatives() const noexcept { return FTentatives; }

private:
    void Passer(TypeEtatServeurHalvane AEtat);
    void Tracer(const std::string& ATexte);
    bool TenterPublication();

    TRef<IGestionPublicationServeurHttpEspaces> FPublication;
    TRef<ICustomJournal> FJournal;
    TypeParametresConnexionServeur FParametres;
    TLiens FLiens;
    TypeEtatServeurHalvane FEtat = esh_Arrete;
    uint32_t FTentatives = 0;
    std::unique_ptr<IMinuterieApplication> FMinuterie;
};

} // namespace qv
