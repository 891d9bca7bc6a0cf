#include "CommunProduits/base/FormateurBinaire.h"

#include "CommunProduits/base/FichiersTexte.h"

#include "ObjetsTestSerialisation.h"
#include "OutilsEssai.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>

using namespace qv;
using qv::essai::TFluxEspion;
using namespace qv::test_serial;

namespace {

class FormateurBinaire : public ::testing::Test {
protected:
    void SetUp() override {
        DeclarerClassesSerialisation_Base();
        TTestAutre::DeclarerMetaInfoClasse();
    }
};

// A formatter reading the given bytes.
struct TLecteur {
    explicit TLecteur(std::vector<uint8_t> AOctets, const TEncodage& AEncodage = TEncodage::UTF8())
        : Flux(std::move(AOctets)), F(AEncodage, &Flux) {}
    TFluxMemoire Flux;
    TBinaryFormatter F;
};

struct TCasOctets {
    const char* Nom;
    std::function<void(IFormatter&)> Ecrire;
    std::vector<uint8_t> Attendu;
    std::function<void(IFormatter&)> VerifierLecture;
};

// The byte layout of every value, and the value read back from exactly those bytes.
TEST_F(FormateurBinaire, OctetsDeChaqueValeur) {
    const TGuid guid = TGuid::Parse("{01020304-0506-0708-090A-0B0C0D0E0F10}");
    const std::vector<TCasOctets> cas = {
        {"True",
         [](IFormatter& f) { f.EcrireBoolean(true); },
         {0x01},
         [](IFormatter& f) { EXPECT_TRUE(f.LireBoolean()); }},
        {"False",
         [](IFormatter& f) { f.EcrireBoolean(false); },
         {0x00},
         [](IFormatter& f) { EXPECT_FALSE(f.LireBoolean()); }},
        {"ShortInt",
         [](IFormatter& f) { f.EcrireShortInt(-2); },
         {0xFE},
         [](IFormatter& f) { EXPECT_EQ(f.LireShortInt(), -2); }},
        {"Byte",
         [](IFormatter& f) { f.EcrireByte(200); },
         {0xC8},
         [](IFormatter& f) { EXPECT_EQ(f.LireByte(), 200); }},
        {"SmallInt",
         [](IFormatter& f) { f.EcrireSmallInt(-2); },
         {0xFE, 0xFF},
         [](IFormatter& f) { EXPECT_EQ(f.LireSmallInt(), -2); }},
        {"Word",
         [](IFormatter& f) { f.EcrireWord(0x1234); },
         {0x34, 0x12},
         [](IFormatter& f) { EXPECT_EQ(f.LireWord(), 0x1234); }},
        {"LongInt",
         [](IFormatter& f) { f.EcrireLongInt(-2); },
         {0xFE, 0xFF, 0xFF, 0xFF},
         [](IFormatter& f) { EXPECT_EQ(f.LireLongInt(), -2); }},
        {"Integer",
         [](IFormatter& f) { f.EcrireInteger(42); },
         {0x2A, 0, 0, 0},
         [](IFormatter& f) { EXPECT_EQ(f.LireInteger(), 42); }},
        {"LongWord",
         [](IFormatter& f) { f.EcrireLongWord(0x89ABCDEF); },
         {0xEF, 0xCD, 0xAB, 0x89},
         [](IFormatter& f) { EXPECT_EQ(f.LireLongWord(), 0x89ABCDEFu); }},
        {"Cardinal",
         [](IFormatter& f) { f.EcrireCardinal(0xFFFFFFFF); },
         {0xFF, 0xFF, 0xFF, 0xFF},
         [](IFormatter& f) { EXPECT_EQ(f.LireCardinal(), 0xFFFFFFFFu); }},
        {"Int64",
         [](IFormatter& f) { f.EcrireInt64(-2); },
         {0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
         [](IFormatter& f) { EXPECT_EQ(f.LireInt64(), -2); }},
        {"UInt64",
         [](IFormatter& f) { f.EcrireUInt64(0x0102030405060708ull); },
         {8, 7, 6, 5, 4, 3, 2, 1},
         [](IFormatter& f) { EXPECT_EQ(f.LireUInt64(), 0x0102030405060708ull); }},
        {"Single",
         [](IFormatter& f) { f.EcrireSingle(1.0f); },
         {0x00, 0x00, 0x80, 0x3F},
         [](IFormatter& f) { EXPECT_EQ(f.LireSingle(), 1.0f); }},
        {"Double",
         [](IFormatter& f) { f.EcrireDouble(-2.5); },
         {0, 0, 0, 0, 0, 0, 0x04, 0xC0},
         [](IFormatter& f) { EXPECT_EQ(f.LireDouble(), -2.5); }},
        {"DateTime",
         [](IFormatter& f) { f.EcrireDateTime(1.5, true); },
         {0, 0, 0, 0, 0, 0, 0xF8, 0x3F},
         [](IFormatter& f) { EXPECT_EQ(f.LireDateTime(true), 1.5); }},
        {"Char",
         [](IFormatter& f) { f.EcrireChar(u'\u20AC'); },
         {0xAC, 0x20},
         [](IFormatter& f) { EXPECT_EQ(f.LireChar(), u'\u20AC'); }},
        {"String é: the prefix counts UTF-8 bytes",
         [](IFormatter& f) { f.EcrireString("é"); },
         {0x02, 0, 0, 0, 0xC3, 0xA9},
         [](IFormatter& f) { EXPECT_EQ(f.LireString(), "é"); }},
        {"String empty",
         [](IFormatter& f) { f.EcrireString(""); },
         {0, 0, 0, 0},
         [](IFormatter& f) { EXPECT_EQ(f.LireString(), ""); }},
        {"Bytes",
         [](IFormatter& f) {
             f.EcrireBytes(std::vector<uint8_t>{1, 2, 3});
         },
         {3, 0, 0, 0, 1, 2, 3},
         [](IFormatter& f) {
             EXPECT_EQ(f.LireBytes(), (std::vector<uint8_t>{1, 2, 3}));
         }},
        {"Bytes empty",
         [](IFormatter& f) { f.EcrireBytes({}); },
         {0, 0, 0, 0},
         [](IFormatter& f) { EXPECT_TRUE(f.LireBytes().empty()); }},
        {"GUID in memory order",
         [&](IFormatter& f) { f.EcrireGUID(guid); },
         {4, 3, 2, 1, 6, 5, 8, 7, 9, 10, 11, 12, 13, 14, 15, 16},
         [&](IFormatter& f) { EXPECT_EQ(f.LireGUID(), guid); }},
        {"Integers",
         [](IFormatter& f) {
             f.EcrireIntegers(std::vector<int32_t>{1, -1});
         },
         {2, 0, 0, 0, 1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF},
         [](IFormatter& f) {
             EXPECT_EQ(f.LireIntegers(), (std::vector<int32_t>{1, -1}));
         }},
        {"Cardinals",
         [](IFormatter& f) { f.EcrireCardinals(std::vector<uint32_t>{0x80000000u}); },
         {1, 0, 0, 0, 0, 0, 0, 0x80},
         [](IFormatter& f) { EXPECT_EQ(f.LireCardinals(), (std::vector<uint32_t>{0x80000000u})); }},
        {"Buffer: no prefix",
         [](IFormatter& f) { f.EcrireBuffer("ab", 2); },
         {'a', 'b'},
         [](IFormatter& f) {
             char b[2];
             f.LireBuffer(b, 2);
             EXPECT_EQ(std::string(b, 2), "ab");
         }},
        {"Elements leave no trace",
         [](IFormatter& f) {
             f.DebutEcritureElement("Groupe");
             f.EcrireByte(7);
             f.FinEcritureElement();
         },
         {7},
         [](IFormatter& f) {
             f.DebutLectureElement("Groupe");
             EXPECT_EQ(f.LireByte(), 7);
             f.FinLectureElement();
         }},
        {"Nil object: the string NIL",
         [](IFormatter& f) { f.EcrireObjet(static_cast<IInterface*>(nullptr), nullptr); },
         {3, 0, 0, 0, 'N', 'I', 'L'},
         [](IFormatter& f) { EXPECT_FALSE(f.LireObjet(TFSTout::Classe())); }},
        {"Nil class",
         [](IFormatter& f) { f.EcrireClasse(nullptr); },
         {3, 0, 0, 0, 'N', 'I', 'L'},
         [](IFormatter& f) { EXPECT_EQ(f.LireClasse(), nullptr); }},
        {"Class by its upper-cased name", [](IFormatter& f) { f.EcrireClasse(&TTestPoint::InfoClasse()); },
         Chaine("TTESTPOINT"), [](IFormatter& f) { EXPECT_EQ(f.LireClasse(), &TTestPoint::InfoClasse()); }},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.Nom);
        TBinaryFormatter ecrivain;
        c.Ecrire(ecrivain);
        const auto& flux = static_cast<TFluxMemoire&>(ecrivain.GetFlux());
        EXPECT_EQ(Octets(flux), c.Attendu);
        TLecteur l(c.Attendu);
        c.VerifierLecture(l.F);
        EXPECT_EQ(l.Flux.OctetsRestants(), 0);
    }
}

// A typed Integer parameter named "Age", not freeing its value, holding 42.
class TTestParametreInt : public TObjetSerialisable {
    QV_CLASSE_SERIALISABLE(TTestParametreInt, TObjetSerialisable)
    using TObjetSerialisable::TObjetSerialisable;
    std::string Nom;
    bool LibererValeur = false;
    int32_t Valeur = 0;
    QV_CHAMPS_SERIALISES(TObjetSerialisable, Nom, LibererValeur, Valeur)
};

TEST_F(FormateurBinaire, ExempleDuParametre) {
    auto p = Creer<TTestParametreInt>();
    p->Nom = "Age";
    p->Valeur = 42;
    const std::vector<uint8_t> champs = {0x03, 0, 0, 0, 0x41, 0x67, 0x65, 0x00, 0x2A, 0, 0, 0};
    TBinaryFormatter seul;
    p->SerialiserTout(seul, TFSTout::Classe());
    EXPECT_EQ(Octets(static_cast<TFluxMemoire&>(seul.GetFlux())), champs);

    TBinaryFormatter objet;
    objet.EcrireObjet(p.Get(), TFSTout::Classe());
    auto attendu = std::vector<uint8_t>{0x11, 0, 0, 0} +
                   std::vector<uint8_t>{'T', 'T', 'E', 'S', 'T', 'P', 'A', 'R', 'A',
                                        'M', 'E', 'T', 'R', 'E', 'I', 'N', 'T'} +
                   champs;
    EXPECT_EQ(Octets(static_cast<TFluxMemoire&>(objet.GetFlux())), attendu);
    objet.GetFlux().SetPosition(0);
    auto lu = LireObjet<TTestParametreInt>(objet, TFSTout::Classe());
    ASSERT_TRUE(lu);
    EXPECT_EQ(lu->Nom, "Age");
    EXPECT_EQ(lu->Valeur, 42);
}

TEST_F(FormateurBinaire, BooleenLuVraiPourToutOctetNonNul) {
    TLecteur l({0x02, 0xFF, 0x00});
    EXPECT_TRUE(l.F.LireBoolean());
    EXPECT_TRUE(l.F.LireBoolean());
    EXPECT_FALSE(l.F.LireBoolean());
}

// Values through their type descriptor, options ParNom clear.
TEST_F(FormateurBinaire, OctetsDesValeursDecrites) {
    struct TCas {
        const char* Nom;
        std::function<void(TMethodesParametreesFormateur&)> Ecrire;
        std::vector<uint8_t> Attendu;
    };
    using TEnsemble0a9 = TEnsemble<uint8_t, 0, 9>;
    const std::vector<TCas> cas = {
        {"enumeration ordinal 3", [](auto& m) { m.Ecrire(ctJaune); }, {3, 0, 0, 0}},
        {"Boolean: an enumeration, 4 bytes", [](auto& m) { m.Ecrire(true); }, {1, 0, 0, 0}},
        {"set 0..9 holding 0 and 9",
         [](auto& m) {
             m.Ecrire(TEnsemble0a9{0, 9});
         },
         {0x01, 0x02}},
        {"set of an enumeration",
         [](auto& m) {
             m.Ecrire(TypeCouleursTest{ctVert, ctNoir});
         },
         {0x12}},
        {"date-time as a double", [](auto& m) { m.Ecrire(1.5); }, {0, 0, 0, 0, 0, 0, 0xF8, 0x3F}},
        {"empty dynamic array", [](auto& m) { m.Ecrire(std::vector<int16_t>{}); }, {0, 0, 0, 0}},
        {"dynamic array: count then elements",
         [](auto& m) {
             m.Ecrire(std::vector<int16_t>{1, -1});
         },
         {2, 0, 0, 0, 1, 0, 0xFF, 0xFF}},
        {"array of strings",
         [](auto& m) { m.Ecrire(std::vector<std::string>{"a"}); },
         {1, 0, 0, 0, 1, 0, 0, 0, 'a'}},
        {"UInt64 (minimum 0)", [](auto& m) { m.Ecrire(uint64_t{1}); }, {1, 0, 0, 0, 0, 0, 0, 0}},
        {"Word", [](auto& m) { m.Ecrire(uint16_t{0x0102}); }, {2, 1}},
        {"string", [](auto& m) { m.Ecrire(std::string("é")); }, {2, 0, 0, 0, 0xC3, 0xA9}},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.Nom);
        TBinaryFormatter f;
        c.Ecrire(f.GetMethodesParametrees());
        EXPECT_EQ(Octets(static_cast<TFluxMemoire&>(f.GetFlux())), c.Attendu);
    }
}

