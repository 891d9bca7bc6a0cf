#pragma once
// The application's short-lived files: one private folder per running process under the
// application's working folder, so that two processes never collide and the leftovers of a
// crashed process are removed by the next start, and a small cache of named files with an expiry
// time, purged by an application service. Main thread only.
//
// Files and folders are created before their names are handed out (exclusively, readable by the
// owner only), and cleaning never acts through a link.
#include "CommunProduits/base/Attente.h"
#include "CommunProduits/base/DossierSpecial.h"
#include "CommunProduits/base/FournisseurFichierTemporaire.h"
#include "CommunProduits/base/ObjetInterfacable.h"
#include "CommunProduits/base/ServicesApplication.h"

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace qv {

// The working folder's name under the application folder when none is given.
inline constexpr const char* CNomDossierTemporaireDefaut = "Temp_Travail";
// Expiry of a cache entry that never expires.
inline constexpr int64_t CTickcountJamais = std::numeric_limits<int64_t>::max();
inline constexpr const char* SDossierProcessusIndisponible =
    "Le dossier des fichiers temporaires %s ne peut pas être préparé : %s";

struct TypeFichierEnCache {
    std::string Identifiant;     // the cache key
    std::string NomFichierCache; // full path of the file
    int64_t TickcountMax = 0;    // the millisecond counter after which the entry is stale
};

class TFournisseurFichierTemporaireApplicatif;

// Purges the stale cache entries of its provider once per period.
class TServiceVantrelNettoyageFichiersCache : public TServiceVantrelNonReentrant {
public:
    TServiceVantrelNettoyageFichiersCache(TFournisseurFichierTemporaireApplicatif* AFournisseur,
                                          int64_t APeriode, TLectureCompteurMillisecondes ACompteur);
    // Once the counter has reached the next purge: moves it one period ahead and purges. True.
    bool Traiter() override;
    // The provider is going: passes already under way do nothing.
    void Oublier() noexcept { FFournisseur = nullptr; }
    int64_t ProchaineEcheance() const noexcept { return FProchaineEcheance; }

protected:
    ~TServiceVantrelNettoyageFichiersCache() override = default;

private:
    TFournisseurFichierTemporaireApplicatif* FFournisseur; // not counted
    int64_t FPeriode;
    int64_t FProchaineEcheance;
    TLectureCompteurMillisecondes FCompteur;
};

class TFournisseurFichierTemporaireApplicatif
    : public TImplemente<TObjetInterfacable, IFournisseurFichierTemporaireApplicatif> {
public:
    // The working folder is the application folder of root 0 (created) with the sub-folder
    // ANomDossier ("Temp_Travail" when empty). Registers the purge service (period
    // APeriodeNettoyage seconds) with the main-loop services when ABouclePrincipale, else with the
    // idle ones; removes this process's old folder and those of processes that no longer run, then
    // makes this process's folder. The server passes 60 seconds and the default folder.
    TFournisseurFichierTemporaireApplicatif(
        IDossierSpecial* ADossierSpecial, int32_t APeriodeNettoyage, bool ABouclePrincipale,
        const std::string& ANomDossier = {},
        TLectureCompteurMillisecondes ACompteur = LireCompteurMillisecondes);

    // A new empty file in the process folder, named by a new GUID followed by AExtension (dot
    // included), created for the caller alone. EArgumentException when AExtension holds a "/" or
    // a zero character; the system-error exception when the file cannot be created.
    std::string NouveauNomFichier(const std::string& AExtension) override;
    // The cached file of that identifier; "" when there is none, or when it has expired or its
    // file is gone (the entry is then dropped and its file deleted).
    std::string FichierEnCache(const std::string& AIdentifiant) override;
    // A new empty folder in the process folder, for the caller alone.
    std::string NouveauDossier() override;
    // Expires in ADureeSecondes (0: never). For a known identifier, another file replaces the old
    // one, which is deleted.
    void AjouterFichierEnCache(const std::string& AIdentifiant, const std::string& ANomFichier,
                               int32_t ADureeSecondes) override;

    // Deletes the files of the stale entries; an entry whose file cannot be deleted stays for the
    // next purge. The purge service is then active exactly when entries remain.
    void NettoyerCache();

    const std::string& DossierBase() const noexcept { return FDossierBase; }
    const std::string& DossierProcessus() const noexcept { return FDossierProcessus; }
    const std::vector<TypeFichierEnCache>& FichiersEnCache() const noexcept { return FFichiersEnCache; }
    TServiceVantrelNettoyageFichiersCache* ServiceNettoyage() const noexcept {
        return FServiceNettoyage.Get();
    }

protected:
    // Removes the process folder and the dead processes' folders, then the purge service.
    ~TFournisseurFichierTemporaireApplicatif() override;

private:
    void NettoyerDossierProcessus();
    void NettoyerProcessusMorts();
    void ActualiserServiceNettoyage();
    // Makes the process folder private when it is not yet; raises when it cannot be.
    void PreparerDossierProcessus();
    bool TenterPreparerDossierProcessus(std::string& AErreur);
    // A new private file (or folder) of the process folder, named by a GUID and ASuffixe.
    std::string CreerEntreeUnique(const std::string& ASuffixe, bool ADossier);

    std::string FDossierBase;
    std::string FDossierProcessus;
    TRef<IDossierSpecial> FDossierSpecial;
    TRef<TServiceVantrelNettoyageFichiersCache> FServiceNettoyage;
    std::vector<TypeFichierEnCache> FFichiersEnCache;
    uint32_t FIdProcessus;
    TLectureCompteurMillisecondes FCompteur;
    bool FDossierProcessusPret = false;
};

} // namespace qv
