// Arbitrary bytes read as a session's dictionary of named byte arrays with the binary formatter.
// A damaged stream raises the formatter's error; what reads writes a form that reads back the same.
#include "CommunProduits/base/Exceptions.h"
#include "CommunProduits/base/FormateurBinaire.h"
#include "web-server/project/DictionnaireFlux.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ATaille) {
    using namespace qv;
    TBinaryFormatter f;
    f.GetFlux().Ecrire(AData, ATaille);
    f.GetFlux().SetPosition(0);
    auto d = Creer<TDictionnaireFlux>();
    try {
        d->DeserialiserTout(f, TFSTout::Classe());
    } catch (const Exception&) {
        return 0;
    }
    TBinaryFormatter g;
    d->SerialiserTout(g, TFSTout::Classe());
    // What was read (malformed UTF-8 of a key repaired) reads back the same from what it writes.
    g.GetFlux().SetPosition(0);
    auto relu = Creer<TDictionnaireFlux>();
    relu->DeserialiserTout(g, TFSTout::Classe());
    if (relu->Cles() != d->Cles() || g.GetFlux().GetPosition() != g.GetFlux().GetTaille())
        __builtin_trap();
    for (const std::string& c : d->Cles())
        if (*relu->GetValeur(c) != *d->GetValeur(c))
            __builtin_trap();
    return 0;
}
