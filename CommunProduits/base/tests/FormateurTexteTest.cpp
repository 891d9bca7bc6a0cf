#include "CommunProduits/base/FormateurTexte.h"
#include "platform/systeme/tests/DossierTemporaireEssai.h"

#include "CommunProduits/base/Fichiers.h"
#include "CommunProduits/base/FichiersTexte.h"

#include "ObjetsTestTexte.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

using namespace qv;
using qv::essai::LireFichier;
using qv::essai::TDossierTemporaire;
using namespace qv::test_texte;
namespace fs = std::filesystem;

namespace {

class FormateurTexte : public ::testing::Test {
protected:
    void SetUp() override { DeclarerClassesTestTexte(); }
};

std::string Texte(const TFluxMemoire& AFlux) {
    auto o = AFlux.Octets();
    return {o.begin(), o.end()};
}

// What the text format writes for one action, without preamble or indentation.
std::string Ecrit(const std::function<void(IFormatter&)>& AAction) {
    TFluxMemoire flux;
    TFormateurTexte f(TEncodage::UTF8(), &flux, false, "", "  ");
    AAction(f);
    return Texte(flux);
}

// Stores nothing after the first few bytes.
class TFluxPlein : public TFlux {
public:
    size_t Lire(void*, size_t) override { return 0; }
    size_t Ecrire(const void*, size_t ACompte) override {
        size_t n = std::min<size_t>(ACompte, 4 - std::min<int64_t>(FTaille, 4));
        FTaille += static_cast<int64_t>(n);
        return n;
    }
    int64_t GetPosition() const override { return FTaille; }
    void SetPosition(int64_t) override {}
    int64_t GetTaille() const override { return FTaille; }
    void SetTaille(int64_t) override {}

private:
    int64_t FTaille = 0;
};

} // namespace

TEST_F(FormateurTexte, PreambuleEtIndentation) {
    TFluxMemoire flux;
    TFormateurTexte f(TEncodage::UTF8(), &flux, false, "H", "  ");
    f.DebutEcritureElement("Objet");
    f.EcrireString("x");
    f.FinEcritureElement();
    EXPECT_EQ(Texte(flux), "HObjet\r\n  x\r\n");
    // The preamble goes only in front of the first text of an empty stream.
    f.EcrireString("y");
    EXPECT_EQ(Texte(flux), "HObjet\r\n  x\r\ny\r\n");
}

