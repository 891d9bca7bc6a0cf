// ZIP archives of 100 files of 2 KiB to 300 KiB, text and random bytes taking turns: writing them
// from disk files and from memory, reading every entry back into memory and extracting them all to
// a folder, through our archive layer (TQVZipper, TQVUnZipper) against libzip called directly doing
// the same work (same compression level: libzip's default, dates set, a file per entry).
#include "bench/BenchCommun.h"
#include "web-server/project/Zippers.h"

#include <zip.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int CNombreFichiers = 100;

struct TFichier {
    std::string Nom;
    std::vector<uint8_t> Octets;
};

uint64_t Suivant(uint64_t& x) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    return x;
}

// Sizes spread evenly on a log scale between 2 KiB and 300 KiB; even files are text (a log of
// varied lines, some 4:1 under deflate), odd ones random bytes that deflate cannot shrink.
const std::vector<TFichier>& Fichiers() {
    static const std::vector<TFichier> fichiers = [] {
        std::vector<TFichier> r;
        uint64_t x = 0x2545F4914F6CDD1Dull;
        const char* mots[] = {"connexion", "requête", "réponse", "session", "utilisateur", "fichier", "erreur", "délai"};
        for (int i = 0; i < CNombreFichiers; ++i) {
            const double t = static_cast<double>((i * 37) % CNombreFichiers) / (CNombreFichiers - 1);
            const size_t taille = static_cast<size_t>(2048.0 * std::pow(150.0, t));
            TFichier f;
            f.Nom = "dossier" + std::to_string(i % 7) + "/fichier" + std::to_string(i) + (i % 2 ? ".bin" : ".txt");
            if (i % 2) {
                f.Octets.resize(taille);
                for (auto& o : f.Octets)
                    o = static_cast<uint8_t>(Suivant(x) >> 24);
            } else {
                std::string s;
                while (s.size() < taille) {
                    Suivant(x);
                    s += "2026-12-17 21:" + std::to_string(x % 60) + ":" + std::to_string((x >> 8) % 60) + " " +
                         mots[x % 8] + " " + std::to_string((x >> 16) % 100000) + " " + mots[(x >> 20) % 8] + "\n";
                }
                s.resize(taille);
                f.Octets.assign(s.begin(), s.end());
            }
            r.push_back(std::move(f));
        }
        return r;
    }();
    return fichiers;
}

size_t TailleTotale() {
    size_t n = 0;
    for (const auto& f : Fichiers())
        n += f.Octets.size();
    return n;
}

// A scratch folder holding the 100 files, removed at exit. In memory (/dev/shm) when there is one:
// the disk's write-back, which ext4 starts on closing a truncated file, would blur the comparison.
struct TDossier {
    fs::path Racine;
    TDossier() {
        std::error_code ec;
        const fs::path base = fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
        Racine = base / ("bench_zip_" + std::to_string(::getpid()));
        fs::create_directories(Racine / "source");
        for (const auto& f : Fichiers()) {
            const fs::path p = Racine / "source" / f.Nom;
            fs::create_directories(p.parent_path());
            std::ofstream o(p, std::ios::binary);
            o.write(reinterpret_cast<const char*>(f.Octets.data()), static_cast<std::streamsize>(f.Octets.size()));
        }
    }
    ~TDossier() {
        std::error_code ec;
        fs::remove_all(Racine, ec);
    }
    std::string Source(const TFichier& f) const { return (Racine / "source" / f.Nom).string(); }
};

const TDossier& Dossier() {
    static const TDossier d;
    return d;
}

// ---- libzip directly ----

[[noreturn]] void Echec(const char* AQuoi) {
    throw std::runtime_error(AQuoi);
}

void AjouterDate(zip_t* z, zip_int64_t i, std::time_t t) {
    std::tm l{};
    localtime_r(&t, &l);
    const auto date = static_cast<zip_uint16_t>(((l.tm_year - 80) << 9) | ((l.tm_mon + 1) << 5) | l.tm_mday);
    const auto heure = static_cast<zip_uint16_t>((l.tm_hour << 11) | (l.tm_min << 5) | (l.tm_sec / 2));
    if (zip_file_set_dostime(z, static_cast<zip_uint64_t>(i), heure, date, 0) != 0)
        Echec("zip_file_set_dostime");
}

