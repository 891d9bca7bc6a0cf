#include "platform/crypto/Certificats.h"

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/rand.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fcntl.h>
#include <fstream>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace qv::plateforme {

namespace {

// Seconds between 1 January 1601 and 1 January 1970.
constexpr int64_t CSecondes1601A1970 = 11644473600LL;

TResultatCrypto ErreurSysteme(const char* AFonction, int AErrno) {
    ERR_raise(ERR_LIB_SYS, AErrno);
    return EchecCrypto(AFonction);
}

std::string TexteNom(const X509_NAME* ANom, TFormeNom AForme) {
    std::string r;
    const int n = X509_NAME_entry_count(ANom);
    for (int i = 0; i < n; ++i) {
        const X509_NAME_ENTRY* e = X509_NAME_get_entry(ANom, i);
        const ASN1_OBJECT* objet = X509_NAME_ENTRY_get_object(e);
        unsigned char* valeur = nullptr;
        const int longueur = ASN1_STRING_to_UTF8(&valeur, X509_NAME_ENTRY_get_data(e));
        if (longueur < 0)
            continue;
        if (!r.empty())
            r += ", ";
        if (AForme != TFormeNom::Simple) {
            char nom[128];
            const int nid = OBJ_obj2nid(objet);
            const char* court = nid != NID_undef ? OBJ_nid2sn(nid) : nullptr;
            if (AForme == TFormeNom::X500 && court && nid != NID_pkcs9_emailAddress) {
                r += court;
            } else if (AForme == TFormeNom::X500 && nid == NID_pkcs9_emailAddress) {
                r += "E";
            } else {
                OBJ_obj2txt(nom, sizeof nom, objet, 1);
                r += nom;
            }
            r += "=";
        }
        r.append(reinterpret_cast<char*>(valeur), static_cast<size_t>(longueur));
        OPENSSL_free(valeur);
    }
    return r;
}

int64_t EnMillisecondes1601(const ASN1_TIME* ATemps) {
    struct tm t {};
    if (!ATemps || ASN1_TIME_to_tm(ATemps, &t) != 1)
        return 0;
    return (static_cast<int64_t>(timegm(&t)) + CSecondes1601A1970) * 1000;
}

std::vector<uint8_t> Octets(const ASN1_OCTET_STRING* AChaine) {
    if (!AChaine)
        return {};
    const unsigned char* p = ASN1_STRING_get0_data(AChaine);
    return std::vector<uint8_t>(p, p + ASN1_STRING_length(AChaine));
}

// "CN=x, O=y" into a name, parts in the order written (or reversed); values may not hold ",".
X509_NAME* NomDepuisTexte(std::string_view ATexte, bool AInverse) {
    std::vector<std::pair<std::string, std::string>> parties;
    size_t debut = 0;
    while (debut <= ATexte.size()) {
        size_t fin = ATexte.find(',', debut);
        if (fin == std::string_view::npos)
            fin = ATexte.size();
        std::string_view partie = ATexte.substr(debut, fin - debut);
        while (!partie.empty() && partie.front() == ' ')
            partie.remove_prefix(1);
        while (!partie.empty() && partie.back() == ' ')
            partie.remove_suffix(1);
        const size_t egal = partie.find('=');
        if (egal == std::string_view::npos || egal == 0)
            return nullptr;
        std::string type(partie.substr(0, egal));
        // Short names without regard to case ("cn", "Cn"); dotted identifiers as they are.
        if (type.find_first_not_of("0123456789.") != std::string::npos)
            for (char& c : type)
                c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
        if (type == "E" || type == "EMAILADDRESS")
            type = "emailAddress";
        parties.emplace_back(type, std::string(partie.substr(egal + 1)));
        debut = fin + 1;
    }
    if (AInverse)
        std::reverse(parties.begin(), parties.end());
    X509_NAME* nom = X509_NAME_new();
    for (const auto& [type, valeur] : parties)
        if (!nom || X509_NAME_add_entry_by_txt(nom, type.c_str(), MBSTRING_UTF8,
                                               reinterpret_cast<const unsigned char*>(valeur.data()),
                                               static_cast<int>(valeur.size()), -1, 0) != 1) {
            X509_NAME_free(nom);
            ERR_clear_error();
            return nullptr;
        }
    return nom;
}

bool NomsEgaux(const X509_NAME* A, const X509_NAME* B) {
    // Compared in their canonical form (case and spaces of the values folded), as the library
    // compares issuer names when it builds chains.
    return X509_NAME_cmp(A, B) == 0;
}

std::string TexteErreurVerification(X509_STORE_CTX* AContexte) {
    return X509_verify_cert_error_string(X509_STORE_CTX_get_error(AContexte));
}

std::mutex GVerrouAutorites;
std::string GFichierAutorites;

// Constant-time helpers of the PKCS#1 v1.5 unpadding: all-ones masks for true.
inline unsigned MasqueZero(uint32_t a) {
    return 0u - ((~a & (a - 1)) >> 31);
}
inline unsigned MasqueEgal(uint32_t a, uint32_t b) {
    return MasqueZero(a ^ b);
}
inline unsigned MasqueInferieur(uint32_t a, uint32_t b) { // a < b, both below 2^31
    return 0u - ((a - b) >> 31);
}

} // namespace

