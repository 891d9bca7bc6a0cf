#include "CommunProduits/base/Traductions.h"

#include "CommunProduits/base/Application.h"
#include "CommunProduits/base/Langues.h"
#include "OutilsLanguesTest.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace qv;
using namespace qv::test_langues;

namespace {

// The module's English and French of France texts; the code's French comes from the table below.
const std::string CAnglais = R"(<?xml version="1.0" encoding="utf-8"?>
<chaines>
<chaine numero="57" cle="Boutons_SAnnuler">Cancel</chaine>
<chaine numero="58" cle="Boutons_SFermer">
   Close
</chaine>
<chaine numero="59" cle="Messages_SVide"/>
<chaine numero="9" cle="Messages_RS_SP_Titre">Title</chaine>
<chaine cle="Messages_SEntites"> a &lt;b&gt; &amp; &quot;c&quot;&#10;
line2 </chaine>
<chaine cle="Clé_Été">Summer</chaine>
</chaines>
)";
const std::string CFrancaisFrance = R"(<chaine numero="57" cle="Boutons_SAnnuler">Annuler (fr-FR)</chaine>)";

const std::vector<TChaineDrc> CTable = {
    {"Boutons_SAnnuler", 1, "Annuler"},
    {"Boutons_SFermer", 2, "Fermer"},
    {"Boutons_SAide", 3, "Aide"},
    {"Messages_SVide", 4, "Vide en français"},
    {"Messages_RS_SP_Titre", 5, "Titre"},
    {"Messages_SEntites", 6, "Entités"},
    {"Clé_Été", 7, "Été"},
};

// A program whose main module carries ATable and is attached to a resource module holding AChaines.
struct TProgramme {
    TRefPaquet Module;
    TModulesProgramme Modules{[this](const std::string&) { return Module; }};
    TModuleProgramme* Principal;

    TProgramme(const std::vector<std::pair<uint16_t, std::string>>& AChaines,
               const std::vector<TChaineDrc>& ATable = CTable)
        : Module(TPaquetRessources::DepuisOctets(test_langues::Module("1.0.0.0", AChaines))),
          Principal(&Modules.Ajouter("/opt/prog/prog", PaquetDrc(ATable))) {}
    TRef<IDictionnaireTraductions> Dictionnaire() { return Creer<TDictionnaireTraductions>(Modules); }
};

// The text of the key for a thread that prefers ALangues.
std::string Pour(const TRef<IDictionnaireTraductions>& ADictionnaire, std::vector<TypeIdLangue> ALangues,
                 const std::string& ACle) {
    return SurNouveauThread([&] {
        DefinirLanguesPrefereesThread(ALangues);
        return ADictionnaire->GetTraductionParCle(ACle);
    });
}

class Dictionnaire : public testing::Test {
protected:
    TEtatProcessusLangues FEtat;
};

} // namespace

