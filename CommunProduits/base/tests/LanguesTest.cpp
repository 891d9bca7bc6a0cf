#include "CommunProduits/base/Langues.h"

#include "CommunProduits/base/Registre.h"
#include "OutilsLanguesTest.h"

#include <gtest/gtest.h>

using namespace qv;
using namespace qv::test_langues;

using TListe = std::vector<TypeIdLangue>;

TEST(NormaliserFinsDeLigne, ChaqueSautDevientCrLf) {
    struct Cas {
        std::string Texte, Attendu;
    };
    for (const Cas& c : {
             Cas{"", ""},
             Cas{"sans saut", "sans saut"},
             Cas{"a\r\nb", "a\r\nb"},
             Cas{"a\nb", "a\r\nb"},
             Cas{"a\rb", "a\r\nb"},
             Cas{"a\n\rb", "a\r\nb"},     // LF CR is one break
             Cas{"a\n\nb", "a\r\n\r\nb"}, // two LF, two breaks
             Cas{"a\r\rb", "a\r\n\r\nb"},
             Cas{"a\r\n\rb", "a\r\n\r\nb"}, // CR LF then a lone CR
             Cas{"a\n\r\nb", "a\r\n\r\nb"}, // LF CR then a lone LF
             Cas{"\n", "\r\n"},
             Cas{"fin\r", "fin\r\n"},
             Cas{"é\nè", "é\r\nè"},
         })
        EXPECT_EQ(NormaliserFinsDeLigne(c.Texte), c.Attendu) << testing::PrintToString(c.Texte);
}

class LanguesPreferees : public testing::Test {
protected:
    TEtatProcessusLangues FEtat;
};

TEST_F(LanguesPreferees, SansPreferenceLeFrancaisDuProgramme) {
    EXPECT_EQ(SurNouveauThread(Repli), (TListe{0x040C, 0x000C}));
}

TEST_F(LanguesPreferees, ThreadPuisProcessusChacunSuiviDeSaFormeNeutre) {
    const TypeIdLangue processus[] = {0x0409};
    DefinirLanguesInterface(processus);
    EXPECT_EQ(SurNouveauThread(Repli), (TListe{0x0409, 0x0009}));
    // One thread's choice changes neither the other threads nor the process.
    auto quebec = SurNouveauThread([] {
        const TypeIdLangue l[] = {0x0C0C};
        DefinirLanguesPrefereesThread(l);
        return Repli();
    });
    EXPECT_EQ(quebec, (TListe{0x0C0C, 0x000C, 0x0409, 0x0009}));
    EXPECT_EQ(SurNouveauThread(Repli), (TListe{0x0409, 0x0009}));
    // Repeats and neutral forms already present are kept once, in first position.
    auto doublons = SurNouveauThread([] {
        const TypeIdLangue l[] = {0x0009, 0x0409, 0x0009};
        DefinirLanguesPrefereesThread(l);
        return Repli();
    });
    EXPECT_EQ(doublons, (TListe{0x0009, 0x0409}));
}

TEST_F(LanguesPreferees, UnChangementDuProcessusAtteintUnThreadDejaServi) {
    const TypeIdLangue anglais[] = {0x0409}, allemand[] = {0x0407};
    DefinirLanguesInterface(anglais);
    std::vector<TListe> vues;
    std::thread t([&] {
        const TypeIdLangue l[] = {0x040C};
        DefinirLanguesPrefereesThread(l);
        vues.push_back(Repli());
        DefinirLanguesInterface(allemand);
        vues.push_back(Repli());
        DefinirLanguesPrefereesThread({});
        vues.push_back(Repli());
    });
    t.join();
    EXPECT_EQ(vues[0], (TListe{0x040C, 0x000C, 0x0409, 0x0009}));
    EXPECT_EQ(vues[1], (TListe{0x040C, 0x000C, 0x0407, 0x0007}));
    EXPECT_EQ(vues[2], (TListe{0x0407, 0x0007}));
}

TEST_F(LanguesPreferees, LangueSansLanguePrincipaleRefusee) {
    const TypeIdLangue invalide[] = {0x0409, 0x0400};
    try {
        DefinirLanguesPrefereesThread(invalide);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_NE(e.Message().find("SetThreadPreferredUILanguages"), std::string::npos) << e.Message();
    }
    try {
        DefinirLanguesInterface(invalide);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_NE(e.Message().find("SetProcessPreferredUILanguages"), std::string::npos) << e.Message();
    }
    // Nothing was kept.
    EXPECT_EQ(Repli(), (TListe{0x040C, 0x000C}));
}

