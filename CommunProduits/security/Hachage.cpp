#include "CommunProduits/security/Hachage.h"

#include "CommunProduits/base/Format.h"
#include "CommunProduits/base/Offuscation.h"
#include "platform/crypto/EmpreinteIncrementale.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace qv {

namespace {

constexpr size_t CTailleMorceauFlux = 1024 * 1024;

void VerifierResultat(const plateforme::TResultatCrypto& AResultat) {
    if (!AResultat.Reussi())
        throw Exception(MessageErreurCrypto(SEchecOperationHachage, AResultat.Code, AResultat.Fonction));
}

} // namespace

std::vector<uint8_t> HacherFlux(THandleAlgorithme AAlgorithme, TFlux& AFlux) {
    const char* nom = NomAlgorithmeHachage(AAlgorithme);
    TRestaurerPositionFlux restaurer(AFlux);
    plateforme::TEmpreinteIncrementale empreinte;
    VerifierResultat(empreinte.Demarrer(nom));
    AFlux.SetPosition(0);
    int64_t restant = AFlux.GetTaille();
    std::vector<uint8_t> morceau(static_cast<size_t>(std::min<int64_t>(restant, CTailleMorceauFlux)));
    while (restant > 0) {
        const size_t n = static_cast<size_t>(std::min<int64_t>(restant, CTailleMorceauFlux));
        AFlux.LireExactement(morceau.data(), n);
        VerifierResultat(empreinte.Ajouter(morceau.data(), n));
        restant -= static_cast<int64_t>(n);
    }
    std::array<uint8_t, 64> resultat{};
    size_t taille = 0;
    VerifierResultat(empreinte.Terminer(resultat, taille));
    if (AAlgorithme == CAlgoSHA256 && taille != 32)
        throw Exception(SValeurHachageTailleInattendue);
    return std::vector<uint8_t>(resultat.begin(), resultat.begin() + static_cast<ptrdiff_t>(taille));
}

std::vector<uint8_t> HacherSHA256(const void* ADonnees, size_t ATaille) {
    std::vector<uint8_t> r = HacherTampon(CAlgoSHA256, ADonnees, ATaille);
    if (r.size() != 32)
        throw Exception(SValeurHachageTailleInattendue);
    return r;
}

std::vector<uint8_t> HacherSHA256(std::span<const uint8_t> AOctets) {
    return HacherSHA256(AOctets.data(), AOctets.size());
}

std::vector<uint8_t> HacherMD5(std::span<const uint8_t> AOctets) {
    return Hacher(CAlgoMD5, AOctets);
}

bool OctetsIdentiques(std::span<const uint8_t> A, std::span<const uint8_t> B) noexcept {
    return A.size() == B.size() && (A.empty() || std::memcmp(A.data(), B.data(), A.size()) == 0);
}

} // namespace qv
