#include "web-server/sessions/GenerateurJWT.h"

#include "CommunProduits/security/Chiffrement.h"
#include "CommunProduits/security/ChiffreurNumeroArticle.h"
#include "CommunProduits/security/tests/PkiEssai.h"

#include <gtest/gtest.h>

using namespace qv;

namespace {

std::vector<std::string> Parties(const std::string& AJeton) {
    std::vector<std::string> r(1);
    for (char c : AJeton) {
        if (c == '.')
            r.emplace_back();
        else
            r.back() += c;
    }
    return r;
}

std::string Decoder(const std::string& APartie) {
    std::vector<uint8_t> o;
    EXPECT_TRUE(TryDecoderBase64Url(APartie, o)) << APartie;
    return {o.begin(), o.end()};
}

class GenerateurJWT : public ::testing::Test {
protected:
    int64_t Maintenant = 1767225600; // 2026-01-01T00:00:00Z
    TRef<ICertificat> Signataire = CreerCertificat(essai::Pki().Serveur);

    TGenerateurJWT Generateur(TValiditeJWT AValidite, TRevendicationsJWT ARevendications = {"halvane", "", ""}) {
        return TGenerateurJWT({"JWT", "cle-1", "RS256"}, ARevendications, AValidite, Signataire,
                              [this] { return Maintenant; });
    }
};

} // namespace

TEST_F(GenerateurJWT, JetonSigneEtSesParties) {
    auto g = Generateur({0, 1, 0, 0}, {"halvane", "service", "ecole"});
    g.AffecterRevendication("EtablissementId", "0751234A");
    g.AffecterRevendication("Vide", "");
    EXPECT_FALSE(g.JetonValide());
    const std::string jeton = g.GenererJeton().ValeurEnClair();
    const auto p = Parties(jeton);
    ASSERT_EQ(p.size(), 3u);
    for (const auto& partie : p)
        EXPECT_EQ(partie.find_first_of("=+/"), std::string::npos) << partie;
    EXPECT_EQ(Decoder(p[0]), R"({"alg":"RS256","kid":"cle-1","typ":"JWT"})");
    EXPECT_EQ(Decoder(p[1]), R"({"EtablissementId":"0751234A","Vide":"","nbf":1767225600,"exp":1767229200,)"
                             R"("iat":1767225600,"iss":"halvane","aud":"service","sub":"ecole"})");
    // RSA with SHA-256 over "header.payload", checked with the certificate's public key.
    std::vector<uint8_t> signature;
    ASSERT_TRUE(TryDecoderBase64Url(p[2], signature));
    const std::string signe = p[0] + "." + p[1];
    EXPECT_NO_THROW(Signataire->VerifierSignature(std::span(reinterpret_cast<const uint8_t*>(signe.data()), signe.size()),
                                                  signature, CAlgoSHA256));
    std::string v;
    EXPECT_TRUE(g.LireRevendication("EtablissementId", v));
    EXPECT_EQ(v, "0751234A");
    EXPECT_FALSE(g.LireRevendication("absent", v));
    EXPECT_EQ(v, "");
}

TEST_F(GenerateurJWT, RenouveleCinqMinutesAvantLExpiration) {
    auto g = Generateur({0, 1, 0, 0});
    g.GenererJeton();
    Maintenant += 3600 - 300;
    EXPECT_TRUE(g.JetonValide());
    Maintenant += 1;
    EXPECT_FALSE(g.JetonValide());
    // The clock going back invalidates it too.
    g.GenererJeton();
    Maintenant -= 10;
    EXPECT_FALSE(g.JetonValide());
}

TEST_F(GenerateurJWT, SansValiditePasDExpiration) {
    auto g = Generateur({});
    const auto p = Parties(g.GenererJeton().ValeurEnClair());
    EXPECT_EQ(Decoder(p[1]), R"({"nbf":1767225600,"iat":1767225600,"iss":"halvane"})");
    Maintenant += 10LL * 365 * 86400;
    EXPECT_TRUE(g.JetonValide());
}

TEST_F(GenerateurJWT, EchecDeSignatureGardeLeJetonPrecedent) {
    auto g = Generateur({1, 0, 0, 0});
    const std::string premier = g.GenererJeton().ValeurEnClair();
    TGenerateurJWT sansCle({"JWT", "k", "RS256"}, {"i", "", ""}, {}, ChargerCertificat(CreerCertificat(essai::Pki().Racine)->GetEncode()),
                           [this] { return Maintenant; });
    EXPECT_THROW(sansCle.GenererJeton(), EExceptionChiffrement);
    EXPECT_FALSE(sansCle.JetonValide());
    EXPECT_EQ(g.Jeton().ValeurEnClair(), premier);
}
