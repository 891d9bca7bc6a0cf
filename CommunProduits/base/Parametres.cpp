#include "CommunProduits/base/Parametres.h"

namespace qv {

TAvecMetaInfoTypeDonnee::~TAvecMetaInfoTypeDonnee() {
    // The class entry is going away (it frees its extensions): compared by address, never queried.
    if (auto lien = Supports<IAvecClasseParametre>(FMetaInfoTypeDonnee))
        if (lien->GetMetaInfoClasseParametre() == FMetaInfoClasse)
            lien->SetMetaInfoClasseParametre(nullptr);
}

// ---- TCustomParametre ----

void TCustomParametre::Affecter(ICustomParametre* ASource) {
    if (!ASource)
        throw EIntfCastError(SInterfaceNonSupportee);
    FNom = ASource->GetNom();
    FLibererValeur = ASource->GetLibererValeur();
}

void TCustomParametre::SerialiserTout(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) {
    AFormateur.EcrireString(FNom);
    AFormateur.EcrireBoolean(FLibererValeur);
    SerialiserElements(AFormateur, AFormat);
}

void TCustomParametre::DeserialiserTout(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) {
    FNom = AFormateur.LireString();
    FLibererValeur = AFormateur.LireBoolean();
    DeserialiserElements(AFormateur, AFormat);
}

void TCustomParametre::SerialiserPourTrace(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) {
    AFormateur.DebutEcritureElement("Nom");
    AFormateur.EcrireString(FNom);
    AFormateur.FinEcritureElement();
    AFormateur.DebutEcritureElement("LibererValeur");
    AFormateur.EcrireBoolean(FLibererValeur);
    AFormateur.FinEcritureElement();
    AFormateur.DebutEcritureElement("Valeur");
    SerialiserElements(AFormateur, AFormat);
    AFormateur.FinEcritureElement();
}

TRef<IMetaInfoClasse>
TCustomParametre::DeclarerMetaInfoClasseParametre(const TInfoClasse& AClasse,
                                                  TRef<IMetaInfo> (*AMetaInfoTypeDonnee)()) {
    // Under the section: two threads declaring the same class attach one link.
    TVerrouMetaInfo verrou;
    TRef<IMetaInfoClasse> classe = qv::DeclarerMetaInfoClasse(AClasse);
    if (Supports<IAvecMetaInfoTypeDonnee>(classe))
        return classe;
    TRef<IMetaInfo> type = AMetaInfoTypeDonnee();
    classe->AjouterExtension(IAvecMetaInfoTypeDonnee::IID,
                             Creer<TAvecMetaInfoTypeDonnee>(type, classe.Get()).Get());
    if (auto lien = Supports<IAvecClasseParametre>(type))
        lien->AjouterClasseParametre(&AClasse);
    else
        type->AjouterExtension(IAvecClasseParametre::IID, Creer<TAvecClasseParametre>(classe.Get()).Get());
    return classe;
}

// ---- Start-up declarations ----

void DeclarerClassesParametres_Base() {
    TSingletonMetaInfo::DeclarerInterface<IAvecMetaInfoTypeDonnee>("IAvecMetaInfoTypeDonnee");
    TSingletonMetaInfo::DeclarerInterface<IAvecClasseParametre>("IAvecClasseParametre");

    TParametreBooleen::DeclarerMetaInfoClasse();
    TSingletonMetaInfo::DeclarerInterface<IParametreBooleen>("IParametreBooleen");
    TParametreByte::DeclarerMetaInfoClasse();
    TSingletonMetaInfo::DeclarerInterface<IParametreByte>("IParametreByte");
    TParametreBytes::DeclarerMetaInfoClasse();
    TSingletonMetaInfo::DeclarerInterface<IParametreBytes>("IParametreBytes");
    TParametreCardinal::DeclarerMetaInfoClasse();
    TSingletonMetaInfo::DeclarerInterface<IParametreCardinal>("IParametreCardinal");
    TParametreDateTime::DeclarerMetaInfoClasse();
    TSingletonMetaInfo::DeclarerInterface<IParametreDateTime>("IParametreDateTime");
    TParametreDomaine::DeclarerMetaInfoClasse();
    TSingletonMetaInfo::DeclarerInterface<IParametreDomaine>("IParametreDomaine");
    TParametreDouble::DeclarerMetaInfoClasse();
    TSingletonMetaInfo::DeclarerInterface<IParametreDouble>("IParametreDouble");
    TParametreInt64::DeclarerMetaInfoClasse();
    TSingletonMetaInfo::DeclarerInterface<IParametreInt64>("IParametreInt64");
    TParametreInteger::DeclarerMetaInfoClasse();
    TSingletonMetaInfo::DeclarerInterface<IParametreInteger>("IParametreInteger");
    TParametreIntegerDynArray::DeclarerMetaInfoClasse();
    TSingletonMetaInfo::DeclarerInterface<IParametreIntegerDynArray>("IParametreIntegerDynArray");
    TParametreString::DeclarerMetaInfoClasse();
    TSingletonMetaInfo::DeclarerInterface<IParametreString>("IParametreString");
}

} // namespace qv
