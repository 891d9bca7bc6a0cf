#pragma once
// XML documents: a small document model over the system's XML library, for everything that reads
// or writes XML (formatters, settings, web services).
//
// Reading is safe for text from outside: nothing is ever fetched (no network, no file, no external
// DTD or entity, for the whole process), a DOCTYPE is refused unless the document allows it (and
// then its entity declarations are ignored), and nesting deeper than a limit is refused.
//
//   TDocumentXml d;
//   TResultatXml r = d.Charger(octets);
//   if (!r.Reussi) ... r.Message ...
//   for (TNoeudXml e : d.Racine().Elements()) ... e.Nom(), e.Attribut("id"), e.Texte() ...
//
//   TDocumentXml n;
//   TNoeudXml racine = n.CreerRacine("Reglages");
//   racine.AjouterElement("Port").DefinirTexte("8080");
//   std::string texte = n.Enregistrer(true);
//
// Nodes are handles that stay valid while their document lives and the node is not removed.
// Creating an element or attribute with a name that is not a valid XML name, or text holding a
// character XML cannot carry, raises std::invalid_argument.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qv::plateforme {

struct TResultatXml {
    bool Reussi = true;
    std::string Message; // the library's text, with the line, when not Reussi
};

enum class TypeNoeudXml : uint8_t { Aucun, Element, Attribut, Texte, CData, Commentaire, Instruction, Autre };

struct TOptionsLectureXml {
    // Elements nested deeper than this are refused (the root element is at depth 1).
    int ProfondeurMaximale = 256;
    // False accepts a DOCTYPE; its declarations still bring nothing from outside and declare no entity.
    bool InterdireDtd = true;
};

class TNoeudXml {
public:
    TNoeudXml() noexcept = default;
    explicit operator bool() const noexcept { return FNoeud != nullptr; }
    friend bool operator==(const TNoeudXml& a, const TNoeudXml& b) noexcept { return a.FNoeud == b.FNoeud; }

    TypeNoeudXml Type() const noexcept;
    // Elements: the qualified name (prefix:local); other nodes: "".
    std::string Nom() const;
    std::string NomLocal() const;
    // The namespace URI of an element, "" for none.
    std::string EspaceDeNoms() const;
    // Text, CDATA, comment, instruction: their content. Element: all the text it holds.
    std::string Texte() const;

    TNoeudXml Parent() const noexcept;
    TNoeudXml PremierEnfant() const noexcept;
    TNoeudXml Suivant() const noexcept;
    // Child elements in document order.
    std::vector<TNoeudXml> Elements() const;
    // The first child element with that qualified name; empty when none.
    TNoeudXml Element(std::string_view ANom) const;

    // Attributes by qualified name; Attribut gives "" when absent.
    bool AAttribut(std::string_view ANom) const;
    std::string Attribut(std::string_view ANom) const;
    // An attribute by local name and namespace URI.
    std::string AttributNs(std::string_view ANomLocal, std::string_view AEspaceDeNoms) const;
    // Qualified name and value, in document order (namespace declarations are not attributes).
    std::vector<std::pair<std::string, std::string>> Attributs() const;

    // Editing (elements only). A prefix in ANom must be declared here or above unless AEspaceDeNoms
    // is given, in which case it is declared on the new element when needed.
    TNoeudXml AjouterElement(std::string_view ANom, std::string_view AEspaceDeNoms = {});
    TNoeudXml AjouterTexte(std::string_view ATexte);
    // Replaces the children by one text node (none for an empty text).
    // A deep copy of ASource (of this document or another) appended as the last child.
    TNoeudXml AjouterCopie(const TNoeudXml& ASource);
    // Moves this node before its first sibling.
    void PlacerEnPremier();
    void DefinirTexte(std::string_view ATexte);
    void DefinirAttribut(std::string_view ANom, std::string_view AValeur);
    void SupprimerAttribut(std::string_view ANom);
    // Unlinks and frees the node and its descendants; the handle becomes empty.
    void Supprimer();

    // The library's node, for layers built on the same library (signatures).
    void* Natif() const noexcept { return FNoeud; }

private:
    friend class TDocumentXml;
    explicit TNoeudXml(void* ANoeud) noexcept : FNoeud(ANoeud) {}
    void* FNoeud = nullptr;
};

class TSchemasXml;

class TDocumentXml {
public:
    // An empty document (no root element).
    TDocumentXml();
    ~TDocumentXml();
    TDocumentXml(TDocumentXml&& o) noexcept;
    TDocumentXml& operator=(TDocumentXml&& o) noexcept;
    TDocumentXml(const TDocumentXml&) = delete;
    TDocumentXml& operator=(const TDocumentXml&) = delete;

    // Reading options used by Charger; kept with the document.
    TOptionsLectureXml& Options() noexcept { return FOptions; }

    // Replaces the content by the document read from the bytes (encoding by byte-order mark and
    // declaration). On failure the document is left empty.
    TResultatXml Charger(std::span<const uint8_t> AOctets);
    TResultatXml Charger(std::string_view ATexte) {
        return Charger(
            std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(ATexte.data()), ATexte.size()));
    }
    TResultatXml ChargerFichier(const std::string& ANomFichier);

    TNoeudXml Racine() const noexcept;
    // Replaces any root element by a new one.
    TNoeudXml CreerRacine(std::string_view ANom, std::string_view AEspaceDeNoms = {});

    // UTF-8 text with the declaration, indented when asked.
    std::string Enregistrer(bool AIndenter = false) const;
    TResultatXml EnregistrerFichier(const std::string& ANomFichier, bool AIndenter = false) const;

    // Nodes selected by an XPath 1.0 expression, in document order; the prefixes it uses are those
    // of DefinirEspacesDeNomsSelection.
    TResultatXml Selectionner(std::string_view AXPath, std::vector<TNoeudXml>& ANoeuds) const;
    // "xmlns:a='uri1' xmlns:b='uri2'"; replaces the previous declarations.
    TResultatXml DefinirEspacesDeNomsSelection(std::string_view ADeclarations);
    const std::string& EspacesDeNomsSelection() const noexcept { return FDeclarationsSelection; }

    // Kept for the transformations that use this document as a stylesheet (XSLT document()).
    bool AutoriserFonctionDocument = false;

    // The schemas the document is validated against; may be empty.
    std::shared_ptr<const TSchemasXml> Schemas;
    // Validation against Schemas (the schema of the root element's namespace).
    TResultatXml Valider() const;

    void* Natif() const noexcept { return FDocument; }

private:
    void* FDocument = nullptr;
    TOptionsLectureXml FOptions;
    std::string FDeclarationsSelection;
    std::vector<std::pair<std::string, std::string>> FEspacesSelection; // prefix, URI
};

// Compiled XML schemas, each under its target namespace.
class TSchemasXml {
public:
    TSchemasXml();
    ~TSchemasXml();
    TSchemasXml(const TSchemasXml&) = delete;
    TSchemasXml& operator=(const TSchemasXml&) = delete;

    // Reads and compiles a schema (read as safely as any document; its imports and includes are
    // never fetched). Its root's "targetNamespace" ("" when absent) names it.
    TResultatXml Ajouter(std::span<const uint8_t> AOctets);
    size_t Nombre() const noexcept;
    std::vector<std::string> EspacesDeNoms() const;
    // Validates against the schema of the root element's namespace.
    TResultatXml Valider(const TDocumentXml& ADocument) const;

private:
    struct TSchema;
    std::vector<std::unique_ptr<TSchema>> FSchemas;
};

} // namespace qv::plateforme
