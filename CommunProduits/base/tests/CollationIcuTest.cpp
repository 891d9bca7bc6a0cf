#include "CommunProduits/base/CollationIcu.h"

#include "CommunProduits/base/Chaines.h"
#include "CommunProduits/base/Comparaisons.h"
#include "CommunProduits/base/Exceptions.h"
#include "OutilsEssai.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

using namespace qv;
using qv::essai::MessageLeve;
using Chaines = std::vector<std::string>;

namespace {

int32_t Signe(int32_t v) {
    return (v > 0) - (v < 0);
}

Chaines Trier(Chaines ANoms, IComparateurChaines& AComparateur) {
    std::stable_sort(ANoms.begin(), ANoms.end(), [&](const std::string& a, const std::string& b) {
        return AComparateur.Compare(a, b) < 0;
    });
    return ANoms;
}

// Both text forms of the comparer must agree.
int32_t Comparer(IComparateurChaines& AComparateur, const std::string& A, const std::string& B) {
    const std::u16string a = Utf8VersUtf16(A), b = Utf8VersUtf16(B);
    const int32_t r = Signe(AComparateur.Compare(A, B));
    EXPECT_EQ(r, Signe(AComparateur.ComparerTampons(a.data(), static_cast<int32_t>(a.size()), b.data(),
                                                    static_cast<int32_t>(b.size()))))
        << A << " / " << B;
    return r;
}

class CollationIcu : public ::testing::Test {
protected:
    TRef<TGestionIcu> FGestion = Creer<TGestionIcu>(true, "fr-FR");
};

} // namespace

TEST_F(CollationIcu, AccentsEnFrancais) {
    ASSERT_TRUE(FGestion->IcuDisponible());
    const Chaines mots{"côté", "cote", "côte", "coté"};
    // Accents count from the start of the word in French of France, from its end in Canadian French.
    auto secondaire = FGestion->CreerComparateur(CForceIcuSecondaire, "fr-FR");
    EXPECT_EQ(Trier(mots, *secondaire), (Chaines{"cote", "coté", "côte", "côté"}));
    auto canadien = FGestion->CreerComparateur(CForceIcuSecondaire, "fr-CA");
    EXPECT_EQ(Trier(mots, *canadien), (Chaines{"cote", "côte", "coté", "côté"}));
    auto identique = FGestion->CreerComparateur(CForceIcuIdentique, "fr-FR");
    EXPECT_EQ(Trier(mots, *identique), (Chaines{"cote", "coté", "côte", "côté"}));
    // Base letters only: all four are the same word (same length, so no tie-break).
    auto primaire = FGestion->CreerComparateur(CForceIcuPrimaire, "fr-FR");
    for (const std::string& a : mots)
        for (const std::string& b : mots)
            EXPECT_EQ(Comparer(*primaire, a, b), 0) << a << " / " << b;
    for (const std::string& a : mots)
        for (const std::string& b : mots)
            EXPECT_EQ(Comparer(*secondaire, a, b) == 0, a == b) << a << " / " << b;
}

TEST_F(CollationIcu, CasseSelonLaForce) {
    struct Cas {
        int32_t Force;
        const char* A;
        const char* B;
        int32_t Signe;
    };
    const Cas cas[] = {
        {CForceIcuPrimaire, "école", "ECOLE", 0},   {CForceIcuSecondaire, "école", "ECOLE", 1},
        {CForceIcuSecondaire, "Côte", "côte", 0},   {CForceIcuTertiaire, "côte", "Côte", -1},
        {CForceIcuIdentique, "côte", "Côte", -1},   {CForceIcuIdentique, "école", "ECOLE", 1},
        {CForceIcuSecondaire, "Zoé", "zoe", 1},     {CForceIcuPrimaire, "Émile", "emile", 0},
        {CForceIcuSecondaire, "émile", "Eric", -1}, {CForceIcuTertiaire, "a", "B", -1},
        {CForceIcuIdentique, "e\u0301", "é", 0},
    };
    for (const Cas& c : cas) {
        auto comparateur = FGestion->CreerComparateur(c.Force, "fr-FR");
        EXPECT_EQ(Comparer(*comparateur, c.A, c.B), c.Signe) << c.Force << " " << c.A << " / " << c.B;
        EXPECT_EQ(Comparer(*comparateur, c.B, c.A), -c.Signe) << c.Force << " " << c.B << " / " << c.A;
    }
}

