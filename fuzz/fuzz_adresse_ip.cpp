// Arbitrary text read as an IP address, a block, and two ranges turned into blocks and merged.
// Nothing but the documented exceptions may come out; what is read writes back to the same bytes,
// and the blocks of a range cover exactly that range.
#include "fuzz/VerificationFuzz.h"
#include "CommunProduits/security/AdresseIp.h"

#include "CommunProduits/base/Exceptions.h"

#include <string_view>

using qv::fuzz::Verifier;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ATaille) {
    using namespace qv;
    const std::string_view texte(reinterpret_cast<const char*>(AData), ATaille);
    TypeAdresseIp a;
    if (TryTexteEnAdresseIp(texte, a)) {
        Verifier(a.empty() || a.size() == 4 || a.size() == 16);
        for (int forme : {fiComplete, fiSansZeros, fiCompressee}) {
            TypeAdresseIp relue;
            Verifier(TryTexteEnAdresseIp(AdresseIpEnTexte(a, forme), relue) && relue == a);
        }
    }
    TypeBlocIp bloc;
    if (TryTexteEnBlocIp(texte, bloc)) {
        Verifier(AdresseDansBlocs({bloc}, 0, bloc.Plage.Debut) && AdresseDansBlocs({bloc}, 0, bloc.Plage.Fin));
        if (!bloc.Plage.Debut.empty())
            Verifier(PlageEnBlocsIp(bloc.Plage) == TypeBlocsIp{bloc});
    }
    // "<start> <end>" and, after a "|", a second range: both become block lists that are merged.
    const size_t barre = texte.find('|');
    TypeBlocsIp listes[2];
    for (int i = 0; i < 2; ++i) {
        std::string_view partie = i == 0 ? texte.substr(0, barre)
                                         : (barre == std::string_view::npos ? std::string_view() : texte.substr(barre + 1));
        const size_t espace = partie.find(' ');
        TypeAdresseIp debut, fin;
        if (espace == std::string_view::npos || !TryTexteEnAdresseIp(partie.substr(0, espace), debut) ||
            !TryTexteEnAdresseIp(partie.substr(espace + 1), fin))
            continue;
        try {
            listes[i] = PlageEnBlocsIp({debut, fin});
        } catch (const Exception&) {
            continue;
        }
        Verifier(listes[i].front().Plage.Debut == debut && listes[i].back().Plage.Fin == fin);
        Verifier(listes[i].size() <= 2 * 8 * fin.size());
        for (const TypeBlocIp& b : listes[i])
            Verifier(CreerBlocIp(b.Plage.Debut, b.NombreBits) == b);
    }
    const TypeBlocsIp fusion = FusionnerBlocsIp(listes[0], listes[1]);
    for (const TypeBlocsIp& l : listes)
        for (const TypeBlocIp& b : l)
            Verifier(AdresseDansBlocs(fusion, static_cast<int64_t>(fusion.size()) - 1, b.Plage.Debut) &&
                     AdresseDansBlocs(fusion, static_cast<int64_t>(fusion.size()) - 1, b.Plage.Fin));
    return 0;
}
