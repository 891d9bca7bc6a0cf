#include "CommunProduits/base/Verifiable.h"

namespace qv {

TCustomVerifiable::TCustomVerifiable(bool ALiberationAutomatique) : TImplemente(ALiberationAutomatique) {}

void TCustomVerifiable::Invalider() {
    SetValide(false);
}

void TCustomVerifiable::SetValide(bool AValide) {
    if (AValide == FValide)
        return;
    FValide = AValide;
    if (FOnChangementValidite)
        FOnChangementValidite(this);
}

TRef<IResultat> TCustomVerifiable::Verifier(uint32_t) {
    return nullptr;
}

} // namespace qv
