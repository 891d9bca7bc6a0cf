#include "platform/xml/Xml.h"

#include <libxml/SAX2.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/tree.h>
#include <libxml/xmlsave.h>
#include <libxml/xmlschemas.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include <algorithm>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <mutex>
#include <stdexcept>

namespace qv::plateforme {

namespace {

#if LIBXML_VERSION >= 21200
using TErreurLib = const xmlError*;
#else
using TErreurLib = xmlErrorPtr;
#endif

const xmlChar* X(const std::string& s) {
    return reinterpret_cast<const xmlChar*>(s.c_str());
}
std::string S(const xmlChar* s) {
    return s ? std::string(reinterpret_cast<const char*>(s)) : std::string();
}
// Takes a string the library allocated.
std::string Prendre(xmlChar* s) {
    std::string r = S(s);
    xmlFree(s);
    return r;
}

// Nothing is ever fetched from outside, whoever asks (documents, schemas, transformations): the
// caller reports the entity as not loaded.
xmlParserInputPtr RefuserChargementExterne(const char*, const char*, xmlParserCtxtPtr) {
    return nullptr;
}

std::string TexteErreur(TErreurLib AErreur) {
    std::string m = AErreur->message ? AErreur->message : "erreur XML";
    while (!m.empty() && (m.back() == '\n' || m.back() == ' '))
        m.pop_back();
    if (AErreur->line > 0)
        return "ligne " + std::to_string(AErreur->line) + " : " + m;
    return m;
}

// Keeps the first error (warnings are not errors).
void NoterErreur(void* AMessage, TErreurLib AErreur) {
    auto* message = static_cast<std::string*>(AMessage);
    if (AErreur && AErreur->level >= XML_ERR_ERROR && message->empty())
        *message = TexteErreur(AErreur);
}

// The library writes the errors that no context of ours receives (encodings, input/output) on
// the standard error through its per-thread handlers. Ours give them to the operation under way
// on the thread, and drop them outside our operations: text from outside never reaches the
// process's output.
struct TMessagesThread {
    std::string* Erreur = nullptr;   // the first error of the operation under way
    std::string* Generique = nullptr; // its loose messages
};
thread_local TMessagesThread GMessagesThread;

void SurErreurSansContexte(void*, TErreurLib AErreur) {
    if (GMessagesThread.Erreur)
        NoterErreur(GMessagesThread.Erreur, AErreur);
}

constexpr size_t CTailleMaxMessagesGeneriques = 1024;

void SurMessageGenerique(void*, const char* AFormat, ...) {
    std::string* m = GMessagesThread.Generique;
    if (!m || m->size() >= CTailleMaxMessagesGeneriques)
        return;
    char tampon[256];
    va_list args;
    va_start(args, AFormat);
    const int n = std::vsnprintf(tampon, sizeof tampon, AFormat, args);
    va_end(args);
    if (n > 0)
        m->append(tampon, std::min(static_cast<size_t>(n), sizeof tampon - 1));
}

void Initialiser() {
    static std::once_flag once;
    std::call_once(once, [] {
        xmlInitParser();
        xmlSetExternalEntityLoader(RefuserChargementExterne);
        // Threads started from now on; those already running install theirs at their first use.
        xmlThrDefSetGenericErrorFunc(nullptr, SurMessageGenerique);
        xmlThrDefSetStructuredErrorFunc(nullptr, SurErreurSansContexte);
    });
    thread_local bool installes = false;
    if (!installes) {
        xmlSetGenericErrorFunc(nullptr, SurMessageGenerique);
        xmlSetStructuredErrorFunc(nullptr, SurErreurSansContexte);
        installes = true;
    }
}

// For its scope, the thread's messages without context go to AErreur (the first error); when
// the operation noted no error, its loose messages become the error.
class TCanalMessages {
public:
    explicit TCanalMessages(std::string& AErreur) : FErreur(AErreur), FAvant(GMessagesThread) {
        Initialiser();
        GMessagesThread = {&FErreur, &FGenerique};
    }
    ~TCanalMessages() {
        GMessagesThread = FAvant;
        if (FErreur.empty()) {
            while (!FGenerique.empty() && static_cast<unsigned char>(FGenerique.back()) <= ' ')
                FGenerique.pop_back();
            FErreur = std::move(FGenerique);
        }
    }
    TCanalMessages(const TCanalMessages&) = delete;
    TCanalMessages& operator=(const TCanalMessages&) = delete;

private:
    std::string& FErreur;
    std::string FGenerique;
    TMessagesThread FAvant;
};

// ---- Characters and names ----

// One code point of valid UTF-8 at i (moved past it), or -1.
long LireCodePoint(std::string_view s, size_t& i) {
    auto o = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char c = o(i);
    if (c < 0x80) {
        ++i;
        return c;
    }
    size_t n;
    long cp, min;
    if (c >= 0xC2 && c <= 0xDF)
        n = 1, cp = c & 0x1F, min = 0x80;
    else if (c >= 0xE0 && c <= 0xEF)
        n = 2, cp = c & 0x0F, min = 0x800;
    else if (c >= 0xF0 && c <= 0xF4)
        n = 3, cp = c & 0x07, min = 0x10000;
    else
        return -1;
    for (size_t k = 1; k <= n; ++k) {
        if (i + k >= s.size() || (o(i + k) & 0xC0) != 0x80)
            return -1;
        cp = cp << 6 | (o(i + k) & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return -1;
    i += n + 1;
    return cp;
}

bool CaractereXml(long c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

std::string VerifierTexte(std::string_view ATexte) {
    for (size_t i = 0; i < ATexte.size();) {
        size_t debut = i;
        long c = LireCodePoint(ATexte, i);
        if (c < 0)
            throw std::invalid_argument("texte UTF-8 mal formé à l'octet " + std::to_string(debut));
        if (!CaractereXml(c))
            throw std::invalid_argument("caractère U+" + std::to_string(c) + " interdit en XML");
    }
    return std::string(ATexte);
}

std::string VerifierNom(std::string_view ANom) {
    std::string nom(ANom);
    if (nom.empty() || nom.find('\0') != std::string::npos || xmlValidateQName(X(nom), 0) != 0)
        throw std::invalid_argument("nom XML invalide : " + nom);
    return nom;
}

std::pair<std::string, std::string> Decouper(const std::string& AQualifie) {
    size_t p = AQualifie.find(':');
    if (p == std::string::npos)
        return {std::string(), AQualifie};
    return {AQualifie.substr(0, p), AQualifie.substr(p + 1)};
}

std::string NomQualifie(const xmlChar* ANom, xmlNsPtr AEspace) {
    if (AEspace && AEspace->prefix)
        return S(AEspace->prefix) + ":" + S(ANom);
    return S(ANom);
}

// The namespace of a new element or attribute named with APrefixe, searched from AContexte. With an
// URI, a declaration that does not match is added on ANoeud.
xmlNsPtr EspacePour(xmlDocPtr ADoc, xmlNodePtr AContexte, xmlNodePtr ANoeud, const std::string& APrefixe,
                    std::string_view AUri, bool AAttribut) {
    const xmlChar* prefixe = APrefixe.empty() ? nullptr : X(APrefixe);
    if (!AUri.empty()) {
        std::string uri = VerifierTexte(AUri);
        if (AAttribut && !prefixe)
            throw std::invalid_argument("un attribut dans un espace de noms doit avoir un préfixe");
        xmlNsPtr ns = AContexte ? xmlSearchNs(ADoc, AContexte, prefixe) : nullptr;
        if (ns && S(ns->href) == uri)
            return ns;
        ns = xmlNewNs(ANoeud, X(uri), prefixe);
        if (!ns)
            throw std::invalid_argument("déclaration d'espace de noms impossible : " + APrefixe);
        return ns;
    }
    if (prefixe) {
        xmlNsPtr ns = AContexte ? xmlSearchNs(ADoc, AContexte, prefixe) : nullptr;
        if (!ns)
            throw std::invalid_argument("préfixe non déclaré : " + APrefixe);
        return ns;
    }
    // Unprefixed attributes are in no namespace; elements take the default one in scope.
    if (AAttribut || !AContexte)
        return nullptr;
    return xmlSearchNs(ADoc, AContexte, nullptr);
}

xmlNodePtr Noeud(void* p) {
    return static_cast<xmlNodePtr>(p);
}

// The element or refuses.
xmlNodePtr ElementNatif(void* p) {
    xmlNodePtr n = Noeud(p);
    if (!n || n->type != XML_ELEMENT_NODE)
        throw std::invalid_argument("le noeud n'est pas un élément");
    return n;
}

xmlAttrPtr ChercherAttribut(xmlNodePtr ANoeud, std::string_view ANom) {
    if (!ANoeud || ANoeud->type != XML_ELEMENT_NODE)
        return nullptr;
    for (xmlAttrPtr a = ANoeud->properties; a; a = a->next)
        if (NomQualifie(a->name, a->ns) == ANom)
            return a;
    return nullptr;
}

// ---- Reading ----

struct TEtatLecture {
    const TOptionsLectureXml* Options = nullptr;
    int Profondeur = 0;
    std::string Refus;
    std::string Erreur;
};

TEtatLecture& Etat(void* ACtxt) {
    return *static_cast<TEtatLecture*>(static_cast<xmlParserCtxtPtr>(ACtxt)->_private);
}

void Refuser(void* ACtxt, std::string AMotif) {
    TEtatLecture& e = Etat(ACtxt);
    if (e.Refus.empty())
        e.Refus = std::move(AMotif);
    xmlStopParser(static_cast<xmlParserCtxtPtr>(ACtxt));
}

void SurDebutElement(void* ACtxt, const xmlChar* ALocal, const xmlChar* APrefixe, const xmlChar* AUri,
                     int ANbEspaces, const xmlChar** AEspaces, int ANbAttributs, int ANbDefauts,
                     const xmlChar** AAttributs) {
    TEtatLecture& e = Etat(ACtxt);
    if (++e.Profondeur > e.Options->ProfondeurMaximale)
        return Refuser(ACtxt, "éléments imbriqués sur plus de " +
                                  std::to_string(e.Options->ProfondeurMaximale) + " niveaux");
    xmlSAX2StartElementNs(ACtxt, ALocal, APrefixe, AUri, ANbEspaces, AEspaces, ANbAttributs, ANbDefauts,
                          AAttributs);
}

void SurFinElement(void* ACtxt, const xmlChar* ALocal, const xmlChar* APrefixe, const xmlChar* AUri) {
    --Etat(ACtxt).Profondeur;
    xmlSAX2EndElementNs(ACtxt, ALocal, APrefixe, AUri);
}

void SurDoctype(void* ACtxt, const xmlChar* ANom, const xmlChar* AIdExterne, const xmlChar* AIdSysteme) {
    if (Etat(ACtxt).Options->InterdireDtd)
        return Refuser(ACtxt, "DOCTYPE interdit");
    xmlSAX2InternalSubset(ACtxt, ANom, AIdExterne, AIdSysteme);
}

// Declared entities are ignored: no expansion, nothing from outside.
void SurDeclarationEntite(void*, const xmlChar*, int, const xmlChar*, const xmlChar*, xmlChar*) {}
void SurDeclarationEntiteNonAnalysee(void*, const xmlChar*, const xmlChar*, const xmlChar*, const xmlChar*) {}
xmlParserInputPtr SurResolutionEntite(void*, const xmlChar*, const xmlChar*) {
    return nullptr;
}

void SurErreurLecture(void* ACtxt, TErreurLib AErreur) {
    if (AErreur && AErreur->level >= XML_ERR_ERROR && Etat(ACtxt).Erreur.empty())
        Etat(ACtxt).Erreur = TexteErreur(AErreur);
}

xmlDocPtr Lire(std::span<const uint8_t> AOctets, const TOptionsLectureXml& AOptions,
               TResultatXml& AResultat) {
    Initialiser();
    AResultat = {};
    if (AOctets.empty()) {
        AResultat = {false, "document vide"};
        return nullptr;
    }
    if (AOctets.size() > static_cast<size_t>(INT_MAX)) {
        AResultat = {false, "document trop grand"};
        return nullptr;
    }
    xmlParserCtxtPtr ctxt = xmlCreateMemoryParserCtxt(reinterpret_cast<const char*>(AOctets.data()),
                                                      static_cast<int>(AOctets.size()));
    if (!ctxt) {
        AResultat = {false, "mémoire insuffisante"};
        return nullptr;
    }
    int options = XML_PARSE_NONET;
    if (AOptions.ProfondeurMaximale > 256)
        options |= XML_PARSE_HUGE; // lifts the library's own depth limit; ours applies
    xmlCtxtUseOptions(ctxt, options);
    TEtatLecture etat;
    etat.Options = &AOptions;
    ctxt->_private = &etat;
    xmlSAXHandlerPtr sax = ctxt->sax;
    sax->startElementNs = SurDebutElement;
    sax->endElementNs = SurFinElement;
    sax->internalSubset = SurDoctype;
    sax->externalSubset = nullptr;
    sax->entityDecl = SurDeclarationEntite;
    sax->unparsedEntityDecl = SurDeclarationEntiteNonAnalysee;
    sax->resolveEntity = SurResolutionEntite;
    sax->serror = SurErreurLecture;
    ctxt->loadsubset = 0;
    ctxt->validate = 0;
    ctxt->replaceEntities = 0;

    {
        TCanalMessages canal(etat.Erreur);
        xmlParseDocument(ctxt);
    }
    xmlDocPtr doc = ctxt->myDoc;
    ctxt->myDoc = nullptr;
    const bool bienForme = ctxt->wellFormed != 0;
    xmlFreeParserCtxt(ctxt);

    if (!etat.Refus.empty())
        AResultat = {false, etat.Refus};
    else if (!bienForme || !doc || !xmlDocGetRootElement(doc))
        AResultat = {false, etat.Erreur.empty() ? std::string("document mal formé") : etat.Erreur};
    if (!AResultat.Reussi) {
        if (doc)
            xmlFreeDoc(doc);
        return nullptr;
    }
    return doc;
}

xmlDocPtr NouveauDocument() {
    Initialiser();
    xmlDocPtr d = xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0"));
    if (!d)
        throw std::bad_alloc();
    return d;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// TNoeudXml

TypeNoeudXml TNoeudXml::Type() const noexcept {
    if (!FNoeud)
        return TypeNoeudXml::Aucun;
    switch (Noeud(FNoeud)->type) {
    case XML_ELEMENT_NODE:
        return TypeNoeudXml::Element;
    case XML_ATTRIBUTE_NODE:
        return TypeNoeudXml::Attribut;
    case XML_TEXT_NODE:
        return TypeNoeudXml::Texte;
    case XML_CDATA_SECTION_NODE:
        return TypeNoeudXml::CData;
    case XML_COMMENT_NODE:
        return TypeNoeudXml::Commentaire;
    case XML_PI_NODE:
        return TypeNoeudXml::Instruction;
    default:
        return TypeNoeudXml::Autre;
    }
}

std::string TNoeudXml::Nom() const {
    xmlNodePtr n = Noeud(FNoeud);
    if (!n)
        return {};
    if (n->type == XML_ELEMENT_NODE || n->type == XML_ATTRIBUTE_NODE)
        return NomQualifie(n->name, n->ns);
    return {};
}

std::string TNoeudXml::NomLocal() const {
    xmlNodePtr n = Noeud(FNoeud);
    if (n && (n->type == XML_ELEMENT_NODE || n->type == XML_ATTRIBUTE_NODE))
        return S(n->name);
    return {};
}

std::string TNoeudXml::EspaceDeNoms() const {
    xmlNodePtr n = Noeud(FNoeud);
    if (n && (n->type == XML_ELEMENT_NODE || n->type == XML_ATTRIBUTE_NODE) && n->ns)
        return S(n->ns->href);
    return {};
}

std::string TNoeudXml::Texte() const {
    xmlNodePtr n = Noeud(FNoeud);
    if (!n)
        return {};
    return Prendre(xmlNodeGetContent(n));
}

TNoeudXml TNoeudXml::Parent() const noexcept {
    xmlNodePtr n = Noeud(FNoeud);
    if (!n || !n->parent || n->parent->type == XML_DOCUMENT_NODE)
        return {};
    return TNoeudXml(n->parent);
}

TNoeudXml TNoeudXml::PremierEnfant() const noexcept {
    xmlNodePtr n = Noeud(FNoeud);
    if (!n || n->type == XML_ATTRIBUTE_NODE || n->type == XML_ENTITY_REF_NODE)
        return {};
    return TNoeudXml(n->children);
}

TNoeudXml TNoeudXml::Suivant() const noexcept {
    xmlNodePtr n = Noeud(FNoeud);
    return n ? TNoeudXml(n->next) : TNoeudXml();
}

std::vector<TNoeudXml> TNoeudXml::Elements() const {
    std::vector<TNoeudXml> r;
    xmlNodePtr n = Noeud(FNoeud);
    if (!n || n->type != XML_ELEMENT_NODE)
        return r;
    for (xmlNodePtr c = n->children; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE)
            r.push_back(TNoeudXml(c));
    return r;
}

TNoeudXml TNoeudXml::Element(std::string_view ANom) const {
    xmlNodePtr n = Noeud(FNoeud);
    if (!n || n->type != XML_ELEMENT_NODE)
        return {};
    for (xmlNodePtr c = n->children; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE && NomQualifie(c->name, c->ns) == ANom)
            return TNoeudXml(c);
    return {};
}

bool TNoeudXml::AAttribut(std::string_view ANom) const {
    return ChercherAttribut(Noeud(FNoeud), ANom) != nullptr;
}

std::string TNoeudXml::Attribut(std::string_view ANom) const {
    xmlAttrPtr a = ChercherAttribut(Noeud(FNoeud), ANom);
    return a ? Prendre(xmlNodeGetContent(reinterpret_cast<xmlNodePtr>(a))) : std::string();
}

std::string TNoeudXml::AttributNs(std::string_view ANomLocal, std::string_view AEspaceDeNoms) const {
    xmlNodePtr n = Noeud(FNoeud);
    if (!n || n->type != XML_ELEMENT_NODE)
        return {};
    std::string local(ANomLocal), uri(AEspaceDeNoms);
    xmlAttrPtr a = xmlHasNsProp(n, X(local), uri.empty() ? nullptr : X(uri));
    if (!a || a->type != XML_ATTRIBUTE_NODE)
        return {};
    return Prendre(xmlNodeGetContent(reinterpret_cast<xmlNodePtr>(a)));
}

std::vector<std::pair<std::string, std::string>> TNoeudXml::Attributs() const {
    std::vector<std::pair<std::string, std::string>> r;
    xmlNodePtr n = Noeud(FNoeud);
    if (!n || n->type != XML_ELEMENT_NODE)
        return r;
    for (xmlAttrPtr a = n->properties; a; a = a->next)
        r.emplace_back(NomQualifie(a->name, a->ns),
                       Prendre(xmlNodeGetContent(reinterpret_cast<xmlNodePtr>(a))));
    return r;
}

TNoeudXml TNoeudXml::AjouterElement(std::string_view ANom, std::string_view AEspaceDeNoms) {
    xmlNodePtr parent = ElementNatif(FNoeud);
    auto [prefixe, local] = Decouper(VerifierNom(ANom));
    xmlNodePtr n = xmlNewDocNode(parent->doc, nullptr, X(local), nullptr);
    if (!n)
        throw std::bad_alloc();
    try {
        xmlSetNs(n, EspacePour(parent->doc, parent, n, prefixe, AEspaceDeNoms, false));
    } catch (...) {
        xmlFreeNode(n);
        throw;
    }
    return TNoeudXml(xmlAddChild(parent, n));
}

TNoeudXml TNoeudXml::AjouterCopie(const TNoeudXml& ASource) {
    xmlNodePtr parent = ElementNatif(FNoeud);
    xmlNodePtr copie = xmlDocCopyNode(static_cast<xmlNodePtr>(ASource.FNoeud), parent->doc, 1);
    if (!copie)
        throw std::bad_alloc();
    return TNoeudXml(xmlAddChild(parent, copie));
}

void TNoeudXml::PlacerEnPremier() {
    auto* n = static_cast<xmlNodePtr>(FNoeud);
    if (!n || !n->parent || n->parent->children == n)
        return;
    xmlNodePtr premier = n->parent->children;
    xmlUnlinkNode(n);
    xmlAddPrevSibling(premier, n);
}

TNoeudXml TNoeudXml::AjouterTexte(std::string_view ATexte) {
    xmlNodePtr parent = ElementNatif(FNoeud);
    std::string t = VerifierTexte(ATexte);
    xmlNodePtr n = xmlNewDocTextLen(parent->doc, X(t), static_cast<int>(t.size()));
    if (!n)
        throw std::bad_alloc();
    // A text node next to another one is merged into it: the merged node is the one returned.
    return TNoeudXml(xmlAddChild(parent, n));
}

void TNoeudXml::DefinirTexte(std::string_view ATexte) {
    xmlNodePtr n = ElementNatif(FNoeud);
    std::string t = VerifierTexte(ATexte);
    while (xmlNodePtr c = n->children) {
        xmlUnlinkNode(c);
        xmlFreeNode(c);
    }
    if (!t.empty())
        AjouterTexte(t);
}

void TNoeudXml::DefinirAttribut(std::string_view ANom, std::string_view AValeur) {
    xmlNodePtr n = ElementNatif(FNoeud);
    std::string nom = VerifierNom(ANom);
    std::string valeur = VerifierTexte(AValeur);
    auto [prefixe, local] = Decouper(nom);
    if (nom == "xmlns" || prefixe == "xmlns") {
        const xmlChar* p = prefixe.empty() ? nullptr : X(local);
        for (xmlNsPtr ns = n->nsDef; ns; ns = ns->next)
            if (xmlStrEqual(ns->prefix, p)) {
                xmlFree(const_cast<xmlChar*>(ns->href));
                ns->href = xmlStrdup(X(valeur));
                return;
            }
        if (!xmlNewNs(n, X(valeur), p))
            throw std::invalid_argument("déclaration d'espace de noms impossible : " + nom);
        return;
    }
    xmlNsPtr ns = EspacePour(n->doc, n, n, prefixe, {}, true);
    if (!xmlSetNsProp(n, ns, X(local), X(valeur)))
        throw std::bad_alloc();
}

void TNoeudXml::SupprimerAttribut(std::string_view ANom) {
    if (xmlAttrPtr a = ChercherAttribut(ElementNatif(FNoeud), ANom))
        xmlRemoveProp(a);
}

void TNoeudXml::Supprimer() {
    if (xmlNodePtr n = Noeud(FNoeud)) {
        xmlUnlinkNode(n);
        xmlFreeNode(n);
    }
    FNoeud = nullptr;
}

// ---------------------------------------------------------------------------------------------
// TDocumentXml

TDocumentXml::TDocumentXml() : FDocument(NouveauDocument()) {}

TDocumentXml::~TDocumentXml() {
    if (FDocument)
        xmlFreeDoc(static_cast<xmlDocPtr>(FDocument));
}

TDocumentXml::TDocumentXml(TDocumentXml&& o) noexcept
    : AutoriserFonctionDocument(o.AutoriserFonctionDocument), Schemas(std::move(o.Schemas)),
      FDocument(std::exchange(o.FDocument, nullptr)), FOptions(o.FOptions),
      FDeclarationsSelection(std::move(o.FDeclarationsSelection)),
      FEspacesSelection(std::move(o.FEspacesSelection)) {}

TDocumentXml& TDocumentXml::operator=(TDocumentXml&& o) noexcept {
    if (this != &o) {
        if (FDocument)
            xmlFreeDoc(static_cast<xmlDocPtr>(FDocument));
        FDocument = std::exchange(o.FDocument, nullptr);
        FOptions = o.FOptions;
        FDeclarationsSelection = std::move(o.FDeclarationsSelection);
        FEspacesSelection = std::move(o.FEspacesSelection);
        AutoriserFonctionDocument = o.AutoriserFonctionDocument;
        Schemas = std::move(o.Schemas);
    }
    return *this;
}

TResultatXml TDocumentXml::Charger(std::span<const uint8_t> AOctets) {
    TResultatXml r;
    xmlDocPtr lu = Lire(AOctets, FOptions, r);
    if (FDocument)
        xmlFreeDoc(static_cast<xmlDocPtr>(FDocument));
    FDocument = lu ? lu : NouveauDocument();
    return r;
}

TResultatXml TDocumentXml::ChargerFichier(const std::string& ANomFichier) {
    std::ifstream f(ANomFichier, std::ios::binary);
    std::vector<uint8_t> octets;
    if (f)
        octets.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    if (!f.is_open() || f.bad()) {
        Charger(std::span<const uint8_t>()); // left empty, as after any failed reading
        return {false, "fichier illisible : " + ANomFichier};
    }
    return Charger(octets);
}

TNoeudXml TDocumentXml::Racine() const noexcept {
    return FDocument ? TNoeudXml(xmlDocGetRootElement(static_cast<xmlDocPtr>(FDocument))) : TNoeudXml();
}

TNoeudXml TDocumentXml::CreerRacine(std::string_view ANom, std::string_view AEspaceDeNoms) {
    auto* doc = static_cast<xmlDocPtr>(FDocument);
    auto [prefixe, local] = Decouper(VerifierNom(ANom));
    xmlNodePtr n = xmlNewDocNode(doc, nullptr, X(local), nullptr);
    if (!n)
        throw std::bad_alloc();
    try {
        xmlSetNs(n, EspacePour(doc, nullptr, n, prefixe, AEspaceDeNoms, false));
    } catch (...) {
        xmlFreeNode(n);
        throw;
    }
    if (xmlNodePtr ancienne = xmlDocSetRootElement(doc, n)) {
        xmlUnlinkNode(ancienne);
        xmlFreeNode(ancienne);
    }
    return TNoeudXml(n);
}

std::string TDocumentXml::Enregistrer(bool AIndenter) const {
    Initialiser(); // the thread's handlers: the text was checked when it was set
    xmlBufferPtr tampon = xmlBufferCreate();
    if (!tampon)
        throw std::bad_alloc();
    xmlSaveCtxtPtr s = xmlSaveToBuffer(tampon, "UTF-8", AIndenter ? XML_SAVE_FORMAT : 0);
    if (!s) {
        xmlBufferFree(tampon);
        throw std::bad_alloc();
    }
    xmlSaveDoc(s, static_cast<xmlDocPtr>(FDocument));
    xmlSaveClose(s);
    std::string r(reinterpret_cast<const char*>(xmlBufferContent(tampon)),
                  static_cast<size_t>(xmlBufferLength(tampon)));
    xmlBufferFree(tampon);
    return r;
}

TResultatXml TDocumentXml::EnregistrerFichier(const std::string& ANomFichier, bool AIndenter) const {
    std::string texte = Enregistrer(AIndenter);
    std::ofstream f(ANomFichier, std::ios::binary | std::ios::trunc);
    if (!f)
        return {false, "fichier impossible à créer : " + ANomFichier};
    f.write(texte.data(), static_cast<std::streamsize>(texte.size()));
    f.close();
    if (!f)
        return {false, "écriture impossible : " + ANomFichier};
    return {};
}

TResultatXml TDocumentXml::DefinirEspacesDeNomsSelection(std::string_view ADeclarations) {
    std::vector<std::pair<std::string, std::string>> espaces;
    size_t i = 0;
    auto espacer = [&] {
        while (i < ADeclarations.size() && (ADeclarations[i] == ' ' || ADeclarations[i] == '\t' ||
                                            ADeclarations[i] == '\r' || ADeclarations[i] == '\n'))
            ++i;
    };
    constexpr std::string_view debut = "xmlns:";
    for (espacer(); i < ADeclarations.size(); espacer()) {
        if (ADeclarations.substr(i, debut.size()) != debut)
            return {false, "déclaration d'espace de noms attendue à la position " + std::to_string(i + 1)};
        i += debut.size();
        size_t egal = ADeclarations.find('=', i);
        if (egal == std::string_view::npos || egal + 1 >= ADeclarations.size())
            return {false, "déclaration d'espace de noms incomplète"};
        std::string prefixe(ADeclarations.substr(i, egal - i));
        char guillemet = ADeclarations[egal + 1];
        if ((guillemet != '\'' && guillemet != '"') || prefixe.empty() ||
            xmlValidateNCName(X(prefixe), 0) != 0)
            return {false, "déclaration d'espace de noms mal formée : " + prefixe};
        size_t fin = ADeclarations.find(guillemet, egal + 2);
        if (fin == std::string_view::npos)
            return {false, "déclaration d'espace de noms non terminée : " + prefixe};
        espaces.emplace_back(prefixe, std::string(ADeclarations.substr(egal + 2, fin - egal - 2)));
        i = fin + 1;
    }
    FEspacesSelection = std::move(espaces);
    FDeclarationsSelection = std::string(ADeclarations);
    return {};
}

TResultatXml TDocumentXml::Selectionner(std::string_view AXPath, std::vector<TNoeudXml>& ANoeuds) const {
    ANoeuds.clear();
    auto* doc = static_cast<xmlDocPtr>(FDocument);
    xmlXPathContextPtr ctx = xmlXPathNewContext(doc);
    if (!ctx)
        throw std::bad_alloc();
    std::string message;
    ctx->error = NoterErreur;
    ctx->userData = &message;
    for (const auto& [prefixe, uri] : FEspacesSelection)
        xmlXPathRegisterNs(ctx, X(prefixe), X(uri));
    std::string expression(AXPath);
    xmlXPathObjectPtr res;
    {
        TCanalMessages canal(message);
        res = xmlXPathEvalExpression(X(expression), ctx);
    }
    TResultatXml r;
    if (!res) {
        r = {false, message.empty() ? "expression XPath invalide : " + expression : message};
    } else if (res->type != XPATH_NODESET) {
        r = {false, "l'expression ne sélectionne pas de noeuds : " + expression};
    } else if (res->nodesetval) {
        for (int k = 0; k < res->nodesetval->nodeNr; ++k) {
            xmlNodePtr n = res->nodesetval->nodeTab[k];
            // Namespace nodes are copies that go with the result: not handed out.
            if (n && n->type != XML_NAMESPACE_DECL)
                ANoeuds.push_back(TNoeudXml(n));
        }
    }
    if (res)
        xmlXPathFreeObject(res);
    xmlXPathFreeContext(ctx);
    return r;
}

TResultatXml TDocumentXml::Valider() const {
    if (!Schemas)
        return {false, "aucun schéma associé au document"};
    return Schemas->Valider(*this);
}

// ---------------------------------------------------------------------------------------------
// TSchemasXml

struct TSchemasXml::TSchema {
    TDocumentXml Document; // the compiled schema refers to it
    xmlSchemaPtr Schema = nullptr;
    std::string EspaceDeNoms;
    ~TSchema() {
        if (Schema)
            xmlSchemaFree(Schema);
    }
};

TSchemasXml::TSchemasXml() {
    Initialiser();
}
TSchemasXml::~TSchemasXml() = default;

TResultatXml TSchemasXml::Ajouter(std::span<const uint8_t> AOctets) {
    auto s = std::make_unique<TSchema>();
    TResultatXml r = s->Document.Charger(AOctets);
    if (!r.Reussi)
        return r;
    s->EspaceDeNoms = s->Document.Racine().Attribut("targetNamespace");
    xmlSchemaParserCtxtPtr ctx = xmlSchemaNewDocParserCtxt(static_cast<xmlDocPtr>(s->Document.Natif()));
    if (!ctx)
        throw std::bad_alloc();
    std::string message;
    xmlSchemaSetParserStructuredErrors(ctx, NoterErreur, &message);
    {
        TCanalMessages canal(message);
        s->Schema = xmlSchemaParse(ctx);
    }
    xmlSchemaFreeParserCtxt(ctx);
    if (!s->Schema)
        return {false, message.empty() ? std::string("schéma invalide") : message};
    for (auto& existant : FSchemas)
        if (existant->EspaceDeNoms == s->EspaceDeNoms) {
            existant = std::move(s);
            return {};
        }
    FSchemas.push_back(std::move(s));
    return {};
}

size_t TSchemasXml::Nombre() const noexcept {
    return FSchemas.size();
}

std::vector<std::string> TSchemasXml::EspacesDeNoms() const {
    std::vector<std::string> r;
    for (const auto& s : FSchemas)
        r.push_back(s->EspaceDeNoms);
    return r;
}

TResultatXml TSchemasXml::Valider(const TDocumentXml& ADocument) const {
    TNoeudXml racine = ADocument.Racine();
    if (!racine)
        return {false, "document sans élément racine"};
    std::string ns = racine.EspaceDeNoms();
    for (const auto& s : FSchemas) {
        if (s->EspaceDeNoms != ns)
            continue;
        xmlSchemaValidCtxtPtr v = xmlSchemaNewValidCtxt(s->Schema);
        if (!v)
            throw std::bad_alloc();
        std::string message;
        xmlSchemaSetValidStructuredErrors(v, NoterErreur, &message);
        int rc;
        {
            TCanalMessages canal(message);
            rc = xmlSchemaValidateDoc(v, static_cast<xmlDocPtr>(ADocument.Natif()));
        }
        xmlSchemaFreeValidCtxt(v);
        if (rc != 0)
            return {false, message.empty() ? std::string("document non conforme au schéma") : message};
        return {};
    }
    return {false, "aucun schéma pour l'espace de noms \"" + ns + "\""};
}

} // namespace qv::plateforme
