#include "CommunProduits/base/Entites.h"

#include "CommunProduits/base/EncodageTexte.h"
#include "OutilsEssai.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

using namespace qv;
using qv::essai::MessageLeve;

namespace {

// Exposes the protected registration.
class TEntitesEssai : public TEntitesSgml {
public:
    using TEntitesSgml::AjouterEntiteSgml;
};

} // namespace

TEST(Entites, ContenuDesTables) {
    EXPECT_EQ(TEntitesSgml().Nombre(), 4u);
    EXPECT_EQ(TEntitesXml().Nombre(), 5u);
    const TEntitesHtml& html = TEntitesHtml::Instance();
    EXPECT_EQ(html.Nombre(), 252u);

    struct Cas {
        const char* Nom;
        uint32_t Code;
    };
    for (const Cas& c : {Cas{"quot", 34},   Cas{"amp", 38},     Cas{"lt", 60},        Cas{"gt", 62},
                         Cas{"nbsp", 160},  Cas{"Agrave", 192}, Cas{"agrave", 224},   Cas{"eacute", 233},
                         Cas{"yuml", 255},  Cas{"OElig", 338},  Cas{"Yuml", 376},     Cas{"fnof", 402},
                         Cas{"Sigma", 931}, Cas{"sigmaf", 962}, Cas{"thetasym", 977}, Cas{"ndash", 8211},
                         Cas{"euro", 8364}, Cas{"trade", 8482}, Cas{"rArr", 8658},    Cas{"sdot", 8901},
                         Cas{"lang", 9001}, Cas{"diams", 9830}}) {
        TRef<IEntiteSgml> e = html.ChercherEntiteParNom(c.Nom);
        EXPECT_EQ(e->GetCodeCaractere(), c.Code) << c.Nom;
        EXPECT_EQ(e->GetEntite(), std::string("&") + c.Nom + ";");
        EXPECT_EQ(html.ChercherEntiteParCaractere(c.Code).Get(), e.Get()) << c.Nom;
    }
    TRef<IEntiteSgml> e;
    EXPECT_FALSE(html.TryChercherEntiteParNom("apos", e)) << "HTML 4.01 has no apos";
    EXPECT_TRUE(TEntitesXml().TryChercherEntiteParNom("apos", e));
    EXPECT_EQ(e->GetCaractere(), "'");
    // Every code of the HTML table from 160 to 255 is named.
    for (uint32_t code = 160; code <= 255; ++code)
        EXPECT_NE(html.ChercherEntiteParCaractere(code)->GetEntite().substr(0, 2), "&#") << code;
}

TEST(Entites, ChercherParNom) {
    const TEntitesHtml& html = TEntitesHtml::Instance();
    struct Cas {
        const char* Nom;
        const char* Entite; // nullptr: not found
    };
    for (const Cas& c :
         {Cas{"#233", "&eacute;"}, Cas{"#xE9", "&eacute;"}, Cas{"#XE9", "&eacute;"}, Cas{"#0xe9", "&eacute;"},
          Cas{"#$E9", "&eacute;"}, Cas{"#  233", "&eacute;"}, Cas{"#128512", "&#128512;"},
          Cas{"#4294967295", "&#4294967295;"}, Cas{"#4294967296", nullptr}, Cas{"#", nullptr},
          Cas{"#x", nullptr}, Cas{"#12a", nullptr}, Cas{"#-1", nullptr}, Cas{"#233 ", nullptr},
          Cas{"eacute", "&eacute;"}, Cas{"Eacute", "&Eacute;"}, Cas{"EACUTE", nullptr}, Cas{"", nullptr}}) {
        TRef<IEntiteSgml> e = Creer<TEntiteSgml>(1u, "bidon");
        const bool trouve = html.TryChercherEntiteParNom(c.Nom, e);
        EXPECT_EQ(trouve, c.Entite != nullptr) << c.Nom;
        if (c.Entite) {
            EXPECT_EQ(e->GetEntite(), c.Entite) << c.Nom;
        } else {
            EXPECT_FALSE(e) << "nil on failure: " << c.Nom;
        }
    }
    EXPECT_EQ(MessageLeve([&] { html.ChercherEntiteParNom("#4294967296"); }),
              "L'entité '#4294967296' est inconnue");
    EXPECT_EQ(MessageLeve([&] { html.ChercherEntiteParNom("inconnue"); }),
              "L'entité 'inconnue' est inconnue");
}