TCertificatX509::TCertificatX509(x509_st* ACertificat, evp_pkey_st* ACle) noexcept
    : FCertificat(ACertificat), FCle(ACle) {}

TCertificatX509::~TCertificatX509() {
    EVP_PKEY_free(FCle);
    X509_free(FCertificat);
}

std::unique_ptr<TCertificatX509> TCertificatX509::Charger(std::span<const uint8_t> AOctets,
                                                          TResultatCrypto& AResultat) {
    AResultat = {};
    const unsigned char* p = AOctets.data();
    X509* x = AOctets.empty() ? nullptr : d2i_X509(nullptr, &p, static_cast<long>(AOctets.size()));
    if (x && p != AOctets.data() + AOctets.size()) {
        // Bytes after the certificate: not one certificate.
        X509_free(x);
        x = nullptr;
        ERR_raise(ERR_LIB_X509, X509_R_CERT_ALREADY_IN_HASH_TABLE);
    }
    if (!x && !AOctets.empty()) {
        ERR_clear_error();
        BIO* bio = BIO_new_mem_buf(AOctets.data(), static_cast<int>(AOctets.size()));
        x = bio ? PEM_read_bio_X509(bio, nullptr, nullptr, nullptr) : nullptr;
        BIO_free(bio);
    }
    if (!x) {
        if (ERR_peek_error() == 0)
            ERR_raise(ERR_LIB_X509, ERR_R_PASSED_INVALID_ARGUMENT);
        AResultat = EchecCrypto("d2i_X509");
        return nullptr;
    }
    return std::make_unique<TCertificatX509>(x, nullptr);
}

std::unique_ptr<TCertificatX509> TCertificatX509::Dupliquer() const {
    X509_up_ref(FCertificat);
    if (FCle)
        EVP_PKEY_up_ref(FCle);
    auto r = std::make_unique<TCertificatX509>(FCertificat, FCle);
    r->FFichierCle = FFichierCle;
    return r;
}

TResultatCrypto ChangerModeFichier(const std::string& AFichier, uint32_t AMode) {
    if (::chmod(AFichier.c_str(), static_cast<mode_t>(AMode & 0666)) != 0)
        return ErreurSysteme("chmod", errno);
    return {};
}

void TCertificatX509::DefinirClePrivee(evp_pkey_st* ACle) noexcept {
    EVP_PKEY_free(FCle);
    FCle = ACle;
}

bool TCertificatX509::ACleCorrespondante() const noexcept {
    const bool ok = FCle && X509_check_private_key(FCertificat, FCle) == 1;
    ERR_clear_error();
    return ok;
}

std::vector<uint8_t> TCertificatX509::Der() const {
    unsigned char* p = nullptr;
    const int n = i2d_X509(FCertificat, &p);
    if (n <= 0)
        return {};
    std::vector<uint8_t> r(p, p + n);
    OPENSSL_free(p);
    return r;
}

std::vector<uint8_t> TCertificatX509::ClePriveeDer() const {
    if (!FCle)
        return {};
    unsigned char* der = nullptr;
    const int n = i2d_PrivateKey(FCle, &der);
    if (n <= 0)
        return {};
    std::vector<uint8_t> r(der, der + n);
    OPENSSL_clear_free(der, static_cast<size_t>(n));
    return r;
}

std::string TCertificatX509::NomConvivial() const {
    int n = 0;
    const unsigned char* alias = X509_alias_get0(FCertificat, &n);
    return alias ? std::string(reinterpret_cast<const char*>(alias), static_cast<size_t>(n)) : std::string();
}

