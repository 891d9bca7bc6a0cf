#include "CommunProduits/security/ChiffreurCertificat.h"

namespace qv {

TChiffreurCertificat::TChiffreurCertificat(TRef<ICertificat> ACertificat,
                                           TRef<IGestionBourrageChiffrementCertificat> ABourrage)
    : FCertificat(std::move(ACertificat)), FBourrage(std::move(ABourrage)) {}

std::vector<uint8_t> TChiffreurCertificat::ChiffrerTampon(const void* ASource, size_t ATaille) {
    return FCertificat->Chiffrer(ASource, ATaille, FBourrage->Bourrage());
}

bool TChiffreurCertificat::PermetDechiffrement() {
    return FCertificat->AClePrivee();
}

bool TChiffreurCertificat::TryDechiffrerTampon(const void* ASource, size_t ATaille, std::vector<uint8_t>& AResultat) {
    AResultat.clear();
    if (!FCertificat->AClePrivee())
        throw Exception(SChiffreurSansDechiffrement);
    return FCertificat->Dechiffrer(ASource, ATaille, FBourrage->Bourrage(), AResultat);
}

TRef<IChiffreur> CreerChiffreurCertificat(TRef<ICertificat> ACertificat,
                                          TRef<IGestionBourrageChiffrementCertificat> ABourrage) {
    constexpr uint16_t CUsagesChiffrement = CUsageChiffrementCle | CUsageChiffrementDonnees | CUsageChiffrementSeul;
    if (!ACertificat || (ACertificat->GetUsagesCle() & CUsagesChiffrement) == 0)
        throw Exception(SCertificatPasDeChiffrement);
    return Creer<TChiffreurCertificat>(std::move(ACertificat), std::move(ABourrage));
}

TRef<IChiffreur> CreerChiffreurCertificatPkcs1(TRef<ICertificat> ACertificat) {
    return CreerChiffreurCertificat(std::move(ACertificat), Creer<TGestionBourragePkcs1>());
}

TRef<IChiffreur> CreerChiffreurCertificatOaep(TRef<ICertificat> ACertificat) {
    return CreerChiffreurCertificat(std::move(ACertificat), Creer<TGestionBourrageOaep>());
}

} // namespace qv
