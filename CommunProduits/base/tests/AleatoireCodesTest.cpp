#include "CommunProduits/base/AleatoireCodes.h"

#include "CommunProduits/base/Guid.h"
#include "OutilsEssai.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <set>
#include <string>
#include <vector>

using namespace qv;
using qv::essai::MessageLeve;

namespace {

bool ToutDans(std::string_view ATexte, std::string_view AAlphabet) {
    return std::all_of(ATexte.begin(), ATexte.end(),
                       [&](char c) { return AAlphabet.find(c) != std::string_view::npos; });
}

int NombreDans(std::string_view ATexte, std::string_view AAlphabet) {
    return static_cast<int>(std::count_if(
        ATexte.begin(), ATexte.end(), [&](char c) { return AAlphabet.find(c) != std::string_view::npos; }));
}

std::string Trie(std::string s) {
    std::sort(s.begin(), s.end());
    return s;
}

} // namespace

TEST(GetRandomString, AlphabetsCompletsSansCaracteresAmbigus) {
    for (TypePwdChar c : {tcNum, tcLet, tcMin, tcMaj, tcSpe}) {
        std::set<char> vus;
        for (int i = 0; i < 100; ++i) {
            const std::string s = TCustomCodage::GetRandomString(30, false, {c}, {});
            ASSERT_EQ(s.size(), 30u);
            ASSERT_TRUE(ToutDans(s, CAlphabetsPwdChar[c])) << s;
            vus.insert(s.begin(), s.end());
        }
        // 3000 draws: every character of the alphabet comes up, none of the look-alikes.
        EXPECT_EQ(vus.size(), CAlphabetsPwdChar[c].size()) << int(c);
        for (char ambigu : std::string_view("01iloILO"))
            EXPECT_FALSE(vus.contains(ambigu)) << ambigu;
    }
    EXPECT_EQ(CAlphabetsPwdChar[tcNum], "23456789");
    EXPECT_EQ(CAlphabetsPwdChar[tcSpe], "&$*%!?#@+=");
}

TEST(GetRandomString, ClassesManquantesEnFinDansLOrdreDesClasses) {
    for (int i = 0; i < 50; ++i) {
        const std::string s = TCustomCodage::GetRandomString(3, false, {tcMin}, {tcNum, tcMaj, tcSpe});
        ASSERT_EQ(s.size(), 3u);
        EXPECT_TRUE(ToutDans(s.substr(0, 1), CAlphabetsPwdChar[tcNum])) << s;
        EXPECT_TRUE(ToutDans(s.substr(1, 1), CAlphabetsPwdChar[tcMaj])) << s;
        EXPECT_TRUE(ToutDans(s.substr(2, 1), CAlphabetsPwdChar[tcSpe])) << s;
    }
}

TEST(GetRandomString, ClassesObligatoiresToujoursPresentes) {
    const std::string permis = std::string(CAlphabetsPwdChar[tcLet]) + std::string(CAlphabetsPwdChar[tcNum]) +
                               std::string(CAlphabetsPwdChar[tcSpe]);
    for (int i = 0; i < 300; ++i) {
        const std::string s = TCustomCodage::GetRandomString(6, false, {tcLet}, {tcNum, tcSpe});
        ASSERT_EQ(s.size(), 6u);
        EXPECT_TRUE(ToutDans(s, permis)) << s;
        EXPECT_GE(NombreDans(s, CAlphabetsPwdChar[tcNum]), 1) << s;
        EXPECT_GE(NombreDans(s, CAlphabetsPwdChar[tcSpe]), 1) << s;
    }
}

TEST(GetRandomString, SansRepetition) {
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(Trie(TCustomCodage::GetRandomString(8, true, {tcNum}, {})), "23456789");
        // Both alphabets used up to the last character, mandatory classes included.
        const std::string s = TCustomCodage::GetRandomString(31, true, {}, {tcNum, tcMaj});
        EXPECT_EQ(Trie(s),
                  Trie(std::string(CAlphabetsPwdChar[tcNum]) + std::string(CAlphabetsPwdChar[tcMaj])));
    }
}

TEST(GetRandomString, QuotaMaximal) {
    TypeOccurences quotas = COccurencesSansLimite;
    quotas[tcNum] = 1;
    for (int i = 0; i < 100; ++i) {
        const std::string s = TCustomCodage::GetRandomString(10, false, {tcMaj}, {tcNum}, quotas);
        EXPECT_EQ(NombreDans(s, CAlphabetsPwdChar[tcNum]), 1) << s;
    }
}

