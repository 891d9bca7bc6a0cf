#include "CommunProduits/base/Flux.h"

#include <algorithm>
#include <cstring>

namespace qv {

size_t TFluxMemoire::Lire(void* ABuffer, size_t ACompte) {
    int64_t restants = OctetsRestants();
    size_t n = std::min<uint64_t>(ACompte, static_cast<uint64_t>(restants));
    if (n) {
        std::memcpy(ABuffer, FOctets.data() + FPosition, n);
        FPosition += static_cast<int64_t>(n);
    }
    return n;
}

size_t TFluxMemoire::Ecrire(const void* ABuffer, size_t ACompte) {
    if (!ACompte)
        return 0;
    size_t fin = static_cast<size_t>(FPosition) + ACompte;
    if (fin > FOctets.size()) {
        // Growth by half at least, so that value-by-value writing stays linear.
        if (fin > FOctets.capacity())
            FOctets.reserve(std::max(fin, FOctets.capacity() + FOctets.capacity() / 2));
        FOctets.resize(fin);
    }
    std::memcpy(FOctets.data() + FPosition, ABuffer, ACompte);
    FPosition = static_cast<int64_t>(fin);
    return ACompte;
}

void TFluxMemoire::SetPosition(int64_t APosition) { FPosition = std::max<int64_t>(APosition, 0); }

void TFluxMemoire::SetTaille(int64_t ATaille) {
    FOctets.resize(static_cast<size_t>(std::max<int64_t>(ATaille, 0)));
    FPosition = std::min(FPosition, GetTaille());
}

void TFluxMemoire::AjusterCapacite(int64_t ACapacite) {
    if (ACapacite > 0 && static_cast<uint64_t>(ACapacite) > FOctets.capacity())
        FOctets.reserve(static_cast<size_t>(ACapacite));
}

} // namespace qv
