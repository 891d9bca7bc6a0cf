#pragma once
// The server's local copies of the external files of one base, kept in step with the data server:
// once the base is loaded, every file of the kinds kept locally is checked against its record, and
// the missing or stale ones are downloaded one at a time in 64 KiB pieces; afterwards the changes of
// the external-file table (creations, new contents, new paths, deletions) are followed. A timer of
// one second on the main thread drives the work; nothing locks.
//
//   new TGestionnaireCacheFichiersExternes(&zezBase, &baseXi);   // the base owns and frees it
//   zezBase.DeclencherEvenement(evt_ChargementBaseChange);         // loaded: starts
#include "CommunProduits/base/Attente.h"
#include "CommunProduits/base/JournalEvenements.h"
#include "CommunProduits/base/TachesPlanifiees.h"
#include "CommunProduits/data/BaseXi.h"
#include "CommunProduits/data/ZezBase.h"
#include "web-server/project/FichiersExternesCache.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qv {

inline constexpr int64_t CIntervalleCacheFichiersExternes = 1000;
// To-do entries analysed per turn.
inline constexpr int32_t CNombreAnalysesParTour = 10;

class TGestionnaireCacheFichiersExternes {
public:
    // Registers itself among the base's objects, which frees it. Idle until the stored base reports
    // that it is loaded.
    TGestionnaireCacheFichiersExternes(TZezBase* AZezBase, TBaseXi* ABaseXi,
                                       TLectureCompteurMillisecondes ACompteur = LireCompteurMillisecondes,
                                       TLectureDateHeure AMaintenant = DateHeureLocaleCourante);
    ~TGestionnaireCacheFichiersExternes();
    TGestionnaireCacheFichiersExternes(const TGestionnaireCacheFichiersExternes&) = delete;
    TGestionnaireCacheFichiersExternes& operator=(const TGestionnaireCacheFichiersExternes&) = delete;

    // Traces, category "TRACE"; none without journal. Taken at the next start.
    void SetJournal(TRef<IAdminJournalEvenement> AJournal) { FJournalAUtiliser = std::move(AJournal); }
    // Whether the data server can be asked now (its peer connected, the server not held in temporary
    // consultation). By default: the stored base has a peer.
    std::function<bool()> ServeurDonneesDisponible;

    // Rebuilds the download and queues every file of the kinds kept locally for analysis.
    void Demarrer(const std::string& ANomBase);
    // One turn: one step of the download, then up to 10 analyses.
    void ExecuterTacheDeFond();
    // Nothing for a file without entry. 2: a browser waits for it; 1: listed for download.
    void RendrePrioritaireTelechargementFichierExterne(uint32_t ANumeroFichierExterne, uint32_t APriorite);
    // A reply of the data server for download AIdTelechargement; an older download's is ignored.
    void SurReceptionTelechargement(uint32_t AIdTelechargement, const std::vector<uint8_t>& ADonnees,
                                    TypeCompteRenduActionFichierExterne ACompteRendu);

    bool Actif() const noexcept { return FActif; }
    bool MinuterieActive() const noexcept { return FMinuterieActive; }
    uint32_t IdTelechargement() const noexcept { return FIdTelechargement; }
    TTableInfosFichierATraiter& TableInfosFichierCache() noexcept { return *FTableInfosFichierCache; }
    // None before the first start.
    TGestionnaireTelechargementFichierExterne* GestionnaireTelechargement() noexcept { return FGestionnaireTelechargement.get(); }

private:
    class TMinuterie;

    void ActiverMinuterie(bool AActive);
    void Tracer(const std::string& ATexte, int32_t ANiveau = 0);
    std::string Chemin(uint32_t ANumeroFichierExterne);
    void EtapeTelechargement();
    void CommencerTelechargementSuivant();
    void Stocker();
    void Analyser(uint32_t ANumeroArticle);
    void ResetSiSurFichier(uint32_t ANumeroFichierExterne);
    void SurChangementFichiersExternes(const TypeOperationXi& AOperation);
    static void SurEvenementBase(void* AObjet, TZezBase* ABase, TypeEvenementZezBase AEvenement);

    TZezBase* FZezBase;
    TBaseXi* FBaseXi;
    TXiFichierExterne* FTableFichierExterne;
    TLectureCompteurMillisecondes FCompteur;
    TRef<TTableInfosFichierATraiter> FTableInfosFichierCache;
    std::unique_ptr<TGestionnaireTelechargementFichierExterne> FGestionnaireTelechargement;
    TRef<IAdminJournalEvenement> FJournalAUtiliser;
    TRef<IAdminJournalEvenement> FJournalEvenement;
    TRef<TMinuterie> FMinuterie;
    bool FMinuterieActive = false;
    bool FActif = false;
    uint32_t FIdTelechargement = 0;
    // Seen by the callbacks given to the data server, which may outlive the manager: emptied when
    // it goes.
    std::shared_ptr<TGestionnaireCacheFichiersExternes*> FLien;
};

// What the data server calls back with the pieces of one download.
class TCallbackTelechargementFichiersExternes
    : public TImplemente<TObjetInterfacable, ICallbackTelechargementFichiersExternes> {
public:
    TCallbackTelechargementFichiersExternes(std::shared_ptr<TGestionnaireCacheFichiersExternes*> ALien,
                                            uint32_t AIdTelechargement)
        : FLien(std::move(ALien)), FIdTelechargement(AIdTelechargement) {}
    void SurReceptionTelechargement(std::vector<uint8_t> ADonnees,
                                    TypeCompteRenduActionFichierExterne ACompteRendu) override;
    uint32_t IdTelechargement() const noexcept { return FIdTelechargement; }

protected:
    ~TCallbackTelechargementFichiersExternes() override = default;

private:
    std::shared_ptr<TGestionnaireCacheFichiersExternes*> FLien;
    uint32_t FIdTelechargement;
};

} // namespace qv
