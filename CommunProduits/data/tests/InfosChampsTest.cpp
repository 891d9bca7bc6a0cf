#include "CommunProduits/data/InfosChamps.h"

#include "CommunProduits/base/Reels.h"
#include "CommunProduits/base/TriFusion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <limits>

using namespace qv;

namespace essai {

enum TypeTrimestre : uint8_t { tTrimestre1, tTrimestre2, tTrimestre3 };
QV_INFO_TYPE_ENUMERATION(TypeTrimestre, "TypeTrimestre", "Trimestre1", "Trimestre2", "Trimestre3");

struct TAdresse {
    std::string Ville;
    uint32_t CodePostal = 0;
};
QV_CHAMPS(TAdresse, QV_CHAMP(Ville), QV_CHAMP(CodePostal));

struct TEleve {
    uint32_t Num = 0;
    std::string Nom;
    bool Actif = false;
    TypeTrimestre Trimestre = tTrimestre1;
    double Moyenne = 0;
    TAdresse Adresse;
    std::array<double, 3> Notes{};
    std::array<int32_t, 3> T{};
    std::vector<uint8_t> Photo;
};
QV_CHAMPS(TEleve, QV_CHAMP(Num), QV_CHAMP(Nom), QV_CHAMP(Actif), QV_CHAMP(Trimestre), QV_CHAMP(Moyenne),
          QV_CHAMP(Adresse), QV_CHAMP_INDEXE(Notes, TypeTrimestre), QV_CHAMP(T), QV_CHAMP(Photo));

// A record with its own text renderer: the readable view shows it whole, not its parts.
struct TPlage {
    uint32_t Debut = 0;
    uint32_t Fin = 0;
};
QV_CHAMPS(TPlage, QV_CHAMP(Debut), QV_CHAMP(Fin));
struct TCours {
    uint32_t Num = 0;
    TPlage Plage;
};
QV_CHAMPS(TCours, QV_CHAMP(Num), QV_CHAMP(Plage));

class TReprPlage : public qv::TStringReprDecl {
public:
    static std::string ToStringRepr(const void* AContenu) {
        const auto* p = static_cast<const TPlage*>(AContenu);
        return std::to_string(p->Debut) + ".." + std::to_string(p->Fin);
    }
};

} // namespace essai

template <> struct qv::DefaultStringRepr<essai::TPlage> { using Classe = essai::TReprPlage; };

using essai::TEleve;

namespace {

class InfosChampsTest : public ::testing::Test {
protected:
    std::unique_ptr<TInfosChamps> FInfos = CreerInfosChamps<TEleve>();

    TComparateurChamps Ordre(std::vector<std::string> AChamps) {
        TComparateurChamps c;
        c.CreerDepuisChamps(AChamps, FInfos.get());
        return c;
    }
};

} // namespace

TEST_F(InfosChampsTest, ChampsAplatisDansLOrdreDeDeclaration) {
    EXPECT_EQ(
        FInfos->GetNomChamps(),
        (std::vector<std::string>{"Num", "Nom", "Actif", "Trimestre", "Moyenne", "Adresse", "Adresse.Ville",
                                  "Adresse.CodePostal", "Notes", "Notes[Trimestre1]", "Notes[Trimestre2]",
                                  "Notes[Trimestre3]", "T", "T[0]", "T[1]", "T[2]", "Photo"}));
    const TInfoChamp* ville = FInfos->GetInfoChamp("Adresse.Ville");
    ASSERT_NE(ville, nullptr);
    EXPECT_EQ(ville->Offset(),
              static_cast<int32_t>(offsetof(TEleve, Adresse) + offsetof(essai::TAdresse, Ville)));
    EXPECT_EQ(ville->Parent(), FInfos->GetInfoChamp("Adresse"));
    const TInfoChamp* note = FInfos->GetInfoChamp("Notes[Trimestre3]");
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->Offset(), static_cast<int32_t>(offsetof(TEleve, Notes) + 2 * sizeof(double)));
    EXPECT_EQ(note->TypeKind(), TypeKindChamp::tkFloat);
    EXPECT_EQ(FInfos->GetInfoChamp("Num")->ToString(), "Num @0 : tkInteger");
    EXPECT_EQ(FInfos->GetInfoChamp("Adresse")->TypeKind(), TypeKindChamp::tkRecord);
}

