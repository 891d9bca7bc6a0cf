#include "web-server/project/FichiersExternesStockage.h"

#include "CommunProduits/base/Chemins.h"
#include "CommunProduits/base/Fichiers.h"
#include "CommunProduits/base/Format.h"
#include "platform/fichiers/EcritureAtomique.h"
#include "web-server/project/Extracteurs.h"
#include "web-server/project/Zippers.h"

#include <filesystem>

namespace qv {

namespace fs = std::filesystem;

namespace {

inline constexpr const char* SExceptionAccesFichier = "Exception (%s) de l'accès à %s";
inline constexpr const char* SConversionSuppression = "Conversion : %s";
inline constexpr const char* SConversionRenommage = "Conversion : %s en %s";
inline constexpr const char* SSuffixeDuplication = "_dupl";
// The interface a hosted configuration would offer besides its own.
inline constexpr TGuid CGuidConfigurationHebergee = TGuid::Parse("{BEA7EBF4-3F22-47FF-9AB3-D10FBA3DD56F}");

std::string Dossier(const std::string& AChemin) {
    return fs::path(AChemin).parent_path().string();
}

// AChemin without one "_dupl" at the end of its name (before the last extension); false when its name
// has none.
bool RetirerDupl(std::string& AChemin) {
    const size_t debutNom = AChemin.find_last_of('/') + 1;
    size_t point = AChemin.rfind('.');
    if (point == std::string::npos || point < debutNom)
        point = AChemin.size();
    const size_t n = std::char_traits<char>::length(SSuffixeDuplication);
    if (point - debutNom < n || AChemin.compare(point - n, n, SSuffixeDuplication) != 0)
        return false;
    AChemin.erase(point - n, n);
    return true;
}

// The candidate, or the first name without its trailing "_dupl" that exists; every "_dupl" gone
// when none exists.
std::string SansDuplication(std::string AChemin) {
    while (!TPath::Exists(AChemin) && RetirerDupl(AChemin)) {
    }
    return AChemin;
}

std::string EnSeparateursDisque(std::string AChemin) {
    for (char& c : AChemin)
        if (c == '\\')
            c = '/';
    return AChemin;
}

bool FichierPresent(const std::string& AChemin) {
    std::error_code ec;
    return fs::exists(AChemin, ec);
}

} // namespace

std::string CheminFichierExterneDansDossier(const std::string& ADossier, const std::string& ARelatif) {
    if (ADossier.empty())
        throw EArgumentException(Formater(SCheminHorsDossier, {ARelatif, ADossier}));
    std::vector<std::string> parties;
    try {
        parties = ComposantsSurs(ARelatif);
    } catch (const EZipArchive&) {
        throw EArgumentException(Formater(SCheminHorsDossier, {ARelatif, ADossier}));
    }
    std::string r = ADossier;
    for (const std::string& p : parties)
        r = TPath::Make(r, p);
    return r;
}

TGestionFichierPhysiqueFichierExterneNativeWindows::TGestionFichierPhysiqueFichierExterneNativeWindows(
    TRef<IGestionChiffrementAsymCertificatBasNiveau> AGestChiffAsymCertBasNiveau,
    TRef<IInstanciateurConfigurationFichierExterne> AInstanciateurConfiguration, bool AInitialiser)
    : FGestChiffAsymCertBasNiveau(std::move(AGestChiffAsymCertBasNiveau)),
      FInstanciateurConfiguration(std::move(AInstanciateurConfiguration)) {
    if (AInitialiser)
        Initialiser({});
    FAccesseurClair = TRef<IAccesseurContenuFichier>(Creer<TAccesseurContenuFichier>().Get());
    FAccesseurChiffre = TRef<IAccesseurContenuFichier>(
        Creer<TAccesseurContenuFichierChiffree>(FGestChiffAsymCertBasNiveau, FAccesseurClair).Get());
}

IConfigurationFichierExterne* TGestionFichierPhysiqueFichierExterneNativeWindows::Configuration() {
    if (!FConfiguration && FInstanciateurConfiguration)
        FConfiguration = FInstanciateurConfiguration->Instancier();
    return FConfiguration.Get();
}

IAccesseurContenuFichier& TGestionFichierPhysiqueFichierExterneNativeWindows::AccesseurDuGenre(uint32_t AGenre) {
    IConfigurationFichierExterne* c = Configuration();
    return c && c->EstGenreAChiffrer(AGenre) ? *FAccesseurChiffre : *FAccesseurClair;
}

void TGestionFichierPhysiqueFichierExterneNativeWindows::Initialiser(const std::string& ACheminBase) {
    FConfiguration = nullptr;
    if (IConfigurationFichierExterne* c = Configuration())
        c->Initialiser(ACheminBase);
}

std::vector<uint32_t> TGestionFichierPhysiqueFichierExterneNativeWindows::GetGenresAvecOptions(TypeOptionsGenreFichierExterne AOptions) {
    IConfigurationFichierExterne* c = Configuration();
    return c ? c->GetGenresAvecOptions(AOptions) : std::vector<uint32_t>();
}

bool TGestionFichierPhysiqueFichierExterneNativeWindows::EstGenreASynchroniser(uint32_t AGenre) {
    IConfigurationFichierExterne* c = Configuration();
    return c && c->EstGenreASynchroniser(AGenre);
}

std::string TGestionFichierPhysiqueFichierExterneNativeWindows::GetRepertoireTransactions() {
    IConfigurationFichierExterne* c = Configuration();
    return c ? c->GetRepertoireTransactions() : std::string();
}

std::string TGestionFichierPhysiqueFichierExterneNativeWindows::GetRepertoireGenre(uint32_t AGenre) {
    IConfigurationFichierExterne* c = Configuration();
    return c ? c->GetRepertoireRacine(AGenre) : std::string();
}

std::string TGestionFichierPhysiqueFichierExterneNativeWindows::GetSousRepertoireGenre(uint32_t AGenre) {
    IConfigurationFichierExterne* c = Configuration();
    return c ? c->GetSousRepertoireGenre(AGenre) : std::string();
}

void TGestionFichierPhysiqueFichierExterneNativeWindows::GetRepertoiresRacine(uint32_t AGenre, std::string& APrincipal,
                                                                              std::vector<std::string>& AAlternatifs) {
    APrincipal.clear();
    AAlternatifs.clear();
    if (IConfigurationFichierExterne* c = Configuration())
        c->GetRepertoiresRacine(AGenre, APrincipal, AAlternatifs);
}

std::string TGestionFichierPhysiqueFichierExterneNativeWindows::ResoudreCheminPhysique(uint32_t ANumero, uint32_t AGenre,
                                                                                       const std::string& ACheminRelatif) {
    std::string principal;
    std::vector<std::string> alternatifs;
    GetRepertoiresRacine(AGenre, principal, alternatifs);
    std::string candidat;
    if (auto it = FModificationsEmplacement.find(ANumero); ANumero != 0 && it != FModificationsEmplacement.end())
        candidat = CheminFichierExterneDansDossier(it->second.AncienCheminRacine, it->second.AncienCheminRelatif);
    else
        candidat = CheminFichierExterneDansDossier(principal, ACheminRelatif);
    candidat = SansDuplication(std::move(candidat));
    if (TPath::Exists(candidat))
        return candidat;
    for (const std::string& alternatif : alternatifs) {
        const std::string c = SansDuplication(CheminFichierExterneDansDossier(alternatif, ACheminRelatif));
        if (TPath::Exists(c))
            return c;
    }
    return candidat;
}

std::string TGestionFichierPhysiqueFichierExterneNativeWindows::GetCheminFichierPhysique(uint32_t ANumero, uint32_t AGenre,
                                                                                         const std::string& ACheminRelatif,
                                                                                         bool AComplet) {
    std::string sousRepertoire, nom;
    if (auto it = FModificationsEmplacement.find(ANumero); ANumero != 0 && it != FModificationsEmplacement.end()) {
        sousRepertoire = it->second.AncienCheminSousRepertoire;
        nom = it->second.AncienCheminRelatif;
    } else {
        sousRepertoire = GetSousRepertoireGenre(AGenre);
        nom = ACheminRelatif;
    }
    if (!AComplet)
        return nom;
    // The stored form of paths: "\" between folders.
    return sousRepertoire.empty() ? nom : nom.empty() ? sousRepertoire : sousRepertoire + "\\" + nom;
}

std::vector<std::string> TGestionFichierPhysiqueFichierExterneNativeWindows::GetFichiersRepertoireGenre(uint32_t AGenre) {
    std::vector<std::string> r;
    const std::string dossier = GetRepertoireGenre(AGenre);
    if (dossier.empty())
        return r;
    for (const std::string& nom : TDirectory::GetFiles(dossier, "*.*", true))
        if (!nom.empty() && nom[0] != '.') // hidden
            r.push_back(nom);
    return r;
}

std::vector<uint8_t> TGestionFichierPhysiqueFichierExterneNativeWindows::LireContenu(
    uint32_t ANumero, uint32_t AGenre, const std::string& ACheminRelatif, int64_t ATaille,
    const std::vector<uint8_t>& AChecksum, bool ASansVerification, bool AAvecEtat, TDateTime& ADateModification) {
    const std::string chemin = ResoudreCheminPhysique(ANumero, AGenre, ACheminRelatif);
    if (!FichierPresent(chemin))
        LeverErreurFichierExterne(CRFEX_FichierInexistant, ACheminRelatif);
    try {
        IAccesseurContenuFichier& accesseur = AccesseurDuGenre(AGenre);
        std::vector<uint8_t> r;
        if (!(ASansVerification && !AAvecEtat)) {
            bool conforme = false;
            try {
                conforme = accesseur.LireSiConforme(chemin, ATaille, AChecksum, r, ADateModification);
            } catch (const std::exception&) {
                r.clear();
                LeverErreurFichierExterne(CRFEX_ErreurCopieFlux);
            }
            if (conforme)
                return r;
            if (!ASansVerification)
                LeverErreurFichierExterne(CRFEX_FichierDesynchroniseBase);
        }
        try {
            return accesseur.LireTout(chemin);
        } catch (const std::exception&) {
            LeverErreurFichierExterne(CRFEX_ErreurCopieFlux);
        }
    } catch (const std::exception& e) {
        if (EstErreurFichierExterne(e))
            throw;
        LeverErreurFichierExterne(CRFEX_ErreurIndetermine);
    }
}

void TGestionFichierPhysiqueFichierExterneNativeWindows::EcrireContenu(uint32_t ANumero, uint32_t AGenre,
                                                                       const std::string& ACheminRelatif,
                                                                       const std::vector<uint8_t>& AContenu) {
    const std::string chemin = ResoudreCheminPhysique(ANumero, AGenre, ACheminRelatif);
    const std::string dossier = Dossier(chemin);
    if (!TDirectory::CreateDirectory(dossier))
        LeverErreurFichierExterne(CRFEX_ErreurCreationRepertoire, dossier);
    IConfigurationFichierExterne* c = Configuration();
    AccesseurDuGenre(AGenre).EcrireTout(chemin, AContenu, c && c->EstGenreACompresser(AGenre));
}

TDateTime TGestionFichierPhysiqueFichierExterneNativeWindows::GetDateModification(uint32_t ANumero, uint32_t AGenre,
                                                                                  const std::string& ACheminRelatif) {
    try {
        return TFile::LastWriteTime(ResoudreCheminPhysique(ANumero, AGenre, ACheminRelatif));
    } catch (const EArgumentException&) {
        return 0;
    }
}

uint8_t TGestionFichierPhysiqueFichierExterneNativeWindows::GetEtatFichier(uint32_t ANumero, uint32_t AGenre,
                                                                           const std::string& ACheminRelatif,
                                                                           int64_t ATaille,
                                                                           const std::vector<uint8_t>& AChecksum) {
    std::string chemin;
    try {
        chemin = ResoudreCheminPhysique(ANumero, AGenre, ACheminRelatif);
    } catch (const EArgumentException&) {
        return 0;
    }
    if (!FichierPresent(chemin))
        return 0;
    uint8_t r = 0;
    try {
        int64_t taille = 0;
        std::vector<uint8_t> empreinte;
        TDateTime date = 0;
        AccesseurDuGenre(AGenre).GetInformations(chemin, taille, empreinte, date);
        r |= 1;
        if (taille == ATaille && empreinte == AChecksum)
            r |= 2;
    } catch (const std::exception&) {
        r |= 4;
    }
    return r;
}

bool TGestionFichierPhysiqueFichierExterneNativeWindows::FichierExiste(uint32_t ANumero, uint32_t AGenre,
                                                                       const std::string& ACheminRelatif) {
    try {
        return FichierPresent(ResoudreCheminPhysique(ANumero, AGenre, ACheminRelatif));
    } catch (const EArgumentException&) {
        return false;
    }
}

bool TGestionFichierPhysiqueFichierExterneNativeWindows::RenommerFichier(uint32_t AGenre,
                                                                         const std::string& AAncienCheminRelatif,
                                                                         const std::string& ANouveauCheminRelatif) {
    const std::string dossierGenre = GetRepertoireGenre(AGenre);
    const std::string ancien = CheminFichierExterneDansDossier(dossierGenre, AAncienCheminRelatif);
    const std::string nouveau = CheminFichierExterneDansDossier(dossierGenre, ANouveauCheminRelatif);
    const std::string dossier = Dossier(nouveau);
    if (!TDirectory::CreateDirectory(dossier))
        LeverErreurFichierExterne(CRFEX_ErreurCreationRepertoire, dossier);
    return plateforme::RenommerFichier(ancien, nouveau, false).Reussi();
}

bool TGestionFichierPhysiqueFichierExterneNativeWindows::SupprimerFichier(uint32_t ANumero, uint32_t AGenre,
                                                                          const std::string& ACheminRelatif) {
    std::error_code ec;
    try {
        const fs::path chemin = ResoudreCheminPhysique(ANumero, AGenre, ACheminRelatif);
        if (fs::is_directory(fs::symlink_status(chemin, ec)))
            return false;
        return fs::remove(chemin, ec);
    } catch (const EArgumentException&) {
        return false;
    }
}

void TGestionFichierPhysiqueFichierExterneNativeWindows::SupprimerFichiersObsoletes(
    uint32_t AGenre, const std::set<std::string>& AFichiersAConserver) {
    const std::string dossierGenre = GetRepertoireGenre(AGenre);
    if (dossierGenre.empty())
        return;
    // The kept names in the disk's form; a name made unique by the table keeps the file it reads.
    std::set<std::string> aConserver;
    for (const std::string& nom : AFichiersAConserver) {
        std::string disque = EnSeparateursDisque(nom);
        aConserver.insert(disque);
        while (RetirerDupl(disque))
            aConserver.insert(disque);
    }
    const fs::path racine(dossierGenre);
    std::function<void(const fs::path&)> parcourir = [&](const fs::path& ADossier) {
        std::error_code ec;
        for (fs::directory_iterator it(ADossier, ec), fin; !ec && it != fin; it.increment(ec)) {
            const fs::path chemin = it->path();
            std::error_code e2;
            // A linked folder is never entered: it is a name like any file.
            if (fs::is_directory(fs::symlink_status(chemin, e2))) {
                parcourir(chemin);
                if (TDirectory::FilesCount(chemin.string()) == 0)
                    fs::remove(chemin, e2);
            } else if (!aConserver.count(chemin.lexically_relative(racine).generic_string())) {
                fs::remove(chemin, e2);
            }
        }
    };
    parcourir(racine);
}

void TGestionFichierPhysiqueFichierExterneNativeWindows::SupprimerRepertoiresGenres(const std::vector<uint32_t>& AGenres) {
    for (uint32_t genre : AGenres) {
        const std::string dossier = GetRepertoireGenre(genre);
        if (!dossier.empty() && TPath::Exists(dossier))
            TDirectory::Delete(dossier, true);
    }
}

bool TGestionFichierPhysiqueFichierExterneNativeWindows::LireContenuParChemin(uint32_t AGenre,
                                                                              const std::string& ACheminRelatif,
                                                                              std::vector<uint8_t>& AContenu,
                                                                              std::string& ACheminComplet) {
    AContenu.clear();
    ACheminComplet = ResoudreCheminPhysique(0, AGenre, ACheminRelatif);
    if (!FichierPresent(ACheminComplet))
        return false;
    try {
        AContenu = AccesseurDuGenre(AGenre).LireTout(ACheminComplet);
    } catch (const std::exception& e) {
        throw Exception(Formater(SExceptionAccesFichier, {std::string(e.what()), ACheminComplet}));
    }
    return true;
}

bool TGestionFichierPhysiqueFichierExterneNativeWindows::GetCheminCompletSiExiste(uint32_t AGenre,
                                                                                  const std::string& ACheminRelatif,
                                                                                  std::string& ACheminComplet) {
    try {
        ACheminComplet = ResoudreCheminPhysique(0, AGenre, ACheminRelatif);
    } catch (const EArgumentException&) {
        ACheminComplet.clear();
        return false;
    }
    return FichierPresent(ACheminComplet);
}

std::vector<std::string> TGestionFichierPhysiqueFichierExterneNativeWindows::GetRepertoiresGenrePossibles(uint32_t AGenre) {
    std::string principal;
    std::vector<std::string> r;
    GetRepertoiresRacine(AGenre, principal, r);
    r.push_back(principal);
    return r;
}

void TGestionFichierPhysiqueFichierExterneNativeWindows::NoterModificationEmplacement(uint32_t ANumero,
                                                                                      uint32_t AAncienGenre,
                                                                                      const std::string& AAncienCheminRelatif) {
    // The first location noted wins: it is where the file really is.
    if (FModificationsEmplacement.count(ANumero))
        return;
    FModificationsEmplacement[ANumero] = {AAncienCheminRelatif, GetRepertoireGenre(AAncienGenre),
                                          GetSousRepertoireGenre(AAncienGenre)};
}

TypeModificationsEmplacement TGestionFichierPhysiqueFichierExterneNativeWindows::ExtraireModificationsEmplacement() {
    TypeModificationsEmplacement r(FModificationsEmplacement.begin(), FModificationsEmplacement.end());
    FModificationsEmplacement.clear();
    return r;
}

std::vector<std::string> TGestionFichierPhysiqueFichierExterneNativeWindows::AppliquerModificationsEmplacement(
    bool ANePasRenommerRacine, const std::vector<TypeApplicationModifEmplacementFichierPhysique>& AModifications) {
    std::vector<std::string> messages;
    for (const TypeApplicationModifEmplacementFichierPhysique& m : AModifications) {
        try {
            const std::string ancien = CheminFichierExterneDansDossier(m.AncienCheminRacine, m.AncienCheminRelatif);
            std::string nouveau;
            const std::string ancienSousChemin =
                EnSeparateursDisque(TPath::Combine({m.AncienCheminSousRepertoire, EnSeparateursDisque(m.AncienCheminRelatif)}));
            if (ANePasRenommerRacine && ancien.size() > ancienSousChemin.size() &&
                ancien.compare(ancien.size() - ancienSousChemin.size(), ancienSousChemin.size(), ancienSousChemin) == 0) {
                // The root folder stays; only the kind sub-folder and the name change.
                const std::string racine = ancien.substr(0, ancien.size() - ancienSousChemin.size());
                nouveau = CheminFichierExterneDansDossier(
                    racine, GetCheminFichierPhysique(m.Numero, m.NouveauGenre, m.NouveauCheminRelatif, true));
            } else {
                nouveau = ResoudreCheminPhysique(m.Numero, m.NouveauGenre, m.NouveauCheminRelatif);
            }
            if (nouveau == ancien) {
                // Already in place: the file must not be deleted as the target.
                if (!FichierPresent(ancien))
                    messages.push_back(MessageErreurFichierExterne(CRFEX_FichierInexistant, ancien));
                continue;
            }
            const std::string dossier = Dossier(nouveau);
            if (!TDirectory::CreateDirectory(dossier)) {
                messages.push_back(MessageErreurFichierExterne(CRFEX_ErreurCreationRepertoire, dossier));
                continue;
            }
            if (FichierPresent(ancien)) {
                std::error_code ec;
                if (FichierPresent(nouveau) && !fs::remove(nouveau, ec))
                    messages.push_back(MessageErreurFichierExterne(CRFEX_ErreurSuppressionFichierPhysique,
                                                                   Formater(SConversionSuppression, {nouveau})));
                if (!plateforme::RenommerFichier(ancien, nouveau, false).Reussi())
                    messages.push_back(MessageErreurFichierExterne(CRFEX_ErreurRenommageFichierPhysique,
                                                                   Formater(SConversionRenommage, {ancien, nouveau})));
            } else {
                messages.push_back(MessageErreurFichierExterne(CRFEX_FichierInexistant, ancien));
            }
        } catch (const std::exception& e) {
            messages.push_back(e.what());
        }
    }
    return messages;
}

bool TGestionFichierPhysiqueFichierExterneNativeWindows::AjouterAuCompresseur(uint32_t AGenre, const std::string& AChemin,
                                                                              const TypeInformationsArchiveStream& AInfos,
                                                                              ITransformateurNomFichierAAjouter* ATransformateur,
                                                                              TCompresseurZip& ACompresseur) {
    IConfigurationFichierExterne* c = Configuration();
    if (c && c->EstGenreAChiffrer(AGenre)) {
        std::unique_ptr<TFlux> flux = FAccesseurChiffre->OuvrirLecture(AChemin);
        return ACompresseur.AjouterFichierDepuisStream(AChemin, *flux, AInfos, ATransformateur);
    }
    return ACompresseur.AjouterFichier(AChemin, AInfos, ATransformateur);
}

bool TGestionFichierPhysiqueFichierExterneNativeWindows::ArchiverFichier(uint32_t ANumero, uint32_t AGenre,
                                                                         const std::string& ACheminRelatif, TFlux& AFlux,
                                                                         TCompresseurZip& ACompresseur,
                                                                         bool AAvecRepertoireBase,
                                                                         const std::string& ANomFichierImpose) {
    TypeInformationsArchiveStream infos;
    if (AAvecRepertoireBase)
        if (IConfigurationFichierExterne* c = Configuration())
            infos.SetBaseDirectory(c->GetRepertoireRacinePrincipal(AGenre));
    std::string chemin = ResoudreCheminPhysique(ANumero, AGenre, ACheminRelatif);
    if (!ANomFichierImpose.empty())
        chemin = CheminFichierExterneDansDossier(Dossier(chemin), ANomFichierImpose);
    return ACompresseur.AjouterFichierDepuisStream(chemin, AFlux, infos, nullptr);
}

bool TGestionFichierPhysiqueFichierExterneNativeWindows::ArchiverFichierDepuisDisque(
    uint32_t ANumero, uint32_t AGenre, const std::string& ACheminRelatif, ITransformateurNomFichierAAjouter* ATransformateur,
    TCompresseurZip& ACompresseur, bool AAvecRepertoireBase) {
    TypeInformationsArchiveStream infos;
    if (AAvecRepertoireBase)
        if (IConfigurationFichierExterne* c = Configuration())
            infos.SetBaseDirectory(c->GetRepertoireRacinePrincipal(AGenre));
    return AjouterAuCompresseur(AGenre, ResoudreCheminPhysique(ANumero, AGenre, ACheminRelatif), infos,
                                ATransformateur, ACompresseur);
}

int32_t TGestionFichierPhysiqueFichierExterneNativeWindows::ArchiverRepertoires(
    uint32_t AGenre, const std::vector<std::string>& ACheminsRelatifs, ITransformateurNomFichierAAjouter* ATransformateur,
    TCompresseurZip& ACompresseur, bool AAvecRepertoireBase) {
    if (ACheminsRelatifs.empty())
        return 0;
    std::vector<TypeInformationsCheminRacine> candidats;
    if (AAvecRepertoireBase)
        if (IConfigurationFichierExterne* c = Configuration()) {
            candidats.emplace_back(c->GetRepertoireRacinePrincipal(AGenre), c->GetRepertoireRacine(AGenre));
            const std::string sousRepertoire = c->GetSousRepertoireGenre(AGenre);
            for (const std::string& racine : c->GetRepertoiresRacineAlternatifs(AGenre, false))
                candidats.emplace_back(racine, TPath::Make(racine, sousRepertoire, true));
        }
    int32_t r = 0;
    for (const std::string& relatif : ACheminsRelatifs)
        for (const TypeInformationsCheminRacine& candidat : candidats) {
            std::string chemin;
            try {
                chemin = CheminFichierExterneDansDossier(candidat.RepertoireComplet, relatif);
            } catch (const EArgumentException&) {
                break; // a path that leaves its folder is archived nowhere
            }
            if (!TPath::Exists(chemin))
                continue;
            TypeInformationsArchiveStream infos;
            infos.SetBaseDirectory(candidat.RepertoireBaseDirectory);
            if (AjouterAuCompresseur(AGenre, chemin, infos, ATransformateur, ACompresseur))
                ++r;
            break;
        }
    return r;
}

void TGestionFichierPhysiqueFichierExterneNativeWindows::CreerExtracteur(
    uint32_t AGenre, const std::string& AParam1, const std::string& AParam2, const std::string& AParam3,
    TRef<IExtracteurItemPersistancePhysique>& AExtracteur, std::vector<TRef<IModificateurNomFichier>>& AModificateurs) {
    IConfigurationFichierExterne* c = Configuration();
    if (!c)
        throw Exception("Aucune configuration des fichiers externes");
    std::string racine;
    c->GetInfosHebergement(AGenre, AParam1, AParam2, AParam3, racine, AModificateurs);
    if (c->EstGenreAChiffrer(AGenre))
        AExtracteur = TRef<IExtracteurItemPersistancePhysique>(
            Creer<TExtracteurItemPersistancePhysiqueChiffree>(
                racine, new TFluxSecuriseChiffrement(FGestChiffAsymCertBasNiveau, SCC_CertificatConfigure, true, nullptr),
                true)
                .Get());
    else
        AExtracteur = TRef<IExtracteurItemPersistancePhysique>(Creer<TExtracteurItemPersistancePhysiqueStd>(racine).Get());
}

bool TGestionFichierPhysiqueFichierExterneNativeWindows::ConfigurationHebergee() {
    IConfigurationFichierExterne* c = Configuration();
    if (!c)
        return false;
    void* p = nullptr;
    if (c->QueryInterface(CGuidConfigurationHebergee, &p) != 0 || !p)
        return false;
    static_cast<IInterface*>(p)->_Release();
    return true;
}

} // namespace qv
