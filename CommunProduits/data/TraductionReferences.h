#pragma once
// Translation of article numbers between two bases, per table class: the import from another base
// records where each copied article went, then rewrites the references of the copies through it.
//
//   TTranslateurReference t(true);                       // bijection: one source per target
//   t.AjouterReference(&TXiEleve::InfoClasse(), 5, 9);  // article 5 there is article 9 here
//   uint32_t n;
//   t.GetReference(&TXiEleve::InfoClasse(), 5, n);      // true, n = 9
#include "CommunProduits/data/XiClientServeur.h"

#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

namespace qv {

// Where a source article went: a table class and an article number there.
struct TypeCibleReference {
    TClassXiCS Classe = nullptr;
    uint32_t Numero = 0;
    bool operator==(const TypeCibleReference&) const = default;
    auto operator<=>(const TypeCibleReference&) const = default;
};

using TypeTranslationReference = std::pair<uint32_t, TypeCibleReference>;

// The translations of one source table class.
class TAssociationReferences {
public:
    TAssociationReferences(TClassXiCS AClassSrc, bool AAvecBijection);

    // False, storing nothing, when ARefSrc already has a translation or, with bijection, when the
    // target is already another source's.
    bool Ajouter(uint32_t ARefSrc, TClassXiCS AClassDest, uint32_t ARefDest);
    // Null when ARefSrc has no translation.
    const TypeCibleReference* Chercher(uint32_t ARefSrc) const;
    const std::unordered_map<uint32_t, TypeCibleReference>& Translations() const noexcept {
        return FDictDirect;
    }
    TClassXiCS ClasseSource() const noexcept { return FClassSrc; }

private:
    std::unordered_map<uint32_t, TypeCibleReference> FDictDirect;
    // Present only with bijection.
    std::unique_ptr<std::map<TypeCibleReference, uint32_t>> FDictReverse;
    bool FAvecBijection;
    TClassXiCS FClassSrc;
};

class TTranslateurReference {
public:
    explicit TTranslateurReference(bool AAvecBijection) noexcept : FAvecBijection(AAvecBijection) {}

    bool AjouterReference(TClassXiCS AClassSrc, uint32_t ARefSrc, TClassXiCS AClassDest, uint32_t ARefDest);
    // Same class as source and target.
    bool AjouterReference(TClassXiCS AClass, uint32_t ARefSrc, uint32_t ARefDest) {
        return AjouterReference(AClass, ARefSrc, AClass, ARefDest);
    }
    // False with null and 0 when ARefSrc has no translation for AClassSrc.
    bool GetReference(TClassXiCS AClassSrc, uint32_t ARefSrc, TClassXiCS& AClassDest,
                      uint32_t& ARefDest) const;
    // True only when the translation's target class is AClass; ARefDest receives the target number
    // whenever a translation exists (0 otherwise).
    bool GetReference(TClassXiCS AClass, uint32_t ARefSrc, uint32_t& ARefDest) const;
    // The target numbers of all translations of the class, in no particular order; false and empty
    // when the class has none.
    bool GetReferences(TClassXiCS AClass, std::vector<uint32_t>& ARefsDest) const;
    bool GetTranslations(TClassXiCS AClass, std::vector<TypeTranslationReference>& ATranslations) const;

private:
    const TAssociationReferences* Association(TClassXiCS AClass) const;

    std::unordered_map<TClassXiCS, std::unique_ptr<TAssociationReferences>> FDict;
    bool FAvecBijection;
};

} // namespace qv
