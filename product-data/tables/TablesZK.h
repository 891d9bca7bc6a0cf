#pragma once
// The product's in-memory tables as the product base creates them: each one handed, in this order,
// to the base's registration (AjouterXi from its CreerTables slot), which owns it.
//
//   void CreerTables() override { CreerTablesZK([this](TXiClientServeur_* AXi) { AjouterXi(AXi); }); }
//   base->GetXi<TXiEleve>()->GetArticle(n);
#include "product-data/tables/TablesZK_Archivage.h"
#include "product-data/tables/TablesZK_Documents.h"
#include "product-data/tables/TablesZK_Individus.h"

#include <functional>

namespace qv {

using TAjoutXiZK = std::function<void(TXiClientServeur_*)>;

// The external-file table first: the others name its files.
void CreerTablesZK(const TAjoutXiZK& AAjouter);

} // namespace qv
