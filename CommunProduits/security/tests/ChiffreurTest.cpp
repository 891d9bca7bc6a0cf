#include "CommunProduits/security/Chiffreur.h"

#include "CommunProduits/base/Application.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

using namespace qv;

namespace {

std::vector<uint8_t> Hex(std::string_view AHex) {
    if (AHex.size() % 2)
        throw std::invalid_argument("hex");
    std::vector<uint8_t> r;
    for (size_t i = 0; i < AHex.size(); i += 2)
        r.push_back(static_cast<uint8_t>(std::stoi(std::string(AHex.substr(i, 2)), nullptr, 16)));
    return r;
}

std::vector<uint8_t> Octets(std::string_view ATexte) {
    return std::vector<uint8_t>(ATexte.begin(), ATexte.end());
}

// Puts the process-wide flag back whatever the test does.
struct TRestaurerDefaillance {
    bool Valeur = ChiffrementCngDefaillant();
    ~TRestaurerDefaillance() { DefinirChiffrementCngDefaillant(Valeur); }
};

const std::string CNistClair = "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
                               "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710";
const std::string CNistIv = "000102030405060708090a0b0c0d0e0f";

struct TCasConnu {
    const char* Nom;
    THandleAlgorithme Algorithme;
    std::string Cle, Iv, Clair, Chiffre;
};

// Published CBC vectors (their four blocks, then the padding block) and vectors pinned once with
// `openssl enc -<algo>-cbc -K <cle> -iv <iv> -nosalt` on the same bytes (an empty IV is all zeros).
const std::vector<TCasConnu> CCasConnus = {
    {"AES-128 publié", CAlgoAesCbc, "2b7e151628aed2a6abf7158809cf4f3c", CNistIv, CNistClair,
     "7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b273bed6b8e3c1743b7116e69e22229516"
     "3ff1caa1681fac09120eca307586e1a78cb82807230e1321d3fae00d18cc2012"},
    {"AES-192 publié", CAlgoAesCbc, "8e73b0f7da0e6452c810f32b809079e562f8ead2522c6b7b", CNistIv, CNistClair,
     "4f021db243bc633d7178183a9fa071e8b4d9ada9ad7dedf4e5e738763f69145a571b242012fb7ae07fa9baac3df102e0"
     "08b0e27988598881d920a9e64f5615cd612ccd79224b350935d45dd6a98f8176"},
    {"AES-256 publié", CAlgoAesCbc, "603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4",
     CNistIv, CNistClair,
     "f58c4c04d6e5f1ba779eabfb5f7bfbd69cfc4e967edb808d679f777bc6702c7d39f23369a9d9bacfa530e26304231461"
     "b2eb05e2c39be9fcda6c19078c6a9d1b3f461796d6b0d6b2e0c2a72b4d80e644"},
    {"AES-128 vide sans IV", CAlgoAesCbc, "000102030405060708090a0b0c0d0e0f", "", "",
     "954f64f2e4e86e9eee82d20216684899"},
    {"AES-128 15 octets sans IV", CAlgoAesCbc, "000102030405060708090a0b0c0d0e0f", "",
     "6162636465666768696a6b6c6d6e6f", "176f3f31956cd9d898e7102e6cb2f9dc"},
    {"AES-128 16 octets sans IV", CAlgoAesCbc, "000102030405060708090a0b0c0d0e0f", "",
     "6162636465666768696a6b6c6d6e6f70", "d25363fc721337648a68f34abef3b4052e76b7aa838112317cf0f0d8263fff33"},
    {"AES-256 avec IV", CAlgoAesCbc, "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f",
     "f0e0d0c0b0a090807060504030201000", "426f6e6a6f75722c206d6f6e6465", "72c287d602d764487564183872d2fd72"},
    {"3DES avec IV", CAlgo3DesCbc, "0123456789abcdef23456789abcdef01456789abcdef0123", "1234567890abcdef",
     "4e6f77206973207468652074696d6520666f7220616c6c20",
     "f3c0ff026c023089656fbb169def7edb30ba36075d6f0176c55961ed6a941845"},
    {"3DES vide sans IV", CAlgo3DesCbc, "0123456789abcdef23456789abcdef01456789abcdef0123", "", "",
     "832846b52f9e213d"},
};

TRef<IChiffreur> CreerSelonAlgorithme(const TCasConnu& ACas) {
    const auto cle = Hex(ACas.Cle), iv = Hex(ACas.Iv);
    return ACas.Algorithme == CAlgoAesCbc ? CreerChiffreurAES(cle, iv) : CreerChiffreur3DES(cle, iv);
}

TEST(Chiffreur, ReponsesConnuesDansLesDeuxSens) {
    for (const TCasConnu& c : CCasConnus) {
        SCOPED_TRACE(c.Nom);
        TRef<IChiffreur> chiffreur = CreerSelonAlgorithme(c);
        EXPECT_EQ(chiffreur->Chiffrer(Hex(c.Clair)), Hex(c.Chiffre));
        EXPECT_EQ(chiffreur->Dechiffrer(Hex(c.Chiffre)), Hex(c.Clair));
        // The IV is restored between calls: the same input gives the same output again.
        EXPECT_EQ(chiffreur->Chiffrer(Hex(c.Clair)), Hex(c.Chiffre));
        EXPECT_TRUE(chiffreur->VerifierChiffrement(Hex(c.Clair), Hex(c.Chiffre)));
    }
}

// Without IV both forms give the same bytes as the pinned vectors.
TEST(Chiffreur, FormeSansIvIdentiqueALaFormeAvecIv) {
    for (const TCasConnu& c : CCasConnus) {
        if (!c.Iv.empty())
            continue;
        SCOPED_TRACE(c.Nom);
        const int32_t bloc = c.Algorithme == CAlgoAesCbc ? 16 : 8;
        TRef<IChiffreur> capi = Creer<TChiffreurSymetriqueCapi>(c.Algorithme, Hex(c.Cle), bloc);
        TRef<IChiffreur> cng =
            Creer<TChiffreurSymetriqueCng>(c.Algorithme, Hex(c.Cle), std::vector<uint8_t>{}, bloc);
        EXPECT_EQ(capi->Chiffrer(Hex(c.Clair)), Hex(c.Chiffre));
        EXPECT_EQ(cng->Chiffrer(Hex(c.Clair)), Hex(c.Chiffre));
        EXPECT_EQ(capi->Dechiffrer(cng->Chiffrer(Hex(c.Clair))), Hex(c.Clair));
    }
}

TEST(Chiffreur, TaillesDeSortiePkcs7) {
    const auto cle = Hex("000102030405060708090a0b0c0d0e0f");
    TRef<IChiffreur> aes = CreerChiffreurAES(cle);
    TRef<IChiffreur> des = CreerChiffreur3DES(Hex("0123456789abcdef23456789abcdef01456789abcdef0123"));
    struct {
        size_t Entree, SortieAes, Sortie3Des;
    } const cas[] = {{0, 16, 8},   {1, 16, 8},   {7, 16, 8},   {8, 16, 16},
                     {15, 16, 16}, {16, 32, 24}, {17, 32, 24}, {1000, 1008, 1008}};
    for (const auto& c : cas) {
        SCOPED_TRACE(c.Entree);
        std::vector<uint8_t> clair(c.Entree);
        for (size_t i = 0; i < clair.size(); ++i)
            clair[i] = static_cast<uint8_t>(i * 7 + 3);
        const auto chiffreAes = aes->Chiffrer(clair);
        const auto chiffre3Des = des->Chiffrer(clair);
        EXPECT_EQ(chiffreAes.size(), c.SortieAes);
        EXPECT_EQ(chiffre3Des.size(), c.Sortie3Des);
        EXPECT_EQ(aes->Dechiffrer(chiffreAes), clair);
        EXPECT_EQ(des->Dechiffrer(chiffre3Des), clair);
        EXPECT_EQ(aes->DechiffrerTampon(chiffreAes.data(), chiffreAes.size()), clair);
    }
}

void AttendreEchecChiffrement(const std::function<void()>& AAction) {
    try {
        AAction();
        ADD_FAILURE() << "no exception";
    } catch (const EExceptionChiffrement& e) {
        EXPECT_STREQ(e.what(), "Échec de l'opération de chiffrement");
    }
}

TEST(Chiffreur, DechiffrementRefuseLesDonneesInvalides) {
    const auto cle = Hex("000102030405060708090a0b0c0d0e0f");
    TRef<IChiffreur> chiffreur = CreerChiffreurAES(cle);
    const auto chiffre = chiffreur->Chiffrer(Octets("un texte de trente-deux octets!!"));
    auto abime = chiffre;
    abime.back() ^= 0x01;
    struct {
        const char* Nom;
        std::vector<uint8_t> Donnees;
    } const cas[] = {
        {"vide", {}},
        {"pas un nombre entier de blocs", std::vector<uint8_t>(chiffre.begin(), chiffre.end() - 1)},
        {"dernier bloc abîmé", abime},
        // Blocks encrypted without padding whose last bytes are not a valid padding.
        {"remplissage 0", Hex("a78ff68ffa9c5e9cefb9d572c7e98a46")},
        {"remplissage plus long qu'un bloc", Hex("0b49ef78cc56fed51032f5318fe028f6")},
        {"octets de remplissage différents", Hex("10b9c1e26f9a7d56e5790101411432a4")},
        {"autre clé", CreerChiffreurAES(Hex("0f0e0d0c0b0a09080706050403020100"))->Chiffrer(Octets("abc"))},
        {"autre IV",
         CreerChiffreurAES(cle, Hex("0f0e0d0c0b0a09080706050403020100"))->Chiffrer(Octets("abc"))},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.Nom);
        std::vector<uint8_t> resultat = {1, 2, 3};
        EXPECT_FALSE(chiffreur->TryDechiffrer(c.Donnees, resultat));
        EXPECT_TRUE(resultat.empty());
        AttendreEchecChiffrement([&] { chiffreur->Dechiffrer(c.Donnees); });
        AttendreEchecChiffrement([&] { chiffreur->DechiffrerTampon(c.Donnees.data(), c.Donnees.size()); });
        EXPECT_FALSE(chiffreur->VerifierChiffrement(Octets("abc"), c.Donnees));
        AttendreEchecChiffrement([&] { chiffreur->ControlerChiffrement(Octets("abc"), c.Donnees); });
    }
    // A hand-made valid padding of three bytes is taken off.
    EXPECT_EQ(chiffreur->Dechiffrer(Hex("ff2f118fc7e94d87e017a94e42704232")), Octets("abcdefghijklm"));
}

