#include "CommunProduits/security/FluxSecurise.h"

#include "CommunProduits/base/Chaines.h"
#include "CommunProduits/security/tests/GestionCertificatEssai.h"
#include "platform/boucle/Horloge.h"
#include "platform/compression/Zlib.h"

#include <gtest/gtest.h>

#include <ctime>
#include <fstream>

using namespace qv;
using essai::TGestionCertificatEssai;
using essai::TOctetsEssai;

namespace {

std::vector<uint8_t> Contenu(size_t ATaille) {
    std::vector<uint8_t> r(ATaille);
    uint32_t x = 12345;
    for (size_t i = 0; i < ATaille; ++i) {
        x = x * 1103515245 + 12345;
        // Half text-like, half noise: both compression paths get real work.
        r[i] = i % 2 ? static_cast<uint8_t>('a' + i % 7) : static_cast<uint8_t>(x >> 24);
    }
    return r;
}

std::vector<uint8_t> Ecrire(TFluxSecuriseChiffrement& AEcrivain, std::span<const uint8_t> AClair, bool ACompression) {
    TFluxMemoire source(AClair), sortie;
    source.SetPosition(static_cast<int64_t>(AClair.size())); // the writer reads from 0 whatever the position
    AEcrivain.ChiffrerDansStream(sortie, source, ACompression);
    return sortie.Copier();
}

std::vector<uint8_t> Lire(TFluxSecuriseDechiffrement& ALecteur, std::span<const uint8_t> AFlux) {
    std::unique_ptr<TFluxMemoire> r = ALecteur.DechiffrerOctets(AFlux);
    EXPECT_EQ(r->GetPosition(), 0);
    return r->Copier();
}

std::string MessageLecture(TFluxSecuriseDechiffrement& ALecteur, std::span<const uint8_t> AFlux) {
    try {
        ALecteur.DechiffrerOctets(AFlux);
    } catch (const Exception& e) {
        return std::string(e.NomClasse()) + ": " + e.what();
    }
    return "pas d'exception";
}

uint32_t U32(std::span<const uint8_t> o, size_t p) {
    return o[p] | o[p + 1] << 8 | o[p + 2] << 16 | static_cast<uint32_t>(o[p + 3]) << 24;
}

// A version-1 stream made by hand: thumbprint text, wrapped key, flag, content, SHA-256 in hex.
std::vector<uint8_t> FluxV1(TGestionCertificatEssai& AGestion, std::span<const uint8_t> AClair, bool ACompression,
                            bool ABlocMd5Faux = false) {
    const std::vector<uint8_t> cle = Contenu(16), iv = std::vector<uint8_t>(16, 0x5a);
    std::vector<uint8_t> bloc(cle);
    bloc.insert(bloc.end(), iv.begin(), iv.end());
    std::vector<uint8_t> md5 = HacherMD5(bloc);
    if (ABlocMd5Faux)
        md5[3] ^= 1;
    bloc.insert(bloc.end(), md5.begin(), md5.end());
    std::vector<uint8_t> empreinte;
    const std::vector<uint8_t> cleChiffree = ChiffrerCompatibleCapi(AGestion, bloc, SCC_CertificatConfigure, empreinte);
    std::vector<uint8_t> clair(AClair.begin(), AClair.end());
    if (ACompression) {
        EXPECT_EQ(plateforme::DeflaterZlib(AClair, 15, 6, 8, 0, clair), plateforme::TypeResultatZlib::Succes);
    }
    TOctetsEssai f;
    f.U32(1).Texte(OctetsVersHexa(empreinte)).Long(cleChiffree);
    f.O.push_back(ACompression);
    f.Long(essai::AesOpenSsl(true, cle, iv, clair)).Texte(OctetsVersHexa(HacherSHA256(AClair), false));
    return f.O;
}

} // namespace

