// Arbitrary bytes read as the stored fingerprint of an account's secret. Reading never raises;
// a fingerprint that reads is checked against a secret when its count is small enough for the
// fuzzer's pace, and must refuse any secret but the one it was made from (the seeds' "4821").
#include "CommunProduits/security/EmpreintesSecrets.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ATaille) {
    const std::span<const uint8_t> octets(AData, ATaille);
    qv::TypeEmpreinteSecret e;
    if (!qv::TryLireEmpreinteSecret(octets, e)) {
        if (qv::VerifierEmpreinteSecret(octets, "4821"))
            std::abort();
        return 0;
    }
    if (e.Iterations < qv::CIterationsEmpreinteSecretMin || e.Sel.size() < 16 || e.Sel.size() > 64)
        std::abort();
    if (e.Iterations <= 2000 && qv::VerifierEmpreinteSecret(octets, "0000"))
        std::abort();
    return 0;
}