TEST(Chiffreur, VerificationComparePremierAPremierOctet) {
    TRef<IChiffreur> chiffreur = CreerChiffreurAES(Hex("000102030405060708090a0b0c0d0e0f"));
    const auto chiffre = chiffreur->Chiffrer(Octets("abcdef"));
    EXPECT_TRUE(chiffreur->VerifierChiffrement(Octets("abcdef"), chiffre));
    EXPECT_NO_THROW(chiffreur->ControlerChiffrement(Octets("abcdef"), chiffre));
    for (const char* autre : {"abcdeg", "abcde", "abcdefg", ""}) {
        SCOPED_TRACE(autre);
        EXPECT_FALSE(chiffreur->VerifierChiffrement(Octets(autre), chiffre));
        AttendreEchecChiffrement([&] { chiffreur->ControlerChiffrement(Octets(autre), chiffre); });
    }
}

TEST(Chiffreur, IvDeMauvaiseLongueurRefuse) {
    const auto cle16 = Hex("000102030405060708090a0b0c0d0e0f");
    const auto cle24 = Hex("0123456789abcdef23456789abcdef01456789abcdef0123");
    AttendreEchecChiffrement([&] { CreerChiffreurAES(cle16, std::vector<uint8_t>(12)); });
    AttendreEchecChiffrement([&] { CreerChiffreurAES(cle16, std::vector<uint8_t>(17)); });
    AttendreEchecChiffrement([&] { CreerChiffreurAES(cle16, std::vector<uint8_t>(8)); });
    AttendreEchecChiffrement([&] { CreerChiffreur3DES(cle24, std::vector<uint8_t>(16)); });
}

