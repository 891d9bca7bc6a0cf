#include "platform/xml/Xml.h"
#include "platform/xml/tests/CiblesEssai.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace qv::plateforme;
using qv::essai::TEcouteLocale;
using qv::essai::TFichierSecret;

namespace {

std::string Imbrique(int AProfondeur) {
    std::string r;
    for (int i = 0; i < AProfondeur; ++i)
        r += "<a>";
    for (int i = 0; i < AProfondeur; ++i)
        r += "</a>";
    return r;
}

} // namespace

TEST(DocumentXml, LectureEtNavigation) {
    TDocumentXml d;
    TResultatXml r = d.Charger("\xEF\xBB\xBF<?xml version=\"1.0\"?>"
                               "<r xmlns=\"urn:d\" xmlns:p=\"urn:p\" id=\"7\" p:x=\"&lt;&amp;\">"
                               "<p:e>un &amp; deux</p:e><!-- note --><f><![CDATA[<brut>]]></f>é</r>");
    ASSERT_TRUE(r.Reussi) << r.Message;
    TNoeudXml racine = d.Racine();
    EXPECT_EQ(racine.Type(), TypeNoeudXml::Element);
    EXPECT_EQ(racine.Nom(), "r");
    EXPECT_EQ(racine.EspaceDeNoms(), "urn:d");
    EXPECT_EQ(racine.Attribut("id"), "7");
    EXPECT_EQ(racine.Attribut("p:x"), "<&");
    EXPECT_EQ(racine.AttributNs("x", "urn:p"), "<&");
    EXPECT_FALSE(racine.AAttribut("absent"));
    EXPECT_EQ(racine.Attribut("absent"), "");
    EXPECT_EQ(racine.Attributs(),
              (std::vector<std::pair<std::string, std::string>>{{"id", "7"}, {"p:x", "<&"}}));

    std::vector<TNoeudXml> elements = racine.Elements();
    ASSERT_EQ(elements.size(), 2u);
    EXPECT_EQ(elements[0].Nom(), "p:e");
    EXPECT_EQ(elements[0].NomLocal(), "e");
    EXPECT_EQ(elements[0].EspaceDeNoms(), "urn:p");
    EXPECT_EQ(elements[0].Texte(), "un & deux");
    EXPECT_EQ(racine.Element("f").PremierEnfant().Type(), TypeNoeudXml::CData);
    EXPECT_EQ(racine.Element("f").Texte(), "<brut>");
    EXPECT_EQ(racine.Element("f").Parent(), racine);
    EXPECT_FALSE(racine.Parent());
    EXPECT_FALSE(racine.Element("e")) << "names are qualified";

    std::vector<TypeNoeudXml> types;
    for (TNoeudXml n = racine.PremierEnfant(); n; n = n.Suivant())
        types.push_back(n.Type());
    EXPECT_EQ(types, (std::vector<TypeNoeudXml>{TypeNoeudXml::Element, TypeNoeudXml::Commentaire,
                                                TypeNoeudXml::Element, TypeNoeudXml::Texte}));
}

TEST(DocumentXml, EncodageDeclare) {
    TDocumentXml d;
    const std::string latin1 = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r>\xE9</r>";
    ASSERT_TRUE(d.Charger(latin1).Reussi);
    EXPECT_EQ(d.Racine().Texte(), "é");
    const std::vector<uint8_t> utf16 = {0xFF, 0xFE, '<', 0,   'r', 0,   '>', 0,   0xE9,
                                        0,    '<',  0,   '/', 0,   'r', 0,   '>', 0};
    ASSERT_TRUE(d.Charger(utf16).Reussi);
    EXPECT_EQ(d.Racine().Texte(), "é");
}

TEST(DocumentXml, CreationEtEnregistrement) {
    TDocumentXml d;
    TNoeudXml r = d.CreerRacine("s:Enveloppe", "urn:s");
    r.DefinirAttribut("version", "1 & \"2\"");
    TNoeudXml corps = r.AjouterElement("s:Corps");
    corps.AjouterElement("Valeur").DefinirTexte("a < b");
    corps.AjouterElement("x:Autre", "urn:x").AjouterTexte("é");
    EXPECT_EQ(
        d.Enregistrer(),
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<s:Enveloppe xmlns:s=\"urn:s\" version=\"1 &amp; &quot;2&quot;\"><s:Corps><Valeur>a &lt; b</Valeur>"
        "<x:Autre xmlns:x=\"urn:x\">é</x:Autre></s:Corps></s:Enveloppe>\n");
    EXPECT_EQ(d.Enregistrer(true),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<s:Enveloppe xmlns:s=\"urn:s\" version=\"1 &amp; &quot;2&quot;\">\n"
              "  <s:Corps>\n    <Valeur>a &lt; b</Valeur>\n    <x:Autre xmlns:x=\"urn:x\">é</x:Autre>\n"
              "  </s:Corps>\n</s:Enveloppe>\n");

    TDocumentXml relu;
    ASSERT_TRUE(relu.Charger(d.Enregistrer()).Reussi);
    EXPECT_EQ(relu.Racine().EspaceDeNoms(), "urn:s");
    EXPECT_EQ(relu.Racine().Attribut("version"), "1 & \"2\"");
    EXPECT_EQ(relu.Racine().Element("s:Corps").Element("x:Autre").EspaceDeNoms(), "urn:x");
    EXPECT_EQ(relu.Racine().Element("s:Corps").Element("Valeur").Texte(), "a < b");
}

