#include "web-server/project/Zippers.h"

#include <zlib.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace qv {

namespace fs = std::filesystem;
using plateforme::EZip;
using plateforme::TArchiveZip;

namespace {

template <class F> auto Proteger(F&& AAction) -> decltype(AAction()) {
    try {
        return AAction();
    } catch (const EZip& e) {
        throw EZipArchive(e.what());
    }
}

char MajusculeAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

std::string Majuscules(std::string ATexte) {
    for (char& c : ATexte)
        c = MajusculeAscii(c);
    return ATexte;
}

std::string AntiSlashs(std::string ATexte) {
    for (char& c : ATexte)
        if (c == '/')
            c = '\\';
    return ATexte;
}

std::vector<uint8_t> LireFlux(TFlux& AFlux) {
    std::vector<uint8_t> r;
    // The announced size at once: no copy as the vector grows.
    r.reserve(static_cast<size_t>(AFlux.OctetsRestants()));
    uint8_t bloc[1 << 16];
    for (size_t n; (n = AFlux.Lire(bloc, sizeof bloc)) > 0;)
        r.insert(r.end(), bloc, bloc + n);
    return r;
}

// One entry alone in an archive of its own: its local header and compressed data come first.
std::unique_ptr<TFluxMemoire> FluxCompresse(TArchiveZip& AArchive, int32_t AIndice) {
    return Proteger([&] {
        const std::string nom = AArchive.Entree(AIndice).Nom;
        TArchiveZip m;
        m.CreerEnMemoire();
        m.AjouterCopieCompressee(nom, AArchive, AIndice);
        return std::make_unique<TFluxMemoire>(m.Fermer());
    });
}

} // namespace

std::vector<std::string> ComposantsSurs(const std::string& ANom) {
    const std::string nom = [&] {
        std::string n = ANom;
        for (char& c : n)
            if (c == '\\')
                c = '/';
        return n;
    }();
    auto refuser = [&] { throw EZipArchive("Nom d'entrée refusé : " + ANom); };
    if (nom.find('\0') != std::string::npos || (!nom.empty() && nom[0] == '/'))
        refuser();
    std::vector<std::string> r;
    size_t debut = 0;
    while (debut <= nom.size()) {
        size_t fin = nom.find('/', debut);
        if (fin == std::string::npos)
            fin = nom.size();
        const std::string c = nom.substr(debut, fin - debut);
        if (c == "..")
            refuser();
        if (r.empty() && c.size() >= 2 && c[1] == ':')
            refuser();
        if (!c.empty() && c != ".")
            r.push_back(c);
        debut = fin + 1;
    }
    return r;
}

namespace {

// Creates the folders below the base one by one, refusing to go through a link.
fs::path CreerSousDossiers(const fs::path& ABase, const std::vector<std::string>& AParties, size_t ANombre) {
    fs::create_directories(ABase);
    fs::path p = ABase;
    for (size_t i = 0; i < ANombre; ++i) {
        p /= AParties[i];
        const auto s = fs::symlink_status(p);
        if (fs::is_symlink(s))
            throw EZipArchive("Lien symbolique refusé dans le chemin : " + p.string());
        if (!fs::exists(s))
            fs::create_directory(p);
        else if (!fs::is_directory(s))
            throw EZipArchive("Le répertoire d'extraction n'a pu être créé : " + p.string());
    }
    return p;
}

} // namespace

std::string CleNomZip(const std::string& ANom) { return Majuscules(AntiSlashs(ANom)); }

// ---- TQVZipper ----

void TQVZipper::Reinitialiser() {
    FArchive.Abandonner();
    FFluxSortie = nullptr;
    FIndices.clear();
    FSources.clear();
}

void TQVZipper::Noter(int64_t AIndice, const std::string& ANom) {
    FIndices.emplace(CleNomZip(ANom), static_cast<int32_t>(AIndice));
}

void TQVZipper::OuvrirFichier(const std::string& ANomFichierZip) {
    Reinitialiser();
    Proteger([&] {
        FArchive.OuvrirFichier(ANomFichierZip, fs::exists(ANomFichierZip) ? TArchiveZip::TypeMode::LectureEcriture
                                                                          : TArchiveZip::TypeMode::Ecriture);
        for (int64_t i = 0; i < FArchive.NombreEntrees(); ++i)
            Noter(i, FArchive.Entree(i).Nom);
    });
}

