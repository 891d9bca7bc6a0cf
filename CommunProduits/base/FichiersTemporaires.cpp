#include "CommunProduits/base/FichiersTemporaires.h"

#include "CommunProduits/base/AleatoireCodes.h"
#include "CommunProduits/base/Chemins.h"
#include "CommunProduits/base/ErreursSysteme.h"
#include "CommunProduits/base/Fichiers.h"
#include "CommunProduits/base/Format.h"

#include "platform/fichiers/FichiersPrives.h"
#include "platform/fichiers/FichiersSysteme.h"
#include "platform/processus/ProcessusSysteme.h"

#include <cerrno>
#include <charconv>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace qv {

namespace {

// A name never repeats (random GUIDs): past this many taken names something else is wrong.
constexpr int CEssaisNomsMax = 100;

[[noreturn]] void Lever(const plateforme::TResultatSysteme& AResultat) {
    throw CreerExceptionAvecMessage(SErreurInterneSysteme, static_cast<uint32_t>(AResultat.Code),
                                    AResultat.Fonction);
}

// Removes the entry ANom of the folder ADossier itself: a link is removed, never followed. True
// when it is gone (also when it was not there).
bool SupprimerDansDossier(const std::string& ADossier, const std::string& ANom) {
    plateforme::TDossierSysteme dossier;
    const auto r = dossier.Ouvrir(ADossier.empty() ? "." : ADossier, true);
    if (!r.Reussi())
        return r.Code == ENOENT;
    const auto s = dossier.SupprimerFichier(ANom);
    return s.Reussi() || s.Code == ENOENT;
}

// Deletes a file, or the link of that name; a folder is left alone. True when nothing is left.
bool SupprimerFichier(const std::string& AChemin) {
    const fs::path p(AChemin);
    return SupprimerDansDossier(p.parent_path().string(), p.filename().string());
}

// Deletes a folder with everything in it, or the link of that name itself, or a file.
bool SupprimerEntree(const std::string& AChemin) {
    std::error_code ec;
    const fs::file_status st = fs::symlink_status(AChemin, ec);
    if (ec || !fs::exists(st))
        return true;
    if (fs::is_directory(st))
        return TDirectory::Delete(AChemin, true);
    return SupprimerFichier(AChemin);
}

bool EstFichier(const std::string& AChemin) {
    std::error_code ec;
    return fs::is_regular_file(fs::symlink_status(AChemin, ec));
}

// A name of decimal digits within 32 bits.
bool LireIdentifiant(const std::string& ANom, uint32_t& AIdentifiant) {
    if (ANom.empty())
        return false;
    for (char c : ANom)
        if (c < '0' || c > '9')
            return false;
    const auto r = std::from_chars(ANom.data(), ANom.data() + ANom.size(), AIdentifiant);
    return r.ec == std::errc() && r.ptr == ANom.data() + ANom.size();
}

} // namespace

// ---------------------------------------------------------------------------------------------
// TServiceVantrelNettoyageFichiersCache

TServiceVantrelNettoyageFichiersCache::TServiceVantrelNettoyageFichiersCache(
    TFournisseurFichierTemporaireApplicatif* AFournisseur, int64_t APeriode,
    TLectureCompteurMillisecondes ACompteur)
    : FFournisseur(AFournisseur), FPeriode(APeriode),
      FCompteur(ACompteur ? ACompteur : LireCompteurMillisecondes) {
    FProchaineEcheance = FCompteur() + FPeriode;
}

bool TServiceVantrelNettoyageFichiersCache::Traiter() {
    const int64_t maintenant = FCompteur();
    if (!FFournisseur || maintenant < FProchaineEcheance)
        return true;
    FProchaineEcheance += FPeriode;
    // After a long block the next purge is one period from now, not a run of passes catching up.
    if (FProchaineEcheance <= maintenant)
        FProchaineEcheance = maintenant + FPeriode;
    FFournisseur->NettoyerCache();
    return true;
}

// ---------------------------------------------------------------------------------------------
// TFournisseurFichierTemporaireApplicatif

