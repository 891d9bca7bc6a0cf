#include "CommunProduits/base/Fichiers.h"

#include "CommunProduits/base/DateHeure.h"
#include "CommunProduits/base/EncodageTexte.h"
#include "CommunProduits/base/ErreursSysteme.h"
#include "CommunProduits/base/Format.h"
#include "CommunProduits/base/Guid.h"
#include "platform/systeme/Systeme.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <system_error>

namespace fs = std::filesystem;

namespace qv {

namespace {

[[noreturn]] void Lever(const plateforme::TResultatSysteme& AResultat) {
    throw CreerExceptionAvecMessage(SErreurInterneSysteme, static_cast<uint32_t>(AResultat.Code),
                                    AResultat.Fonction);
}

void Verifier(const plateforme::TResultatSysteme& AResultat) {
    if (!AResultat.Reussi())
        Lever(AResultat);
}

// A new random GUID in braces (version 4).
std::string NouveauGuidTexte() {
    static thread_local std::random_device source;
    uint8_t octets[16];
    for (size_t i = 0; i < sizeof octets; i += 4) {
        uint32_t v = source();
        std::memcpy(octets + i, &v, 4);
    }
    octets[7] = static_cast<uint8_t>((octets[7] & 0x0F) | 0x40);
    octets[8] = static_cast<uint8_t>((octets[8] & 0x3F) | 0x80);
    return TGuid::DepuisOctets(octets).ToString();
}

bool CommenceParPoint(const std::string& ANom) {
    return !ANom.empty() && ANom.front() == '.';
}

// Entries of a folder with their types, links followed for the type; sorted by name.
struct TEntree {
    std::string Nom;
    bool Dossier;       // a folder, possibly through a link
    bool Lien;          // the entry itself is a link
    bool FichierNormal; // a regular file, possibly through a link
};

std::vector<TEntree> Entrees(const std::string& APath) {
    std::vector<TEntree> r;
    std::error_code ec;
    fs::directory_iterator it(fs::path(APath), ec), fin;
    for (; !ec && it != fin; it.increment(ec)) {
        std::error_code e2;
        const fs::file_status propre = it->symlink_status(e2);
        const fs::file_status cible = it->status(e2);
        r.push_back({it->path().filename().string(), fs::is_directory(cible), fs::is_symlink(propre),
                     fs::is_regular_file(cible)});
    }
    std::sort(r.begin(), r.end(), [](const TEntree& a, const TEntree& b) { return a.Nom < b.Nom; });
    return r;
}

bool SupprimerContenu(const plateforme::TDossierSysteme& ADossier, const std::string& AFiltre) {
    std::vector<plateforme::TEntreeDossier> entrees;
    if (!ADossier.Lister(entrees).Reussi())
        return false;
    bool ok = true;
    for (const auto& e : entrees) {
        if (!TPath::Correspondent(e.Nom, AFiltre))
            continue;
        if (e.Type == plateforme::TypeEntreeDossier::Dossier) {
            plateforme::TDossierSysteme sous;
            if (sous.OuvrirSousDossier(ADossier, e.Nom, true).Reussi())
                ok = SupprimerContenu(sous, "*.*") && ok;
            else
                ok = false;
            sous.Fermer();
            ok = ADossier.SupprimerDossier(e.Nom).Reussi() && ok;
        } else {
            // Links are removed themselves, never what they point to.
            ok = ADossier.SupprimerFichier(e.Nom).Reussi() && ok;
        }
    }
    return ok;
}

} // namespace

// ---------------------------------------------------------------------------------------------

TFluxFichier::TFluxFichier(const std::string& ANomFichier, TypeOuvertureFichier AOuverture,
                           TypeAccesFichier AAcces, TypePartageFichier APartage)
    : FNomFichier(ANomFichier) {
    Verifier(FFichier.Ouvrir(ANomFichier, AAcces, AOuverture, APartage));
}

size_t TFluxFichier::Lire(void* ABuffer, size_t ACompte) {
    size_t lus = 0;
    Verifier(FFichier.LireA(static_cast<uint64_t>(FPosition), ABuffer, ACompte, lus));
    FPosition += static_cast<int64_t>(lus);
    return lus;
}

size_t TFluxFichier::Ecrire(const void* ABuffer, size_t ACompte) {
    Verifier(FFichier.EcrireA(static_cast<uint64_t>(FPosition), ABuffer, ACompte));
    FPosition += static_cast<int64_t>(ACompte);
    return ACompte;
}

void TFluxFichier::SetPosition(int64_t APosition) {
    FPosition = std::max<int64_t>(APosition, 0);
}

int64_t TFluxFichier::GetTaille() const {
    uint64_t taille = 0;
    Verifier(FFichier.Taille(taille));
    return static_cast<int64_t>(taille);
}

void TFluxFichier::SetTaille(int64_t ATaille) {
    const int64_t taille = std::max<int64_t>(ATaille, 0);
    Verifier(FFichier.DefinirTaille(static_cast<uint64_t>(taille)));
    FPosition = std::min(FPosition, taille);
}

void TFluxFichier::Synchroniser() {
    Verifier(FFichier.Synchroniser());
}

// ---------------------------------------------------------------------------------------------

bool TFile::SameFile(const std::string& APath1, const std::string& APath2) {
    plateforme::TFichierSysteme f1, f2;
    Verifier(f1.Ouvrir(APath1, TypeAccesFichier::Lecture, TypeOuvertureFichier::Existant,
                       TypePartageFichier::AucunRefus));
    Verifier(f2.Ouvrir(APath2, TypeAccesFichier::Lecture, TypeOuvertureFichier::Existant,
                       TypePartageFichier::AucunRefus));
    uint64_t t1 = 0, t2 = 0;
    Verifier(f1.Taille(t1));
    Verifier(f2.Taille(t2));
    if (t1 != t2)
        return false;
    std::vector<char> b1(64 * 1024), b2(64 * 1024);
    for (uint64_t pos = 0;;) {
        size_t n1 = 0, n2 = 0;
        Verifier(f1.LireA(pos, b1.data(), b1.size(), n1));
        Verifier(f2.LireA(pos, b2.data(), b2.size(), n2));
        if (n1 != n2 || std::memcmp(b1.data(), b2.data(), n1) != 0)
            return false;
        if (n1 == 0)
            return true;
        pos += n1;
    }
}

double TFile::LastWriteTime(const std::string& APath) {
    std::error_code ec;
    const auto t = fs::last_write_time(fs::path(APath), ec);
    if (ec || APath.empty())
        return 0;
    const auto sys = std::chrono::file_clock::to_sys(t);
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(sys.time_since_epoch()).count();
    int64_t secondes = ns / 1000000000;
    int64_t reste = ns % 1000000000;
    if (reste < 0) {
        --secondes;
        reste += 1000000000;
    }
    secondes += plateforme::DecalageHeureLocale(secondes);
    return static_cast<double>(CJour1970) + static_cast<double>(secondes) / 86400.0 +
           static_cast<double>(reste) / 86400e9;
}

int64_t TFile::GetSize(const std::string& APath) {
    std::error_code ec;
    const auto statut = fs::status(fs::path(APath), ec);
    if (ec || !fs::is_regular_file(statut))
        return 0;
    const auto taille = fs::file_size(fs::path(APath), ec);
    return ec ? 0 : static_cast<int64_t>(taille);
}

std::string TFile::ReplaceIllegalChars(const std::string& APath, char32_t AReplaceTo,
                                       std::string_view AExtraIllegal) {
    std::u32string interdits = U"\\/:*?\"<>|";
    for (size_t p = 0; p < AExtraIllegal.size();)
        interdits.push_back(LireCodePointUtf8(AExtraIllegal, p));
    std::string r;
    r.reserve(APath.size());
    for (size_t p = 0; p < APath.size();) {
        const size_t debut = p;
        const char32_t c = LireCodePointUtf8(APath, p);
        if (interdits.find(c) == std::u32string::npos)
            r.append(APath, debut, p - debut); // kept byte for byte, malformed sequences included
        else if (AReplaceTo != 0)
            AjouterCodePointUtf8(r, AReplaceTo);
    }
    return r;
}

std::string TFile::ExpandName(const std::string& APath) {
    if (APath.find('/') != std::string::npos)
        return APath;
    std::error_code ec;
    const std::string courant = fs::current_path(ec).string();
    return TPath::Make(ec ? std::string() : courant, APath, false);
}

bool TFile::DroitReelDEcrireDansRepertoire(const std::string& APathRep) {
    const std::string nom = TPath::Make(APathRep, NouveauGuidTexte(), false);
    plateforme::TFichierSysteme f;
    if (!f.Ouvrir(nom, TypeAccesFichier::Ecriture, TypeOuvertureFichier::CreerNouveau,
                  TypePartageFichier::AucunRefus)
             .Reussi())
        return false;
    f.Fermer();
    std::error_code ec;
    return fs::remove(fs::path(nom), ec) && !ec;
}

bool TFile::PossibiliteReelleDEcrireLeFichier(const std::string& ACheminComplet, std::string& ATexteErreur) {
    try {
        TFluxFichier f(ACheminComplet, TypeOuvertureFichier::Existant, TypeAccesFichier::Ecriture);
        return true;
    } catch (const Exception& e) {
        ATexteErreur = e.Message();
        return false;
    }
}

std::string TFile::GetNomFichierTemporaire(const std::string& APathRep, const std::string& APrefixe,
                                           const std::string& AExtension) {
    const std::string dossier = APathRep.empty() ? DossierTemporaireSysteme() : APathRep;
    for (int essai = 0; essai < 6; ++essai) {
        const std::string nom = Formater("%s_%s", {APrefixe, NouveauGuidTexte()}) + AExtension;
        const std::string chemin = TPath::Make("", TPath::MakeDansDossier(dossier, nom), true);
        if (!TPath::Exists(chemin))
            return chemin;
    }
    throw Exception(SCreationFichierTemporaireImpossible);
}

std::string TFile::CreerFichierTemporaire(const std::string& APathRep, const std::string& APrefixe,
                                          const std::string& AExtension) {
    // Each name is created exclusively: a file that appeared since the name was chosen is never emptied.
    for (int essai = 0; essai < 6; ++essai) {
        const std::string chemin = GetNomFichierTemporaire(APathRep, APrefixe, AExtension);
        plateforme::TFichierSysteme f;
        const auto r = f.Ouvrir(chemin, TypeAccesFichier::Ecriture, TypeOuvertureFichier::CreerNouveau,
                                TypePartageFichier::AucunRefus);
        if (r.Reussi())
            return chemin;
        if (r.Code != EEXIST)
            Lever(r);
    }
    throw Exception(SCreationFichierTemporaireImpossible);
}

// ---------------------------------------------------------------------------------------------

bool TDirectory::CreateDirectory(const std::string& APath) {
    if (APath.empty())
        return false;
    std::error_code ec;
    fs::create_directories(fs::path(APath), ec);
    if (ec)
        return false;
    return fs::is_directory(fs::path(APath), ec);
}

namespace {

std::string Canonique(const std::string& AChemin) {
    std::error_code ec;
    fs::path p = fs::weakly_canonical(fs::path(AChemin), ec);
    return ec ? std::string() : p.string();
}

// ADestinationRacine: the whole copy's destination, never walked into when it lies inside the source.
void CopierArbre(const std::string& APath, const std::string& APathDest, bool AAvecRecopieDesRepertoireVide,
                 const std::function<void()>& AFichierCopie, const std::string& ADestinationRacine) {
    for (const auto& e : Entrees(APath)) {
        if (!e.Dossier) {
            if (e.FichierNormal) {
                std::error_code ec;
                fs::create_directories(fs::path(APathDest), ec);
                fs::copy_file(fs::path(TPath::Make(APath, e.Nom)), fs::path(TPath::Make(APathDest, e.Nom)),
                              fs::copy_options::none, ec);
            }
            if (AFichierCopie)
                AFichierCopie();
            continue;
        }
        const std::string source = TPath::Make(APath, e.Nom);
        if (e.Lien || CommenceParPoint(e.Nom) || Canonique(source) == ADestinationRacine)
            continue;
        const std::string dest = TPath::Make(APathDest, e.Nom);
        if (AAvecRecopieDesRepertoireVide) {
            std::error_code ec;
            fs::create_directories(fs::path(dest), ec);
        }
        CopierArbre(source, dest, AAvecRecopieDesRepertoireVide, AFichierCopie, ADestinationRacine);
    }
}

} // namespace

void TDirectory::CopyDirectory(const std::string& APath, const std::string& APathDest,
                               bool AAvecRecopieDesRepertoireVide,
                               const std::function<void()>& AFichierCopie) {
    CopierArbre(APath, APathDest, AAvecRecopieDesRepertoireVide, AFichierCopie, Canonique(APathDest));
}

bool TDirectory::DeleteContent(const std::string& APath, const std::string& AFiltre) {
    plateforme::TDossierSysteme dossier;
    const auto r = dossier.Ouvrir(APath, true);
    if (!r.Reussi())
        return r.Code == ENOENT; // nothing there, nothing failed
    return SupprimerContenu(dossier, AFiltre);
}

bool TDirectory::Delete(const std::string& APath, bool ARecursive) {
    std::error_code ec;
    const auto propre = fs::symlink_status(fs::path(APath), ec);
    if (ec || !fs::is_directory(propre))
        return false;
    bool ok = true;
    if (ARecursive)
        ok = DeleteContent(APath, "*.*");
    plateforme::TDossierSysteme parent;
    const fs::path p = fs::path(APath).lexically_normal();
    fs::path dossierParent = p.has_filename() ? p.parent_path() : p.parent_path().parent_path();
    const std::string nom = (p.has_filename() ? p.filename() : p.parent_path().filename()).string();
    if (dossierParent.empty())
        dossierParent = ".";
    if (nom.empty() || nom == "." || nom == ".." || !parent.Ouvrir(dossierParent.string(), true).Reussi())
        return false;
    return parent.SupprimerDossier(nom).Reussi() && ok;
}

bool TDirectory::Exists(const std::string& APath) {
    std::error_code ec;
    return !APath.empty() && fs::is_directory(fs::path(APath), ec);
}

std::vector<std::string> TDirectory::GetDirectories(const std::string& APath) {
    std::vector<std::string> r;
    for (auto& e : Entrees(APath))
        if (e.Dossier && !CommenceParPoint(e.Nom))
            r.push_back(std::move(e.Nom));
    return r;
}

std::vector<std::string> TDirectory::GetFiles(const std::string& APath, const std::string& AMasque,
                                              bool AUniquementLesFichiers) {
    std::vector<std::string> r;
    for (auto& e : Entrees(APath))
        if ((!e.Dossier || !AUniquementLesFichiers) && TPath::Correspondent(e.Nom, AMasque))
            r.push_back(std::move(e.Nom));
    return r;
}

int32_t TDirectory::FilesCount(const std::string& APath) {
    int32_t n = 0;
    for (const auto& e : Entrees(APath))
        if (!e.Dossier)
            ++n;
    return n;
}

int32_t TDirectory::AllFilesCount(const std::string& APath, const std::string& AFiltre,
                                  bool AvecSousRepertoire) {
    int32_t n = 0;
    for (const auto& e : Entrees(APath)) {
        if (!e.Dossier) {
            if (TPath::Correspondent(e.Nom, AFiltre))
                ++n;
        } else if (AvecSousRepertoire && !e.Lien && !CommenceParPoint(e.Nom)) {
            n += AllFilesCount(TPath::Make(APath, e.Nom), AFiltre, true);
        }
    }
    return n;
}

// ---------------------------------------------------------------------------------------------

uint32_t TQVPartition::GetVolumeInformation(const std::string& APartionName) {
    plateforme::TInfosVolume infos;
    if (APartionName.empty() || !plateforme::LireInfosVolume(APartionName, infos).Reussi() || infos.Distant)
        return 0;
    return infos.Identifiant;
}

bool TQVPartition::EstDisqueDistant(const std::string& APartionName) {
    if (APartionName.empty())
        return false;
    plateforme::TInfosVolume infos;
    return !plateforme::LireInfosVolume(APartionName, infos).Reussi() || infos.Distant;
}

uint64_t TMemory::ProcessMemory() {
    uint64_t octets = 0;
    Verifier(plateforme::MemoirePriveeProcessus(octets));
    return octets;
}

// ---------------------------------------------------------------------------------------------

namespace {

// Texts by status; only the unknown status has its own, the others take the system's.
const char* const STextesStatutDisque[14] = {SDisqueInaccessible};

EDiskStatus StatutDeCode(int ACode, bool AContientEntrees) {
    switch (ACode) {
    case 0:
        return AContientEntrees ? DS_DiskHasFiles : DS_DiskIsEmpty;
    case ENOENT:
    case ENOTDIR:
        return DS_PathNotFound;
    case ENOMEDIUM:
        return DS_NoDiskInDrive;
    case ENOSPC:
    case EDQUOT:
        return DS_DiskIsFull;
    case ENETUNREACH:
    case ENETDOWN:
    case ECONNABORTED:
    case EHOSTUNREACH:
    case EHOSTDOWN:
    case ENOTCONN:
    case ESTALE:
        return DS_NetworkUnReachable;
    case EUCLEAN:
        return DS_DiskIsCorrupted;
    case EMEDIUMTYPE:
        return DS_DiskIsUnFormatted;
    case EROFS:
        return DS_DiskIsWriteProtected;
    default:
        return DS_UnKnown;
    }
}

} // namespace

EDiskStatus TDisqueInfos::GetStatutDisque(const std::string& AStrLecteur, std::string* APtrMessage,
                                          bool AEstUnLecteur) {
    std::string lecteur = AStrLecteur;
    plateforme::TResultatSysteme r;
    if (!AEstUnLecteur)
        r = plateforme::PointDeMontage(AStrLecteur, lecteur);
    bool contientEntrees = false;
    if (r.Reussi())
        r = plateforme::SonderDossier(lecteur, contientEntrees);
    // An empty volume answers like a search that found nothing more.
    const int code = r.Reussi() && !contientEntrees ? ENODATA : r.Code;
    const EDiskStatus statut = StatutDeCode(r.Code, contientEntrees);
    if (APtrMessage && code != 0) {
        const char* texte = STextesStatutDisque[statut];
        if (lecteur.empty() || lecteur.back() != '/')
            lecteur += '/';
        *APtrMessage =
            (texte ? std::string(texte) : plateforme::TexteErreur(code)) + Formater(" (%s)", {lecteur});
    }
    return statut;
}

bool TDisqueInfos::LeDisqueEstPret(const std::string& AStrLecteur, std::string* APtrMessage,
                                   bool AEstUnLecteur) {
    switch (GetStatutDisque(AStrLecteur, APtrMessage, AEstUnLecteur)) {
    case DS_Success:
    case DS_FileNotFound:
    case DS_DiskHasFiles:
    case DS_DiskIsEmpty:
    case DS_DiskIsFull:
        return true;
    default:
        return false;
    }
}

// ---------------------------------------------------------------------------------------------

TListeFichiers::~TListeFichiers() {
    for (auto& item : FItems)
        if (item.Proprietaire)
            delete item.Stream;
}

std::string TQVStringList::Text() const {
    std::string r;
    for (const auto& l : FLignes) {
        r += l;
        r += "\r\n";
    }
    return r;
}

void TQVStringList::SaveToFile(const std::string& AFichier) const {
    TFluxFichier f(AFichier, TypeOuvertureFichier::Creer, TypeAccesFichier::Ecriture);
    std::string contenu = "\xEF\xBB\xBF" + Text();
    f.Ecrire(contenu.data(), contenu.size());
}

// ---------------------------------------------------------------------------------------------

void TStringStorage::ad(std::string_view aStr) {
    TEncodage::ANSI().Encoder(aStr, fBuffer);
}

void TStringStorage::adln() {
    fBuffer.push_back('\r');
    fBuffer.push_back('\n');
}

std::string TStringStorage::GetAsString() const {
    return TEncodage::ANSI().Decoder(fBuffer);
}

void TStringBuffer::adln() {
    const std::string texte = GetAsString();
    clear();
    flush(texte);
}

void TStringBuffer::FlushReste() noexcept {
    if (EstVide())
        return;
    try {
        adln();
    } catch (...) {
        // Destruction goes on: the rest is lost rather than the program.
    }
}

void TDebugStorage::ad(std::string_view aStr) {
    size_t debut = 0;
    for (size_t i = 0; i < aStr.size(); ++i) {
        if (aStr[i] != '\r' && aStr[i] != '\n')
            continue;
        TStringStorage::ad(aStr.substr(debut, i - debut));
        adln();
        if (aStr[i] == '\r' && i + 1 < aStr.size() && aStr[i + 1] == '\n')
            ++i;
        debut = i + 1;
    }
    TStringStorage::ad(aStr.substr(debut));
}

void TDebugStorage::flush(std::string_view aStr) {
    plateforme::EcrireSortieDebogueur(aStr);
}

void TUTF8StreamStorage::clear() {
    FStream->SetTaille(0);
    FStream->SetPosition(0);
}

void TUTF8StreamStorage::ad(std::string_view aStr) {
    if (aStr.empty())
        return;
    if (FStream->Ecrire(aStr.data(), aStr.size()) != aStr.size())
        throw EWriteError(SErreurEcritureFlux);
}

TFluxFichier* TFileStorage::Ouvrir(const std::string& aFileName, TypeOuvertureFichier AOuverture,
                                   TypePartageFichier APartage) {
    return new TFluxFichier(aFileName, AOuverture, TypeAccesFichier::Ecriture, APartage);
}

TFileStorage::TFileStorage(const std::string& aFileName, TypeOuvertureFichier AOuverture,
                           TypePartageFichier APartage)
    : TUTF8StreamStorage(*Ouvrir(aFileName, AOuverture, APartage)),
      FFileStream(static_cast<TFluxFichier*>(FStream)) {
    // An existing file kept open is written after its content, never over it.
    FFileStream->SetPosition(FFileStream->GetTaille());
}

TFileStorage::~TFileStorage() = default;

} // namespace qv
