#include "CommunProduits/base/SerialisationXml.h"

#include "CommunProduits/base/Format.h"
#include "CommunProduits/base/Parametres.h"

namespace qv {

void TFSSerialisationXml::SerialiserDansXml(plateforme::TNoeudXml ANoeudPere, IInterface* AInterface) {
    if (!AInterface)
        return;
    auto avecMetaInfo = Supports<IAvecMetaInfoClasse>(AInterface);
    auto serialisable = Supports<IFSSerialisableXml>(AInterface);
    if (!avecMetaInfo || !serialisable)
        throw EIntfCastError(SInterfaceNonSupportee);
    {
        TVerrouMetaInfo verrou;
        ANoeudPere.DefinirAttribut("metainfo", avecMetaInfo->GetMetaInfoClasse()->GetNom());
    }
    serialisable->SerialiserDansXml(ANoeudPere);
}

TRef<IInterface> TFSSerialisationXml::DeserialiserDepuisXml(plateforme::TNoeudXml AElement) {
    const std::string nom = AElement.Attribut("metainfo");
    if (nom.empty())
        return {};
    TRef<IInterface> objet;
    {
        TVerrouMetaInfo verrou;
        TRef<IMetaInfo> entree = TSingletonMetaInfo::GetMetaInfoParNom(nom);
        if (!entree)
            throw Exception("Meta info inconnue " + nom);
        auto instanciateur = Supports<IInstanciateur>(entree);
        if (!instanciateur)
            throw Exception(Formater("Pas d'instanciateur pour les méta-informations de nom %s", {nom}));
        objet = instanciateur->Instancier();
    }
    auto serialisable = Supports<IFSSerialisableXml>(objet);
    if (!serialisable)
        throw EIntfCastError(SInterfaceNonSupportee);
    serialisable->DeserialiserDepuisXml(AElement);
    return objet;
}

void DeclarerClassesSerialisationXml_Base() {
    TSingletonMetaInfo::DeclarerInterface<IFSSerialisableXml>("IFSSerialisableXml");
}

} // namespace qv
