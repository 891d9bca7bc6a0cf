// Arbitrary bytes read as a secure archive. The key manager "unwraps" by handing the bytes back as
// they are (the seeds hold the key block reversed, the older interface's order), so that inputs
// reach the key block check, the blocks and the final fingerprint. Only the reader's exceptions
// may come out.
#include "CommunProduits/security/ArchiveSecurisee.h"

namespace {

class TGestionIdentite final : public qv::TImplemente<qv::TObjetInterfacable, qv::IGestionChiffrementAsymCertificatBasNiveau> {
public:
    std::vector<uint8_t> Chiffrer(std::span<const uint8_t> ADonnees, qv::TypeStrategieCertificatChiffrement,
                                  std::vector<uint8_t>& AEmpreinte) override {
        AEmpreinte.assign(20, 0xAB);
        return {ADonnees.begin(), ADonnees.end()};
    }
    std::vector<uint8_t> Dechiffrer(std::span<const uint8_t> ADonnees, std::span<const uint8_t>) override {
        return {ADonnees.begin(), ADonnees.end()};
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ATaille) {
    static qv::TRef<TGestionIdentite> gestion = qv::Creer<TGestionIdentite>();
    static qv::TDechiffrementArchive lecteur(gestion);
    qv::TFluxMemoire entree(std::span<const uint8_t>(AData, ATaille)), sortie;
    try {
        lecteur.Dechiffrer(entree, sortie);
    } catch (const qv::EFormatException&) {
    } catch (const qv::EExceptionChiffrement&) {
    }
    return 0;
}