std::vector<uint8_t> TCertificatX509::Empreinte(const char* AAlgorithme) const {
    EVP_MD* md = EVP_MD_fetch(nullptr, AAlgorithme, nullptr);
    unsigned char e[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    const bool ok = md && X509_digest(FCertificat, md, e, &n) == 1;
    EVP_MD_free(md);
    ERR_clear_error();
    return ok ? std::vector<uint8_t>(e, e + n) : std::vector<uint8_t>{};
}

std::string TCertificatX509::NomSujet(TFormeNom AForme) const {
    return TexteNom(X509_get_subject_name(FCertificat), AForme);
}

std::string TCertificatX509::NomEmetteur(TFormeNom AForme) const {
    return TexteNom(X509_get_issuer_name(FCertificat), AForme);
}

int64_t TCertificatX509::DebutValidite() const {
    return EnMillisecondes1601(X509_get0_notBefore(FCertificat));
}

int64_t TCertificatX509::FinValidite() const {
    return EnMillisecondes1601(X509_get0_notAfter(FCertificat));
}

bool TCertificatX509::UsagesCle(uint8_t& AOctet) const {
    AOctet = 0;
    const uint32_t u = X509_get_key_usage(FCertificat);
    if (u == UINT32_MAX)
        return false;
    AOctet = static_cast<uint8_t>(u & 0xFF);
    return true;
}

std::vector<std::string> TCertificatX509::UsagesEtendus() const {
    std::vector<std::string> r;
    auto* usages = static_cast<EXTENDED_KEY_USAGE*>(X509_get_ext_d2i(FCertificat, NID_ext_key_usage, nullptr, nullptr));
    if (!usages)
        return r;
    for (int i = 0; i < sk_ASN1_OBJECT_num(usages); ++i) {
        char texte[128];
        OBJ_obj2txt(texte, sizeof texte, sk_ASN1_OBJECT_value(usages, i), 1);
        r.push_back(texte);
    }
    EXTENDED_KEY_USAGE_free(usages);
    return r;
}

std::vector<std::string> TCertificatX509::NomsDns() const {
    std::vector<std::string> r;
    auto* noms = static_cast<GENERAL_NAMES*>(X509_get_ext_d2i(FCertificat, NID_subject_alt_name, nullptr, nullptr));
    if (!noms)
        return r;
    for (int i = 0; i < sk_GENERAL_NAME_num(noms); ++i) {
        const GENERAL_NAME* n = sk_GENERAL_NAME_value(noms, i);
        if (n->type == GEN_DNS) {
            const ASN1_IA5STRING* s = n->d.dNSName;
            r.emplace_back(reinterpret_cast<const char*>(ASN1_STRING_get0_data(s)),
                           static_cast<size_t>(ASN1_STRING_length(s)));
        }
    }
    GENERAL_NAMES_free(noms);
    return r;
}

std::vector<uint8_t> TCertificatX509::IdentifiantCleSujet() const {
    return Octets(X509_get0_subject_key_id(FCertificat));
}

std::vector<uint8_t> TCertificatX509::IdentifiantCleAutorite() const {
    return Octets(X509_get0_authority_key_id(FCertificat));
}

std::string TCertificatX509::UrlCertificatEmetteur() const {
    std::string r;
    auto* acces = static_cast<AUTHORITY_INFO_ACCESS*>(X509_get_ext_d2i(FCertificat, NID_info_access, nullptr, nullptr));
    if (!acces)
        return r;
    for (int i = 0; i < sk_ACCESS_DESCRIPTION_num(acces); ++i) {
        const ACCESS_DESCRIPTION* d = sk_ACCESS_DESCRIPTION_value(acces, i);
        if (OBJ_obj2nid(d->method) == NID_ad_ca_issuers && d->location->type == GEN_URI) {
            const ASN1_IA5STRING* s = d->location->d.uniformResourceIdentifier;
            r.assign(reinterpret_cast<const char*>(ASN1_STRING_get0_data(s)), static_cast<size_t>(ASN1_STRING_length(s)));
            break;
        }
    }
    AUTHORITY_INFO_ACCESS_free(acces);
    return r;
}

std::vector<uint8_t> TCertificatX509::NumeroSerieLittleEndian() const {
    const ASN1_INTEGER* serie = X509_get0_serialNumber(FCertificat);
    const unsigned char* p = ASN1_STRING_get0_data(serie);
    std::vector<uint8_t> r(p, p + ASN1_STRING_length(serie));
    std::reverse(r.begin(), r.end());
    return r;
}

bool TCertificatX509::EmetteurEgal(std::string_view ANom, bool AInverse) const {
    X509_NAME* nom = NomDepuisTexte(ANom, AInverse);
    if (!nom)
        return false;
    const bool egal = NomsEgaux(nom, X509_get_issuer_name(FCertificat));
    X509_NAME_free(nom);
    return egal;
}

TResultatCrypto TCertificatX509::Signer(std::span<const uint8_t> ADonnees, const char* AAlgorithme,
                                        std::vector<uint8_t>& ASignature) const {
    ASignature.clear();
    if (!FCle) {
        ERR_raise(ERR_LIB_EVP, EVP_R_NO_KEY_SET);
        return EchecCrypto("EVP_DigestSignInit_ex");
    }
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    EVP_PKEY_CTX* pctx = nullptr;
    size_t taille = 0;
    static const unsigned char vide = 0;
    const unsigned char* donnees = ADonnees.empty() ? &vide : ADonnees.data();
    TResultatCrypto r;
    if (!ctx || EVP_DigestSignInit_ex(ctx, &pctx, AAlgorithme, nullptr, nullptr, FCle, nullptr) != 1 ||
        EVP_PKEY_CTX_set_rsa_padding(pctx, RSA_PKCS1_PADDING) != 1)
        r = EchecCrypto("EVP_DigestSignInit_ex");
    else if (EVP_DigestSign(ctx, nullptr, &taille, donnees, ADonnees.size()) != 1)
        r = EchecCrypto("EVP_DigestSign");
    else {
        ASignature.resize(taille);
        if (EVP_DigestSign(ctx, ASignature.data(), &taille, donnees, ADonnees.size()) != 1) {
            ASignature.clear();
            r = EchecCrypto("EVP_DigestSign");
        } else {
            ASignature.resize(taille);
        }
    }
    EVP_MD_CTX_free(ctx);
    return r;
}

bool TCertificatX509::VerifierSignature(std::span<const uint8_t> ADonnees, std::span<const uint8_t> ASignature,
                                        const char* AAlgorithme) const {
    EVP_PKEY* cle = X509_get0_pubkey(FCertificat);
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    EVP_PKEY_CTX* pctx = nullptr;
    static const unsigned char vide = 0;
    const bool ok = cle && ctx &&
                    EVP_DigestVerifyInit_ex(ctx, &pctx, AAlgorithme, nullptr, nullptr, cle, nullptr) == 1 &&
                    EVP_PKEY_CTX_set_rsa_padding(pctx, RSA_PKCS1_PADDING) == 1 &&
                    EVP_DigestVerify(ctx, ASignature.empty() ? &vide : ASignature.data(), ASignature.size(),
                                     ADonnees.empty() ? &vide : ADonnees.data(), ADonnees.size()) == 1;
    EVP_MD_CTX_free(ctx);
    ERR_clear_error();
    return ok;
}

TResultatCrypto TCertificatX509::Chiffrer(std::span<const uint8_t> ADonnees, TBourrageRsa ABourrage,
                                          std::vector<uint8_t>& AResultat) const {
    AResultat.clear();
    EVP_PKEY* cle = X509_get0_pubkey(FCertificat);
    EVP_PKEY_CTX* ctx = cle ? EVP_PKEY_CTX_new_from_pkey(nullptr, cle, nullptr) : nullptr;
    static const unsigned char vide = 0;
    const unsigned char* donnees = ADonnees.empty() ? &vide : ADonnees.data();
    size_t taille = 0;
    TResultatCrypto r;
    if (!ctx || EVP_PKEY_encrypt_init(ctx) != 1 ||
        EVP_PKEY_CTX_set_rsa_padding(ctx, ABourrage == TBourrageRsa::Pkcs1 ? RSA_PKCS1_PADDING
                                                                           : RSA_PKCS1_OAEP_PADDING) != 1 ||
        (ABourrage == TBourrageRsa::OaepSha1 && EVP_PKEY_CTX_set_rsa_oaep_md_name(ctx, "SHA1", nullptr) != 1))
        r = EchecCrypto("EVP_PKEY_encrypt_init");
    else if (EVP_PKEY_encrypt(ctx, nullptr, &taille, donnees, ADonnees.size()) != 1)
        r = EchecCrypto("EVP_PKEY_encrypt");
    else {
        AResultat.resize(taille);
        if (EVP_PKEY_encrypt(ctx, AResultat.data(), &taille, donnees, ADonnees.size()) != 1) {
            AResultat.clear();
            r = EchecCrypto("EVP_PKEY_encrypt");
        } else {
            AResultat.resize(taille);
        }
    }
    EVP_PKEY_CTX_free(ctx);
    return r;
}

bool TCertificatX509::Dechiffrer(std::span<const uint8_t> ADonnees, TBourrageRsa ABourrage,
                                 std::vector<uint8_t>& AResultat) const {
    AResultat.clear();
    if (!FCle || EVP_PKEY_get_base_id(FCle) != EVP_PKEY_RSA)
        return false;
    const size_t k = static_cast<size_t>(EVP_PKEY_get_size(FCle));
    if (ADonnees.size() != k || k < 11 + 32)
        return false;
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_from_pkey(nullptr, FCle, nullptr);
    if (!ctx)
        return false;
    bool ok = false;
    if (ABourrage == TBourrageRsa::OaepSha1) {
        size_t taille = k;
        AResultat.resize(k);
        ok = EVP_PKEY_decrypt_init(ctx) == 1 && EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_OAEP_PADDING) == 1 &&
             EVP_PKEY_CTX_set_rsa_oaep_md_name(ctx, "SHA1", nullptr) == 1 &&
             EVP_PKEY_decrypt(ctx, AResultat.data(), &taille, ADonnees.data(), ADonnees.size()) == 1;
        AResultat.resize(ok ? taille : 0);
        EVP_PKEY_CTX_free(ctx);
        ERR_clear_error();
        return ok;
    }
    // PKCS#1 v1.5 with implicit rejection: the raw block is unpadded in constant time, and a bad
    // block is answered by a substitute message computed from a key-bound secret and the block.
    std::vector<uint8_t> bloc(k);
    size_t taille = k;
    const bool brut = EVP_PKEY_decrypt_init(ctx) == 1 && EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_NO_PADDING) == 1 &&
                      EVP_PKEY_decrypt(ctx, bloc.data(), &taille, ADonnees.data(), ADonnees.size()) == 1 &&
                      taille == k;
    EVP_PKEY_CTX_free(ctx);
    ERR_clear_error();
    if (!brut)
        return false;

    // The substitute: HMAC-SHA256 keyed by the SHA-256 of the private key's DER, over the block;
    // its length is drawn from the same output among the lengths a real message can have.
    unsigned char* der = nullptr;
    const int tailleDer = i2d_PrivateKey(FCle, &der);
    unsigned char secret[32];
    unsigned int n = 0;
    if (tailleDer <= 0 || EVP_Digest(der, static_cast<size_t>(tailleDer), secret, &n, EVP_sha256(), nullptr) != 1) {
        OPENSSL_clear_free(der, tailleDer > 0 ? static_cast<size_t>(tailleDer) : 0);
        return false;
    }
    OPENSSL_clear_free(der, static_cast<size_t>(tailleDer));
    std::vector<uint8_t> substitut(k);
    {
        // Enough pseudo-random bytes for the message and its length: counter-mode HMAC.
        unsigned char morceau[32];
        std::vector<uint8_t> entree(4 + ADonnees.size());
        std::copy(ADonnees.begin(), ADonnees.end(), entree.begin() + 4);
        for (uint32_t i = 0, fait = 0; fait < k; ++i) {
            entree[0] = static_cast<uint8_t>(i >> 24);
            entree[1] = static_cast<uint8_t>(i >> 16);
            entree[2] = static_cast<uint8_t>(i >> 8);
            entree[3] = static_cast<uint8_t>(i);
            unsigned int l = 0;
            if (!HMAC(EVP_sha256(), secret, sizeof secret, entree.data(), entree.size(), morceau, &l))
                return false;
            for (uint32_t j = 0; j < 32 && fait < k; ++j)
                substitut[fait++] = morceau[j];
        }
        OPENSSL_cleanse(morceau, sizeof morceau);
    }
    OPENSSL_cleanse(secret, sizeof secret);
    const unsigned maxMessage = static_cast<unsigned>(k - 11);
    const unsigned longueurSubstitut = (static_cast<unsigned>(substitut[0]) << 8 | substitut[1]) % (maxMessage + 1);

    // 00 02, at least 8 non-zero bytes, 00, message.
    unsigned bon = MasqueZero(bloc[0]) & MasqueEgal(bloc[1], 2);
    unsigned trouve = 0, indexZero = 0;
    for (size_t i = 2; i < k; ++i) {
        const unsigned zero = MasqueZero(bloc[i]);
        indexZero = (~trouve & zero & static_cast<unsigned>(i)) | (~(~trouve & zero) & indexZero);
        trouve |= zero;
    }
    bon &= trouve & ~MasqueInferieur(indexZero, 10);
    const unsigned longueurReelle = static_cast<unsigned>(k - 1) - indexZero;
    const unsigned longueur = (bon & longueurReelle) | (~bon & longueurSubstitut);
    // Both candidates are read in full, whichever is kept.
    std::vector<uint8_t> sortie(k);
    for (size_t i = 0; i < k; ++i) {
        const uint8_t reel = bloc[i];
        const uint8_t faux = substitut[i];
        sortie[i] = static_cast<uint8_t>((bon & reel) | (~bon & faux));
    }
    // The message sits at the end of the block in both cases.
    AResultat.assign(sortie.end() - static_cast<ptrdiff_t>(longueur), sortie.end());
    OPENSSL_cleanse(bloc.data(), bloc.size());
    OPENSSL_cleanse(sortie.data(), sortie.size());
    OPENSSL_cleanse(substitut.data(), substitut.size());
    return true;
}

