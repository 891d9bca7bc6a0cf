// Arbitrary bytes read as a service description received by a peer, whose parameter serialisers
// may be call-back serialisers (their description, GUID and converter read in the peer's context),
// then the rest as the input parameters of one method, call-back numbers turned into proxies aimed
// at the caller. Malformed input must end in a qv::Exception; everything read is released.
#include "CommunProduits/base/DeclarationsBase.h"
#include "CommunProduits/base/FormateurBinaire.h"
#include "CommunProduits/communication/ParametresCallback.h"

#include <cstddef>
#include <cstdint>

namespace {

qv::TInterlocuteur& Interlocuteur() {
    static qv::TRef<qv::TInterlocuteur> i = [] {
        qv::DeclarerClasses_CommunProduitsBase();
        qv::DeclarerClassesProxies();
        qv::DeclarerClassesInterlocuteurs();
        qv::DeclarerClassesParametresCallback();
        return qv::Creer<qv::TInterlocuteur>(0x80u);
    }();
    return *i;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ATaille) {
    qv::TInterlocuteur& interlocuteur = Interlocuteur();
    if (ATaille == 0)
        return 0;
    qv::TFluxMemoire flux(std::span<const uint8_t>(AData + 1, ATaille - 1));
    qv::TBinaryFormatter f(qv::TEncodage::UTF8(), &flux);
    f.SetContexte(interlocuteur.GetContexteSerialisation());
    auto d = qv::Creer<qv::TInfoServiceInvocable>(0);
    try {
        d->DeserialiserTout(f, qv::TFSTout::Classe());
        qv::TBinaryFormatter ecrivain(qv::TEncodage::UTF8());
        d->SerialiserTout(ecrivain, qv::TFSTout::Classe());
        if (d->GetNombreMethodes() > 0) {
            auto& m = d->GetMethode(AData[0] % d->GetNombreMethodes());
            auto conteneurs = m.CreerConteneurs();
            try {
                for (int32_t k = 0; k < m.GetNombreParametres(); ++k)
                    m.GetParametre(k).Deserialiser(*conteneurs[static_cast<size_t>(k)], f, qv::TFSTout::Classe(), false);
            } catch (const qv::Exception&) {
            }
            m.LibererConteneurs(conteneurs, true);
        }
    } catch (const qv::Exception&) {
    }
    return 0;
}
