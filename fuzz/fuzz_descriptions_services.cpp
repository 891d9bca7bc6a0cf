// Arbitrary bytes read as a service description, as a peer sends it inside a proxy (first byte:
// bit 0 the V1 form, the other bits the method), then the rest as the parameters of that method.
// Malformed input must end in a qv::Exception; what was read is written again and released.
#include "CommunProduits/base/DeclarationsBase.h"
#include "CommunProduits/base/DescriptionServices.h"
#include "CommunProduits/base/FormateurBinaire.h"
#include "ParametresMethodeFuzz.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ATaille) {
    static const bool declare = [] {
        qv::DeclarerClassesSerialisation_Base();
        qv::DeclarerClassesSerialisateursParametres();
        return true;
    }();
    (void)declare;
    if (ATaille == 0)
        return 0;
    const bool v1 = AData[0] & 1;
    qv::TFluxMemoire flux(std::span<const uint8_t>(AData + 1, ATaille - 1));
    qv::TBinaryFormatter f(qv::TEncodage::UTF8(), &flux);
    auto d = qv::Creer<qv::TInfoServiceInvocable>(0);
    try {
        if (v1)
            d->DeserialiserGeneriqueV1(f, qv::TFSSerialisationGeneriqueV1::Classe());
        else
            d->DeserialiserTout(f, qv::TFSTout::Classe());
        qv::TBinaryFormatter ecrivain(qv::TEncodage::UTF8());
        d->SerialiserTout(ecrivain, qv::TFSTout::Classe());
        d->SerialiserGeneriqueV1(ecrivain, qv::TFSSerialisationGeneriqueV1::Classe());
        // The bytes left are the parameters of one method, as a call carries them: read into the
        // containers, written again, released.
        if (d->GetNombreMethodes() > 0)
            fuzz::RelireParametresMethode(d->GetMethode((AData[0] >> 1) % d->GetNombreMethodes()), f, ecrivain);
    } catch (const qv::Exception&) {
    }
    return 0;
}
