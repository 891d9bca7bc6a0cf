#include "CommunProduits/base/RestrictionsApiWindows.h"

#include <mutex>

namespace qv {

namespace {
TypeRestrictionsApiWindows GRestrictions;
std::once_flag GCalculees;
} // namespace

void CalculerRestrictionsApiWindows() {
    std::call_once(GCalculees, [] { GRestrictions.Definies = true; });
}

const TypeRestrictionsApiWindows& RestrictionsApiWindows() {
    return GRestrictions;
}

} // namespace qv
