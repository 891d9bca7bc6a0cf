#include "CommunProduits/data/AssociationsGenresXi.h"

#include "CommunProduits/base/Format.h"

namespace qv {

void TAssocParGenreValeurEtTable::Associer(const TInfoType& AGenre, int64_t AOrdinal,
                                           TXiClientServeur_* AXi) {
    if (AGenre.Genre != TypeGenreType::Enumeration || AOrdinal < AGenre.Min || AOrdinal > AGenre.Max)
        throw ERangeError(Formater("Genre hors limites (%d) pour %s",
                                   {static_cast<int64_t>(AOrdinal), std::string(AGenre.Nom)}));
    std::vector<TXiClientServeur_*>& tables = FAssoc[&AGenre];
    if (tables.empty())
        tables.assign(static_cast<size_t>(AGenre.Max - AGenre.Min + 1), nullptr);
    tables[static_cast<size_t>(AOrdinal - AGenre.Min)] = AXi;
}

TXiClientServeur_* TAssocParGenreValeurEtTable::GetXi(const TInfoType& AGenre,
                                                      int64_t AOrdinal) const noexcept {
    auto it = FAssoc.find(&AGenre);
    if (it == FAssoc.end() || AOrdinal < AGenre.Min)
        return nullptr;
    const auto i = static_cast<uint64_t>(AOrdinal - AGenre.Min);
    return i < it->second.size() ? it->second[i] : nullptr;
}

const std::vector<TXiClientServeur_*>*
TAssocParGenreValeurEtTable::Tables(const TInfoType& AGenre) const noexcept {
    auto it = FAssoc.find(&AGenre);
    return it == FAssoc.end() ? nullptr : &it->second;
}

} // namespace qv
