#include "platform/zip/Zip.h"

#include <zip.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sys/stat.h>

namespace qv::plateforme {

namespace {

// End-of-central-directory record of an archive with no entry: libzip writes no file for one.
const std::vector<uint8_t> CArchiveVide = {0x50, 0x4B, 0x05, 0x06, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

[[noreturn]] void LeverErreurOuverture(int ACode, const std::string& AQuoi) {
    zip_error_t e;
    zip_error_init_with_code(&e, ACode);
    const std::string texte = zip_error_strerror(&e);
    zip_error_fini(&e);
    TypeErreurZip genre = TypeErreurZip::Format;
    if (ACode == ZIP_ER_OPEN || ACode == ZIP_ER_NOENT || ACode == ZIP_ER_READ || ACode == ZIP_ER_EXISTS ||
        ACode == ZIP_ER_TMPOPEN)
        genre = TypeErreurZip::Fichier;
    else if (ACode == ZIP_ER_MEMORY)
        genre = TypeErreurZip::TailleHorsLimites;
    throw EZip(genre, "Ouverture de l'archive impossible (" + AQuoi + ") : " + texte);
}

TypeErreurZip GenreErreur(int ACode) {
    switch (ACode) {
    case ZIP_ER_EXISTS:
        return TypeErreurZip::Existe;
    case ZIP_ER_COMPNOTSUPP:
    case ZIP_ER_ENCRNOTSUPP:
    case ZIP_ER_NOPASSWD:
    case ZIP_ER_WRONGPASSWD:
        return TypeErreurZip::NonPrisEnCharge;
    case ZIP_ER_OPEN:
    case ZIP_ER_WRITE:
    case ZIP_ER_RENAME:
    case ZIP_ER_TMPOPEN:
    case ZIP_ER_CLOSE:
    case ZIP_ER_REMOVE:
        return TypeErreurZip::Fichier;
    case ZIP_ER_INVAL:
        return TypeErreurZip::Parametre;
    default:
        return TypeErreurZip::Donnees;
    }
}

[[noreturn]] void LeverErreur(zip_error_t* AErreur, const std::string& AQuoi) {
    throw EZip(GenreErreur(zip_error_code_zip(AErreur)), AQuoi + " : " + zip_error_strerror(AErreur));
}

} // namespace

uint32_t VersDateDos(std::time_t ATemps) {
    std::tm t{};
    if (!localtime_r(&ATemps, &t) || t.tm_year < 80 || t.tm_year > 207)
        return 0;
    const uint32_t date = static_cast<uint32_t>(((t.tm_year - 80) << 9) | ((t.tm_mon + 1) << 5) | t.tm_mday);
    const uint32_t heure = static_cast<uint32_t>((t.tm_hour << 11) | (t.tm_min << 5) | (t.tm_sec / 2));
    return date << 16 | heure;
}

std::time_t DepuisDateDos(uint32_t ADateDos) {
    std::tm t{};
    const uint32_t date = ADateDos >> 16, heure = ADateDos & 0xFFFF;
    t.tm_year = static_cast<int>((date >> 9) + 80);
    t.tm_mon = static_cast<int>(((date >> 5) & 0x0F)) - 1;
    t.tm_mday = static_cast<int>(date & 0x1F);
    t.tm_hour = static_cast<int>(heure >> 11);
    t.tm_min = static_cast<int>((heure >> 5) & 0x3F);
    t.tm_sec = static_cast<int>((heure & 0x1F) * 2);
    t.tm_isdst = -1;
    return std::mktime(&t);
}

struct TArchiveZip::TDonnees {
    // Bytes an archive read from memory is opened on; they must outlive it.
    std::vector<uint8_t> Octets;
    zip_source_t* SourceMemoire = nullptr;
    std::string Chemin;
};

TArchiveZip::TArchiveZip() : F(std::make_unique<TDonnees>()) {}

TArchiveZip::~TArchiveZip() { Abandonner(); }

void TArchiveZip::Abandonner() noexcept {
    if (FZip)
        zip_discard(FZip);
    FZip = nullptr;
    if (F->SourceMemoire)
        zip_source_free(F->SourceMemoire);
    F->SourceMemoire = nullptr;
    F->Octets.clear();
    FMode = TypeMode::Ferme;
}

void TArchiveZip::OuvrirFichier(const std::string& AChemin, TypeMode AMode, const TLimitesZip& ALimites) {
    Abandonner();
    int drapeaux = 0;
    switch (AMode) {
    case TypeMode::Lecture:
        drapeaux = ZIP_RDONLY;
        break;
    case TypeMode::LectureEcriture:
        drapeaux = 0;
        break;
    case TypeMode::Ecriture:
        drapeaux = ZIP_CREATE | ZIP_TRUNCATE;
        break;
    case TypeMode::Ferme:
        throw EZip(TypeErreurZip::Parametre, "Mode d'ouverture non valide");
    }
    struct stat s {};
    if (AMode != TypeMode::Ecriture && ::stat(AChemin.c_str(), &s) == 0 && s.st_size < static_cast<off_t>(CArchiveVide.size()))
        throw EZip(TypeErreurZip::Format, "Ouverture de l'archive impossible (" + AChemin + ") : ce n'est pas une archive");
    int erreur = 0;
    FZip = zip_open(AChemin.c_str(), drapeaux, &erreur);
    if (!FZip)
        LeverErreurOuverture(erreur, AChemin);
    FMode = AMode;
    FLimites = ALimites;
    F->Chemin = AChemin;
    if (static_cast<uint64_t>(NombreEntrees()) > FLimites.NombreEntreesMax) {
        Abandonner();
        throw EZip(TypeErreurZip::TailleHorsLimites, "Trop d'entrées dans l'archive " + AChemin);
    }
}

void TArchiveZip::OuvrirOctets(std::vector<uint8_t> AOctets, const TLimitesZip& ALimites) {
    Abandonner();
    // libzip takes no bytes at all for an empty archive; from outside they are no archive.
    if (AOctets.size() < CArchiveVide.size())
        throw EZip(TypeErreurZip::Format, "Ouverture de l'archive impossible (en mémoire) : ce n'est pas une archive");
    F->Octets = std::move(AOctets);
    zip_error_t e;
    zip_error_init(&e);
    zip_source_t* source = zip_source_buffer_create(F->Octets.data(), F->Octets.size(), 0, &e);
    if (!source) {
        zip_error_fini(&e);
        throw EZip(TypeErreurZip::TailleHorsLimites, "Mémoire insuffisante");
    }
    FZip = zip_open_from_source(source, ZIP_RDONLY, &e);
    if (!FZip) {
        zip_source_free(source);
        const int code = zip_error_code_zip(&e);
        zip_error_fini(&e);
        LeverErreurOuverture(code, "en mémoire");
    }
    zip_error_fini(&e);
    FMode = TypeMode::Lecture;
    FLimites = ALimites;
    if (static_cast<uint64_t>(NombreEntrees()) > FLimites.NombreEntreesMax) {
        Abandonner();
        throw EZip(TypeErreurZip::TailleHorsLimites, "Trop d'entrées dans l'archive");
    }
}

void TArchiveZip::CreerEnMemoire() {
    Abandonner();
    zip_error_t e;
    zip_error_init(&e);
    F->SourceMemoire = zip_source_buffer_create(nullptr, 0, 0, &e);
    if (!F->SourceMemoire) {
        zip_error_fini(&e);
        throw EZip(TypeErreurZip::TailleHorsLimites, "Mémoire insuffisante");
    }
    zip_source_keep(F->SourceMemoire);
    FZip = zip_open_from_source(F->SourceMemoire, ZIP_TRUNCATE, &e);
    if (!FZip) {
        zip_source_free(F->SourceMemoire);
        F->SourceMemoire = nullptr;
        const int code = zip_error_code_zip(&e);
        zip_error_fini(&e);
        LeverErreurOuverture(code, "en mémoire");
    }
    zip_error_fini(&e);
    FMode = TypeMode::Ecriture;
}

std::vector<uint8_t> TArchiveZip::Fermer() {
    if (FMode == TypeMode::Ferme)
        return {};
    if (FMode == TypeMode::Lecture) {
        Abandonner();
        return {};
    }
    const bool vide = zip_get_num_entries(FZip, 0) == 0;
    if (zip_close(FZip) != 0) {
        const std::string texte = zip_strerror(FZip);
        Abandonner();
        throw EZip(TypeErreurZip::Fichier, "Écriture de l'archive impossible : " + texte);
    }
    FZip = nullptr;
    std::vector<uint8_t> r;
    if (F->SourceMemoire) {
        if (vide) {
            r = CArchiveVide;
        } else {
            zip_stat_t st;
            if (zip_source_stat(F->SourceMemoire, &st) != 0 || zip_source_open(F->SourceMemoire) != 0) {
                Abandonner();
                throw EZip(TypeErreurZip::Fichier, "Lecture de l'archive en mémoire impossible");
            }
            r.resize(st.size);
            const zip_int64_t lus = zip_source_read(F->SourceMemoire, r.data(), r.size());
            zip_source_close(F->SourceMemoire);
            if (lus != static_cast<zip_int64_t>(r.size())) {
                Abandonner();
                throw EZip(TypeErreurZip::Fichier, "Lecture de l'archive en mémoire impossible");
            }
        }
    } else if (vide && FMode == TypeMode::Ecriture) {
        std::ofstream f(F->Chemin, std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char*>(CArchiveVide.data()), static_cast<std::streamsize>(CArchiveVide.size()));
        if (!f)
            throw EZip(TypeErreurZip::Fichier, "Écriture de l'archive impossible : " + F->Chemin);
    }
    Abandonner();
    return r;
}

int64_t TArchiveZip::NombreEntrees() const {
    if (!FZip)
        return 0;
    return zip_get_num_entries(FZip, 0);
}

void TArchiveZip::VerifierEcriture() const {
    if (FMode != TypeMode::Ecriture && FMode != TypeMode::LectureEcriture)
        throw EZip(TypeErreurZip::Mode, "Le fichier doit être ouvert en écriture");
}

void TArchiveZip::VerifierLecture() const {
    if (FMode != TypeMode::Lecture && FMode != TypeMode::LectureEcriture)
        throw EZip(TypeErreurZip::Mode, "Le fichier doit être ouvert en lecture");
}

void TArchiveZip::VerifierIndice(int64_t AIndice) const {
    if (AIndice < 0 || AIndice >= NombreEntrees())
        throw EZip(TypeErreurZip::Parametre, "Indice de fichier hors limites (" + std::to_string(AIndice) + ")");
}

TEntreeZip TArchiveZip::Entree(int64_t AIndice) const {
    VerifierIndice(AIndice);
    const auto i = static_cast<zip_uint64_t>(AIndice);
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(FZip, i, ZIP_FL_ENC_GUESS, &st) != 0)
        LeverErreur(zip_get_error(FZip), "Entrée illisible");
    TEntreeZip r;
    if (const char* nom = zip_get_name(FZip, i, ZIP_FL_ENC_GUESS))
        r.Nom = nom;
    r.Taille = (st.valid & ZIP_STAT_SIZE) ? st.size : 0;
    r.TailleCompressee = (st.valid & ZIP_STAT_COMP_SIZE) ? st.comp_size : 0;
    r.Crc32 = (st.valid & ZIP_STAT_CRC) ? st.crc : 0;
    r.Methode = (st.valid & ZIP_STAT_COMP_METHOD) ? static_cast<uint16_t>(st.comp_method) : 0;
    r.DateDos = (st.valid & ZIP_STAT_MTIME) ? VersDateDos(st.mtime) : 0;
    r.Chiffree = (st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE;
    zip_uint8_t systeme = 0;
    zip_uint32_t attributs = 0;
    if (zip_file_get_external_attributes(FZip, i, 0, &systeme, &attributs) == 0) {
        r.SystemeOrigine = systeme;
        r.AttributsExternes = attributs;
    }
    return r;
}

int64_t TArchiveZip::Ajouter(const std::string& ANom, void* ASource) {
    auto* source = static_cast<zip_source_t*>(ASource);
    const zip_int64_t i = zip_file_add(FZip, ANom.c_str(), source, ZIP_FL_ENC_UTF_8);
    if (i < 0) {
        zip_source_free(source);
        LeverErreur(zip_get_error(FZip), "Ajout de " + ANom + " impossible");
    }
    return i;
}

int64_t TArchiveZip::AjouterOctets(const std::string& ANom, std::vector<uint8_t> AOctets, uint32_t ADateDos) {
    VerifierEcriture();
    if (ANom.empty())
        throw EZip(TypeErreurZip::Parametre, "Le nom de fichier ne doit pas être vide");
    zip_source_t* source = nullptr;
    if (AOctets.empty()) {
        source = zip_source_buffer(FZip, nullptr, 0, 0);
    } else {
        // libzip frees the copy with free() once written.
        void* copie = std::malloc(AOctets.size());
        if (!copie)
            throw EZip(TypeErreurZip::TailleHorsLimites, "Mémoire insuffisante");
        std::memcpy(copie, AOctets.data(), AOctets.size());
        source = zip_source_buffer(FZip, copie, AOctets.size(), 1);
        if (!source)
            std::free(copie);
    }
    if (!source)
        LeverErreur(zip_get_error(FZip), "Ajout de " + ANom + " impossible");
    const int64_t i = Ajouter(ANom, source);
    ChangerDateDos(i, ADateDos);
    return i;
}

int64_t TArchiveZip::AjouterFichier(const std::string& ANom, const std::string& ACheminDisque) {
    VerifierEcriture();
    if (ANom.empty())
        throw EZip(TypeErreurZip::Parametre, "Le nom de fichier ne doit pas être vide");
    struct stat s {};
    if (::stat(ACheminDisque.c_str(), &s) != 0 || !S_ISREG(s.st_mode))
        throw EZip(TypeErreurZip::Fichier, "Fichier introuvable : " + ACheminDisque);
    zip_source_t* source = zip_source_file(FZip, ACheminDisque.c_str(), 0, -1);
    if (!source)
        LeverErreur(zip_get_error(FZip), "Ajout de " + ACheminDisque + " impossible");
    const int64_t i = Ajouter(ANom, source);
    ChangerDateDos(i, VersDateDos(s.st_mtime));
    // MS-DOS attributes: archive, and read-only when nobody may write the file.
    ChangerAttributsExternes(i, 0x20u | ((s.st_mode & 0222) == 0 ? 0x01u : 0u));
    return i;
}

int64_t TArchiveZip::AjouterCopieCompressee(const std::string& ANom, TArchiveZip& ASource, int64_t AIndice) {
    VerifierEcriture();
    if (ANom.empty())
        throw EZip(TypeErreurZip::Parametre, "Le nom de fichier ne doit pas être vide");
    ASource.VerifierIndice(AIndice);
    const TEntreeZip e = ASource.Entree(AIndice);
    // A whole entry is taken as it is stored: no inflate, no deflate.
    zip_source_t* source = zip_source_zip(FZip, ASource.FZip, static_cast<zip_uint64_t>(AIndice), 0, 0, -1);
    if (!source)
        LeverErreur(zip_get_error(FZip), "Copie de " + ANom + " impossible");
    const int64_t i = Ajouter(ANom, source);
    ChangerDateDos(i, e.DateDos);
    if (zip_file_set_external_attributes(FZip, static_cast<zip_uint64_t>(i), 0, e.SystemeOrigine,
                                         e.AttributsExternes) != 0)
        LeverErreur(zip_get_error(FZip), "Copie de " + ANom + " impossible");
    return i;
}

void TArchiveZip::ChangerDateDos(int64_t AIndice, uint32_t ADateDos) {
    VerifierEcriture();
    VerifierIndice(AIndice);
    if (zip_file_set_dostime(FZip, static_cast<zip_uint64_t>(AIndice), static_cast<zip_uint16_t>(ADateDos & 0xFFFF),
                             static_cast<zip_uint16_t>(ADateDos >> 16), 0) != 0)
        LeverErreur(zip_get_error(FZip), "Changement de date impossible");
}

void TArchiveZip::ChangerAttributsExternes(int64_t AIndice, uint32_t AAttributs) {
    VerifierEcriture();
    VerifierIndice(AIndice);
    if (zip_file_set_external_attributes(FZip, static_cast<zip_uint64_t>(AIndice), 0, ZIP_OPSYS_DOS, AAttributs) != 0)
        LeverErreur(zip_get_error(FZip), "Changement d'attributs impossible");
}

void TArchiveZip::Lire(int64_t AIndice, const std::function<void(std::span<const uint8_t>)>& ABloc) const {
    VerifierLecture();
    const TEntreeZip e = Entree(AIndice);
    if (e.Chiffree)
        throw EZip(TypeErreurZip::NonPrisEnCharge, "Entrée chiffrée non prise en charge : " + e.Nom);
    if (e.Methode != ZIP_CM_STORE && e.Methode != ZIP_CM_DEFLATE)
        throw EZip(TypeErreurZip::NonPrisEnCharge,
                   "Support de la méthode de décompression non recensé : " + std::to_string(e.Methode));
    if (e.Taille > FLimites.TailleEntreeMax)
        throw EZip(TypeErreurZip::TailleHorsLimites, "Entrée trop grande : " + e.Nom);
    zip_file_t* f = zip_fopen_index(FZip, static_cast<zip_uint64_t>(AIndice), 0);
    if (!f)
        LeverErreur(zip_get_error(FZip), "Lecture de " + e.Nom + " impossible");
    std::vector<uint8_t> bloc(1 << 16);
    uint64_t total = 0;
    try {
        for (;;) {
            const zip_int64_t n = zip_fread(f, bloc.data(), bloc.size());
            if (n < 0)
                LeverErreur(zip_file_get_error(f), "Lecture de " + e.Nom + " impossible");
            if (n == 0)
                break;
            total += static_cast<uint64_t>(n);
            // libzip stops at the declared size; this is the guard should it ever not.
            if (total > e.Taille || total > FLimites.TailleEntreeMax)
                throw EZip(TypeErreurZip::TailleHorsLimites, "Entrée trop grande : " + e.Nom);
            ABloc(std::span<const uint8_t>(bloc.data(), static_cast<size_t>(n)));
        }
    } catch (...) {
        zip_fclose(f);
        throw;
    }
    const int r = zip_fclose(f);
    if (r != 0) {
        zip_error_t err;
        zip_error_init_with_code(&err, r);
        const std::string texte = zip_error_strerror(&err);
        zip_error_fini(&err);
        throw EZip(GenreErreur(r), "Lecture de " + e.Nom + " impossible : " + texte);
    }
    if (total != e.Taille)
        throw EZip(TypeErreurZip::Donnees, "Données tronquées : " + e.Nom);
}

std::vector<uint8_t> TArchiveZip::LireTout(int64_t AIndice) const {
    std::vector<uint8_t> r;
    Lire(AIndice, [&](std::span<const uint8_t> b) { r.insert(r.end(), b.begin(), b.end()); });
    return r;
}

} // namespace qv::plateforme
