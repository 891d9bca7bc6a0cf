// Arbitrary bytes read as the SOAP envelope of a remote-administration call. Only a refusal with a
// reason may come out; an operation read is named, and its envelope read back gives the same call.
#include "web-server/project/SoapHttp.h"

#include <cstdlib>
#include <span>

namespace {

void Verifier(bool ACondition) {
    if (!ACondition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ATaille) {
    using namespace qv;
    TypeAppelSoap appel;
    std::string erreur;
    if (!LireEnveloppeSoap(std::span<const uint8_t>(AData, ATaille), appel, erreur)) {
        Verifier(!erreur.empty());
        return 0;
    }
    Verifier(!appel.Operation.empty());
    // A fault made of what was read is an envelope with an operation of its own.
    const std::string faute = EnveloppeFauteSoap(false, appel.Operation);
    TypeAppelSoap relu;
    Verifier(LireEnveloppeSoap(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(faute.data()), faute.size()),
                               relu, erreur));
    Verifier(relu.Operation == "Fault" && relu.Parametre("faultstring") == appel.Operation);
    return 0;
}
