#pragma once
// The XML form of the formatter: elements are the formatter's elements, values their text.
//
//   EcrireObjet(erreur) -> EF BB BF <?xml version="1.0" encoding="UTF-8"?><Objet><NomMetaInfo>TERREUR
//                          </NomMetaInfo>...fields...</Objet>
//
// Writing adds no whitespace of its own; strings and characters are escaped (& < >), double quotes
// stay. Two values written one after the other inside the same element are kept apart by an empty
// comment "<!---->", so that each reads back as it was written (an empty value included); a
// value alone between tags is written bare. Strings must hold characters XML can carry: a control
// character other than tab, CR and LF raises. CR LF inside a string reads back as LF (XML parsers
// normalise line ends).
//
// Reading loads the whole stream at the first read, then walks its elements and values in
// document order: an element must have exactly the name asked for, an empty value is an absent
// text, and a value is never taken from beyond the end of the element being read (so an empty
// value at the end of an element reads as empty, not as the next value of its parent). The stream is read
// safely: no DOCTYPE, nothing fetched, nesting limited; a document refused or malformed raises "XML mal
// formé".
#include "CommunProduits/base/Finalisable.h"
#include "CommunProduits/base/FormateurTexte.h"
#include "platform/xml/Xml.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace qv {

inline constexpr const char* SXmlMalForme = "XML mal formé";
inline constexpr const char* STypeNoeudInattendu = "Type de noeud inattendu";
inline constexpr const char* SBalisesXmlDiscordantes =
    "Des balises XML ouvrantes et fermantes ne concordent pas.";
inline constexpr const char* SSchemaXmlInvalide = "Schéma XML invalide.";
inline constexpr const char* SNomElementXmlInvalide = "Le nom d'élément XML \"%s\" est invalide.";
inline constexpr const char* SCaractereXmlInterdit = "Le caractère U+%.4x ne peut pas être écrit en XML.";

// The state of a node of a tree compared with a previous version.
enum TypeXmlEtatNoeud : uint8_t {
    XmlEtatNoeud_Aucun = 0,
    XmlEtatNoeud_Creation = 1,
    XmlEtatNoeud_Modification = 2,
    XmlEtatNoeud_Suppression = 3,
    XmlEtatNoeud_FilsModification = 4, // a child was modified
};

class TFormateurXml : public TCustomFormateurTexte {
public:
    // Nesting of elements accepted on reading.
    static constexpr int ProfondeurMaximaleXml = 512;

    // UTF-8 always; a new document starts with EF BB BF and the declaration, no line break.
    // ANom plays no part in the format.
    explicit TFormateurXml(TFlux* AFlux = nullptr, bool AProprietaireFlux = false, std::string ANom = {});
    ~TFormateurXml() override;
    const char* NomClasse() const noexcept override { return "TFormateurXml"; }

    // The format is UTF-8, as its declaration says: another encoding is not taken.
    void SetEncoding(const TEncodage&) override {}

    void DebutEcritureElement(std::string_view ANom) override;
    // Exception SBalisesXmlDiscordantes with no element open.
    void FinEcritureElement() override;
    // Exception STypeNoeudInattendu unless the next node is an element named exactly ANom.
    void DebutLectureElement(std::string_view ANom) override;
    // Moves past the end of the element being read (what was left unread in it is skipped).
    void FinLectureElement() override;
    // The next value of the element being read; "" when an element starts or ends there, or nothing
    // is left (then nothing is consumed).
    std::string LireTexte() override;

    const std::string& Nom() const noexcept { return FNom; }

protected:
    void EcrireValeur(std::string_view ATexte, bool AEchapper) override;
    int64_t NombreMaximalElements(int64_t AOctetsParElement) override;

private:
    struct TNoeudLu {
        enum : uint8_t { Debut, Valeur, Fin } Genre;
        std::string Texte; // the name of an element, or the value
    };
    void Charger();

    std::string FNom;
    std::vector<std::string> FBalisesOuvertes;
    // A value was written since the last tag.
    bool FValeurEcrite = false;
    bool FCharge = false;
    int32_t FIndiceNoeud = 0;
    std::vector<TNoeudLu> FNoeuds;
    // Elements entered by DebutLectureElement and not yet left.
    int32_t FElementsLus = 0;
};

// The object written for traces (TFSPourTrace) as XML; the exception's message instead when
// writing fails. Never raises.
std::string XmlDeTrace(IInterface* AInstance);
std::string XmlDeTrace(TObjetInterfacable* AObjet);

// Properties of the documents of the XML layer, under the names the rest of the program uses.
class TExtensionsMsxml : public TClasseNonInstanciable {
public:
    // A DOCTYPE is refused while True (the default); allowed, it still brings nothing from outside.
    static void SetProhibitDTD(plateforme::TDocumentXml& ADocument, bool AValeur);
    // "xmlns:a='uri' ..." for the prefixes of XPath selections; Exception on a malformed text.
    static void SetSelectionNamespaces(plateforme::TDocumentXml& ADocument, std::string_view AValeur);
    static void SetAllowDocumentFunction(plateforme::TDocumentXml& ADocument, bool AValeur);
    // Each stream, from its position, is a schema added under its targetNamespace; Exception
    // SSchemaXmlInvalide for one that cannot be read or compiled.
    static std::shared_ptr<const plateforme::TSchemasXml>
    ConstruireListeSchemas(std::span<TFlux* const> ASchemas);
    // Sets the document's schemas and returns the previous ones.
    static std::shared_ptr<const plateforme::TSchemasXml>
    AffecterSchemas(plateforme::TDocumentXml& ADocument,
                    std::shared_ptr<const plateforme::TSchemasXml> ASchemas);
};

} // namespace qv