TEST(DocumentXml, Edition) {
    TDocumentXml d;
    ASSERT_TRUE(d.Charger("<r a=\"1\"><x>ancien<y/></x></r>").Reussi);
    TNoeudXml x = d.Racine().Element("x");
    x.DefinirTexte("nouveau");
    d.Racine().SupprimerAttribut("a");
    d.Racine().DefinirAttribut("b", "2");
    // Adjacent texts merge; the handle given back is the merged node.
    TNoeudXml t = x.AjouterTexte(" suite");
    EXPECT_EQ(t.Texte(), "nouveau suite");
    TNoeudXml z = d.Racine().AjouterElement("z");
    z.Supprimer();
    EXPECT_FALSE(z);
    EXPECT_EQ(d.Enregistrer(),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<r b=\"2\"><x>nouveau suite</x></r>\n");
    // A new root replaces the old one.
    d.CreerRacine("autre");
    EXPECT_EQ(d.Enregistrer(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<autre/>\n");
}

TEST(DocumentXml, NomsEtTextesInvalidesRefuses) {
    TDocumentXml d;
    TNoeudXml r = d.CreerRacine("r");
    EXPECT_THROW(d.CreerRacine("1abc"), std::invalid_argument);
    EXPECT_THROW(r.AjouterElement("a b"), std::invalid_argument);
    EXPECT_THROW(r.AjouterElement(""), std::invalid_argument);
    EXPECT_THROW(r.AjouterElement("inconnu:e"), std::invalid_argument) << "undeclared prefix";
    EXPECT_THROW(r.DefinirAttribut("a<", "v"), std::invalid_argument);
    EXPECT_THROW(r.AjouterTexte(std::string("a\x01")), std::invalid_argument);
    EXPECT_THROW(r.DefinirTexte("\xC3"), std::invalid_argument) << "truncated UTF-8";
    EXPECT_THROW(r.DefinirAttribut("a", "\xEF\xBF\xBF"), std::invalid_argument) << "U+FFFF";
    EXPECT_THROW(TNoeudXml().AjouterElement("a"), std::invalid_argument);
    // Nothing half-made was left behind.
    EXPECT_EQ(d.Enregistrer(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<r/>\n");
}

TEST(DocumentXml, DocumentsMalFormes) {
    const std::vector<std::string> cas = {
        "",
        "   ",
        "<a>",
        "<a></b>",
        "<a>x</a><b/>",
        "<a>&inconnue;</a>",
        "<a>\xC3\x28</a>",
        "texte",
        "<a b='1' b='2'/>",
        std::string("<a>\0</a>", 8),
    };
    for (const std::string& texte : cas) {
        TDocumentXml d;
        d.CreerRacine("precedent");
        TResultatXml r = d.Charger(texte);
        EXPECT_FALSE(r.Reussi) << texte;
        EXPECT_FALSE(r.Message.empty()) << texte;
        EXPECT_FALSE(d.Racine()) << "a failed reading leaves the document empty: " << texte;
    }
}

TEST(DocumentXml, ProfondeurLimitee) {
    TDocumentXml d;
    EXPECT_TRUE(d.Charger(Imbrique(256)).Reussi);
    TResultatXml r = d.Charger(Imbrique(257));
    EXPECT_FALSE(r.Reussi);

    d.Options().ProfondeurMaximale = 10;
    EXPECT_TRUE(d.Charger(Imbrique(10)).Reussi);
    r = d.Charger(Imbrique(11));
    EXPECT_FALSE(r.Reussi);
    EXPECT_NE(r.Message.find("10"), std::string::npos) << r.Message;

    // Beyond the library's own limit when asked.
    d.Options().ProfondeurMaximale = 1000;
    EXPECT_TRUE(d.Charger(Imbrique(1000)).Reussi);
    EXPECT_FALSE(d.Charger(Imbrique(1001)).Reussi);
}

TEST(DocumentXml, DoctypeRefuse) {
    TFichierSecret secret;
    const std::vector<std::string> cas = {
        "<!DOCTYPE r><r/>",
        "<!DOCTYPE r [<!ENTITY e SYSTEM \"file://" + secret.Chemin + "\">]><r>&e;</r>",
        "<!DOCTYPE r SYSTEM \"" + secret.Chemin + "\"><r/>",
        "<!DOCTYPE r [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
        "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY d "
        "\"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">]><r>&d;</r>",
    };
    for (const std::string& texte : cas) {
        TDocumentXml d;
        TResultatXml r = d.Charger(texte);
        EXPECT_FALSE(r.Reussi) << texte;
        EXPECT_EQ(r.Message, "DOCTYPE interdit") << texte;
    }
}

// With the DOCTYPE allowed, entity declarations still bring nothing in and nothing is fetched.
TEST(DocumentXml, DtdAutoriseeSansEntitesNiChargement) {
    TFichierSecret secret;
    TEcouteLocale ecoute;
    const std::string http = ecoute.Url("/x");
    const std::vector<std::string> cas = {
        "<!DOCTYPE r [<!ENTITY e SYSTEM \"file://" + secret.Chemin + "\">]><r>&e;</r>",
        "<!DOCTYPE r [<!ENTITY e SYSTEM \"" + http + "\">]><r>&e;</r>",
        "<!DOCTYPE r SYSTEM \"" + http + "\"><r/>",
        "<!DOCTYPE r [<!ENTITY % p SYSTEM \"" + http + "\"> %p;]><r/>",
        "<!DOCTYPE r [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">]><r>&b;</r>",
        "<r xmlns:xi=\"http://www.w3.org/2001/XInclude\"><xi:include href=\"" + secret.Chemin +
            "\" parse=\"text\"/></r>",
    };
    for (const std::string& texte : cas) {
        TDocumentXml d;
        d.Options().InterdireDtd = false;
        TResultatXml r = d.Charger(texte);
        if (r.Reussi) {
            const std::string sortie = d.Enregistrer();
            EXPECT_EQ(sortie.find("CONTENU-SECRET"), std::string::npos) << texte;
            EXPECT_EQ(sortie.find("aaaaaaaaaa"), sortie.rfind("aaaaaaaaaa")) << "no expansion: " << texte;
            EXPECT_EQ(d.Racine().Texte().find("aaaaaaaaaa"), std::string::npos) << texte;
        }
    }
    EXPECT_FALSE(ecoute.ConnexionRecue());
    TDocumentXml d;
    d.Options().InterdireDtd = false;
    EXPECT_TRUE(d.Charger("<!DOCTYPE r><r>x</r>").Reussi);
    EXPECT_EQ(d.Racine().Texte(), "x");
}

TEST(DocumentXml, Fichiers) {
    TFichierSecret dossier; // a unique name to derive ours from
    const std::string nom = dossier.Chemin + ".xml";
    TDocumentXml d;
    d.CreerRacine("r").DefinirTexte("é");
    ASSERT_TRUE(d.EnregistrerFichier(nom).Reussi);
    TDocumentXml relu;
    ASSERT_TRUE(relu.ChargerFichier(nom).Reussi);
    EXPECT_EQ(relu.Racine().Texte(), "é");
    std::remove(nom.c_str());
    TResultatXml r = relu.ChargerFichier(nom);
    EXPECT_FALSE(r.Reussi);
    EXPECT_FALSE(relu.Racine());
}

TEST(DocumentXml, Selection) {
    TDocumentXml d;
    ASSERT_TRUE(d.Charger("<r xmlns:p=\"urn:p\"><a>1</a><p:b>2<a>3</a></p:b></r>").Reussi);
    std::vector<TNoeudXml> n;
    ASSERT_TRUE(d.Selectionner("//*|//text()", n).Reussi);
    std::vector<std::string> vus;
    for (TNoeudXml x : n)
        vus.push_back(x.Type() == TypeNoeudXml::Element ? "<" + x.Nom() : x.Texte());
    EXPECT_EQ(vus, (std::vector<std::string>{"<r", "<a", "1", "<p:b", "2", "<a", "3"}));

    ASSERT_TRUE(d.DefinirEspacesDeNomsSelection("xmlns:q='urn:p'").Reussi);
    ASSERT_TRUE(d.Selectionner("/r/q:b/a", n).Reussi);
    ASSERT_EQ(n.size(), 1u);
    EXPECT_EQ(n[0].Texte(), "3");
    ASSERT_TRUE(d.Selectionner("//namespace::*", n).Reussi);
    EXPECT_TRUE(n.empty()) << "namespace nodes are not handed out";

    EXPECT_FALSE(d.Selectionner("//[", n).Reussi);
    EXPECT_FALSE(d.Selectionner("count(//a)", n).Reussi);
    EXPECT_FALSE(d.Selectionner("//z:a", n).Reussi) << "undeclared prefix";
    EXPECT_FALSE(d.DefinirEspacesDeNomsSelection("xmlns:q=urn").Reussi);
    EXPECT_FALSE(d.DefinirEspacesDeNomsSelection("q='urn'").Reussi);
    EXPECT_EQ(d.EspacesDeNomsSelection(), "xmlns:q='urn:p'")
        << "a refused declaration keeps the previous one";
}

TEST(SchemasXml, Validation) {
    const std::string xsd =
        "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" targetNamespace=\"urn:t\" "
        "xmlns=\"urn:t\" elementFormDefault=\"qualified\">"
        "<xs:element name=\"n\" type=\"xs:int\"/></xs:schema>";
    auto schemas = std::make_shared<TSchemasXml>();
    ASSERT_TRUE(schemas->Ajouter({reinterpret_cast<const uint8_t*>(xsd.data()), xsd.size()}).Reussi);
    EXPECT_EQ(schemas->EspacesDeNoms(), std::vector<std::string>{"urn:t"});

    TDocumentXml d;
    EXPECT_FALSE(d.Valider().Reussi) << "no schema";
    d.Schemas = schemas;
    ASSERT_TRUE(d.Charger("<n xmlns=\"urn:t\">12</n>").Reussi);
    EXPECT_TRUE(d.Valider().Reussi);
    ASSERT_TRUE(d.Charger("<n xmlns=\"urn:t\">douze</n>").Reussi);
    EXPECT_FALSE(d.Valider().Reussi);
    ASSERT_TRUE(d.Charger("<n>12</n>").Reussi);
    EXPECT_FALSE(d.Valider().Reussi) << "no schema for the empty namespace";

    const std::string pasSchema = "<a/>", malForme = "<xs:schema";
    EXPECT_FALSE(
        schemas->Ajouter({reinterpret_cast<const uint8_t*>(pasSchema.data()), pasSchema.size()}).Reussi);
    EXPECT_FALSE(
        schemas->Ajouter({reinterpret_cast<const uint8_t*>(malForme.data()), malForme.size()}).Reussi);
    EXPECT_EQ(schemas->Nombre(), 1u);
}

TEST(SchemasXml, InclusionsJamaisChargees) {
    TEcouteLocale ecoute;
    const std::string xsd = "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">"
                            "<xs:include schemaLocation=\"http://127.0.0.1:" +
                            std::to_string(ecoute.Port) + "/a.xsd\"/></xs:schema>";
    TSchemasXml schemas;
    schemas.Ajouter({reinterpret_cast<const uint8_t*>(xsd.data()), xsd.size()});
    EXPECT_FALSE(ecoute.ConnexionRecue());
}

namespace {

// The process's standard error sent to a file for the scope; Texte() gives what was written.
class TErreurStandardCapturee {
public:
    TErreurStandardCapturee() : FFichier(std::tmpfile()) {
        if (!FFichier)
            throw std::runtime_error("tmpfile");
        std::fflush(stderr);
        FAvant = ::dup(2);
        ::dup2(::fileno(FFichier), 2);
    }
    ~TErreurStandardCapturee() {
        Restaurer();
        std::fclose(FFichier);
    }
    std::string Texte() {
        Restaurer();
        std::string t;
        std::rewind(FFichier);
        for (int c; (c = std::fgetc(FFichier)) != EOF;)
            t += static_cast<char>(c);
        return t;
    }

private:
    void Restaurer() {
        if (FAvant < 0)
            return;
        std::fflush(stderr);
        ::dup2(FAvant, 2);
        ::close(FAvant);
        FAvant = -1;
    }
    std::FILE* FFichier;
    int FAvant = -1;
};

} // namespace

// Documents from outside whose bytes do not fit their declared encoding: the library's messages
// reach the reader's result, never the process's standard error, on any thread.
TEST(DocumentXml, ErreursDEncodageDansLeResultat) {
    const std::vector<std::string> cas = {
        "<?xml version=\"1.0\" encoding=\"EUC-JP\"?><a>\xff\xff\xfe</a>",
        "<?xml version=\"1.0\" encoding=\"SHIFT_JIS\"?><a>\x81</a>",
        "<?xml version=\"1.0\" encoding=\"ISO-2022-JP\"?><a>\x1b$B\xff\xff</a>",
    };
    std::vector<TResultatXml> resultats;
    TErreurStandardCapturee capture;
    for (const std::string& texte : cas) {
        TDocumentXml d;
        resultats.push_back(d.Charger(texte));
    }
    std::thread([&] {
        for (const std::string& texte : cas) {
            TDocumentXml d;
            resultats.push_back(d.Charger(texte));
        }
    }).join();
    EXPECT_EQ(capture.Texte(), "");
    for (const TResultatXml& r : resultats) {
        EXPECT_FALSE(r.Reussi);
        EXPECT_NE(r.Message.find("conversion"), std::string::npos) << r.Message;
    }
}
