#include "CommunProduits/data/ConversionBases.h"

#include "CommunProduits/base/Chemins.h"
#include "CommunProduits/base/LigneDeCommande.h"
#include "CommunProduits/base/OptionsDynamiques.h"
#include "CommunProduits/data/ExceptionsZez.h"
#include "platform/systeme/BibliothequesDynamiques.h"
#include "platform/systeme/tests/DossierTemporaireEssai.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace qv;
using qv::essai::EcrireFichier;
using qv::essai::LireFichier;
using qv::essai::TDossierTemporaire;

namespace {

// The process's arguments for the time of a test.
class TArgumentsEssai {
public:
    explicit TArgumentsEssai(std::vector<std::string> AArguments)
        : FAvant(TLigneDeCommande::TousLesArguments()) {
        AArguments.insert(AArguments.begin(), "programme");
        TLigneDeCommande::DefinirArguments(std::move(AArguments));
    }
    ~TArgumentsEssai() { TLigneDeCommande::DefinirArguments(FAvant); }

private:
    std::vector<std::string> FAvant;
};

const std::string CGreffons = QV_DOSSIER_GREFFONS_ESSAI;

// A program folder holding the two test plug-ins and a base file.
struct TConversionEssai {
    TDossierTemporaire Programme{"programme"};
    TDossierTemporaire Donnees{"donnees"};
    TRef<IInformationApplication> Info = Creer<TInformationApplication>(
        "P", pvKalendra, GAI_ServeurHttp, TypeVersion{2024, 1, 2, 3}, 1, FRANCE, meAucun);
    std::string Base = Donnees / "Base.zz";

    explicit TConversionEssai(bool AAvecGreffons = true) {
        if (AAvecGreffons)
            for (const char* nom : {"ConvBaseAEssaiRefus.dll", "ConvBaseBEssai.dll"})
                std::filesystem::copy_file(CGreffons + nom, Programme / nom);
        EcrireFichier(Base, "octets anciens");
    }
    bool Convertir(const TypeVersion& AVersion, uint8_t AProduit = 4) {
        return Creer<TCompactageZezBase>(Programme.Chemin())
            ->ConvertirBase(Base, Info.Get(), AProduit, AVersion, nullptr);
    }
};

} // namespace

TEST(CompactageZezBase, LeGreffonQuiGereLaVersionConvertitApresSauvegarde) {
    TConversionEssai e;
    // The first plug-in of the folder answers false for 2023: the next one converts.
    EXPECT_TRUE(e.Convertir({2023, 4}));
    EXPECT_EQ(LireFichier(e.Base), "CONVERTI " + std::to_string(GAI_ServeurHttp) + ":octets anciens");
    EXPECT_EQ(LireFichier(e.Donnees / "Base_CMD.bak"), "octets anciens");
}

// The first plug-in that answers true is the converter, even when it then fails: the file is kept.
TEST(CompactageZezBase, EchecDeConversionLaisseLeFichierIntact) {
    for (const auto& [version, contenu] : std::vector<std::pair<TypeVersion, std::string>>{
             {{2020, 1}, "octets anciens"}, {{2023, 1}, "ECHEC contenu"}}) {
        TConversionEssai e;
        EcrireFichier(e.Base, contenu);
        try {
            e.Convertir(version);
            ADD_FAILURE() << contenu;
        } catch (const EExceptionAbandonLecture& x) {
            EXPECT_EQ(x.Cause(), ErreurInconnue);
        }
        EXPECT_EQ(LireFichier(e.Base), contenu);
        EXPECT_FALSE(TPath::Exists(e.Donnees / "Base_CMD.bak"));
    }
}

TEST(CompactageZezBase, AucunGreffonPourLaVersionNommeLaVersionAvecX) {
    for (bool avecGreffons : {true, false}) {
        TConversionEssai e(avecGreffons);
        try {
            e.Convertir({2019, 5, 6, 7});
            ADD_FAILURE();
        } catch (const EExceptionAbandonLecture& x) {
            EXPECT_EQ(x.Cause(), CausePreRenseignee);
            EXPECT_EQ(x.Titre(), STitreOuvertureImpossible);
            const std::string fichier = e.Info->FormaterNomVersion(TypeVersion{2019, 5, 6}, 3, 0) + ".x";
            const std::string application = e.Info->FormaterNomVersion(TypeVersion{2024, 1, 2, 3}, 4, 0);
            EXPECT_EQ(x.Message(),
                      "La base n'est pas correctement compactée.\r\nVeuillez l'enregistrer à nouveau avec " +
                          fichier + " pour pouvoir l'ouvrir dans " + application + ".");
        }
        EXPECT_EQ(LireFichier(e.Base), "octets anciens");
    }
}