void TQVZipper::OuvrirFlux(TFlux& AFlux) {
    Reinitialiser();
    Proteger([&] { FArchive.CreerEnMemoire(); });
    FFluxSortie = &AFlux;
}

void TQVZipper::Fermer() {
    const std::vector<uint8_t> octets = Proteger([&] { return FArchive.Fermer(); });
    if (FFluxSortie) {
        FFluxSortie->SetPosition(0);
        if (FFluxSortie->Ecrire(octets.data(), octets.size()) != octets.size())
            throw EWriteError("Erreur d'écriture du flux");
        FFluxSortie->SetTaille(static_cast<int64_t>(octets.size()));
    }
    Reinitialiser();
}

void TQVZipper::AjouterOctets(const std::string& ANomDansArchive, const std::vector<uint8_t>& AOctets) {
    // Two entries of one name would leave a reader to guess which one is meant.
    if (IndiceDe(ANomDansArchive) >= 0)
        throw EZipArchive("Le fichier existe déjà dans l'archive : " + ANomDansArchive);
    Proteger([&] {
        Noter(FArchive.AjouterOctets(ANomDansArchive, AOctets, plateforme::VersDateDos(std::time(nullptr))),
              ANomDansArchive);
    });
}

void TQVZipper::AjouterFlux(const std::string& ANomDansArchive, TFlux& AFlux) {
    AFlux.SetPosition(0);
    AjouterOctets(ANomDansArchive, LireFlux(AFlux));
}

void TQVZipper::AjouterFichier(const std::string& ANomFichierDisque, const std::string& ANomDansArchive) {
    if (IndiceDe(ANomDansArchive) >= 0)
        return;
    Proteger([&] { Noter(FArchive.AjouterFichier(ANomDansArchive, ANomFichierDisque), ANomDansArchive); });
}

void TQVZipper::AjouterFluxCompresse(const std::string& ANomFichier, TFlux& AFlux) {
    AFlux.SetPosition(0);
    auto source = std::make_unique<TArchiveZip>();
    Proteger([&] {
        source->OuvrirOctets(LireFlux(AFlux));
        if (source->NombreEntrees() != 1)
            throw EZip(plateforme::TypeErreurZip::Format, "Flux compressé non valide");
        Noter(FArchive.AjouterCopieCompressee(ANomFichier, *source, 0), ANomFichier);
    });
    FSources.push_back(std::move(source));
}

std::unique_ptr<TFluxMemoire> TQVZipper::RecupererFluxCompresse(int32_t AIndice) {
    return FluxCompresse(FArchive, AIndice);
}

int32_t TQVZipper::NombreFichiers() { return static_cast<int32_t>(FArchive.NombreEntrees()); }

int32_t TQVZipper::IndiceDe(const std::string& ANom) {
    const auto i = FIndices.find(CleNomZip(ANom));
    return i == FIndices.end() ? -1 : i->second;
}

uint32_t TQVZipper::CRC32(int32_t AIndice) {
    return Proteger([&] { return FArchive.Entree(AIndice).Crc32; });
}

void TQVZipper::ChangerDateDerniereModification(int32_t AIndice, int32_t ADerniereModification) {
    Proteger([&] { FArchive.ChangerDateDos(AIndice, static_cast<uint32_t>(ADerniereModification)); });
}

void TQVZipper::ChangerExternalAttributes(int32_t AIndice, uint32_t AValeur) {
    Proteger([&] { FArchive.ChangerAttributsExternes(AIndice, AValeur); });
}

// ---- TCompresseurZipper ----

TCompresseurZipper::TCompresseurZipper(const std::string& ANomFichierZip, TRef<IZipper> AZipper,
                                       TRef<IZipper> AZipperReference, bool AForcerExtensionZip)
    : FZipper(std::move(AZipper)), FZipperReference(std::move(AZipperReference)) {
    Ouvrir(ANomFichierZip, AForcerExtensionZip);
}

TCompresseurZipper::TCompresseurZipper(TRef<IZipper> AZipper, TRef<IZipper> AZipperReference)
    : FZipper(std::move(AZipper)), FZipperReference(std::move(AZipperReference)) {}