TEST_F(FormateurTexte, TexteDeChaqueValeur) {
    const TGuid guid = TGuid::Parse("{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}");
    const std::vector<uint8_t> octets(60, 0xFF);
    const uint8_t bloc[3] = {1, 2, 3};
    struct Cas {
        const char* Nom;
        std::function<void(IFormatter&)> Ecrire;
        std::string Attendu;
    };
    const std::vector<Cas> cas = {
        {"Boolean", [](IFormatter& f) { f.EcrireBoolean(true), f.EcrireBoolean(false); },
         "true\r\nfalse\r\n"},
        {"ShortInt", [](IFormatter& f) { f.EcrireShortInt(-128); }, "-128\r\n"},
        {"SmallInt", [](IFormatter& f) { f.EcrireSmallInt(-32768); }, "-32768\r\n"},
        {"LongInt", [](IFormatter& f) { f.EcrireLongInt(INT32_MIN); }, "-2147483648\r\n"},
        {"Int64", [](IFormatter& f) { f.EcrireInt64(INT64_MIN); }, "-9223372036854775808\r\n"},
        {"Byte", [](IFormatter& f) { f.EcrireByte(255); }, "255\r\n"},
        {"Word", [](IFormatter& f) { f.EcrireWord(65535); }, "65535\r\n"},
        {"LongWord", [](IFormatter& f) { f.EcrireCardinal(UINT32_MAX); }, "4294967295\r\n"},
        {"UInt64", [](IFormatter& f) { f.EcrireUInt64(UINT64_MAX); }, "18446744073709551615\r\n"},
        {"Single through the Double form", [](IFormatter& f) { f.EcrireSingle(0.1f); },
         "0.100000001490116\r\n"},
        {"Double", [](IFormatter& f) { f.EcrireDouble(-1.0 / 3); }, "-0.333333333333333\r\n"},
        {"DateTime 0", [](IFormatter& f) { f.EcrireDateTime(1e-13, false); }, "0\r\n"},
        {"DateTime UTC", [](IFormatter& f) { f.EcrireDateTime(45000.5, true); },
         "2023-03-15T12:00:00.000Z\r\n"},
        {"Char", [](IFormatter& f) { f.EcrireChar(u'é'); }, "é\r\n"},
        {"Char surrogate half", [](IFormatter& f) { f.EcrireChar(u'\xD800'); }, "\uFFFD\r\n"},
        {"String as is", [](IFormatter& f) { f.EcrireString("a<b & \"c\"\r\nd"); }, "a<b & \"c\"\r\nd\r\n"},
        {"String empty: an empty line", [](IFormatter& f) { f.EcrireString(""); }, "\r\n"},
        {"GUID", [&](IFormatter& f) { f.EcrireGUID(guid); }, "{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}\r\n"},
        {"Bytes", [&](IFormatter& f) { f.EcrireBytes(octets); }, std::string(76, '/') + "\r\n////\r\n"},
        {"Buffer", [&](IFormatter& f) { f.EcrireBuffer(bloc, 3); }, "AQID\r\n"},
        {"Integers",
         [](IFormatter& f) {
             f.EcrireIntegers(std::vector<int32_t>{-1, 2});
         },
         "2\r\n-1\r\n2\r\n"},
        {"Write of a Boolean: its identifier", [](IFormatter& f) { f.GetMethodesParametrees().Ecrire(true); },
         "True\r\n"},
        {"Write of a set",
         [](IFormatter& f) {
             f.GetMethodesParametrees().Ecrire(TypeCouleursTest{ctRouge, ctBleu});
         },
         "2\r\nctRouge\r\nctBleu\r\n"},
        {"Class", [](IFormatter& f) { f.EcrireClasse(&TTestTexteTrace::InfoClasse()); },
         "NomMetaInfo\r\n  TTESTTEXTETRACE\r\n"},
    };
    for (const Cas& c : cas)
        EXPECT_EQ(Ecrit(c.Ecrire), c.Attendu) << c.Nom;
}

TEST_F(FormateurTexte, IndentationDesElementsImbriques) {
    TFluxMemoire flux;
    TFormateurTexte f(TEncodage::UTF8(), &flux, false, "", "-->");
    f.FinEcritureElement(); // nothing open: the indentation stays empty
    f.DebutEcritureElement("A");
    f.DebutEcritureElement("B");
    f.EcrireInteger(1);
    f.FinEcritureElement();
    f.EcrireInteger(2);
    f.FinEcritureElement();
    f.FinEcritureElement();
    f.EcrireInteger(3);
    EXPECT_EQ(Texte(flux), "A\r\n-->B\r\n-->-->1\r\n-->2\r\n3\r\n");
}

TEST_F(FormateurTexte, EncodageDuFormateur) {
    TFluxMemoire flux;
    TFormateurTexte f(TEncodage::Unicode(), &flux, false, "\uFEFF", " ");
    f.EcrireString("é");
    EXPECT_EQ(flux.Copier(), (std::vector<uint8_t>{0xFF, 0xFE, 0xE9, 0x00, 0x0D, 0x00, 0x0A, 0x00}));
}