TEST_F(CollationIcu, NomsFrancaisAvecLigature) {
    auto secondaire = FGestion->CreerComparateur(CForceIcuSecondaire, "fr-FR");
    const Chaines noms{"Zoé", "Œdipe", "Odile", "Éric", "Ohana", "eric", "Émile", "Oeuf", "Eve", "Ève"};
    // Œ sorts as "oe"; accents and case come after the letters.
    EXPECT_EQ(Trier(noms, *secondaire),
              (Chaines{"Émile", "eric", "Éric", "Eve", "Ève", "Odile", "Œdipe", "Oeuf", "Ohana", "Zoé"}));
}

TEST_F(CollationIcu, DepartageParLaComparaisonSimple) {
    // ICU ranks "Œuf" (3 units) and "oeuf" (4 units) equal at the first two strengths; the plain
    // comparison of the same strength decides: "oe" before "œ" in code-point order.
    for (int32_t force : {CForceIcuPrimaire, CForceIcuSecondaire}) {
        auto c = FGestion->CreerComparateur(force, "fr-FR");
        EXPECT_EQ(Comparer(*c, "Œuf", "oeuf"), 1) << force;
        EXPECT_EQ(Comparer(*c, "oeuf", "Œuf"), -1) << force;
        // Equal lengths: no tie-break, ICU's equality stands.
        EXPECT_EQ(Comparer(*c, "ŒUF", "œuf"), 0) << force;
    }
    // The identical strength has no tie-breaker and tells them apart by itself.
    auto identique = FGestion->CreerComparateur(CForceIcuIdentique, "fr-FR");
    EXPECT_NE(Comparer(*identique, "Œuf", "oeuf"), 0);
}

TEST_F(CollationIcu, TexteVideEnPremier) {
    auto c = FGestion->CreerComparateur(CForceIcuPrimaire, "fr-FR");
    EXPECT_EQ(Comparer(*c, "", "a"), -1);
    EXPECT_EQ(Comparer(*c, "a", ""), 1);
    EXPECT_EQ(Comparer(*c, "", ""), 0);
    // A text that ICU ignores entirely is still after the empty one.
    EXPECT_EQ(Comparer(*c, "", "\u0301"), -1);
    // Same memory: by length.
    const std::string s = "abcdef";
    EXPECT_EQ(Signe(c->Compare(std::string_view(s).substr(0, 3), s)), -1);
    EXPECT_EQ(Signe(c->ComparerTampons(u"abc", 3, u"abc", 3)), 0);
}

TEST_F(CollationIcu, IntercepteurSelonLesOptions) {
    TIntercepteurCompareStringIcu* i = FGestion->Intercepteur();
    ASSERT_NE(i, nullptr);
    EXPECT_EQ(i->IdLocaleUtilisateur(), 0x040Cu);
    struct Cas {
        uint32_t Options;
        int32_t Attendu;
    };
    // école / ECOLE: equal without accents; accents count with case ignored; not equal otherwise.
    for (const Cas& c : {Cas{NORM_IGNORENONSPACE, 2}, Cas{NORM_IGNORENONSPACE | NORM_IGNORECASE, 2},
                         Cas{NORM_IGNORECASE, 3}, Cas{0, 3}, Cas{4, 3}}) {
        EXPECT_EQ(i->IntercepterCompareString(0x040C, c.Options, u"école", 5, u"ECOLE", 5), c.Attendu)
            << c.Options;
        EXPECT_EQ(i->IntercepterCompareStringEx(nullptr, c.Options, u"école", -1, u"ECOLE", -1), c.Attendu)
            << c.Options;
    }
    EXPECT_EQ(i->IntercepterCompareString(0x040C, 0, u"", 0, u"a", 1), 1);
    EXPECT_EQ(i->IntercepterCompareString(0x040C, 0, u"a", -1, u"", -1), 3);
    EXPECT_EQ(i->IntercepterCompareString(0x040C, 0, u"", -1, u"", 0), 2);
}