TEST_F(InfosChampsTest, RecherchesParNom) {
    EXPECT_EQ(FInfos->GetInfoChamp("NOM"), FInfos->GetInfoChamp("Nom"));
    EXPECT_NE(FInfos->GetInfoChamp("adresse.ville"), nullptr);
    EXPECT_EQ(FInfos->GetInfoChamp("Prenom"), nullptr);
    const auto notes = FInfos->GetChamps("Notes[*]");
    ASSERT_EQ(notes.size(), 3u);
    EXPECT_EQ(notes[0]->NomChamp(), "Notes[Trimestre1]");
    EXPECT_EQ(notes[2]->NomChamp(), "Notes[Trimestre3]");
    EXPECT_TRUE(FInfos->GetChamps("Absent[*]").empty());
    EXPECT_TRUE(FInfos->GetChamps("Num[*]").empty()); // no place names
    EXPECT_EQ(FInfos->GetChamps("T[*]").size(), 3u);
    EXPECT_EQ(FInfos->GetChamps("Nom"), std::vector<TInfoChamp*>{FInfos->GetInfoChamp("Nom")});
    EXPECT_EQ(FInfos->GetChamps("Rien"), std::vector<TInfoChamp*>{nullptr});
}

TEST_F(InfosChampsTest, LectureEcritureTypees) {
    TEleve e;
    const TInfoChamp* actif = FInfos->GetInfoChamp("Actif");
    const TInfoChamp* num = FInfos->GetInfoChamp("Num");
    actif->SetBoolean(&e, true);
    num->SetCardinal(&e, 77);
    EXPECT_TRUE(e.Actif);
    EXPECT_EQ(e.Num, 77u);
    EXPECT_TRUE(actif->GetBoolean(&e));
    EXPECT_EQ(num->GetCardinal(&e), 77u);
    // The wrong type: nothing read, nothing written.
    num->SetBoolean(&e, false);
    actif->SetCardinal(&e, 0);
    EXPECT_EQ(e.Num, 77u);
    EXPECT_TRUE(e.Actif);
    EXPECT_FALSE(num->GetBoolean(&e));
    EXPECT_EQ(FInfos->GetInfoChamp("Moyenne")->GetCardinal(&e), 0u);
}

TEST_F(InfosChampsTest, ValeurEnumerationHorsBornes) {
    TEleve e;
    const TInfoChamp* t = FInfos->GetInfoChamp("Trimestre");
    e.Trimestre = essai::tTrimestre3;
    EXPECT_TRUE(t->CheckValue(&e));
    reinterpret_cast<uint8_t&>(e.Trimestre) = 3;
    EXPECT_FALSE(t->CheckValue(&e));
    EXPECT_TRUE(FInfos->GetInfoChamp("Num")->CheckValue(&e));
}

TEST_F(InfosChampsTest, TexteDesChampsEtFiltres) {
    TEleve e;
    e.Num = 42;
    e.Nom = "Élodie";
    e.Actif = true;
    e.Trimestre = essai::tTrimestre2;
    e.Moyenne = 12.5;
    e.Adresse.Ville = "Lyon";
    e.Notes = {1.5, 2, 3};
    e.Photo = {1, 2};
    struct TCas {
        const char* Champ;
        const char* Texte;
    };
    for (const TCas& k :
         {TCas{"Num", "42"}, TCas{"Nom", "Élodie"}, TCas{"Actif", "True"}, TCas{"Trimestre", "Trimestre2"},
          TCas{"Moyenne", "12.5"}, TCas{"Notes", "[1.5,2,3]"}, TCas{"Notes[Trimestre1]", "1.5"},
          TCas{"Photo", "[1,2]"}, TCas{"Adresse.Ville", "Lyon"}})
        EXPECT_EQ(FInfos->GetInfoChamp(k.Champ)->StrContenuChamp(&e), k.Texte) << k.Champ;
    // The readable view leaves out the record field Adresse, its parts stay.
    const auto std = FInfos->NomsChamps(mfStd);
    const auto brut = FInfos->NomsChamps(mfRaw);
    EXPECT_EQ(brut.size(), 17u);
    EXPECT_EQ(std.size(), 16u);
    EXPECT_EQ(std::count(std.begin(), std.end(), FInfos->GetInfoChamp("Adresse")->ToString()), 0);
    EXPECT_EQ(FInfos->StrContenuSimple(&e, mfStd).size(), 16u);
    EXPECT_EQ(FInfos->ContenuInexistant(mfStd), std::vector<std::string>(16, "<>"));
    EXPECT_EQ(FInfos->ToString().substr(0, 20), "Num @0 : tkInteger; ");
}

