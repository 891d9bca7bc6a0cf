#include "CommunProduits/base/FormateurXml.h"

#include "CommunProduits/base/FichiersTexte.h"

#include "ObjetsTestTexte.h"
#include "OutilsEssai.h"
#include "platform/systeme/tests/EnvironnementEssai.h"
#include "platform/xml/tests/CiblesEssai.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>

using namespace qv;
using qv::essai::MessageLeve;
using qv::essai::TFuseauHoraireEssai;
using namespace qv::test_texte;
namespace fs = std::filesystem;

namespace {

class FormateurXml : public ::testing::Test {
protected:
    void SetUp() override { DeclarerClassesTestTexte(); }
};

constexpr const char* CEntete = "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

std::string Texte(const TFluxMemoire& AFlux) {
    auto o = AFlux.Octets();
    return {o.begin(), o.end()};
}

std::string Ecrit(const std::function<void(IFormatter&)>& AAction) {
    TFluxMemoire flux;
    TFormateurXml f(&flux);
    AAction(f);
    return Texte(flux);
}

// A formatter reading the given document.
struct TLecteur {
    explicit TLecteur(std::string_view ATexte)
        : Flux(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(ATexte.data()), ATexte.size())),
          F(&Flux) {}
    TFluxMemoire Flux;
    TFormateurXml F;
};

TRef<TTestTexteFiche> FicheComplete() {
    auto p = Creer<TTestTexteFiche>();
    p->B = true;
    p->I8 = -8;
    p->U8 = 250;
    p->I16 = -16000;
    p->U16 = 65000;
    p->I32 = INT32_MIN;
    p->U32 = UINT32_MAX;
    p->I64 = INT64_MIN;
    p->U64 = UINT64_MAX;
    p->F = 0.1f;
    p->D = 1.0 / 3.0;
    p->Nom = "Élève <n°1> & \"co\" \U0001F600";
    p->Suite = "   ";
    p->Car = u'<';
    p->QuandUtc = 45000.5 + 1234.0 / 86400000;
    p->QuandLocal = 45122.75;
    p->Guid = TGuid::Parse("{C69B3581-A8CD-40B4-A22A-2E1B4DFB30B3}");
    for (int i = 0; i < 200; ++i)
        p->Octets.push_back(static_cast<uint8_t>(i * 7));
    p->Entiers = {INT32_MIN, 0, INT32_MAX};
    p->Cardinaux = {};
    p->Couleur = test_serial::ctNoir;
    p->Couleurs = {test_serial::ctVert, test_serial::ctJaune};
    p->Classe = &TTestTexteTrace::InfoClasse();
    std::memcpy(p->Bloc, "\x01\x02\x03\x04\x05", 5);
    auto s = Creer<TTestTexteFiche>();
    s->Nom = "suivant";
    s->Vide = "";
    p->Suivant = s;
    return p;
}

void Comparer(const TTestTexteFiche& a, const TTestTexteFiche& b) {
    EXPECT_EQ(a.B, b.B);
    EXPECT_EQ(a.I8, b.I8);
    EXPECT_EQ(a.U8, b.U8);
    EXPECT_EQ(a.I16, b.I16);
    EXPECT_EQ(a.U16, b.U16);
    EXPECT_EQ(a.I32, b.I32);
    EXPECT_EQ(a.U32, b.U32);
    EXPECT_EQ(a.I64, b.I64);
    EXPECT_EQ(a.U64, b.U64);
    EXPECT_EQ(a.F, b.F);
    EXPECT_NEAR(a.D, b.D, 1e-15) << "15 significant digits";
    EXPECT_EQ(a.Nom, b.Nom);
    EXPECT_EQ(a.Vide, b.Vide);
    EXPECT_EQ(a.Suite, b.Suite);
    EXPECT_EQ(a.Car, b.Car);
    EXPECT_NEAR(a.QuandUtc, b.QuandUtc, 1e-9);
    EXPECT_NEAR(a.QuandLocal, b.QuandLocal, 1e-9);
    EXPECT_EQ(a.Guid, b.Guid);
    EXPECT_EQ(a.Octets, b.Octets);
    EXPECT_EQ(a.Entiers, b.Entiers);
    EXPECT_EQ(a.Cardinaux, b.Cardinaux);
    EXPECT_EQ(a.Couleur, b.Couleur);
    EXPECT_EQ(a.Couleurs, b.Couleurs);
    EXPECT_EQ(a.Classe, b.Classe);
    EXPECT_EQ(0, std::memcmp(a.Bloc, b.Bloc, sizeof a.Bloc));
    ASSERT_EQ(!a.Suivant, !b.Suivant);
    if (a.Suivant)
        Comparer(*a.Suivant, *b.Suivant);
}

} // namespace

