// Arbitrary bytes as a byte-mode channel's stream, cut at a point the first byte chooses: every
// message taken out must lie inside the bytes, the next read size stays within its bound, and a
// corrupt header stops the stream.
#include "fuzz/VerificationFuzz.h"
#include "CommunProduits/communication/SequenceurCommunication.h"

#include <span>

using qv::fuzz::Verifier;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ATaille) {
    using namespace qv;
    if (ATaille == 0)
        return 0;
    const uint32_t tailleMax = 1u + AData[0] * 97u;
    const std::span<const uint8_t> flux(AData + 1, ATaille - 1);
    size_t position = 0;
    std::vector<uint8_t> message;
    for (;;) {
        const size_t avant = position;
        uint32_t suivante = 0;
        const TypeResultatExtraction r = ExtraireMessage(flux, position, message, suivante, tailleMax);
        if (r != TypeResultatExtraction::Message) {
            Verifier(position == avant);
            if (r == TypeResultatExtraction::Aucun)
                Verifier(suivante == 0 || (suivante % cTailleLectureCanal == 0 && suivante <= cTailleLectureMaxCanal));
            break;
        }
        Verifier(message.size() <= tailleMax && position == avant + cTailleEnTeteFlux + message.size());
        Verifier(position <= flux.size());
        Verifier(EncapsulerMessage(message) ==
                 std::vector<uint8_t>(flux.begin() + long(avant), flux.begin() + long(position)));
    }
    return 0;
}