TEST_F(FormateurBinaire, ValeursDecritesRelues) {
    TBinaryFormatter f;
    auto& m = f.GetMethodesParametrees();
    std::vector<std::vector<TypeCouleurTest>> tableau = {{ctBleu, ctNoir}, {}};
    TypeCouleursTest ensemble{ctRouge, ctJaune};
    m.Ecrire(tableau);
    m.Ecrire(ensemble);
    m.Ecrire(int8_t{-5});
    m.Ecrire(2.5f);
    f.GetFlux().SetPosition(0);
    std::vector<std::vector<TypeCouleurTest>> tableauLu = {{ctVert}};
    TypeCouleursTest ensembleLu{ctVert};
    int8_t i8 = 0;
    float r = 0;
    m.Lire(tableauLu);
    m.Lire(ensembleLu);
    m.Lire(i8);
    m.Lire(r);
    EXPECT_EQ(tableauLu, tableau);
    EXPECT_EQ(ensembleLu, ensemble);
    EXPECT_EQ(i8, -5);
    EXPECT_EQ(r, 2.5f);
}

TEST_F(FormateurBinaire, EnumerationHorsBornesALaLecture) {
    TLecteur strict({7, 0, 0, 0});
    TypeCouleurTest c = ctBleu;
    try {
        strict.F.GetMethodesParametrees().Lire(c);
        FAIL();
    } catch (const ERangeError& e) {
        EXPECT_STREQ(e.what(), "Erreur de lecture du flux");
    }
    TLecteur tolerant({7, 0, 0, 0});
    tolerant.F.GetMethodesParametrees().Lire(c, TypeOptionsFormateur::Tolerant);
    EXPECT_EQ(c, ctRouge);
}

