#include "CommunProduits/security/GestionChiffrementCertificats.h"

#include "CommunProduits/base/Chaines.h"
#include "CommunProduits/security/CertificatsRessources.h"
#include "CommunProduits/security/ChiffreurCertificat.h"
#include "CommunProduits/security/tests/PkiEssai.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <thread>

using namespace qv;
using qv::essai::Pki;

namespace {

class TParametresEssai final : public TImplemente<TObjetInterfacable, IPersistanceEmpreinteCertificats> {
public:
    std::vector<uint8_t> Chiffrement;
    void SetEmpreinteCertificatSignature(std::vector<uint8_t>) override {}
    std::vector<uint8_t> GetEmpreinteCertificatSignature() override { return {}; }
    void SetEmpreinteCertificatChiffrement(std::vector<uint8_t> A) override { Chiffrement = std::move(A); }
    std::vector<uint8_t> GetEmpreinteCertificatChiffrement() override { return Chiffrement; }
    void SetPeriodeRotationClesSym(uint32_t) override {}
    uint32_t GetPeriodeRotationClesSym() override { return 31536000; }
    void SetRechiffrementUrgence(bool) override {}
    bool GetRechiffrementUrgence() override { return false; }
};

// Stores and installation keys in a folder of the test's own.
struct TEnvironnement {
    essai::TDossierEssai Dossier;
    TEnvironnement() {
        DefinirDossiersMagasinsCertificats((Dossier.Chemin / "machine").string(), (Dossier.Chemin / "utilisateur").string());
        DefinirDossierSecretsInstallation((Dossier.Chemin / "secrets").string());
    }
    ~TEnvironnement() {
        DefinirDossiersMagasinsCertificats("", "");
        DefinirDossierSecretsInstallation("");
        DefinirRessourcesCertificats({});
        ViderCacheCertificatsEnRessource();
    }
};

} // namespace

TEST(ChiffreurCertificat, UsagesBourragesEtCleAbsente) {
    for (const auto& natif : {Pki().SignatureSeule, Pki().ClientSeul, Pki().SansUsages}) {
        for (auto fabrique : {&CreerChiffreurCertificatPkcs1, &CreerChiffreurCertificatOaep}) {
            try {
                fabrique(CreerCertificat(natif));
                FAIL();
            } catch (const Exception& e) {
                EXPECT_STREQ(e.what(), "Ce certificat n'est pas un certificat de chiffrement.");
            }
        }
    }
    TRef<ICertificat> serveur = CreerCertificat(Pki().Serveur);
    TRef<IChiffreur> pkcs1 = CreerChiffreurCertificatPkcs1(serveur);
    TRef<IChiffreur> oaep = CreerChiffreurCertificatOaep(serveur);
    const std::vector<uint8_t> clair = {1, 2, 3, 4, 5};
    EXPECT_EQ(oaep->Dechiffrer(oaep->Chiffrer(clair)), clair);
    EXPECT_EQ(pkcs1->Dechiffrer(pkcs1->Chiffrer(clair)), clair);
    std::vector<uint8_t> sortie;
    EXPECT_FALSE(oaep->TryDechiffrer(pkcs1->Chiffrer(clair), sortie));
    EXPECT_THROW(oaep->Dechiffrer(pkcs1->Chiffrer(clair)), EExceptionChiffrement);
    // Without the key: encryption works, decryption is refused.
    TRef<IChiffreur> public_ = CreerChiffreurCertificatOaep(ChargerCertificat(Pki().Serveur->Der()));
    EXPECT_FALSE(public_->PermetDechiffrement());
    EXPECT_TRUE(oaep->PermetDechiffrement());
    const std::vector<uint8_t> chiffre = public_->Chiffrer(clair);
    EXPECT_EQ(oaep->Dechiffrer(chiffre), clair);
    try {
        public_->Dechiffrer(chiffre);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Ce chiffreur ne permet pas le déchiffrement.");
    }
}