TEST(InfosChamps, RenduPropreDUnEnregistrement) {
    const auto infos = CreerInfosChamps<essai::TCours>();
    essai::TCours c;
    c.Num = 4;
    c.Plage = {8, 10};
    EXPECT_EQ(infos->GetNomChamps(), (std::vector<std::string>{"Num", "Plage", "Plage.Debut", "Plage.Fin"}));
    EXPECT_TRUE(infos->GetInfoChamp("Plage.Fin")->Parent_Has_Repr());
    EXPECT_FALSE(infos->GetInfoChamp("Plage")->Parent_Has_Repr());
    EXPECT_EQ(infos->StrContenuSimple(&c, mfStd), (std::vector<std::string>{"4", "8..10"}));
    EXPECT_EQ(infos->StrContenuSimple(&c, mfRaw), (std::vector<std::string>{"4", "8..10", "8", "10"}));
}

TEST_F(InfosChampsTest, OrdreMultiChampsAvecMarqueurs) {
    TEleve a, b;
    a.Nom = "élève";
    a.Num = 2;
    b.Nom = "ELEVE";
    b.Num = 1;
    // Case and accents ignored on Nom: Num decides.
    TComparateurChamps c = Ordre({"Nom^", "Num"});
    EXPECT_EQ(c.NbChamps(), 2);
    EXPECT_GT(c.ComparerArticles(&a, &b), 0);
    EXPECT_EQ(c.ComparerArticles(&a, &b, 1), 0);
    // Without "^", the accents count.
    EXPECT_NE(Ordre({"Nom"}).ComparerArticles(&a, &b), 0);
    // Descending.
    b.Nom = "Zoé";
    TComparateurChamps d = Ordre({"!Nom^", "Num"});
    EXPECT_GT(d.ComparerArticles(&a, &b), 0);
    EXPECT_LT(Ordre({"Nom^"}).ComparerArticles(&a, &b), 0);
    EXPECT_EQ(d.ToString(), "[!Nom, Num]");
    // "^" on a number is accepted and ignored.
    TComparateurChamps n = Ordre({"Num^"});
    EXPECT_LT(n.ComparerArticles(&b, &a), 0);
    EXPECT_EQ(n.Comparateurs()[0].FComparateur.Get(), FInfos->GetInfoChamp("Num")->Comparateur().Get());
}

TEST_F(InfosChampsTest, ReelsAvecNaNEnOrdreTotal) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double valeurs[] = {3, nan, -1, -nan, 2, nan, 0, -std::numeric_limits<double>::infinity()};
    std::vector<TEleve> eleves;
    for (double v : valeurs) {
        eleves.emplace_back();
        eleves.back().Moyenne = v;
        eleves.back().Num = static_cast<uint32_t>(eleves.size());
    }
    TComparateurChamps c = Ordre({"Moyenne", "Num"});
    std::vector<const TEleve*> p;
    for (const TEleve& e : eleves)
        p.push_back(&e);
    // A consistent order: the stable merge sort does not detect a broken contract.
    TrierFusion(p.data(), static_cast<int32_t>(p.size()), 0, static_cast<int32_t>(p.size()),
                [&](const TEleve* x, const TEleve* y) { return c.ComparerArticles(x, y); });
    for (size_t i = 1; i < p.size(); ++i) {
        EXPECT_LE(ComparerReelsParBits(p[i - 1]->Moyenne, p[i]->Moyenne), 0);
        EXPECT_LT(c.ComparerArticles(p[i - 1], p[i]), 0);
    }
    EXPECT_TRUE(std::isnan(p.front()->Moyenne) && std::signbit(p.front()->Moyenne));
    EXPECT_TRUE(std::isnan(p.back()->Moyenne) && !std::signbit(p.back()->Moyenne));
}

