#include "CommunProduits/security/Hachage.h"

#include "CommunProduits/base/ConversionsTexte.h"
#include "CommunProduits/base/Format.h"
#include "CommunProduits/base/Offuscation.h"
#include "platform/crypto/ChiffrementSymetrique.h"
#include "platform/crypto/EmpreinteIncrementale.h"

#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <cstring>

namespace qv {

namespace {

constexpr size_t CTailleMorceauFlux = 16384;

void VerifierResultat(const plateforme::TResultatCrypto& AResultat) {
    if (!AResultat.Reussi())
        throw Exception(MessageErreurCrypto(SEchecOperationHachage, AResultat.Code, AResultat.Fonction));
}

std::vector<uint8_t> VerifierTaille(std::vector<uint8_t> AEmpreinte, size_t ATaille) {
    if (AEmpreinte.size() != ATaille)
        throw Exception(SValeurHachageTailleInattendue);
    return AEmpreinte;
}

} // namespace

std::vector<uint8_t> HacherFlux(THandleAlgorithme AAlgorithme, TFlux& AFlux) {
    const char* nom = NomAlgorithmeHachage(AAlgorithme);
    if (auto* memoire = dynamic_cast<TFluxMemoire*>(&AFlux)) {
        const std::span<const uint8_t> octets = memoire->Octets();
        return HacherTampon(AAlgorithme, octets.data(), octets.size());
    }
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
    return VerifierTaille(HacherTampon(CAlgoSHA256, ADonnees, ATaille), 32);
}

int32_t TailleEmpreinteHachage(THandleAlgorithme AAlgorithme) {
    const evp_md_st* md = plateforme::AlgorithmeEmpreinte(NomAlgorithmeHachage(AAlgorithme));
    if (!md)
        throw Exception(SValeurHachageTailleInattendue);
    return EVP_MD_get_size(md);
}

std::vector<uint8_t> HacherChaine(THandleAlgorithme AAlgorithme, std::string_view AChaine) {
    return HacherTampon(AAlgorithme, AChaine.data(), AChaine.size());
}

std::vector<uint8_t> HacherTamponSHA256(const void* ADonnees, size_t ATaille) {
    return HacherSHA256(ADonnees, ATaille);
}

std::vector<uint8_t> HacherChaineSHA256(std::string_view AChaine) {
    return HacherSHA256(AChaine.data(), AChaine.size());
}

std::vector<uint8_t> HacherFluxSHA256(TFlux& AFlux) {
    return VerifierTaille(HacherFlux(CAlgoSHA256, AFlux), 32);
}

std::vector<uint8_t> HacherTamponMD5(const void* ADonnees, size_t ATaille) {
    return VerifierTaille(HacherTampon(CAlgoMD5, ADonnees, ATaille), 16);
}

std::vector<uint8_t> HacherFluxMD5(TFlux& AFlux) {
    return VerifierTaille(HacherFlux(CAlgoMD5, AFlux), 16);
}

std::vector<uint8_t> HacherChaineSHA1(std::string_view AChaine) {
    return VerifierTaille(HacherChaine(CAlgoSHA1, AChaine), 20);
}

std::string EncoderBase64(std::string_view ATexte) {
    return EncoderBase64(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(ATexte.data()), ATexte.size()),
                         false);
}

std::string EncoderBase64Url(std::span<const uint8_t> AOctets) {
    std::string r = EncoderBase64(AOctets, false);
    while (!r.empty() && r.back() == '=')
        r.pop_back();
    for (char& c : r)
        c = c == '+' ? '-' : c == '/' ? '_' : c;
    return r;
}

std::vector<uint8_t> HacherSHA256(std::span<const uint8_t> AOctets) {
    return HacherSHA256(AOctets.data(), AOctets.size());
}

std::vector<uint8_t> HacherMD5(std::span<const uint8_t> AOctets) {
    return HacherTamponMD5(AOctets.data(), AOctets.size());
}

bool OctetsIdentiques(std::span<const uint8_t> A, std::span<const uint8_t> B) noexcept {
    return A.size() == B.size() && (A.empty() || std::memcmp(A.data(), B.data(), A.size()) == 0);
}

} // namespace qv
