#include "CommunProduits/data/DeclarationsData.h"

#include "CommunProduits/base/MetaInfo.h"

#include <gtest/gtest.h>

using namespace qv;

// What a program that links the data library must find in the registry once started; twice
// declared, still one entry each.
TEST(DeclarationsData, ClassesEtInterfacesDesBibliotheques) {
    for (int fois = 0; fois < 2; ++fois) {
        DeclarerClasses_CommunProduitsData();
        for (const char* nom :
             {"TChiffreurAESSerialisable", "IFSPersistanceParametresBase", "IFSRollbackTransaction",
              "TErreurAbandonLectureArticle", "IFSFichierCommandes"})
            EXPECT_TRUE(TSingletonMetaInfo::GetMetaInfoParNom(nom)) << nom;
    }
}