std::unique_ptr<TCertificatX509> GenererCertificatChiffrement(std::string_view ANomCommun, int64_t ADuree,
                                                              TResultatCrypto& AResultat) {
    AResultat = {};
    EVP_PKEY* cle = EVP_RSA_gen(2048);
    X509* x = cle ? X509_new() : nullptr;
    auto echec = [&](const char* AFonction) {
        AResultat = EchecCrypto(AFonction);
        X509_free(x);
        EVP_PKEY_free(cle);
        return nullptr;
    };
    if (!x)
        return echec("EVP_RSA_gen");
    unsigned char serie[16];
    if (RAND_bytes(serie, sizeof serie) != 1)
        return echec("RAND_bytes");
    serie[0] &= 0x7F;
    BIGNUM* bn = BN_bin2bn(serie, sizeof serie, nullptr);
    const bool serieOk = bn && BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(x));
    BN_free(bn);
    const std::string nom(ANomCommun);
    X509_NAME* sujet = X509_get_subject_name(x);
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, x, x, nullptr, nullptr, 0);
    X509_EXTENSION* usages = nullptr;
    const bool ok = serieOk && X509_set_version(x, 2) == 1 && X509_gmtime_adj(X509_getm_notBefore(x), 0) &&
                    X509_gmtime_adj(X509_getm_notAfter(x), static_cast<long>(ADuree)) &&
                    X509_NAME_add_entry_by_txt(sujet, "CN", MBSTRING_UTF8,
                                               reinterpret_cast<const unsigned char*>(nom.c_str()), -1, -1, 0) == 1 &&
                    X509_set_issuer_name(x, sujet) == 1 && X509_set_pubkey(x, cle) == 1 &&
                    (usages = X509V3_EXT_conf_nid(nullptr, &ctx, NID_key_usage,
                                                  "critical,keyEncipherment,dataEncipherment")) != nullptr &&
                    X509_add_ext(x, usages, -1) == 1 && X509_sign(x, cle, EVP_sha256()) > 0;
    X509_EXTENSION_free(usages);
    if (!ok)
        return echec("X509_sign");
    return std::make_unique<TCertificatX509>(x, cle);
}

