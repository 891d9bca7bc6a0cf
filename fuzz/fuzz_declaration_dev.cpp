// Arbitrary bytes read as a development declaration (up to a first zero byte) and the rest as a
// script whose require lines are read. The folders the declaration names are not scanned. Nothing
// may raise but the conversion error of a space number that is no integer.
#include "CommunProduits/base/Exceptions.h"
#include "web-server/project/DeclarationProjet.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace {

class TDeclarationSansDossiers : public qv::TDeclarationProjetHttp {
public:
    TDeclarationSansDossiers(qv::TypeListe<std::string>* AErreurs)
        : TDeclarationProjetHttp("", AErreurs, nullptr, nullptr, nullptr) {}

protected:
    void AjouterRepertoire(const std::string&, int32_t) override {}
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ATaille) {
    using namespace qv;
    const std::string_view tout(reinterpret_cast<const char*>(AData), ATaille);
    const size_t zero = tout.find('\0');
    const std::string_view xml = tout.substr(0, zero);
    const std::string_view script = zero == std::string_view::npos ? std::string_view() : tout.substr(zero + 1);

    TypeListe<std::string> erreurs;
    TDeclarationSansDossiers d(&erreurs);
    try {
        if (d.Start(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(xml.data()), xml.size()))) {
            for (const TypeDescriptifEspace& e : d.ListeEspaces())
                if (d.GetDescriptifEspace(e.Nom).Nom != e.Nom)
                    __builtin_trap(); // every declared space is found by its name
        }
    } catch (const EConvertError&) {
    }
    TExtraireInfosFichier x;
    x.ExtraireTexte(script, "f.js", &erreurs);
    for (const TypeRequire& r : x.FListeRequire)
        if (r.NomRacine.find('/') != std::string::npos)
            __builtin_trap(); // slashes are made backslashes
    return 0;
}
