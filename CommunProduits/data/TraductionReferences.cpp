#include "CommunProduits/data/TraductionReferences.h"

namespace qv {

TAssociationReferences::TAssociationReferences(TClassXiCS AClassSrc, bool AAvecBijection)
    : FAvecBijection(AAvecBijection), FClassSrc(AClassSrc) {
    if (FAvecBijection)
        FDictReverse = std::make_unique<std::map<TypeCibleReference, uint32_t>>();
}

bool TAssociationReferences::Ajouter(uint32_t ARefSrc, TClassXiCS AClassDest, uint32_t ARefDest) {
    const TypeCibleReference cible{AClassDest, ARefDest};
    if (FDictDirect.contains(ARefSrc))
        return false;
    if (FDictReverse) {
        if (!FDictReverse->emplace(cible, ARefSrc).second)
            return false;
    }
    FDictDirect.emplace(ARefSrc, cible);
    return true;
}

const TypeCibleReference* TAssociationReferences::Chercher(uint32_t ARefSrc) const {
    auto it = FDictDirect.find(ARefSrc);
    return it == FDictDirect.end() ? nullptr : &it->second;
}

const TAssociationReferences* TTranslateurReference::Association(TClassXiCS AClass) const {
    auto it = FDict.find(AClass);
    return it == FDict.end() ? nullptr : it->second.get();
}

bool TTranslateurReference::AjouterReference(TClassXiCS AClassSrc, uint32_t ARefSrc, TClassXiCS AClassDest,
                                             uint32_t ARefDest) {
    std::unique_ptr<TAssociationReferences>& a = FDict[AClassSrc];
    if (!a)
        a = std::make_unique<TAssociationReferences>(AClassSrc, FAvecBijection);
    return a->Ajouter(ARefSrc, AClassDest, ARefDest);
}

bool TTranslateurReference::GetReference(TClassXiCS AClassSrc, uint32_t ARefSrc, TClassXiCS& AClassDest,
                                         uint32_t& ARefDest) const {
    AClassDest = nullptr;
    ARefDest = 0;
    const TAssociationReferences* a = Association(AClassSrc);
    const TypeCibleReference* c = a ? a->Chercher(ARefSrc) : nullptr;
    if (!c)
        return false;
    AClassDest = c->Classe;
    ARefDest = c->Numero;
    return true;
}

bool TTranslateurReference::GetReference(TClassXiCS AClass, uint32_t ARefSrc, uint32_t& ARefDest) const {
    TClassXiCS classe = nullptr;
    return GetReference(AClass, ARefSrc, classe, ARefDest) && classe == AClass;
}

bool TTranslateurReference::GetReferences(TClassXiCS AClass, std::vector<uint32_t>& ARefsDest) const {
    ARefsDest.clear();
    const TAssociationReferences* a = Association(AClass);
    if (!a)
        return false;
    ARefsDest.reserve(a->Translations().size());
    for (const auto& [source, cible] : a->Translations())
        ARefsDest.push_back(cible.Numero);
    return true;
}

bool TTranslateurReference::GetTranslations(TClassXiCS AClass,
                                            std::vector<TypeTranslationReference>& ATranslations) const {
    ATranslations.clear();
    const TAssociationReferences* a = Association(AClass);
    if (!a)
        return false;
    ATranslations.assign(a->Translations().begin(), a->Translations().end());
    return true;
}

} // namespace qv
