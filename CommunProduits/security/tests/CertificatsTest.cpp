#include "CommunProduits/security/Certificats.h"

#include "CommunProduits/base/Chaines.h"
#include "CommunProduits/base/ConversionsTexte.h"
#include "CommunProduits/security/Hachage.h"
#include "CommunProduits/security/tests/PkiEssai.h"
#include "platform/signaturexml/SignatureXml.h"
#include "platform/xml/Xml.h"

#include <gtest/gtest.h>

#include <openssl/pem.h>

#include <sys/stat.h>
#include <sys/wait.h>

using namespace qv;
using qv::essai::Pki;

namespace {

// The exit status of the command (its output in ASortie).
int ExecuterStatut(const std::string& ACommande, std::string& ASortie) {
    ASortie.clear();
    FILE* f = popen((ACommande + " 2>&1").c_str(), "r");
    if (!f)
        return -1;
    char tampon[4096];
    size_t n;
    while ((n = fread(tampon, 1, sizeof tampon, f)) > 0)
        ASortie.append(tampon, n);
    const int statut = pclose(f);
    return WIFEXITED(statut) ? WEXITSTATUS(statut) : -1;
}

std::string Executer(const std::string& ACommande) {
    std::string sortie;
    ExecuterStatut(ACommande, sortie);
    return sortie;
}

void Ecrire(const std::filesystem::path& AChemin, std::span<const uint8_t> AOctets) {
    std::ofstream(AChemin, std::ios::binary).write(reinterpret_cast<const char*>(AOctets.data()),
                                                    static_cast<std::streamsize>(AOctets.size()));
}

std::vector<uint8_t> Lire(const std::filesystem::path& AChemin) {
    std::ifstream f(AChemin, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

void EcrireCleEtCertificat(const plateforme::TCertificatX509& ACertificat, const std::filesystem::path& ACle,
                           const std::filesystem::path& ACertificatPem) {
    FILE* f = fopen(ACle.c_str(), "w");
    PEM_write_PrivateKey(f, ACertificat.ClePrivee(), nullptr, nullptr, 0, nullptr, nullptr);
    fclose(f);
    f = fopen(ACertificatPem.c_str(), "w");
    PEM_write_X509(f, ACertificat.Natif());
    fclose(f);
}

TRef<ICertificat> Certificat(const std::shared_ptr<plateforme::TCertificatX509>& ANatif) {
    return CreerCertificat(ANatif);
}

// A certificate object without the private key.
TRef<ICertificat> SansCle(const std::shared_ptr<plateforme::TCertificatX509>& ANatif) {
    return ChargerCertificat(ANatif->Der());
}

void EcrirePem(const plateforme::TCertificatX509& ACertificat, const std::filesystem::path& AChemin) {
    FILE* f = fopen(AChemin.c_str(), "w");
    PEM_write_X509(f, ACertificat.Natif());
    fclose(f);
}

plateforme::TNoeudXml Signature(const plateforme::TDocumentXml& ADocument) {
    std::vector<plateforme::TNoeudXml> n;
    EXPECT_TRUE(const_cast<plateforme::TDocumentXml&>(ADocument)
                    .DefinirEspacesDeNomsSelection("xmlns:ds='http://www.w3.org/2000/09/xmldsig#'")
                    .Reussi);
    EXPECT_TRUE(ADocument.Selectionner("//ds:Signature", n).Reussi);
    return n.empty() ? plateforme::TNoeudXml() : n[0];
}

struct TRestaurerConfiguration {
    ~TRestaurerConfiguration() {
        DefinirHorlogeCertificats({});
        DefinirDossiersMagasinsCertificats("", "");
        plateforme::DefinirFichierAutorites("");
    }
};

} // namespace

TEST(Certificats, NomsUsagesEtExtensions) {
    TRef<ICertificat> serveur = Certificat(Pki().Serveur);
    EXPECT_EQ(serveur->GetObjet(CNomX500), "C=FR, O=Vantrel Essais, CN=localhost");
    EXPECT_EQ(serveur->GetObjet(CNomSimple), "FR, Vantrel Essais, localhost");
    EXPECT_EQ(serveur->GetObjet(CNomOid), "2.5.4.6=FR, 2.5.4.10=Vantrel Essais, 2.5.4.3=localhost");
    EXPECT_EQ(serveur->GetEmetteur(CNomX500), "C=FR, O=Vantrel Essais, CN=Intermediaire Essais");
    EXPECT_EQ(serveur->GetNomsDNS(), (std::vector<std::string>{"localhost", "serveur.essai"}));
    EXPECT_EQ(serveur->GetUrlCertificatEmetteur(), "http://pki.essai/intermediaire.cer");
    EXPECT_EQ(serveur->GetIdentifiantCleSujet().size(), 20u);
    EXPECT_EQ(serveur->GetIdentifiantCleAutorite(), Certificat(Pki().Intermediaire)->GetIdentifiantCleSujet());
    EXPECT_TRUE(Certificat(Pki().Racine)->GetIdentifiantCleAutorite().empty());
    EXPECT_EQ(Certificat(Pki().Racine)->GetUrlCertificatEmetteur(), "");
    EXPECT_TRUE(Certificat(Pki().Racine)->GetNomsDNS().empty());

    struct TCas {
        std::shared_ptr<plateforme::TCertificatX509> Natif;
        uint16_t Usages;
        uint32_t Etendus;
    };
    const TCas cas[] = {
        {Pki().Serveur, CUsageSignatureNumerique | CUsageChiffrementCle, CUsageEtenduServeur},
        {Pki().ClientSeul, CUsageSignatureNumerique, CUsageEtenduClient},
        {Pki().SignatureSeule, CUsageSignatureNumerique, 0},
        {Pki().CrlSeule, 0x006, 0},
        {Pki().SansUsages, 0, 0},
        {Pki().Racine, CUsageSignatureCertificat | CUsageSignatureCrl, 0},
    };
    for (const TCas& c : cas) {
        EXPECT_EQ(Certificat(c.Natif)->GetUsagesCle(), c.Usages) << c.Natif->NomSujet(plateforme::TFormeNom::X500);
        EXPECT_EQ(Certificat(c.Natif)->GetUsagesEtendus(), c.Etendus);
    }
}

TEST(Certificats, EmpreintesSelonLaCommandeOpenssl) {
    TRef<ICertificat> serveur = Certificat(Pki().Serveur);
    essai::TDossierEssai dossier;
    Ecrire(dossier.Chemin / "c.der", serveur->GetEncode());
    for (auto [algo, option] : {std::pair{CAlgoSHA1, "-sha1"}, std::pair{CAlgoSHA256, "-sha256"},
                                std::pair{CAlgoMD5, "-md5"}}) {
        const std::string sortie =
            Executer("openssl x509 -inform DER -noout -fingerprint " + std::string(option) + " -in " +
                     (dossier.Chemin / "c.der").string());
        std::string attendu = sortie.substr(sortie.find('=') + 1);
        attendu.erase(std::remove_if(attendu.begin(), attendu.end(), [](char c) { return c == ':' || c == '\n'; }),
                      attendu.end());
        EXPECT_EQ(OctetsVersHexa(serveur->GetEmpreinte(algo)), attendu) << option;
    }
    try {
        serveur->GetEmpreinte(CAlgoSHA384);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Fonctionnalité non implémentée");
    }
}

TEST(Certificats, ValiditeEtHorlogeInjectee) {
    TRestaurerConfiguration restaurer;
    TRef<ICertificat> c = Certificat(Pki().Serveur);
    const int64_t debut = c->GetDebutValidite(), fin = c->GetFinValidite();
    EXPECT_GT(fin, debut);
    EXPECT_NEAR(static_cast<double>(InstantVersUnix(debut)), static_cast<double>(time(nullptr) - 86400), 600);
    EXPECT_TRUE(c->EstValideA(debut));
    EXPECT_FALSE(c->EstValideA(debut - 1));
    EXPECT_TRUE(c->EstValideA(fin - 1));
    EXPECT_FALSE(c->EstValideA(fin));
    EXPECT_TRUE(c->VerifierValidite());
    DefinirHorlogeCertificats([fin] { return fin + 1000; });
    try {
        c->VerifierValidite();
        FAIL();
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Le certificat ne peut pas être utilisé hors de sa période de validité.");
    }
}

TEST(Certificats, SignatureVerifieeParOpenssl) {
    essai::TDossierEssai dossier;
    const auto cle = dossier.Chemin / "cle.pem", certificat = dossier.Chemin / "c.pem";
    EcrireCleEtCertificat(*Pki().SignatureSeule, cle, certificat);
    Executer("openssl x509 -in " + certificat.string() + " -pubkey -noout > " + (dossier.Chemin / "pub.pem").string());
    TRef<ICertificat> c = Certificat(Pki().SignatureSeule);
    const std::vector<uint8_t> donnees = {'d', 'o', 'n', 'n', 'e', 'e', 's'};
    Ecrire(dossier.Chemin / "donnees", donnees);
    for (auto [algo, option] : {std::pair{CAlgoSHA256, "-sha256"}, std::pair{CAlgoSHA1, "-sha1"}}) {
        const std::vector<uint8_t> signature = c->Signer(donnees, algo);
        EXPECT_EQ(signature.size(), 256u);
        Ecrire(dossier.Chemin / "sig", signature);
        EXPECT_NE(Executer("openssl dgst " + std::string(option) + " -verify " + (dossier.Chemin / "pub.pem").string() +
                           " -signature " + (dossier.Chemin / "sig").string() + " " +
                           (dossier.Chemin / "donnees").string())
                      .find("Verified OK"),
                  std::string::npos);
        // PKCS#1 v1.5 is deterministic: openssl's own signature is the same bytes.
        Executer("openssl dgst " + std::string(option) + " -sign " + cle.string() + " -out " +
                 (dossier.Chemin / "sig2").string() + " " + (dossier.Chemin / "donnees").string());
        EXPECT_EQ(Lire(dossier.Chemin / "sig2"), signature);
        SansCle(Pki().SignatureSeule)->VerifierSignature(donnees, signature, algo);
        std::vector<uint8_t> autres = donnees;
        autres[0] ^= 1;
        try {
            c->VerifierSignature(autres, signature, algo);
            FAIL();
        } catch (const EExceptionChiffrement& e) {
            EXPECT_EQ(std::string(e.what()).rfind("La vérification de la signature a échoué (EVP_DigestVerify, 0x", 0),
                      0u)
                << e.what();
        }
    }
    try {
        SansCle(Pki().SignatureSeule)->Signer(donnees, CAlgoSHA256);
        FAIL();
    } catch (const EExceptionChiffrement& e) {
        EXPECT_STREQ(e.what(), "Impossible d'accéder à la clé privée du certificat.");
    }
    EXPECT_FALSE(SansCle(Pki().SignatureSeule)->AClePrivee());
    EXPECT_TRUE(c->AClePrivee());
}

TEST(Certificats, ChiffrementCroiseAvecOpenssl) {
    essai::TDossierEssai dossier;
    const auto cle = dossier.Chemin / "cle.pem", certificat = dossier.Chemin / "c.pem";
    EcrireCleEtCertificat(*Pki().Serveur, cle, certificat);
    TRef<ICertificat> c = Certificat(Pki().Serveur);
    const std::string secret = "clé de session 0123456789";
    // Ours to openssl, OAEP with SHA-1.
    Ecrire(dossier.Chemin / "oaep", c->Chiffrer(secret.data(), secret.size(), TBourrageCertificat::OaepSha1));
    EXPECT_EQ(Executer("openssl pkeyutl -decrypt -inkey " + cle.string() +
                       " -pkeyopt rsa_padding_mode:oaep -pkeyopt rsa_oaep_md:sha1 -in " +
                       (dossier.Chemin / "oaep").string()),
              secret);
    // Openssl's to ours, both paddings.
    Ecrire(dossier.Chemin / "clair", std::vector<uint8_t>(secret.begin(), secret.end()));
    for (auto [bourrage, options] : {std::pair{TBourrageCertificat::Pkcs1, " -pkeyopt rsa_padding_mode:pkcs1"},
                                     std::pair{TBourrageCertificat::OaepSha1,
                                               " -pkeyopt rsa_padding_mode:oaep -pkeyopt rsa_oaep_md:sha1"}}) {
        Executer("openssl pkeyutl -encrypt -certin -inkey " + certificat.string() + options + " -in " +
                 (dossier.Chemin / "clair").string() + " -out " + (dossier.Chemin / "chiffre").string());
        const std::vector<uint8_t> chiffre = Lire(dossier.Chemin / "chiffre");
        ASSERT_EQ(chiffre.size(), 256u);
        std::vector<uint8_t> clair;
        ASSERT_TRUE(c->Dechiffrer(chiffre.data(), chiffre.size(), bourrage, clair));
        EXPECT_EQ(std::string(clair.begin(), clair.end()), secret);
    }
    // Two OAEP encryptions differ.
    EXPECT_NE(c->Chiffrer("x", 1, TBourrageCertificat::OaepSha1), c->Chiffrer("x", 1, TBourrageCertificat::OaepSha1));
}

TEST(Certificats, DechiffrementSansOracle) {
    TRef<ICertificat> c = Certificat(Pki().Serveur);
    const std::string secret = "0123456789abcdef0123456789abcdef";
    const std::vector<uint8_t> oaep = c->Chiffrer(secret.data(), secret.size(), TBourrageCertificat::OaepSha1);
    const std::vector<uint8_t> pkcs1 = c->Chiffrer(secret.data(), secret.size(), TBourrageCertificat::Pkcs1);
    std::vector<uint8_t> clair = {1};
    // OAEP refuses damage and the other padding.
    std::vector<uint8_t> abime = oaep;
    abime[100] ^= 0x40;
    EXPECT_FALSE(c->Dechiffrer(abime.data(), abime.size(), TBourrageCertificat::OaepSha1, clair));
    EXPECT_TRUE(clair.empty());
    EXPECT_FALSE(c->Dechiffrer(pkcs1.data(), pkcs1.size(), TBourrageCertificat::OaepSha1, clair));
    // PKCS#1 v1.5 never tells: a bad block gives a substitute, the same every time, that is not the
    // secret and fits in a block.
    for (const std::vector<uint8_t>* bloc : {&oaep, static_cast<const std::vector<uint8_t>*>(&abime)}) {
        std::vector<uint8_t> a, b;
        EXPECT_TRUE(c->Dechiffrer(bloc->data(), bloc->size(), TBourrageCertificat::Pkcs1, a));
        EXPECT_TRUE(c->Dechiffrer(bloc->data(), bloc->size(), TBourrageCertificat::Pkcs1, b));
        EXPECT_EQ(a, b);
        EXPECT_NE(std::string(a.begin(), a.end()), secret);
        EXPECT_LE(a.size(), 245u);
    }
    std::vector<uint8_t> x, y;
    ASSERT_TRUE(c->Dechiffrer(oaep.data(), oaep.size(), TBourrageCertificat::Pkcs1, x));
    ASSERT_TRUE(c->Dechiffrer(abime.data(), abime.size(), TBourrageCertificat::Pkcs1, y));
    EXPECT_NE(x, y);
    // A block of the wrong length, and no key.
    EXPECT_FALSE(c->Dechiffrer(pkcs1.data(), 255, TBourrageCertificat::Pkcs1, clair));
    EXPECT_THROW(SansCle(Pki().Serveur)->Dechiffrer(pkcs1.data(), pkcs1.size(), TBourrageCertificat::Pkcs1, clair),
                 EExceptionChiffrement);
}

TEST(Certificats, EmisParEmetteurEtNumeroDeSerie) {
    TRef<ICertificat> c = Certificat(Pki().Serveur);
    const std::string emetteur = "C=FR, O=Vantrel Essais, CN=Intermediaire Essais";
    const std::string inverse = "CN=Intermediaire Essais, O=Vantrel Essais, C=FR";
    struct TCas {
        std::vector<uint8_t> Serie;
        std::string Emetteur;
        bool Attendu;
    };
    const TCas cas[] = {
        {{0x05, 0x04, 0x03, 0x02, 0x01}, emetteur, true},
        {{0x05, 0x04, 0x03, 0x02, 0x01}, "c=fr, o=VANTREL  essais, cn=intermediaire essais", true},
        {{0x05, 0x04, 0x03, 0x02, 0x01, 0x00}, emetteur, false},
        {{0x05, 0x04, 0x03, 0x02, 0x02}, emetteur, false},
        {{0x05, 0x04, 0x03, 0x02, 0x01}, inverse, false},
        {{0x05, 0x04, 0x03, 0x02, 0x01}, "C=FR, O=Autre, CN=Intermediaire Essais", false},
        {{0x05, 0x04, 0x03, 0x02, 0x01}, "pas un nom", false},
    };
    for (const TCas& k : cas)
        EXPECT_EQ(c->EstEmisPar(k.Emetteur, k.Serie), k.Attendu) << k.Emetteur;
    // Trailing zero bytes of a serial may be left out.
    TRef<ICertificat> quatre = Certificat(Pki().ClientSeul);
    EXPECT_TRUE(quatre->EstEmisPar(emetteur, std::vector<uint8_t>{4}));
}

TEST(Certificats, MagasinDansSonDossier) {
    TRestaurerConfiguration restaurer;
    essai::TDossierEssai dossier;
    DefinirDossiersMagasinsCertificats((dossier.Chemin / "machine").string(), (dossier.Chemin / "utilisateur").string());
    // A missing store other than the standard ones is an error; MY is made.
    try {
        OuvrirMagasinCertificatsSysteme("INCONNU", true);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(std::string(e.what()).rfind("Impossible d'ouvrir le magasin de certificats \"INCONNU\" [0x", 0), 0u)
            << e.what();
    }
    EXPECT_THROW(OuvrirMagasinCertificatsSysteme("../MY", true), Exception);
    TRef<IMagasinCertificats> magasin = OuvrirMagasinCertificatsSysteme("MY", true);
    EXPECT_TRUE(magasin->ListerCertificats().empty());
    TRef<ICertificat> ajoute = magasin->AjouterCertificat(*Certificat(Pki().Serveur));
    magasin->AjouterCertificat(*SansCle(Pki().SignatureSeule));
    // Adding again replaces and keeps the key.
    magasin->AjouterCertificat(*SansCle(Pki().Serveur));
    const std::vector<uint8_t> sha1 = ajoute->GetEmpreinte(CAlgoSHA1);
    const auto base = dossier.Chemin / "machine" / "MY" / OctetsVersHexa(sha1);
    struct stat s {};
    ASSERT_EQ(stat((base.string() + ".key").c_str(), &s), 0);
    EXPECT_EQ(s.st_mode & 0777, 0600u);
    EXPECT_TRUE(std::filesystem::exists(base.string() + ".cer"));

    // A fresh opening reads the folder again.
    TRef<IMagasinCertificats> relu = OuvrirMagasinCertificatsSysteme("MY", true);
    EXPECT_EQ(relu->ListerCertificats().size(), 2u);
    TRef<ICertificat> trouve = relu->ChercherParEmpreinte(sha1);
    ASSERT_TRUE(trouve);
    EXPECT_TRUE(trouve->AClePrivee());
    EXPECT_TRUE(relu->ChercherParEmpreinte(ajoute->GetEmpreinte(CAlgoSHA256)));
    EXPECT_TRUE(relu->ChercherParEmpreinte(ajoute->GetEmpreinte(CAlgoMD5)));
    EXPECT_FALSE(relu->ChercherParEmpreinte(std::vector<uint8_t>(20, 0)));
    try {
        relu->ChercherParEmpreinte(std::vector<uint8_t>(24, 0));
        FAIL();
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "La valeur de hachage n'a pas la taille attendue");
    }
    EXPECT_EQ(relu->ChercherParObjet("LOCALHOST")->GetEmpreinte(CAlgoSHA1), sha1);
    EXPECT_FALSE(relu->ChercherParObjet("inconnu"));
    EXPECT_EQ(relu->ChercherParEmetteurEtNumeroSerie("CN=Intermediaire Essais, O=Vantrel Essais, C=FR",
                                                     std::vector<uint8_t>{5, 4, 3, 2, 1})
                  ->GetEmpreinte(CAlgoSHA1),
              sha1);

    // Searches with required usages.
    EXPECT_TRUE(ChercherCertificatParEmpreinte("MY", sha1, CUsageChiffrementCle, true));
    EXPECT_TRUE(THlpCertificat::CertificatParEmpreinte(sha1));
    EXPECT_FALSE(THlpCertificat::CertificatParEmpreinte({}));
    const std::vector<uint8_t> signataire = Certificat(Pki().SignatureSeule)->GetEmpreinte(CAlgoSHA1);
    EXPECT_TRUE(ChercherCertificatParEmpreinte("MY", signataire, CUsageSignatureNumerique, true));
    EXPECT_FALSE(ChercherCertificatParEmpreinte("MY", signataire, CUsageChiffrementCle, true));
    EXPECT_TRUE(ChercherCertificatParEmetteur("MY", "C=FR, O=Vantrel Essais, CN=Intermediaire Essais",
                                              std::vector<uint8_t>{5}, CUsageSignatureNumerique, true));
    EXPECT_FALSE(ChercherCertificatParEmetteur("MY", "", std::vector<uint8_t>{5}, 0, true));
    // The user's scope is another folder.
    EXPECT_FALSE(ChercherCertificatParEmpreinte("MY", sha1, 0, false));
    EXPECT_EQ(THlpCertificat::ObjetDeCertificat(trouve), "FR, Vantrel Essais, localhost");
    EXPECT_EQ(THlpCertificat::ObjetDeCertificat({}), "");

    // Rights given by an SDDL text reach the key's file; bad texts and keyless certificates refused.
    trouve->AffecterDroitsClePrivee("D:(A;;GA;;;SY)(A;;GR;;;AU)");
    ASSERT_EQ(stat((base.string() + ".key").c_str(), &s), 0);
    EXPECT_EQ(s.st_mode & 0777, 0644u);
    EXPECT_THROW(trouve->AffecterDroitsClePrivee("D:(A;;GA;;WD)"), Exception);
    EXPECT_THROW(SansCle(Pki().Serveur)->AffecterDroitsClePrivee("D:"), EExceptionChiffrement);
    relu->AjouterCertificat(*Certificat(Pki().Serveur), "D:(A;;GA;;;SY)");
    ASSERT_EQ(stat((base.string() + ".key").c_str(), &s), 0);
    EXPECT_EQ(s.st_mode & 0777, 0600u);
    // A key held in memory has no file: nothing to change.
    Certificat(Pki().Serveur)->AffecterDroitsClePrivee("D:(A;;GA;;;WD)");

    relu->SupprimerCertificat(*trouve);
    EXPECT_FALSE(std::filesystem::exists(base.string() + ".key"));
    EXPECT_FALSE(std::filesystem::exists(base.string() + ".cer"));
    EXPECT_EQ(OuvrirMagasinCertificatsSysteme("MY", true)->ListerCertificats().size(), 1u);
    EXPECT_THROW(relu->SupprimerCertificat(*trouve), Exception);
}

TEST(Certificats, ImportPfx) {
    const std::vector<uint8_t> pfx = essai::Pfx(*Pki().Serveur, {Pki().Intermediaire}, "bon mot de passe");
    TRef<IMagasinCertificats> magasin =
        ImporterPfx(pfx, TypeMotDePasseOffusque::Create("bon mot de passe"), oscProcessus, false);
    const auto certificats = magasin->ListerCertificats();
    ASSERT_EQ(certificats.size(), 2u);
    EXPECT_TRUE(certificats[0]->AClePrivee());
    EXPECT_EQ(certificats[0]->GetObjet(CNomX500), "C=FR, O=Vantrel Essais, CN=localhost");
    EXPECT_FALSE(certificats[1]->AClePrivee());
    EXPECT_EQ(magasin->GetDossier(), "");
    // The wrong password, cut bytes, no bytes.
    const std::pair<std::vector<uint8_t>, const char*> mauvais[] = {
        {pfx, "mauvais"}, {std::vector<uint8_t>(pfx.begin(), pfx.begin() + 100), "bon mot de passe"}, {{}, ""}};
    for (const auto& [octets, motDePasse] : mauvais) {
        try {
            ImporterPfx(octets, TypeMotDePasseOffusque::Create(motDePasse), oscProcessus, false);
            FAIL() << motDePasse;
        } catch (const Exception& e) {
            EXPECT_EQ(std::string(e.what()).rfind("Impossible d'ouvrir le magasin de certificats [0x", 0), 0u)
                << e.what();
        }
    }
}

TEST(Certificats, ChargementDerEtPem) {
    const std::vector<uint8_t> der = Pki().Serveur->Der();
    EXPECT_EQ(ChargerCertificat(der)->GetEncode(), der);
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(bio, Pki().Serveur->Natif());
    char* p = nullptr;
    const long n = BIO_get_mem_data(bio, &p);
    const std::vector<uint8_t> pem(p, p + n);
    BIO_free(bio);
    EXPECT_EQ(ChargerCertificat(pem)->GetEncode(), der);
    for (const std::vector<uint8_t>& mauvais : {std::vector<uint8_t>{}, std::vector<uint8_t>{0x30, 0x82, 0x01},
                                                std::vector<uint8_t>(der.begin(), der.end() - 1)}) {
        try {
            ChargerCertificat(mauvais);
            FAIL();
        } catch (const Exception& e) {
            EXPECT_EQ(std::string(e.what()).rfind("Impossible de charger le certificat [0x", 0), 0u) << e.what();
        }
    }
    std::vector<uint8_t> suivi = der;
    suivi.push_back(0);
    EXPECT_THROW(ChargerCertificat(suivi), Exception);
}

TEST(Certificats, ChainesVerifiees) {
    plateforme::TCertificatsX509 chaine;
    std::string erreur;
    const int64_t maintenant = time(nullptr);
    EXPECT_TRUE(plateforme::VerifierChaine(*Pki().Serveur, {Pki().Intermediaire}, {Pki().Racine}, maintenant, chaine,
                                           erreur))
        << erreur;
    ASSERT_EQ(chaine.size(), 3u);
    EXPECT_EQ(chaine[2]->Der(), Pki().Racine->Der());
    // Without the intermediate, with the system's authorities only, after the end of validity.
    EXPECT_FALSE(plateforme::VerifierChaine(*Pki().Serveur, {}, {Pki().Racine}, maintenant, chaine, erreur));
    EXPECT_FALSE(erreur.empty());
    EXPECT_FALSE(plateforme::VerifierChaine(*Pki().Serveur, {Pki().Intermediaire}, {}, maintenant, chaine, erreur));
    EXPECT_FALSE(plateforme::VerifierChaine(*Pki().Serveur, {Pki().Intermediaire}, {Pki().Racine},
                                            maintenant + 40L * 86400, chaine, erreur));
    EXPECT_NE(erreur.find("expired"), std::string::npos) << erreur;
    // A client-only certificate is not fit for a server.
    EXPECT_FALSE(plateforme::VerifierChaine(*Pki().ClientSeul, {Pki().Intermediaire}, {Pki().Racine}, maintenant,
                                            chaine, erreur));
}

namespace {

// An order whose whole content or one identified part is signed; the template leaves the methods
// and the key information to the signer (or holds others it must replace).
std::string ModeleSignature(const std::string& AUri, const std::string& ATransformC14n, const std::string& AEnTete) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<commande xmlns=\"urn:vantrel:essai\"><article ID=\"_a1\" quantite=\"3\">Théière</article>"
           "<article quantite=\"1\">Tasse</article>"
           "<ds:Signature xmlns:ds=\"http://www.w3.org/2000/09/xmldsig#\"><ds:SignedInfo>" +
           AEnTete + "<ds:Reference URI=\"" + AUri +
           "\"><ds:Transforms>"
           "<ds:Transform Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\"/>"
           "<ds:Transform Algorithm=\"" +
           ATransformC14n +
           "\"/></ds:Transforms>"
           "<ds:DigestMethod Algorithm=\"http://www.w3.org/2001/04/xmlenc#sha256\"/><ds:DigestValue/>"
           "</ds:Reference></ds:SignedInfo><ds:SignatureValue/>"
           "<ds:KeyInfo><ds:KeyName>ancienne</ds:KeyName></ds:KeyInfo></ds:Signature></commande>";
}

} // namespace