TEST(CompactageZezBase, SauvegardesSuccessivesNumerotees) {
    TDossierTemporaire d;
    for (const char* base : {"Base.zz", "Base.qxv", "Base"}) {
        std::error_code ec;
        for (const std::string& n : d.Entrees())
            std::filesystem::remove(d / n, ec);
        const std::string nom = d / base;
        EXPECT_EQ(TCompactageZezBase::NomFichierSauvegarde(nom), d / "Base_CMD.bak");
        EcrireFichier(d / "Base_CMD.bak", "");
        EXPECT_EQ(TCompactageZezBase::NomFichierSauvegarde(nom), d / "Base_CMD1.bak");
        EcrireFichier(d / "Base_CMD1.bak", "");
        EXPECT_EQ(TCompactageZezBase::NomFichierSauvegarde(nom), d / "Base_CMD2.bak");
    }
    // A dot in a folder name is not an extension.
    EXPECT_EQ(TCompactageZezBase::NomFichierSauvegarde("/d.x/Base"), "/d.x/Base_CMD.bak");
}

TEST(CompactageZezBase, ConversionsRepeteesGardentChaqueSauvegarde) {
    TConversionEssai e;
    EXPECT_TRUE(e.Convertir({2023}));
    EcrireFichier(e.Base, "deuxième");
    EXPECT_TRUE(e.Convertir({2023}));
    EXPECT_EQ(LireFichier(e.Donnees / "Base_CMD.bak"), "octets anciens");
    EXPECT_EQ(LireFichier(e.Donnees / "Base_CMD1.bak"), "deuxième");
}

// The converted bytes are always handed back to the plug-in, after a success as after a failure.
TEST(CompactageZezBase, MemoireRendueAuGreffon) {
    TConversionEssai e;
    // Kept loaded by the test so that its counter survives the conversion's unloading.
    plateforme::TBibliothequeDynamique greffon;
    ASSERT_TRUE(greffon.Charger(e.Programme / "ConvBaseBEssai.dll")) << greffon.Erreur();
    auto liberations = reinterpret_cast<int32_t (*)()>(greffon.Symbole("NombreLiberations"));
    ASSERT_NE(liberations, nullptr);
    EXPECT_EQ(greffon.Symbole("Absente"), nullptr);
    EXPECT_TRUE(e.Convertir({2023}));
    EXPECT_EQ(liberations(), 1);
    EcrireFichier(e.Base, "ECHEC");
    EXPECT_THROW(e.Convertir({2023}), EExceptionAbandonLecture);
    EXPECT_EQ(liberations(), 2);
}

// A plug-in that answers success without giving bytes would leave an empty base: that is a failure,
// the file stays byte for byte as it was, and no backup is made. Any address it gave is handed back.
TEST(CompactageZezBase, SuccesSansOctetsEstUnEchecQuiLaisseLeFichierIntact) {
    using namespace std::string_literals;
    const std::string greffonVide = "ConvBaseCEssaiVide.dll";
    for (const std::string& contenu : {"octets\0anciens\xff\r\n"s, "ADRESSE avec un compte nul"s}) {
        TConversionEssai e;
        std::filesystem::copy_file(CGreffons + greffonVide, e.Programme / greffonVide);
        plateforme::TBibliothequeDynamique greffon;
        ASSERT_TRUE(greffon.Charger(e.Programme / greffonVide)) << greffon.Erreur();
        auto liberations = reinterpret_cast<int32_t (*)()>(greffon.Symbole("NombreLiberations"));
        ASSERT_NE(liberations, nullptr);
        EcrireFichier(e.Base, contenu);
        try {
            e.Convertir({2021, 3});
            ADD_FAILURE() << contenu;
        } catch (const EExceptionAbandonLecture& x) {
            EXPECT_EQ(x.Cause(), ErreurInconnue);
        }
        EXPECT_EQ(LireFichier(e.Base), contenu);
        EXPECT_EQ(e.Donnees.Entrees(), std::vector<std::string>{"Base.zz"});
        EXPECT_EQ(liberations(), 1);
    }
}

// The backup is always a new file: a name that is taken, even by a link to nowhere, is never
// written through; the conversion then fails and the base is kept.
TEST(CompactageZezBase, SauvegardeNEcritJamaisSurUneEntreeExistante) {
    TConversionEssai e;
    const std::string cible = e.Donnees / "cible";
    std::filesystem::create_symlink(cible, e.Donnees / "Base_CMD.bak");
    EXPECT_THROW(e.Convertir({2023}), EExceptionAbandonLecture);
    EXPECT_FALSE(std::filesystem::exists(cible));
    EXPECT_EQ(LireFichier(e.Base), "octets anciens");
}

