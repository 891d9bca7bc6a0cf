#include "CommunProduits/base/Flux.h"

#include "CommunProduits/base/AllocateurBlocs.h"

#include <algorithm>

namespace qv {

void TFlux::LireExactement(void* ABuffer, size_t ATaille) {
    auto* p = static_cast<uint8_t*>(ABuffer);
    while (ATaille > 0) {
        const size_t n = Lire(p, ATaille);
        if (n == 0)
            throw EReadError(SErreurLectureFlux);
        p += n;
        ATaille -= n;
    }
}

namespace {
// Grows AOctets to ATaille; a big new storage (a whole base file) is put on huge pages before its
// zeros touch it.
void Agrandir(std::vector<uint8_t>& AOctets, size_t ATaille) {
    if (ATaille > AOctets.capacity()) {
        AOctets.reserve(std::max(ATaille, AOctets.capacity() + AOctets.capacity() / 2));
        ConseillerGrandesPages(AOctets.data(), AOctets.capacity());
    }
    AOctets.resize(ATaille);
}
} // namespace

void TFluxMemoire::Preparer(size_t AFin) {
    if (AFin > FOctets.size()) {
        // Growth by half at least, so that value-by-value writing stays linear.
        size_t capacite = std::max({AFin, FOctets.size() + FOctets.size() / 2, size_t{64}});
        Agrandir(FOctets, capacite);
    }
    // Written past the end: the gap reads as zeros, whatever the storage held before a shrink.
    if (FPosition > FTaille)
        std::memset(FOctets.data() + FTaille, 0, FPosition - FTaille);
}

void TFluxMemoire::SetTaille(int64_t ATaille) {
    size_t t = ATaille > 0 ? static_cast<size_t>(ATaille) : 0;
    // Storage added by the growth comes zeroed: only what lay past the size before needs it.
    const size_t stockage = FOctets.size();
    if (t > stockage)
        Agrandir(FOctets, t);
    if (t > FTaille && stockage > FTaille)
        std::memset(FOctets.data() + FTaille, 0, std::min(t, stockage) - FTaille);
    FTaille = t;
    FPosition = std::min(FPosition, FTaille);
}

void TFluxMemoire::AjusterCapacite(int64_t ACapacite) {
    if (ACapacite > 0 && static_cast<uint64_t>(ACapacite) > FOctets.size())
        Agrandir(FOctets, static_cast<size_t>(ACapacite));
}

} // namespace qv
