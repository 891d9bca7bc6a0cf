// Arbitrary bytes read as a web client's declaration beside one packed script, and searched as a
// style sheet for program images. Nothing may raise: every fault is a line of the error list.
#include "web-server/project/DeclarationProjet.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace {

const std::vector<uint8_t> CScript = {'v', 'a', 'r', ' ', 'a', ';'};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ATaille) {
    using namespace qv;
    const TRefPaquet paquet = TPaquetRessources::DepuisOctets(TPaquetRessources::Empaqueter({
        {CGenreRcData, "WEB_DECLARATIONPROJETS_F_JSON", 0, std::vector<uint8_t>(AData, AData + ATaille)},
        {CGenreRcData, "WEB_A_JS", 0, CScript},
    }));
    TypeListe<std::string> erreurs;
    const TDeclarationEmbarquee d = TDeclarationEmbarquee::Lire(*paquet, "F", &erreurs);
    for (const TypeEspaceDeclare& e : d.Espaces)
        for (const TypeGroupeDeclare& g : e.GroupesJS)
            for (const std::string& f : g.Fichiers)
                if (d.RequiresManquants.Contient(f))
                    __builtin_trap(); // a script without its resource stays out of its group
    TOutilsRechercheProjetHttp::RechercheRessourcesDll(
        std::string_view(reinterpret_cast<const char*>(AData), ATaille));
    return 0;
}