TEST(Chiffreur, CleDeMauvaiseLongueurRefusee) {
    // The form with IV refuses through the library: an internal error naming the failed call.
    struct {
        THandleAlgorithme Algorithme;
        size_t Taille;
        int32_t Bloc;
    } const cas[] = {{CAlgoAesCbc, 0, 16},
                     {CAlgoAesCbc, 20, 16},
                     {CAlgoAesCbc, 33, 16},
                     {CAlgo3DesCbc, 16, 8},
                     {CAlgo3DesCbc, 32, 8}};
    for (const auto& c : cas) {
        SCOPED_TRACE(c.Taille);
        const std::vector<uint8_t> cle(c.Taille, 0x42);
        try {
            CreerChiffreurSymetrique(c.Algorithme, cle, {}, c.Bloc);
            ADD_FAILURE() << "no exception";
        } catch (const EExceptionChiffrement&) {
            ADD_FAILURE() << "an internal error is not a failed encryption";
        } catch (const Exception& e) {
            EXPECT_EQ(std::string(e.what()).rfind("Erreur interne (EVP_CipherInit_ex2, 0x", 0), 0u)
                << e.what();
        }
        // The form without IV knows its key lengths itself.
        AttendreEchecChiffrement([&] { Creer<TChiffreurSymetriqueCapi>(c.Algorithme, cle, c.Bloc); });
    }
    AttendreEchecChiffrement(
        [&] { Creer<TChiffreurSymetriqueCapi>(CAlgoSHA256, std::vector<uint8_t>(16), 16); });
}

