#include "CommunProduits/security/DeclarationsSecurity.h"

#include "CommunProduits/security/Chiffreur.h"
#include "CommunProduits/security/ChiffreurNumeroArticle.h"
#include "CommunProduits/security/ChiffreurAESSerialisable.h"

#include <atomic>

namespace qv {

void DeclarerClasses_CommunProduitsSecurity() {
    TChiffreurAESSerialisable::DeclarerMetaInfoClasse();
    EExceptionChiffrementNumeroArticle::DeclarerMetaInfoClasse();
    // The cipher check runs once the application starts; registered once per process.
    static std::atomic<bool> testEnregistre{false};
    if (!testEnregistre.exchange(true))
        EnregistrerTestChiffrementCng();
}

} // namespace qv