TEST_F(FormateurBinaire, EnumerationHorsBornesALEcriture) {
    TBinaryFormatter f;
    auto c = static_cast<TypeCouleurTest>(9);
    try {
        f.GetMethodesParametrees().Ecrire(c);
        FAIL();
    } catch (const ERangeError& e) {
        EXPECT_STREQ(e.what(), "Erreur d'écriture dans le flux");
    }
    EXPECT_EQ(f.GetFlux().GetTaille(), 0);
}

TEST_F(FormateurBinaire, EnsembleHorsBornes) {
    // Members 1..10: stored bytes 0 and 1; bit 0 of the first byte and bits 3..7 of the last are outside.
    using TEnsemble1a10 = TEnsemble<uint8_t, 1, 10>;
    for (std::array<uint8_t, 2> octets :
         {std::array<uint8_t, 2>{0x01, 0x00}, std::array<uint8_t, 2>{0x00, 0x08}}) {
        TEnsemble1a10 e;
        std::memcpy(e.FOctets.data(), octets.data(), 2);
        TBinaryFormatter f;
        EXPECT_THROW(f.GetMethodesParametrees().Ecrire(e), ERangeError);

        TLecteur strict({octets[0], octets[1]});
        EXPECT_THROW(strict.F.GetMethodesParametrees().Lire(e), ERangeError);
        TLecteur tolerant({static_cast<uint8_t>(octets[0] | 0x02), octets[1]});
        tolerant.F.GetMethodesParametrees().Lire(e, TypeOptionsFormateur::Tolerant);
        EXPECT_EQ(e.FOctets[0], 0x02); // member 1 kept, outside bits cleared
        EXPECT_EQ(e.FOctets[1], 0x00);
    }
}

