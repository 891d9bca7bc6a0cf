// Arbitrary bytes read as a secure stream. The key manager "unwraps" by handing the wrapped key
// back as it is, so that inputs reach the key block check, AES and inflate. Only the readers'
// exceptions may come out; a stream that reads gives content of its declared size.
#include "CommunProduits/security/FluxSecurise.h"
#include "fuzz/GestionSansRsa.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ATaille) {
    static qv::TRef<qv::essai::TGestionSansRsa> gestion = qv::Creer<qv::essai::TGestionSansRsa>();
    const std::span<const uint8_t> octets(AData, ATaille);
    // A fresh cache each time: a hit from an earlier input would hide the unwrap path.
    qv::TFluxSecuriseDechiffrementCertificat lecteur(gestion, false, nullptr, 1);
    int64_t taille = -1;
    std::vector<uint8_t> md5;
    qv::TDateTime date = 0;
    const bool informations = lecteur.TryGetInformationsOctets(octets, taille, md5, date);
    if (informations && md5.size() != 16)
        std::abort();
    try {
        std::unique_ptr<qv::TFluxMemoire> clair = lecteur.DechiffrerOctets(octets);
        if (informations && clair->GetTaille() != taille)
            std::abort();
    } catch (const qv::EFormatException&) {
    } catch (const qv::EExceptionChiffrement&) {
    } catch (const qv::EConvertError&) {
        // a thumbprint text that is not hexadecimal
    }
    return 0;
}
