#include "web-server/core/PartieProtegeeHttp.h"

#include "CommunProduits/base/ValeursSimples.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

using namespace qv;

namespace {

const std::string CBom = "\xEF\xBB\xBF";

const std::string CEnumEtatUpload = "/** @enum */\r\n"
                                    "enum TypeEtatUpload {\r\n"
                                    "  TEU_Inconnu = 0,\r\n"
                                    "  TEU_Reussi = 1,\r\n"
                                    "  TEU_Erreur = 2,\r\n"
                                    "  TEU_EnCours = 3\r\n"
                                    "}\r\n"
                                    "export {TypeEtatUpload};";

class PartieProtegee : public ::testing::Test {
protected:
    void SetUp() override {
        char modele[] = "/tmp/partieprotegeeXXXXXX";
        ASSERT_NE(mkdtemp(modele), nullptr);
        Dossier = modele;
    }
    void TearDown() override { std::filesystem::remove_all(Dossier); }
    std::string Ecrire(const std::string& ANom, const std::string& AContenu) {
        const std::string chemin = Dossier + "/" + ANom;
        std::ofstream(chemin, std::ios::binary) << AContenu;
        return chemin;
    }
    static std::string Lire(const std::string& AChemin) {
        std::ifstream f(AChemin, std::ios::binary);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }
    static std::string Crc(const std::string& ABloc) {
        return std::to_string(TMethodesMathematique::Crc32(ABloc.data(), ABloc.size(), 0xFFFFFFFFu));
    }

    std::string Dossier;
    TRef<TGenerationPartieProtegeeHttp> Generateur = Creer<TGenerationPartieProtegeeHttp>();
};

} // namespace

TEST_F(PartieProtegee, PremierBlocApresLeTexteAvecSonCRC) {
    const std::string chemin = Ecrire("TypeEtatUpload.tsx", "import x from 'y';");
    Generateur->MettreAJourFichier(chemin);
    const std::string bloc = "\r\n" + CEnumEtatUpload + "\r\n";
    const std::string attendu = CBom + "import x from 'y';\r\n" + std::string(CDebutPartieProtegee) + bloc +
                                std::string(CFinPartieProtegee) + "CRC=" + Crc(bloc) + " ««««««««««*/";
    EXPECT_EQ(Lire(chemin), attendu);
    // The CRC is zlib's started from all bits set, not from 0.
    EXPECT_NE(Crc(bloc), std::to_string(TMethodesMathematique::Crc32(bloc.data(), bloc.size(), 0)));

    // A second run finds the same block and leaves the file byte for byte.
    Generateur->MettreAJourFichier(chemin);
    EXPECT_EQ(Lire(chemin), attendu);
}

TEST_F(PartieProtegee, BlocModifieALaMainRemplaceQuelQueSoitSonCRC) {
    const std::string tete = "// tête\r\n";
    const std::string queue = "\r\nconst apres = 1;\r\n";
    const std::string chemin =
        Ecrire("TypeEtatUpload.tsx", CBom + tete + std::string(CDebutPartieProtegee) + "\r\nenum Faux {}\r\n" +
                                         std::string(CFinPartieProtegee) + "CRC=12345 ««««««««««*/" + queue);
    Generateur->MettreAJourFichier(chemin);
    const std::string bloc = "\r\n" + CEnumEtatUpload + "\r\n";
    EXPECT_EQ(Lire(chemin), CBom + tete + std::string(CDebutPartieProtegee) + bloc + std::string(CFinPartieProtegee) +
                                "CRC=" + Crc(bloc) + " ««««««««««*/" + queue);
}

TEST_F(PartieProtegee, MarqueursSelonLeGenreDeFichier) {
    // The ending is compared without regard to case.
    EXPECT_TRUE(Generateur->Generer(Dossier + "/TYPEETATUPLOAD.TSX").size() > 0);
    EXPECT_EQ(Generateur->Generer(Dossier + "\\sous\\TypeEtatUpload.tsx"), CEnumEtatUpload);
    EXPECT_EQ(Generateur->Generer(Dossier + "/AutreTypeEtatUpload.tsx"), "");
    std::string r;
    ASSERT_TRUE(TGenerationPartieProtegeeHttp::Reecrire("a", "b", true, r));
    EXPECT_EQ(r, "a\r\n" + std::string(CDebutPartieProtegeeScss) + "\r\nb\r\n" + std::string(CFinPartieProtegeeScss) +
                     "CRC=" + Crc("\r\nb\r\n") + " ««««««««««*/");
}

