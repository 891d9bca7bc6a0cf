#include "web-server/project/ParseurCodeJavascript.h"

#include "CommunProduits/base/Flux.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using namespace qv;
using G = TypeGenreTokenJs;

namespace {

struct TTok {
    G Genre;
    std::string Texte;
    bool operator==(const TTok&) const = default;
};

std::ostream& operator<<(std::ostream& os, const TTok& t) {
    return os << static_cast<int>(t.Genre) << ":'" << t.Texte << "'";
}

// Every token but the VIDE ones.
std::vector<TTok> Tokens(const std::string& ATexte, TypeLangageOffuscation ALangage = TypeLangageOffuscation::TLO_Javascript) {
    TParseurCodeJs p(true);
    p.Langage = ALangage;
    p.SetChaine(ATexte, "t.js");
    std::vector<TTok> r;
    for (bool ok = p.AllerAuDebut(); ok && p.GenreToken() != G::FIN; ok = p.Avancer())
        if (p.GenreToken() != G::VIDE)
            r.push_back({p.GenreToken(), p.Token()});
    return r;
}

// The text rebuilt from the tokens, blanks and counted line breaks.
std::string Rebatir(const std::string& ATexte) {
    TParseurCodeJs p(true);
    p.SetChaine(ATexte, "");
    std::string r;
    for (bool ok = p.AllerAuDebut(); ok && p.GenreToken() != G::FIN; ok = p.Avancer()) {
        for (int i = 0; i < p.NbPreLignes(); ++i)
            r += "\r\n";
        r += p.PreToken() + p.Token();
    }
    return r;
}

} // namespace