// The written layout read field by field, the content decrypted with OpenSSL from the key block.
TEST(FluxSecurise, AllerRetourEtDispositionDesChamps) {
    TRef<TGestionCertificatEssai> gestion = Creer<TGestionCertificatEssai>();
    for (bool capi : {false, true})
        for (bool compression : {false, true})
            for (size_t taille : {size_t{0}, size_t{5}, size_t{300000}}) {
                SCOPED_TRACE(testing::Message() << capi << compression << taille);
                const std::vector<uint8_t> clair = Contenu(taille);
                TFluxSecuriseChiffrement ecrivain(gestion, SCC_CertificatConfigure, capi, nullptr);
                // The writer's clock: time() reads a coarser one, which may still be in the previous second.
                const int64_t avant = plateforme::HorlogeUtcMillisecondes();
                const std::vector<uint8_t> f = Ecrire(ecrivain, clair, compression);
                const int64_t apres = plateforme::HorlogeUtcMillisecondes();
                TFluxSecuriseDechiffrementCertificat lecteur(gestion, capi, nullptr, 2);
                EXPECT_EQ(Lire(lecteur, f), clair);

                ASSERT_EQ(std::string(f.begin(), f.begin() + 4), "FSFB");
                EXPECT_EQ(U32(f, 4), 2u);
                EXPECT_EQ(std::vector<uint8_t>(f.begin() + 8, f.begin() + 40), HacherSHA256(clair));
                EXPECT_EQ(std::vector<uint8_t>(f.begin() + 40, f.begin() + 56), HacherMD5(clair));
                EXPECT_EQ(f[56], compression ? 1 : 0);
                uint64_t tailleLue = U32(f, 57) | uint64_t{U32(f, 61)} << 32;
                EXPECT_EQ(tailleLue, taille);
                const uint64_t ms = U32(f, 65) | uint64_t{U32(f, 69)} << 32;
                EXPECT_GE(ms, static_cast<uint64_t>(avant) + 11644473600000u);
                EXPECT_LE(ms, static_cast<uint64_t>(apres) + 11644473600000u);
                ASSERT_EQ(U32(f, 73), 40u);
                EXPECT_EQ(std::string(f.begin() + 77, f.begin() + 117), OctetsVersHexa(gestion->Empreinte));
                size_t p = 117;
                const std::vector<uint8_t> empreinteCle(f.begin() + p, f.begin() + p + 32);
                p += 32;
                const size_t lCle = U32(f, p);
                std::vector<uint8_t> cleChiffree(f.begin() + p + 4, f.begin() + p + 4 + lCle);
                p += 4 + lCle;
                EXPECT_EQ(empreinteCle, HacherSHA256(cleChiffree));
                if (capi)
                    std::reverse(cleChiffree.begin(), cleChiffree.end());
                const std::vector<uint8_t> bloc = gestion->Oaep->Dechiffrer(cleChiffree);
                ASSERT_EQ(bloc.size(), 48u);
                EXPECT_EQ(std::vector<uint8_t>(bloc.begin() + 32, bloc.end()),
                          HacherMD5(std::span<const uint8_t>(bloc).first(32)));
                const size_t lContenu = U32(f, p);
                ASSERT_EQ(p + 4 + lContenu, f.size());
                const std::span<const uint8_t> b(bloc);
                std::vector<uint8_t> dechiffre = essai::AesOpenSsl(
                    false, b.first(16), b.subspan(16, 16), std::span<const uint8_t>(f).subspan(p + 4));
                if (compression) {
                    std::vector<uint8_t> inflate;
                    ASSERT_EQ(plateforme::InflaterZlib(dechiffre, 15, 1024, 1 << 24, inflate),
                              plateforme::TypeResultatZlib::Succes);
                    dechiffre = inflate;
                }
                EXPECT_EQ(dechiffre, clair);
            }
}

TEST(FluxSecurise, LectureDUneVersion1FaiteALaMain) {
    TRef<TGestionCertificatEssai> gestion = Creer<TGestionCertificatEssai>();
    for (bool compression : {false, true}) {
        const std::vector<uint8_t> clair = Contenu(70000);
        const std::vector<uint8_t> v1 = FluxV1(*gestion, clair, compression);
        TFluxSecuriseDechiffrementCertificat lecteur(gestion, true, nullptr, 1);
        EXPECT_EQ(Lire(lecteur, v1), clair);
        TFluxSecuriseDechiffrementCertificat exigeant(gestion, true, nullptr, 2);
        EXPECT_EQ(MessageLecture(exigeant, v1),
                  "EFormatException: La version 1 est insuffisante : la version 2 minimum est attendue");
        // The SHA-256 at the end guards the content.
        std::vector<uint8_t> abime = v1;
        abime[abime.size() - 1] = abime.back() == '0' ? '1' : '0';
        EXPECT_EQ(MessageLecture(lecteur, abime), "EExceptionChiffrement: Déchiffrement contenu erroné");
    }
    TFluxSecuriseDechiffrementCertificat lecteur(gestion, true, nullptr, 1);
    EXPECT_EQ(MessageLecture(lecteur, FluxV1(*gestion, Contenu(10), false, true)),
              "EExceptionChiffrement: Contrôle bloc RSA erroné");
}

