#include "CommunProduits/security/Hachage.h"

#include "CommunProduits/base/Chaines.h"
#include "CommunProduits/base/Offuscation.h"

#include <gtest/gtest.h>

#include <openssl/sha.h>

#include <string>

using namespace qv;

namespace {

std::vector<uint8_t> Octets(std::string_view ATexte) {
    return std::vector<uint8_t>(ATexte.begin(), ATexte.end());
}

// A stream that claims more bytes than it holds.
class TFluxTronque final : public TFlux {
public:
    explicit TFluxTronque(std::vector<uint8_t> AOctets, int64_t ATailleAnnoncee)
        : FMemoire(std::move(AOctets)), FTailleAnnoncee(ATailleAnnoncee) {}
    size_t Lire(void* ABuffer, size_t ACompte) override { return FMemoire.Lire(ABuffer, ACompte); }
    size_t Ecrire(const void* ABuffer, size_t ACompte) override { return FMemoire.Ecrire(ABuffer, ACompte); }
    int64_t GetPosition() const override { return FMemoire.GetPosition(); }
    void SetPosition(int64_t APosition) override { FMemoire.SetPosition(APosition); }
    int64_t GetTaille() const override { return FTailleAnnoncee; }
    void SetTaille(int64_t ATaille) override { FMemoire.SetTaille(ATaille); }

private:
    TFluxMemoire FMemoire;
    int64_t FTailleAnnoncee;
};

} // namespace

