#pragma once
// XML signatures made with a certificate's private key.
//
// The signature is a template already placed in its document: a Signature element holding
// SignedInfo with its References (transforms and digest methods given) and an empty SignatureValue.
// Signing fills in the methods, the key information, the digests and the value.
#include "platform/crypto/Certificats.h"
#include "platform/xml/Xml.h"

#include <string>
#include <string_view>

namespace qv::plateforme {

inline constexpr const char* CXmlDsig = "http://www.w3.org/2000/09/xmldsig#";
inline constexpr const char* CXmlDsigRsaSha1 = "http://www.w3.org/2000/09/xmldsig#rsa-sha1";
inline constexpr const char* CXmlDsigRsaSha256 = "http://www.w3.org/2001/04/xmldsig-more#rsa-sha256";
inline constexpr const char* CXmlC14n = "http://www.w3.org/TR/2001/REC-xml-c14n-20010315";
inline constexpr const char* CXmlExcC14n = "http://www.w3.org/2001/10/xml-exc-c14n#";

struct TResultatSignatureXml {
    bool Reussi = true;
    int Code = 0;         // the library's reason code of the first error
    std::string Fonction; // the call that failed
    std::string Texte;    // the library's text for the reason, with its details
};

// Signs the Signature element with the certificate's private key. SignedInfo receives the
// canonicalisation and signature methods (their Algorithm URIs, elements made when missing);
// KeyInfo is replaced by one holding this certificate alone (X509Data/X509Certificate).
// References may only point inside the document ("" or "#id"); attributes named "ID", "Id" or
// "id" serve as identifiers. The document is left unsigned-but-changed on failure: the caller
// discards it.
TResultatSignatureXml SignerSignatureXml(TNoeudXml ASignature, const TCertificatX509& ACertificat,
                                         std::string_view AMethodeSignature, std::string_view AMethodeCanonisation);

} // namespace qv::plateforme