TEST_F(FormateurTexte, LectureSansValeurs) {
    TFluxMemoire flux;
    TFormateurTexte f(TEncodage::UTF8(), &flux, false, "", "  ");
    f.EcrireBoolean(true);
    flux.SetPosition(0);
    EXPECT_EQ(f.LireString(), "");
    try {
        f.LireBoolean();
        ADD_FAILURE();
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), "'' n'est pas une valeur booléenne");
    }
    EXPECT_THROW(f.LireInteger(), EConvertError);
    try {
        f.LireChar();
        ADD_FAILURE();
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), "L'expression \"\" n'a pas le nombre de caractères attendu.");
    }
    uint8_t b[2];
    EXPECT_THROW(f.LireBuffer(b, 2), EReadError);
}

TEST_F(FormateurTexte, EcritureCourte) {
    TFluxPlein flux;
    TFormateurTexte f(TEncodage::UTF8(), &flux, false, "", "  ");
    try {
        f.EcrireString("plus de quatre octets");
        ADD_FAILURE();
    } catch (const EWriteError& e) {
        EXPECT_EQ(e.Message(), "Erreur d'écriture dans le flux");
    }
}

TEST_F(FormateurTexte, TexteDeTrace) {
    auto fiche = Creer<TTestTexteTrace>();
    fiche->Numero = 12;
    fiche->Secret = "caché";
    EXPECT_EQ(TexteDeTrace(fiche.Get()),
              "Objet\r\n  NomMetaInfo\r\n    TTESTTEXTETRACE\r\n  Numero\r\n    12\r\n");
    EXPECT_EQ(TexteDeTrace(static_cast<TObjetInterfacable*>(nullptr)),
              "Objet\r\n  NomMetaInfo\r\n    NIL\r\n");

    // Without a short form, the whole state; a value the format cannot write gives the message.
    auto fiche2 = Creer<TTestTexteFiche>();
    const std::string texte = TexteDeTrace(fiche2.Get());
    EXPECT_TRUE(texte.starts_with("Objet\r\n  NomMetaInfo\r\n    TTESTTEXTEFICHE\r\n  false\r\n  0\r\n"))
        << texte;
    EXPECT_EQ(TexteDeTrace(Creer<TTestTexteTableau>().Get()),
              "TFormateurTexte.Write () ne sait pas écrire une donnée de type Tableau");
}

TEST_F(FormateurTexte, CacheDeFichier) {
    TDossierTemporaire d;
    const std::string a = d / "a.log", b = d / "b.log";
    {
        std::ofstream existant(b, std::ios::binary);
        existant << "ancien\r\n";
    }
    TCacheFormateurFichierTexte cache("Entête\r\n");
    IFormatter& fa = cache.GetFormateur(a);
    fa.EcrireString("un");
    EXPECT_EQ(&cache.GetFormateur(a), &fa);
    cache.GetFormateur(a).EcrireString("deux");
    EXPECT_EQ(cache.NomFichier(), a);
    // Other writers are refused while the file is in use.
    EXPECT_THROW(TFluxFichier(a, TypeOuvertureFichier::Existant, TypeAccesFichier::LectureEcriture,
                              TypePartageFichier::RefusEcriture),
                 Exception);

    IFormatter& fb = cache.GetFormateur(b);
    fb.EcrireString("trois");
    EXPECT_EQ(cache.NomFichier(), b);
    // The first file is closed: another writer may open it.
    EXPECT_NO_THROW(TFluxFichier(a, TypeOuvertureFichier::Existant, TypeAccesFichier::LectureEcriture,
                                 TypePartageFichier::RefusEcriture));
    EXPECT_EQ(LireFichier(a), "Entête\r\nun\r\ndeux\r\n");
    EXPECT_EQ(LireFichier(b), "ancien\r\ntrois\r\n") << "no header on a file that was not empty";

    // Back to the first file: written at its end, no second header.
    cache.GetFormateur(a).EcrireString("quatre");
    EXPECT_EQ(LireFichier(a), "Entête\r\nun\r\ndeux\r\nquatre\r\n");
    EXPECT_THROW(cache.GetFormateur(d / "absent/c.log"), Exception);
    EXPECT_EQ(cache.NomFichier(), "");
}
