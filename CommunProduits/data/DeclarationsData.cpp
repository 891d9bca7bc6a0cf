#include "CommunProduits/data/DeclarationsData.h"

#include "CommunProduits/data/FormatsPersistance.h"
#include "CommunProduits/security/DeclarationsSecurity.h"

namespace qv {

void DeclarerClasses_CommunProduitsData() {
    DeclarerClasses_CommunProduitsSecurity();
    DeclarerInterfacesFormatsPersistance_Data();
}

} // namespace qv
