// What a peer holding the key could send: the first 4 bytes are the flags, the rest the clear
// content of a message, enciphered (and compressed when the flags say so) with the key the flags
// name, then read back as a received element. The reading side must refuse any inner header that
// does not match, inflate within its bound, and give back exactly what was encoded otherwise.
#include "fuzz/VerificationFuzz.h"
#include "CommunProduits/communication/MessagesCanal.h"

#include <cstring>

using qv::fuzz::Verifier;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ATaille) {
    using namespace qv;
    static TChiffrementCanal chiffrement = [] {
        const uint8_t secret[10] = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0};
        return TChiffrementCanal{CreerChiffreurAmorce(), CreerChiffreurCanal(secret)};
    }();
    if (ATaille < 4)
        return 0;
    uint32_t a;
    std::memcpy(&a, AData, 4);
    const std::span<const uint8_t> clair(AData + 4, ATaille - 4);
    std::vector<uint8_t> element(AData, AData + 4);
    // The content as compressed data when the first byte after the flags is odd: inflating
    // whatever bytes the peer chose must stay bounded.
    const bool brut = (a & aiCompression) && !clair.empty() && (clair[0] & 1);
    std::vector<uint8_t> chiffre;
    if (brut) {
        IChiffreur* c = (a & aiChiffrementAmorce) ? chiffrement.Amorce.Get() : chiffrement.Canal.Get();
        chiffre = c->Chiffrer(clair.subspan(1));
    } else {
        chiffre = chiffrement.Chiffrer(clair, a);
    }
    element.insert(element.end(), chiffre.begin(), chiffre.end());
    try {
        const TMessageCanal m = DecoderMessageLot(element, chiffrement);
        Verifier(m.Autorisations == a);
        if (!brut) {
            Verifier(clair.size() == cTailleEnTeteMessageLot + m.Donnees.size());
            Verifier(std::equal(m.Donnees.begin(), m.Donnees.end(), clair.begin() + cTailleEnTeteMessageLot));
        }
    } catch (const std::exception&) {
    }
    return 0;
}
