#pragma once
// The external files of a data base (documents stored apart from its tables) as the web edition
// publishes them: the table that lists them, their publication information, and the published-
// files manager that keeps its dictionary in step with that table while the base is loaded.
#include "CommunProduits/data/BaseXi.h"
#include "CommunProduits/data/NotificationsBaseXi.h"
#include "CommunProduits/data/XiClientServeur.h"
#include "CommunProduits/data/ZezBase.h"
#include "web-server/core/TraitementRequeteHttpFichier.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qv {

struct TypeFichierExterne {
    uint32_t Ident = 0;
    int32_t Genre = 0;
    // Relative path of the stored file.
    std::string Chemin;
    std::vector<uint8_t> Checksum;
};
QV_CHAMPS(TypeFichierExterne, QV_CHAMP(Ident), QV_CHAMP(Genre), QV_CHAMP(Chemin), QV_CHAMP(Checksum));

class TXiFichierExterne : public TXiClientServeur_ {
    QV_CLASSE_XI(TXiFichierExterne, TXiClientServeur_)
public:
    TXiFichierExterne() : TXiClientServeur_(DescripteurArticle<TypeFichierExterne>()) {}
    // Empty when the article does not exist.
    std::string GetChemin(uint32_t ANumero) const;
    std::vector<uint8_t> GetChecksum(uint32_t ANumero) const;
    // The kinds present, in increasing order.
    std::vector<int32_t> GetListeGenres() const;
    std::vector<uint32_t> GetNumerosDuGenre(int32_t AGenre) const;
};

// A published external file: the published-file information plus its article number.
class TInfosPublicationFichierExterne : public TInfosPublicationFichierServeurHttp {
public:
    TInfosPublicationFichierExterne(uint32_t ANumero, const std::string& AChemin, const std::string& AUrl,
                                    std::vector<uint8_t> AChecksum);
    uint32_t Numero() const noexcept { return FNumero; }
    const std::vector<uint8_t>& Checksum() const noexcept { return FChecksum; }

private:
    uint32_t FNumero;
    std::vector<uint8_t> FChecksum;
};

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
