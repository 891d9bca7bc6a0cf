#include "web-server/core/ErreursRequeteHttp.h"

#include <gtest/gtest.h>

using namespace qv;

TEST(ErreursRequeteHttp, OrdinauxDuContratAvecLeClient) {
    EXPECT_EQ(TypeHttpDateTime, 7);
    EXPECT_STREQ(CNomsTypeHttpVariable[TypeHttpFontStyles_Inutilise], "TypeHttpFontStyles_Inutilise");
    EXPECT_STREQ(CNomsTypeHttpVariable[TypeHttpHtmlSafe], "TypeHttpHtmlSafe");
    EXPECT_EQ(TypeHttpHtmlSafe, 27);
    EXPECT_EQ(HttpErreurRequete_PageExpiree_10, 17);
    EXPECT_EQ(HttpErreurRequete_MaxAuth, 23);
    EXPECT_STREQ(CNomsTypeHttpErreurRequete[HttpErreurRequete_CryptageDovidizode], "HttpErreurRequete_CryptageDovidizode");
    EXPECT_STREQ(CNomsTypeHttpAcces[HttpAcces_ConnexionCookie], "HttpAcces_ConnexionCookie");
    EXPECT_STREQ(CNomsTypeEtatUpload[TEU_EnCours], "TEU_EnCours");
    EXPECT_EQ(sizeof(TypeHttpVariable), 1u);
}

TEST(ErreursRequeteHttp, ErreurEnChaine) {
    EXPECT_EQ(ErreurRequeteEnChaine(HttpErreurRequete_Aucune), "");
    EXPECT_EQ(ErreurRequeteEnChaine(HttpErreurRequete_MaxAuth), "HttpErreurRequete_MaxAuth");
    EXPECT_EQ(ErreurRequeteEnChaine(HttpErreurRequete_PageExpiree_1), "HttpErreurRequete_PageExpiree_1");
}

TEST(ErreursRequeteHttp, SaisieAsynchroneParNom) {
    EXPECT_EQ(SaisieBEEAsyncDepuisNom("hsba_CreerCompte"), hsba_CreerCompte);
    EXPECT_EQ(SaisieBEEAsyncDepuisNom("hsba_VerifierCodeValidation"), hsba_VerifierCodeValidation);
    EXPECT_EQ(SaisieBEEAsyncDepuisNom("hsba_creercompte"), std::nullopt);
    EXPECT_EQ(SaisieBEEAsyncDepuisNom(""), std::nullopt);
}

TEST(ErreursRequeteHttp, DeclencherLeveLaClasseAppelee) {
    try {
        EExceptionSecuriteHttpExpiration::Declencher("partie");
        FAIL();
    } catch (const EExceptionSecuriteHttpExpiration& e) {
        EXPECT_EQ(e.Message(), "partie");
        EXPECT_STREQ(e.NomClasse(), "EExceptionSecuriteHttpExpiration");
    }
    // Caught by its ancestors too, as the generic handler does.
    EXPECT_THROW(EExceptionRequeteHttpAvecMessageSansLog::Declencher("m"), EExceptionRequeteHttpAvecMessage);
    EXPECT_THROW(EExceptionSecuriteHttp::Declencher("m"), EExceptionRequeteHttp);
    EXPECT_THROW(EAnnulationSaisieHttp::Declencher("m"), EExceptionSaisieHttp);
    try {
        EExceptionRequeteHttp::Declencher("m");
    } catch (const EExceptionSecuriteHttp&) {
        FAIL() << "the base class is not a security exception";
    } catch (const EExceptionRequeteHttp& e) {
        EXPECT_STREQ(e.NomClasse(), "EExceptionRequeteHttp");
    }
    TJetonBEEHttp jeton(42, "a@b.fr");
    EXPECT_EQ(jeton.FJeton, 42u);
    EXPECT_EQ(jeton.FAdresse, "a@b.fr");
}