TEST(ParseurCodeJs, CutsTokensOfEachKind) {
    using L = TypeLangageOffuscation;
    struct Cas {
        std::string Texte;
        L Langage;
        std::vector<TTok> Attendu;
    };
    const std::vector<Cas> cas = {
        {"x = /ab+c/gi.test(s)", L::TLO_Javascript,
         {{G::IDENT, "x"}, {G::SYMBOLE, "="}, {G::EXPREG, "/ab+c/gi"}, {G::SYMBOLE, "."}, {G::IDENT, "test"},
          {G::SYMBOLE, "("}, {G::IDENT, "s"}, {G::SYMBOLE, ")"}}},
        {"a / b / c", L::TLO_Javascript,
         {{G::IDENT, "a"}, {G::SYMBOLE, "/"}, {G::IDENT, "b"}, {G::SYMBOLE, "/"}, {G::IDENT, "c"}}},
        {"f(a) / 2", L::TLO_Javascript,
         {{G::IDENT, "f"}, {G::SYMBOLE, "("}, {G::IDENT, "a"}, {G::SYMBOLE, ")"}, {G::SYMBOLE, "/"}, {G::NOMBRE, "2"}}},
        {"return /x/", L::TLO_Javascript, {{G::IDENT, "return"}, {G::EXPREG, "/x/"}}},
        {"r = /[/]/;", L::TLO_Javascript, {{G::IDENT, "r"}, {G::SYMBOLE, "="}, {G::EXPREG, "/[/]/"}, {G::SYMBOLE, ";"}}},
        {"r = /a\\/b/g;", L::TLO_Javascript, {{G::IDENT, "r"}, {G::SYMBOLE, "="}, {G::EXPREG, "/a\\/b/g"}, {G::SYMBOLE, ";"}}},
        {"r = /a\\\\/;", L::TLO_Javascript, {{G::IDENT, "r"}, {G::SYMBOLE, "="}, {G::EXPREG, "/a\\\\/"}, {G::SYMBOLE, ";"}}},
        {"'it\\'s' + \"a\\\"b\" + 'c\\\\'", L::TLO_Javascript,
         {{G::CHAINE, "'it\\'s'"}, {G::SYMBOLE, "+"}, {G::CHAINE, "\"a\\\"b\""}, {G::SYMBOLE, "+"}, {G::CHAINE, "'c\\\\'"}}},
        {"a://b", L::TLO_Css, {{G::IDENT, "a"}, {G::SYMBOLE, ":"}, {G::SYMBOLE, "/"}, {G::SYMBOLE, "/"}, {G::IDENT, "b"}}},
        {"a://b", L::TLO_Javascript, {{G::IDENT, "a"}, {G::SYMBOLE, ":"}, {G::COMMENTAIRE, "//b"}}},
        {"1em 1e3 2e", L::TLO_Css, {{G::NOMBRE, "1"}, {G::IDENT, "em"}, {G::NOMBRE, "1e3"}, {G::NOMBRE, "2"}, {G::IDENT, "e"}}},
        {"1e3 1e-3", L::TLO_Javascript, {{G::NOMBRE, "1e3"}, {G::NOMBRE, "1e-3"}}},
        {"0x1Fz 0X1", L::TLO_Javascript,
         {{G::NOMBRE, "0x1F"}, {G::IDENT, "z"}, {G::NOMBRE, "0"}, {G::IDENT, "X1"}}},
        {"1..2", L::TLO_Javascript, {{G::NOMBRE, "1"}, {G::SYMBOLE, "."}, {G::SYMBOLE, "."}, {G::NOMBRE, "2"}}},
        {"a!==b>>>=c=>...d", L::TLO_Javascript,
         {{G::IDENT, "a"}, {G::OPERATEURMUL, "!=="}, {G::IDENT, "b"}, {G::OPERATEURMUL, ">>>"}, {G::SYMBOLE, "="},
          {G::IDENT, "c"}, {G::SYMBOLE, "=>"}, {G::SYMBOLE, "..."}, {G::IDENT, "d"}}},
        {"déjà_vu2 $x", L::TLO_Javascript, {{G::IDENT, "déjà_vu2"}, {G::SYMBOLE, "$"}, {G::IDENT, "x"}}},
        {"a /* b\n c */ d", L::TLO_Javascript, {{G::IDENT, "a"}, {G::COMMENTAIRE, "/* b\r\n c */"}, {G::IDENT, "d"}}},
        {"/*/ x */", L::TLO_Javascript, {{G::COMMENTAIRE, "/*/ x */"}}},
        {"`a${b}c`", L::TLO_Javascript,
         {{G::TEMPLATESTRING, "`a"}, {G::SYMBOLE, "$"}, {G::SYMBOLE, "{"}, {G::IDENT, "b"}, {G::SYMBOLE, "}"},
          {G::TEMPLATESTRING, "c`"}}},
        // Braces inside an interpolation, and a template string inside an interpolation.
        {"`${ {k:1}.k }x${`y${z}`}`", L::TLO_Javascript,
         {{G::TEMPLATESTRING, "`"}, {G::SYMBOLE, "$"}, {G::SYMBOLE, "{"}, {G::SYMBOLE, "{"}, {G::IDENT, "k"},
          {G::SYMBOLE, ":"}, {G::NOMBRE, "1"}, {G::SYMBOLE, "}"}, {G::SYMBOLE, "."}, {G::IDENT, "k"},
          {G::SYMBOLE, "}"}, {G::TEMPLATESTRING, "x"}, {G::SYMBOLE, "$"}, {G::SYMBOLE, "{"},
          {G::TEMPLATESTRING, "`y"}, {G::SYMBOLE, "$"}, {G::SYMBOLE, "{"}, {G::IDENT, "z"}, {G::SYMBOLE, "}"},
          {G::TEMPLATESTRING, "`"}, {G::SYMBOLE, "}"}, {G::TEMPLATESTRING, "`"}}},
        {"`a\nb`", L::TLO_Javascript, {{G::TEMPLATESTRING, "`a\r\nb`"}}},
        {"'a\\\nb'", L::TLO_Javascript, {{G::CHAINE, "'a\\\r\nb'"}}},
    };
    for (const auto& c : cas)
        EXPECT_EQ(Tokens(c.Texte, c.Langage), c.Attendu) << c.Texte;
}

TEST(ParseurCodeJs, RebuildsTheTextWithCrLfLineEnds) {
    const std::vector<std::pair<std::string, std::string>> cas = {
        {"a = 1;  \n\n\tb(`x\n${y}`);\r\n// fin\r", "a = 1;  \r\n\r\n\tb(`x\r\n${y}`);\r\n// fin"},
        {"  \n  x /* c\r\nd */ / 2\n", "  \r\n  x /* c\r\nd */ / 2"},
        {"s = 'a\\\r\nb' + /re[/]/g", "s = 'a\\\r\nb' + /re[/]/g"},
    };
    for (const auto& [texte, attendu] : cas)
        EXPECT_EQ(Rebatir(texte), attendu);
}

TEST(ParseurCodeJs, EmptyLinesGiveOneEmptyTokenEach) {
    TParseurCodeJs p(true);
    p.SetChaine("a;\n\n\n\nb;", "");
    std::vector<std::pair<G, int>> vus;
    for (bool ok = p.AllerAuDebut(); ok && p.GenreToken() != G::FIN; ok = p.Avancer())
        vus.emplace_back(p.GenreToken(), p.NbPreLignes());
    const std::vector<std::pair<G, int>> attendu = {{G::IDENT, 0},   {G::SYMBOLE, 0}, {G::VIDE, 1}, {G::VIDE, 1},
                                                    {G::VIDE, 1},    {G::IDENT, 1},   {G::SYMBOLE, 0}};
    EXPECT_EQ(vus, attendu);
}