TFournisseurFichierTemporaireApplicatif::TFournisseurFichierTemporaireApplicatif(
    IDossierSpecial* ADossierSpecial, int32_t APeriodeNettoyage, bool ABouclePrincipale,
    const std::string& ANomDossier, TLectureCompteurMillisecondes ACompteur)
    : FDossierSpecial(ADossierSpecial), FIdProcessus(plateforme::IdentifiantProcessus()),
      FCompteur(ACompteur ? ACompteur : LireCompteurMillisecondes) {
    if (!FDossierSpecial)
        throw EArgumentException("Aucun service de dossiers spéciaux pour les fichiers temporaires.");
    FDossierBase = FDossierSpecial->Dossier(CRacineDonneesCommunes, NDS_Application, CDossierCreer,
                                            ANomDossier.empty() ? CNomDossierTemporaireDefaut : ANomDossier);
    FServiceNettoyage =
        Creer<TServiceVantrelNettoyageFichiersCache>(this, int64_t{APeriodeNettoyage} * 1000, FCompteur);
    TServicesApplication::Ajouter(FServiceNettoyage.Get(), ABouclePrincipale ? dsiBouclePrincApp : dsiIdle,
                                  psiIndifferent, true);
    try {
        FDossierProcessus = TPath::Make(FDossierBase, std::to_string(FIdProcessus));
        NettoyerDossierProcessus();
        NettoyerProcessusMorts();
        ActualiserServiceNettoyage();
        // A folder that cannot be made now is tried again by the first request, which reports why.
        std::string erreur;
        TenterPreparerDossierProcessus(erreur);
    } catch (...) {
        FServiceNettoyage->Oublier();
        TServicesApplication::Enlever(FServiceNettoyage.Get());
        throw;
    }
}

TFournisseurFichierTemporaireApplicatif::~TFournisseurFichierTemporaireApplicatif() {
    try {
        NettoyerDossierProcessus();
        NettoyerProcessusMorts();
    } catch (...) {
    }
    FServiceNettoyage->Oublier();
    try {
        TServicesApplication::Enlever(FServiceNettoyage.Get());
    } catch (...) {
    }
}

void TFournisseurFichierTemporaireApplicatif::NettoyerDossierProcessus() {
    FDossierProcessusPret = false;
    SupprimerEntree(FDossierProcessus);
}

void TFournisseurFichierTemporaireApplicatif::NettoyerProcessusMorts() {
    plateforme::TDossierSysteme base;
    std::vector<plateforme::TEntreeDossier> entrees;
    if (!base.Ouvrir(FDossierBase, true).Reussi() || !base.Lister(entrees).Reussi())
        return;
    for (const auto& e : entrees) {
        const std::string chemin = TPath::Make(FDossierBase, e.Nom);
        bool dossier = e.Type == plateforme::TypeEntreeDossier::Dossier;
        if (e.Type == plateforme::TypeEntreeDossier::Lien) {
            // A link to a folder counts as a folder, and only the link goes.
            std::error_code ec;
            dossier = fs::is_directory(fs::status(chemin, ec));
        }
        if (!dossier)
            continue;
        uint32_t id = 0;
        if (LireIdentifiant(e.Nom, id) && plateforme::ProcessusExiste(id))
            continue;
        if (e.Type == plateforme::TypeEntreeDossier::Lien)
            base.SupprimerFichier(e.Nom);
        else
            TDirectory::Delete(chemin, true);
    }
}

void TFournisseurFichierTemporaireApplicatif::ActualiserServiceNettoyage() {
    FServiceNettoyage->SetActif(!FFichiersEnCache.empty());
}

bool TFournisseurFichierTemporaireApplicatif::TenterPreparerDossierProcessus(std::string& AErreur) {
    if (FDossierProcessusPret)
        return true;
    TDirectory::CreateDirectory(FDossierBase);
    auto r = plateforme::CreerDossierPrive(FDossierProcessus);
    // Left by an earlier try, or not ours: only a folder of this user, made private, will do.
    if (r.Code == EEXIST)
        r = plateforme::RendreDossierPrive(FDossierProcessus);
    if (!r.Reussi()) {
        AErreur = FormaterErreurSysteme(SErreurInterneSysteme, static_cast<uint32_t>(r.Code), r.Fonction);
        return false;
    }
    FDossierProcessusPret = true;
    return true;
}