TEST_F(FormateurXml, DocumentDUnObjet) {
    auto t = Creer<TTestTexteTrace>();
    t->Numero = 3;
    t->Secret = "a<b";
    EXPECT_EQ(Ecrit([&](IFormatter& f) { f.EcrireObjet(t.Get(), nullptr); }),
              std::string(CEntete) +
                  "<Objet><NomMetaInfo>TTESTTEXTETRACE</NomMetaInfo>3<!---->a&lt;b</Objet>");
    EXPECT_EQ(Ecrit([](IFormatter& f) { f.EcrireObjet(static_cast<IInterface*>(nullptr), nullptr); }),
              std::string(CEntete) + "<Objet><NomMetaInfo>NIL</NomMetaInfo></Objet>");
    TLecteur nil(std::string(CEntete) + "<Objet><NomMetaInfo>NIL</NomMetaInfo></Objet>");
    EXPECT_FALSE(nil.F.LireObjet(nullptr));
}

TEST_F(FormateurXml, TexteDesValeurs) {
    struct Cas {
        const char* Nom;
        std::function<void(IFormatter&)> Ecrire;
        std::string Attendu;
    };
    const std::vector<uint8_t> octets(60, 0xFF);
    const std::vector<Cas> cas = {
        {"escaped string, quotes kept", [](IFormatter& f) { f.EcrireString("<a> & \"b\" 'c'"); },
         "&lt;a&gt; &amp; \"b\" 'c'"},
        {"character", [](IFormatter& f) { f.EcrireChar(u'<'); }, "&lt;"},
        {"CR LF written as is", [](IFormatter& f) { f.EcrireString("a\r\nb"); }, "a\r\nb"},
        {"value after an empty string", [](IFormatter& f) { f.EcrireString(""), f.EcrireInteger(1); },
         "<!---->1"},
        {"date-time 0", [](IFormatter& f) { f.EcrireDateTime(0, true); }, "0"},
        {"Base64 with line breaks", [&](IFormatter& f) { f.EcrireBytes(octets); },
         std::string(76, '/') + "\r\n////"},
        {"element and value",
         [](IFormatter& f) { f.DebutEcritureElement("A"), f.EcrireInteger(-1), f.FinEcritureElement(); },
         "<A>-1</A>"},
        {"values one after another",
         [](IFormatter& f) {
             f.EcrireInteger(1), f.EcrireString(""), f.EcrireString(""), f.EcrireBoolean(true);
         },
         "1<!----><!----><!---->true"},
        {"a value after a closed element stands alone",
         [](IFormatter& f) { f.DebutEcritureElement("A"), f.FinEcritureElement(), f.EcrireInteger(2); },
         "<A></A>2"},
        {"malformed UTF-8 repaired", [](IFormatter& f) { f.EcrireString("a\xC3z"); }, "a\uFFFDz"},
    };
    for (const Cas& c : cas)
        EXPECT_EQ(Ecrit(c.Ecrire), std::string(CEntete) + c.Attendu) << c.Nom;
}

// Values one after another read back one by one, the empty ones included.
TEST_F(FormateurXml, ValeursConsecutivesRelues) {
    const std::vector<std::vector<std::string>> suites = {
        {"a"}, {"", "b"}, {"a", ""}, {"", ""}, {"", "", ""}, {"a", "b", "c"}, {"x<!---->y", "&", ""},
    };
    for (const auto& suite : suites) {
        TFluxMemoire flux;
        {
            TFormateurXml f(&flux);
            f.DebutEcritureElement("R");
            for (const std::string& v : suite)
                f.EcrireString(v);
            f.DebutEcritureElement("Fin");
            f.FinEcritureElement();
            f.FinEcritureElement();
        }
        TFormateurXml f(&flux);
        f.DebutLectureElement("R");
        for (const std::string& v : suite)
            EXPECT_EQ(f.LireString(), v);
        EXPECT_NO_THROW(f.DebutLectureElement("Fin")) << suite.size();
    }
}