TEST_F(FormateurBinaire, EnsembleDeTroisOctetsOccupeQuatreOctets) {
    using TEnsemble0a20 = TEnsemble<uint8_t, 0, 20>;
    static_assert(sizeof(TEnsemble0a20) == 4);
    TEnsemble0a20 e;
    e.FOctets = {0xAA, 0xAA, 0xAA, 0xAA};
    TLecteur l({0x01, 0x02, 0x04});
    l.F.GetMethodesParametrees().Lire(e);
    EXPECT_EQ(e.FOctets, (std::array<uint8_t, 4>{{0x01, 0x02, 0x04, 0x00}}));
    EXPECT_TRUE(e.Contient(0));
    EXPECT_TRUE(e.Contient(9));
    EXPECT_TRUE(e.Contient(18));
}

// Options ParNom: the identifiers, whatever the format.
TEST_F(FormateurBinaire, ParNom) {
    TBinaryFormatter f;
    auto& m = f.GetMethodesParametrees();
    m.Ecrire(ctBleu, TypeOptionsFormateur::ParNom);
    m.Ecrire(TypeCouleursTest{ctNoir, ctRouge}, TypeOptionsFormateur::ParNom);
    m.Ecrire(TypeCouleursTest{}, TypeOptionsFormateur::ParNom);
    EXPECT_EQ(Octets(static_cast<TFluxMemoire&>(f.GetFlux())),
              (Chaine("ctBleu") + std::vector<uint8_t>{2, 0, 0, 0} + Chaine("ctRouge") + Chaine("ctNoir") +
               std::vector<uint8_t>{0, 0, 0, 0}));

    // Identifiers are matched without regard to case; unknown ones fail unless Tolerant.
    TLecteur l(Chaine("CTVERT") + std::vector<uint8_t>{3, 0, 0, 0} + Chaine("ctjaune") + Chaine("ctOrange") +
               Chaine("ctBleu") + Chaine("ctViolet"));
    TypeCouleurTest c = ctRouge;
    l.F.GetMethodesParametrees().Lire(c, TypeOptionsFormateur::ParNom);
    EXPECT_EQ(c, ctVert);
    TypeCouleursTest e{ctNoir};
    l.F.GetMethodesParametrees().Lire(e, TypeOptionsFormateur::ParNom | TypeOptionsFormateur::Tolerant);
    EXPECT_EQ(e, (TypeCouleursTest{ctJaune, ctBleu}));
    l.F.GetMethodesParametrees().Lire(c, TypeOptionsFormateur::ParNom | TypeOptionsFormateur::Tolerant);
    EXPECT_EQ(c, ctRouge);

    TLecteur strict({1, 0, 0, 0, 3, 0, 0, 0, 'a', 'b', 'c'});
    EXPECT_THROW(strict.F.GetMethodesParametrees().Lire(e, TypeOptionsFormateur::ParNom), ERangeError);
}

