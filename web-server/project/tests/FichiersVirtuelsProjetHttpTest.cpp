// The generated files of the web client: the translations of a space's scripts and the login
// pictures read from the background package.
#include "web-server/project/FichiersVirtuelsProjetHttp.h"

#include "ClientEssai.h"

#include "CommunProduits/base/DictionnaireExtensions.h"
#include "CommunProduits/base/Exceptions.h"
#include "CommunProduits/base/ValeursSimples.h"
#include "web-server/project/ProtectionCRC.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include <unistd.h>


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

namespace {

std::string LireFichierTS(const std::filesystem::path& AChemin) {
    std::ifstream f(AChemin, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

} // namespace

TEST(DeclarationsTraductionsTS, PartieProtegeeEcriteSeulementQuandElleChange) {
    const std::filesystem::path dossier =
        std::filesystem::temp_directory_path() / ("traductions-ts-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dossier / "src");
    const std::filesystem::path fichier = dossier / "src" / "textareamax.tsx";
    std::ofstream(fichier, std::ios::binary) << "export function f() {}\r\n";

    TImplFichierVirtuelTraductions traductions(
        [] {
            TBlocTraductionRacineHttp b;
            b.Ajouter("TextareaMax", "XCaracteresMax_D", "%d caractères maximum");
            b.Ajouter("TextareaMax", "SaisieVocale.NoSpeech", "Aucune parole détectée");
            b.Ajouter("Absent", "Cle", "texte");
            return b;
        },
        false);
    TypeListe<std::string> liste;
    liste.Ajouter((dossier / "autre.tsx").string());
    liste.Ajouter(fichier.string());
    static_cast<ITraitementGenerationTraduction&>(traductions).Generer(liste);

    const std::string declaration =
        "\r\nconst TradTextareamax = TraductionsModule.getModule('textareamax', {\r\n"
        "  SaisieVocale: {\r\n    NoSpeech: ''\r\n  },\r\n  XCaracteresMax_D: ''\r\n});\r\nexport {TradTextareamax};\r\n";
    const std::string attendu = "\xEF\xBB\xBF" "export function f() {}\r\n\r\n" + std::string(CImportTraductionsModule) +
                                "\r\n\r\n" + CDebutPartieProtegeeTraductions + declaration +
                                CFinPartieProtegeeTraductions;
    EXPECT_EQ(LireFichierTS(fichier), attendu);

    // Unchanged declarations: the file is not written again.
    EXPECT_FALSE(GenererFichierTS("textareamax", {{"SaisieVocale.NoSpeech", ""}, {"XCaracteresMax_D", ""}},
                                  fichier.string()));
    // Changed: only the protected part changes, the tail stays.
    std::ofstream(fichier, std::ios::binary | std::ios::app) << "\r\n// fin";
    EXPECT_TRUE(GenererFichierTS("textareamax", {{"Nouvelle", ""}}, fichier.string()));
    const std::string apres = LireFichierTS(fichier);
    EXPECT_NE(apres.find("getModule('textareamax', {\r\n  Nouvelle: ''\r\n});"), std::string::npos) << apres;
    EXPECT_EQ(apres.substr(apres.size() - 8), "\r\n// fin");
    EXPECT_EQ(apres.find(CImportTraductionsModule), apres.rfind(CImportTraductionsModule)); // imported once

    // A listed source that cannot be read lets the error go up.
    std::filesystem::remove(fichier);
    EXPECT_THROW(static_cast<ITraitementGenerationTraduction&>(traductions).Generer(liste), Exception);
    std::filesystem::remove_all(dossier);
}