TEST_F(Dictionnaire, LaPremiereLangueDuThreadQuiATraduitSinonLeFrancais) {
    TProgramme p({{1033, CAnglais}, {1036, CFrancaisFrance}});
    auto d = p.Dictionnaire();
    EXPECT_EQ(d->GetLangues(), (std::vector<uint16_t>{1033, 1036, 12}));
    EXPECT_TRUE(d->EstRempli());
    struct Cas {
        std::vector<TypeIdLangue> Langues;
        std::string Cle, Attendu;
    };
    for (const Cas& c : {
             Cas{{1033}, "Boutons_SAnnuler", "Cancel"},
             Cas{{1033}, "Boutons_SFermer", "Close"},
             Cas{{1033}, "Boutons_SAide", "Aide"}, // missing in English: French
             Cas{{1033}, "Messages_SVide", ""},    // defined empty: no fallback
             Cas{{1033}, "Messages_SEntites", "a <b> & \"c\"\n\r\nline2"},
             Cas{{1036}, "Boutons_SAnnuler", "Annuler (fr-FR)"},
             Cas{{1036}, "Boutons_SFermer", "Fermer"}, // 1036 lacks it: 12 through the neutral form
             Cas{{1036}, "Messages_SVide", "Vide en français"},
             Cas{{1031}, "Boutons_SAnnuler", "Annuler"},   // neither: the code's French
             Cas{{0x0809}, "Boutons_SAnnuler", "Annuler"}, // only exact identifiers match
             Cas{{1031, 1033}, "Boutons_SAnnuler", "Cancel"},
             Cas{{1036, 1033}, "Boutons_SAide", "Aide"},
             Cas{{1033}, "BOUTONS_sannuler", "Cancel"}, // keys without regard to case
             Cas{{1033}, "CLÉ_ÉTÉ", "Summer"},
             Cas{{1033}, "Boutons_SInconnue", ""},
         })
        EXPECT_EQ(Pour(d, c.Langues, c.Cle), c.Attendu) << c.Cle << " " << testing::PrintToString(c.Langues);
    // Without any preference the thread gets French.
    EXPECT_EQ(SurNouveauThread([&] { return d->GetTraductionParCle("Boutons_SAnnuler"); }),
              "Annuler (fr-FR)");
    // The process's languages follow the thread's.
    const TypeIdLangue anglais[] = {1033};
    DefinirLanguesInterface(anglais);
    EXPECT_EQ(Pour(d, {1031}, "Boutons_SAnnuler"), "Cancel");
}

TEST_F(Dictionnaire, ParRessourceEtLanguesEvaluees) {
    TProgramme p({{1033, CAnglais}, {1036, CFrancaisFrance}});
    TModuleProgramme& autre =
        p.Modules.Ajouter("/opt/prog/libautre.so", PaquetDrc({{"Autre_SOui", 1, "Oui"}}));
    auto d = p.Dictionnaire();
    auto parRessource = [&](const TModuleProgramme* AModule, uint32_t AId, TypeIdLangue ALangue) {
        return SurNouveauThread([&] {
            const TypeIdLangue l[] = {ALangue};
            DefinirLanguesPrefereesThread(l);
            return d->GetTraductionParRessource(AModule, AId);
        });
    };
    EXPECT_EQ(parRessource(p.Principal, 1, 1033), "Cancel");
    EXPECT_EQ(parRessource(p.Principal, 3, 1033), "Aide");
    EXPECT_EQ(parRessource(&autre, 1, 1033), "Oui");
    EXPECT_EQ(parRessource(p.Principal, 99, 1033), "");
    EXPECT_EQ(parRessource(nullptr, 1, 1033), "");

    auto evaluees = [&](std::vector<TypeIdLangue> ALangues) {
        return SurNouveauThread([&] {
            DefinirLanguesPrefereesThread(ALangues);
            return d->GetLanguesEvaluees();
        });
    };
    EXPECT_EQ(evaluees({1033}), (std::vector<uint16_t>{1033}));
    EXPECT_EQ(evaluees({1036}), (std::vector<uint16_t>{1036, 12}));
    EXPECT_EQ(evaluees({0x0C0C}), (std::vector<uint16_t>{12}));
    EXPECT_EQ(evaluees({1031}), (std::vector<uint16_t>{12}));
    EXPECT_EQ(evaluees({1031, 1033, 1036}), (std::vector<uint16_t>{1033, 1036, 12}));
}

TEST_F(Dictionnaire, NumerosDesCles) {
    FEtat.Arguments({"-x-NumerosClesTraduction-y"}); // anywhere in the command line
    TProgramme p({{1033, CAnglais}});
    auto d = p.Dictionnaire();
    EXPECT_EQ(Pour(d, {1033}, "Boutons_SAnnuler"), "57 Cancel");
    EXPECT_EQ(Pour(d, {1031}, "Boutons_SAnnuler"), "57 Annuler");
    EXPECT_EQ(Pour(d, {1033}, "Messages_RS_SP_Titre"), "Title");
    EXPECT_EQ(Pour(d, {1033}, "Messages_SEntites"), "a <b> & \"c\"\n\r\nline2");
    EXPECT_EQ(Pour(d, {1033}, "Boutons_SAide"), "Aide");

    FEtat.Arguments({"-numerosclestraduction"});
    TProgramme sans({{1033, CAnglais}});
    EXPECT_EQ(Pour(sans.Dictionnaire(), {1033}, "Boutons_SAnnuler"), "Cancel");
}

