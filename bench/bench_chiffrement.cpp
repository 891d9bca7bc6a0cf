// AES-256-CBC at 16 B, 16 KiB and 1 MiB and SHA-256 of 16 KiB through our cipher and hash layer,
// against the same work done with direct EVP calls (one context keyed once, the IV set again per
// call, and a fetched digest). Both sides allocate their output each time. Record numbers
// enciphered and read back by the session cipher against one EVP encryption of their 24 bytes.
#include "CommunProduits/security/Chiffreur.h"
#include "CommunProduits/security/ChiffreurNumeroArticle.h"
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

class TClasseBench final : public qv::TObjetInterfacable {};

// One record number enciphered (and read back) per call, against one EVP AES-128-CBC encryption
// (or decryption) of the same 24 plain bytes with a context keyed once.
qv::TRef<qv::IChiffreurNumeroArticle> ChiffreurNumero() {
    return qv::Creer<qv::TChiffreurNumeroArticle_>(
        qv::Creer<qv::TFournisseurCleExplicite>(std::vector<uint8_t>(16, 3), std::vector<uint8_t>(16, 4)));
}

void NumeroChiffrerNous(benchmark::State& state) {
    auto chiffreur = ChiffreurNumero();
    TClasseBench objet;
    uint32_t n = 0;
    for (auto _ : state) {
        std::string t = chiffreur->Chiffrer(++n, objet);
        benchmark::DoNotOptimize(t.data());
    }
}

void NumeroDechiffrerNous(benchmark::State& state) {
    auto chiffreur = ChiffreurNumero();
    TClasseBench objet;
    const std::string texte = chiffreur->Chiffrer(123456, objet);
    for (auto _ : state)
        benchmark::DoNotOptimize(chiffreur->Dechiffrer(texte, objet));
}

void NumeroPair(benchmark::State& state, bool AChiffrement) {
    const std::vector<uint8_t> cle(16, 3), iv(16, 4), clair = Donnees(24);
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    EVP_CIPHER* aes = EVP_CIPHER_fetch(nullptr, "AES-128-CBC", nullptr);
    std::vector<uint8_t> chiffre(48);
    int n = 0, m = 0;
    EVP_EncryptInit_ex2(ctx, aes, cle.data(), iv.data(), nullptr);
    EVP_EncryptUpdate(ctx, chiffre.data(), &n, clair.data(), 24);
    EVP_EncryptFinal_ex(ctx, chiffre.data() + n, &m);
    chiffre.resize(static_cast<size_t>(n + m));
    EVP_CipherInit_ex2(ctx, aes, cle.data(), nullptr, AChiffrement ? 1 : 0, nullptr);
    const std::vector<uint8_t>& entree = AChiffrement ? clair : chiffre;
    for (auto _ : state) {
        std::vector<uint8_t> sortie(entree.size() + 16);
        if (EVP_CipherInit_ex2(ctx, nullptr, nullptr, iv.data(), AChiffrement ? 1 : 0, nullptr) != 1 ||
            EVP_CipherUpdate(ctx, sortie.data(), &n, entree.data(), static_cast<int>(entree.size())) != 1 ||
            EVP_CipherFinal_ex(ctx, sortie.data() + n, &m) != 1)
            state.SkipWithError("EVP");
        benchmark::DoNotOptimize(sortie.data());
    }
    EVP_CIPHER_free(aes);
    EVP_CIPHER_CTX_free(ctx);
}

void NumeroChiffrerPair(benchmark::State& state) {
    NumeroPair(state, true);
}

void NumeroDechiffrerPair(benchmark::State& state) {
    NumeroPair(state, false);
}

} // namespace

BENCHMARK(NumeroChiffrerNous)->Name("NumeroArticleChiffrer/Nous");
BENCHMARK(NumeroChiffrerPair)->Name("NumeroArticleChiffrer/Pair");
BENCHMARK(NumeroDechiffrerNous)->Name("NumeroArticleDechiffrer/Nous");
BENCHMARK(NumeroDechiffrerPair)->Name("NumeroArticleDechiffrer/Pair");
BENCHMARK(AesNous)->Name("Aes256Cbc16o/Nous")->Arg(16);
BENCHMARK(AesPair)->Name("Aes256Cbc16o/Pair")->Arg(16);
BENCHMARK(AesNous)->Name("Aes256Cbc16Kio/Nous")->Arg(16384);
BENCHMARK(AesPair)->Name("Aes256Cbc16Kio/Pair")->Arg(16384);
BENCHMARK(AesNous)->Name("Aes256Cbc1Mio/Nous")->Arg(1 << 20)->Unit(benchmark::kMicrosecond);
BENCHMARK(AesPair)->Name("Aes256Cbc1Mio/Pair")->Arg(1 << 20)->Unit(benchmark::kMicrosecond);
BENCHMARK(ShaNous)->Name("Sha256_16Kio/Nous");
BENCHMARK(ShaPair)->Name("Sha256_16Kio/Pair");

QV_BENCH_MAIN();
