// Arbitrary bytes read as a service description, as a peer sends it inside a proxy: first byte
// even for the general form, odd for the V1 form. Malformed input must end in a qv::Exception; a
// description read whole is laid out and written again.
#include "CommunProduits/base/DeclarationsBase.h"
#include "CommunProduits/base/DescriptionServices.h"
#include "CommunProduits/base/FormateurBinaire.h"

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
        // Containers of every method whose parameters all have serialisers that carry values.
        for (int32_t k = 0; k < d->GetNombreMethodes(); ++k) {
            auto& m = d->GetMethode(k);
            try {
                auto conteneurs = m.CreerConteneurs();
                m.LibererConteneurs(conteneurs, true);
            } catch (const qv::Exception&) {
            }
        }
    } catch (const qv::Exception&) {
    }
    return 0;
}