// Loaded code comes only from the program's folder: "DllConvBase" names a file of it, nothing else.
TEST(CompactageZezBase, DllConvBaseNeNommeQuUnFichierDuDossier) {
    TConversionEssai e(false);
    std::filesystem::copy_file(CGreffons + "ConvBaseBEssai.dll", e.Programme / "convertisseur.so");
    {
        TArgumentsEssai a({"-DllConvBase", "convertisseur.so"});
        const std::vector<std::string> candidats =
            Creer<TCompactageZezBase>(e.Programme.Chemin())->Candidats();
        EXPECT_EQ(candidats, std::vector<std::string>{e.Programme / "convertisseur.so"});
        EXPECT_TRUE(e.Convertir({2023}));
    }
    const std::string ailleurs = e.Donnees / "ConvBaseBEssai.dll";
    std::filesystem::copy_file(CGreffons + "ConvBaseBEssai.dll", ailleurs);
    for (const std::string& valeur :
         {ailleurs, std::string("../donnees/ConvBaseBEssai.dll"), std::string(".."),
          std::string("sous/convertisseur.so"), std::string("a\\b.dll"), std::string("-autre")}) {
        TArgumentsEssai a({"-DllConvBase", valeur});
        EcrireFichier(e.Base, "octets anciens");
        try {
            e.Convertir({2023});
            ADD_FAILURE() << valeur;
        } catch (const EExceptionAbandonLecture& x) {
            EXPECT_NE(x.Message().find("DllConvBase"), std::string::npos) << valeur;
        }
        EXPECT_EQ(LireFichier(e.Base), "octets anciens") << valeur;
    }
}

TEST(BibliothequeDynamique, CheminSansDossierOuAbsentRefuse) {
    plateforme::TBibliothequeDynamique b;
    EXPECT_FALSE(b.Charger("libc.so.6"));
    EXPECT_FALSE(b.Erreur().empty());
    EXPECT_FALSE(b.Charger("/rien/de/tel.dll"));
    EXPECT_FALSE(b.EstChargee());
    EXPECT_EQ(b.Symbole("Convertir"), nullptr);
}

// ---- Patches ----

namespace {

class TListePatcheursEssai : public TListePatcheursZezBase {
public:
    using TListePatcheursZezBase::TListePatcheursZezBase;
    std::vector<std::string> Executes;
    std::vector<std::pair<std::string, TypePatcheur>> Declares;

    void DeclarerPatcheurs() override {
        for (const auto& [nom, p] : Declares)
            AjouterPatcheur(p.Produits, p.VersionMin, p.VersionMax, p.Options, [this, nom = nom] {
                EXPECT_EQ(Compteur1, 0);
                EXPECT_EQ(Compteur2, 0);
                Compteur1 = Compteur2 = 7;
                Executes.push_back(nom);
            });
    }
};

class OptionDebug {
public:
    explicit OptionDebug(bool AValeur) : FAvant(OptionsLibrairies.debug) {
        OptionsLibrairies.debug = AValeur;
    }
    ~OptionDebug() { OptionsLibrairies.debug = FAvant; }

private:
    bool FAvant;
};

} // namespace

