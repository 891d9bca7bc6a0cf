#include "CommunProduits/base/ExceptionLectureFichier.h"

namespace qv {

void DeclarerClassesExceptionLectureFichier_Base() {
    EExceptionZez::DeclarerMetaInfoClasse();
    EExceptionLectureFichier::DeclarerMetaInfoClasse();
}

} // namespace qv
