#include "Halvane/json/UtilitaireFichiersExternes.h"

#include "product-data/tables/TableXiSerialisationHttp.h"
#include "product-data/tables/tests/BaseZKEssai.h"

#include <gtest/gtest.h>

#include <map>

using namespace qv;
using namespace essai_tables_zk;

namespace {

// One row of each table; the numbers by name.
class FichiersExternesElements : public ::testing::Test {
protected:
    std::unique_ptr<TBaseZKEssai> Base = CreerBaseZK();
    TLignes L{*Base};
    std::map<std::string, uint32_t> N;

    void SetUp() override {
        // Files whose Idents are not their numbers.
        Base->GetXi<TXiFichierExterne>()->SetDernierIdent(1000);
        for (const char* f : {"F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12"})
            N[f] = L.Fichier(std::string(f) + ".pdf");

        N["E_autorise"] = Eleve(N["F1"], true);
        N["E_refuse"] = Eleve(N["F2"], false);
        N["R_autorise"] = Ressource(N["F3"], true);
        N["R_refuse"] = Ressource(N["F4"], false);

        N["U_https"] = Url("https://exemple.fr/cours");
        N["U_sansSchema"] = Url("www.exemple.fr/cours");

        N["V_ok"] = Visio("v-1", R"({"url":"https://visio.exemple/s1","commentaire":"Salle B"})");
        N["V_vide"] = Visio("v-2", "");
        N["V_malforme"] = Visio("v-3", R"({"url":"https://visio.exemple/s3")");

        N["D_un"] = L.Creer<TXiDevoir>(TypeDevoir{});
        L.DocumentJoint(DocJointDevoir, N["D_un"], N["F5"]);
        L.DocumentJoint(DocJointDevoirSujet, N["D_un"], N["F6"]);
        N["D_deux"] = L.Creer<TXiDevoir>(TypeDevoir{});
        L.DocumentJoint(DocJointDevoir, N["D_deux"], N["F5"]);
        L.DocumentJoint(DocJointDevoir, N["D_deux"], N["F7"]);
        L.DocumentJoint(DocJointDevoirSujet, N["D_deux"], N["F6"]);
        L.DocumentJoint(DocJointDevoirSujet, N["D_deux"], N["F7"]);
        N["D_sans"] = L.Creer<TXiDevoir>(TypeDevoir{});
        // Attached documents of an assessment that does not exist.
        N["D_absent"] = 9000;
        L.DocumentJoint(DocJointDevoir, N["D_absent"], N["F8"]);
        L.DocumentJoint(DocJointDevoirSujet, N["D_absent"], N["F9"]);

        N["T_un"] = L.Creer<TXiTravailEleve>(TypeTravailEleve{});
        L.DocumentJoint(DocJointRenduTAFEleve, N["T_un"], N["F10"]);
        L.DocumentJoint(DocJointMemoCours, N["T_un"], N["F11"]);
        N["T_deux"] = L.Creer<TXiTravailEleve>(TypeTravailEleve{});
        L.DocumentJoint(DocJointRenduTAFEleve, N["T_deux"], N["F10"]);
        L.DocumentJoint(DocJointRenduTAFEleve, N["T_deux"], N["F11"]);

        N["DJ"] = L.DocumentJoint(DocJointMemoCours, 77, N["F12"]);
        TypeDocumentDeStage stage;
        stage.NumeroFichierExterne = N["F11"];
        N["S"] = L.Creer<TXiDocumentDeStage>(stage);

        const uint32_t archive = L.Archive(R"({"Fichiers":{"NFicOr":"Convention_3"}})");
        L.FichierDArchive(archive, N["F9"]);
        L.FichierDArchive(archive, N["F3"]);
        N["Sig"] = Signature(archive);
        N["Sig_sansFichier"] = Signature(L.Archive(R"({"Fichiers":{"NFicOr":"Vide"}})"));
        N["Sig_archiveAbsente"] = Signature(8000);
        N["Sig_sansArchive"] = Signature(0);
    }

    uint32_t Eleve(uint32_t APhoto, bool AAutorise) {
        TypeEleve e;
        e.NumeroPhoto = APhoto;
        if (AAutorise)
            e.AutorisationsIndividu.Inclure(AI_DiffusionPhotoAutorisee);
        return L.Creer<TXiEleve>(e);
    }
    uint32_t Ressource(uint32_t APhoto, bool AAutorise) {
        TypeRessource r;
        r.NumeroPhoto = APhoto;
        if (AAutorise)
            r.AutorisationsIndividu.Inclure(AI_DiffusionPhotoAutorisee);
        return L.Creer<TXiRessource>(r);
    }
    uint32_t Url(const std::string& ANom) {
        TypeURL u;
        u.Nom = ANom;
        return L.Creer<TXiURL>(u);
    }
    uint32_t Visio(const std::string& AID, const std::string& ADonnees) {
        TypeVisioCP v;
        v.IDVisio = AID;
        v.Donnees = ADonnees;
        return L.Creer<TXiVisio>(v);
    }
    uint32_t Signature(uint32_t AArchive) {
        TypeDocumentSignatureCP d;
        d.NumeroArchivageDocument = AArchive;
        return L.Creer<TXiDocumentSignature>(d);
    }
    uint32_t IdentFichier(uint32_t ANumero) {
        return Base->GetXi<TXiFichierExterne>()->GetArticle(ANumero).Ident;
    }
    std::unique_ptr<TInfosFichierExterne> Infos(int32_t AGenre, uint32_t ATable, uint32_t ANumero) {
        TUtilitaireFichiersExternes u(Base.get());
        return u.GetInfosFichierExterne(TypeElementJSON::Create(ANumero, ATable).SetGenre(AGenre));
    }
};

TEST_F(FichiersExternesElements, ReponseSelonGenreEtTableDeLElement) {
    struct {
        const char* Nom;
        int32_t Genre;
        TypeTableXiSerialisationHttp Table;
        const char* Element;
        const char* Fichier; // null: no file
        bool Autorise;
    } const cas[] = {
        {"attached document", 0, txsDocumentJoint, "DJ", "F12", true},
        {"internship document", 0, txsDocumentDeStage, "S", "F11", true},
        {"assessment's one document", 0, txsDevoir, "D_un", "F5", true},
        {"assessment's document, kind 2", 2, txsDevoir, "D_un", "F5", true},
        {"assessment's subject", 1, txsDevoir, "D_un", "F6", true},
        {"assessment with two documents", 0, txsDevoir, "D_deux", nullptr, true},
        {"assessment with two documents, kind 2", 2, txsDevoir, "D_deux", nullptr, true},
        {"assessment with two subjects", 1, txsDevoir, "D_deux", nullptr, true},
        {"assessment without document", 0, txsDevoir, "D_sans", nullptr, true},
        {"assessment without subject", 1, txsDevoir, "D_sans", nullptr, true},
        // Kind 0 does not check that the assessment exists; kinds 1 and 2 do.
        {"absent assessment's document", 0, txsDevoir, "D_absent", "F8", true},
        {"absent assessment's document, kind 2", 2, txsDevoir, "D_absent", nullptr, true},
        {"absent assessment's subject", 1, txsDevoir, "D_absent", nullptr, true},
        {"student's photo", 0, txsEleve, "E_autorise", "F1", true},
        {"student refusing the showing", 0, txsEleve, "E_refuse", "F2", false},
        {"resource's photo", 0, txsRessource, "R_autorise", "F3", true},
        {"resource refusing the showing", 0, txsRessource, "R_refuse", "F4", false},
        {"student's work handed in", 0, txsTravailEleve, "T_un", "F10", true},
        {"student's work handed in twice", 0, txsTravailEleve, "T_deux", nullptr, true},
        {"locker document", 0, txsDocumentCasier, "F7", "F7", true},
        // Other combinations.
        {"student, kind 1", 1, txsEleve, "E_autorise", nullptr, true},
        {"attached document, kind 2", 2, txsDocumentJoint, "DJ", nullptr, true},
        {"assessment, kind 3", 3, txsDevoir, "D_un", nullptr, true},
        {"assessment, kind -1", -1, txsDevoir, "D_un", nullptr, true},
        {"unserved table", 0, txsCours, "DJ", nullptr, true},
        {"unknown table", 0, txsINCONNU, "DJ", nullptr, true},
        {"student's work, kind 1", 1, txsTravailEleve, "T_un", nullptr, true},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.Nom);
        auto i = Infos(c.Genre, c.Table, N.at(c.Element));
        ASSERT_NE(i, nullptr);
        const uint32_t fichier = c.Fichier ? N.at(c.Fichier) : 0;
        EXPECT_EQ(i->NumeroFichier, fichier);
        EXPECT_EQ(i->IdentFichierExterne, c.Fichier ? IdentFichier(fichier) : 0u);
        EXPECT_EQ(i->Autorise, c.Autorise);
        EXPECT_EQ(i->ReponseUrl, TRIFE_FILE);
        EXPECT_EQ(i->Url, "");
        EXPECT_EQ(i->Libelle, "");
    }
}

TEST_F(FichiersExternesElements, LIdentEstCeluiDuFichierPasSonNumero) {
    ASSERT_NE(IdentFichier(N["F1"]), N["F1"]) << "the fixture gives files Idents other than their numbers";
    EXPECT_EQ(Infos(0, txsEleve, N["E_autorise"])->IdentFichierExterne, IdentFichier(N["F1"]));
}

TEST_F(FichiersExternesElements, AdressesEtVisios) {
    struct {
        const char* Nom;
        TypeTableXiSerialisationHttp Table;
        const char* Element;
        const char* Url;
    } const cas[] = {
        {"address", txsUrl, "U_https", "https://exemple.fr/cours"},
        // The request adds the scheme.
        {"address without scheme", txsUrl, "U_sansSchema", "www.exemple.fr/cours"},
        {"video session", txsVisio, "V_ok", "https://visio.exemple/s1"},
        {"video session without data", txsVisio, "V_vide", ""},
        {"video session with malformed data", txsVisio, "V_malforme", ""},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.Nom);
        auto i = Infos(0, c.Table, N.at(c.Element));
        EXPECT_EQ(i->ReponseUrl, TRIFE_URL);
        EXPECT_EQ(i->Url, c.Url);
        EXPECT_EQ(i->NumeroFichier, N.at(c.Element)) << "the record the table finds by its text or identifier";
        EXPECT_EQ(i->IdentFichierExterne, 0u) << "no external file stands behind an address";
        EXPECT_TRUE(i->Autorise);
    }
}

TEST_F(FichiersExternesElements, DocumentASignerDonneLePremierFichierDeSonArchiveEtSonNomEnPdf) {
    auto i = Infos(0, txsDocumentSignature, N["Sig"]);
    EXPECT_EQ(i->NumeroFichier, std::min(N["F3"], N["F9"]));
    EXPECT_EQ(i->IdentFichierExterne, IdentFichier(std::min(N["F3"], N["F9"])));
    EXPECT_EQ(i->Libelle, "Convention_3.pdf");
    EXPECT_EQ(i->ReponseUrl, TRIFE_FILE);
    for (const char* e : {"Sig_sansFichier", "Sig_archiveAbsente", "Sig_sansArchive"}) {
        SCOPED_TRACE(e);
        auto j = Infos(0, txsDocumentSignature, N.at(e));
        EXPECT_EQ(j->NumeroFichier, 0u);
        EXPECT_EQ(j->Libelle, "");
    }
}

TEST_F(FichiersExternesElements, EnregistrementAbsentLaisseLaReponseDeDepart) {
    for (TypeTableXiSerialisationHttp table : {txsDocumentJoint, txsDocumentDeStage, txsEleve, txsRessource, txsUrl,
                                               txsTravailEleve, txsVisio, txsDocumentCasier, txsDocumentSignature}) {
        SCOPED_TRACE(static_cast<int>(table));
        for (uint32_t numero : {0u, 7777u}) {
            auto i = Infos(0, table, numero);
            EXPECT_EQ(i->NumeroFichier, 0u);
            EXPECT_EQ(i->IdentFichierExterne, 0u);
            EXPECT_TRUE(i->Autorise);
            EXPECT_EQ(i->ReponseUrl, TRIFE_FILE);
            EXPECT_EQ(i->Url, "");
        }
    }
}

TEST_F(FichiersExternesElements, LOctetBasDuGenreDeTableSeulCompte) {
    auto i = Infos(0, 0x100u | txsEleve, N["E_autorise"]);
    EXPECT_EQ(i->NumeroFichier, N["F1"]);
}

TEST(FichiersExternesSansBase, ReponseDeDepart) {
    TUtilitaireFichiersExternes u(nullptr);
    auto i = u.GetInfosFichierExterne(TypeElementJSON::Create(1, txsDocumentJoint).SetGenre(0));
    ASSERT_NE(i, nullptr);
    EXPECT_TRUE(i->Autorise);
    EXPECT_EQ(i->ReponseUrl, TRIFE_FILE);
    EXPECT_EQ(i->NumeroFichier, 0u);
    EXPECT_EQ(i->Libelle, "");
    EXPECT_EQ(i->Url, "");
}

// A base that misses the product's tables answers as if their records were absent.
TEST(FichiersExternesSansBase, BaseSansLesTablesDuProduit) {
    class TBaseVide : public TBaseXiZK {
    public:
        using TBaseXiZK::TBaseXiZK;

    protected:
        void CreerTables() override {}
    };
    auto base = CreerBaseXi<TBaseVide>(1, nullptr, nullptr);
    TUtilitaireFichiersExternes u(base.get());
    for (TypeTableXiSerialisationHttp table : {txsDocumentJoint, txsDevoir, txsEleve, txsUrl, txsVisio,
                                               txsDocumentCasier, txsDocumentSignature}) {
        for (int32_t genre : {0, 1, 2}) {
            auto i = u.GetInfosFichierExterne(TypeElementJSON::Create(1, table).SetGenre(genre));
            EXPECT_EQ(i->NumeroFichier, 0u);
            EXPECT_EQ(i->ReponseUrl, TRIFE_FILE);
        }
    }
}

} // namespace