TEST(ParseurCodeJs, PositionIsJustAfterTheToken) {
    TParseurCodeJs p(true);
    p.SetChaine("a\n  bc d", "");
    ASSERT_TRUE(p.AllerAuDebut());
    ASSERT_TRUE(p.Avancer());
    EXPECT_EQ(p.Token(), "bc");
    EXPECT_EQ(p.LigneCourante(), 1);
    EXPECT_EQ(p.ColonneCourante(), 5);
    EXPECT_EQ(p.PreToken(), "  ");
}

TEST(ParseurCodeJs, EmptyTextAndNoText) {
    TParseurCodeJs sansTexte(true);
    EXPECT_FALSE(sansTexte.AllerAuDebut());
    EXPECT_FALSE(sansTexte.Avancer());

    TParseurCodeJs p(true);
    p.SetChaine("", "");
    EXPECT_TRUE(p.AllerAuDebut());
    EXPECT_EQ(p.GenreToken(), G::FIN);
    EXPECT_FALSE(p.Avancer());
    EXPECT_EQ(p.NomFichier(), "ENCHAINE");
}

TEST(ParseurCodeJs, MalformedTextRaisesWithTheTokenAndName) {
    const std::vector<std::pair<std::string, std::string>> cas = {
        {"x = /ab\ny/", "Retour chariot dans Regex : /ab : f.js"},
        {"s = 'ab\n'", "Retour chariot dans une chaine : 'ab : f.js"},
        {"`a${b", "1 interpolation(s) template string non fermée(s) f.js"},
        {"`a${`b${c", "2 interpolation(s) template string non fermée(s) f.js"},
    };
    for (const auto& [texte, message] : cas) {
        TParseurCodeJs p(true);
        p.SetChaine(texte, "f.js");
        try {
            for (bool ok = p.AllerAuDebut(); ok && p.GenreToken() != G::FIN; ok = p.Avancer()) {
            }
            ADD_FAILURE() << "no error for " << texte;
        } catch (const EExceptionParsing& e) {
            EXPECT_EQ(std::string(e.what()), message);
        }
    }
}

TEST(ParseurCodeJs, OpenCommentOrTemplateAtTheEndIsDropped) {
    EXPECT_EQ(Tokens("a /* b"), (std::vector<TTok>{{G::IDENT, "a"}}));
    EXPECT_EQ(Tokens("a `b\nc"), (std::vector<TTok>{{G::IDENT, "a"}}));
}

TEST(ParseurCodeJs, StreamEncodingComesFromTheByteOrderMark) {
    const std::string u16 = std::string("\xFF\xFE", 2) + std::string("x\0=\0'\0\xE9\0'\0", 10);
    const std::vector<std::pair<std::string, TSmartBufferJs::TypeEncodage>> cas = {
        {u16, TSmartBufferJs::TypeEncodage::Utf16LE},
        {"\xEF\xBB\xBFx='\xC3\xA9'", TSmartBufferJs::TypeEncodage::Utf8},
        {"x='\xC3\xA9'", TSmartBufferJs::TypeEncodage::Defaut},
    };
    for (const auto& [octets, encodage] : cas) {
        TFluxMemoire f(std::vector<uint8_t>(octets.begin(), octets.end()));
        TParseurCodeJs p(true);
        p.SetFichier("m.js", &f);
        EXPECT_EQ(p.Buffer()->EncodageOrigine(), encodage);
        std::vector<TTok> vus;
        for (bool ok = p.AllerAuDebut(); ok && p.GenreToken() != G::FIN; ok = p.Avancer())
            vus.push_back({p.GenreToken(), p.Token()});
        EXPECT_EQ(vus, (std::vector<TTok>{{G::IDENT, "x"}, {G::SYMBOLE, "="}, {G::CHAINE, "'\xC3\xA9'"}}));
    }
}

TEST(ParseurCodeJs, CopiedContextResumesAtTheSamePoint) {
    TParseurCodeJs p(true);
    p.SetChaine("`a${b}c` + d", "");
    ASSERT_TRUE(p.AllerAuDebut());
    for (int i = 0; i < 3; ++i)
        p.Avancer();
    TContexteParseurJs copie;
    p.Contexte().Copier(copie);
    EXPECT_EQ(copie.FToken, "b");
    EXPECT_EQ(copie.FInterpolationsTS, std::vector<int32_t>{0});
    p.Avancer();
    p.Avancer();
    EXPECT_EQ(p.Token(), "c`");
    copie.Copier(p.Contexte());
    p.Avancer();
    EXPECT_EQ(p.Token(), "}");
}
