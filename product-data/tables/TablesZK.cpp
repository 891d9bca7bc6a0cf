#include "product-data/tables/TablesZK.h"

#include "web-server/project/FichiersExternesTable.h"

namespace qv {

namespace {
template <class T> void Ajouter(const TAjoutXiZK& AAjouter) {
    // Held until the base has taken its own reference.
    TRef<T> t = Creer<T>();
    AAjouter(t.Get());
}
} // namespace

void CreerTablesZK(const TAjoutXiZK& AAjouter) {
    Ajouter<TXiFichierExterne>(AAjouter);
    Ajouter<TXiRessource>(AAjouter);
    Ajouter<TXiEleve>(AAjouter);
    Ajouter<TXiURL>(AAjouter);
    Ajouter<TXiVisio>(AAjouter);
    Ajouter<TXiDevoir>(AAjouter);
    Ajouter<TXiTravailEleve>(AAjouter);
    Ajouter<TXiDocumentJoint>(AAjouter);
    Ajouter<TXiDocumentDeStage>(AAjouter);
    Ajouter<TXiArchivageDocument>(AAjouter);
    Ajouter<TXiRelationArchivageDocumentFichier>(AAjouter);
    Ajouter<TXiDocumentSignature>(AAjouter);
}

} // namespace qv