TEST(Certificats, SignatureXmlVerifieeParXmlsec1) {
    essai::TDossierEssai dossier;
    EcrirePem(*Pki().Racine, dossier.Chemin / "racine.pem");
    EcrirePem(*Pki().Intermediaire, dossier.Chemin / "intermediaire.pem");
    TRef<ICertificat> c = Certificat(Pki().SignatureSeule);
    const std::string autresMethodes =
        "<ds:CanonicalizationMethod Algorithm=\"urn:autre\"/><ds:SignatureMethod Algorithm=\"urn:autre\"/>";
    struct TCas {
        std::string Uri, EnTete;
        const char *Signature, *Canonisation;
    };
    for (const TCas& cas : {TCas{"", "", plateforme::CXmlDsigRsaSha256, plateforme::CXmlExcC14n},
                            TCas{"", autresMethodes, plateforme::CXmlDsigRsaSha1, plateforme::CXmlC14n},
                            TCas{"#_a1", "", plateforme::CXmlDsigRsaSha256, plateforme::CXmlC14n},
                            TCas{"#_a1", autresMethodes, plateforme::CXmlDsigRsaSha1, plateforme::CXmlExcC14n}}) {
        SCOPED_TRACE(cas.Uri + " " + cas.Signature + " " + cas.Canonisation);
        plateforme::TDocumentXml document;
        ASSERT_TRUE(document.Charger(ModeleSignature(cas.Uri, cas.Canonisation, cas.EnTete)).Reussi);
        c->SignerXml(Signature(document), cas.Signature, cas.Canonisation);
        const std::string signe = document.Enregistrer();

        // The methods asked for, and the signer's certificate alone in the key information.
        plateforme::TDocumentXml relu;
        ASSERT_TRUE(relu.Charger(signe).Reussi);
        ASSERT_TRUE(relu.DefinirEspacesDeNomsSelection("xmlns:ds='http://www.w3.org/2000/09/xmldsig#'").Reussi);
        std::vector<plateforme::TNoeudXml> n;
        ASSERT_TRUE(relu.Selectionner("//ds:SignedInfo/*", n).Reussi);
        ASSERT_EQ(n.size(), 3u);
        EXPECT_EQ(n[0].NomLocal(), "CanonicalizationMethod");
        EXPECT_EQ(n[0].Attribut("Algorithm"), cas.Canonisation);
        EXPECT_EQ(n[1].NomLocal(), "SignatureMethod");
        EXPECT_EQ(n[1].Attribut("Algorithm"), cas.Signature);
        ASSERT_TRUE(relu.Selectionner("//ds:KeyInfo//*", n).Reussi);
        ASSERT_EQ(n.size(), 2u);
        EXPECT_EQ(n[0].NomLocal(), "X509Data");
        EXPECT_EQ(n[1].NomLocal(), "X509Certificate");
        EXPECT_EQ(n[1].Texte(), EncoderBase64(c->GetEncode(), false));
        ASSERT_TRUE(relu.Selectionner("//ds:KeyInfo", n).Reussi);
        EXPECT_EQ(n.size(), 1u);

        // xmlsec1 checks the value and the certificate's chain up to the test root.
        const std::string verifier = "xmlsec1 --verify --enabled-reference-uris empty,same-doc --id-attr:ID "
                                     "urn:vantrel:essai:article --trusted-pem " +
                                     (dossier.Chemin / "racine.pem").string() + " --untrusted-pem " +
                                     (dossier.Chemin / "intermediaire.pem").string() + " ";
        Ecrire(dossier.Chemin / "signe.xml", std::vector<uint8_t>(signe.begin(), signe.end()));
        std::string sortie;
        EXPECT_EQ(ExecuterStatut(verifier + (dossier.Chemin / "signe.xml").string(), sortie), 0) << sortie;

        // A changed quantity of the signed article is caught.
        std::string altere = signe;
        const size_t p = altere.find("quantite=\"3\"");
        ASSERT_NE(p, std::string::npos);
        altere.replace(p, 12, "quantite=\"4\"");
        Ecrire(dossier.Chemin / "altere.xml", std::vector<uint8_t>(altere.begin(), altere.end()));
        EXPECT_NE(ExecuterStatut(verifier + (dossier.Chemin / "altere.xml").string(), sortie), 0) << sortie;
    }
}

