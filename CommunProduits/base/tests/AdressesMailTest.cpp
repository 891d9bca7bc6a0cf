#include "CommunProduits/base/AdressesMail.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

using namespace qv;

TEST(AdressesMail, EstCorrectementFormee) {
    struct Cas {
        const char* Adresse;
        bool Attendu;
    };
    const Cas cas[] = {
        {"jean.dupont@exemple.fr", true},
        {"a@b.c", true},
        {"x.y.z@sous.domaine.exemple.org", true},
        {"prénom@exemple.fr", true}, // any non-blank character but "@" and "."
        {"jean@localhost", false},   // a single-part domain
        {"jean@@exemple.fr", false},
        {"a@b@exemple.fr", false},
        {"jean.@exemple.fr", false}, // a dot just before "@"
        {".jean@exemple.fr", false},
        {"jean..dupont@exemple.fr", false},
        {"jean@exemple..fr", false},
        {"jean@exemple.fr.", false},
        {" jean@exemple.fr", false}, // nothing is trimmed
        {"jean@exemple.fr ", false},
        {"jean@exemple.fr\n", false}, // the whole text, not up to a final line break
        {"jean dupont@exemple.fr", false},
        {"jean\t@exemple.fr", false},
        {"", false},
        {"@exemple.fr", false},
        {"jean@", false},
    };
    for (const Cas& c : cas)
        EXPECT_EQ(TOutilsAdresseMail::EstCorrectementFormee(c.Adresse), c.Attendu) << "[" << c.Adresse << "]";
}

TEST(AdressesMail, SontCorrectementFormees) {
    struct Cas {
        const char* Liste;
        bool Attendu;
    };
    const Cas cas[] = {
        {"", true},
        {"a@b.fr; c.d@e.org", true},
        {" jean@exemple.fr", true}, // each part is trimmed
        {"a@b.fr;\t c@d.fr \r\n", true},
        {"a@b.fr;;c@d.fr", false},
        {"a@b.fr;", false},
        {";", false},
        {"  ", false}, // one part, empty once trimmed
        {"a@b.fr; pas-une-adresse", false},
        {"a@b.fr, c@d.fr", false}, // only ";" separates
    };
    for (const Cas& c : cas)
        EXPECT_EQ(TOutilsAdresseMail::SontCorrectementFormees(c.Liste), c.Attendu) << "[" << c.Liste << "]";
}

TEST(HelperRegex, GetAllMatchesInText) {
    using V = std::vector<std::string>;
    EXPECT_EQ(TUtilitaireHelperRegex::GetAllMatchesInText("a1b22c333", R"(\d+)"), (V{"1", "22", "333"}));
    EXPECT_EQ(TUtilitaireHelperRegex::GetAllMatchesInText("abc", R"(\d+)"), V{});
    // Characters, not bytes; \w keeps its ASCII meaning.
    EXPECT_EQ(TUtilitaireHelperRegex::GetAllMatchesInText("été à Noël", "[éàë]."),
              (V{"ét", "é ", "à ", "ël"}));
    EXPECT_EQ(TUtilitaireHelperRegex::GetAllMatchesInText("été", R"(\w+)"), V{"t"});
    EXPECT_EQ(TUtilitaireHelperRegex::GetAllMatchesInText("k=v;x=y", R"((?'cle'\w)=\w)"), (V{"k=v", "x=y"}));
    try {
        TUtilitaireHelperRegex::GetAllMatchesInText("abc", "(?'x'a");
        FAIL() << "pattern accepted";
    } catch (const EExpressionReguliere& e) {
        EXPECT_EQ(std::string(e.Message()).rfind("Expression régulière incorrecte : ", 0), 0u) << e.Message();
    }
}

TEST(HelperRegex, UrlsRendueCliquables) {
    struct Cas {
        const char* Avant;
        const char* Apres;
    };
    const Cas cas[] = {
        // A secure address with a "www." host, a path and a query; the final period is not taken.
        {"Voir https://www.exemple.fr/chemin/page.html?a=1&amp;b=2. Merci",
         "Voir <a href=\"https://www.exemple.fr/chemin/page.html?a=1&amp;b=2\">"
         "https://www.exemple.fr/chemin/page.html?a=1&amp;b=2</a>. Merci"},
        {"http://exemple.org et http://autre.com/x",
         "<a href=\"http://exemple.org\">http://exemple.org</a> et "
         "<a href=\"http://autre.com/x\">http://autre.com/x</a>"},
        {"<p>https://exemple.fr</p>", "<p><a href=\"https://exemple.fr\">https://exemple.fr</a></p>"},
        {"sans lien : ftp://exemple.fr, www.exemple.fr, xhttp://exemple.fr",
         "sans lien : ftp://exemple.fr, www.exemple.fr, xhttp://exemple.fr"},
        {"", ""},
        // Not parsed as HTML: a URL already in an anchor is wrapped again.
        {"<a href=\"x\">http://exemple.fr</a>",
         "<a href=\"x\"><a href=\"http://exemple.fr\">http://exemple.fr</a></a>"},
        // Nothing that ends the attribute gets into a URL.
        {"http://\"onclick=location=top.name;//a", "http://\"onclick=location=top.name;//a"},
        {"http://'x.fr http://<b>.fr http://`x.fr", "http://'x.fr http://<b>.fr http://`x.fr"},
        {"https://exemple.fr/a\"onmouseover=x",
         "<a href=\"https://exemple.fr/a\">https://exemple.fr/a</a>\"onmouseover=x"},
    };
    for (const Cas& c : cas) {
        std::string h = c.Avant;
        TUtilitaireHelperRegex::MakeURLCliquableDansHTMLVantrel(h);
        EXPECT_EQ(h, c.Apres) << c.Avant;
    }
}

TEST(Processus, ExistenceEtInstantane) {
    EXPECT_TRUE(ProcessusExiste(static_cast<uint32_t>(::getpid())));
    EXPECT_TRUE(ProcessusPresentDansInstantane(static_cast<uint32_t>(::getpid())));
    const pid_t enfant = ::fork();
    ASSERT_GE(enfant, 0);
    if (enfant == 0)
        ::_exit(0);
    int statut = 0;
    ASSERT_EQ(::waitpid(enfant, &statut, 0), enfant);
    EXPECT_FALSE(ProcessusExiste(static_cast<uint32_t>(enfant)));
    EXPECT_FALSE(ProcessusPresentDansInstantane(static_cast<uint32_t>(enfant)));
    EXPECT_FALSE(ProcessusPresentDansInstantane(0));
}
