#include "platform/regex/Regex.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qv::plateforme {
namespace {

TExpressionReguliere Compilee(std::string_view AMotif) {
    TExpressionReguliere e;
    std::string erreur;
    EXPECT_TRUE(e.Compiler(AMotif, erreur)) << erreur;
    return e;
}

std::vector<std::string> Textes(const TExpressionReguliere& e, std::string_view ATexte,
                                uint32_t AOptions = 0) {
    std::string erreur;
    auto c = e.Correspondances(ATexte, AOptions, erreur);
    EXPECT_TRUE(c.has_value()) << erreur;
    std::vector<std::string> r;
    if (c)
        for (const auto& m : *c)
            r.emplace_back(m.Groupe(ATexte, 0));
    return r;
}

TEST(Regex, MotifRefuseDonneUnMessageEtAucuneExpression) {
    TExpressionReguliere e = Compilee("a");
    std::string erreur;
    EXPECT_FALSE(e.Compiler("(a", erreur));
    EXPECT_FALSE(e.EstCompilee());
    EXPECT_NE(erreur.find("position 2"), std::string::npos) << erreur;
    EXPECT_FALSE(e.Chercher("a", 0, 0, erreur).has_value());
}

TEST(Regex, GroupesNommesEtNonDefinis) {
    TExpressionReguliere e = Compilee("(?'cle'[a-z]+)=(\\d+)?(x)?");
    std::string erreur;
    const std::string t = "  abc=42";
    auto c = e.Chercher(t, 0, 0, erreur);
    ASSERT_TRUE(c.has_value());
    EXPECT_EQ(c->Groupe(t, 0), "abc=42");
    EXPECT_EQ(c->Groupe(t, 1), "abc");
    EXPECT_EQ(c->Groupe(t, 2), "42");
    EXPECT_FALSE(c->GroupeDefini(3));
    EXPECT_EQ(c->Groupe(t, 3), "");
    auto suite = e.Chercher(t, 3, 0, erreur);
    ASSERT_TRUE(suite.has_value());
    EXPECT_EQ(suite->Groupe(t, 1), "bc");
    EXPECT_FALSE(e.Chercher(t, t.size() + 1, 0, erreur).has_value());
}

TEST(Regex, ParcoursDesCorrespondancesVidesAvanceToujours) {
    // Perl's walk: an empty match is never followed by another empty one at the same place.
    EXPECT_EQ(Textes(Compilee("a*"), "baa"), (std::vector<std::string>{"", "aa", ""}));
    EXPECT_EQ(Textes(Compilee("a*"), "baa", COptionRegexNonVide), (std::vector<std::string>{"aa"}));
    // The walk steps over whole characters, never inside one.
    EXPECT_EQ(Textes(Compilee("x?"), "é"), (std::vector<std::string>{"", ""}));
    EXPECT_TRUE(Textes(Compilee("z"), "abc").empty());
}

TEST(Regex, TexteUtf8ParCaractereEtOctetsInvalidesToleres) {
    EXPECT_EQ(Textes(Compilee("^.{2}$"), "éà"), (std::vector<std::string>{"éà"}));
    // A malformed byte is not a character, yet the search goes on around it.
    EXPECT_EQ(Textes(Compilee("[a-z]+"), "ab\xFF"
                                         "cd"),
              (std::vector<std::string>{"ab", "cd"}));
}

TEST(Regex, CorrespondanceEntiereRefuseLeSautDeLigneFinal) {
    TExpressionReguliere e = Compilee("^[a-z]+$");
    std::string erreur;
    EXPECT_TRUE(e.CorrespondEntierement("abc", 0, erreur));
    EXPECT_FALSE(e.CorrespondEntierement("abc\n", 0, erreur));
    EXPECT_FALSE(e.CorrespondEntierement("abc1", 0, erreur));
    TExpressionReguliere v = Compilee("^a*$");
    EXPECT_TRUE(v.CorrespondEntierement("", 0, erreur));
    EXPECT_FALSE(v.CorrespondEntierement("", COptionRegexNonVide, erreur));
    EXPECT_TRUE(erreur.empty()) << erreur;
}

TEST(Regex, RemplacementParGroupeNommeEtSortieLongue) {
    TExpressionReguliere e = Compilee("(?'n'\\d+)");
    std::string erreur;
    EXPECT_EQ(e.RemplacerTout("a1b22", "<${n}>", erreur).value_or("?"), "a<1>b<22>");
    EXPECT_EQ(e.RemplacerTout("sans", "<$1>", erreur).value_or("?"), "sans");
    // Far longer than the first buffer: the second pass gets the needed size.
    const std::string long_(500, '7');
    auto r = e.RemplacerTout(long_, std::string(1000, 'x') + "$1", erreur);
    ASSERT_TRUE(r.has_value()) << erreur;
    EXPECT_EQ(*r, std::string(1000, 'x') + long_);
    EXPECT_FALSE(e.RemplacerTout("1", "${inconnu}", erreur).has_value());
    EXPECT_FALSE(erreur.empty());
}

TEST(Regex, LimiteDeRechercheSignaleeCommeErreur) {
    // Catastrophic backtracking stops at the library's limit and is reported, not taken as "no match".
    TExpressionReguliere e = Compilee("(*LIMIT_MATCH=1000)(a+)+$");
    std::string erreur;
    const std::string t = std::string(40, 'a') + "b";
    EXPECT_FALSE(e.Correspondances(t, 0, erreur).has_value());
    EXPECT_FALSE(erreur.empty());
}

} // namespace
} // namespace qv::plateforme