TEST_F(FormateurBinaire, TypeNonGereRefuse) {
    TInfoType enregistrement;
    enregistrement.Nom = "TypeEnregistrement";
    int32_t v = 0;
    TBinaryFormatter f;
    try {
        f.GetMethodesParametrees().EcrireValeur(&v, TypeOptionsFormateur::Aucune, enregistrement);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "TBinaryFormatter.Write () ne sait pas écrire une donnée de type Autre");
    }
    try {
        f.GetMethodesParametrees().LireValeur(&v, TypeOptionsFormateur::Aucune, enregistrement);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "TBinaryFormatter.Read () ne sait pas lire une donnée de type Autre");
    }
    TInfoType tableau = InfoType<std::vector<int32_t>>();
    tableau.Nom = "TTableauSansType";
    tableau.Element = nullptr;
    std::vector<int32_t> t;
    try {
        f.GetMethodesParametrees().EcrireValeur(&t, TypeOptionsFormateur::Aucune, tableau);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Les éléments d'un tableau de type TTableauSansType n'ont pas d'informations "
                               "de type à l'exécution");
    }
}

// Strings in the other encodings: converted at the edge, the length counts the encoded bytes.
TEST_F(FormateurBinaire, AutresEncodages) {
    struct TCas {
        const TEncodage* Encodage;
        std::string Texte;
        std::vector<uint8_t> Attendu;
    };
    const std::vector<TCas> cas = {
        {&TEncodage::Unicode(), "é", {2, 0, 0, 0, 0xE9, 0x00}},
        {&TEncodage::Unicode(), "\U0001F600", {4, 0, 0, 0, 0x3D, 0xD8, 0x00, 0xDE}},
        {&TEncodage::BigEndianUnicode(), "é", {2, 0, 0, 0, 0x00, 0xE9}},
        {&TEncodage::ANSI(), "é€Œ", {3, 0, 0, 0, 0xE9, 0x80, 0x8C}},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(std::string(c.Encodage->Nom()) + " " + c.Texte);
        TBinaryFormatter f(*c.Encodage);
        f.EcrireString(c.Texte);
        EXPECT_EQ(Octets(static_cast<TFluxMemoire&>(f.GetFlux())), c.Attendu);
        TLecteur l(c.Attendu, *c.Encodage);
        EXPECT_EQ(l.F.LireString(), c.Texte);
        TLecteur cond(c.Attendu, *c.Encodage);
        EXPECT_TRUE(cond.F.LireSiEgal(c.Texte));
    }
    // A character that ANSI cannot carry becomes '?'.
    TBinaryFormatter ansi(TEncodage::ANSI());
    ansi.EcrireString("a\u4E2D");
    EXPECT_EQ(Octets(static_cast<TFluxMemoire&>(ansi.GetFlux())),
              (std::vector<uint8_t>{2, 0, 0, 0, 'a', '?'}));
}