TEST(CollationIcuLocales, IntercepteurInvariantOuUtilisateur) {
    // A Canadian user: accents compared from the end, unlike the invariant locale.
    TRef<TGestionIcu> g = Creer<TGestionIcu>(true, "fr-CA");
    TIntercepteurCompareStringIcu* i = g->Intercepteur();
    ASSERT_NE(i, nullptr);
    EXPECT_EQ(i->IdLocaleUtilisateur(), 0x0C0Cu);
    EXPECT_EQ(i->IntercepterCompareString(0x0C0C, NORM_IGNORECASE, u"côte", -1, u"coté", -1), 1);
    EXPECT_EQ(i->IntercepterCompareString(0x0409, NORM_IGNORECASE, u"côte", -1, u"coté", -1),
              1); // any other: user
    EXPECT_EQ(i->IntercepterCompareString(LOCALE_INVARIANT, NORM_IGNORECASE, u"côte", -1, u"coté", -1), 3);
    EXPECT_EQ(i->IntercepterCompareStringEx(nullptr, NORM_IGNORECASE, u"côte", -1, u"coté", -1), 1);
    EXPECT_EQ(i->IntercepterCompareStringEx("de-DE", NORM_IGNORECASE, u"côte", -1, u"coté", -1), 1);
    EXPECT_EQ(i->IntercepterCompareStringEx("", NORM_IGNORECASE, u"côte", -1, u"coté", -1), 3);
}

TEST(CollationIcuLocales, ComparaisonsDuProgrammeParIcu) {
    std::string avant;
    {
        TRef<TGestionIcu> g = Creer<TGestionIcu>(true, "fr-CA");
        ASSERT_TRUE(g->IntercepteurInstalle());
        // The run time's comparisons follow the user's locale and the Part's strength choice:
        // ignoring accents ignores case as well.
        EXPECT_EQ(ComparerChainesLocale("côte", "coté", {coIgnoreCase}), -1);
        EXPECT_EQ(ComparerChainesLocale("école", "ECOLE", {coIgnoreNonSpace}), 0);
        EXPECT_EQ(ComparerChainesLocale("école", "ECOLE", {coIgnoreCase}), 1);
        EXPECT_EQ(ComparerChainesLocale("", "a", {}), -1);

        // A second manager leaves the first one's interceptor in place, and so does its end.
        TRef<TGestionIcu> second = Creer<TGestionIcu>(true, "fr-FR");
        EXPECT_FALSE(second->IntercepteurInstalle());
        second = nullptr;
        EXPECT_EQ(ComparerChainesLocale("côte", "coté", {coIgnoreCase}), -1);
    }
    // Gone with its manager: the built-in rules (accents from the start) again.
    EXPECT_EQ(ComparerChainesLocale("côte", "coté", {coIgnoreCase}), 1);
}