TEST_F(FormateurXml, ObjetsAllerRetour) {
    TFuseauHoraireEssai paris("CET-1CEST,M3.5.0,M10.5.0/3");
    TRef<TTestTexteFiche> fiche = FicheComplete();
    TFluxMemoire flux;
    {
        TFormateurXml f(&flux);
        f.EcrireObjet(fiche.Get(), nullptr);
    }
    const std::string texte = Texte(flux);
    EXPECT_NE(
        texte.find("<Nom>Élève &lt;n°1&gt; &amp; \"co\" \U0001F600</Nom><Vide></Vide>   <!----><!---->&lt;"),
        std::string::npos)
        << texte;
    EXPECT_NE(texte.find("2023-07-15T18:00:00.000+02:00"), std::string::npos)
        << "local date-time with its offset";

    TFormateurXml f(&flux);
    TRef<TTestTexteFiche> lue = LireObjet<TTestTexteFiche>(f, nullptr);
    ASSERT_TRUE(lue);
    Comparer(*fiche, *lue);
}

TEST_F(FormateurXml, SautsDeLigneNormalises) {
    TFluxMemoire flux;
    {
        TFormateurXml f(&flux);
        f.DebutEcritureElement("S");
        f.EcrireString("a\r\nb\rc");
        f.FinEcritureElement();
    }
    TFormateurXml f(&flux);
    f.DebutLectureElement("S");
    EXPECT_EQ(f.LireString(), "a\nb\nc");
}

TEST_F(FormateurXml, ChaineVideEntreDeuxElements) {
    TLecteur l(std::string(CEntete) + "<A><B>x</B><C>y</C></A>");
    l.F.DebutLectureElement("A");
    EXPECT_EQ(l.F.LireString(), "");
    l.F.DebutLectureElement("B");
    EXPECT_EQ(l.F.LireString(), "x");
    l.F.FinLectureElement();
    EXPECT_EQ(l.F.LireString(), "") << "the element C is not consumed";
    l.F.DebutLectureElement("C");
    EXPECT_EQ(l.F.LireString(), "y");
    EXPECT_EQ(l.F.LireString(), "") << "past the end";
    EXPECT_EQ(MessageLeve([&] { l.F.DebutLectureElement("D"); }), "Type de noeud inattendu");
}

// An empty value closing an element is not taken from the parent's next value.
TEST_F(FormateurXml, ValeurVideEnFinDElement) {
    TFluxMemoire flux;
    {
        TFormateurXml f(&flux);
        f.DebutEcritureElement("R");
        f.DebutEcritureElement("A");
        f.EcrireString("");
        f.FinEcritureElement();
        f.EcrireString("x");
        f.DebutEcritureElement("B");
        f.EcrireInteger(1);
        f.EcrireInteger(2);
        f.FinEcritureElement();
        f.EcrireString("y");
        f.FinEcritureElement();
    }
    EXPECT_EQ(Texte(flux), std::string(CEntete) + "<R><A></A>x<B>1<!---->2</B>y</R>");
    TFormateurXml f(&flux);
    f.DebutLectureElement("R");
    f.DebutLectureElement("A");
    EXPECT_EQ(f.LireString(), "");
    f.FinLectureElement();
    EXPECT_EQ(f.LireString(), "x");
    // What a reader leaves unread in an element is skipped at its end.
    f.DebutLectureElement("B");
    EXPECT_EQ(f.LireInteger(), 1);
    f.FinLectureElement();
    EXPECT_EQ(f.LireString(), "y");
    f.FinLectureElement();
    f.FinLectureElement(); // none left open: nothing happens
    EXPECT_EQ(f.LireString(), "");
}