// ---- The language file and the start-up language ----

namespace {

std::string FichierLangues(const std::string& AModule, const std::string& ALangues,
                           const std::string& AParDefaut, const std::string& AConfiguration = "") {
    return "\xEF\xBB\xBF; langues\r\n[Configuration]\r\n" + AConfiguration +
           "\r\n[Module_Standard]\r\nFichier=" + AModule + "\r\nLangues=" + ALangues +
           "\r\nLangueParDefaut=" + AParDefaut + "\r\n";
}

// The registry of both roots in files of the test's folder.
class TRegistreDeTest {
public:
    explicit TRegistreDeTest(const TDossierTemporaire& ADossier) {
        plateforme::DefinirFichierRegistre(TypeRacineRegistre::Utilisateur, ADossier / "utilisateur.xml");
        plateforme::DefinirFichierRegistre(TypeRacineRegistre::Machine, ADossier / "machine.xml");
    }
    ~TRegistreDeTest() {
        plateforme::DefinirFichierRegistre(TypeRacineRegistre::Utilisateur, "");
        plateforme::DefinirFichierRegistre(TypeRacineRegistre::Machine, "");
    }
    static void Ecrire(TypeRacineRegistre ARacine, const std::string& AExecutable, uint32_t AValeur) {
        ASSERT_TRUE(plateforme::EcrireValeurRegistre(ARacine, "Software\\Vantrel\\Locales", AExecutable,
                                                     plateforme::TValeurRegistre::DEntier(AValeur))
                        .Reussi());
    }
};

} // namespace

class ChangementDeLangue : public testing::Test {
protected:
    void SetUp() override {
        EcrireFichier(FDossier / "module.ressources",
                      Module("1.0.0.0", {{1033, "<chaine cle=\"A\">a</chaine>"}}));
    }
    std::string Lng(const std::string& AContenu) {
        EcrireFichier(FDossier / "prog.lng", AContenu);
        return FDossier / "prog.lng";
    }

    TEtatProcessusLangues FEtat;
    TDossierTemporaire FDossier;
    TRegistreDeTest FRegistre{FDossier};
    const std::string FExecutable = "/opt/prog/prog";
};

TEST_F(ChangementDeLangue, LangueDeDemarrageParOrdreDePriorite) {
    struct Cas {
        std::vector<std::string> Arguments;
        uint32_t Utilisateur, Machine; // 0: no value
        std::string ParDefaut;
        TypeIdLangue Attendue; // 0: none set
    };
    for (const Cas& c : {
             Cas{{"-Locale", "3082"}, 1033, 1031, "1036", 3082},
             Cas{{}, 1033, 1031, "1036", 1033},
             Cas{{}, 0, 1031, "1036", 1031},
             Cas{{}, 0, 0, "1036", 1036},
             Cas{{}, 0, 0, "", 0},
         }) {
        SCOPED_TRACE(c.Attendue);
        DefinirLanguesInterface({});
        std::error_code ec;
        fs::remove(FDossier / "utilisateur.xml", ec);
        fs::remove(FDossier / "machine.xml", ec);
        if (c.Utilisateur)
            TRegistreDeTest::Ecrire(TypeRacineRegistre::Utilisateur, FExecutable, c.Utilisateur);
        if (c.Machine)
            TRegistreDeTest::Ecrire(TypeRacineRegistre::Machine, FExecutable, c.Machine);
        FEtat.Arguments(c.Arguments);
        TChangementDeLangue changement(
            Lng(FichierLangues("module.ressources", "1036,1033,3082,1031", c.ParDefaut)), FExecutable);
        const TListe attendu =
            c.Attendue ? TListe{c.Attendue, LangueNeutre(c.Attendue)} : TListe{0x040C, 0x000C};
        EXPECT_EQ(SurNouveauThread(Repli), attendu);
        for (const TypeDefinitionLangue& d : changement.DefinitionsLangues())
            EXPECT_EQ(d.Actif, d.IdLangue == c.Attendue) << d.IdLangue;
    }
}