TEST(Entites, EntiteNumeriqueHorsTable) {
    TEntitesSgml sgml;
    TRef<IEntiteSgml> e = sgml.ChercherEntiteParNom("#233");
    EXPECT_EQ(e->GetCodeCaractere(), 233u);
    EXPECT_EQ(e->GetCaractere(), "é");
    EXPECT_EQ(e->GetEntite(), "&#233;");
    EXPECT_EQ(e->GetEntiteNumerique(), "&#233;");
    EXPECT_EQ(sgml.Nombre(), 4u) << "a numeric entity is not registered";
    EXPECT_EQ(sgml.ChercherEntiteParCaractere(0x1F600)->GetCaractere(), "😀");
    EXPECT_EQ(sgml.ChercherEntiteParCaractere(0x110000)->GetCaractere(), "\uFFFD");
    EXPECT_EQ(sgml.ChercherEntiteParCaractere(38)->GetEntiteNumerique(), "&#38;");
}

TEST(Entites, DoublonsRefuses) {
    TEntitesEssai t;
    EXPECT_EQ(MessageLeve([&] { t.AjouterEntiteSgml(38, "esperluette"); }), "Doublons non autorisés");
    EXPECT_THROW(t.AjouterEntiteSgml(999, "amp"), EListError);
    t.AjouterEntiteSgml(999, "Amp");
    EXPECT_EQ(t.Nombre(), 5u) << "names are case-sensitive; refused additions left nothing";
    EXPECT_EQ(t.ChercherEntiteParCaractere(999)->GetEntite(), "&Amp;");
}

TEST(Entites, DecoderEntites) {
    const TEntitesHtml& html = TEntitesHtml::Instance();
    struct Cas {
        std::string Texte;
        bool SeulementNonAscii;
        std::string Attendu;
    };
    for (const Cas& c : {
             Cas{"a &lt; b &amp;gt; &eacute;", false, "a < b &gt; é"},
             Cas{"a &lt; b &amp;gt; &eacute;", true, "a &lt; b &amp;gt; é"},
             Cas{"&#38;lt; et &#x26;#233;", false, "&lt; et &#233;"},
             Cas{"&#233;t&#xE9; &eacute;&eacute;", false, "été éé"},
             Cas{"&#60;&#128512;", true, "&#60;😀"},
             Cas{"&quot;x&gt;", true, "&quot;x&gt;"},
             Cas{"rien à décoder", false, "rien à décoder"},
             Cas{"&amp;amp;", false, "&amp;"},
         })
        EXPECT_EQ(DecoderEntites(c.Texte, html, c.SeulementNonAscii), c.Attendu) << c.Texte;
}

TEST(Entites, DecoderEntitesErreurs) {
    const TEntitesHtml& html = TEntitesHtml::Instance();
    EXPECT_EQ(MessageLeve([&] { DecoderEntites("x & y", html, false); }),
              "Une entité n'est pas terminée dans la chaîne \"x & y\".");
    EXPECT_EQ(MessageLeve([&] { DecoderEntites("&lt; puis &amp", html, true); }),
              "Une entité n'est pas terminée dans la chaîne \"&lt; puis &amp\".");
    EXPECT_EQ(MessageLeve([&] { DecoderEntites("x & y;", html, false); }), "L'entité ' y' est inconnue");
    EXPECT_EQ(MessageLeve([&] { DecoderEntites("&apos;", html, false); }), "L'entité 'apos' est inconnue");
    EXPECT_EQ(DecoderEntites("&apos;", TEntitesXml(), false), "'");
}

TEST(Entites, RemplacerCaracteresNonEncodables) {
    const TEntitesHtml& html = TEntitesHtml::Instance();
    const TEncodage& ascii = EncodageAscii();
    struct Cas {
        std::string Texte;
        std::string Attendu;
    };
    for (const Cas& c :
         {Cas{"Noël €", "No&euml;l &euro;"}, Cas{"pur ASCII & <b>", "pur ASCII & <b>"}, Cas{"😀", "&#128512;"},
          Cas{"ééé à", "&eacute;&eacute;&eacute; &agrave;"}, Cas{"\xC3 x", "&#65533; x"}, Cas{"", ""}})
        EXPECT_EQ(RemplacerCaracteresNonEncodables(c.Texte, ascii, html), c.Attendu) << c.Texte;
    // Another encoding keeps what it carries.
    EXPECT_EQ(RemplacerCaracteresNonEncodables("é€Ā", TEncodage::ANSI(), html), "é€&#256;");
    EXPECT_EQ(RemplacerCaracteresNonEncodables("é", ascii, TEntitesSgml()), "&#233;");
}

TEST(Entites, InstanceUniqueEntreThreads) {
    TEntitesHtmlParDefaut::Finaliser();
    std::vector<const TEntitesHtml*> vues(8, nullptr);
    {
        std::vector<std::jthread> threads;
        for (size_t i = 0; i < vues.size(); ++i)
            threads.emplace_back([&vues, i] { vues[i] = &TEntitesHtml::Instance(); });
    }
    EXPECT_EQ(std::set<const TEntitesHtml*>(vues.begin(), vues.end()).size(), 1u);
    EXPECT_EQ(vues[0], &TEntitesHtml::Instance());
    EXPECT_EQ(vues[0]->Nombre(), 252u);
}