TEST(ListePatcheurs, ChoixDesPatchsSelonBornesConversionProduitEtDebug) {
    const TypeOptionsApplicationPatch conv = OptionsPatch({OAP_SurConversionBase});
    const TypeOptionsApplicationPatch debug = OptionsPatch({OAP_DebugSeulement});
    const TypeProduitsVantrel p4 = ProduitsVantrel({4});
    struct Cas {
        const char* Nom;
        TypePatcheur Patch;
        // Runs for: version 2023 without conversion, 2023 on conversion, 2025 without, 2025 on conversion.
        bool Attendu[4];
    };
    const Cas cas[] = {
        {"libre", {p4, {}, {}, 0, {}}, {true, true, true, true}},
        {"libre conversion", {p4, {}, {}, conv, {}}, {false, true, false, true}},
        {"borné", {p4, {2022}, {2024}, 0, {}}, {true, true, false, false}},
        {"borné conversion", {p4, {2022}, {2024}, conv, {}}, {true, true, false, true}},
        {"avant 2024", {p4, {}, {2024}, 0, {}}, {true, true, false, false}},
        {"min exclu max", {p4, {2023}, {2023, 0, 0, 1}, 0, {}}, {true, true, false, false}},
        {"autre produit", {ProduitsVantrel({3, 5}), {}, {}, 0, {}}, {false, false, false, false}},
        {"debug seulement", {p4, {}, {}, debug, {}}, {false, false, false, false}},
    };
    const TypeVersion versions[2] = {{2023}, {2025, 1}};
    OptionDebug sansDebug(false);
    for (const Cas& c : cas)
        for (int i = 0; i < 4; ++i) {
            TRef<TListePatcheursEssai> l = Creer<TListePatcheursEssai>(nullptr, versions[i / 2], 4, 0, 0);
            l->Declares.push_back({c.Nom, c.Patch});
            l->DeclarerPatcheurs();
            l->AppliquerPatchs(i % 2 == 1);
            EXPECT_EQ(!l->Executes.empty(), c.Attendu[i]) << c.Nom << " cas " << i;
        }
    OptionDebug avecDebug(true);
    TRef<TListePatcheursEssai> l = Creer<TListePatcheursEssai>(nullptr, TypeVersion{2023}, 4, 0, 0);
    l->Declares.push_back({"debug seulement", {p4, {}, {}, debug, {}}});
    l->DeclarerPatcheurs();
    l->AppliquerPatchs(false);
    EXPECT_EQ(l->Executes, std::vector<std::string>{"debug seulement"});
    // A product code past 31 is in no set.
    TRef<TListePatcheursEssai> grand = Creer<TListePatcheursEssai>(nullptr, TypeVersion{2023}, 36, 0, 0);
    grand->Declares.push_back({"tous", {0xFFFFFFFFu, {}, {}, 0, {}}});
    grand->DeclarerPatcheurs();
    grand->AppliquerPatchs(true);
    EXPECT_TRUE(grand->Executes.empty());
}

TEST(ListePatcheurs, OrdreDeDeclarationEtResultatsRegroupes) {
    TRef<TListePatcheursEssai> l = Creer<TListePatcheursEssai>(nullptr, TypeVersion{2023}, 4, 1, 2);
    for (const char* nom : {"c", "a", "b"})
        l->Declares.push_back({nom, {ProduitsVantrel({4}), {}, {}, 0, {}}});
    l->DeclarerPatcheurs();
    EXPECT_EQ(l->AppliquerPatchs(false), nullptr);
    EXPECT_EQ(l->Executes, (std::vector<std::string>{"c", "a", "b"}));

    l->AjouterErreurPatch(nullptr);
    l->AjouterErreurPatch(TRef<IResultat>(Creer<TErreur>("article 12 corrigé")));
    l->AjouterErreurPatch(TRef<IResultat>(Creer<TErreur>("article 13 corrigé")));
    TRef<IResultat> r = l->AppliquerPatchs(false);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->GetMessage(), SSeparateurPatchs);
    EXPECT_EQ(std::string(SSeparateurPatchs), std::string(36, '-'));
    ASSERT_EQ(r->NombreResultats(), 1);
    TRef<IResultat> accumule = r->GetResultats()[0];
    EXPECT_EQ(accumule->GetMessage(), l->NomClasse());
    ASSERT_EQ(accumule->NombreResultats(), 2);
    EXPECT_EQ(accumule->GetResultats()[1]->GetMessage(), "article 13 corrigé");
}

TEST(ListePatcheurs, ExceptionDUnPatchPasseEtArreteLesSuivants) {
    TRef<TListePatcheursEssai> l = Creer<TListePatcheursEssai>(nullptr, TypeVersion{2023}, 4, 0, 0);
    bool suivant = false;
    l->AjouterPatcheurSansVersion(ProduitsVantrel({4}), 0, [] { throw Exception("patch en échec"); });
    l->AjouterPatcheurAvantVersion(ProduitsVantrel({4}), {2030}, 0, [&] { suivant = true; });
    EXPECT_THROW(l->AppliquerPatchs(false), Exception);
    EXPECT_FALSE(suivant);
}

// ---- Reading-error journal ----

namespace {

class TRapporteurEssai : public TImplemente<TObjetInterfacable, IRapporteurErreursBase> {
public:
    std::vector<std::string> Titres;
    std::vector<std::string> Textes;
    void SignalerErreur(const std::string& ATitre, const TRef<IResultat>&, const std::string& ACle, bool,
                        bool) override {
        Titres.push_back(ATitre);
        Textes.push_back(ACle);
    }
    void RetirerErreur(const std::string&) override {}
};

TRef<IResultat> Arbre() {
    TRef<IResultat> r(Creer<TErreur>("Lecture base"));
    r->AjouterResultat(TRef<IResultat>(Creer<TErreur>("table A")));
    r->AjouterResultat(TRef<IResultat>(Creer<TErreur>("table B")));
    return r;
}

} // namespace