TEST(CertificatsRessources, CacheParThreadEtNomsDeRessource) {
    TEnvironnement env;
    // This thread's cache may hold loads of earlier tests: start empty and count from here.
    ViderCacheCertificatsEnRessource();
    const auto* avant = TSingletonCacheChargementCertificatsEnRessource::CacheThread();
    const auto n0 = avant ? avant->NombreImports() : 0;
    TRef<ICertificat> serveur = CreerCertificat(Pki().Serveur);
    const std::vector<uint8_t> empreinte = serveur->GetEmpreinte(CAlgoSHA1);
    // A PKCS#12 under the thumbprint of another certificate: found, but holds no such certificate.
    std::vector<uint8_t> autre = CreerCertificat(Pki().ClientSeul)->GetEmpreinte(CAlgoSHA1);
    autre[0] = 0x0A;
    const std::vector<uint8_t> pfx = essai::Pfx(*Pki().Serveur, {}, "mot de passe des ressources");
    DefinirRessourcesCertificats(TPaquetRessources::DepuisOctets(TPaquetRessources::Empaqueter({
        {CGenreRcData, "C" + OctetsVersHexa(empreinte), 0, pfx},
        {CGenreRcData, "C" + OctetsVersHexa(autre), 0, pfx},
        {CGenreRcData, "CER_CERTIFICATPUBEMPLOYE", 0, Pki().SignatureSeule->Der()},
    })));
    EXPECT_EQ(("C" + OctetsVersHexa(autre)).substr(0, 3), "C0A");
    DefinirMotDePassePfxRessources(TypeMotDePasseOffusque::Create("mot de passe des ressources"));

    std::thread([&] {
        // A thread that loaded nothing has nothing to empty.
        ViderCacheCertificatsEnRessource();
        EXPECT_EQ(TSingletonCacheChargementCertificatsEnRessource::CacheThread(), nullptr);
    }).join();

    TRef<ICertificat> a = ChargerCertificatPriveEnRessource(empreinte, oscProcessus, false);
    ASSERT_TRUE(a);
    EXPECT_TRUE(a->AClePrivee());
    EXPECT_EQ(ChargerCertificatPriveEnRessource(empreinte, oscProcessus, false).Get(), a.Get());
    auto* cache = TSingletonCacheChargementCertificatsEnRessource::CacheThread();
    EXPECT_EQ(cache->NombreImports(), n0 + 1);
    ChargerCertificatPriveEnRessource(empreinte, oscOrdinateur, false);
    ChargerCertificatPriveEnRessource(empreinte, oscProcessus, true);
    EXPECT_EQ(cache->NombreImports(), n0 + 3);
    EXPECT_FALSE(ChargerCertificatPriveEnRessource(autre, oscProcessus, false));
    EXPECT_FALSE(ChargerCertificatPriveEnRessource(autre, oscProcessus, false));
    EXPECT_EQ(cache->NombreImports(), n0 + 4);
    TRef<ICertificat> employe = ChargerCertificatPublicEnRessource("CER_CERTIFICATPUBEMPLOYE");
    EXPECT_EQ(employe.Get(), ChargerCertificatPublicEnRessource("CER_CERTIFICATPUBEMPLOYE").Get());
    EXPECT_THROW(ChargerCertificatPublicEnRessource("CERT_INCONNU"), EResNotFound);
    ViderCacheCertificatsEnRessource();
    EXPECT_NE(employe.Get(), ChargerCertificatPublicEnRessource("CER_CERTIFICATPUBEMPLOYE").Get());
    // The wrong password: the import fails and nothing is kept.
    DefinirMotDePassePfxRessources(TypeMotDePasseOffusque::Create("autre"));
    EXPECT_THROW(ChargerCertificatPriveEnRessource(empreinte, oscProcessus, false), Exception);
}

TEST(SecretsInstallation, FaitsUneFoisEtGardesEnMode0600) {
    TEnvironnement env;
    const std::vector<uint8_t> a = SecretInstallation("essai", 48);
    EXPECT_EQ(a.size(), 48u);
    EXPECT_EQ(SecretInstallation("essai", 48), a);
    struct stat s {};
    ASSERT_EQ(stat((env.Dossier.Chemin / "secrets" / "essai").c_str(), &s), 0);
    EXPECT_EQ(s.st_mode & 0777, 0600u);
    ASSERT_EQ(stat((env.Dossier.Chemin / "secrets").c_str(), &s), 0);
    EXPECT_EQ(s.st_mode & 0777, 0700u);
    EXPECT_NE(SecretInstallation("autre", 48), a);
    // Concurrent first uses agree on one secret.
    std::vector<std::vector<uint8_t>> vus(8);
    std::vector<std::thread> threads;
    for (auto& v : vus)
        threads.emplace_back([&v] { v = SecretInstallation("partage", 32); });
    for (auto& t : threads)
        t.join();
    for (const auto& v : vus)
        EXPECT_EQ(v, vus[0]);

    TRef<ICertificat> c = CertificatChiffrementInstallation();
    EXPECT_TRUE(c->AClePrivee());
    EXPECT_EQ(c->GetUsagesCle(), CUsageChiffrementCle | CUsageChiffrementDonnees);
    EXPECT_EQ(CertificatChiffrementInstallation()->GetEmpreinte(CAlgoSHA1), c->GetEmpreinte(CAlgoSHA1));
}

