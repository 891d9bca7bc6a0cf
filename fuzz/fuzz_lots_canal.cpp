// Arbitrary bytes as a protocol-17 batch or a protocol-3 frame received on a channel: cut into
// elements, each deciphered with the bootstrap or a channel key. Only the format error and the
// cipher's and inflater's own errors may come out; the elements lie inside the batch.
#include "fuzz/VerificationFuzz.h"
#include "CommunProduits/communication/MessagesCanal.h"


using qv::fuzz::Verifier;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ATaille) {
    using namespace qv;
    static TChiffrementCanal chiffrement = [] {
        const uint8_t secret[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
        return TChiffrementCanal{CreerChiffreurAmorce(), CreerChiffreurCanal(secret)};
    }();
    const std::span<const uint8_t> octets(AData, ATaille);
    try {
        for (std::span<const uint8_t> element : DecouperLot(octets)) {
            Verifier(element.data() >= AData && element.data() + element.size() <= AData + ATaille);
            try {
                const TMessageCanal m = DecoderMessageLot(element, chiffrement);
                Verifier(m.Donnees.size() <= cTailleMaxMessageDecompresse);
            } catch (const std::exception&) {
            }
        }
    } catch (const Exception&) {
    }
    try {
        const TTrameAncienne t = DecoderTrameAncienne(octets, chiffrement);
        Verifier((t.Autorisations & aiChiffrementAmorce) != 0);
        if (t.Reponse)
            Verifier(ReponseDepuisAncienne(t.Contenu).size() + 3 == t.Contenu.size());
    } catch (const std::exception&) {
    }
    return 0;
}
