// Arbitrary bytes read through the network file's formatter, as a base file's bytes would be: a
// sequence of reads chosen by the input itself. Malformed input must end in a qv::Exception: any
// crash, sanitizer report, other exception or allocation beyond what the input can hold is a finding.
#include "CommunProduits/base/Version.h"
#include "CommunProduits/data/FichierReseau.h"

#include <cstddef>
#include <cstdint>
#include <vector>

using namespace qv;

namespace {

void LireValeurs(IFormatter& f) {
    TFlux& flux = f.GetFlux();
    for (int pas = 0; pas < 64 && flux.OctetsRestants() > 0; ++pas) {
        switch (f.LireByte() % 12) {
        case 0:
            f.LireString();
            break;
        case 1:
            f.LireBytes();
            break;
        case 2:
            f.LireIntegers();
            break;
        case 3:
            f.LireCardinals();
            break;
        case 4: {
            TypeVersion v;
            v.Deserialiser(f);
            break;
        }
        case 5:
            f.LireWord();
            break;
        case 6:
            f.LireGUID();
            break;
        case 7:
            f.LireDouble();
            break;
        case 8: {
            // A marker as the base stream tests it: the position comes back when it differs.
            const int64_t avant = flux.GetPosition();
            TRef<IBinaryFormatter> b = Supports<IBinaryFormatter>(&f);
            if (!b->LireSiEgal("DATA") && flux.GetPosition() != avant)
                __builtin_trap();
            break;
        }
        case 9: {
            TFluxMemoire d;
            Supports<IBinaryFormatter>(&f)->LireFlux(d);
            break;
        }
        case 10:
            f.LireInt64();
            break;
        default: {
            // A buffer of a length the input gives, checked against what is left.
            const uint32_t n = f.LireLongWord();
            if (n > flux.OctetsRestants())
                break;
            std::vector<uint8_t> b(n);
            f.LireBuffer(b.data(), n);
            break;
        }
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ATaille) {
    auto fichier =
        TFichierReseau::CreerSurFlux(new TFluxMemoire(std::span<const uint8_t>(AData, ATaille)), true);
    try {
        LireValeurs(fichier->Formateur());
    } catch (const Exception&) {
    }
    return 0;
}