TEST_F(FormateurXml, NomsDElementsExacts) {
    for (const char* nom : {"objet", "OBJET", "Obj", "Objet "}) {
        TLecteur l("<Objet>1</Objet>");
        EXPECT_EQ(MessageLeve([&] { l.F.DebutLectureElement(nom); }), "Type de noeud inattendu") << nom;
    }
    TLecteur texte("<A>1<B/></A>");
    texte.F.DebutLectureElement("A");
    EXPECT_EQ(MessageLeve([&] { texte.F.DebutLectureElement("B"); }), "Type de noeud inattendu")
        << "a text is next";
}

TEST_F(FormateurXml, BalisesDiscordantes) {
    TFormateurXml f;
    f.DebutEcritureElement("A");
    f.FinEcritureElement();
    EXPECT_EQ(MessageLeve([&] { f.FinEcritureElement(); }),
              "Des balises XML ouvrantes et fermantes ne concordent pas.");
    EXPECT_THROW(f.DebutEcritureElement("a b"), EWriteError);
    EXPECT_THROW(f.DebutEcritureElement("1a"), EWriteError);
    EXPECT_THROW(f.DebutEcritureElement(""), EWriteError);
}

TEST_F(FormateurXml, CaracteresInterditsRefuses) {
    TFluxMemoire flux;
    TFormateurXml f(&flux);
    f.DebutEcritureElement("S");
    EXPECT_EQ(MessageLeve([&] { f.EcrireString(std::string("a\x01", 2)); }),
              "Le caractère U+0001 ne peut pas être écrit en XML.");
    EXPECT_THROW(f.EcrireChar(u'\x1F'), EWriteError);
    EXPECT_THROW(f.EcrireString("\xEF\xBF\xBE"), EWriteError);
    EXPECT_EQ(Texte(flux), std::string(CEntete) + "<S>") << "nothing of a refused value was written";
}

TEST_F(FormateurXml, EncodageToujoursUtf8) {
    TFluxMemoire flux;
    TFormateurXml f(&flux);
    f.SetEncoding(TEncodage::ANSI());
    f.EcrireString("é");
    EXPECT_EQ(Texte(flux), std::string(CEntete) + "é");
    EXPECT_TRUE(f.GetEncoding().EstUtf8());
}

TEST_F(FormateurXml, LectureDesValeurs) {
    struct Cas {
        const char* Xml;
        std::function<void(IFormatter&)> Verifier;
    };
    const std::vector<Cas> cas = {
        {"<V>true</V>", [](IFormatter& f) { EXPECT_TRUE(f.LireBoolean()); }},
        {"<V>-128</V>", [](IFormatter& f) { EXPECT_EQ(f.LireShortInt(), -128); }},
        {"<V>$FF</V>", [](IFormatter& f) { EXPECT_EQ(f.LireByte(), 255); }},
        {"<V>0</V>", [](IFormatter& f) { EXPECT_EQ(f.LireDateTime(true), 0.0); }},
        {"<V>0</V>", [](IFormatter& f) { EXPECT_EQ(f.LireDateTime(false), 0.0); }},
        {"<V>2023-03-15T12:00:00.000Z</V>", [](IFormatter& f) { EXPECT_EQ(f.LireDateTime(true), 45000.5); }},
        {"<V>{c69b3581-a8cd-40b4-a22a-2e1b4dfb30b3}</V>",
         [](IFormatter& f) {
             EXPECT_EQ(f.LireGUID(), TGuid::Parse("{C69B3581-A8CD-40B4-A22A-2E1B4DFB30B3}"));
         }},
        {"<V>Zm9v\r\nYg==</V>",
         [](IFormatter& f) {
             EXPECT_EQ(f.LireBytes(), (std::vector<uint8_t>{'f', 'o', 'o', 'b'}));
         }},
        {"<V><![CDATA[<brut>]]></V>", [](IFormatter& f) { EXPECT_EQ(f.LireString(), "<brut>"); }},
        {"<V>1e300</V>", [](IFormatter& f) { EXPECT_TRUE(std::isinf(f.LireSingle())); }},
    };
    for (const Cas& c : cas) {
        TLecteur l(c.Xml);
        l.F.DebutLectureElement("V");
        c.Verifier(l.F);
    }
}