// A stream over more than one read chunk gives OpenSSL's one-shot digest of the same bytes, from
// its first byte whatever the position, which comes back afterwards.
TEST(Hachage, HacherFluxCouvreToutLeFluxEtRendLaPosition) {
    std::vector<uint8_t> contenu(1024 * 1024 + 1234);
    for (size_t i = 0; i < contenu.size(); ++i)
        contenu[i] = static_cast<uint8_t>(i * 31 + (i >> 11));
    TFluxMemoire flux(contenu);
    flux.SetPosition(777);
    std::vector<uint8_t> attendu(SHA256_DIGEST_LENGTH);
    SHA256(contenu.data(), contenu.size(), attendu.data());
    EXPECT_EQ(HacherFlux(CAlgoSHA256, flux), attendu);
    EXPECT_EQ(flux.GetPosition(), 777);
    EXPECT_EQ(HacherFlux(CAlgoMD5, flux), HacherMD5(contenu));

    TFluxMemoire vide;
    EXPECT_EQ(OctetsVersHexa(HacherFlux(CAlgoSHA256, vide), false),
              "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

TEST(Hachage, HacherFluxEchecs) {
    TFluxTronque tronque(Octets("abcdef"), 10);
    tronque.SetPosition(2);
    try {
        HacherFlux(CAlgoSHA256, tronque);
        FAIL();
    } catch (const EReadError& e) {
        EXPECT_STREQ(e.what(), SErreurLectureFlux);
    }
    EXPECT_EQ(tronque.GetPosition(), 2);

    TFluxMemoire flux(Octets("abc"));
    try {
        HacherFlux(CAlgo3DesCbc, flux);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Le pseudo-handle cryptographique 141 n'est pas géré sur ce système");
    }
}

TEST(Hachage, EmpreintesConnues) {
    const auto abc = Octets("abc");
    EXPECT_EQ(OctetsVersHexa(HacherSHA256(abc), false),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(HacherSHA256(abc.data(), abc.size()), HacherSHA256(abc));
    EXPECT_EQ(OctetsVersHexa(HacherSHA256({}), false),
              "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(OctetsVersHexa(HacherMD5(abc), false), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(OctetsVersHexa(HacherMD5({}), false), "d41d8cd98f00b204e9800998ecf8427e");
}

TEST(Hachage, OctetsIdentiques) {
    struct TCas {
        std::vector<uint8_t> A, B;
        bool Attendu;
    };
    const TCas cas[] = {
        {{}, {}, true},
        {{1, 2, 3}, {1, 2, 3}, true},
        {{1, 2, 3}, {1, 2}, false},
        {{1, 2}, {1, 2, 3}, false},
        {{1, 2, 3}, {1, 2, 4}, false},
        {{0}, {}, false},
    };
    for (const TCas& c : cas)
        EXPECT_EQ(OctetsIdentiques(c.A, c.B), c.Attendu)
            << OctetsVersHexa(c.A) << " / " << OctetsVersHexa(c.B);
}

TEST(Hachage, EmpreintesConnuesDeChaqueAlgorithme) {
    struct TCas {
        THandleAlgorithme Algorithme;
        int32_t Taille;
        const char* Vide;
        const char* Abc;
    };
    const TCas cas[] = {
        {CAlgoMD5, 16, "d41d8cd98f00b204e9800998ecf8427e", "900150983cd24fb0d6963f7d28e17f72"},
        {CAlgoSHA1, 20, "da39a3ee5e6b4b0d3255bfef95601890afd80709", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {CAlgoSHA256, 32, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855",
         "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {CAlgoSHA384, 48,
         "38b060a751ac96384cd9327eb1b1e36a21fdb71114be07434c0cc7bf63f6e1da274edebfe76f65fbd51ad2f14898b95b",
         "cb00753f45a35e8bb5a03d699ac65007272c32ab0eded1631a8b605a43ff5bed8086072ba1e7cc2358baeca134c825a7"},
    };
    for (const TCas& c : cas) {
        EXPECT_EQ(TailleEmpreinteHachage(c.Algorithme), c.Taille);
        EXPECT_EQ(OctetsVersHexa(HacherChaine(c.Algorithme, ""), false), c.Vide);
        EXPECT_EQ(OctetsVersHexa(HacherChaine(c.Algorithme, "abc"), false), c.Abc);
        TFluxMemoire flux(Octets("abc"));
        EXPECT_EQ(OctetsVersHexa(HacherFlux(c.Algorithme, flux), false), c.Abc);
    }
    EXPECT_EQ(OctetsVersHexa(HacherChaineSHA1("abc"), false), "a9993e364706816aba3e25717850c26c9cd0d89d");
    EXPECT_EQ(OctetsVersHexa(HacherTamponMD5("abc", 3), false), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(OctetsVersHexa(HacherTamponSHA256("abc", 3), false),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // UTF-8 bytes, not one byte per letter.
    EXPECT_EQ(OctetsVersHexa(HacherChaineSHA256("é"), false),
              "4a99557e4033c3539de2eb65472017cad5f9557f7a0625a09f1c3f6e2ba69c4c");
    EXPECT_EQ(OctetsVersHexa(HacherChaineSHA256("e"), false),
              "3f79bb7b435b05321651daefd374cdc681dc06faa65e374e38337b88ca046dea");
    try {
        TailleEmpreinteHachage(0x61);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Le pseudo-handle cryptographique 61 n'est pas géré sur ce système");
    }
    EXPECT_EQ(ResoudrePseudoHandleBCrypt(CAlgoSHA256), CAlgoSHA256);
}

namespace {

// A stream that is not a memory stream and notes the size of every read.
class TFluxNotant final : public TFlux {
public:
    explicit TFluxNotant(std::vector<uint8_t> AOctets) : FMemoire(std::move(AOctets)) {}
    size_t Lire(void* ABuffer, size_t ACompte) override {
        Lectures.push_back(ACompte);
        return FMemoire.Lire(ABuffer, ACompte);
    }
    size_t Ecrire(const void* ABuffer, size_t ACompte) override { return FMemoire.Ecrire(ABuffer, ACompte); }
    int64_t GetPosition() const override { return FMemoire.GetPosition(); }
    void SetPosition(int64_t APosition) override { FMemoire.SetPosition(APosition); }
    int64_t GetTaille() const override { return FMemoire.GetTaille(); }
    void SetTaille(int64_t ATaille) override { FMemoire.SetTaille(ATaille); }
    std::vector<size_t> Lectures;

private:
    TFluxMemoire FMemoire;
};

} // namespace

TEST(Hachage, FluxLuParMorceauxDe16Kio) {
    std::vector<uint8_t> octets(40000);
    for (size_t i = 0; i < octets.size(); ++i)
        octets[i] = static_cast<uint8_t>(i * 7);
    TFluxNotant flux(octets);
    flux.SetPosition(12345);
    EXPECT_EQ(HacherFluxSHA256(flux), HacherSHA256(octets));
    EXPECT_EQ(flux.Lectures, (std::vector<size_t>{16384, 16384, 7232}));
    EXPECT_EQ(flux.GetPosition(), 12345);
    // A memory stream is hashed in place, whatever its position.
    TFluxMemoire memoire(octets);
    memoire.SetPosition(5);
    EXPECT_EQ(HacherFluxMD5(memoire), HacherMD5(octets));
    EXPECT_EQ(memoire.GetPosition(), 5);
}

TEST(Hachage, Base64DeTexteEtBase64Url) {
    EXPECT_EQ(EncoderBase64(std::string_view("Père:mot")), "UMOocmU6bW90");
    EXPECT_EQ(EncoderBase64(std::string_view("")), "");
    struct TCas {
        std::vector<uint8_t> Octets;
        const char* Attendu;
    };
    const TCas cas[] = {
        {{}, ""}, {{0}, "AA"}, {{0xfb, 0xff}, "-_8"}, {{0xfb, 0xef, 0xbe}, "----"}, {{0xff, 0xff, 0xff}, "____"},
        {Octets("abcd"), "YWJjZA"},
    };
    for (const TCas& c : cas)
        EXPECT_EQ(EncoderBase64Url(c.Octets), c.Attendu);
    // A long input is written on one line.
    EXPECT_EQ(EncoderBase64Url(std::vector<uint8_t>(300, 0xfb)).find_first_of("+/=\r\n"), std::string::npos);
}