TEST_F(Dictionnaire, FrancaisDuModuleEtModuleDUneSeuleLangue) {
    FEtat.Arguments({"-NumerosClesTraduction"});
    // The module's French wins over the code's; with one language there is no choice and no number.
    TProgramme p({{12, R"(<chaine numero="57" cle="Boutons_SAnnuler">Annuler (module)</chaine>)"}});
    auto d = p.Dictionnaire();
    EXPECT_EQ(d->GetLangues(), (std::vector<uint16_t>{12}));
    EXPECT_EQ(Pour(d, {1033}, "Boutons_SAnnuler"), "Annuler (module)");
    EXPECT_EQ(Pour(d, {1033}, "Boutons_SFermer"), "Fermer");
    EXPECT_EQ(SurNouveauThread([&] { return d->GetLanguesEvaluees(); }), (std::vector<uint16_t>{12}));
}

namespace {

class TPersonnalisation : public TImplemente<TObjetInterfacable, IPersonnalisationTraductions> {
public:
    std::vector<uint16_t> Langues;
    void Personnaliser(std::string& ATexte, uint16_t AIdLangue) override {
        ATexte += " [perso]";
        Langues.push_back(AIdLangue);
    }
};

} // namespace

TEST_F(Dictionnaire, PersonnalisationRepartDuTexteCharge) {
    TProgramme p({{1033, CAnglais}, {1036, CFrancaisFrance}});
    auto d = p.Dictionnaire();
    auto perso = Creer<TPersonnalisation>();
    d->PersonnaliserTraductions(perso.Get(), 1036);
    d->PersonnaliserTraductions(perso.Get(), 1036);
    EXPECT_EQ(Pour(d, {1036}, "Boutons_SAnnuler"), "Annuler (fr-FR) [perso]");
    // The neutral form's texts too (12 from the code), still for 1036.
    EXPECT_EQ(Pour(d, {1036}, "Boutons_SFermer"), "Fermer [perso]");
    EXPECT_EQ(Pour(d, {1031}, "Messages_SVide"), "Vide en français [perso]");
    EXPECT_EQ(Pour(d, {1033}, "Boutons_SAnnuler"), "Cancel");
    EXPECT_TRUE(
        std::all_of(perso->Langues.begin(), perso->Langues.end(), [](uint16_t l) { return l == 1036; }));
    // Each text once per language position per call: 1 at 1036, 7 at 12, twice.
    EXPECT_EQ(perso->Langues.size(), 16u);
    // English alone; its neutral form 9 is not a language of the dictionary.
    d->PersonnaliserTraductions(perso.Get(), 1033);
    EXPECT_EQ(Pour(d, {1033}, "Boutons_SAnnuler"), "Cancel [perso]");
    EXPECT_EQ(Pour(d, {1033}, "Messages_SVide"), " [perso]");
    EXPECT_EQ(Pour(d, {1036}, "Boutons_SFermer"), "Fermer [perso]");
    d->PersonnaliserTraductions(nullptr, 1033);
}

namespace {

// Reads another text of the dictionary while customising.
class TPersonnalisationLectrice : public TImplemente<TObjetInterfacable, IPersonnalisationTraductions> {
public:
    IDictionnaireTraductions* Dictionnaire = nullptr;
    void Personnaliser(std::string& ATexte, uint16_t) override {
        ATexte += " / " + Dictionnaire->GetTraductionParCle("Boutons_SAide");
    }
};

} // namespace

