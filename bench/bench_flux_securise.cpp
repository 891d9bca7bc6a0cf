// A 10 MiB secure stream written and read back, compressed, through our writer and reader, against
// the same steps done with direct EVP and zlib calls: SHA-256 and MD5 of the content, zlib at the
// default level, AES-128-CBC, the header fields; on reading, decryption, inflation into the
// declared size and both digests checked. The RSA wrap is left out of both: a writer wraps its key
// once and the reader's cache unwraps it once.
#include "CommunProduits/security/FluxSecurise.h"
#include "bench/BenchCommun.h"
#include "fuzz/GestionSansRsa.h"

#include <openssl/evp.h>
#include <zlib.h>

#include <cstring>
#include <vector>

namespace {

constexpr size_t CTaille = 10 << 20;

// Half text-like, half noise: about what the external files hold.
std::vector<uint8_t> Contenu() {
    std::vector<uint8_t> r(CTaille);
    uint32_t x = 1;
    for (size_t i = 0; i < CTaille; ++i) {
        x = x * 1103515245 + 12345;
        r[i] = (i / 4096) % 2 ? static_cast<uint8_t>('a' + (i * 7) % 26) : static_cast<uint8_t>(x >> 24);
    }
    return r;
}

const std::vector<uint8_t>& Source() {
    static const std::vector<uint8_t> s = Contenu();
    return s;
}

std::vector<uint8_t> EcrireNous(qv::TFluxSecuriseChiffrement& AEcrivain) {
    qv::TFluxMemoire source(Source()), sortie;
    AEcrivain.ChiffrerDansStream(sortie, source, true);
    return sortie.Copier();
}

void EcritureNous(benchmark::State& state) {
    qv::TFluxSecuriseChiffrement ecrivain(qv::Creer<qv::essai::TGestionSansRsa>(), qv::SCC_CertificatConfigure, false, nullptr);
    for (auto _ : state) {
        std::vector<uint8_t> f = EcrireNous(ecrivain);
        benchmark::DoNotOptimize(f.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * CTaille));
}

void LectureNous(benchmark::State& state) {
    qv::TRef<qv::essai::TGestionSansRsa> gestion = qv::Creer<qv::essai::TGestionSansRsa>();
    qv::TFluxSecuriseChiffrement ecrivain(gestion, qv::SCC_CertificatConfigure, false, nullptr);
    const std::vector<uint8_t> f = EcrireNous(ecrivain);
    qv::TFluxSecuriseDechiffrementCertificat lecteur(gestion, false, nullptr, 2);
    for (auto _ : state) {
        std::unique_ptr<qv::TFluxMemoire> clair = lecteur.DechiffrerOctets(f);
        benchmark::DoNotOptimize(clair.get());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * CTaille));
}

// ---- The peer ----

const uint8_t CCle[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
const uint8_t CIv[16] = {16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1};

bool Aes(bool AChiffrer, const std::vector<uint8_t>& AEntree, std::vector<uint8_t>& ASortie) {
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    ASortie.resize(AEntree.size() + 16);
    int n = 0, m = 0;
    const bool ok = EVP_CipherInit_ex(ctx, EVP_aes_128_cbc(), nullptr, CCle, CIv, AChiffrer) == 1 &&
                    EVP_CipherUpdate(ctx, ASortie.data(), &n, AEntree.data(), static_cast<int>(AEntree.size())) == 1 &&
                    EVP_CipherFinal_ex(ctx, ASortie.data() + n, &m) == 1;
    EVP_CIPHER_CTX_free(ctx);
    ASortie.resize(static_cast<size_t>(n + m));
    return ok;
}

void Ajouter(std::vector<uint8_t>& ASortie, const void* AOctets, size_t ATaille) {
    const auto* o = static_cast<const uint8_t*>(AOctets);
    ASortie.insert(ASortie.end(), o, o + ATaille);
}

std::vector<uint8_t> EcrirePair() {
    const std::vector<uint8_t>& s = Source();
    uint8_t sha[32], md5[16];
    EVP_Digest(s.data(), s.size(), sha, nullptr, EVP_sha256(), nullptr);
    EVP_Digest(s.data(), s.size(), md5, nullptr, EVP_md5(), nullptr);
    std::vector<uint8_t> z(compressBound(s.size()));
    uLongf lz = z.size();
    compress2(z.data(), &lz, s.data(), s.size(), Z_DEFAULT_COMPRESSION);
    z.resize(lz);
    std::vector<uint8_t> chiffre;
    Aes(true, z, chiffre);
    std::vector<uint8_t> f;
    f.reserve(chiffre.size() + 256);
    Ajouter(f, "FSFB\2\0\0\0", 8);
    Ajouter(f, sha, 32);
    Ajouter(f, md5, 16);
    f.push_back(1);
    const uint64_t taille = s.size(), date = 0;
    Ajouter(f, &taille, 8);
    Ajouter(f, &date, 8);
    const uint32_t l = static_cast<uint32_t>(chiffre.size());
    Ajouter(f, &l, 4);
    Ajouter(f, chiffre.data(), chiffre.size());
    return f;
}

void EcriturePair(benchmark::State& state) {
    for (auto _ : state) {
        std::vector<uint8_t> f = EcrirePair();
        benchmark::DoNotOptimize(f.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * CTaille));
}

void LecturePair(benchmark::State& state) {
    const std::vector<uint8_t> f = EcrirePair();
    for (auto _ : state) {
        uint64_t taille = 0;
        uint32_t l = 0;
        std::memcpy(&taille, f.data() + 57, 8);
        std::memcpy(&l, f.data() + 73, 4);
        const std::vector<uint8_t> chiffre(f.begin() + 77, f.begin() + 77 + l);
        std::vector<uint8_t> z;
        std::vector<uint8_t> clair(taille);
        uLongf lc = clair.size();
        uint8_t sha[32], md5[16];
        if (!Aes(false, chiffre, z) || uncompress(clair.data(), &lc, z.data(), z.size()) != Z_OK || lc != taille)
            state.SkipWithError("lecture");
        EVP_Digest(clair.data(), clair.size(), sha, nullptr, EVP_sha256(), nullptr);
        EVP_Digest(clair.data(), clair.size(), md5, nullptr, EVP_md5(), nullptr);
        if (std::memcmp(sha, f.data() + 8, 32) || std::memcmp(md5, f.data() + 40, 16))
            state.SkipWithError("empreintes");
        benchmark::DoNotOptimize(clair.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * CTaille));
}

} // namespace

BENCHMARK(EcritureNous)->Name("FluxSecuriseEcriture10Mio/Nous")->Unit(benchmark::kMillisecond);
BENCHMARK(EcriturePair)->Name("FluxSecuriseEcriture10Mio/Pair")->Unit(benchmark::kMillisecond);
BENCHMARK(LectureNous)->Name("FluxSecuriseLecture10Mio/Nous")->Unit(benchmark::kMillisecond);
BENCHMARK(LecturePair)->Name("FluxSecuriseLecture10Mio/Pair")->Unit(benchmark::kMillisecond);

QV_BENCH_MAIN();