std::vector<uint8_t> LibzipEcrireMemoire() {
    zip_error_t e;
    zip_error_init(&e);
    zip_source_t* memoire = zip_source_buffer_create(nullptr, 0, 0, &e);
    zip_source_keep(memoire);
    zip_t* z = zip_open_from_source(memoire, ZIP_TRUNCATE, &e);
    if (!z)
        Echec("zip_open_from_source");
    const std::time_t maintenant = std::time(nullptr);
    for (const auto& f : Fichiers()) {
        zip_source_t* s = zip_source_buffer(z, f.Octets.data(), f.Octets.size(), 0);
        const zip_int64_t i = zip_file_add(z, f.Nom.c_str(), s, ZIP_FL_ENC_UTF_8);
        if (i < 0)
            Echec("zip_file_add");
        AjouterDate(z, i, maintenant);
    }
    if (zip_close(z) != 0)
        Echec("zip_close");
    zip_stat_t st;
    std::vector<uint8_t> r;
    if (zip_source_stat(memoire, &st) != 0 || zip_source_open(memoire) != 0)
        Echec("zip_source_open");
    r.resize(st.size);
    if (zip_source_read(memoire, r.data(), r.size()) != static_cast<zip_int64_t>(r.size()))
        Echec("zip_source_read");
    zip_source_close(memoire);
    zip_source_free(memoire);
    zip_error_fini(&e);
    return r;
}

void LibzipEcrireFichier(const std::string& AArchive) {
    int erreur = 0;
    zip_t* z = zip_open(AArchive.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &erreur);
    if (!z)
        Echec("zip_open");
    for (const auto& f : Fichiers()) {
        const std::string chemin = Dossier().Source(f);
        struct stat s {};
        if (::stat(chemin.c_str(), &s) != 0)
            Echec("stat");
        const zip_int64_t i = zip_file_add(z, f.Nom.c_str(), zip_source_file(z, chemin.c_str(), 0, -1), ZIP_FL_ENC_UTF_8);
        if (i < 0)
            Echec("zip_file_add");
        AjouterDate(z, i, s.st_mtime);
        if (zip_file_set_external_attributes(z, static_cast<zip_uint64_t>(i), 0, ZIP_OPSYS_DOS, 0x20) != 0)
            Echec("zip_file_set_external_attributes");
    }
    if (zip_close(z) != 0)
        Echec("zip_close");
}

// Every entry checked whole (libzip checks the CRC-32 at the end of each).
template <class F> void LibzipParcourir(zip_t* z, F&& ABloc) {
    std::vector<uint8_t> bloc(1 << 16);
    const zip_int64_t n = zip_get_num_entries(z, 0);
    for (zip_int64_t i = 0; i < n; ++i) {
        zip_stat_t st;
        if (zip_stat_index(z, static_cast<zip_uint64_t>(i), 0, &st) != 0)
            Echec("zip_stat_index");
        zip_file_t* f = zip_fopen_index(z, static_cast<zip_uint64_t>(i), 0);
        if (!f)
            Echec("zip_fopen_index");
        ABloc(st, nullptr, 0);
        for (zip_int64_t lus; (lus = zip_fread(f, bloc.data(), bloc.size())) > 0;)
            ABloc(st, bloc.data(), static_cast<size_t>(lus));
        if (zip_fclose(f) != 0)
            Echec("zip_fclose");
    }
}

// ---- the archives both sides read ----

const std::vector<uint8_t>& ArchiveMemoire() {
    static const std::vector<uint8_t> a = LibzipEcrireMemoire();
    return a;
}

const std::string& ArchiveFichier() {
    static const std::string a = [] {
        const std::string chemin = (Dossier().Racine / "lue.zip").string();
        LibzipEcrireFichier(chemin);
        return chemin;
    }();
    return a;
}

// ---- writing ----

void EcritureMemoireNous(benchmark::State& state) {
    for (auto _ : state) {
        qv::TFluxMemoire sortie;
        auto zipper = qv::Creer<qv::TQVZipper>();
        zipper->OuvrirFlux(sortie);
        for (const auto& f : Fichiers())
            zipper->AjouterOctets(f.Nom, f.Octets);
        zipper->Fermer();
        benchmark::DoNotOptimize(sortie.Octets().data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * TailleTotale()));
}

void EcritureMemoirePair(benchmark::State& state) {
    for (auto _ : state) {
        std::vector<uint8_t> r = LibzipEcrireMemoire();
        benchmark::DoNotOptimize(r.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * TailleTotale()));
}

void EcritureFichiersNous(benchmark::State& state) {
    const std::string archive = (Dossier().Racine / "nous.zip").string();
    for (auto _ : state) {
        // An existing archive would be appended to.
        ::unlink(archive.c_str());
        auto zipper = qv::Creer<qv::TQVZipper>();
        zipper->OuvrirFichier(archive);
        for (const auto& f : Fichiers())
            zipper->AjouterFichier(Dossier().Source(f), f.Nom);
        zipper->Fermer();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * TailleTotale()));
}

void EcritureFichiersPair(benchmark::State& state) {
    const std::string archive = (Dossier().Racine / "pair.zip").string();
    for (auto _ : state) {
        ::unlink(archive.c_str());
        LibzipEcrireFichier(archive);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * TailleTotale()));
}

