#include "CommunProduits/base/Ensembles.h"

namespace qv::detail {

// Out of line so that the templates' hot paths stay small.
void ErreurEtendue() {
    throw ERangeError(SErreurVerificationEtendue);
}
void ErreurInitialisationManquante() {
    throw EListError(SInitialisationManquante);
}
void ErreurArgumentNonValide() {
    throw EArgumentException("Argument non valide");
}
void ErreurReaffectationDouble() {
    throw ENotSupportedException(SReaffectationDoubleNonAutorisee);
}

} // namespace qv::detail
