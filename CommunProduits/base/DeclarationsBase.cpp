#include "CommunProduits/base/DeclarationsBase.h"

#include "CommunProduits/base/DescriptionServices.h"
#include "CommunProduits/base/Durees.h"
#include "CommunProduits/base/ExceptionLectureFichier.h"
#include "CommunProduits/base/ExceptionSerialisable.h"
#include "CommunProduits/base/Parametres.h"
#include "CommunProduits/base/Resultat.h"
#include "CommunProduits/base/ResultatOperationTableau.h"
#include "CommunProduits/base/Serialisable.h"
#include "CommunProduits/base/SerialisationXml.h"
#include "CommunProduits/base/TableauxTypes.h"

namespace qv {

void DeclarerClasses_CommunProduitsBase() {
    DeclarerClassesSerialisation_Base();
    DeclarerClassesSerialisateursParametres();
    DeclarerClassesSerialisationXml_Base();
    DeclarerClassesExceptionSerialisable_Base();
    DeclarerClassesResultat_Base();
    DeclarerClassesResultatOperationTableau_Base();
    DeclarerClassesParametres_Base();
    DeclarerClassesExceptionLectureFichier_Base();
    DeclarerClassesDurees_Base();
    DeclarerClassesTableauxTypes_Base();
}

} // namespace qv