// Text read from outside is always valid UTF-8 inside.
TEST_F(FormateurBinaire, ChaineUtf8MalFormeeReparee) {
    TLecteur l({4, 0, 0, 0, 'a', 0xC3, 'b', 0xFF});
    EXPECT_EQ(l.F.LireString(), "a\uFFFDb\uFFFD");
    TLecteur utf16({3, 0, 0, 0, 0x00, 0xD8, 'x'}, TEncodage::Unicode());
    EXPECT_EQ(utf16.F.LireString(), "\uFFFD\uFFFD");
}

// Strings and byte arrays read into a kept string or where they lie give what LireString and
// LireBytes give, on a memory stream or another, and leave a bad length to those.
TEST_F(FormateurBinaire, LecturesEnPlace) {
    const std::vector<uint8_t> octets = {3, 0, 0, 0, 'a', 0xC3, 0xA9, 4, 0, 0, 0, 'x', 0xFF, 'y', 'z', 9, 0, 0, 0, 1};
    std::string kept(100, '#');
    TLecteur l(octets);
    l.F.LireStringDans(kept);
    EXPECT_EQ(kept, "a\u00E9");
    l.F.LireStringDans(kept); // malformed: repaired as LireString does
    EXPECT_EQ(kept, "x\uFFFDyz");
    std::span<const uint8_t> vue;
    EXPECT_FALSE(l.F.LireBytesEnPlace(vue)); // longer than the stream: nothing read
    EXPECT_EQ(l.Flux.GetPosition(), 15);
    EXPECT_THROW(l.F.LireBytes(), EReadError);

    TLecteur m(octets);
    ASSERT_TRUE(m.F.LireBytesEnPlace(vue));
    EXPECT_EQ(std::vector<uint8_t>(vue.begin(), vue.end()), std::vector<uint8_t>({'a', 0xC3, 0xA9}));
    EXPECT_EQ(m.Flux.GetPosition(), 7);
    EXPECT_EQ(m.F.LireBytes(), std::vector<uint8_t>({'x', 0xFF, 'y', 'z'}));

    TFluxEspion espion(octets);
    TBinaryFormatter f(TEncodage::UTF8(), &espion);
    EXPECT_FALSE(f.LireBytesEnPlace(vue));
    EXPECT_EQ(espion.GetPosition(), 0);
    f.LireStringDans(kept);
    EXPECT_EQ(kept, "a\u00E9");
    EXPECT_EQ(f.LireBytes(), std::vector<uint8_t>({'x', 0xFF, 'y', 'z'}));
}

TEST_F(FormateurBinaire, Flux) {
    TFluxMemoire source(std::vector<uint8_t>{'a', 'b', 'c'});
    source.SetPosition(2); // written from its beginning whatever its position
    TFluxMemoire vide;
    TBinaryFormatter f;
    f.EcrireFlux(source);
    f.EcrireFlux(vide);
    EXPECT_EQ(Octets(static_cast<TFluxMemoire&>(f.GetFlux())),
              (std::vector<uint8_t>{3, 0, 0, 0, 'a', 'b', 'c', 0, 0, 0, 0}));

    f.GetFlux().SetPosition(0);
    TFluxMemoire destination(std::vector<uint8_t>{'x'});
    destination.SetPosition(1);
    f.LireFlux(destination);
    f.LireFlux(destination);
    EXPECT_EQ(Octets(destination), (std::vector<uint8_t>{'x', 'a', 'b', 'c'}));
}

