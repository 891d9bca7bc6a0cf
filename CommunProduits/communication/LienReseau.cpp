#include "CommunProduits/communication/LienReseau.h"

#include "CommunProduits/base/Format.h"
#include "CommunProduits/communication/CanauxSockets.h"

namespace qv {

EActivationImpossible::EActivationImpossible(int32_t APortNum) : EExceptionReseau(std::string()), FPortNum(APortNum) {
    SetMessage(Texte());
}

std::string EActivationImpossible::Texte() const {
    const std::string processus =
        FPortNum > 0 && FPortNum <= 0xFFFF ? NomProcessusPort(static_cast<uint16_t>(FPortNum)) : std::string();
    if (!processus.empty())
        return Formater(SActivationImpossiblePortUtilise, {std::string("TCP"), FPortNum, processus});
    return Formater(SActivationImpossiblePort, {std::string("TCP"), FPortNum});
}

} // namespace qv