void TFournisseurFichierTemporaireApplicatif::PreparerDossierProcessus() {
    std::string erreur;
    if (!TenterPreparerDossierProcessus(erreur))
        throw Exception(Formater(SDossierProcessusIndisponible, {FDossierProcessus, erreur}));
}

std::string TFournisseurFichierTemporaireApplicatif::CreerEntreeUnique(const std::string& ASuffixe,
                                                                       bool ADossier) {
    PreparerDossierProcessus();
    bool dossierRefait = false;
    for (int essai = 0; essai < CEssaisNomsMax; ++essai) {
        const std::string nom = TPath::Make(FDossierProcessus, TQVFactoryGUID::CreateGUID() + ASuffixe);
        const auto r = ADossier ? plateforme::CreerDossierPrive(nom) : plateforme::CreerFichierPrive(nom);
        if (r.Reussi())
            return nom;
        if (r.Code == ENOENT && !dossierRefait) {
            // The folder was removed behind our back: made again once.
            dossierRefait = true;
            FDossierProcessusPret = false;
            PreparerDossierProcessus();
            continue;
        }
        if (r.Code != EEXIST)
            Lever(r);
    }
    throw Exception(SCreationFichierTemporaireImpossible);
}

std::string TFournisseurFichierTemporaireApplicatif::NouveauNomFichier(const std::string& AExtension) {
    if (AExtension.find_first_of(std::string_view("/\0", 2)) != std::string::npos)
        throw EArgumentException(Formater(SCaracteresInterdits, {AExtension}));
    return CreerEntreeUnique(AExtension, false);
}

std::string TFournisseurFichierTemporaireApplicatif::NouveauDossier() {
    return CreerEntreeUnique({}, true);
}

void TFournisseurFichierTemporaireApplicatif::AjouterFichierEnCache(const std::string& AIdentifiant,
                                                                    const std::string& ANomFichier,
                                                                    int32_t ADureeSecondes) {
    const int64_t expiration =
        ADureeSecondes == 0 ? CTickcountJamais : FCompteur() + int64_t{ADureeSecondes} * 1000;
    for (TypeFichierEnCache& f : FFichiersEnCache) {
        if (f.Identifiant != AIdentifiant)
            continue;
        if (f.NomFichierCache != ANomFichier) {
            SupprimerFichier(f.NomFichierCache);
            f.NomFichierCache = ANomFichier;
        }
        f.TickcountMax = expiration;
        return;
    }
    FFichiersEnCache.push_back({AIdentifiant, ANomFichier, expiration});
    if (FServiceNettoyage->GetActif() || ADureeSecondes > 0)
        FServiceNettoyage->SetActif(true);
}

std::string TFournisseurFichierTemporaireApplicatif::FichierEnCache(const std::string& AIdentifiant) {
    for (size_t i = 0; i < FFichiersEnCache.size(); ++i) {
        TypeFichierEnCache& f = FFichiersEnCache[i];
        if (f.Identifiant != AIdentifiant)
            continue;
        if (f.TickcountMax >= FCompteur() && EstFichier(f.NomFichierCache))
            return f.NomFichierCache;
        SupprimerFichier(f.NomFichierCache);
        FFichiersEnCache.erase(FFichiersEnCache.begin() + static_cast<ptrdiff_t>(i));
        return {};
    }
    return {};
}

void TFournisseurFichierTemporaireApplicatif::NettoyerCache() {
    const int64_t maintenant = FCompteur();
    for (size_t i = FFichiersEnCache.size(); i-- > 0;) {
        const TypeFichierEnCache& f = FFichiersEnCache[i];
        // A file already gone counts as deleted: its entry would otherwise stay for ever.
        if (f.TickcountMax < maintenant && SupprimerFichier(f.NomFichierCache))
            FFichiersEnCache.erase(FFichiersEnCache.begin() + static_cast<ptrdiff_t>(i));
    }
    ActualiserServiceNettoyage();
}

} // namespace qv