TEST_F(FormateurBinaire, FluxPlusGrandQuUnBlocDeCopie) {
    std::vector<uint8_t> contenu(TBinaryFormatter::TailleBlocCopie * 2 + 3);
    for (size_t i = 0; i < contenu.size(); ++i)
        contenu[i] = static_cast<uint8_t>(i * 7);
    TFluxMemoire source(contenu);
    TBinaryFormatter f;
    f.EcrireFlux(source);
    f.GetFlux().SetPosition(0);
    TFluxMemoire destination;
    f.LireFlux(destination);
    EXPECT_EQ(Octets(destination), contenu);
}

// The same answers whether the bytes are compared in a memory stream or read from another stream.
TEST_F(FormateurBinaire, LireSiEgal) {
    for (const bool memoire : {true, false}) {
        SCOPED_TRACE(memoire ? "memory stream" : "other stream");
        const auto flux = [memoire](std::vector<uint8_t> AOctets) -> std::unique_ptr<TFlux> {
            if (memoire)
                return std::make_unique<TFluxMemoire>(std::move(AOctets));
            return std::make_unique<TFluxMemoireTexte>(std::span<const uint8_t>(AOctets));
        };
        std::unique_ptr<TFlux> contenu =
            flux(Chaine("DATA") + Chaine("DATA") + Chaine("FIN") + std::vector<uint8_t>{5, 0, 0, 0});
        TBinaryFormatter f(TEncodage::UTF8(), contenu.get());
        EXPECT_FALSE(f.LireSiEgal("CMD"));
        EXPECT_EQ(contenu->GetPosition(), 0);
        EXPECT_FALSE(f.LireSiEgal("DAT")); // same start, other length
        EXPECT_FALSE(f.LireSiEgal("DATB"));
        EXPECT_EQ(contenu->GetPosition(), 0);
        int sections = 0;
        while (f.LireSiEgal("DATA"))
            ++sections;
        EXPECT_EQ(sections, 2);
        EXPECT_EQ(f.LireString(), "FIN");
        EXPECT_FALSE(f.LireSiEgal(4));
        EXPECT_TRUE(f.LireSiEgal(5));
        EXPECT_EQ(contenu->OctetsRestants(), 0);
        EXPECT_FALSE(f.LireSiEgal(5)); // end of stream: False, never an exception
        EXPECT_FALSE(f.LireSiEgal("DATA"));

        std::unique_ptr<TFlux> octets = flux({0, 0, 0, 0, 2, 0, 0, 0, 9, 8, 3, 0, 0, 0, 'a'});
        TBinaryFormatter g(TEncodage::UTF8(), octets.get());
        EXPECT_TRUE(g.LireSiEgal(std::span<const uint8_t>()));
        EXPECT_FALSE(g.LireSiEgal(std::vector<uint8_t>{9, 9}));
        EXPECT_TRUE(g.LireSiEgal(std::vector<uint8_t>{9, 8}));
        // A length past the end of the stream.
        EXPECT_FALSE(g.LireSiEgal("abc"));
        EXPECT_EQ(octets->GetPosition(), 10);
    }
}

// A stream that ends inside a length prefix: LireString fails, LireSiEgal answers False in place.
TEST_F(FormateurBinaire, PrefixeTronque) {
    TLecteur l({'x', 4, 0});
    l.F.LireByte();
    EXPECT_FALSE(l.F.LireSiEgal("DATA"));
    EXPECT_FALSE(l.F.LireSiEgal(4));
    EXPECT_EQ(l.Flux.GetPosition(), 1);
    try {
        l.F.LireString();
        FAIL();
    } catch (const EReadError& e) {
        EXPECT_STREQ(e.what(), "Erreur de lecture du flux");
    }
}

