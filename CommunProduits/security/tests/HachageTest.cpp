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