TEST_F(PartieProtegee, ScssEnCapitalesAvecLesMarqueursDoubleBarre) {
    class TGenerateurScss : public TGenerationPartieProtegeeHttp {
    public:
        std::string Generer(const std::string&) override { return "$taille: 32;"; }
    };
    const std::string chemin = Ecrire("THEME.SCSS", "");
    Creer<TGenerateurScss>()->MettreAJourFichier(chemin);
    const std::string texte = Lire(chemin);
    EXPECT_EQ(texte.rfind(CBom + "\r\n" + std::string(CDebutPartieProtegeeScss), 0), 0u) << texte;
    EXPECT_NE(texte.find(CFinPartieProtegeeScss), std::string::npos);
}

TEST_F(PartieProtegee, FichierInconnuNiOuvertNiModifie) {
    const std::string chemin = Ecrire("Autre.tsx", "texte");
    EXPECT_NO_THROW(Generateur->MettreAJourFichier(chemin));
    EXPECT_EQ(Lire(chemin), "texte");
    // Opening a missing file would raise: it is not even opened.
    EXPECT_NO_THROW(Generateur->MettreAJourFichier(Dossier + "/absent.tsx"));
    // A known file that cannot be opened raises the file error.
    EXPECT_THROW(Generateur->MettreAJourFichier(Dossier + "/TypeSexe2/TypeEtatUpload.tsx"), std::exception);
}

TEST_F(PartieProtegee, ContenusDesFichiersConnus) {
    EXPECT_EQ(Generateur->Generer("c:\\web\\ObjetSaisieMotDePasseCP.tsx"),
              "const C_TailleMaxMotDePasse = 32;\r\nconst C_TailleMinLogin = 2;\r\nconst C_TailleMaxLogin = 128;");
    EXPECT_EQ(Generateur->Generer("/web/UtilitaireEmail.tsx"),
              R"(const cRregExEmail = '^([^\\s@\\.]+\\.)*[^\\s@\\.]+@([^\\s@\\.]+\\.)+[^\\s@\\.]+$';)");
    const std::string bee = Generateur->Generer("/web/TypeHttpSaisieBEEAsync.tsx");
    EXPECT_NE(bee.find("export {TypeHttpSaisieBEEAsync};\r\n/** @enum */\r\nenum TypeHttpSaisieBEEEmailsEnvoyes {"),
              std::string::npos);
    // An enumeration of another layer is written once that layer has registered it (no test
    // registers TypeStatutAdresseBBEE).
    EXPECT_EQ(Generateur->Generer("/web/TypeStatutAdresseBBEE.tsx"), "");
    EnregistrerEnumerationPartieProtegee({"TypeSexe", {"s_Inconnu", "s_Masculin", "s_Feminin"}});
    EXPECT_EQ(Generateur->Generer("/web/TypeSexe.tsx"), "/** @enum */\r\nenum TypeSexe {\r\n  s_Inconnu = 0,\r\n  "
                                                        "s_Masculin = 1,\r\n  s_Feminin = 2\r\n}\r\nexport {TypeSexe};");
    EnregistrerEnumerationPartieProtegee({"TypeOptionGenerationMotDePasse", {"a", "b"}});
    EXPECT_EQ(Generateur->Generer("/web/TypeOptionGenerationMotDePasse.tsx"),
              "/**\r\n * Utilisé sur Scolvia, ZK et l'admin controleur ZK\r\n * @enum\r\n */\r\nenum "
              "TypeOptionGenerationMotDePasse {\r\n  a = 0,\r\n  b = 1\r\n}\r\nexport {TypeOptionGenerationMotDePasse};");
    EXPECT_EQ(GenererEnumerationTs({"T", {"x", "y"}}, {}, true),
              "/** @enum */\r\nenum T {\r\n  x = 'x',\r\n  y = 'y'\r\n}\r\nexport {T};");
}

TEST_F(PartieProtegee, MarqueursIncompletsSansPerteDeTexte) {
    struct Cas {
        std::string Texte;
        std::string Attendu;
    };
    const std::string d(CDebutPartieProtegee), f(CFinPartieProtegee);
    const std::string bloc = "\r\nX\r\n";
    const std::string fin = f + "CRC=" + Crc(bloc) + " ««««««««««*/";
    const Cas cas[] = {
        // An opening marker without its closing line: what followed it stays after the block.
        {"a" + d + "suite", "a" + d + bloc + fin + "suite"},
        // A closing line cut short: what follows the prefix is kept.
        {"a" + d + "\r\nvieux\r\n" + f + "CRC=1", "a" + d + bloc + fin + "CRC=1"},
        // Only the first opening marker counts.
        {d + bloc + fin + d, d + bloc + fin + d},
    };
    for (const Cas& c : cas) {
        std::string r;
        if (TGenerationPartieProtegeeHttp::Reecrire(c.Texte, "X", false, r))
            EXPECT_EQ(r, c.Attendu) << c.Texte;
        else
            EXPECT_EQ(c.Texte, c.Attendu);
    }
}