TEST(Chiffreur, AlgorithmeInconnu) {
    try {
        CreerChiffreurSymetrique(0x61, std::vector<uint8_t>(16), {}, 16);
        ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Le pseudo-handle cryptographique 61 n'est pas géré sur ce système");
    }
}

TEST(Chiffreur, FabriqueChoisitLaFormeSelonDefaillanceEtIv) {
    TRestaurerDefaillance restaurer;
    const auto cle = Hex("000102030405060708090a0b0c0d0e0f");
    const auto iv = Hex("f0e0d0c0b0a090807060504030201000");
    struct {
        bool Defaillant;
        bool AvecIv;
        bool SansIvAttendu;
    } const cas[] = {{false, false, false}, {false, true, false}, {true, false, true}, {true, true, false}};
    for (const auto& c : cas) {
        SCOPED_TRACE(testing::Message() << c.Defaillant << c.AvecIv);
        DefinirChiffrementCngDefaillant(c.Defaillant);
        TRef<IChiffreur> chiffreur =
            CreerChiffreurAES(cle, c.AvecIv ? std::span<const uint8_t>(iv) : std::span<const uint8_t>());
        auto* objet = dynamic_cast<TChiffreurSymetriqueCapi*>(chiffreur.Get());
        EXPECT_EQ(objet != nullptr, c.SansIvAttendu);
        EXPECT_EQ(dynamic_cast<TChiffreurSymetriqueCng*>(chiffreur.Get()) != nullptr, !c.SansIvAttendu);
        EXPECT_EQ(chiffreur->Chiffrer(std::vector<uint8_t>{}),
                  c.AvecIv ? CreerChiffreurAES(cle, iv)->Chiffrer(std::vector<uint8_t>{})
                           : Hex("954f64f2e4e86e9eee82d20216684899"));
    }
}

TEST(Chiffreur, TestDeDemarrage) {
    TRestaurerDefaillance restaurer;
    DefinirChiffrementCngDefaillant(true);
    TesterChiffrementCng();
    EXPECT_FALSE(ChiffrementCngDefaillant());
}

TEST(Chiffreur, TestDeDemarrageDansLesInitialisationsDifferees) {
    TRestaurerDefaillance restaurer;
    DefinirChiffrementCngDefaillant(true);
    EnregistrerTestChiffrementCng();
    TInitialisationsDifferees::Executer();
    EXPECT_FALSE(ChiffrementCngDefaillant());
}