TEST_F(InfosChampsTest, ErreursDeCreation) {
    TComparateurChamps c = Ordre({"Num"});
    try {
        c.CreerDepuisChamps({"Num", "!Prenom^"}, FInfos.get());
        FAIL();
    } catch (const EExceptionErreurCreationIndex& e) {
        EXPECT_STREQ(e.what(),
                     "Erreur lors de la création de l'index : Champ \"Prenom\" inexistant ou infos RTTI "
                     "non renseignées ! : ");
    }
    EXPECT_EQ(c.NbChamps(), 0);
    try {
        c.CreerDepuisChamps({"Adresse"}, FInfos.get()); // a record without comparer of its own
        FAIL();
    } catch (const EExceptionErreurCreationIndex& e) {
        EXPECT_STREQ(e.what(),
                     "Erreur lors de la création de l'index : pas de comparateur pour le champ \"Adresse\"");
    }
    EXPECT_EQ(c.NbChamps(), 0);
}

TEST_F(InfosChampsTest, ChampsQuiDifferentEtTableauxDOctets) {
    TEleve a, b;
    a.Num = b.Num = 5;
    a.Adresse.Ville = "Lyon";
    b.Adresse.Ville = "Nice";
    a.Photo = {9, 9};
    b.Photo = {1, 1, 1};
    TComparateurChamps c = Ordre({"Num", "Adresse.Ville", "Photo", "Moyenne"});
    EXPECT_EQ(
        c.CompareContenusGaranti_(&a, &b),
        (std::vector<TInfoChamp*>{FInfos->GetInfoChamp("Adresse.Ville"), FInfos->GetInfoChamp("Photo")}));
    // Byte arrays: the shorter first, whatever the bytes.
    EXPECT_LT(Ordre({"Photo"}).ComparerArticles(&a, &b), 0);
    // From descriptions, a missing one gives a key without comparer.
    TComparateurChamps d;
    d.CreerDepuisInfosChamps({FInfos->GetInfoChamp("Num"), nullptr, FInfos->GetInfoChamp("Adresse.Ville")});
    EXPECT_EQ(d.NbChamps(), 3);
    EXPECT_EQ(d.ToString(), "[Num, (nil), Adresse.Ville]");
    EXPECT_LT(d.ComparerArticles(&a, &b), 0);
    EXPECT_TRUE(ContientUnChampDe(d.GetChamps(), {FInfos->GetInfoChamp("Adresse.Ville")}));
    EXPECT_FALSE(ContientUnChampDe({FInfos->GetInfoChamp("Nom")}, d.GetChamps()));
}

TEST(SuffixeDoublon, AjoutEtRetrait) {
    struct TCas {
        const char* Texte;
        bool Enleve;
        const char* Apres;
    };
    for (const TCas& k :
         {TCas{"releve_dupl.pdf", true, "releve.pdf"}, TCas{"releve.pdf", false, "releve.pdf"},
          TCas{"releve_dupl", true, "releve"}, TCas{"a_dupl.b.c", false, "a_dupl.b.c"},
          TCas{"x_DUPL", false, "x_DUPL"}, TCas{"_dupl", true, ""}}) {
        std::string t = k.Texte;
        EXPECT_EQ(EnleverSuffixeDoublon(t), k.Enleve) << k.Texte;
        EXPECT_EQ(t, k.Apres);
    }
    EXPECT_EQ(AjouterSuffixeDoublon("releve"), "releve_dupl");
    EXPECT_EQ(AjouterSuffixeDoublon("releve.pdf"), "releve_dupl.pdf");
    EXPECT_EQ(AjouterSuffixeDoublon("a.b.pdf"), "a.b_dupl.pdf");
}
