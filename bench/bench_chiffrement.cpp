// AES-256-CBC at 16 B, 16 KiB and 1 MiB and SHA-256 of 16 KiB through our cipher and hash layer,
// against the same work done with direct EVP calls (one context keyed once, the IV set again per
// call, and a fetched digest). Both sides allocate their output each time.
#include "CommunProduits/security/Chiffreur.h"
#include "CommunProduits/security/Hachage.h"
#include "bench/BenchCommun.h"

#include <openssl/evp.h>

#include <string>
#include <vector>

namespace {

const std::vector<uint8_t> CCle(32, 0x42);
const std::vector<uint8_t> CIv(16, 0x24);

std::vector<uint8_t> Donnees(size_t ATaille) {
    std::vector<uint8_t> r(ATaille);
    for (size_t i = 0; i < ATaille; ++i)
        r[i] = static_cast<uint8_t>(i * 31 + 7);
    return r;
}

void AesNous(benchmark::State& state) {
    const std::vector<uint8_t> donnees = Donnees(static_cast<size_t>(state.range(0)));
    qv::TRef<qv::IChiffreur> chiffreur = qv::CreerChiffreurAES(CCle, CIv);
    for (auto _ : state) {
        std::vector<uint8_t> sortie = chiffreur->Chiffrer(donnees);
        benchmark::DoNotOptimize(sortie.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * donnees.size()));
}

void AesPair(benchmark::State& state) {
    const std::vector<uint8_t> donnees = Donnees(static_cast<size_t>(state.range(0)));
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    EVP_CIPHER* aes = EVP_CIPHER_fetch(nullptr, "AES-256-CBC", nullptr);
    EVP_EncryptInit_ex2(ctx, aes, CCle.data(), nullptr, nullptr);
    for (auto _ : state) {
        std::vector<uint8_t> sortie(donnees.size() + 16);
        int n = 0, m = 0;
        if (EVP_EncryptInit_ex2(ctx, nullptr, nullptr, CIv.data(), nullptr) != 1 ||
            EVP_EncryptUpdate(ctx, sortie.data(), &n, donnees.data(), static_cast<int>(donnees.size())) != 1 ||
            EVP_EncryptFinal_ex(ctx, sortie.data() + n, &m) != 1)
            state.SkipWithError("EVP");
        sortie.resize(static_cast<size_t>(n + m));
        benchmark::DoNotOptimize(sortie.data());
    }
    EVP_CIPHER_free(aes);
    EVP_CIPHER_CTX_free(ctx);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * donnees.size()));
}

void ShaNous(benchmark::State& state) {
    const std::vector<uint8_t> donnees = Donnees(16384);
    for (auto _ : state) {
        std::vector<uint8_t> e = qv::HacherSHA256(donnees);
        benchmark::DoNotOptimize(e.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * donnees.size()));
}

void ShaPair(benchmark::State& state) {
    const std::vector<uint8_t> donnees = Donnees(16384);
    EVP_MD* sha = EVP_MD_fetch(nullptr, "SHA256", nullptr);
    for (auto _ : state) {
        std::vector<uint8_t> e(32);
        unsigned int n = 0;
        if (EVP_Digest(donnees.data(), donnees.size(), e.data(), &n, sha, nullptr) != 1)
            state.SkipWithError("EVP_Digest");
        benchmark::DoNotOptimize(e.data());
    }
    EVP_MD_free(sha);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * donnees.size()));
}

} // namespace

BENCHMARK(AesNous)->Name("Aes256Cbc16o/Nous")->Arg(16);
BENCHMARK(AesPair)->Name("Aes256Cbc16o/Pair")->Arg(16);
BENCHMARK(AesNous)->Name("Aes256Cbc16Kio/Nous")->Arg(16384);
BENCHMARK(AesPair)->Name("Aes256Cbc16Kio/Pair")->Arg(16384);
BENCHMARK(AesNous)->Name("Aes256Cbc1Mio/Nous")->Arg(1 << 20)->Unit(benchmark::kMicrosecond);
BENCHMARK(AesPair)->Name("Aes256Cbc1Mio/Pair")->Arg(1 << 20)->Unit(benchmark::kMicrosecond);
BENCHMARK(ShaNous)->Name("Sha256_16Kio/Nous");
BENCHMARK(ShaPair)->Name("Sha256_16Kio/Pair");

QV_BENCH_MAIN();