TEST(GetRandomString, DemandesImpossibles) {
    EXPECT_EQ(MessageLeve<EArgumentOutOfRangeException>([] {
                  TCustomCodage::GetRandomString(2, false, {}, {tcNum, tcMin, tcMaj});
              }),
              "Le nombre de caractères demandé (2) doit être supérieur ou égal aux nombres d'éléments "
              "obligatoires à insérer (3)");
    EXPECT_EQ(MessageLeve<EArgumentOutOfRangeException>(
                  [] { TCustomCodage::GetRandomString(20, true, {tcNum}, {}); }),
              "Le nombre de caractères demandé sans doublons (20) dépasse l'ensemble des caractères "
              "disponibles (8)");
    // The mandatory classes count among the available characters.
    EXPECT_EQ(TCustomCodage::GetRandomString(18, true, {tcNum}, {tcSpe}).size(), 18u);
    EXPECT_EQ(MessageLeve<EArgumentOutOfRangeException>(
                  [] { TCustomCodage::GetRandomString(19, true, {tcNum}, {tcSpe}); }),
              "Le nombre de caractères demandé sans doublons (19) dépasse l'ensemble des caractères "
              "disponibles (18)");
    EXPECT_EQ(MessageLeve<EArgumentException>([] { TCustomCodage::GetRandomString(4, false, {}, {}); }),
              "Aucune classe de caractères dans laquelle tirer");
    EXPECT_EQ(TCustomCodage::GetRandomString(0, false, {}, {}), "");
}

TEST(VerifierString, Erreurs) {
    struct Cas {
        const char* Texte;
        int32_t Min;
        bool SansRepetition;
        TypesPwdChar Obligatoires;
        std::vector<std::string> Interdites;
        TypeOccurences OccurencesMin;
        TypesPwdChar Manquants;
        bool TropCourt, Repetitions, Chaines;
    };
    TypeOccurences deuxChiffres = COccurencesSansLimite;
    deuxChiffres[tcNum] = 2;
    const Cas cas[] = {
        {"Abcdef12", 8, false, {tcNum, tcMin, tcMaj}, {}, COccurencesSansLimite, {}, false, false, false},
        {"Abc", 8, false, {}, {}, COccurencesSansLimite, {}, true, false, false},
        {"abcdefgh",
         0,
         false,
         {tcNum, tcMaj, tcLet},
         {},
         COccurencesSansLimite,
         {tcNum, tcMaj},
         false,
         false,
         false},
        {"aab", 0, true, {}, {}, COccurencesSansLimite, {}, false, true, false},
        {"aab", 0, false, {}, {}, COccurencesSansLimite, {}, false, false, false},
        // Non-ASCII letters count as special characters.
        {"é1", 0, false, {tcSpe, tcNum}, {}, COccurencesSansLimite, {}, false, false, false},
        {"éé", 0, true, {tcLet}, {}, COccurencesSansLimite, {tcLet}, false, true, false},
        // The length counts characters, not bytes.
        {"ééé", 4, false, {}, {}, COccurencesSansLimite, {}, true, false, false},
        {"Motdepasse", 0, false, {}, {"azerty", "MOTDEPASSE"}, COccurencesSansLimite, {}, false, false, true},
        {"Motdepasse1", 0, false, {}, {"motdepasse"}, COccurencesSansLimite, {}, false, false, false},
        {"ÉCOLE", 0, false, {}, {"école"}, COccurencesSansLimite, {}, false, false, true},
        {"ab1", 0, false, {}, {}, deuxChiffres, {tcNum}, false, false, false},
        {"ab12", 0, false, {}, {}, deuxChiffres, {}, false, false, false},
    };
    for (const Cas& c : cas) {
        TypesPwdChar manquants{tcNum, tcLet, tcMin, tcMaj, tcSpe};
        bool tropCourt = true, repetitions = true, chaines = true;
        const bool ok =
            TCustomCodage::VerifierString(c.Texte, c.Min, c.SansRepetition, c.Obligatoires, c.Interdites,
                                          c.OccurencesMin, manquants, tropCourt, repetitions, chaines);
        EXPECT_EQ(manquants, c.Manquants) << c.Texte << " " << int(manquants.Valeur());
        EXPECT_EQ(tropCourt, c.TropCourt) << c.Texte;
        EXPECT_EQ(repetitions, c.Repetitions) << c.Texte;
        EXPECT_EQ(chaines, c.Chaines) << c.Texte;
        EXPECT_EQ(ok, c.Manquants.EstVide() && !c.TropCourt && !c.Repetitions && !c.Chaines) << c.Texte;
    }
}

TEST(VerifierString, AccepteCeQueGetRandomStringProduit) {
    for (int i = 0; i < 100; ++i) {
        const std::string s = TCustomCodage::GetRandomString(12, true, {tcLet}, {tcNum, tcMin, tcMaj, tcSpe});
        TypesPwdChar manquants;
        bool tropCourt, repetitions, chaines;
        EXPECT_TRUE(TCustomCodage::VerifierString(s, 12, false, {tcNum, tcMin, tcMaj, tcSpe}, {},
                                                  COccurencesSansLimite, manquants, tropCourt, repetitions,
                                                  chaines))
            << s;
    }
}