TEST_F(FormateurXml, ErreursDeConversion) {
    struct Cas {
        const char* Xml;
        std::function<void(IFormatter&)> Lire;
        std::string Message;
    };
    const std::vector<Cas> cas = {
        {"<V>True</V>", [](IFormatter& f) { f.LireBoolean(); }, "'True' n'est pas une valeur booléenne"},
        {"<V>128</V>", [](IFormatter& f) { f.LireShortInt(); }, "Débordement d'entier"},
        {"<V>-1</V>", [](IFormatter& f) { f.LireWord(); }, "'-1' n'est pas une valeur entière valide"},
        {"<V>65536</V>", [](IFormatter& f) { f.LireWord(); }, "Débordement d'entier"},
        {"<V>2147483648</V>", [](IFormatter& f) { f.LireInteger(); }, "Débordement d'entier"},
        {"<V>1,5</V>", [](IFormatter& f) { f.LireDouble(); },
         "'1,5' n'est pas une valeur en virgule flottante valide"},
        {"<V>ab</V>", [](IFormatter& f) { f.LireChar(); },
         "L'expression \"ab\" n'a pas le nombre de caractères attendu."},
        {"<V>\U0001F600</V>", [](IFormatter& f) { f.LireChar(); },
         "L'expression \"\U0001F600\" n'a pas le nombre de caractères attendu."},
        {"<V>{1}</V>", [](IFormatter& f) { f.LireGUID(); }, "'{1}' n'est pas un GUID valide"},
        {"<V>AQID</V>",
         [](IFormatter& f) {
             uint8_t b[4];
             f.LireBuffer(b, 4);
         },
         "Erreur de lecture du flux"},
        {"<V>@@@@</V>", [](IFormatter& f) { f.LireBytes(); }, "Texte Base64 incorrect"},
        {"<V>hier</V>", [](IFormatter& f) { f.LireDateTime(); }, "'hier' n'est pas une date ISO 8601 valide"},
        {"<V>9<!---->1<!---->2</V>", [](IFormatter& f) { f.LireIntegers(); }, "Erreur de lecture du flux"},
        {"<V>1000000000</V>", [](IFormatter& f) { f.LireCardinals(); }, "Erreur de lecture du flux"},
        {"<V><Objet><NomMetaInfo>INCONNUE</NomMetaInfo></Objet></V>",
         [](IFormatter& f) { f.LireObjet(nullptr); },
         "Les méta-informations de nom \"INCONNUE\" sont incomplètes ou manquantes."},
    };
    for (const Cas& c : cas) {
        TLecteur l(c.Xml);
        l.F.DebutLectureElement("V");
        EXPECT_EQ(MessageLeve([&] { c.Lire(l.F); }), c.Message) << c.Xml;
    }
}

TEST_F(FormateurXml, DocumentsRefuses) {
    // A hostile document must reach neither.
    essai::TFichierSecret secret;
    essai::TEcouteLocale ecoute;
    const std::string url = ecoute.Url("/x.dtd");
    std::string profond;
    for (int i = 0; i < TFormateurXml::ProfondeurMaximaleXml + 1; ++i)
        profond += "<Objet>";
    const std::vector<std::string> cas = {
        "",
        "<Objet>",
        "<Objet><NomMetaInfo>NIL</NomMetaInfo></Objet><Objet/>",
        "<!DOCTYPE Objet [<!ENTITY e SYSTEM \"file://" + secret.Chemin +
            "\">]><Objet><NomMetaInfo>&e;</NomMetaInfo></Objet>",
        "<!DOCTYPE Objet [<!ENTITY e SYSTEM \"" + url + "\">]><Objet><NomMetaInfo>&e;</NomMetaInfo></Objet>",
        "<!DOCTYPE Objet SYSTEM \"" + url + "\"><Objet><NomMetaInfo>NIL</NomMetaInfo></Objet>",
        "<!DOCTYPE Objet [<!ENTITY % p SYSTEM \"" + url + "\"> %p;]><Objet/>",
        "<!DOCTYPE Objet [<!ENTITY a \"aaaaaaaaaaaaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
        "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">"
        "<!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\"><!ENTITY f \"&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;\">]>"
        "<Objet><NomMetaInfo>&f;</NomMetaInfo></Objet>",
        "<Objet><NomMetaInfo>&inconnue;</NomMetaInfo></Objet>",
        profond,
        "\xEF\xBB\xBF<Objet>\xFF</Objet>",
    };
    for (const std::string& xml : cas) {
        TLecteur l(xml);
        EXPECT_EQ(MessageLeve([&] { l.F.LireObjet(nullptr); }), "XML mal formé") << xml.substr(0, 80);
        EXPECT_EQ(MessageLeve([&] { l.F.LireString(); }), "XML mal formé") << "every read refuses";
    }
    EXPECT_FALSE(ecoute.ConnexionRecue());
}