std::string TCompresseurZipper::NomArchive(const std::string& ANomFichierZip, bool AForcerExtensionZip) {
    const size_t point = ANomFichierZip.rfind('.');
    std::string extension;
    if (point != std::string::npos && ANomFichierZip.find_first_of("\\/:", point) == std::string::npos)
        extension = ANomFichierZip.substr(point);
    if (AForcerExtensionZip ? Majuscules(extension) != ".ZIP" : extension.empty())
        return ANomFichierZip + ".zip";
    return ANomFichierZip;
}

void TCompresseurZipper::Ouvrir(const std::string& ANomFichierZip, bool AForcerExtensionZip) {
    FZipper->OuvrirFichier(NomArchive(ANomFichierZip, AForcerExtensionZip));
}

std::string TCompresseurZipper::NomDansArchive(const std::string& ANomFichierDisque,
                                               const TypeInformationsArchiveStream& AInfos,
                                               ITransformateurNomFichierAAjouter* ATransformateur) {
    if (ATransformateur)
        return ATransformateur->Transformer(ANomFichierDisque, AInfos.BaseDirectory, AInfos.AvecBaseDirectory);
    if (AInfos.AvecBaseDirectory) {
        std::string base = AInfos.BaseDirectory;
        if (base.empty() || (base.back() != '/' && base.back() != '\\'))
            base += '/';
        if (ANomFichierDisque.size() >= base.size() &&
            CleNomZip(ANomFichierDisque.substr(0, base.size())) == CleNomZip(base))
            return ANomFichierDisque.substr(base.size());
    }
    return ANomFichierDisque;
}

int32_t TCompresseurZipper::IndiceDansReference(const std::string& ANom, const std::string& ANomFichierDisque) {
    if (!FZipperReference || !FZipper->AccepteFluxCompresses() || !FZipperReference->AccepteFluxCompresses() ||
        !FZipper->EstOuvert() || !FZipperReference->EstOuvert())
        return -1;
    const int32_t i = FZipperReference->IndiceDe(ANom);
    if (i < 0)
        return -1;
    std::ifstream f(ANomFichierDisque, std::ios::binary);
    if (!f)
        throw EInOutError("Impossible d'ouvrir le fichier " + ANomFichierDisque);
    uLong crc = crc32(0L, Z_NULL, 0);
    char bloc[16384];
    while (f.read(bloc, sizeof bloc) || f.gcount() > 0)
        crc = crc32(crc, reinterpret_cast<const Bytef*>(bloc), static_cast<uInt>(f.gcount()));
    if (f.bad())
        throw EInOutError("Erreur de lecture du fichier " + ANomFichierDisque);
    return static_cast<uint32_t>(crc) == FZipperReference->CRC32(i) ? i : -1;
}

bool TCompresseurZipper::AjouterFichier(const std::string& ANomFichierDisque, const TypeInformationsArchiveStream& AInfos,
                                        ITransformateurNomFichierAAjouter* ATransformateur) {
    std::error_code ec;
    if (!fs::is_regular_file(ANomFichierDisque, ec))
        return false;
    const std::string nom = NomDansArchive(ANomFichierDisque, AInfos, ATransformateur);
    const int32_t reference = IndiceDansReference(nom, ANomFichierDisque);
    if (reference < 0) {
        FZipper->AjouterFichier(ANomFichierDisque, nom);
    } else {
        const std::unique_ptr<TFluxMemoire> flux = FZipperReference->RecupererFluxCompresse(reference);
        FZipper->AjouterFluxCompresse(nom, *flux);
    }
    ++FNombreFichiersArchives;
    if (FProgression)
        FProgression->Avancer(1);
    return true;
}

bool TCompresseurZipper::AjouterFichierDepuisStream(const std::string& ANomFichier, TFlux& AFlux,
                                                    const TypeInformationsArchiveStream& AInfos,
                                                    ITransformateurNomFichierAAjouter* ATransformateur) {
    const std::string nom = NomDansArchive(ANomFichier, AInfos, ATransformateur);
    FZipper->AjouterFlux(nom, AFlux);
    const int32_t dernier = FZipper->NombreFichiers() - 1;
    // -1 is a date that could not be read: the entry keeps the time of the addition.
    if (AInfos.AvecDerniereModification && AInfos.DerniereModification != -1)
        FZipper->ChangerDateDerniereModification(dernier, AInfos.DerniereModification);
    if (AInfos.AvecAttributsExternes)
        FZipper->ChangerExternalAttributes(dernier, AInfos.AttributsExternes);
    ++FNombreFichiersArchives;
    return true;
}

