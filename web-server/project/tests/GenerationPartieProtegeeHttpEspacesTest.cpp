#include "web-server/project/GenerationPartieProtegeeHttpEspaces.h"

#include "CommunProduits/base/Chaines.h"
#include "platform/systeme/tests/DossierTemporaireEssai.h"

#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

using namespace qv;

namespace {

class GenerationEspaces : public ::testing::Test {
protected:
    TRef<TGenerationPartieProtegeeHttpEspaces> G = Creer<TGenerationPartieProtegeeHttpEspaces>();
};

TEST_F(GenerationEspaces, EnumerationDeLaDemiJournee) {
    EXPECT_EQ(G->Generer("C:\\src\\espace\\TypeDemiJournee.tsx"),
              "/** @enum */\r\nenum TypeDemiJournee {\r\n  Matin = 0,\r\n  ApresMidi = 1\r\n}\r\nexport {TypeDemiJournee};\r\n");
    EXPECT_EQ(G->Generer("C:\\src\\MyTypeDemiJournee.tsx"), "") << "the separator must come just before the name";
    EXPECT_EQ(G->Generer("TypeDemiJournee.tsx"), "") << "no separator at all";
}

TEST_F(GenerationEspaces, EcrivainsGeneriques) {
    EXPECT_EQ(GenererEnumTS<TypeGenreMiniature>(true, "Tailles", "Miniature"),
              "/**\r\n * Tailles\r\n * @enum\r\n */\r\nenum Miniature {\r\n  GM_100 = 'GM_100',\r\n  GM_200 = 'GM_200',\r\n"
              "  GM_300 = 'GM_300',\r\n  GM_400 = 'GM_400',\r\n  GM_500 = 'GM_500',\r\n  GM_600 = 'GM_600'\r\n}\r\n"
              "export {Miniature};\r\n");
    EXPECT_EQ(GenererEnumTS(InfoType<int32_t>()), "") << "not an enumeration";
    EXPECT_EQ(GenererMapScss<TypeDemiJournee>(false), "$TypeDemiJournee: (\r\n  Matin: 0,\r\n  ApresMidi: 1,\r\n);\r\n");
}

TEST_F(GenerationEspaces, CarteScssDesSectionsQuelleQueSoitLaCasse) {
    const std::string t = G->Generer("C:\\src\\notifs\\objetcentralenotifications.SCSS");
    ASSERT_EQ(t.rfind("$TypeSectionsIdentifiant: (\r\n  secSecurite: \"secSecurite\",\r\n  secAdministration: ", 0), 0u) << t;
    EXPECT_TRUE(t.ends_with("  secEmploiDuTemps: \"secEmploiDuTemps\",\r\n);\r\n")) << t;
}

TEST_F(GenerationEspaces, TexteDuCoeurSeulPourSesFichiers) {
    TRef<TGenerationPartieProtegeeHttp> coeur = Creer<TGenerationPartieProtegeeHttp>();
    const std::string attendu = coeur->Generer("C:\\src\\TypeEtatUpload.tsx");
    ASSERT_FALSE(attendu.empty());
    EXPECT_EQ(G->Generer("C:\\src\\TypeEtatUpload.tsx"), attendu);
    EXPECT_EQ(G->Generer("C:\\src\\Inconnu.tsx"), "");
}

TEST_F(GenerationEspaces, ConstantesFixes) {
    const std::string json = G->Generer("C:\\src\\TypesRequeteJSON.tsx");
    EXPECT_EQ(json.rfind("enum ConstantesJSON {\r\n  Signature = 'Signature',\r\n", 0), 0u);
    EXPECT_NE(json.find("  fichiersBase64 = 'fichiers'\r\n}\r\nexport {ConstantesJSON};\r\n\r\n// pour requete upload file\r\n"),
              std::string::npos);
    EXPECT_TRUE(json.ends_with("  recupererInfosConnexion = 'RecupererInfosConnexion'\r\n}\r\nexport {ConstantesIdRequetesAjaxCP};\r\n"));
    EXPECT_EQ(G->Generer("x\\BaliseTexte.tsx"), "export const C_DebutBalise = '<<';\r\nexport const C_FinBalise = '>>';");
    EXPECT_EQ(G->Generer("x\\InterfaceEditionListeQCM.js"), "const C_TailleMaxImportXmlQCM = 52428800;");
    EXPECT_TRUE(G->Generer("x\\Enumere_Acces.tsx").ends_with("  HttpAcces_ConnexionCookie = 5\r\n}\r\nexport {TypeHttpAcces};\r\n"));
}

TEST_F(GenerationEspaces, EnumerationsDesAutresCouches) {
    // Without the enumeration of the other layer the file is left alone rather than cut short (the
    // registry lives as long as the process: a repeated run finds them registered).
    if (!ChercherEnumerationPartieProtegee("TypeCommandeSecurisationCompteHttp")) {
        EXPECT_EQ(G->Generer("x\\TypeSecurisationCompte.tsx"), "");
    }
    if (!ChercherEnumerationPartieProtegee("TypeGenreICal")) {
        EXPECT_EQ(G->Generer("x\\TypeGenreICal.tsx"), "");
    }
    EnregistrerEnumerationPartieProtegee({"TypeCommandeSecurisationCompteHttp", {"CSC_A", "CSC_B"}});
    EnregistrerEnumerationPartieProtegee({"TypeGenreICal", {"gic_Cours"}});
    EXPECT_EQ(G->Generer("x\\TypeGenreICal.tsx"), "/** @enum */\r\nenum TypeGenreICal {\r\n  gic_Cours = 0\r\n}\r\nexport {TypeGenreICal};\r\n");
    const std::string t = G->Generer("x\\TypeSecurisationCompte.tsx");
    EXPECT_EQ(t.rfind("/** @enum */\r\nenum TypeCommandeSecurisationCompteHttp {\r\n  CSC_A = 0,\r\n  CSC_B = 1\r\n}\r\n"
                      "export {TypeCommandeSecurisationCompteHttp};\r\n\r\n/** @enum */\r\nenum TypeActionIHMSecurisationCompte {",
                      0),
              0u)
        << t;
    EXPECT_NE(t.find("export {TypeGenreSourceConnexion};\r\n\r\nexport const C_MaxPinRetry = 3;\r\n"), std::string::npos) << t;
    EXPECT_TRUE(t.ends_with("export const C_PinFixeLength = 4;\r\nexport const C_LibelleAppareilMaxLength = 30;\r\n")) << t;
}

// The public half of a fresh RSA key of ABits bits.
TypeClePubliqueRSAClient ClePublique(int ABits) {
    EVP_PKEY* cle = EVP_RSA_gen(static_cast<unsigned>(ABits));
    BIGNUM* n = nullptr;
    EVP_PKEY_get_bn_param(cle, "n", &n);
    TypeClePubliqueRSAClient r;
    r.Modulo.resize(static_cast<size_t>(ABits / 8));
    BN_bn2binpad(n, r.Modulo.data(), static_cast<int>(r.Modulo.size()));
    BN_free(n);
    EVP_PKEY_free(cle);
    return r;
}

TEST_F(GenerationEspaces, ClesPubliquesRSA) {
    EXPECT_EQ(G->Generer("x\\ObjetCryptageRSA.tsx"), "") << "no key configured";
    const TypeClePubliqueRSAClient c2048 = ClePublique(2048), c1024 = ClePublique(1024);
    TRef<TGenerationPartieProtegeeHttpEspaces> g = Creer<TGenerationPartieProtegeeHttpEspaces>(c2048, c1024);
    const std::string t = g->Generer("x\\ObjetCryptageRSA.tsx");
    const std::string m2048 = OctetsVersHexa(c2048.Modulo, true), m1024 = OctetsVersHexa(c1024.Modulo, true);
    ASSERT_EQ(m2048.size(), 512u);
    ASSERT_EQ(m1024.size(), 256u);
    EXPECT_EQ(t, "const c_rsaPub_modulo_2048 = '" + m2048 + "';\r\nconst c_rsaPub_exposant_2048 = '" +
                     std::string(507, '0') + "10001';\r\nconst c_rsaPub_modulo_1024 = '" + m1024 +
                     "';\r\nconst c_rsaPub_exposant_1024 = '" + std::string(251, '0') + "10001';");
}

TEST_F(GenerationEspaces, BlocReecritDansLaSource) {
    essai::TDossierTemporaire d("partieprotegee");
    const std::string chemin = d / "TypeDemiJournee.tsx";
    essai::EcrireFichier(chemin, "// en-tête\r\n");
    G->MettreAJourFichier(chemin);
    std::ifstream f(chemin, std::ios::binary);
    const std::string texte((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    EXPECT_NE(texte.find("enum TypeDemiJournee {\r\n  Matin = 0,\r\n  ApresMidi = 1\r\n}\r\n"), std::string::npos) << texte;
    EXPECT_NE(texte.find("// en-tête"), std::string::npos);
}

} // namespace
