#include "CommunProduits/security/JetonsEtIdentifiants.h"

#include "CommunProduits/security/CertificatsRessources.h"
#include "CommunProduits/security/tests/PkiEssai.h"

#include <gtest/gtest.h>

using namespace qv;

namespace {

class JetonCalendrier : public testing::Test {
protected:
    essai::TDossierEssai Dossier;
    void SetUp() override { DefinirDossierSecretsInstallation((Dossier.Chemin / "secrets").string()); }
    void TearDown() override { DefinirDossierSecretsInstallation(""); }

    static std::string Erreur(std::string_view AJeton) {
        uint8_t v1 = 0, v2 = 0;
        std::string t1, t2;
        try {
            DechiffrerJetonCalendrier(AJeton, v1, v2, t1, t2);
        } catch (const Exception& e) {
            return std::string(e.NomClasse()) + ": " + e.what();
        }
        return "lu";
    }
};

} // namespace

TEST_F(JetonCalendrier, AllerRetour) {
    const struct {
        uint8_t V1, V2;
        std::string T1, T2;
    } cas[] = {
        {1, 2, "un texte", ""},
        {0, 255, "", "agenda de l'équipe ◌ salle 3"},
        {17, 0, "Noël", "漢字"},
    };
    for (const auto& c : cas) {
        const std::string jeton = ChiffrerJetonCalendrier(c.V1, c.V2, c.T1, c.T2);
        EXPECT_EQ(jeton.find_first_not_of("0123456789ABCDEF"), std::string::npos);
        EXPECT_EQ(jeton, ChiffrerJetonCalendrier(c.V1, c.V2, c.T1, c.T2));
        uint8_t v1 = 9, v2 = 9;
        std::string t1 = "x", t2 = "x";
        DechiffrerJetonCalendrier(jeton, v1, v2, t1, t2);
        EXPECT_EQ(v1, c.V1);
        EXPECT_EQ(v2, c.V2);
        EXPECT_EQ(t1, c.T1);
        EXPECT_EQ(t2, c.T2);
    }
    EXPECT_NE(ChiffrerJetonCalendrier(1, 2, "a", ""), ChiffrerJetonCalendrier(1, 3, "a", ""));
}

// Any changed digit, a dropped seal or foreign text is refused, never read as other values.
TEST_F(JetonCalendrier, JetonsModifiesRefuses) {
    const std::string jeton = ChiffrerJetonCalendrier(3, 4, "calendrier", "public");
    const std::string invalide = "EExceptionChiffrement: Jeton de calendrier invalide";
    for (size_t i = 0; i < jeton.size(); ++i) {
        std::string modifie = jeton;
        modifie[i] = modifie[i] == '0' ? '1' : '0';
        EXPECT_EQ(Erreur(modifie), invalide) << i;
    }
    EXPECT_EQ(Erreur(jeton.substr(0, jeton.size() - 32)), invalide);
    EXPECT_EQ(Erreur(""), invalide);
    EXPECT_EQ(Erreur("0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF"), invalide);
    EXPECT_EQ(Erreur(jeton + "G0"), "EConvertError: Valeur héxadécimale incorrecte");
}

TEST(ChiffreursIdentifiants, DerivesDesIdentifiants) {
    const TypeMotDePasseOffusque mdp = TypeMotDePasseOffusque::Create("S3cret!");
    const std::vector<uint8_t> clair = {1, 2, 3, 4, 5, 6, 7};
    auto memeChiffreur = [&](IChiffreur& A, IChiffreur& B) { return A.Chiffrer(clair) == B.Chiffrer(clair); };

    // Case ignored by the login's options: one cipher for both spellings.
    TRef<IChiffreur> minuscules = CreerChiffreurLogin(TypeLoginOffusque::Create("dupont"), mdp);
    TRef<IChiffreur> majuscules = CreerChiffreurLogin(TypeLoginOffusque::Create("DuPont"), mdp);
    EXPECT_TRUE(memeChiffreur(*minuscules, *majuscules));
    EXPECT_EQ(majuscules->Dechiffrer(minuscules->Chiffrer(clair)), clair);
    EXPECT_TRUE(memeChiffreur(*minuscules, *CreerChiffreurIdentifiants("DUPONT", TCompareOptions{coIgnoreCase}, mdp)));
    // Case counted: different ciphers.
    EXPECT_FALSE(memeChiffreur(*CreerChiffreurIdentifiants("dupont", TCompareOptions{}, mdp),
                               *CreerChiffreurIdentifiants("Dupont", TCompareOptions{}, mdp)));
    // Another password, or the login and password run together, give other ciphers.
    EXPECT_FALSE(memeChiffreur(*minuscules,
                               *CreerChiffreurLogin(TypeLoginOffusque::Create("dupont"),
                                                    TypeMotDePasseOffusque::Create("S3cret?"))));
    EXPECT_FALSE(memeChiffreur(*CreerChiffreurIdentifiants("ab", TCompareOptions{}, TypeMotDePasseOffusque::Create("c")),
                               *CreerChiffreurIdentifiants("a", TCompareOptions{}, TypeMotDePasseOffusque::Create("bc"))));
    // The password alone: the secret is the clear password.
    EXPECT_TRUE(memeChiffreur(*CreerChiffreurMotDePasse(mdp), *CreerChiffreurAESDepuisSecret("S3cret!")));
    EXPECT_THROW(CreerChiffreurMotDePasse(TypeMotDePasseOffusque{}), Exception);
}
