#include "CommunProduits/base/PileObjets.h"

namespace qv {

TPileObjetsEmpilables::~TPileObjetsEmpilables() {
    Vider(true);
}

void TPileObjetsEmpilables::Empiler(TObjetEmpilable* AObjetEmpilable) noexcept {
    if (!AObjetEmpilable)
        return;
    // A stale link (left by Vider(false)) would graft a foreign chain onto this one.
    AObjetEmpilable->FSuivant = nullptr;
    if (FDernierObjetEmpilable)
        FDernierObjetEmpilable->FSuivant = AObjetEmpilable;
    else
        FPremierObjetEmpilable = AObjetEmpilable;
    FDernierObjetEmpilable = AObjetEmpilable;
}

bool TPileObjetsEmpilables::TryDepiler(TObjetEmpilable*& AObjetEmpilable,
                                       const TObjetEmpilable* APasLui) noexcept {
    TObjetEmpilable* tete = FPremierObjetEmpilable;
    if (!tete || tete == APasLui) {
        AObjetEmpilable = nullptr;
        return false;
    }
    FPremierObjetEmpilable = tete->FSuivant;
    if (!FPremierObjetEmpilable)
        FDernierObjetEmpilable = nullptr;
    tete->FSuivant = nullptr;
    AObjetEmpilable = tete;
    return true;
}

void TPileObjetsEmpilables::Vider(bool ADetruireObjets) noexcept {
    TObjetEmpilable* o = FPremierObjetEmpilable;
    FPremierObjetEmpilable = nullptr;
    FDernierObjetEmpilable = nullptr;
    while (ADetruireObjets && o) {
        TObjetEmpilable* suivant = o->FSuivant;
        o->FSuivant = nullptr;
        delete o;
        o = suivant;
    }
}

void TPileObjetsEmpilables::TransfererDepuis(TPileObjetsEmpilables& APile) noexcept {
    // Onto itself the chain would loop back on its own head.
    if (&APile == this || !APile.FPremierObjetEmpilable)
        return;
    if (FDernierObjetEmpilable)
        FDernierObjetEmpilable->FSuivant = APile.FPremierObjetEmpilable;
    else
        FPremierObjetEmpilable = APile.FPremierObjetEmpilable;
    FDernierObjetEmpilable = APile.FDernierObjetEmpilable;
    APile.FPremierObjetEmpilable = nullptr;
    APile.FDernierObjetEmpilable = nullptr;
}

} // namespace qv