TEST_F(ChangementDeLangue, ValeurDuRegistreNommeeParLExecutable) {
    TRegistreDeTest::Ecrire(TypeRacineRegistre::Utilisateur, "/opt/autre/autre", 1033);
    TChangementDeLangue changement(Lng(FichierLangues("module.ressources", "1036", "")), FExecutable);
    EXPECT_EQ(SurNouveauThread(Repli), (TListe{0x040C, 0x000C}));
}

TEST_F(ChangementDeLangue, DescriptionsDesLanguesOffertes) {
    {
        TChangementDeLangue c(Lng(FichierLangues("module.ressources", "1036,3084", "1036")), FExecutable);
        const TypeDefinitionsLangues& d = c.DefinitionsLangues();
        ASSERT_EQ(d.size(), 2u);
        EXPECT_EQ(d[0].IdLangue, 1036);
        EXPECT_EQ(d[0].IdLangueNeutre, 12);
        EXPECT_EQ(d[0].Description, "Français (France)");
        EXPECT_FALSE(d[0].SeuleLangueDeCetteLangueNeutre);
        EXPECT_EQ(d[1].Description, "Français (Canada)");
        EXPECT_FALSE(d[1].SeuleLangueDeCetteLangueNeutre);
        EXPECT_TRUE(d[0].Actif);
        EXPECT_FALSE(d[1].Actif);
    }
    {
        // Spaces around items are read; a backslash escapes the next character.
        TChangementDeLangue c(Lng(FichierLangues("module.ressources", "1036, 10\\33", "1033")), FExecutable);
        const TypeDefinitionsLangues& d = c.DefinitionsLangues();
        ASSERT_EQ(d.size(), 2u);
        EXPECT_EQ(d[0].Description, "Français");
        EXPECT_EQ(d[1].Description, "English");
        EXPECT_EQ(d[1].IdLangueNeutre, 9);
        EXPECT_TRUE(d[0].SeuleLangueDeCetteLangueNeutre && d[1].SeuleLangueDeCetteLangueNeutre);
        EXPECT_FALSE(d[0].Actif);
        EXPECT_TRUE(d[1].Actif);
    }
}

TEST_F(ChangementDeLangue, ChoixDuModule) {
    // Sections in file order; "Module_" is case-sensitive; a missing file is passed over.
    const std::string contenu = "[module_minuscules]\nFichier=module.ressources\nLangues=1033\n"
                                "[Module_Absent]\nFichier=absent.ressources\nLangues=1031\n"
                                "[Module_Present]\nFichier=module.ressources\nLangues=1036\n"
                                "[Module_Suivant]\nFichier=module.ressources\nLangues=3082\n";
    {
        TChangementDeLangue c(Lng(contenu), FExecutable);
        EXPECT_EQ(c.NomFichierDll(), FDossier / "module.ressources");
        ASSERT_EQ(c.DefinitionsLangues().size(), 1u);
        EXPECT_EQ(c.DefinitionsLangues()[0].IdLangue, 1036);
        EXPECT_EQ(c.CheminMiseAJour(), "");
    }
    {
        // With a download location the file may be missing.
        TChangementDeLangue c(
            Lng("[Configuration]\nCheminMiseAJour=https://maj.exemple/modules/\n" + contenu), FExecutable);
        EXPECT_EQ(c.NomFichierDll(), FDossier / "absent.ressources");
        EXPECT_EQ(c.CheminMiseAJour(), "https://maj.exemple/modules/");
        // Not when the command line turns the download off.
        FEtat.Arguments({"-MettreAJourDll", "faux"});
        TChangementDeLangue sans(
            Lng("[Configuration]\nCheminMiseAJour=https://maj.exemple/modules/\n" + contenu), FExecutable);
        EXPECT_EQ(sans.CheminMiseAJour(), "");
        EXPECT_EQ(sans.NomFichierDll(), FDossier / "module.ressources");
    }
}