TEST(GestionChiffrementCertificats, CertificatConfigureIntegreEtEmpreinteVide) {
    TEnvironnement env;
    TRef<TParametresEssai> parametres = Creer<TParametresEssai>();
    TRef<IGestionChiffrementAsymCertificatBasNiveauLocal> gestion =
        CreerGestionChiffrementAsymCertificatBasNiveauServeur(parametres, 2);
    const std::vector<uint8_t> donnees = {'c', 'l', 'e', ' ', 'A', 'E', 'S'};
    const std::vector<uint8_t> integre = gestion->GetEmpreinteCertificatRessource();
    ASSERT_EQ(integre.size(), 20u);

    // Without configuration: the installation's certificate.
    std::vector<uint8_t> empreinte;
    std::vector<uint8_t> chiffre = gestion->Chiffrer(donnees, SCC_CertificatConfigure, empreinte);
    EXPECT_EQ(empreinte, integre);
    EXPECT_EQ(gestion->Dechiffrer(chiffre, empreinte), donnees);

    // A configured certificate in the user's store.
    TRef<ICertificat> serveur = CreerCertificat(Pki().Serveur);
    OuvrirMagasinCertificatsSysteme("MY", false)->AjouterCertificat(*serveur);
    parametres->Chiffrement = serveur->GetEmpreinte(CAlgoSHA1);
    chiffre = gestion->Chiffrer(donnees, SCC_CertificatConfigure, empreinte);
    EXPECT_EQ(empreinte, parametres->Chiffrement);
    EXPECT_EQ(gestion->Dechiffrer(chiffre, empreinte), donnees);
    std::vector<uint8_t> clair;
    EXPECT_TRUE(CreerChiffreurCertificatOaep(serveur)->TryDechiffrer(chiffre, clair));
    gestion->Chiffrer(donnees, SCC_ForcerCertificatRessource, empreinte);
    EXPECT_EQ(empreinte, integre);
    EXPECT_EQ(gestion->GetEmpreinteCertificatConfigure(), parametres->Chiffrement);

    // Configured but found nowhere: the installation's certificate.
    parametres->Chiffrement = std::vector<uint8_t>(20, 0x42);
    gestion->Chiffrer(donnees, SCC_CertificatActuel, empreinte);
    EXPECT_EQ(empreinte, integre);
    try {
        gestion->Dechiffrer(chiffre, std::vector<uint8_t>(20, 0x42));
        FAIL();
    } catch (const EExceptionCertificatInconnu& e) {
        EXPECT_STREQ(e.what(), "Certificat introuvable. Vous n'avez pas le droit de déchiffrer ce fichier");
    }

    // The empty thumbprint: the installation's AES key.
    TRef<IChiffreur> aes = CreerChiffreurAES(std::span<const uint8_t>(SecretInstallation("cle-aes-empreinte-vide", 48)).first(32),
                                             std::span<const uint8_t>(SecretInstallation("cle-aes-empreinte-vide", 48)).last(16));
    EXPECT_EQ(gestion->Dechiffrer(aes->Chiffrer(donnees), {}), donnees);

    // The older interface's byte order, both ways.
    const std::vector<uint8_t> capi = ChiffrerCompatibleCapi(*gestion, donnees, SCC_CertificatConfigure, empreinte);
    EXPECT_EQ(DechiffrerCompatibleCapi(*gestion, capi, empreinte), donnees);
    EXPECT_EQ(gestion->GetPeriodeRotationClesSymetriques(), 31536000u);
    EXPECT_EQ(CreerGestionChiffrementAsymCertificatBasNiveauServeur({}, 2)->GetPeriodeRotationClesSymetriques(), 0u);
}

namespace {

class TFournisseurEssai final : public TFournisseurChiffreurAESDepuisRSA {
public:
    int Appels = 0;

protected:
    void RecupererInfosDechiffrementAESRSA(std::span<const uint8_t>, std::span<const uint8_t>,
                                           TRef<IChiffreur>& AChiffreur) override {
        ++Appels;
        AChiffreur = CreerChiffreurAESAleatoire();
    }
    void RecupererInfosDechiffrementAESRSAPourDestinataire(const std::string&, std::span<const uint8_t>,
                                                           TRef<IChiffreur>& AChiffreur) override {
        ++Appels;
        AChiffreur = CreerChiffreurAESAleatoire();
    }
};

} // namespace

TEST(GestionChiffrementCertificats, FournisseurAESDepuisRSAGardeParInformation) {
    TRef<TFournisseurEssai> f = Creer<TFournisseurEssai>();
    TRef<IChiffreur> a, b, c;
    f->GetChiffreurDechiffrement({}, std::vector<uint8_t>{1, 2}, a);
    f->GetChiffreurDechiffrement({}, std::vector<uint8_t>{1, 2}, b);
    EXPECT_EQ(f->Appels, 1);
    EXPECT_EQ(a.Get(), b.Get());
    f->GetChiffreurDechiffrement({}, std::vector<uint8_t>{1, 3}, c);
    EXPECT_EQ(f->Appels, 2);
    f->GetChiffreurDechiffrementPourDestinataire("x", std::vector<uint8_t>{1, 2}, c);
    f->GetChiffreurDechiffrementPourDestinataire("x", std::vector<uint8_t>{1, 2}, c);
    EXPECT_EQ(f->Appels, 4);
}