TEST(TexteResultatAvecDetail, UneOuPlusieursLignes) {
    EXPECT_EQ(TexteResultatAvecDetail(Arbre(), true), "Lecture base (Détail : table A - table B)");
    EXPECT_EQ(TexteResultatAvecDetail(Arbre(), false),
              "Lecture base\r\n\r\nDétail :\r\n\r\ntable A\r\ntable B");
    TRef<IResultat> seul(Creer<TErreur>("seul"));
    EXPECT_EQ(TexteResultatAvecDetail(seul, true), "seul");
    EXPECT_EQ(TexteResultatAvecDetail(seul, false), "seul");
}

TEST(DebugZezBase, JournalAjouteSousLEnteteEtRapporteur) {
    TDossierTemporaire d;
    const std::string journal = d / "erreurs.log";
    TArgumentsEssai a({"-logerreurbase", journal});
    TRef<TRapporteurEssai> rapporteur = Creer<TRapporteurEssai>();
    TRef<TDebugZezBase> debug =
        Creer<TDebugZezBase>(TRef<IRapporteurErreursBase>(rapporteur.Get()), "Serveur 1");
    const std::string texte = TexteResultatAvecDetail(Arbre(), false);
    debug->SignalerErreursLecture(Arbre());
    debug->SignalerErreursLecture(nullptr);
    debug->SignalerErreursLecture(Arbre());
    EXPECT_EQ(LireFichier(journal), "\r\n\r\nServeur 1\r\n" + texte + "\r\n\r\nServeur 1\r\n" + texte);
    EXPECT_EQ(rapporteur->Titres,
              (std::vector<std::string>{"Erreur Base de données", "Erreur Base de données"}));
    EXPECT_EQ(rapporteur->Textes[0], texte);
    EXPECT_EQ(debug->DerniereErreur(), texte);
    EXPECT_EQ(debug->DerniereErreur(), "");
}

TEST(DebugZezBase, SansParametreNiRapporteurRienNEstGarde) {
    TDossierTemporaire d;
    TArgumentsEssai a({});
    TRef<TDebugZezBase> debug = Creer<TDebugZezBase>(nullptr, "");
    debug->SignalerErreursLecture(Arbre());
    EXPECT_EQ(debug->DerniereErreur(), "");
    EXPECT_TRUE(d.Entrees().empty());
}

// ---- Copy names ----

TEST(NomCopie, NomsSuccessifs) {
    struct Cas {
        const char* Nom;
        std::string Origine;
        int32_t TailleMaxi;
        bool UniquementNumero;
        bool CommencerParNomIdentique;
        std::vector<std::string> Attendus;
    };
    const Cas cas[] = {
        {"copie",
         "Semaine",
         30,
         false,
         false,
         {"Semaine - Copie", "Semaine - Copie (2)", "Semaine - Copie (3)"}},
        {"identique d'abord",
         "Semaine",
         30,
         false,
         true,
         {"Semaine", "Semaine - Copie", "Semaine - Copie (2)"}},
        {"numéro seul", "Semaine", 30, true, false, {"Semaine (1)", "Semaine (2)"}},
        // 15 + 8 = 23 > 20: three characters go from the end of the origin, then seven for " (2)".
        {"coupé", "Emploi du temps", 20, false, false, {"Emploi du te - Copie", "Emploi d - Copie (2)"}},
        {"coupé UTF-8", "Réunion élèves", 18, false, false, {"Réunion él - Copie"}},
        {"maximum trop petit", "Semaine", 11, false, false, {"", ""}},
        {"sans origine", "", 30, false, false, {""}},
    };
    for (const Cas& c : cas) {
        TNomCopie n(c.Origine, "/dossier/", ".txt", c.TailleMaxi, 10, c.UniquementNumero,
                    c.CommencerParNomIdentique);
        for (const std::string& attendu : c.Attendus)
            EXPECT_EQ(n.ProchainNomDestination(), attendu) << c.Nom;
    }
}

TEST(NomCopie, NombreMaximalEssais) {
    TNomCopie n("Semaine", "", "", 30, 2, false, true);
    n.ProchainNomDestination(); // the identical name is not a try
    EXPECT_FALSE(n.NombreMaximalEssaiAtteint());
    n.ProchainNomDestination();
    EXPECT_FALSE(n.NombreMaximalEssaiAtteint());
    n.ProchainNomDestination();
    EXPECT_TRUE(n.NombreMaximalEssaiAtteint());
}
