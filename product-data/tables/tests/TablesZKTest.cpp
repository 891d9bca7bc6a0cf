#include "product-data/tables/tests/BaseZKEssai.h"

#include <gtest/gtest.h>

using namespace qv;
using namespace essai_tables_zk;

namespace {

class TablesZK : public ::testing::Test {
protected:
    std::unique_ptr<TBaseZKEssai> Base = CreerBaseZK();
    TLignes L{*Base};
    TXiArchivageDocument& Archives = *Base->GetXi<TXiArchivageDocument>();
};

TEST_F(TablesZK, NomDocumentArchiveDepuisSonHistorique) {
    struct {
        const char* Historique;
        const char* Nom;
        const char* NomSansSuffixe;
    } const cas[] = {
        {R"({"Fichiers":{"NFicOr":"Convocation_12"}})", "Convocation_12", "Convocation"},
        {R"({"Fichiers":{"NFicOr":"Relevé - 3"}})", "Relevé - 3", "Relevé"},
        {R"({"Fichiers":{"NFicOr":"Bilan_"}})", "Bilan_", "Bilan"},
        {R"({"Fichiers":{"NFicOr":"Bilan 2024"}})", "Bilan 2024", "Bilan 2024"},
        {R"({"Fichiers":[{"NFicOr":"b.pdf"},{"NFicOr":"a.pdf"},{"NFicOr":"a.pdf"}]})", "a.pdf, b.pdf", "a.pdf, b.pdf"},
        // No file name: the model's caption.
        {R"({"Modele":{"Libelle":"Lettre aux parents"}})", "Lettre aux parents", "Lettre aux parents"},
        {R"({"Fichiers":{"NFicOr":""},"Modele":{"Libelle":"Convocation"}})", "Convocation", "Convocation"},
        {"pas du JSON", "", ""},
        {"", "", ""},
    };
    for (const auto& c : cas) {
        const uint32_t n = L.Archive(c.Historique);
        EXPECT_EQ(Archives.GetNomDocument(n, false), c.Nom) << c.Historique;
        EXPECT_EQ(Archives.GetNomDocument(n, true), c.NomSansSuffixe) << c.Historique;
    }
    EXPECT_EQ(Archives.GetNomDocument(9999, false), "") << "absent document";
}

TEST_F(TablesZK, ValeursHistoriqueLimiteesEtCompteDesNonAffichees) {
    const uint32_t n = L.Archive(R"({"Destinataires":[{"Civilite":"M.","Denomination":"Durand"},)"
                                 R"({"Civilite":"Mme","Denomination":"Martin"},{"Denomination":"Durand"}]})");
    int32_t reste = -1;
    EXPECT_EQ(Archives.GetValeursHistorique(n, SHA_Destinataires, {VHA_Civilite, VHA_Denomination}, 2, reste),
              "M. Durand, Mme Martin");
    EXPECT_EQ(reste, 1);
    // One value: each text once, sorted.
    EXPECT_EQ(Archives.GetValeursHistorique(n, SHA_Destinataires, {VHA_Denomination}, 0, reste), "Durand, Martin");
    EXPECT_EQ(reste, 0);
}

TEST(VisioZK, DonneesDecodees) {
    struct {
        const char* Donnees;
        bool Resultat;
        const char* Url;
        const char* Commentaire;
    } const cas[] = {
        {R"({"url":"https://visio.exemple/s1","commentaire":"Salle B"})", true, "https://visio.exemple/s1", "Salle B"},
        {R"({"commentaire":"sans adresse"})", true, "", "sans adresse"},
        {R"({"url":12})", true, "", ""},
        {R"({"url":"https://visio.exemple/s1")", true, "", ""},
        {"[]", true, "", ""},
        {R"({"url":"a","commentaire":"l1\nl2"})", true, "a", "l1\r\nl2"},
        {"", false, "", ""},
    };
    for (const auto& c : cas) {
        std::string url = "x", commentaire = "x";
        EXPECT_EQ(TXiVisio::DecoderDonnees(c.Donnees, url, commentaire), c.Resultat) << c.Donnees;
        EXPECT_EQ(url, c.Url) << c.Donnees;
        EXPECT_EQ(commentaire, c.Commentaire) << c.Donnees;
    }
}

TEST_F(TablesZK, FichiersDUneArchiveParNumeroDeFichier) {
    const uint32_t a = L.Archive("{}"), b = L.Archive("{}");
    const uint32_t f1 = L.Fichier("a.pdf"), f2 = L.Fichier("b.pdf"), f3 = L.Fichier("c.pdf");
    L.FichierDArchive(a, f3);
    L.FichierDArchive(b, f2);
    L.FichierDArchive(a, f1);
    EXPECT_EQ(Base->GetXi<TXiRelationArchivageDocumentFichier>()->GetFichiersDeArchivage(a),
              (std::vector<uint32_t>{f1, f3}));
    EXPECT_THROW(L.FichierDArchive(a, f1), std::exception) << "a file is linked once to an archived document";
}

} // namespace