TResultatCrypto LirePkcs12(std::span<const uint8_t> AOctets, std::string_view AMotDePasse,
                           TCertificatsX509& ACertificats) {
    ACertificats.clear();
    const unsigned char* p = AOctets.data();
    PKCS12* p12 = AOctets.empty() ? nullptr : d2i_PKCS12(nullptr, &p, static_cast<long>(AOctets.size()));
    if (!p12) {
        if (ERR_peek_error() == 0)
            ERR_raise(ERR_LIB_PKCS12, ERR_R_PASSED_INVALID_ARGUMENT);
        return EchecCrypto("d2i_PKCS12");
    }
    std::string motDePasse(AMotDePasse);
    EVP_PKEY* cle = nullptr;
    X509* certificat = nullptr;
    STACK_OF(X509)* autres = nullptr;
    const int ok = PKCS12_parse(p12, motDePasse.c_str(), &cle, &certificat, &autres);
    OPENSSL_cleanse(motDePasse.data(), motDePasse.size());
    PKCS12_free(p12);
    if (ok != 1)
        return EchecCrypto("PKCS12_parse");
    if (certificat)
        ACertificats.push_back(std::make_shared<TCertificatX509>(certificat, cle));
    else
        EVP_PKEY_free(cle);
    for (int i = 0; autres && i < sk_X509_num(autres); ++i)
        ACertificats.push_back(std::make_shared<TCertificatX509>(sk_X509_value(autres, i), nullptr));
    sk_X509_free(autres);
    return {};
}

