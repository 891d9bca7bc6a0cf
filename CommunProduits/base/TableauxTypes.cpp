#include "CommunProduits/base/TableauxTypes.h"

#include <algorithm>

namespace qv {

TAvecMetaInfoTypeElements::~TAvecMetaInfoTypeElements() {
    // The class entry is going away (it frees its extensions): compared by address, never queried.
    if (auto lien = Supports<IAvecClasseArray>(FMetaInfoTypeElements))
        if (lien->GetMetaInfoClasseArray() == FMetaInfoClasse)
            lien->SetMetaInfoClasseArray(nullptr);
}

TRef<IInterface> TInstanciateurArray::Instancier() {
    TRef<TCustomArray> a = CreerArray(0, 100);
    return a ? TRef<IInterface>(a->CommeInterface()) : TRef<IInterface>();
}

TRef<TCustomArray> TInstanciateurArray::CreerArray(int32_t ATaille, int32_t AIncrementTaille) {
    return FClasseArray.CreerArray ? FClasseArray.CreerArray(ATaille, AIncrementTaille)
                                   : TRef<TCustomArray>();
}

// ---- TCustomArray ----

const TInfoClasseArray& TCustomArray::InfoClasse() noexcept {
    static const TInfoClasseArray info{
        {{"TCustomArray", &TObjetSerialisable::InfoClasse(), &TCustomArray::DeclarerInstanciateurs}, nullptr},
        nullptr};
    return info;
}

TRef<IMetaInfoClasse> TCustomArray::DeclarerMetaInfoClasse() {
    return qv::DeclarerMetaInfoClasse(InfoClasse());
}

void TCustomArray::DeclarerInstanciateurs(const TInfoClasse& AClasse, IMetaInfo& AEntree) {
    const auto& c = static_cast<const TInfoClasseArray&>(AClasse);
    if (!c.CreerArray)
        return;
    AEntree.AjouterExtension(IInstanciateur::IID, Creer<TInstanciateurArray>(c).Get());
    AEntree.AjouterExtension(IInstanciateurArray::IID, Creer<TInstanciateurArray>(c).Get());
}

TRef<IMetaInfoClasse> TCustomArray::DeclarerMetaInfoClasseArray(const TInfoClasse& AClasse,
                                                                TRef<IMetaInfo> (*AMetaInfoTypeElements)()) {
    // Under the section: two threads declaring the same class attach one link.
    TVerrouMetaInfo verrou;
    TRef<IMetaInfoClasse> classe = qv::DeclarerMetaInfoClasse(AClasse);
    if (Supports<IAvecMetaInfoTypeElements>(classe))
        return classe;
    TRef<IMetaInfo> type = AMetaInfoTypeElements();
    classe->AjouterExtension(IAvecMetaInfoTypeElements::IID,
                             Creer<TAvecMetaInfoTypeElements>(type, classe.Get()).Get());
    if (auto lien = Supports<IAvecClasseArray>(type))
        lien->AjouterClasseArray(&AClasse);
    else
        type->AjouterExtension(IAvecClasseArray::IID, Creer<TAvecClasseArray>(classe.Get()).Get());
    return classe;
}

TRef<TCustomArray> TCustomArray::CreerMemeClasse(int32_t ATaille, int32_t AIncrementTaille) const {
    const auto* c = static_cast<const TInfoClasseArray*>(ClasseObjet());
    if (!c->CreerArray)
        throw EInvalidCast(SInvalidCast);
    return c->CreerArray(ATaille, AIncrementTaille);
}

void TCustomArray::CopierReglages(const TCustomArray& AAutre) {
    FIncrementTaille = AAutre.FIncrementTaille;
    FLibererElements = AAutre.FLibererElements;
    FTrie = AAutre.FTrie;
    FModeComparaison = AAutre.FModeComparaison;
    FParamComparaison = AAutre.FParamComparaison;
    FToujoursTrie = AAutre.FToujoursTrie;
    FDoublonsAutorises = AAutre.FDoublonsAutorises;
}

void TCustomArray::SetToujoursTrie(bool AToujoursTrie) {
    if (AToujoursTrie == FToujoursTrie)
        return;
    if (AToujoursTrie)
        Trier(FModeComparaison, FParamComparaison.Get());
    else
        FDoublonsAutorises = true;
    FToujoursTrie = AToujoursTrie;
}

void TCustomArray::SetDoublonsAutorises(bool ADoublonsAutorises) {
    if (ADoublonsAutorises == FDoublonsAutorises)
        return;
    if (ADoublonsAutorises) {
        FDoublonsAutorises = true;
        return;
    }
    SetToujoursTrie(true);
    FDoublonsAutorises = ContientDoublons(FModeComparaison, FParamComparaison.Get());
}

void TCustomArray::SerialiserTout(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) {
    AFormateur.EcrireInteger(GetTaille());
    AFormateur.EcrireInteger(FIncrementTaille);
    AFormateur.EcrireBoolean(FLibererElements);
    AFormateur.EcrireBoolean(FTrie);
    AFormateur.EcrireInteger(FModeComparaison);
    AFormateur.EcrireObjet(FParamComparaison.Get(), AFormat);
    AFormateur.EcrireBoolean(FToujoursTrie);
    AFormateur.EcrireBoolean(FDoublonsAutorises);
    const int32_t n = GetNombreElements();
    AFormateur.EcrireInteger(n);
    for (int32_t i = 0; i < n; ++i)
        SerialiserElement(i, AFormateur, AFormat);
}

void TCustomArray::DeserialiserTout(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) {
    Vider();
    const int32_t taille = AFormateur.LireInteger();
    if (taille < 0)
        throw ERangeError(SErreurVerificationEtendue);
    SetTaille(std::min(taille, CMargeCapaciteLue));
    FIncrementTaille = AFormateur.LireInteger();
    FLibererElements = AFormateur.LireBoolean();
    FTrie = AFormateur.LireBoolean();
    FModeComparaison = AFormateur.LireInteger();
    if (TRef<TObjetSerialisable> p = LireObjet<TObjetSerialisable>(AFormateur, AFormat))
        FParamComparaison = TRef<IInterface>(p->CommeInterface());
    else
        FParamComparaison = nullptr;
    FToujoursTrie = AFormateur.LireBoolean();
    FDoublonsAutorises = AFormateur.LireBoolean();
    const int32_t n = AFormateur.LireInteger();
    if (n < 0)
        throw ERangeError(SErreurVerificationEtendue);
    // Element by element, the storage growing only with what was actually read.
    for (int32_t i = 0; i < n; ++i) {
        if (i == GetTaille())
            SetTaille(i + std::max(i / 2, 8));
        DeserialiserElement(i, AFormateur, AFormat);
        SetNombreElements(i + 1);
    }
    SetTaille(static_cast<int32_t>(std::min<int64_t>(taille, int64_t{n} + CMargeCapaciteLue)));
}

void TCustomArray::SerialiserPourTrace(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) {
    const auto entier = [&](std::string_view ANom, int32_t AValeur) {
        AFormateur.DebutEcritureElement(ANom);
        AFormateur.EcrireInteger(AValeur);
        AFormateur.FinEcritureElement();
    };
    const auto booleen = [&](std::string_view ANom, bool AValeur) {
        AFormateur.DebutEcritureElement(ANom);
        AFormateur.EcrireBoolean(AValeur);
        AFormateur.FinEcritureElement();
    };
    AFormateur.DebutEcritureElement("Classe");
    AFormateur.EcrireString(NomClasse());
    AFormateur.FinEcritureElement();
    const int32_t n = GetNombreElements();
    entier("NombreElements", n);
    entier("Taille", GetTaille());
    entier("IncrementTaille", FIncrementTaille);
    booleen("LibererElements", FLibererElements);
    booleen("Trie", FTrie);
    entier("ModeComparaison", FModeComparaison);
    booleen("ToujoursTrie", FToujoursTrie);
    booleen("DoublonsAutorises", FDoublonsAutorises);
    AFormateur.DebutEcritureElement("ParamComparaison");
    AFormateur.EcrireObjet(FParamComparaison.Get(), AFormat);
    AFormateur.FinEcritureElement();
    AFormateur.DebutEcritureElement("Elements");
    for (int32_t i = 0; i < n; ++i) {
        AFormateur.DebutEcritureElement("Element " + std::to_string(i));
        SerialiserElement(i, AFormateur, AFormat);
        AFormateur.FinEcritureElement();
    }
    AFormateur.FinEcritureElement();
}

// ---- Week-set arrays ----

void TArrayOfDomaine_::AjouterBlocsContinus(TypeDomaine ADomaine) {
    if (ADomaine.EstVide())
        return;
    for (TypeDomaine bloc : ADomaine.EnIntervalles())
        Ajouter(bloc);
}

void TArrayOfDomaine_::CompleterDomaine(TypeDomaine ADomaine) {
    TypeDomaine nonCouverts = ADomaine;
    for (int32_t i = 0; i < GetNombreElements(); ++i)
        nonCouverts.EnleverDomaine(GetElement(i));
    if (nonCouverts.EstVide())
        return;
    TRef<TCustomArray> r = CreerMemeClasse(0, 100);
    TRef<TCustomArray> m = CreerMemeClasse(0, 100);
    auto& blocs = static_cast<TArrayOfDomaine_&>(*r);
    auto& resultat = static_cast<TArrayOfDomaine_&>(*m);
    blocs.AjouterBlocsContinus(nonCouverts);
    int32_t b = 0;
    for (int32_t i = 0; i < GetNombreElements(); ++i) {
        const TypeDomaine e = GetElement(i);
        if (b < blocs.GetNombreElements() && blocs.GetElement(b).PremierCycle() < e.PremierCycle())
            resultat.Ajouter(blocs.GetElement(b++));
        resultat.Ajouter(e);
    }
    for (; b < blocs.GetNombreElements(); ++b)
        resultat.Ajouter(blocs.GetElement(b));
    Affecter(m.Get());
}

// ---- Start-up declarations ----

void DeclarerClassesTableauxTypes_Base() {
    TSingletonMetaInfo::DeclarerInterface<IInstanciateurArray>("IInstanciateurArray");
    TSingletonMetaInfo::DeclarerInterface<IAvecMetaInfoTypeElements>("IAvecMetaInfoTypeElements");
    TSingletonMetaInfo::DeclarerInterface<IAvecClasseArray>("IAvecClasseArray");

    TArrayOfCardinal_::DeclarerMetaInfoClasse();
    TArrayOfCardinal::DeclarerMetaInfoClasse();
    TArrayOfDomaine_::DeclarerMetaInfoClasse();
    TArrayOfDomaine::DeclarerMetaInfoClasse();
    TArrayOfString::DeclarerMetaInfoClasse();
}

} // namespace qv
