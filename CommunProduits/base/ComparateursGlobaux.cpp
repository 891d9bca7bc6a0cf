#include "CommunProduits/base/ComparateursGlobaux.h"

namespace qv {

int32_t TComparateurNonTypeFoncComparaison::Comparer(const void* A, const void* B) {
    return FFonction(A, B);
}

} // namespace qv
