#pragma once
// The external files of a data base (documents stored apart from its tables) as the web edition
// publishes them: the published-files manager keeps its dictionary in step with the external-file
// table while the base is loaded.
#include "CommunProduits/data/BaseXi.h"
#include "CommunProduits/data/NotificationsBaseXi.h"
#include "CommunProduits/data/XiClientServeur.h"
#include "CommunProduits/data/ZezBase.h"
#include "web-server/core/TraitementRequeteHttpFichier.h"
#include "web-server/project/FichiersExternesResultats.h"
#include "web-server/project/FichiersExternesTable.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qv {

class TGestionnaireFichiersPubliesPontrel : public TGestionnaireFichiersPubliesServeurHttp {
public:
    // AStopperSynchronisationAvantLectureDonnees: withdraw every external file when the base is
    // about to read its data (otherwise only when it closes).
    explicit TGestionnaireFichiersPubliesPontrel(bool AStopperSynchronisationAvantLectureDonnees);
    // Leaves the base and its table (not owned) without a subscription to this manager.
    ~TGestionnaireFichiersPubliesPontrel() override;
    TGestionnaireFichiersPubliesPontrel(const TGestionnaireFichiersPubliesPontrel&) = delete;
    TGestionnaireFichiersPubliesPontrel& operator=(const TGestionnaireFichiersPubliesPontrel&) = delete;

    // The path without "/FichiersExternes", "\" made "/", lower case (the user locale's rules),
    // one leading "/" dropped.
    std::string TransformerUrl(const std::string& aUrl) const override;

    // Records the base and its external-file table and follows their changes and events.
    void AffecterBase(TZezBase* AZezBase);
    // Nothing for a number without article. EListError "Doublons non autorisés" when another file
    // is published under the same public path.
    void AjouterFichierExterne(uint32_t aNumFichierExterne);
    void EnleverFichierExterne(uint32_t aNumFichierExterne);
    size_t GetNbrFichiersExternes() const noexcept { return FFichiers.size(); }
    // Null when nothing, or something other than an external file, is published under its path.
    TRef<TInfosPublicationFichierExterne> GetInfosPublicationFichierExterne(uint32_t aNumFichierExterne) const;
    void OnChangeFichiersExternes(const TypeOperationXi& AOperation);

private:
    static void SurEvenementBase(void* AObjet, TZezBase* ABase, TypeEvenementZezBase AEvenement);
    void EvenementBase(TZezBase* ABase, TypeEvenementZezBase AEvenement);
    void DemarrerSynchronisation();
    void StopperSynchronisation();
    void Detacher();
    void Tracer(const std::string& ALigne);

    bool FStopperSynchronisationAvantLectureDonnees;
    TZezBase* FZezBase = nullptr;
    TXiFichierExterne* FTableFichierExterne = nullptr;
};

} // namespace qv
