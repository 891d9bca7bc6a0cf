// Arbitrary bytes read as an object by the binary reader, then as a sequence of values chosen by
// the input itself. Malformed input must end in a qv::Exception: any crash, sanitizer report,
// other exception or allocation beyond what the input can hold is a finding.
#include "CommunProduits/base/FormateurBinaire.h"
#include "CommunProduits/base/Serialisable.h"
#include "ObjetsFuzz.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fuzz_formateur {

using namespace qv;

using namespace fuzz_objets;

// Every kind of field, and nested objects of its own class.
class TFuzzPoint : public TObjetSerialisable, public TChampsFuzz<TFuzzPoint> {
    QV_CLASSE_SERIALISABLE(TFuzzPoint, TObjetSerialisable)
    using TObjetSerialisable::TObjetSerialisable;
    std::vector<std::vector<std::string>> Noms;
    QV_CHAMPS_SERIALISES(TObjetSerialisable, B, I8, U16, I32, U64, D, Nom, Guid, Octets, Cardinaux, Noms,
                         Genre, Genres, Classe, Gauche, Droite)
};

// A class the reader must refuse where a TFuzzPoint is expected.
inline constexpr char NomFuzzAutre[] = "TFuzzAutre";
using TFuzzAutre = TFuzzAutreNommee<NomFuzzAutre>;

bool Declarer() {
    DeclarerClassesSerialisation_Base();
    TFuzzPoint::DeclarerMetaInfoClasse();
    TFuzzAutre::DeclarerMetaInfoClasse();
    return true;
}

void LireValeurs(TBinaryFormatter& f) {
    // Each step: one byte chooses the next read.
    for (int pas = 0; pas < 64 && f.GetFlux().OctetsRestants() > 0; ++pas) {
        const auto options = static_cast<TypeOptionsFormateur>(f.LireByte() & 3);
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
        case 3: {
            std::vector<std::vector<int16_t>> t;
            f.GetMethodesParametrees().Lire(t, options);
            break;
        }
        case 4: {
            TypeGenresFuzz e;
            f.GetMethodesParametrees().Lire(e, options);
            break;
        }
        case 5: {
            TypeGenreFuzz g;
            f.GetMethodesParametrees().Lire(g, options);
            break;
        }
        case 6:
            f.LireSiEgal("DATA");
            break;
        case 7:
            f.LireSiEgal(f.LireInteger());
            break;
        case 8: {
            TFluxMemoire d;
            f.LireFlux(d);
            break;
        }
        case 9:
            f.LireClasse();
            break;
        case 10:
            LireObjet<IFSTout>(f, TFSPourTrace::Classe());
            break;
        default:
            f.LireObjet(TFSTout::Classe());
            break;
        }
    }
}

} // namespace fuzz_formateur

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ATaille) {
    using namespace fuzz_formateur;
    static const bool declare = Declarer();
    (void)declare;
    // First byte: the text encoding of the formatter.
    if (ATaille == 0)
        return 0;
    const qv::TEncodage* encodages[] = {&qv::TEncodage::UTF8(), &qv::TEncodage::Unicode(),
                                        &qv::TEncodage::ANSI()};
    const qv::TEncodage& encodage = *encodages[AData[0] % 3];
    qv::TFluxMemoire flux(std::span<const uint8_t>(AData + 1, ATaille - 1));
    qv::TBinaryFormatter f(encodage, &flux);
    try {
        auto objet = qv::LireObjet<TFuzzPoint>(f, qv::TFSTout::Classe());
        // What was read can be written again.
        if (objet) {
            qv::TBinaryFormatter ecrivain(encodage);
            ecrivain.EcrireObjet(objet.Get(), qv::TFSTout::Classe());
        }
        LireValeurs(f);
    } catch (const qv::Exception&) {
    }
    return 0;
}