// ---- reading ----

void LectureMemoireNous(benchmark::State& state) {
    // The caller's stream holding the archive; the unzipper reads it from its start each time.
    qv::TFluxMemoire entree(ArchiveMemoire());
    for (auto _ : state) {
        auto unzipper = qv::Creer<qv::TQVUnZipper>();
        unzipper->OuvrirFlux(entree);
        for (int32_t i = 0; i < unzipper->NombreFichiers(); ++i) {
            qv::TFluxMemoire sortie;
            unzipper->LireIndiceDansFlux(i, sortie);
            benchmark::DoNotOptimize(sortie.Octets().data());
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * TailleTotale()));
}

void LectureMemoirePair(benchmark::State& state) {
    const auto& archive = ArchiveMemoire();
    for (auto _ : state) {
        zip_error_t e;
        zip_error_init(&e);
        zip_source_t* s = zip_source_buffer_create(archive.data(), archive.size(), 0, &e);
        zip_t* z = zip_open_from_source(s, ZIP_RDONLY, &e);
        if (!z)
            Echec("zip_open_from_source");
        std::vector<uint8_t> sortie;
        LibzipParcourir(z, [&](const zip_stat_t& st, const uint8_t* p, size_t n) {
            if (!p) {
                benchmark::DoNotOptimize(sortie.data());
                sortie.clear();
                sortie.shrink_to_fit();
                sortie.reserve(st.size);
                return;
            }
            sortie.insert(sortie.end(), p, p + n);
        });
        zip_discard(z);
        zip_error_fini(&e);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * TailleTotale()));
}

void ExtractionNous(benchmark::State& state) {
    const std::string& archive = ArchiveFichier();
    const std::string cible = (Dossier().Racine / "extrait_nous").string();
    for (auto _ : state) {
        auto unzipper = qv::Creer<qv::TQVUnZipper>();
        unzipper->OuvrirFichier(archive);
        unzipper->SetRepertoireBase(cible);
        unzipper->SetOptions(qv::TQVUnZipper::COptionSousRepertoires);
        unzipper->ExtraireTout();
        unzipper->Fermer();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * TailleTotale()));
}

void ExtractionPair(benchmark::State& state) {
    const std::string& archive = ArchiveFichier();
    const fs::path cible = Dossier().Racine / "extrait_pair";
    for (auto _ : state) {
        int erreur = 0;
        zip_t* z = zip_open(archive.c_str(), ZIP_RDONLY, &erreur);
        if (!z)
            Echec("zip_open");
        int fd = -1;
        std::string chemin;
        auto fermer = [&](const zip_stat_t* st) {
            if (fd < 0)
                return;
            ::close(fd);
            const timespec t[2] = {{st->mtime, 0}, {st->mtime, 0}};
            ::utimensat(AT_FDCWD, chemin.c_str(), t, 0);
            fd = -1;
        };
        const zip_stat_t* precedent = nullptr;
        zip_stat_t courant;
        LibzipParcourir(z, [&](const zip_stat_t& st, const uint8_t* p, size_t n) {
            if (!p) {
                fermer(precedent);
                courant = st;
                precedent = &courant;
                const fs::path f = cible / st.name;
                fs::create_directories(f.parent_path());
                chemin = f.string();
                fd = ::open(chemin.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
                if (fd < 0)
                    Echec("open");
                return;
            }
            if (::write(fd, p, n) != static_cast<ssize_t>(n))
                Echec("write");
        });
        fermer(precedent);
        zip_discard(z);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * TailleTotale()));
}

} // namespace

BENCHMARK(EcritureMemoireNous)->Name("ZipEcritureMemoire100/Nous")->MinTime(1)->Unit(benchmark::kMillisecond);
BENCHMARK(EcritureMemoirePair)->Name("ZipEcritureMemoire100/Pair")->MinTime(1)->Unit(benchmark::kMillisecond);
BENCHMARK(EcritureFichiersNous)->Name("ZipEcritureFichiers100/Nous")->MinTime(1)->Unit(benchmark::kMillisecond);
BENCHMARK(EcritureFichiersPair)->Name("ZipEcritureFichiers100/Pair")->MinTime(1)->Unit(benchmark::kMillisecond);
BENCHMARK(LectureMemoireNous)->Name("ZipLectureMemoire100/Nous")->Unit(benchmark::kMillisecond);
BENCHMARK(LectureMemoirePair)->Name("ZipLectureMemoire100/Pair")->Unit(benchmark::kMillisecond);
BENCHMARK(ExtractionNous)->Name("ZipExtraction100/Nous")->Unit(benchmark::kMillisecond);
BENCHMARK(ExtractionPair)->Name("ZipExtraction100/Pair")->Unit(benchmark::kMillisecond);

QV_BENCH_MAIN();
