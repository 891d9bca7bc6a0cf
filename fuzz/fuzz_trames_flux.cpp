// Arbitrary bytes as a byte-mode channel's stream, cut at a point the first byte chooses: every
// message taken out must lie inside the bytes, the next read size stays within its bound, a
// corrupt header stops the stream, and a stream that is one message alone is known as such.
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
    {
        // A stream that is one whole message and nothing else is recognised as such alone.
        size_t fin = 0;
        uint32_t suivante = 0;
        std::vector<uint8_t> seul;
        const bool entier = ExtraireMessage(flux, fin, seul, suivante, tailleMax) == TypeResultatExtraction::Message &&
                            fin == flux.size();
        Verifier(EstMessageSeul(flux, tailleMax) == entier);
    }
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
