#include "CommunProduits/data/DeclarationsData.h"

#include "CommunProduits/data/CommandesModification.h"
#include "CommunProduits/data/DefinitionsBlocs.h"
#include "CommunProduits/data/ExceptionsZez.h"
#include "CommunProduits/data/FluxCommandes.h"
#include "CommunProduits/data/FormatBase.h"
#include "CommunProduits/data/FormatsPersistance.h"
#include "CommunProduits/data/SerialiseursArticles.h"
#include "CommunProduits/data/VerificationTables.h"
#include "CommunProduits/data/ZezBaseTrans.h"
#include "CommunProduits/data/ZezXi.h"
#include "CommunProduits/security/DeclarationsSecurity.h"

namespace qv {

void DeclarerClasses_CommunProduitsData() {
    DeclarerClasses_CommunProduitsSecurity();
    DeclarerInterfacesFormatsPersistance_Data();
    DeclarerClassesExceptionsZez_Data();
    DeclarerClassesFormatBase_Data();
    DeclarerClassesCommandesModification();
    DeclarerClassesZezBaseTrans_Data();
    SetFabriqueCommandesModifications(&CreerLectureEcritureCommandesModifications);
    TErreurAbandonLectureArticle::DeclarerMetaInfoClasse();
    DeclarerSerialiseursArticles();
    DeclarerClassesVerification_Data();
    DeclarerClassesDefinitionsBlocs_Data();
}

} // namespace qv
