#include "CommunProduits/base/TriFusion.h"

#include <new>

namespace qv {

void VerifierBornesTri(int32_t ALongueurTableau, int32_t ADebut, int32_t AFin) {
    if (ADebut > AFin)
        throw EArgumentException("fromIndex > toIndex");
    if (ADebut < 0)
        throw EArgumentException("fromIndex < 0");
    if (AFin > ALongueurTableau)
        throw EArgumentException("toIndex > arrayLen");
}

int32_t LongueurMinimaleRun(int32_t AN) noexcept {
    int32_t r = 0;
    while (AN >= 32) {
        r |= AN & 1;
        AN >>= 1;
    }
    return AN + r;
}

void ErreurContratComparaison() {
    throw EArgumentException(SContratComparaisonViole);
}

TEtatTriFusion::~TEtatTriFusion() {
    ::operator delete(FBlocTas);
}

void TEtatTriFusion::EmpilerRun(int32_t ADebut, int32_t ALongueur) {
    if (FNombreRuns >= CTaillePileRuns)
        throw ERangeError(SErreurVerificationEtendue);
    FDebutsRuns[FNombreRuns] = ADebut;
    FLongueursRuns[FNombreRuns] = ALongueur;
    ++FNombreRuns;
}

void TEtatTriFusion::AssurerCapaciteTampon(int32_t AMinimum, int32_t ATailleElement) {
    if (FCapaciteTampon >= AMinimum)
        return;
    // The smallest power of two above AMinimum, AMinimum itself when that leaves 32 bits.
    uint32_t n = static_cast<uint32_t>(AMinimum);
    n |= n >> 1;
    n |= n >> 2;
    n |= n >> 4;
    n |= n >> 8;
    n |= n >> 16;
    ++n;
    const int32_t capacite = n > static_cast<uint32_t>(INT32_MAX) ? AMinimum : static_cast<int32_t>(n);
    // The content is not kept: the old block goes first. Should the new one fail, the frame buffer
    // serves again.
    ::operator delete(FBlocTas);
    FBlocTas = nullptr;
    FTampon = FCadre;
    FCapaciteTampon = FCapaciteCadre;
    FBlocTas = ::operator new(static_cast<size_t>(capacite) * static_cast<size_t>(ATailleElement));
    FTampon = FBlocTas;
    FCapaciteTampon = capacite;
}

void TEtatTriFusion::FusionnerEntrees(int32_t AIndice) noexcept {
    FLongueursRuns[AIndice] += FLongueursRuns[AIndice + 1];
    if (AIndice == FNombreRuns - 3) {
        FDebutsRuns[AIndice + 1] = FDebutsRuns[AIndice + 2];
        FLongueursRuns[AIndice + 1] = FLongueursRuns[AIndice + 2];
    }
    --FNombreRuns;
}

} // namespace qv