TEST_F(Dictionnaire, UnePersonnalisationPeutLireLeDictionnaire) {
    TProgramme p({{1033, CAnglais}});
    auto d = p.Dictionnaire();
    auto perso = Creer<TPersonnalisationLectrice>();
    perso->Dictionnaire = d.Get();
    d->PersonnaliserTraductions(perso.Get(), 1033);
    EXPECT_EQ(Pour(d, {1033}, "Boutons_SAnnuler"), "Cancel / Aide");
}

TEST_F(Dictionnaire, ThreadsDeLanguesDifferentesEnMemeTemps) {
    TProgramme p({{1033, CAnglais}, {1036, CFrancaisFrance}});
    auto d = p.Dictionnaire();
    std::vector<std::thread> threads;
    std::vector<int> erreurs(4, 0);
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&, i] {
            const TypeIdLangue l[] = {i % 2 ? TypeIdLangue(1033) : TypeIdLangue(1036)};
            DefinirLanguesPrefereesThread(l);
            const std::string attendu = i % 2 ? "Cancel" : "Annuler (fr-FR)";
            for (int n = 0; n < 2000; ++n)
                erreurs[static_cast<size_t>(i)] += d->GetTraductionParCle("Boutons_SAnnuler") != attendu;
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(erreurs, (std::vector<int>(4, 0)));
}

TEST_F(Dictionnaire, ConstructionRefusee) {
    auto message = [](TProgramme& AProgramme) -> std::string {
        try {
            AProgramme.Dictionnaire();
        } catch (const EConvertError& e) {
            return "EConvertError";
        } catch (const Exception& e) {
            return e.Message();
        }
        return "";
    };
    {
        TProgramme p({{1033, CAnglais}});
        p.Module = nullptr; // nothing attached
        EXPECT_EQ(message(p), SInstallationIncorrecte.Texte);
    }
    {
        TProgramme p({{1033, CAnglais}});
        p.Modules.Ajouter("/opt/prog/libautre.so", PaquetDrc({{"boutons_sannuler", 1, "Encore"}}));
        EXPECT_EQ(message(p), "La clé de traduction boutons_sannuler est en doublon.");
    }
    {
        TProgramme p({{1033, CAnglais}}, {{"A_SUn", 1, "un"}, {"A_SUn", 2, "un"}});
        EXPECT_EQ(message(p), "La clé de traduction A_SUn est en doublon.");
    }
    {
        TProgramme p({{1033, CAnglais}});
        p.Modules.Ajouter(
            "/opt/prog/libautre.so",
            Paquet({{CGenreRcData, "DRC", 0, Octets("#define A_SUn 12\r\n\r\nSTRINGTABLE\r\n")}}));
        EXPECT_EQ(message(p), "EConvertError");
    }
    {
        // A module without a table: the dictionary has keys but no resource strings.
        TProgramme p({{1033, CAnglais}}, {});
        EXPECT_FALSE(p.Dictionnaire()->EstRempli());
    }
}