TEST(FluxSecurise, EntetesVersionsEtTroncatures) {
    TRef<TGestionCertificatEssai> gestion = Creer<TGestionCertificatEssai>();
    TFluxSecuriseChiffrement ecrivain(gestion, SCC_CertificatConfigure, false, nullptr);
    const std::vector<uint8_t> bon = Ecrire(ecrivain, Contenu(100), true);
    const struct {
        std::vector<uint8_t> Flux;
        int32_t Minimum;
        const char* Attendu;
    } cas[] = {
        {TOctetsEssai().U32(7).U32(2).O, 1, "EFormatException: L'en-tête ne correspond pas à un format de fichier connu"},
        {TOctetsEssai().U32(0x42465346).U32(3).O, 1, "EFormatException: FluxSecurise en version 3 inconnu"},
        {TOctetsEssai().U32(0x42465346).U32(2).O, 3,
         "EFormatException: La version 2 est insuffisante : la version 3 minimum est attendue"},
        {TOctetsEssai().U32(0x42465346).U32(1).O, 2,
         "EFormatException: La version 1 est insuffisante : la version 2 minimum est attendue"},
        {{0x46, 0x53}, 1, "EFormatException: L'en-tête ne correspond pas à un format de fichier connu"},
        {std::vector<uint8_t>(bon.begin(), bon.end() - 1), 1,
         "EFormatException: L'en-tête ne correspond pas à un format de fichier connu"},
        {std::vector<uint8_t>(bon.begin(), bon.begin() + 60), 1,
         "EFormatException: L'en-tête ne correspond pas à un format de fichier connu"},
    };
    for (const auto& c : cas) {
        TFluxSecuriseDechiffrementCertificat lecteur(gestion, false, nullptr, c.Minimum);
        EXPECT_EQ(MessageLecture(lecteur, c.Flux), c.Attendu);
    }
    TFluxSecuriseDechiffrementCertificat lecteur(gestion, false, nullptr, 2);
    EXPECT_EQ(Lire(lecteur, {}).size(), 0u);
}

TEST(FluxSecurise, ContenuOuTailleAlteres) {
    TRef<TGestionCertificatEssai> gestion = Creer<TGestionCertificatEssai>();
    TFluxSecuriseChiffrement ecrivain(gestion, SCC_CertificatConfigure, false, nullptr);
    for (bool compression : {false, true}) {
        const std::vector<uint8_t> bon = Ecrire(ecrivain, Contenu(5000), compression);
        for (size_t decalage : {size_t{1}, size_t{20}, size_t{100}}) {
            std::vector<uint8_t> f = bon;
            f[f.size() - decalage] ^= 0x40;
            TFluxSecuriseDechiffrementCertificat lecteur(gestion, false, nullptr, 2);
            const std::string m = MessageLecture(lecteur, f);
            EXPECT_TRUE(m == "EExceptionChiffrement: Échec de l'opération de chiffrement" ||
                        m == "EExceptionChiffrement: Déchiffrement contenu erroné")
                << m;
        }
        std::vector<uint8_t> f = bon;
        f[57] ^= 1; // the clear size
        TFluxSecuriseDechiffrementCertificat lecteur(gestion, false, nullptr, 2);
        EXPECT_EQ(MessageLecture(lecteur, f), "EExceptionChiffrement: Déchiffrement contenu erroné");
    }
}

TEST(FluxSecurise, InformationsSansCle) {
    TRef<TGestionCertificatEssai> gestion = Creer<TGestionCertificatEssai>();
    essai::TDossierEssai dossier;
    const std::vector<uint8_t> clair = Contenu(1234);
    TFluxSecuriseChiffrement ecrivain(gestion, SCC_CertificatConfigure, true, nullptr);
    TFluxMemoire source(clair);
    const std::string chemin = (dossier.Chemin / "a/b/c.bin").string();
    ecrivain.ChiffrerDansFichier(chemin, source, true);

    TFluxSecuriseDechiffrementCertificat lecteur(gestion, true, nullptr, 2);
    int64_t taille = 0;
    std::vector<uint8_t> md5;
    TDateTime date = 0;
    ASSERT_TRUE(lecteur.TryGetInformationsDepuisFichier(chemin, taille, md5, date));
    EXPECT_EQ(taille, 1234);
    EXPECT_EQ(md5, HacherMD5(clair));
    // The local time of writing, against the C library's local time.
    const std::time_t maintenant = std::time(nullptr);
    std::tm local{};
    localtime_r(&maintenant, &local);
    const TDateTime attendu = EncoderDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday) +
                              (local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec) / 86400.0;
    EXPECT_NEAR(date, attendu, 120.0 / 86400);
    EXPECT_EQ(gestion->Dechiffrements, 0);
    EXPECT_EQ(lecteur.DechiffrerDepuisFichier(chemin)->Copier(), clair);
    // A time of writing out of any calendar is damage.
    TFluxMemoire memoire;
    ecrivain.ChiffrerDansStream(memoire, source, false);
    std::vector<uint8_t> horsLimites = memoire.Copier();
    horsLimites[72] = 0x80;
    EXPECT_FALSE(lecteur.TryGetInformationsOctets(horsLimites, taille, md5, date));

    const std::string v1 = (dossier.Chemin / "v1").string(), autre = (dossier.Chemin / "autre").string();
    std::ofstream(v1, std::ios::binary).write(reinterpret_cast<const char*>(FluxV1(*gestion, clair, false).data()),
                                              static_cast<std::streamsize>(FluxV1(*gestion, clair, false).size()));
    std::ofstream(autre) << "ceci n'est pas un flux";
    for (const std::string& c : {v1, autre, (dossier.Chemin / "absent").string()}) {
        md5 = {1};
        EXPECT_FALSE(lecteur.TryGetInformationsDepuisFichier(c, taille, md5, date)) << c;
        EXPECT_TRUE(md5.empty());
    }
}

