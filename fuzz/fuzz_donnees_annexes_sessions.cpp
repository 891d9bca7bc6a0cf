// Arbitrary bytes read as the annex data of a call by the language and session managers: the
// reads must end in a transaction, nothing, or a qv::Exception, never a crash or an allocation
// beyond what the input holds. The transactions are not run (they act on the thread and sessions).
#include "CommunProduits/base/Flux.h"
#include "CommunProduits/base/FormateurBinaire.h"
#include "web-server/sessions/DonneesAnnexesSessions.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

using namespace qv;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ATaille) {
    static TRef<TGestionDonneesAnnexesPreferencesLinguistiques> Langues =
        Creer<TGestionDonneesAnnexesPreferencesLinguistiques>();
    // Without a sessions manager: an identifier read back is refused once read.
    static TRef<TGestionDonneesAnnexesSession> Session =
        Creer<TGestionDonneesAnnexesSession>(TRef<IGestionSessionsUtilisateurs>(), false);
    TFluxMemoire flux;
    flux.Ecrire(AData, ATaille);
    flux.SetPosition(0);
    TBinaryFormatter f(TEncodage::UTF8(), &flux);
    try {
        Langues->CreerTransaction(f, 0);
        Session->CreerTransaction(f, 0);
    } catch (const Exception&) {
    }
    return 0;
}
