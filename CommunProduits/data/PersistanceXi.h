#pragma once
// The stored form of a table as the table sees it: a table that holds one hands it its creations,
// changes and deletions instead of applying them itself. The stored table's implementation raises
// the error of its result when a change fails.
//
// The bulk results of the base library already know this interface under the same GUID, reduced
// to its storage name (CommunProduits/base/ResultatOperationTableau.h); the base library cannot
// see this layer, so the full contract extends that view: one object, one GUID, both views valid.
#include "CommunProduits/base/ResultatOperationTableau.h"

#include <cstdint>
#include <span>
#include <string>

namespace qv {

struct IPersistanceXiComplete : IPersistanceXi {
    QV_INTERFACE("{138BD8AB-C48E-4CFB-A310-A11BED962A40}");
    // Stores a new article from ARecord (the table's record layout); the number of the new article.
    virtual uint32_t Creer(const void* ARecord) = 0;
    // Replaces the article ANumero by ARecord.
    virtual void Modifier(uint32_t ANumero, const void* ARecord) = 0;
    virtual void Supprimer(std::span<const uint32_t> ANumeros) = 0;
    // The name under which the table is stored.
    virtual std::string GetNom() = 0;

    std::string GetNomStockage() override { return GetNom(); }
};

} // namespace qv