TEST_F(ChangementDeLangue, Echecs) {
    auto message = [&](const std::string& AContenu) -> std::string {
        try {
            TChangementDeLangue c(Lng(AContenu), FExecutable);
        } catch (const EConvertError& e) {
            return std::string("EConvertError ") + e.Message();
        } catch (const Exception& e) {
            return e.Message();
        }
        return "";
    };
    EXPECT_EQ(message("[Configuration]\nCheminMiseAJour=\n"), SModuleRessourceIntrouvable.Texte);
    EXPECT_EQ(message(FichierLangues("absent.ressources", "1036", "1036")),
              SModuleRessourceIntrouvable.Texte);
    EXPECT_EQ(message(FichierLangues("", "1036", "1036")), SModuleRessourceIntrouvable.Texte);
    EXPECT_EQ(message(FichierLangues("module.ressources", "1036,1o33", "1036")),
              "EConvertError '1o33' n'est pas une valeur entière valide");
    EXPECT_EQ(message(FichierLangues("module.ressources", "1036", "fr")),
              "EConvertError 'fr' n'est pas une valeur entière valide");
    FEtat.Arguments({"-Locale", "anglais"});
    EXPECT_EQ(message(FichierLangues("module.ressources", "1036", "1036")),
              "EConvertError 'anglais' n'est pas une valeur entière valide");
    FEtat.Arguments({});
    // A language without a name.
    EXPECT_NE(message(FichierLangues("module.ressources", "1036,4095", "1036")).find("GetLocaleInfo"),
              std::string::npos);
    EXPECT_THROW(TChangementDeLangue(FDossier / "absent.lng", FExecutable), Exception);
}

// ---- Loading the resource module ----

class ChargementModule : public ChangementDeLangue {
protected:
    // A program of two modules whose loader is never asked.
    TModulesProgramme FModules;
    TModuleProgramme& FPrincipal = FModules.Ajouter("/opt/prog/prog", PaquetDrc({{"U_SA", 1, "a"}}));
    TModuleProgramme& FBibliotheque = FModules.Ajouter("/opt/prog/libautre.so");

    bool Charger(const std::string& AVersionModule, const TypeVersion& AVersionExecutable) {
        EcrireFichier(FDossier / "module.ressources",
                      Module(AVersionModule, {{1033, "<chaine cle=\"A\">a</chaine>"}}));
        TChangementDeLangue c(Lng(FichierLangues("module.ressources", "1036", "")), FExecutable);
        return c.ChargerModuleDeRessources(FModules, AVersionExecutable);
    }
};

TEST_F(ChargementModule, VersionDuModuleFaceACelleDuProgramme) {
    struct Cas {
        std::string Module;
        TypeVersion Executable;
        bool SansMiseAJour;
        bool Charge;
    };
    for (const Cas& c : {
             Cas{"1.0.0.0", {7, 3}, false, true}, // serves every version
             Cas{"5.2.1.7", {5, 2, 1, 9}, false, true}, Cas{"5.2.1.7", {5, 3, 0, 1}, false, false},
             Cas{"5.2.1.7", {5, 3, 0, 1}, true, true},
             Cas{"5.2.0.0", {5, 2, 0, 3}, false, true}, // 5.2 filled to 5.2.0
             Cas{"5.2.0.0", {5, 2, 1}, false, false},
             Cas{"1.0.0.1", {2}, false, false}, // only 1.0.0.0 itself is universal
         }) {
        SCOPED_TRACE(c.Module + " / " + c.Executable.EnChaine(".", 0));
        FEtat.Arguments(c.SansMiseAJour ? std::vector<std::string>{"-MettreAJourDll", "faux"}
                                        : std::vector<std::string>{});
        FModules.DefinirHandleRessources(FPrincipal, nullptr);
        EXPECT_EQ(Charger(c.Module, c.Executable), c.Charge);
        EXPECT_EQ(FModules.HandleRessources(FPrincipal) != FPrincipal.Ressources(), c.Charge);
    }
}

TEST_F(ChargementModule, ModuleSansVersionRefuse) {
    try {
        Charger("", {1});
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message().rfind("Impossible de lire les informations de version du fichier " +
                                        (FDossier / "module.ressources") + "\r\n",
                                    0),
                  0u)
            << e.Message();
    }
    EXPECT_EQ(FModules.HandleRessources(FPrincipal), FPrincipal.Ressources());
}

TEST_F(ChargementModule, ChaqueModuleTientSaPropreReference) {
    ASSERT_TRUE(Charger("1.0.0.0", {1}));
    TRefPaquet a = FModules.HandleRessources(FPrincipal), b = FModules.HandleRessources(FBibliotheque);
    ASSERT_TRUE(a && b);
    EXPECT_NE(a, b);
    EXPECT_TRUE(b->Chercher(CGenreRcData, "CHAINES", 1033));
    // Releasing one module's handle leaves the other's valid.
    std::weak_ptr<const TPaquetRessources> faible = a;
    a.reset();
    FModules.DefinirHandleRessources(FPrincipal, nullptr);
    EXPECT_TRUE(faible.expired());
    EXPECT_EQ(FModules.HandleRessources(FPrincipal), FPrincipal.Ressources());
    EXPECT_EQ(b, FModules.HandleRessources(FBibliotheque));
    EXPECT_TRUE(b->Chercher(CGenreRcData, "CHAINES", 1033));
}

