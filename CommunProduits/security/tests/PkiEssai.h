#pragma once
// A small PKI made when the tests run: a root, an intermediate authority under it, and under the
// intermediate a server certificate, a client-only one, a signature-only one, one with only the
// CRL-signing usage and one without key-usage extension. Keys are RSA 2048; every certificate
// runs from one day ago to thirty days ahead.
#include "platform/crypto/Certificats.h"

#include <openssl/evp.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace qv::essai {

inline EVP_PKEY* NouvelleCleRsa() {
    EVP_PKEY* cle = EVP_RSA_gen(2048);
    if (!cle)
        throw std::runtime_error("EVP_RSA_gen");
    return cle;
}

inline void AjouterExtension(X509* ACertificat, X509* AEmetteur, int ANid, const char* AValeur) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, AEmetteur, ACertificat, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, ANid, AValeur);
    if (!ext)
        throw std::runtime_error(std::string("extension ") + AValeur);
    X509_add_ext(ACertificat, ext, -1);
    X509_EXTENSION_free(ext);
}

struct TDefinitionCertificat {
    std::string Nom;                 // CN
    long Serie = 1;
    std::vector<std::pair<int, std::string>> Extensions;
    long DebutSecondes = -86400;     // from now
    long FinSecondes = 30L * 86400;  // from now
};

// Signed by AEmetteur (self-signed when null); the certificate keeps its key.
inline std::shared_ptr<plateforme::TCertificatX509> CreerCertificatEssai(const TDefinitionCertificat& ADef,
                                                                         const plateforme::TCertificatX509* AEmetteur) {
    EVP_PKEY* cle = NouvelleCleRsa();
    X509* x = X509_new();
    X509_set_version(x, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(x), ADef.Serie);
    X509_gmtime_adj(X509_getm_notBefore(x), ADef.DebutSecondes);
    X509_gmtime_adj(X509_getm_notAfter(x), ADef.FinSecondes);
    X509_NAME* nom = X509_get_subject_name(x);
    X509_NAME_add_entry_by_txt(nom, "C", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>("FR"), -1, -1, 0);
    X509_NAME_add_entry_by_txt(nom, "O", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>("Vantrel Essais"), -1,
                               -1, 0);
    X509_NAME_add_entry_by_txt(nom, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(ADef.Nom.c_str()), -1,
                               -1, 0);
    X509_set_issuer_name(x, AEmetteur ? X509_get_subject_name(AEmetteur->Natif()) : nom);
    X509_set_pubkey(x, cle);
    X509* emetteur = AEmetteur ? AEmetteur->Natif() : x;
    AjouterExtension(x, emetteur, NID_subject_key_identifier, "hash");
    if (AEmetteur)
        AjouterExtension(x, emetteur, NID_authority_key_identifier, "keyid:always");
    for (const auto& [nid, valeur] : ADef.Extensions)
        AjouterExtension(x, emetteur, nid, valeur.c_str());
    if (X509_sign(x, AEmetteur ? AEmetteur->ClePrivee() : cle, EVP_sha256()) <= 0)
        throw std::runtime_error("X509_sign");
    return std::make_shared<plateforme::TCertificatX509>(x, cle);
}

struct TPki {
    std::shared_ptr<plateforme::TCertificatX509> Racine, Intermediaire, Serveur, ClientSeul, SignatureSeule,
        CrlSeule, SansUsages;

    TPki() {
        const std::vector<std::pair<int, std::string>> autorite = {
            {NID_basic_constraints, "critical,CA:TRUE"}, {NID_key_usage, "critical,keyCertSign,cRLSign"}};
        Racine = CreerCertificatEssai({"Racine Essais", 1, autorite}, nullptr);
        Intermediaire = CreerCertificatEssai({"Intermediaire Essais", 2, autorite}, Racine.get());
        Serveur = CreerCertificatEssai(
            {"localhost",
             0x0102030405L,
             {{NID_basic_constraints, "CA:FALSE"},
              {NID_key_usage, "critical,digitalSignature,keyEncipherment"},
              {NID_ext_key_usage, "serverAuth"},
              {NID_subject_alt_name, "DNS:localhost,IP:127.0.0.1,DNS:serveur.essai"},
              {NID_info_access, "caIssuers;URI:http://pki.essai/intermediaire.cer,OCSP;URI:http://ocsp.essai"}}},
            Intermediaire.get());
        ClientSeul = CreerCertificatEssai({"client",
                                           4,
                                           {{NID_basic_constraints, "CA:FALSE"},
                                            {NID_key_usage, "critical,digitalSignature"},
                                            {NID_ext_key_usage, "clientAuth"}}},
                                          Intermediaire.get());
        SignatureSeule = CreerCertificatEssai(
            {"signataire", 5, {{NID_basic_constraints, "CA:FALSE"}, {NID_key_usage, "critical,digitalSignature"}}},
            Intermediaire.get());
        CrlSeule = CreerCertificatEssai({"crl", 6, {{NID_key_usage, "cRLSign"}}}, Intermediaire.get());
        SansUsages = CreerCertificatEssai({"sans usages", 7, {}}, Intermediaire.get());
    }
};

// One PKI for the whole test program: the keys take a while to make.
inline const TPki& Pki() {
    static const TPki pki;
    return pki;
}

inline std::vector<uint8_t> Pfx(const plateforme::TCertificatX509& ACertificat, const plateforme::TCertificatsX509& AAutres,
                                 const std::string& AMotDePasse) {
    std::vector<uint8_t> octets;
    if (!plateforme::EcrirePkcs12(ACertificat, AAutres, AMotDePasse, octets).Reussi())
        throw std::runtime_error("PKCS12");
    return octets;
}

// A folder of its own under the temporary folder, removed with the object.
struct TDossierEssai {
    std::filesystem::path Chemin;
    TDossierEssai() {
        std::string modele = (std::filesystem::temp_directory_path() / "qv-certificats-XXXXXX").string();
        if (!mkdtemp(modele.data()))
            throw std::runtime_error("mkdtemp");
        Chemin = modele;
    }
    ~TDossierEssai() {
        std::error_code ec;
        std::filesystem::remove_all(Chemin, ec);
    }
};

} // namespace qv::essai
