// Arbitrary bytes read as the parameters of one operation of the interfaces that cross the update
// service's pipe (first byte: the interface and the operation), as a call of the service or of its
// client carries them: read, written again and released. Malformed input must end in a
// qv::Exception.
#include "CommunProduits/base/DeclarationsBase.h"
#include "CommunProduits/base/FormateurBinaire.h"
#include "Halvane/application/ConnexionSvcMaj.h"
#include "ParametresMethodeFuzz.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ATaille) {
    static const std::vector<qv::TRef<qv::IInfoServiceInvocable>> descriptions = [] {
        qv::DeclarerClassesSerialisation_Base();
        qv::DeclarerClassesSerialisateursParametres();
        return std::vector<qv::TRef<qv::IInfoServiceInvocable>>{
            qv::CreerInfoServiceInvocableAuto<qv::IServiceSvcMaj>(qv::COptionsInvocationSvcMaj),
            qv::CreerInfoServiceInvocableAuto<qv::IServiceSvcMajMajeure>(qv::COptionsInvocationSvcMaj),
            qv::CreerInfoServiceInvocableAuto<qv::INotifClientSvcMaj>(qv::COptionsInvocationSvcMaj),
            qv::CreerInfoServiceInvocableAuto<qv::IServiceClientSvcMaj>(qv::COptionsInvocationSvcMaj),
            qv::CreerInfoServiceInvocableAuto<qv::IAbonneClientSvcMaj>(qv::COptionsInvocationSvcMaj)};
    }();
    if (ATaille == 0)
        return 0;
    qv::IInfoServiceInvocable& d = *descriptions[AData[0] % descriptions.size()];
    if (d.GetNombreMethodes() == 0)
        return 0;
    auto& m = d.GetMethode((AData[0] / descriptions.size()) % d.GetNombreMethodes());
    qv::TFluxMemoire flux(std::span<const uint8_t>(AData + 1, ATaille - 1));
    qv::TBinaryFormatter f(qv::TEncodage::UTF8(), &flux);
    qv::TBinaryFormatter ecrivain(qv::TEncodage::UTF8());
    fuzz::RelireParametresMethode(m, f, ecrivain);
    return 0;
}