TEST_F(FormateurXml, ImbricationProfondeDObjetsRefusee) {
    // Well-formed and within the document's depth, but beyond the formatter's depth of objects.
    std::string xml;
    for (int i = 0; i <= TCustomFormateur::ProfondeurMaximaleObjets; ++i)
        xml += "<Objet><NomMetaInfo>TTESTNOEUD</NomMetaInfo>";
    xml += "<Objet><NomMetaInfo>NIL</NomMetaInfo></Objet>";
    for (int i = 0; i <= TCustomFormateur::ProfondeurMaximaleObjets; ++i)
        xml += "</Objet>";
    test_serial::TTestNoeud::DeclarerMetaInfoClasse();
    TLecteur l(xml);
    EXPECT_THROW(l.F.LireObjet(nullptr), EReadError);
}

TEST_F(FormateurXml, XmlDeTrace) {
    auto t = Creer<TTestTexteTrace>();
    t->Numero = 12;
    EXPECT_EQ(XmlDeTrace(t.Get()),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Objet><NomMetaInfo>TTESTTEXTETRACE"
              "</NomMetaInfo><Numero>12</Numero></Objet>");
    EXPECT_EQ(XmlDeTrace(Creer<TTestTexteTableau>().Get()),
              "TFormateurXml.Write () ne sait pas écrire une donnée de type Tableau");
}

TEST_F(FormateurXml, ExtensionsDuDocument) {
    plateforme::TDocumentXml d;
    EXPECT_FALSE(d.Charger("<!DOCTYPE r><r/>").Reussi);
    TExtensionsMsxml::SetProhibitDTD(d, false);
    EXPECT_TRUE(d.Charger("<!DOCTYPE r><r xmlns='urn:a'><e>1</e></r>").Reussi);

    TExtensionsMsxml::SetSelectionNamespaces(d, "xmlns:a='urn:a'");
    std::vector<plateforme::TNoeudXml> noeuds;
    ASSERT_TRUE(d.Selectionner("/a:r/a:e", noeuds).Reussi);
    ASSERT_EQ(noeuds.size(), 1u);
    EXPECT_EQ(noeuds[0].Texte(), "1");
    EXPECT_THROW(TExtensionsMsxml::SetSelectionNamespaces(d, "a='urn:a'"), Exception);
    TExtensionsMsxml::SetAllowDocumentFunction(d, true);
    EXPECT_TRUE(d.AutoriserFonctionDocument);

    const std::string xsd =
        "<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema' targetNamespace='urn:a' "
        "elementFormDefault='qualified'><xs:element name='r'><xs:complexType><xs:sequence>"
        "<xs:element name='e' type='xs:int'/></xs:sequence></xs:complexType></xs:element>"
        "</xs:schema>";
    TFluxMemoireTexte flux;
    flux.EcrireContenu(xsd, TEncodage::UTF8());
    flux.SetPosition(0);
    TFlux* flux1[] = {&flux};
    auto schemas = TExtensionsMsxml::ConstruireListeSchemas(flux1);
    EXPECT_EQ(schemas->EspacesDeNoms(), std::vector<std::string>{"urn:a"});
    EXPECT_EQ(TExtensionsMsxml::AffecterSchemas(d, schemas), nullptr);
    EXPECT_TRUE(d.Valider().Reussi);
    EXPECT_EQ(TExtensionsMsxml::AffecterSchemas(d, nullptr), schemas);

    TFluxMemoireTexte mauvais;
    mauvais.EcrireContenu("<pas-un-schema/>", TEncodage::UTF8());
    mauvais.SetPosition(0);
    TFlux* flux2[] = {&mauvais};
    EXPECT_EQ(MessageLeve([&] { TExtensionsMsxml::ConstruireListeSchemas(flux2); }), "Schéma XML invalide.");
}