TEST(CollationIcuLocales, SansIcuComparaisonSimpleAMemeForce) {
    TRef<TGestionIcu> g = Creer<TGestionIcu>(false, "fr-FR");
    EXPECT_FALSE(g->IcuDisponible());
    EXPECT_EQ(g->Intercepteur(), nullptr);
    EXPECT_FALSE(g->IntercepteurInstalle());
    // The run time keeps its built-in rules: case still counts when only accents are ignored.
    EXPECT_NE(ComparerChainesLocale("école", "ECOLE", {coIgnoreNonSpace}), 0);
    struct Cas {
        int32_t Force;
        const char* A;
        const char* B;
        int32_t Signe;
    };
    const Cas cas[] = {
        {CForceIcuPrimaire, "École", "ecole", 0},
        {CForceIcuPrimaire, "Œuf", "œuf", 0},
        {CForceIcuPrimaire, "abc", "abd", -1},
        {CForceIcuSecondaire, "École", "école", 0},
        {CForceIcuSecondaire, "école", "ecole", 1},
        {CForceIcuTertiaire, "a", "A", 1},
        {CForceIcuIdentique, "Dupont", "dupont", -1},
        {CForceIcuIdentique, "abc", "abc", 0},
        {CForceIcuIdentique, "", "a", -1},
    };
    for (const Cas& c : cas) {
        TRef<IComparateurChaines> comparateur = g->CreerComparateur(c.Force, "fr-FR");
        auto* natif = dynamic_cast<TComparateurChainesNatif*>(comparateur.Get());
        ASSERT_NE(natif, nullptr);
        EXPECT_EQ(natif->Locale(), "fr-FR");
        EXPECT_EQ(Comparer(*comparateur, c.A, c.B), c.Signe) << c.Force << " " << c.A << " / " << c.B;
        EXPECT_EQ(Comparer(*comparateur, c.B, c.A), -c.Signe) << c.Force << " " << c.B << " / " << c.A;
    }
    EXPECT_EQ(dynamic_cast<TComparateurChainesNatif&>(*g->CreerComparateur(0, "")).Options(),
              NORM_IGNORECASE | NORM_IGNORENONSPACE);
    EXPECT_EQ(dynamic_cast<TComparateurChainesNatif&>(*g->CreerComparateur(1, "")).Options(),
              NORM_IGNORECASE);
    EXPECT_EQ(dynamic_cast<TComparateurChainesNatif&>(*g->CreerComparateur(2, "")).Options(), 0u);
}

TEST(CollationIcuLocales, IdentifiantsDeLocales) {
    EXPECT_EQ(NomLocaleDeLcid(0x040C), "fr-FR");
    EXPECT_EQ(NomLocaleDeLcid(0x0C0C), "fr-CA");
    EXPECT_EQ(NomLocaleDeLcid(0x0409), "en-US");
    EXPECT_EQ(NomLocaleDeLcid(LOCALE_INVARIANT), "");
    EXPECT_EQ(MessageLeve<Exception>([] {
                  NomLocaleDeLcid(0x7FFF0);
              }).rfind("Erreur interne (LCIDToLocaleName, 0x", 0),
              0u);

    TRef<TGestionIcu> g = Creer<TGestionIcu>(true, "fr-FR");
    auto c = g->CreerComparateurLcid(CForceIcuSecondaire, 0x0C0C);
    EXPECT_EQ(Comparer(*c, "côte", "coté"), -1);
    EXPECT_EQ(MessageLeve<Exception>([&] {
                  g->CreerComparateurLcid(CForceIcuSecondaire, 0x7FFF0);
              }).rfind("Erreur interne (LCIDToLocaleName, 0x", 0),
              0u);
}

TEST(CollationIcuLocales, ForceRefuseeParIcu) {
    TRef<TGestionIcu> g = Creer<TGestionIcu>(true, "fr-FR");
    EXPECT_EQ(MessageLeve<Exception>([&] { g->CreerComparateur(5, "fr-FR"); }),
              "Erreur dans le composant ICU (ucol_setAttribute, code 1)");
}

TEST(CollationIcuLocales, ComparateurPartageEntreThreads) {
    TRef<TGestionIcu> g = Creer<TGestionIcu>(true, "fr-FR");
    TRef<IComparateurChaines> c = g->CreerComparateur(CForceIcuSecondaire, "fr-FR");
    const Chaines noms{"Zoé",   "Œdipe", "Odile", "Éric", "Ohana", "eric",
                       "Émile", "Oeuf",  "Eve",   "Ève",  "côte",  "coté"};
    const Chaines attendu = Trier(noms, *c);
    std::vector<Chaines> resultats(4);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < resultats.size(); ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 50; ++i) {
                Chaines n = noms;
                std::reverse(n.begin(), n.end());
                resultats[t] = Trier(n, *c);
            }
        });
    for (auto& t : threads)
        t.join();
    for (const Chaines& r : resultats)
        EXPECT_EQ(r, attendu);
}