TEST(FluxSecurise, EcritureEchoueeNeLaissePasDeFichier) {
    TRef<TGestionCertificatEssai> gestion = Creer<TGestionCertificatEssai>();
    essai::TDossierEssai dossier;
    TFluxSecuriseChiffrement ecrivain(gestion, SCC_CertificatConfigure, false, nullptr);
    TFluxMemoire source(Contenu(10));
    // A folder where the file should go: the write fails and the folder stays.
    std::filesystem::create_directories(dossier.Chemin / "occupe");
    EXPECT_ANY_THROW(ecrivain.ChiffrerDansFichier((dossier.Chemin / "occupe").string(), source, false));
    EXPECT_TRUE(std::filesystem::is_directory(dossier.Chemin / "occupe"));
    // A file in the way of the folders.
    std::ofstream(dossier.Chemin / "fichier") << "x";
    EXPECT_ANY_THROW(ecrivain.ChiffrerDansFichier((dossier.Chemin / "fichier/f.bin").string(), source, false));
    EXPECT_EQ(std::filesystem::file_size(dossier.Chemin / "fichier"), 1u);
}

// One writer, one wrapped key; one shared cache, one unwrap.
TEST(FluxSecurise, CleParEcrivainEtCachePartage) {
    TRef<TGestionCertificatEssai> gestion = Creer<TGestionCertificatEssai>();
    TFluxSecuriseChiffrement ecrivain(gestion, SCC_CertificatConfigure, false, nullptr);
    const std::vector<uint8_t> a = Ecrire(ecrivain, Contenu(50), false), b = Ecrire(ecrivain, Contenu(900), true);
    EXPECT_EQ(std::vector<uint8_t>(a.begin() + 117, a.begin() + 149), std::vector<uint8_t>(b.begin() + 117, b.begin() + 149));
    TCacheChiffreur cache;
    TFluxSecuriseDechiffrementCertificat l1(gestion, false, &cache, 2), l2(gestion, false, &cache, 2);
    EXPECT_EQ(Lire(l1, a), Contenu(50));
    EXPECT_EQ(Lire(l2, b), Contenu(900));
    EXPECT_EQ(gestion->Dechiffrements, 1);
    // A writer given a cache fills it: its own streams read back with no unwrap.
    TCacheChiffreur cacheEcrivain;
    TFluxSecuriseChiffrement ecrivain2(gestion, SCC_CertificatConfigure, false, &cacheEcrivain);
    const std::vector<uint8_t> c = Ecrire(ecrivain2, Contenu(10), false);
    TFluxSecuriseDechiffrementCertificat l3(gestion, false, &cacheEcrivain, 2);
    EXPECT_EQ(Lire(l3, c), Contenu(10));
    EXPECT_EQ(gestion->Dechiffrements, 1);
}

TEST(FluxSecurise, CacheEvinceLeMoinsRecemmentUtilise) {
    TCacheChiffreur cache;
    auto cle = [](uint8_t i) { return std::vector<uint8_t>(32, i); };
    std::vector<TRef<IChiffreur>> chiffreurs;
    for (uint8_t i = 0; i < 11; ++i)
        chiffreurs.push_back(CreerChiffreurAES(std::vector<uint8_t>(16, i)));
    for (uint8_t i = 0; i < 10; ++i)
        cache.AjouterChiffreur(cle(i), chiffreurs[i]);
    TRef<IChiffreur> trouve;
    ASSERT_TRUE(cache.TryGetChiffreur(cle(0), trouve)); // 1 is now the oldest
    EXPECT_EQ(trouve.Get(), chiffreurs[0].Get());
    cache.AjouterChiffreur(cle(10), chiffreurs[10]);
    EXPECT_FALSE(cache.TryGetChiffreur(cle(1), trouve));
    for (uint8_t i : {0, 2, 9, 10}) {
        ASSERT_TRUE(cache.TryGetChiffreur(cle(i), trouve)) << int(i);
        EXPECT_EQ(trouve.Get(), chiffreurs[i].Get());
    }
}