TEST_F(ChargementModule, FichierIllisibleRienNEstAttache) {
    EcrireFichier(FDossier / "module.ressources", "pas un module");
    FEtat.Arguments({"-MettreAJourDll", "faux"});
    TChangementDeLangue c(Lng("[Configuration]\nCheminMiseAJour=https://maj.exemple/\n" +
                              FichierLangues("module.ressources", "1036", "")),
                          FExecutable);
    // The version check cannot read it.
    EXPECT_THROW(c.ChargerModuleDeRessources(FModules, {1}), Exception);
    EXPECT_EQ(FModules.HandleRessources(FPrincipal), FPrincipal.Ressources());
}

TEST_F(ChargementModule, AvecEmplacementDeMiseAJourNiVersionNiEchecDeTelechargement) {
    // The download fails (no client installed): the module on disk is used, without version check.
    EcrireFichier(FDossier / "module.ressources",
                  Module("9.9.0.0", {{1033, "<chaine cle=\"A\">a</chaine>"}}));
    TChangementDeLangue c(Lng("[Configuration]\nCheminMiseAJour=https://maj.exemple/\n" +
                              FichierLangues("module.ressources", "1036", "") +
                              "EmpreinteSha256=" + std::string(64, '0') + "\n"),
                          FExecutable);
    DefinirTelechargementModuleRessources(
        [](const std::string&, const std::string&, std::vector<uint8_t>&) -> int32_t {
            throw Exception("connexion refusée");
        });
    EXPECT_TRUE(c.ChargerModuleDeRessources(FModules, {1}));
    DefinirTelechargementModuleRessources({});
    EXPECT_NE(FModules.HandleRessources(FPrincipal), FPrincipal.Ressources());
}

TEST(ModulesProgramme, LeChargeurEstDemandeUneFoisParModule) {
    std::vector<std::string> demandes;
    const TRefPaquet module = Paquet({{CGenreRcData, "CHAINES", 1033, Octets("x")}});
    TModulesProgramme modules([&](const std::string& ANom) -> TRefPaquet {
        demandes.push_back(ANom);
        return ANom == "/prog" ? module : nullptr;
    });
    TModuleProgramme& principal = modules.Ajouter("/prog");
    TModuleProgramme& autre = modules.Ajouter("/libautre.so");
    EXPECT_EQ(&modules.ModulePrincipal(), &principal);
    EXPECT_EQ(modules.HandleRessources(principal), module);
    EXPECT_EQ(modules.HandleRessources(principal), module);
    EXPECT_EQ(modules.HandleRessources(autre), autre.Ressources());
    EXPECT_EQ(modules.HandleRessources(autre), autre.Ressources());
    EXPECT_EQ(demandes, (std::vector<std::string>{"/prog", "/libautre.so"}));
    EXPECT_EQ(modules.HandleRessourcesAttache("/prog"), module);
    EXPECT_EQ(modules.HandleRessourcesAttache("/libautre.so"), nullptr);
    EXPECT_EQ(modules.HandleRessourcesAttache("/PROG"), nullptr);
}

TEST(ModulesProgramme, LeChargeurPeutAttacherATousLesModules) {
    // As the process's loader does: it attaches the resource module to every module, then answers.
    TModulesProgramme* liste = nullptr;
    const TRefPaquet module = Paquet({{CGenreRcData, "CHAINES", 1033, Octets("x")}});
    TModulesProgramme modules([&](const std::string& ANom) {
        for (TModuleProgramme* m : liste->Modules())
            liste->DefinirHandleRessources(*m, module);
        return liste->HandleRessourcesAttache(ANom);
    });
    liste = &modules;
    TModuleProgramme& a = modules.Ajouter("/a");
    TModuleProgramme& b = modules.Ajouter("/b");
    EXPECT_EQ(modules.HandleRessources(a), module);
    EXPECT_EQ(modules.HandleRessources(b), module);
}