TResultatCrypto EcrirePkcs12(const TCertificatX509& ACertificat, const TCertificatsX509& AAutres,
                             std::string_view AMotDePasse, std::vector<uint8_t>& AOctets) {
    AOctets.clear();
    STACK_OF(X509)* autres = sk_X509_new_null();
    for (const auto& c : AAutres)
        sk_X509_push(autres, c->Natif());
    std::string motDePasse(AMotDePasse);
    PKCS12* p12 = PKCS12_create(motDePasse.c_str(), nullptr, ACertificat.ClePrivee(), ACertificat.Natif(), autres, 0,
                                0, 0, 0, 0);
    OPENSSL_cleanse(motDePasse.data(), motDePasse.size());
    sk_X509_free(autres);
    if (!p12)
        return EchecCrypto("PKCS12_create");
    unsigned char* der = nullptr;
    const int n = i2d_PKCS12(p12, &der);
    PKCS12_free(p12);
    if (n <= 0)
        return EchecCrypto("i2d_PKCS12");
    AOctets.assign(der, der + n);
    OPENSSL_free(der);
    return {};
}

namespace {

std::string Hexa(const std::vector<uint8_t>& AOctets) {
    static constexpr char C[] = "0123456789ABCDEF";
    std::string r;
    for (uint8_t o : AOctets) {
        r += C[o >> 4];
        r += C[o & 15];
    }
    return r;
}

std::vector<uint8_t> LireFichier(const std::filesystem::path& AChemin) {
    std::ifstream f(AChemin, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

// Written under a temporary name with its final mode, synced, then renamed.
bool EcrireFichier(const std::filesystem::path& AChemin, const uint8_t* ADonnees, size_t ATaille, mode_t AMode) {
    const std::string temporaire = AChemin.string() + ".tmp";
    const int fd = ::open(temporaire.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, AMode);
    if (fd < 0)
        return false;
    bool ok = ::fchmod(fd, AMode) == 0;
    for (size_t fait = 0; ok && fait < ATaille;) {
        const ssize_t n = ::write(fd, ADonnees + fait, ATaille - fait);
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        fait += ok ? static_cast<size_t>(n) : 0;
    }
    ok = ::fsync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    ok = ok && ::rename(temporaire.c_str(), AChemin.c_str()) == 0;
    if (!ok) {
        const int e = errno;
        ::unlink(temporaire.c_str());
        errno = e;
    }
    return ok;
}

} // namespace

TResultatCrypto LireOuCreerSecret(const std::string& AFichier, size_t ATaille, std::vector<uint8_t>& ASecret) {
    ASecret.clear();
    const std::filesystem::path chemin(AFichier);
    std::error_code ec;
    if (chemin.has_parent_path() && !std::filesystem::is_directory(chemin.parent_path(), ec)) {
        std::filesystem::create_directories(chemin.parent_path(), ec);
        if (ec)
            return ErreurSysteme("mkdir", ec.value());
        ::chmod(chemin.parent_path().c_str(), 0700);
    }
    for (int essai = 0; essai < 2; ++essai) {
        const int fd = ::open(AFichier.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd >= 0) {
            std::vector<uint8_t> lu(ATaille + 1);
            size_t fait = 0;
            for (ssize_t n; fait < lu.size() && (n = ::read(fd, lu.data() + fait, lu.size() - fait)) != 0;) {
                if (n < 0 && errno == EINTR)
                    continue;
                if (n < 0)
                    break;
                fait += static_cast<size_t>(n);
            }
            ::close(fd);
            if (fait == ATaille) {
                lu.resize(ATaille);
                ASecret = std::move(lu);
                return {};
            }
            OPENSSL_cleanse(lu.data(), lu.size());
            // A file of another length is not ours: it is replaced below.
        } else if (errno != ENOENT) {
            return ErreurSysteme("open", errno);
        }
        std::vector<uint8_t> nouveau(ATaille);
        if (TResultatCrypto r = OctetsAleatoires(nouveau.data(), nouveau.size()); !r.Reussi())
            return r;
        // Written under a name of this process, then linked in place: link fails when another
        // process got there first, whose secret is then read on the next turn.
        uint8_t alea[8];
        if (TResultatCrypto r = OctetsAleatoires(alea, sizeof alea); !r.Reussi())
            return r;
        const std::string temporaire = AFichier + "." + Hexa(std::vector<uint8_t>(alea, alea + sizeof alea));
        const bool ecrit = EcrireFichier(temporaire, nouveau.data(), nouveau.size(), 0600);
        const int e = errno;
        if (!ecrit) {
            OPENSSL_cleanse(nouveau.data(), nouveau.size());
            return ErreurSysteme("write", e);
        }
        if (fd < 0 && ::link(temporaire.c_str(), AFichier.c_str()) == 0) {
            ::unlink(temporaire.c_str());
            ASecret = std::move(nouveau);
            return {};
        }
        if (fd >= 0 && ::rename(temporaire.c_str(), AFichier.c_str()) == 0) {
            ASecret = std::move(nouveau);
            return {};
        }
        ::unlink(temporaire.c_str());
        OPENSSL_cleanse(nouveau.data(), nouveau.size());
    }
    return ErreurSysteme("link", EEXIST);
}

TResultatCrypto TMagasinDossier::Ouvrir(const std::string& ADossier, bool AOuvrirExistant) {
    FDossier = ADossier;
    FCertificats.clear();
    std::error_code ec;
    if (!std::filesystem::is_directory(ADossier, ec)) {
        if (AOuvrirExistant)
            return ErreurSysteme("opendir", ENOENT);
        std::filesystem::create_directories(ADossier, ec);
        if (ec)
            return ErreurSysteme("mkdir", ec.value());
        ::chmod(ADossier.c_str(), 0700);
    }
    std::vector<std::filesystem::path> fichiers;
    for (const auto& e : std::filesystem::directory_iterator(ADossier, ec))
        if (e.path().extension() == ".cer")
            fichiers.push_back(e.path());
    if (ec)
        return ErreurSysteme("opendir", ec.value());
    std::sort(fichiers.begin(), fichiers.end());
    for (const auto& f : fichiers) {
        TResultatCrypto r;
        std::unique_ptr<TCertificatX509> c = TCertificatX509::Charger(LireFichier(f), r);
        if (!c)
            continue; // a damaged file hides only itself
        std::filesystem::path cle = f;
        cle.replace_extension(".key");
        if (std::filesystem::exists(cle, ec)) {
            std::vector<uint8_t> der = LireFichier(cle);
            const unsigned char* p = der.data();
            EVP_PKEY* k = d2i_AutoPrivateKey(nullptr, &p, static_cast<long>(der.size()));
            OPENSSL_cleanse(der.data(), der.size());
            ERR_clear_error();
            c->DefinirClePrivee(k);
            if (k)
                c->DefinirFichierCle(cle.string());
        }
        FCertificats.push_back(std::move(c));
    }
    return {};
}

TResultatCrypto TMagasinDossier::Ajouter(const TCertificatX509& ACertificat, std::shared_ptr<TCertificatX509>& AAjoute) {
    const std::string nom = Hexa(ACertificat.Empreinte("SHA1"));
    const std::filesystem::path base = std::filesystem::path(FDossier) / nom;
    if (ACertificat.ClePrivee()) {
        unsigned char* der = nullptr;
        PKCS8_PRIV_KEY_INFO* p8 = EVP_PKEY2PKCS8(ACertificat.ClePrivee());
        const int n = p8 ? i2d_PKCS8_PRIV_KEY_INFO(p8, &der) : -1;
        PKCS8_PRIV_KEY_INFO_free(p8);
        if (n <= 0)
            return EchecCrypto("i2d_PKCS8_PRIV_KEY_INFO");
        const bool ok = EcrireFichier(std::filesystem::path(base).replace_extension(".key"), der,
                                      static_cast<size_t>(n), 0600);
        const int e = errno;
        OPENSSL_clear_free(der, static_cast<size_t>(n));
        if (!ok)
            return ErreurSysteme("write", e);
    }
    const std::vector<uint8_t> der = ACertificat.Der();
    if (!EcrireFichier(std::filesystem::path(base).replace_extension(".cer"), der.data(), der.size(), 0644))
        return ErreurSysteme("write", errno);
    AAjoute = ACertificat.Dupliquer();
    AAjoute->DefinirFichierCle({});
    if (ACertificat.ClePrivee())
        AAjoute->DefinirFichierCle(std::filesystem::path(base).replace_extension(".key").string());
    for (auto& c : FCertificats)
        if (Hexa(c->Empreinte("SHA1")) == nom) {
            if (!AAjoute->ClePrivee() && c->ClePrivee()) {
                EVP_PKEY_up_ref(c->ClePrivee());
                AAjoute->DefinirClePrivee(c->ClePrivee());
                AAjoute->DefinirFichierCle(c->FichierCle());
            }
            c = AAjoute;
            return {};
        }
    FCertificats.push_back(AAjoute);
    return {};
}

TResultatCrypto TMagasinDossier::Supprimer(const TCertificatX509& ACertificat) {
    const std::string nom = Hexa(ACertificat.Empreinte("SHA1"));
    const std::filesystem::path base = std::filesystem::path(FDossier) / nom;
    std::error_code ec;
    if (!std::filesystem::remove(std::filesystem::path(base).replace_extension(".cer"), ec))
        return ErreurSysteme("unlink", ec ? ec.value() : ENOENT);
    std::filesystem::remove(std::filesystem::path(base).replace_extension(".key"), ec);
    std::erase_if(FCertificats, [&](const auto& c) { return Hexa(c->Empreinte("SHA1")) == nom; });
    return {};
}

void DefinirFichierAutorites(const std::string& AFichier) {
    std::lock_guard verrou(GVerrouAutorites);
    GFichierAutorites = AFichier;
}

bool VerifierChaine(const TCertificatX509& ACertificat, const TCertificatsX509& AIntermediaires,
                    const TCertificatsX509& AAutorites, int64_t AInstant, TCertificatsX509& AChaine,
                    std::string& AErreur) {
    AChaine.clear();
    AErreur.clear();
    X509_STORE* magasin = X509_STORE_new();
    std::string fichier;
    {
        std::lock_guard verrou(GVerrouAutorites);
        fichier = GFichierAutorites;
    }
    if (fichier.empty())
        X509_STORE_set_default_paths(magasin);
    else
        X509_STORE_load_file(magasin, fichier.c_str());
    ERR_clear_error();
    for (const auto& a : AAutorites)
        X509_STORE_add_cert(magasin, a->Natif());
    STACK_OF(X509)* intermediaires = sk_X509_new_null();
    for (const auto& c : AIntermediaires)
        sk_X509_push(intermediaires, c->Natif());
    X509_STORE_CTX* ctx = X509_STORE_CTX_new();
    bool ok = ctx && X509_STORE_CTX_init(ctx, magasin, ACertificat.Natif(), intermediaires) == 1;
    if (ok) {
        X509_VERIFY_PARAM* p = X509_STORE_CTX_get0_param(ctx);
        X509_VERIFY_PARAM_set_time(p, static_cast<time_t>(AInstant));
        X509_VERIFY_PARAM_set_purpose(p, X509_PURPOSE_SSL_SERVER);
        ok = X509_verify_cert(ctx) == 1;
        if (!ok)
            AErreur = TexteErreurVerification(ctx);
        else if (STACK_OF(X509)* chaine = X509_STORE_CTX_get0_chain(ctx))
            for (int i = 0; i < sk_X509_num(chaine); ++i) {
                X509* x = sk_X509_value(chaine, i);
                X509_up_ref(x);
                AChaine.push_back(std::make_shared<TCertificatX509>(x, nullptr));
            }
    } else {
        AErreur = "X509_STORE_CTX_init";
    }
    X509_STORE_CTX_free(ctx);
    sk_X509_free(intermediaires);
    X509_STORE_free(magasin);
    ERR_clear_error();
    return ok;
}

} // namespace qv::plateforme