void TCompresseurZipper::SetProgression(TRef<IProgression> AProgression) {
    FProgression = std::move(AProgression);
    if (FProgression) {
        FProgression->SetValeurMin(0);
        FProgression->SetValeur(0);
    }
}

// ---- Masks ----

int32_t PourcentageProgression(int64_t APosition, int64_t ATaille) {
    if (ATaille <= 0 || APosition <= 0)
        return 0;
    if (APosition < ATaille)
        return static_cast<int32_t>(APosition * 100 / ATaille);
    return 100;
}

bool CorrespondJoker(const std::string& ATexte, const std::string& AMasque) {
    if (AMasque == "*" || AMasque == "*.*")
        return true;
    if (ATexte.empty() || AMasque.empty())
        return ATexte.empty() && AMasque.empty();
    // Backtracking to the last star only: linear in practice, never exponential.
    size_t t = 0, m = 0, etoile = std::string::npos, reprise = 0;
    while (t < ATexte.size()) {
        if (m < AMasque.size() && (AMasque[m] == '?' || (AMasque[m] != '*' && AMasque[m] == ATexte[t]))) {
            ++t;
            ++m;
        } else if (m < AMasque.size() && AMasque[m] == '*') {
            etoile = m++;
            reprise = t;
        } else if (etoile != std::string::npos) {
            m = etoile + 1;
            t = ++reprise;
        } else {
            return false;
        }
    }
    while (m < AMasque.size() && AMasque[m] == '*')
        ++m;
    return m == AMasque.size();
}

bool CorrespondMasque(const std::string& ANom, const std::string& AMasque) {
    std::string masque = AntiSlashs(AMasque);
    const size_t dernier = masque.rfind('\\');
    std::string dossier = dernier == std::string::npos ? "" : masque.substr(0, dernier + 1);
    const std::string fichier = dernier == std::string::npos ? masque : masque.substr(dernier + 1);
    // The drive part, a letter or a network share, is ignored.
    if (dossier.starts_with("\\\\")) {
        size_t p = 1, n = 2;
        while (n < 4 && (p = dossier.find('\\', p + 1)) != std::string::npos)
            ++n;
        dossier = p == std::string::npos ? "" : dossier.substr(p + 1);
    } else if (const size_t deuxPoints = dossier.find(':'); deuxPoints != std::string::npos) {
        dossier = dossier.substr(deuxPoints + 1);
        if (dossier.starts_with("\\"))
            dossier.erase(0, 1);
    }
    std::string nom = AntiSlashs(ANom);
    if (!nom.empty() && nom.back() == '\\')
        nom.pop_back();
    const size_t sep = nom.rfind('\\');
    const std::string nomDossier = sep == std::string::npos ? "" : nom.substr(0, sep + 1);
    const std::string nomFichier = sep == std::string::npos ? nom : nom.substr(sep + 1);
    if (!dossier.empty() && !CorrespondJoker(Majuscules(nomDossier), Majuscules(dossier)))
        return false;
    return CorrespondJoker(Majuscules(nomFichier), Majuscules(fichier));
}

bool CorrespondListeMasques(const std::string& ANom, const std::string& AMasques) {
    size_t debut = 0;
    while (debut <= AMasques.size()) {
        size_t fin = AMasques.find(';', debut);
        if (fin == std::string::npos)
            fin = AMasques.size();
        size_t a = debut, b = fin;
        while (a < b && static_cast<unsigned char>(AMasques[a]) <= ' ')
            ++a;
        while (b > a && static_cast<unsigned char>(AMasques[b - 1]) <= ' ')
            --b;
        if (CorrespondMasque(ANom, AMasques.substr(a, b - a)))
            return true;
        debut = fin + 1;
    }
    return false;
}

// ---- TQVUnZipper ----

