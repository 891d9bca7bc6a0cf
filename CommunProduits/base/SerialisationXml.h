#pragma once
// Objects that write themselves into an XML element and read themselves back (journal events
// kept in XML files). The element carries the object's class name in its attribute "metainfo"; the
// object writes and reads the rest itself.
//
//   TFSSerialisationXml::SerialiserDansXml(element, evenement);      // metainfo="TEVENEMENT..."
//   TRef<IInterface> o = TFSSerialisationXml::DeserialiserDepuisXml(element);
#include "CommunProduits/base/Serialisable.h"
#include "platform/xml/Xml.h"

namespace qv {

// An implementer is also an IAvecMetaInfoClasse (every TObjetSerialisable is): the class name
// comes from there.
struct IFSSerialisableXml : virtual IInterface {
    QV_INTERFACE("{23BB7126-8B8B-4CB9-BE79-090D70ECFAD3}");
    virtual void SerialiserDansXml(plateforme::TNoeudXml AElement) = 0;
    virtual void DeserialiserDepuisXml(plateforme::TNoeudXml AElement) = 0;
};

class TFSSerialisationXml : public TClasseNonInstanciable {
public:
    // Nothing for an empty interface. Sets "metainfo" of ANoeudPere to the class's entry name, then
    // lets the object write the rest. EIntfCastError when the object lacks IAvecMetaInfoClasse or
    // IFSSerialisableXml.
    static void SerialiserDansXml(plateforme::TNoeudXml ANoeudPere, IInterface* AInterface);
    // Empty for an element without "metainfo". Otherwise a new object of the class of that name,
    // which reads itself from the element. Exception "Meta info inconnue <name>" when no single
    // entry bears the name, "Pas d'instanciateur ..." when the entry creates nothing,
    // EIntfCastError when the new object lacks IFSSerialisableXml.
    static TRef<IInterface> DeserialiserDepuisXml(plateforme::TNoeudXml AElement);
};

// Declares the entry "IFSSerialisableXml". Called with the library's other declarations.
void DeclarerClassesSerialisationXml_Base();

} // namespace qv
