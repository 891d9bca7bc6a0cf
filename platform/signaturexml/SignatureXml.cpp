#include "platform/signaturexml/SignatureXml.h"

#include <libxml/tree.h>
#include <libxml/valid.h>
#include <openssl/evp.h>
#include <xmlsec/base64.h>
#include <xmlsec/crypto.h>
#include <xmlsec/errors.h>
#include <xmlsec/keys.h>
#include <xmlsec/openssl/evp.h>
#include <xmlsec/xmldsig.h>
#include <xmlsec/xmlsec.h>
#include <xmlsec/xmltree.h>

#include <mutex>

namespace qv::plateforme {

namespace {

const xmlChar* Xc(const char* ATexte) { return reinterpret_cast<const xmlChar*>(ATexte); }

// The first error the library reports on this thread while a signature is being made; the library
// reports through one process-wide callback.
struct TErreurCapturee {
    bool Active = false;
    bool Presente = false;
    int Code = 0;
    std::string Fonction;
    std::string Texte;
};
thread_local TErreurCapturee GErreur;

void SurErreur(const char*, int, const char* AFonction, const char* AObjet, const char* ASujet, int ARaison,
               const char* AMessage) {
    if (!GErreur.Active || GErreur.Presente)
        return;
    GErreur.Presente = true;
    GErreur.Code = ARaison;
    GErreur.Fonction = AFonction ? AFonction : "";
    std::string texte;
    for (xmlSecSize i = 0; xmlSecErrorsGetMsg(i) != nullptr; ++i)
        if (xmlSecErrorsGetCode(i) == ARaison) {
            texte = xmlSecErrorsGetMsg(i);
            break;
        }
    for (const char* partie : {AObjet, ASujet, AMessage})
        if (partie && *partie) {
            if (!texte.empty())
                texte += " ; ";
            texte += partie;
        }
    GErreur.Texte = std::move(texte);
}

TResultatSignatureXml Echec(int ACode, std::string AFonction, std::string ATexte) {
    return {false, ACode, std::move(AFonction), std::move(ATexte)};
}

// The failure of a library call: the first error it reported, else the call alone.
TResultatSignatureXml EchecBibliotheque(const char* AFonction) {
    if (GErreur.Presente)
        return Echec(GErreur.Code, AFonction, GErreur.Texte);
    return Echec(XMLSEC_ERRORS_R_XMLSEC_FAILED, AFonction, "");
}

TResultatSignatureXml Initialiser() {
    static std::once_flag once;
    static TResultatSignatureXml resultat;
    std::call_once(once, [] {
        xmlSecErrorsSetCallback(SurErreur);
        if (xmlSecInit() < 0)
            resultat = Echec(XMLSEC_ERRORS_R_XMLSEC_FAILED, "xmlSecInit", "");
        else if (xmlSecCheckVersion() != 1)
            resultat = Echec(XMLSEC_ERRORS_R_XMLSEC_FAILED, "xmlSecCheckVersion", "");
        else if (xmlSecCryptoAppInit(nullptr) < 0)
            resultat = Echec(XMLSEC_ERRORS_R_XMLSEC_FAILED, "xmlSecCryptoAppInit", "");
        else if (xmlSecCryptoInit() < 0)
            resultat = Echec(XMLSEC_ERRORS_R_XMLSEC_FAILED, "xmlSecCryptoInit", "");
    });
    return resultat;
}

bool EstDsig(xmlNodePtr ANoeud, const char* ANom) {
    return ANoeud && ANoeud->type == XML_ELEMENT_NODE && xmlStrEqual(ANoeud->name, Xc(ANom)) && ANoeud->ns &&
           xmlStrEqual(ANoeud->ns->href, Xc(CXmlDsig));
}

xmlNodePtr Enfant(xmlNodePtr AParent, const char* ANom) {
    for (xmlNodePtr n = AParent->children; n; n = n->next)
        if (EstDsig(n, ANom))
            return n;
    return nullptr;
}

// The element with the Algorithm, made (in the Signature's namespace) after APrecedent, or first
// when APrecedent is null, when missing.
xmlNodePtr DefinirMethode(xmlNodePtr ASignedInfo, const char* ANom, xmlNodePtr APrecedent, std::string_view AUri) {
    xmlNodePtr n = Enfant(ASignedInfo, ANom);
    if (!n) {
        n = xmlNewDocNode(ASignedInfo->doc, ASignedInfo->ns, Xc(ANom), nullptr);
        if (APrecedent)
            xmlAddNextSibling(APrecedent, n);
        else if (ASignedInfo->children)
            xmlAddPrevSibling(ASignedInfo->children, n);
        else
            xmlAddChild(ASignedInfo, n);
    }
    xmlSetProp(n, Xc("Algorithm"), Xc(std::string(AUri).c_str()));
    return n;
}

// Attributes "ID", "Id" and "id" become identifiers so that "#value" references find them.
void DeclarerIdentifiants(xmlDocPtr ADocument, xmlNodePtr ANoeud) {
    for (xmlNodePtr n = ANoeud; n; n = n->next) {
        if (n->type != XML_ELEMENT_NODE)
            continue;
        for (xmlAttrPtr a = n->properties; a; a = a->next) {
            if (a->ns || !(xmlStrEqual(a->name, Xc("ID")) || xmlStrEqual(a->name, Xc("Id")) ||
                           xmlStrEqual(a->name, Xc("id"))))
                continue;
            xmlChar* valeur = xmlNodeListGetString(ADocument, a->children, 1);
            if (valeur && !xmlGetID(ADocument, valeur))
                xmlAddID(nullptr, ADocument, valeur, a);
            xmlFree(valeur);
        }
        DeclarerIdentifiants(ADocument, n->children);
    }
}

struct TContexte {
    xmlSecDSigCtxPtr Ctx = nullptr;
    ~TContexte() {
        if (Ctx)
            xmlSecDSigCtxDestroy(Ctx); // frees the key too
        GErreur = {};
    }
};

} // namespace

TResultatSignatureXml SignerSignatureXml(TNoeudXml ASignature, const TCertificatX509& ACertificat,
                                         std::string_view AMethodeSignature, std::string_view AMethodeCanonisation) {
    if (TResultatSignatureXml r = Initialiser(); !r.Reussi)
        return r;
    auto signature = static_cast<xmlNodePtr>(ASignature.Natif());
    if (!EstDsig(signature, "Signature"))
        return Echec(XMLSEC_ERRORS_R_INVALID_NODE, "Signature", "l'élément n'est pas une signature XML");
    xmlNodePtr signedInfo = Enfant(signature, "SignedInfo");
    xmlNodePtr valeur = Enfant(signature, "SignatureValue");
    if (!signedInfo || !valeur)
        return Echec(XMLSEC_ERRORS_R_NODE_NOT_FOUND, "Signature",
                     !signedInfo ? "SignedInfo absent" : "SignatureValue absent");
    if (!ACertificat.ClePrivee())
        return Echec(XMLSEC_ERRORS_R_KEY_NOT_FOUND, "xmlSecDSigCtxSign", "pas de clé privée");

    xmlNodePtr c14n = DefinirMethode(signedInfo, "CanonicalizationMethod", nullptr, AMethodeCanonisation);
    DefinirMethode(signedInfo, "SignatureMethod", c14n, AMethodeSignature);

    // The key information holds this certificate alone.
    for (xmlNodePtr n = Enfant(signature, "KeyInfo"); n; n = Enfant(signature, "KeyInfo")) {
        xmlUnlinkNode(n);
        xmlFreeNode(n);
    }
    const std::vector<uint8_t> der = ACertificat.Der();
    xmlChar* base64 = xmlSecBase64Encode(der.data(), static_cast<xmlSecSize>(der.size()), 0);
    if (!base64)
        return EchecBibliotheque("xmlSecBase64Encode");
    xmlNodePtr keyInfo = xmlNewDocNode(signature->doc, signature->ns, Xc("KeyInfo"), nullptr);
    xmlAddNextSibling(valeur, keyInfo);
    xmlNodePtr x509 = xmlNewChild(keyInfo, signature->ns, Xc("X509Data"), nullptr);
    xmlNewTextChild(x509, signature->ns, Xc("X509Certificate"), base64);
    xmlFree(base64);

    DeclarerIdentifiants(signature->doc, xmlDocGetRootElement(signature->doc));

    TContexte contexte;
    GErreur = {};
    GErreur.Active = true;
    contexte.Ctx = xmlSecDSigCtxCreate(nullptr);
    if (!contexte.Ctx)
        return EchecBibliotheque("xmlSecDSigCtxCreate");
    // Nothing outside the document is ever fetched.
    contexte.Ctx->enabledReferenceUris =
        static_cast<xmlSecTransformUriType>(xmlSecTransformUriTypeEmpty | xmlSecTransformUriTypeSameDocument);
    EVP_PKEY* cle = ACertificat.ClePrivee();
    EVP_PKEY_up_ref(cle);
    xmlSecKeyDataPtr donnees = xmlSecOpenSSLEvpKeyAdopt(cle);
    if (!donnees) {
        EVP_PKEY_free(cle);
        return EchecBibliotheque("xmlSecOpenSSLEvpKeyAdopt");
    }
    contexte.Ctx->signKey = xmlSecKeyCreate();
    if (!contexte.Ctx->signKey || xmlSecKeySetValue(contexte.Ctx->signKey, donnees) < 0) {
        xmlSecKeyDataDestroy(donnees);
        return EchecBibliotheque("xmlSecKeySetValue");
    }
    if (xmlSecDSigCtxSign(contexte.Ctx, signature) < 0 || contexte.Ctx->status != xmlSecDSigStatusSucceeded)
        return EchecBibliotheque("xmlSecDSigCtxSign");
    return {};
}

} // namespace qv::plateforme
