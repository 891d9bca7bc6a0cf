// The generated files of the web client: the translations of a space's scripts and the login
// pictures read from the background package.
#include "web-server/project/FichiersVirtuelsProjetHttp.h"

#include "ClientEssai.h"

#include "CommunProduits/base/DictionnaireExtensions.h"
#include "CommunProduits/base/ValeursSimples.h"
#include "web-server/project/ProtectionCRC.h"

#include <gtest/gtest.h>


using namespace qv;

namespace {

TBlocTraductionRacineHttp Catalogue() {
    TBlocTraductionRacineHttp b;
    b.Ajouter("Outils", "titre", "Outils \"partagés\"");
    b.Ajouter("principal", "bonjour", "Bonjour");
    b.Ajouter("autre", "cache", "jamais servi");
    return b;
}

std::string Tag(const std::string& ATexte) {
    return TProtectionCRCFichierRessource::CalculerCRC32Protege(TMethodesMathematique::Crc32_Old(ATexte));
}

TEST(FichierVirtuelTraductions, TextesDesScriptsDeLEspace) {
    int constructions = 0;
    const auto f = Creer<TImplFichierVirtuelTraductions>(
        [&] {
            ++constructions;
            return Catalogue();
        },
        true);
    EXPECT_EQ(f->GetNom(), "traductions.js");
    EXPECT_TRUE(f->EstActif());
    const auto scripts = TypeEnsemble<std::string>::CreerDepuisValeurs({"outils", "principal", "differe"});
    const std::string attendu =
        "module.exports = {\"langue\":\"fr\",\"textes\":{\"outils\":{\"titre\":\"Outils \\\"partagés\\\"\"},"
        "\"principal\":{\"bonjour\":\"Bonjour\"}}};";
    EXPECT_EQ(f->GetContenu(7, "essai", scripts), attendu);
    EXPECT_EQ(f->GetCRC(7, "essai", scripts), Tag(attendu));
    // Kept while the cache is on, per space; forgotten when the server stops.
    EXPECT_EQ(constructions, 1);
    EXPECT_EQ(f->GetContenu(8, "autre", TypeEnsemble<std::string>::CreerDepuisValeurs({"autre"})),
              "module.exports = {\"langue\":\"fr\",\"textes\":{\"autre\":{\"cache\":\"jamais servi\"}}};");
    EXPECT_EQ(constructions, 2);
    f->ViderCache();
    EXPECT_EQ(f->GetCRC(7, "essai", scripts), Tag(attendu));
    EXPECT_EQ(constructions, 3);
}

TEST(FichierVirtuelTraductions, SansCacheOuSansCatalogue) {
    int constructions = 0;
    const auto f = Creer<TImplFichierVirtuelTraductions>(
        [&] {
            ++constructions;
            return Catalogue();
        },
        false);
    const auto scripts = TypeEnsemble<std::string>::CreerDepuisValeurs({"principal"});
    f->GetContenu(7, "essai", scripts);
    f->GetContenu(7, "essai", scripts);
    EXPECT_EQ(constructions, 2) << "without cache, edited texts show at once";

    const auto inactif = Creer<TImplFichierVirtuelTraductions>(TFonctionCreationBlocTraduction(), true);
    EXPECT_FALSE(inactif->EstActif());
    EXPECT_EQ(inactif->GetContenu(7, "essai", scripts), "");
    EXPECT_EQ(inactif->GetCRC(7, "essai", scripts), "");
    inactif->ViderCache();
}

class FichierVirtuelImagesConnexion : public ::testing::Test {
protected:
    TRef<essai::TFondsEcranEssai> Service = Creer<essai::TFondsEcranEssai>();
    essai::TEnregistrementFondsEcran Enregistrement{Service};
};

TEST_F(FichierVirtuelImagesConnexion, CorpsDeLaFonctionDuClient) {
    const auto f = Creer<TImplFichierVirtuelImagesConnexion>();
    EXPECT_EQ(f->GetNom(), "imagesconnexion.js");
    EXPECT_TRUE(f->EstActif());
    const TypeEnsemble<std::string> aucun;

    // Absent from the package: nothing, and no tag.
    EXPECT_EQ(f->GetContenu(7, "essai", aucun), "");
    EXPECT_EQ(f->GetCRC(7, "essai", aucun), "");
    EXPECT_EQ(Service->Demandes.at(0), "objetimagesconnexion");

    const std::string attendu =
        "module.exports.imagesConnexion = function (lObjetImageConnexion) {\r\nlObjetImageConnexion.n = 1;\r\n}";
    for (const char* stocke : {"lObjetImageConnexion.n = 1;", "\xEF\xBB\xBFlObjetImageConnexion.n = 1;"}) {
        Service->Entrees["objetimagesconnexion"] = {stocke, "application/javascript"};
        EXPECT_EQ(f->GetContenu(7, "essai", aucun), attendu);
        EXPECT_EQ(f->GetCRC(7, "essai", aucun), Tag(attendu));
    }
    // Read at each request: a new package shows at once.
    Service->Entrees["objetimagesconnexion"] = {"x();", "application/javascript"};
    EXPECT_NE(f->GetCRC(7, "essai", aucun), Tag(attendu));
    f->ViderCache();
}

TEST(FichierVirtuelImagesConnexionSansService, ErreurDuDictionnaire) {
    try {
        Creer<TImplFichierVirtuelImagesConnexion>();
        FAIL() << "created without the background service";
    } catch (const EExtensionNonSupportee_GraveNePasIgnorer& e) {
        EXPECT_EQ(std::string(e.what()).rfind("Extension non recensée ", 0), 0u) << e.what();
    }
}

} // namespace
