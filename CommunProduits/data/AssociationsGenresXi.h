#pragma once
// The kind map of a base: for each kind enumeration, the table that holds the articles of each
// kind, so that a reference "by kind" finds its target table from the kind stored beside it.
//
//   enum TypeGenreRessource : uint8_t { grProfesseur, grSalle, grMateriel };
//   QV_INFO_TYPE_ENUMERATION(TypeGenreRessource, "TypeGenreRessource", "grProfesseur", ...);
//   assoc.Associer(grSalle, xiSalles);
//   assoc.GetXi(InfoType<TypeGenreRessource>(), grSalle);   // xiSalles
#include "CommunProduits/base/Exceptions.h"
#include "CommunProduits/base/InfoType.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace qv {

class TXiClientServeur_;

class TAssocParGenreValeurEtTable {
public:
    // The entry of AOrdinal in AGenre's array (created with one entry per value of the
    // enumeration, all none). ERangeError for an ordinal outside the enumeration or a type that is
    // not an enumeration. A later association of the same value replaces the table.
    void Associer(const TInfoType& AGenre, int64_t AOrdinal, TXiClientServeur_* AXi);
    template <class E> void Associer(E AValeur, TXiClientServeur_* AXi) {
        static_assert(std::is_enum_v<E>);
        Associer(InfoType<E>(), static_cast<int64_t>(AValeur), AXi);
    }

    // None when the enumeration or the value has no table.
    TXiClientServeur_* GetXi(const TInfoType& AGenre, int64_t AOrdinal) const noexcept;
    template <class E> TXiClientServeur_* GetXi(E AValeur) const noexcept {
        return GetXi(InfoType<E>(), static_cast<int64_t>(AValeur));
    }
    // The array of the enumeration, null when none was made.
    const std::vector<TXiClientServeur_*>* Tables(const TInfoType& AGenre) const noexcept;

private:
    std::unordered_map<const TInfoType*, std::vector<TXiClientServeur_*>> FAssoc;
};

} // namespace qv