TEST(TableDesChaines, LitterauxDecodes) {
    const std::vector<TChaineDrc> table = {
        {"T_S1", 1, R"(a\tb\\c)"},
        {"T_S2", 2, R"(\x00E9t\x00e9 \x20AC)"},
        {"T_S3", 3, R"(\xD83D\xDE00)"},
        {"T_S4", 4, R"(dit \"oui\")"},
        {"T_S5", 5, R"(l1\nl2\rl3\r\nl4)"},
        {"T_S6", 6, R"(\q\x12)"},
        {"T_S7", 7, "été"}, // Windows-1252 bytes
        {"T_S8", 8, "  espaces\\t "},
        {"T_S9", 9, std::string(5000, 'a')},
        {"T_SSansTexte", 10, ""},
    };
    std::vector<uint8_t> drc = Drc(table);
    // A key whose literal is missing from the string table.
    const std::string sans = "\tT_SSansTexte,\tL\"\"";
    std::string texte(drc.begin(), drc.end());
    texte.erase(texte.find(sans), sans.size());
    TProgramme p({{1033, "<chaine cle=\"x\">x</chaine>"}}, {});
    p.Modules.DefinirRessourcesPropres(*p.Principal, Paquet({{CGenreRcData, "DRC", 0, Octets(texte)}}));
    struct Cas {
        uint32_t Id;
        std::string Stocke, Francais;
    };
    const std::vector<Cas> cas = {
        {1, "a\tb\\c", "a\tb\\c"},
        {2, "été €", "été €"},
        {3, "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
        {4, "dit \"oui\"", "dit \"oui\""},
        {5, "l1\nl2\rl3\r\nl4", "l1\r\nl2\r\nl3\r\nl4"},
        {6, "qx12", "qx12"},
        {7, "été", "été"},
        {8, "  espaces\t ", "espaces"},
        {9, std::string(4095, 'a'), std::string(5000, 'a')},
        {10, "", ""},
        {11, "", ""},
    };
    for (const Cas& c : cas)
        EXPECT_EQ(ChargerChaineSansTraduction(p.Principal, c.Id), c.Stocke) << c.Id;
    EXPECT_EQ(ChargerChaineSansTraduction(nullptr, 1), "");
    auto d = p.Dictionnaire();
    for (const Cas& c : cas)
        EXPECT_EQ(SurNouveauThread([&] { return d->GetTraductionParRessource(p.Principal, c.Id); }),
                  c.Francais)
            << c.Id;
    std::string t;
    EXPECT_TRUE(d->ChercherTraductionParCle("T_SSansTexte", t));
    EXPECT_FALSE(d->ChercherTraductionParCle("T_SAbsente", t));
}

TEST(TextesTraduits, ElementsLus) {
    std::vector<std::vector<std::string>> lus;
    auto lire = [&](std::string_view ATexte) {
        lus.clear();
        AnalyserChaines(ATexte, [&](std::string c, std::string p, std::string t) {
            lus.push_back({c, p, t});
        });
        return lus;
    };
    using V = std::vector<std::vector<std::string>>;
    // A number belongs to its own element only.
    EXPECT_EQ(lire(R"(<chaine cle="a">x</chaine><chaine numero="7" cle="b">y</chaine>)"),
              (V{{"a", "", "x"}, {"b", "7 ", "y"}}));
    EXPECT_EQ(lire("<chaine cle=\"a&amp;b\"/><chaine cle=\"c\">\r\n\tz\n</chaine>"),
              (V{{"a&b", "", ""}, {"c", "", "z"}}));
    // An element left open ends the reading.
    EXPECT_EQ(lire(R"(<chaine cle="a">x</chaine><chaine cle="b">y)"), (V{{"a", "", "x"}}));
    EXPECT_EQ(lire(R"(<chaine cle="a)"), V{});
    EXPECT_EQ(lire(""), V{});
    // A key met twice for a language keeps the last text.
    TProgramme p(
        {{1033,
          R"(<chaine cle="Boutons_SAnnuler">un</chaine><chaine cle="boutons_sannuler">deux</chaine>)"}});
    EXPECT_EQ(Pour(p.Dictionnaire(), {1033}, "Boutons_SAnnuler"), "deux");
    EXPECT_THROW(lire(R"(<chaine cle="a">&inconnue;</chaine>)"), Exception);
}

// ---- What the build packs ----

#ifdef QV_RESSOURCES_TEST_PAQUET

TEST(RessourcesConstruites, TextesDuCodeEtTraductionsAnglaises) {
    TEtatProcessusLangues etat;
    TModulesProgramme modules(
        [](const std::string&) { return TPaquetRessources::DepuisFichier(QV_RESSOURCES_TEST_MODULE); });
    TModuleProgramme& principal =
        modules.Ajouter("/opt/prog/prog", TPaquetRessources::DepuisFichier(QV_RESSOURCES_TEST_PAQUET));
    auto d = Creer<TDictionnaireTraductions>(modules);
    EXPECT_EQ(d->GetLangues(), (std::vector<uint16_t>{1033, 12}));
    EXPECT_TRUE(d->EstRempli());
    // The code's own texts, accents and line breaks included, come back through the table.
    for (const TChaineRessource& c :
         {SModuleRessourceIntrouvable, SCleTraductionEnDoublon, SInstallationIncorrecte,
          SInfosVersionIllisibles, SPaquetRessourcesInvalide}) {
        EXPECT_EQ(Pour(d, {1036}, c.Cle), c.Texte) << c.Cle;
        EXPECT_NE(Pour(d, {1033}, c.Cle), c.Texte) << c.Cle;
    }
    EXPECT_EQ(Pour(d, {1033}, SModuleRessourceIntrouvable.Cle), "Resource module not found");
    EXPECT_EQ(Pour(d, {1033}, SInfosVersionIllisibles.Cle),
              "Cannot read the version information of file %s\r\n%s (%d)");
    (void)principal;

    EXPECT_EQ(VersionModuleDeRessources(QV_RESSOURCES_TEST_MODULE), TypeVersion({1}));
    TChangementDeLangue changement(QV_RESSOURCES_TEST_LNG, "/opt/prog/prog");
    EXPECT_EQ(changement.NomFichierDll(), QV_RESSOURCES_TEST_MODULE);
    ASSERT_EQ(changement.DefinitionsLangues().size(), 2u);
    EXPECT_EQ(changement.DefinitionsLangues()[0].Description, "Français");
    EXPECT_TRUE(changement.DefinitionsLangues()[0].Actif);
    EXPECT_EQ(changement.DefinitionsLangues()[1].Description, "English");
    EXPECT_EQ(changement.EmpreinteSha256(),
              EmpreinteSha256Hexa(Octets(LireFichier(QV_RESSOURCES_TEST_MODULE))));
}

namespace {

struct TSortie {
    int Code;
    std::string Erreurs;
};

TSortie Empaqueter(const TDossierTemporaire& ADossier, const std::string& AArguments) {
    const std::string erreurs = ADossier / "erreurs.txt";
    const int r = std::system(
        ("ASAN_OPTIONS=detect_leaks=0 " + std::string(QV_EMPAQUETEUR) + " " + AArguments + " 2>" + erreurs)
            .c_str());
    return {WIFEXITED(r) ? WEXITSTATUS(r) : -1, LireFichier(erreurs)};
}

} // namespace

TEST(Empaqueteur, ChainesDesSourcesHorsCommentairesEtLitteraux) {
    TDossierTemporaire d;
    EcrireFichier(d / "a.h", R"src(
// QV_CHAINE_RESSOURCE(Commentaire, SNon, "non");
/* QV_CHAINE_RESSOURCE(Bloc, SNon, "non"); */
#define QV_CHAINE_RESSOURCE(AUnite, ANom, ATexte) rien
const char* t = "QV_CHAINE_RESSOURCE(Chaine, SNon, \"non\")";
const char* b = R"x(QV_CHAINE_RESSOURCE(Brut, SNon, "non"))x";
int n = 1'000; char c = '"';
QV_CHAINE_RESSOURCE(Unite, SDeux, "ligne 1\nligne 2\t\"cité\" \\ " // suite
                                  u8"€\u2603");
MON_QV_CHAINE_RESSOURCE(Autre, SNon, "non");
)src");
    EcrireFichier(d / "b.cpp", "QV_CHAINE_RESSOURCE( Unite , SUn , \"Un\" );\n");
    TSortie s = Empaqueter(d, "drc " + (d / "t.drc") + " " + (d / "a.h") + " " + (d / "b.cpp"));
    ASSERT_EQ(s.Code, 0) << s.Erreurs;
    const std::string attendu =
        "#define Unite_SDeux 00001\r\n"
        "#define Unite_SUn 00002\r\n"
        "\r\nSTRINGTABLE\r\nBEGIN\r\n"
        "\tUnite_SDeux,\tL\"ligne 1\\nligne 2\\t\\\"cit\xE9\\\" \\\\ \x80\\x2603\"\r\n"
        "\tUnite_SUn,\tL\"Un\"\r\n"
        "END\r\n";
    const std::string drc = LireFichier(d / "t.drc");
    ASSERT_NE(drc.find("\r\n#define"), std::string::npos);
    EXPECT_EQ(drc.substr(drc.find("\r\n#define") + 2), attendu);

    // Read back as the program reads it.
    ASSERT_EQ(Empaqueter(d, "programme " + (d / "p") + " " + (d / "t.drc")).Code, 0);
    TModulesProgramme modules;
    TModuleProgramme& m = modules.Ajouter("/p", TPaquetRessources::DepuisFichier(d / "p"));
    EXPECT_EQ(ChargerChaineSansTraduction(&m, 1), "ligne 1\nligne 2\t\"cité\" \\ €\u2603");
}

TEST(Empaqueteur, DeclarationsRefusees) {
    TDossierTemporaire d;
    struct Cas {
        const char* Source;
        const char* Message;
    };
    for (const Cas& c : {
             Cas{"QV_CHAINE_RESSOURCE(U, SA, \"a\");\nQV_CHAINE_RESSOURCE(u, sa, \"b\");\n", "déjà déclarée"},
             Cas{"QV_CHAINE_RESSOURCE(U, SA, STexte);\n", "littéral"},
             Cas{"QV_CHAINE_RESSOURCE(U, \"a\");\n", "nom attendu"},
             Cas{"QV_CHAINE_RESSOURCE(U, SA, \"a\\z\");\n", "inconnue"},
             Cas{"QV_CHAINE_RESSOURCE(U, SA, \"a\n\");\n", "non terminée"},
         }) {
        EcrireFichier(d / "s.h", c.Source);
        TSortie s = Empaqueter(d, "drc " + (d / "t.drc") + " " + (d / "s.h"));
        EXPECT_EQ(s.Code, 1) << c.Source;
        EXPECT_NE(s.Erreurs.find(c.Message), std::string::npos) << c.Source << s.Erreurs;
        EXPECT_NE(s.Erreurs.find("s.h:"), std::string::npos) << s.Erreurs;
    }
    // A translation file that cannot be read fails the build, not the start-up.
    EcrireFichier(d / "1033.chaines", "<chaine cle=\"a\">&inconnue;</chaine>");
    EXPECT_EQ(Empaqueter(d, "module " + (d / "m") + " 1.0 " + (d / "1033.chaines")).Code, 1);
    EcrireFichier(d / "anglais.chaines", "<chaine cle=\"a\">a</chaine>");
    EXPECT_EQ(Empaqueter(d, "module " + (d / "m") + " 1.0 " + (d / "anglais.chaines")).Code, 1);
}

// ---- The process's dictionary ----

namespace {

// Run in a process of its own: the process's dictionary is built once per process.
[[noreturn]] void Verifier(bool ACondition, const char* AQuoi) {
    if (!ACondition) {
        std::fprintf(stderr, "échec : %s\n", AQuoi);
        std::_Exit(1);
    }
    std::_Exit(0);
}
#define QV_VERIFIER(c)                                                                                       \
    if (!(c)) {                                                                                              \
        std::fprintf(stderr, "échec : %s\n", #c);                                                            \
        std::_Exit(1);                                                                                       \
    }

void DemarrageComplet() {
    TLigneDeCommande::DefinirArguments({"/opt/prog/prog", "-Locale", "1033"});
    TModulesProgramme& modules = ModulesProgramme();
    modules.DefinirRessourcesPropres(modules.ModulePrincipal(),
                                     TPaquetRessources::DepuisFichier(QV_RESSOURCES_TEST_PAQUET));
    TChangementDeLangue::DefinirInstance(
        std::make_unique<TChangementDeLangue>(QV_RESSOURCES_TEST_LNG, "/opt/prog/prog"));
    // Before the main thread's first load, other threads get the code's text.
    QV_VERIFIER(SurNouveauThread([] { return ChargerChaine(SModuleRessourceIntrouvable); }) ==
                SModuleRessourceIntrouvable.Texte);
    QV_VERIFIER(!SurNouveauThread([] { return bool(TSingletonDictionnaireTraductions::GetDictionnaire()); }));
    // The main thread's first load builds the dictionary; the process now speaks English.
    QV_VERIFIER(ChargerChaine(SModuleRessourceIntrouvable) == "Resource module not found");
    QV_VERIFIER(SurNouveauThread([] { return ChargerChaine(SModuleRessourceIntrouvable); }) ==
                "Resource module not found");
    QV_VERIFIER(SurNouveauThread([] {
                    const TypeIdLangue l[] = {1036};
                    DefinirLanguesPrefereesThread(l);
                    return ChargerChaine(SModuleRessourceIntrouvable);
                }) == SModuleRessourceIntrouvable.Texte);
    VerifierDictionnaireTraductions();
    const TypeDefinitionsLangues langues = DefinitionsLangues();
    QV_VERIFIER(langues.size() == 2 && !langues[0].Actif && langues[1].IdLangue == 1033 && langues[1].Actif);
    // Customising every language through the process's dictionary.
    auto perso = Creer<TPersonnalisation>();
    PersonnaliserToutesLesTraductions(perso.Get(), 1033);
    QV_VERIFIER(ChargerChaine(SModuleRessourceIntrouvable) == "Resource module not found [perso]");
    // Released at late finalisation, with the language state; never built again.
    TClasseFinalisable::FinaliserTout(cfFinalisationTardive);
    QV_VERIFIER(!TSingletonDictionnaireTraductions::GetDictionnaire());
    QV_VERIFIER(ChargerChaine(SModuleRessourceIntrouvable) == SModuleRessourceIntrouvable.Texte);
    Verifier(true, "");
}

void DemarrageSansModule() {
    // No language file next to this executable: no resource module, no dictionary.
    QV_VERIFIER(ChargerChaine(SModuleRessourceIntrouvable) == SModuleRessourceIntrouvable.Texte);
    QV_VERIFIER(!TSingletonDictionnaireTraductions::GetDictionnaire());
    // The first attempt was the only one, even once a module could be found.
    TChangementDeLangue::DefinirInstance(
        std::make_unique<TChangementDeLangue>(QV_RESSOURCES_TEST_LNG, "/opt/prog/prog"));
    QV_VERIFIER(!TSingletonDictionnaireTraductions::GetDictionnaire());
    // The start-up check runs what was registered before it first.
    TInitialisationsDifferees::Enregistrer([] { throw Exception("échec précédent"); });
    TInitialisationsDifferees::Enregistrer(VerifierDictionnaireTraductions);
    try {
        TInitialisationsDifferees::Executer();
    } catch (const Exception& e) {
        QV_VERIFIER(e.Message() == "échec précédent");
    }
    try {
        VerifierDictionnaireTraductions();
    } catch (const Exception& e) {
        Verifier(e.Message() == SInstallationIncorrecte.Texte, "message de la vérification");
    }
    Verifier(false, "la vérification n'a rien signalé");
}

} // namespace

TEST(DictionnaireProcessus, ConstruitAuPremierChargementDuThreadPrincipal) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(DemarrageComplet(), testing::ExitedWithCode(0), "");
}

TEST(DictionnaireProcessus, SansModuleAucunDictionnaireEtLaVerificationArrete) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(DemarrageSansModule(), testing::ExitedWithCode(0), "");
}

#endif