TEST(GetMot, LongueursDemandees) {
    for (int i = 0; i < 100; ++i) {
        const std::string un = TRandomMot::GetMot(1, 0);
        ASSERT_EQ(un.size(), 1u);
        EXPECT_TRUE(un[0] >= 'a' && un[0] <= 'z') << un;
        // The word grows past 6 and is cut.
        EXPECT_EQ(TRandomMot::GetMot(6, 6).size(), 6u);
        const size_t n = TRandomMot::GetMot(12, 10).size();
        EXPECT_TRUE(n >= 10 && n <= 12) << n;
    }
    EXPECT_EQ(MessageLeve<EArgumentOutOfRangeException>([] { TRandomMot::GetMot(3, 5); }),
              "Longueurs de mot incorrectes (minimum 5, maximum 3)");
}

TEST(GetMot, FormeDesMots) {
    const std::regex doubleApresN("n(cc|ff|gg|pp|rr|ss|tt)");
    int doubles = 0;
    double somme = 0;
    for (int i = 0; i < 400; ++i) {
        const std::string m = TRandomMot::GetMot(0, 0);
        ASSERT_FALSE(m.empty());
        ASSERT_LE(m.size(), 255u + 8);
        somme += static_cast<double>(m.size());
        EXPECT_TRUE(ToutDans(m, "abcdefghijklmnopqrstuvwxyz")) << m;
        // Not cut: the word ends with a vowel unit.
        EXPECT_NE(std::string_view("aeioun").find(m.back()), std::string_view::npos) << m;
        // An "h" only starts a word or follows the c of "ch".
        for (size_t k = 1; k < m.size(); ++k) {
            if (m[k] == 'h') {
                EXPECT_EQ(m[k - 1], 'c') << m;
            }
        }
        // Consonants are doubled only after a vowel letter, never after the n of a nasal unit.
        EXPECT_FALSE(std::regex_search(m, doubleApresN)) << m;
        doubles += std::regex_search(m, std::regex("(ss|tt|cc|pp)"));
    }
    EXPECT_GT(doubles, 0);
    // Target lengths centre on 9.6; the last unit adds a letter or two.
    EXPECT_GT(somme / 400, 8.0);
    EXPECT_LT(somme / 400, 15.0);
}

TEST(GetCardinal, EviteLesValeursInterdites) {
    const uint32_t interdits[] = {1, 2};
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(TRandomObjet::GetCardinal(3, interdits), 3u);
    std::set<uint32_t> vus;
    for (int i = 0; i < 300; ++i) {
        const uint32_t v = TRandomObjet::GetCardinal(5, {});
        ASSERT_TRUE(v >= 1 && v <= 5) << v;
        vus.insert(v);
    }
    EXPECT_EQ(vus.size(), 5u);
    // Values outside 1..max do not use up the free ones.
    const uint32_t horsBornes[] = {0, 7, 7};
    EXPECT_EQ(TRandomObjet::GetCardinal(1, horsBornes), 1u);
}

TEST(GetCardinal, AucuneValeurLibre) {
    const uint32_t tous[] = {2, 1, 2};
    EXPECT_EQ(MessageLeve<EArgumentOutOfRangeException>([&] { TRandomObjet::GetCardinal(2, tous); }),
              "Aucune valeur libre entre 1 et 2");
    EXPECT_EQ(MessageLeve<EArgumentOutOfRangeException>([] { TRandomObjet::GetCardinal(0, {}); }),
              "Aucune valeur libre entre 1 et 0");
}

TEST(CreateGUID, FormeEtVersion) {
    const std::regex forme("\\{[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}\\}");
    std::set<std::string> vus;
    for (int i = 0; i < 500; ++i) {
        const std::string g = TQVFactoryGUID::CreateGUID();
        ASSERT_EQ(g.size(), 38u);
        EXPECT_TRUE(std::regex_match(g, forme)) << g;
        EXPECT_TRUE(TGuid::TryParse(g).has_value());
        vus.insert(g);
    }
    EXPECT_EQ(vus.size(), 500u);
}

TEST(CreateGUIDHexa, OctetsDansLOrdreDeLaMemoire) {
    // Bytes 6-7 hold the third group little-endian: the version nibble is the 15th digit.
    const std::regex forme("[0-9A-F]{14}4[0-9A-F][89AB][0-9A-F]{15}");
    std::set<std::string> vus;
    for (int i = 0; i < 200; ++i) {
        const std::string h = TQVFactoryGUID::CreateGUIDHexa();
        ASSERT_EQ(h.size(), 32u);
        EXPECT_TRUE(std::regex_match(h, forme)) << h;
        vus.insert(h);
    }
    EXPECT_EQ(vus.size(), 200u);
}
