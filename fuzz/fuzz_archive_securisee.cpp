// Arbitrary bytes read as a secure archive. The key manager "unwraps" by handing the bytes back as
// they are (the seeds hold the key block reversed, the older interface's order), so that inputs
// reach the key block check, the blocks and the final fingerprint. Only the reader's exceptions
// may come out.
#include "CommunProduits/security/ArchiveSecurisee.h"
#include "fuzz/GestionSansRsa.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ATaille) {
    static qv::TRef<qv::essai::TGestionSansRsa> gestion = qv::Creer<qv::essai::TGestionSansRsa>();
    static qv::TDechiffrementArchive lecteur(gestion);
    qv::TFluxMemoire entree(std::span<const uint8_t>(AData, ATaille)), sortie;
    try {
        lecteur.Dechiffrer(entree, sortie);
    } catch (const qv::EFormatException&) {
    } catch (const qv::EExceptionChiffrement&) {
    }
    return 0;
}