TEST(Certificats, SignatureXmlRefusee) {
    plateforme::TDocumentXml document;
    ASSERT_TRUE(document.Charger(ModeleSignature("", plateforme::CXmlExcC14n, "")).Reussi);
    try {
        SansCle(Pki().SignatureSeule)->SignerXml(Signature(document), plateforme::CXmlDsigRsaSha256,
                                                 plateforme::CXmlExcC14n);
        FAIL();
    } catch (const EExceptionChiffrement& e) {
        EXPECT_STREQ(e.what(), "Impossible d'accéder à la clé privée du certificat.");
    }
    // Templates that cannot be signed: no value to fill, a reference to nothing, a reference
    // outside the document (never fetched).
    struct TCas {
        std::string Document, DebutMessage;
    };
    std::string sansValeur = ModeleSignature("", plateforme::CXmlExcC14n, "");
    sansValeur.replace(sansValeur.find("<ds:SignatureValue/>"), 20, "");
    for (const TCas& cas :
         {TCas{sansValeur, "Erreur interne (Signature, 0x"},
          TCas{ModeleSignature("#absent", plateforme::CXmlExcC14n, ""), "Erreur interne (xmlSecDSigCtxSign, 0x"},
          TCas{ModeleSignature("file:///etc/hostname", plateforme::CXmlExcC14n, ""),
               "Erreur interne (xmlSecDSigCtxSign, 0x"}}) {
        plateforme::TDocumentXml d;
        ASSERT_TRUE(d.Charger(cas.Document).Reussi);
        try {
            Certificat(Pki().SignatureSeule)
                ->SignerXml(Signature(d), plateforme::CXmlDsigRsaSha256, plateforme::CXmlExcC14n);
            ADD_FAILURE() << cas.Document;
        } catch (const EExceptionChiffrement&) {
            ADD_FAILURE() << "not a key failure";
        } catch (const Exception& e) {
            EXPECT_EQ(std::string(e.what()).rfind(cas.DebutMessage, 0), 0u) << e.what();
        }
    }
}