void TQVUnZipper::Indexer() {
    FIndices.clear();
    FIndicesSelectionnes.clear();
    for (int64_t i = 0; i < FArchive.NombreEntrees(); ++i)
        FIndices.emplace(CleNomZip(FArchive.Entree(i).Nom), static_cast<int32_t>(i));
}

void TQVUnZipper::OuvrirFichier(const std::string& ANomFichierZip) {
    FOuvertSurFlux = false;
    Proteger([&] {
        FArchive.OuvrirFichier(ANomFichierZip, TArchiveZip::TypeMode::Lecture, FLimites);
        Indexer();
    });
}

void TQVUnZipper::OuvrirFlux(TFlux& AFlux) {
    FOuvertSurFlux = true;
    AFlux.SetPosition(0);
    Proteger([&] {
        FArchive.OuvrirOctets(LireFlux(AFlux), FLimites);
        Indexer();
    });
}

void TQVUnZipper::Fermer() {
    // An archive read from a stream stays readable until the unzipper goes or is reopened.
    if (!FOuvertSurFlux)
        FArchive.Abandonner();
}

void TQVUnZipper::VerifierIndice(int32_t AIndice) {
    if (AIndice < 0 || AIndice >= NombreFichiers())
        throw EListError("Indice de liste hors limites (" + std::to_string(AIndice) + ")");
}

bool TQVUnZipper::EstRepertoire(int32_t AIndice) {
    const auto e = Proteger([&] { return FArchive.Entree(AIndice); });
    return (e.AttributsExternes & 0x10) != 0 || (!e.Nom.empty() && (e.Nom.back() == '/' || e.Nom.back() == '\\'));
}

std::string TQVUnZipper::Extraire(int32_t AIndice, const std::string& ANomImpose) {
    VerifierIndice(AIndice);
    const plateforme::TEntreeZip e = Proteger([&] { return FArchive.Entree(AIndice); });
    // Unix host, file type in the high bits: links are never made.
    if (e.SystemeOrigine == 3 && ((e.AttributsExternes >> 16) & S_IFMT) == S_IFLNK)
        throw EZipArchive("Lien symbolique refusé : " + e.Nom);
    const std::string nom = ANomImpose.empty() ? e.Nom : ANomImpose;
    const bool dossier = !nom.empty() && (nom.back() == '/' || nom.back() == '\\');
    const std::vector<std::string> parties = ComposantsSurs(nom);
    const fs::path base = FRepertoireBase.empty() ? fs::current_path() : fs::path(FRepertoireBase);
    const bool sousDossiers = (FOptions & COptionSousRepertoires) != 0;
    if (dossier) {
        return CreerSousDossiers(base, parties, sousDossiers ? parties.size() : 0).string();
    }
    if (parties.empty())
        throw EZipArchive("Nom d'entrée refusé : " + nom);
    const fs::path dossierCible =
        sousDossiers ? CreerSousDossiers(base, parties, parties.size() - 1) : CreerSousDossiers(base, parties, 0);
    const fs::path cible = dossierCible / parties.back();

    const int drapeaux = O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC;
    int fd = ::open(cible.c_str(), drapeaux, 0644);
    if (fd < 0 && errno == EACCES) {
        // A read-only file left by an earlier extraction is replaced.
        struct stat s {};
        if (::lstat(cible.c_str(), &s) == 0 && S_ISREG(s.st_mode) && ::chmod(cible.c_str(), s.st_mode | S_IWUSR) == 0)
            fd = ::open(cible.c_str(), drapeaux, 0644);
    }
    if (fd < 0)
        throw EInOutError("Impossible de créer le fichier " + cible.string() + " : " + std::strerror(errno));
    int64_t ecrits = 0;
    try {
        Proteger([&] {
            FArchive.Lire(AIndice, [&](std::span<const uint8_t> b) {
                size_t fait = 0;
                while (fait < b.size()) {
                    const ssize_t n = ::write(fd, b.data() + fait, b.size() - fait);
                    if (n < 0 && errno == EINTR)
                        continue;
                    if (n <= 0)
                        throw EInOutError("Erreur d'écriture du fichier " + cible.string() + " : " + std::strerror(errno));
                    fait += static_cast<size_t>(n);
                }
                ecrits += static_cast<int64_t>(b.size());
            });
        });
    } catch (...) {
        // A file whose data are damaged or cut short is not left behind.
        ::close(fd);
        ::unlink(cible.c_str());
        throw;
    }
    if (::close(fd) != 0)
        throw EInOutError("Erreur d'écriture du fichier " + cible.string());
    if (FSurProgression)
        FSurProgression(&FArchive, PourcentageProgression(ecrits, static_cast<int64_t>(e.Taille)));
    const std::time_t date = plateforme::DepuisDateDos(e.DateDos);
    if (date > 0) {
        const timespec temps[2] = {{date, 0}, {date, 0}};
        ::utimensat(AT_FDCWD, cible.c_str(), temps, 0);
    }
    // MS-DOS read-only attribute.
    if (e.SystemeOrigine == 0 && (e.AttributsExternes & 0x01))
        ::chmod(cible.c_str(), 0444);
    return cible.string();
}

