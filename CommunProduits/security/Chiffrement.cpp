#include "CommunProduits/security/Chiffrement.h"

#include "CommunProduits/base/ErreursSysteme.h"
#include "CommunProduits/base/Format.h"
#include "platform/crypto/ChiffrementSymetrique.h"
#include "platform/crypto/Crypto.h"

namespace qv {

std::string MessageErreurCrypto(std::string_view AFormat, unsigned long ACode, std::string_view AFonction) {
    // The library's codes fit in 32 bits; the message shows eight hexadecimal digits.
    return Formater(AFormat, {static_cast<unsigned long>(static_cast<uint32_t>(ACode)),
                              plateforme::TexteErreurCrypto(ACode), AFonction});
}

EExceptionChiffrement CreerExceptionChiffrement(std::string_view AFormat, unsigned long ACode,
                                                std::string_view AFonction) {
    return EExceptionChiffrement(MessageErreurCrypto(AFormat, ACode, AFonction));
}

const char* NomAlgorithmeHachage(THandleAlgorithme AAlgorithme) {
    switch (AAlgorithme) {
    case CAlgoMD5:
        return "MD5";
    case CAlgoSHA1:
        return "SHA1";
    case CAlgoSHA256:
        return "SHA256";
    case CAlgoSHA384:
        return "SHA384";
    default:
        throw Exception(Formater(SPseudoHandleNonGere, {static_cast<unsigned long long>(AAlgorithme)}));
    }
}

EExceptionChiffrement CreerExceptionEchecChiffrement() {
    return EExceptionChiffrement(SEchecOperationChiffrement);
}

std::vector<uint8_t> HacherTampon(THandleAlgorithme AAlgorithme, const void* ADonnees, size_t ATaille) {
    std::array<uint8_t, 64> empreinte{};
    size_t taille = 0;
    const plateforme::TResultatCrypto r =
        plateforme::EmpreinteNommee(NomAlgorithmeHachage(AAlgorithme), ADonnees, ATaille, empreinte, taille);
    if (!r.Reussi())
        throw Exception(MessageErreurCrypto(SEchecOperationHachage, r.Code, r.Fonction));
    return std::vector<uint8_t>(empreinte.begin(), empreinte.begin() + static_cast<ptrdiff_t>(taille));
}

std::vector<uint8_t> Hacher(THandleAlgorithme AAlgorithme, std::span<const uint8_t> AOctets) {
    return HacherTampon(AAlgorithme, AOctets.data(), AOctets.size());
}

void RemplirOctetsAleatoires(void* ATampon, size_t ANombre) {
    if (ANombre == 0)
        return;
    const plateforme::TResultatCrypto r = plateforme::OctetsAleatoires(ATampon, ANombre);
    if (!r.Reussi())
        throw Exception(MessageErreurCrypto(SErreurInterneSysteme, r.Code, r.Fonction));
}

std::vector<uint8_t> GenererOctetsAleatoires(size_t ANombre) {
    std::vector<uint8_t> resultat(ANombre);
    RemplirOctetsAleatoires(resultat.data(), ANombre);
    return resultat;
}

} // namespace qv