// Malformed input never crashes and never allocates what a length announces before the bytes are there.
TEST_F(FormateurBinaire, FluxMalFormes) {
    struct TCas {
        const char* Nom;
        std::vector<uint8_t> Octets;
        std::function<void(TBinaryFormatter&)> Lire;
        bool ErreurDEtendue; // ERangeError rather than EReadError
    };
    const std::vector<TCas> cas = {
        {"Integer on 3 bytes", {1, 2, 3}, [](auto& f) { f.LireInteger(); }, false},
        {"Double on 7 bytes", {1, 2, 3, 4, 5, 6, 7}, [](auto& f) { f.LireDouble(); }, false},
        {"GUID on 15 bytes", std::vector<uint8_t>(15), [](auto& f) { f.LireGUID(); }, false},
        {"string longer than the stream", {5, 0, 0, 0, 'a'}, [](auto& f) { f.LireString(); }, false},
        {"2 GB of bytes announced", {0xFF, 0xFF, 0xFF, 0x7F, 1}, [](auto& f) { f.LireBytes(); }, false},
        {"negative length", {0xFF, 0xFF, 0xFF, 0xFF, 1}, [](auto& f) { f.LireBytes(); }, true},
        {"integers beyond the stream", {3, 0, 0, 0, 1, 0, 0, 0}, [](auto& f) { f.LireIntegers(); }, false},
        {"negative count of cardinals", {0xFE, 0xFF, 0xFF, 0xFF}, [](auto& f) { f.LireCardinals(); }, true},
        {"huge dynamic array",
         {0xFF, 0xFF, 0xFF, 0x7F, 0, 0, 0, 0},
         [](auto& f) {
             std::vector<std::string> t;
             f.GetMethodesParametrees().Lire(t);
         },
         false},
        {"huge array of empty arrays",
         {0x00, 0x00, 0x00, 0x10, 0, 0, 0, 0},
         [](auto& f) {
             std::vector<std::vector<int8_t>> t;
             f.GetMethodesParametrees().Lire(t);
         },
         false},
        {"huge set by name",
         {0xFF, 0xFF, 0xFF, 0x7F},
         [](auto& f) {
             TypeCouleursTest e;
             f.GetMethodesParametrees().Lire(e,
                                             TypeOptionsFormateur::ParNom | TypeOptionsFormateur::Tolerant);
         },
         false},
        {"stream longer than what follows",
         {9, 0, 0, 0, 1, 2},
         [](auto& f) {
             TFluxMemoire d;
             f.LireFlux(d);
             EXPECT_EQ(d.GetTaille(), 0);
         },
         false},
        {"object name cut short",
         {10, 0, 0, 0, 'T', 'T'},
         [](auto& f) { f.LireObjet(TFSTout::Classe()); },
         false},
        {"object fields cut short", Chaine("TTestAutre") + std::vector<uint8_t>{1, 0},
         [](auto& f) { f.LireObjet(TFSTout::Classe()); }, false},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.Nom);
        TLecteur l(c.Octets);
        if (c.ErreurDEtendue)
            EXPECT_THROW(c.Lire(l.F), ERangeError);
        else
            EXPECT_THROW(c.Lire(l.F), EReadError);
        // Through a stream of another kind, no read asks for more than the input holds (or than the
        // largest fixed-size value, 16 bytes).
        TFluxEspion espion(c.Octets);
        TBinaryFormatter f(TEncodage::UTF8(), &espion);
        EXPECT_THROW(c.Lire(f), Exception);
        EXPECT_LE(espion.PlusGrandeDemande, std::max<size_t>(c.Octets.size(), 16));
    }
}

TEST_F(FormateurBinaire, ProprieteDuFlux) {
    // A given stream is freed with the formatter only when handed over (ASan reports the leak or
    // the double free otherwise).
    auto* donne = new TFluxMemoire;
    { TBinaryFormatter f(TEncodage::UTF8(), donne, true); }
    TFluxMemoire garde;
    {
        TBinaryFormatter f(TEncodage::UTF8(), &garde, false);
        f.EcrireByte(1);
    }
    EXPECT_EQ(garde.GetTaille(), 1);
}

TEST_F(FormateurBinaire, ReserverCapacite) {
    TFluxMemoire flux;
    TBinaryFormatter f(TEncodage::UTF8(), &flux);
    f.EcrireByte(1);
    f.ReserverCapacite(1000);
    const uint8_t* avant = flux.Octets().data();
    for (int i = 0; i < 250; ++i)
        f.EcrireInteger(i);
    EXPECT_EQ(flux.Octets().data(), avant); // no reallocation: grown once
    EXPECT_EQ(flux.GetTaille(), 1001);
}

TEST_F(FormateurBinaire, InterfacesDuFormateur) {
    TBinaryFormatter f;
    IFormatter& i = f;
    auto b = Supports<IBinaryFormatter>(&i);
    ASSERT_TRUE(b);
    EXPECT_EQ(static_cast<IFormatter*>(b.Get()), &i);
    b->EcrireInteger(1);
    EXPECT_EQ(f.GetFlux().GetTaille(), 4);
}

} // namespace