void TQVUnZipper::ExtraireTout() {
    if (!EstOuvert())
        throw EZipArchive("Le fichier doit être ouvert en lecture");
    for (int32_t i = 0; i < NombreFichiers(); ++i) {
        const std::string nom = NomFichier(i);
        if (!nom.empty() && nom.back() == '\\')
            continue;
        Extraire(i, "");
    }
}

void TQVUnZipper::ExtraireSelon(const std::string& AMasques) {
    for (int32_t i = 0; i < NombreFichiers(); ++i)
        if (CorrespondListeMasques(FArchive.Entree(i).Nom, AMasques) &&
            ((FOptions & COptionRepertoires) || !EstRepertoire(i)))
            Extraire(i, "");
}

void TQVUnZipper::ExtraireFichier(const std::string& ANom) { ExtraireIndice(IndiceDe(ANom)); }

void TQVUnZipper::ExtraireIndice(int32_t AIndice) { Extraire(AIndice, ""); }

void TQVUnZipper::ExtraireIndiceSous(int32_t AIndice, const std::string& ANomFichierRelatifImpose) {
    Extraire(AIndice, ANomFichierRelatifImpose);
}

void TQVUnZipper::LireFichierDansFlux(const std::string& ANom, TFlux& AFlux) {
    const int32_t i = IndiceDe(ANom);
    if (i < 0)
        throw EZipArchive("Impossible de trouver le fichier spécifié");
    LireIndiceDansFlux(i, AFlux);
}

void TQVUnZipper::LireIndiceDansFlux(int32_t AIndice, TFlux& AFlux) {
    VerifierIndice(AIndice);
    Proteger([&] {
        FArchive.Lire(AIndice, [&](std::span<const uint8_t> b) {
            if (AFlux.Ecrire(b.data(), b.size()) != b.size())
                throw EWriteError("Erreur d'écriture du flux");
        });
    });
}

std::unique_ptr<TFluxMemoire> TQVUnZipper::RecupererFluxCompresse(int32_t AIndice) {
    VerifierIndice(AIndice);
    return FluxCompresse(FArchive, AIndice);
}

void TQVUnZipper::Selectionner(const std::string& AMasque, bool AMasqueUnique) {
    for (int32_t i = 0; i < NombreFichiers(); ++i) {
        const std::string nom = FArchive.Entree(i).Nom;
        if (AMasqueUnique ? CorrespondMasque(nom, AMasque) : CorrespondListeMasques(nom, AMasque))
            FIndicesSelectionnes.push_back(i);
    }
}

void TQVUnZipper::ViderSelection() { FIndicesSelectionnes.clear(); }

int32_t TQVUnZipper::NombreFichiers() { return static_cast<int32_t>(FArchive.NombreEntrees()); }

int32_t TQVUnZipper::IndiceDe(const std::string& ANom) {
    const auto i = FIndices.find(CleNomZip(ANom));
    return i == FIndices.end() ? -1 : i->second;
}

std::string TQVUnZipper::NomFichier(int32_t AIndice) {
    VerifierIndice(AIndice);
    return AntiSlashs(Proteger([&] { return FArchive.Entree(AIndice).Nom; }));
}

bool TQVUnZipper::EstSelectionne(int32_t AIndice) {
    for (int32_t i : FIndicesSelectionnes)
        if (i == AIndice)
            return true;
    return false;
}

} // namespace qv