// The key is the first 32 bytes and the IV the last 16 bytes of the SHA-384 of the secret's UTF-8
// bytes; pinned with `openssl dgst -sha384` and `openssl enc -aes-256-cbc` on "abc".
TEST(Chiffreur, ChiffreurDepuisSecret) {
    struct {
        const char* Secret;
        const char* ChiffreDeAbc;
    } const cas[] = {{"secret", "4af4de8cbd092c1f6e05cc4f8d177697"},
                     {"", "074949656b2812134da1052232ffbd9f"},
                     {"clé", "cdcd2925ac0196cec541ece1a551bb24"}};
    for (const auto& c : cas) {
        SCOPED_TRACE(c.Secret);
        EXPECT_EQ(CreerChiffreurAESDepuisSecret(c.Secret)->Chiffrer(Octets("abc")), Hex(c.ChiffreDeAbc));
        EXPECT_EQ(CreerChiffreurAESDepuisOctets(Octets(c.Secret))->Dechiffrer(Hex(c.ChiffreDeAbc)),
                  Octets("abc"));
        const auto chiffre = CreerChiffreurAESDepuisSecret(c.Secret)->Chiffrer(Octets("message"));
        EXPECT_EQ(CreerChiffreurAESDepuisSecret(c.Secret)->Dechiffrer(chiffre), Octets("message"));
    }
    std::vector<uint8_t> resultat;
    EXPECT_FALSE(CreerChiffreurAESDepuisSecret("secret")->TryDechiffrer(
        Hex("cdcd2925ac0196cec541ece1a551bb24"), resultat));
}

TEST(Chiffreur, ChiffreurAleatoire) {
    TRef<IChiffreur> a = CreerChiffreurAESAleatoire();
    TRef<IChiffreur> b = CreerChiffreurAESAleatoire();
    const auto clair = Octets("même texte");
    const auto chiffreA = a->Chiffrer(clair);
    EXPECT_EQ(chiffreA.size(), 16u);
    EXPECT_NE(chiffreA, b->Chiffrer(clair));
    EXPECT_EQ(a->Dechiffrer(chiffreA), clair);
    EXPECT_EQ(a->Chiffrer(clair), chiffreA);
    std::vector<uint8_t> resultat;
    EXPECT_FALSE(b->VerifierChiffrement(clair, chiffreA));
}

TEST(Chiffreur, OctetsAleatoires) {
    EXPECT_TRUE(GenererOctetsAleatoires(0).empty());
    const auto a = GenererOctetsAleatoires(32), b = GenererOctetsAleatoires(32);
    EXPECT_EQ(a.size(), 32u);
    EXPECT_NE(a, b);
    uint8_t tampon[16] = {};
    RemplirOctetsAleatoires(tampon, sizeof tampon);
    EXPECT_NE(std::vector<uint8_t>(tampon, tampon + 16), std::vector<uint8_t>(16, 0));
    RemplirOctetsAleatoires(nullptr, 0);
}

TEST(Chiffreur, Empreintes) {
    EXPECT_EQ(Hacher(CAlgoSHA384, Octets("abc")), Hex("cb00753f45a35e8bb5a03d699ac65007272c32ab0eded1631a8b60"
                                                      "5a43ff5bed8086072ba1e7cc2358baeca134c825a7"));
    EXPECT_EQ(Hacher(CAlgoSHA256, {}),
              Hex("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"));
    EXPECT_EQ(Hacher(CAlgoMD5, {}).size(), 16u);
    EXPECT_EQ(Hacher(CAlgoSHA1, Octets("abc")), Hex("a9993e364706816aba3e25717850c26c9cd0d89d"));
    EXPECT_THROW(Hacher(CAlgoAesCbc, Octets("abc")), Exception);
}

// A cipher that cannot decrypt: the shared operations refuse with the general exception.
class TChiffreurSansDechiffrement : public TChiffreur {
public:
    std::vector<uint8_t> ChiffrerTampon(const void*, size_t) override { return {1}; }
    bool PermetDechiffrement() override { return false; }
    bool TryDechiffrerTampon(const void*, size_t, std::vector<uint8_t>& AResultat) override {
        AResultat = {9};
        return true;
    }
};

TEST(Chiffreur, ChiffreurSansDechiffrement) {
    TRef<IChiffreur> chiffreur = Creer<TChiffreurSansDechiffrement>();
    for (int i = 0; i < 2; ++i) {
        try {
            if (i == 0)
                chiffreur->Dechiffrer(std::vector<uint8_t>{1});
            else
                chiffreur->DechiffrerTampon("x", 1);
            ADD_FAILURE() << "no exception";
        } catch (const EExceptionChiffrement&) {
            ADD_FAILURE() << "general exception expected";
        } catch (const Exception& e) {
            EXPECT_STREQ(e.what(), "Ce chiffreur ne permet pas le déchiffrement.");
        }
    }
    EXPECT_TRUE(Supports<IChiffreur>(chiffreur.Get()));
}

} // namespace
