#include "CommunProduits/base/Chaines.h"

#include "CommunProduits/base/Comparaisons.h"
#include "CommunProduits/base/EncodageTexte.h"
#include "CommunProduits/base/Exceptions.h"
#include "OutilsEssai.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace qv;
using qv::essai::MessageLeve;
using Chaines = std::vector<std::string>;
using Octets = std::vector<uint8_t>;

// ---- Splitting, joining and editing ----

TEST(Chaines, DecouperChaine) {
    struct Cas {
        const char* texte;
        const char* separateur;
        int32_t max;
        bool trim;
        Chaines attendu;
    };
    const Cas cas[] = {
        {"a,,b", ",", -1, false, {"a", "", "b"}},
        {"a,,b", ",", 2, false, {"a", ",b"}},
        {"a,,b", ",", 0, false, {}},
        {"a,,b", ",", 1, false, {"a,,b"}},
        {"a,,b", ",", 5, false, {"a", "", "b"}},
        {"", ",", -1, false, {""}},
        {"a,", ",", -1, false, {"a", ""}},
        {",", ",", -1, false, {"", ""}},
        {"a::b::c", "::", -1, false, {"a", "b", "c"}},
        {"a::b::c", "::", 2, false, {"a", "b::c"}},
        {" a ,\tb\n, c", ",", -1, true, {"a", "b", "c"}},
        {" a , b , c ", ",", 2, true, {"a", "b , c"}},
        {"é→ü→", "→", -1, false, {"é", "ü", ""}},
        {"abc", "", -1, false, {"abc"}},
    };
    for (const Cas& c : cas)
        EXPECT_EQ(DecouperChaine(c.texte, c.separateur, c.max, c.trim), c.attendu)
            << c.texte << " / " << c.separateur << " / " << c.max;
}

TEST(Chaines, JoindreChainesEtNonVides) {
    EXPECT_EQ(JoindreChaines(", ", {"a", "", "b"}), "a, , b");
    EXPECT_EQ(JoindreChaines(",", Chaines{}), "");
    EXPECT_EQ(JoindreChaines(",", {"seul"}), "seul");
    EXPECT_EQ(JoindreNonVides({"a", "", "b"}, ","), "a,b");
    EXPECT_EQ(JoindreNonVides({"", "", "b", ""}, ","), "b");
    EXPECT_EQ(JoindreNonVides({"", ""}, ","), "");
}

TEST(Chaines, EchappementAllerRetour) {
    const Chaines elements = {"a;b", "c\\"};
    const std::string texte = JoindreAvecEchappement(elements, ';', '\\');
    EXPECT_EQ(texte, "a\\;b;c\\\\;");
    EXPECT_EQ(DecouperAvecEchappement(texte, ';', '\\'), elements);

    EXPECT_EQ(JoindreAvecEchappement(Chaines{}, ';', '\\'), "");
    EXPECT_EQ(JoindreAvecEchappement(Chaines{"a", "b"}, ';', '\\'), "a;b;");
    EXPECT_EQ(DecouperAvecEchappement("", ';', '\\'), Chaines{});
    EXPECT_EQ(DecouperAvecEchappement("a;;", ';', '\\'), (Chaines{"a", ""}));
    // The escape makes any next character literal, not only the separator and itself.
    EXPECT_EQ(DecouperAvecEchappement("\\x\\é;", ';', '\\'), Chaines{"xé"});

    // Characters beyond ASCII, as elements and as separator.
    const Chaines accents = {"é§è", "", "ü\\"};
    const std::string avecParagraphe = JoindreAvecEchappement(accents, U'§', '\\');
    EXPECT_EQ(avecParagraphe, "é\\§è§§ü\\\\§");
    EXPECT_EQ(DecouperAvecEchappement(avecParagraphe, U'§', '\\'), accents);
}

TEST(Chaines, EchappementTronque) {
    for (const char* texte : {"a;b", "a\\", "a;b\\;c", "\\"})
        EXPECT_EQ(MessageLeve<Exception>([&] { DecouperAvecEchappement(texte, ';', '\\'); }),
                  "Chaîne de caractères tronquée")
            << texte;
}

TEST(Chaines, PositionDerniereOccurrence) {
    struct Cas {
        const char* sous;
        const char* texte;
        int32_t depart;
        int32_t attendu;
    };
    const Cas cas[] = {
        {"ab", "xabyab", 0, 5}, {"ab", "xabyab", 4, 2}, {"ab", "xabyab", 5, 5}, {"ab", "xabyab", 99, 5},
        {"ab", "xabyab", 1, 0}, {"zz", "xabyab", 0, 0}, {"", "abc", 0, 4},      {"", "abc", 2, 2},
        {"abcd", "abc", 0, 0},  {"abc", "abc", 0, 1},   {"a", "", 0, 0},        {"é", "aéé", 0, 4},
    };
    for (const Cas& c : cas)
        EXPECT_EQ(PositionDerniereOccurrence(c.sous, c.texte, c.depart), c.attendu)
            << c.sous << " in " << c.texte << " from " << c.depart;
}

TEST(Chaines, LongueurEnUnitesUtf16) {
    EXPECT_EQ(LongueurUtf16(""), 0);
    EXPECT_EQ(LongueurUtf16("abc"), 3);
    EXPECT_EQ(LongueurUtf16("été"), 3);
    EXPECT_EQ(LongueurUtf16("€"), 1);
    EXPECT_EQ(LongueurUtf16("a😀"), 3);
    EXPECT_EQ(LongueurUtf16("\xff"), 1);     // malformed byte: one U+FFFD
    EXPECT_EQ(LongueurUtf16("\xe2\x82"), 2); // truncated sequence: each byte alone
    EXPECT_EQ(Utf16VersUtf8(Utf8VersUtf16("é😀x")), "é😀x");
    EXPECT_EQ(Utf8VersUtf16("a\xff"), u"a\uFFFD");
    EXPECT_EQ(Utf16VersUtf8(std::u16string(1, char16_t(0xD800))), "\uFFFD");
}

TEST(Chaines, CompleterADroiteCompteLesUnitesUtf16) {
    EXPECT_EQ(CompleterADroite("ab", 4), "ab  ");
    EXPECT_EQ(CompleterADroite("é", 3), "é  ");
    EXPECT_EQ(CompleterADroite("😀", 3), "😀 ");
    EXPECT_EQ(CompleterADroite("abcdef", 3), "abcdef");
    EXPECT_EQ(CompleterADroite("", 0), "");
    EXPECT_EQ(CompleterADroite("a", -5), "a");
}

TEST(Chaines, SupprimerEtRemplacerCaracteres) {
    std::string t = "a-b_c é-è";
    SupprimerCaracteres(t, "-_é");
    EXPECT_EQ(t, "abc è");

    // One pass per character, each on the result of the previous: a→ba gives "bab", then b→ba.
    std::string r = "ab";
    RemplacerCaracteres(r, "ab", "ba");
    EXPECT_EQ(r, "baaba");

    std::string accents = "élève";
    RemplacerCaracteres(accents, "éè", "e");
    EXPECT_EQ(accents, "eleve");

    // A malformed byte is kept as it is.
    std::string malforme = "a\xff-b";
    SupprimerCaracteres(malforme, "-");
    EXPECT_EQ(malforme, "a\xff"
                        "b");
}

TEST(Chaines, ExtrairePremierElement) {
    struct Cas {
        const char* texte;
        const char* separateur;
        const char* element;
        const char* reste;
    };
    const Cas cas[] = {
        {"a, b, c", ", ", "a", "b, c"}, {"abc", ",", "abc", ""}, {"", ",", "", ""},
        {",x", ",", "", "x"},           {"x,", ",", "x", ""},    {"abc", "", "abc", ""},
    };
    for (const Cas& c : cas) {
        std::string t = c.texte;
        EXPECT_EQ(ExtrairePremierElement(t, c.separateur), c.element) << c.texte;
        EXPECT_EQ(t, c.reste) << c.texte;
    }
    std::string t = "clé→valeur→x";
    EXPECT_EQ(ExtrairePremierElementParCaractere(t, U'→'), "clé");
    EXPECT_EQ(t, "valeur→x");
    EXPECT_TRUE(CaractereDansChaine(U'→', t));
    EXPECT_TRUE(CaractereDansChaine('x', t));
    EXPECT_FALSE(CaractereDansChaine(U'é', t));
}

TEST(Chaines, PremiereLettreMajuscule) {
    EXPECT_EQ(PremiereLettreMajuscule("élève"), "Élève");
    EXPECT_EQ(PremiereLettreMajuscule("abc"), "Abc");
    EXPECT_EQ(PremiereLettreMajuscule(""), "");
    EXPECT_EQ(PremiereLettreMajuscule("1a"), "1a");
    // Simple mapping: one character stays one character.
    EXPECT_EQ(PremiereLettreMajuscule("ßa"), "ßa");
}

TEST(Chaines, EgalSansCasseAscii) {
    struct Cas {
        std::string_view A, B;
        bool Egaux;
    } cas[] = {
        {"", "", true},
        {"Halvane", "hALVANE", true},
        {"a-Z_0", "A-z_0", true},
        {"abc", "abd", false},
        {"abc", "abcd", false},
        // Only A to Z fold: "@" and "`", "[" and "{" sit 32 apart as the letters do.
        {"@[", "`{", false},
        {"été", "ÉTÉ", false},
        {"été", "été", true},
    };
    for (const auto& c : cas) {
        EXPECT_EQ(EgalSansCasseAscii(c.A, c.B), c.Egaux) << c.A << " / " << c.B;
        EXPECT_EQ(EgalSansCasseAscii(c.B, c.A), c.Egaux) << c.B << " / " << c.A;
    }
}

TEST(Chaines, RognerEtMinusculesAscii) {
    struct Cas {
        std::string_view Texte, Rogne, Minuscules;
    } cas[] = {
        {"", "", ""},
        {" \t\r\n", "", " \t\r\n"},
        {std::string_view("\0 Clé\x1F", 7), "Clé", std::string_view("\0 clé\x1F", 7)},
        // U+00A0 is no blank here; only A to Z are lowered.
        {"\xC2\xA0" "A b\x7F", "\xC2\xA0" "A b\x7F", "\xC2\xA0" "a b\x7F"},
        {"[ÉTÉ]@Z", "[ÉTÉ]@Z", "[ÉtÉ]@z"},
    };
    for (const auto& c : cas) {
        EXPECT_EQ(Rogner(c.Texte), c.Rogne) << c.Texte;
        EXPECT_EQ(MinusculesAscii(c.Texte), c.Minuscules) << c.Texte;
    }
}

TEST(Chaines, ValeurChiffreHexa) {
    EXPECT_EQ(ValeurChiffreHexa('0'), 0);
    EXPECT_EQ(ValeurChiffreHexa('9'), 9);
    EXPECT_EQ(ValeurChiffreHexa('a'), 10);
    EXPECT_EQ(ValeurChiffreHexa('F'), 15);
    for (char c : {'g', 'G', '/', ':', '@', '`', ' ', '\0'})
        EXPECT_EQ(ValeurChiffreHexa(c), -1) << int(c);
}

TEST(Chaines, RemplacerSuitesDeCaracteres) {
    const TEnsembleCaracteres8 blancs = EnsembleCaracteres8(U" \t");
    EXPECT_EQ(RemplacerSuitesDeCaracteres("  a\t \tb  ", blancs, '_'), "_a_b_");
    EXPECT_EQ(RemplacerSuitesDeCaracteres("ab", blancs, '_'), "ab");
    EXPECT_EQ(RemplacerSuitesDeCaracteres("", blancs, '_'), "");
    // Latin-1 members work; a character above U+00FF never belongs, whatever its low byte.
    const TEnsembleCaracteres8 avecNul = EnsembleCaracteres8(U"\u00e9\u0000");
    EXPECT_EQ(RemplacerSuitesDeCaracteres("aééb\u0100", avecNul, U'·'), "a·b\u0100");
}

TEST(Chaines, RetirerGuillemets) {
    struct Cas {
        std::string texte, attendu;
    };
    const Cas cas[] = {
        {"\"a\"\"b\"", "a\"b"}, {"'a", "'a"},       {"''", ""}, {"'it''s'", "it's"},
        {"\"a'", "\"a'"},       {"x", "x"},         {"", ""},   {"\"", "\""},
        {"«a»", "«a»"},         {"'a\"b'", "a\"b"},
    };
    for (const Cas& c : cas)
        EXPECT_EQ(RetirerGuillemets(c.texte), c.attendu) << c.texte;
}

TEST(Chaines, AjouterAvecSeparateur) {
    std::string t;
    AjouterAvecSeparateur(t, "", ", ");
    EXPECT_EQ(t, "");
    AjouterAvecSeparateur(t, "a", ", ");
    EXPECT_EQ(t, "a");
    AjouterAvecSeparateur(t, "", ", ");
    EXPECT_EQ(t, "a");
    AjouterAvecSeparateur(t, "b", ", ");
    EXPECT_EQ(t, "a, b");
}

// ---- Normalisation ----

TEST(Chaines, NormaliserPourRecherche) {
    struct Cas {
        std::string texte;
        TCompareOptions options;
        bool turc;
        std::string attendu;
    };
    const TCompareOptions casse{coIgnoreCase}, accents{coIgnoreNonSpace}, autre{coIgnoreWidth};
    const Cas cas[] = {
        {"İstanbul Éclair", COptionsRecherche, true, "istanbul eclair"},
        {"İstanbul Éclair", {}, true, "İstanbul Éclair"}, // no option: nothing at all
        {"ıİ", autre, true, "iI"},                        // any option folds the Turkish i's
        {"ıİ", autre, false, "ıİ"},
        {"Éclair", casse, true, "éclair"},
        {"Éclair", accents, true, "Eclair"},
        {"e\u0301te\u0301", COptionsRecherche, true, "ete"}, // decomposed accents
        {"ÇA ÉVOLUÉ", COptionsRecherche, true, "ca evolue"},
        {"ΣΟΦΊΑ", COptionsRecherche, true, "σοφια"},
        {"Œuvre ø", COptionsRecherche, true, "œuvre ø"}, // neither a ligature nor ø is an accent
        {"ABC", autre, true, "ABC"},
        {"", COptionsRecherche, true, ""},
    };
    for (const Cas& c : cas)
        EXPECT_EQ(NormaliserPourRecherche(c.texte, c.options, c.turc), c.attendu) << c.texte;
    EXPECT_EQ(COptionsRecherche.Valeur(), 20);
}

TEST(Chaines, ReplierChaine) {
    EXPECT_EQ(ReplierChaine("é", MAP_COMPOSITE), "e\u0301");
    EXPECT_EQ(ReplierChaine("e\u0301", MAP_PRECOMPOSED), "é");
    EXPECT_EQ(DevelopperLigatures("Œuvre ﬁnale, æ, ß"), "OEuvre finale, ae, ss");
    EXPECT_EQ(ReplierChaine("", MAP_COMPOSITE | MAP_PRECOMPOSED), "");
    EXPECT_EQ(SupprimerAccents("Ça évolué, ø, ñ"), "Ca evolue, ø, n");
    EXPECT_EQ(RemplacerITurcs("ıİiI"), "iIiI");

    for (uint32_t options :
         {0u, MAP_COMPOSITE | MAP_PRECOMPOSED, MAP_EXPAND_LIGATURES | MAP_COMPOSITE, 0x80u}) {
        const std::string m = MessageLeve<Exception>([&] { ReplierChaine("é", options); });
        EXPECT_EQ(m.rfind("Erreur interne (FoldString, 0x", 0), 0u) << options << ": " << m;
    }
}

// ---- Encodings and bytes ----

TEST(Chaines, NomFichierAscii) {
    EXPECT_EQ(NomFichierAscii("Cœur d'élève: a/b?.txt"), "Coeur_d'lve_ab.txt");
    EXPECT_EQ(NomFichierAsciiAvecEspaces("Cœur d'élève: a/b?.txt"), "Coeur d'lve ab.txt");
    EXPECT_EQ(NomFichierAscii("*,\"~/\\<>:|?"), "");
    EXPECT_EQ(NomFichierAscii("😀x"), "x");
    EXPECT_TRUE(ContientNonAscii("abé"));
    EXPECT_FALSE(ContientNonAscii("ab~\x7f"));
}

TEST(Chaines, OctetsEtChaines) {
    EXPECT_EQ(OctetsVersChaine(Octets{0x41, 0x00, 0xE9, 0xFF}), std::string("A\0éÿ", 6));
    EXPECT_EQ(ChaineVersOctets("Aé€"), (Octets{0x41, 0xE9, 0xAC}));
    // One byte per UTF-16 unit: U+1F600 is D83D DE00.
    EXPECT_EQ(ChaineVersOctets("😀"), (Octets{0x3D, 0x00}));
    EXPECT_EQ(ChaineVersOctets(OctetsVersChaine(Octets{1, 0x80, 0xFE})), (Octets{1, 0x80, 0xFE}));
}

TEST(Chaines, DetecterEncodage) {
    struct Cas {
        Octets tampon;
        const TEncodage* attendu;
        int32_t longueur;
    };
    const TEncodage* defaut = &TEncodage::ANSI();
    const Cas cas[] = {
        {{0xEF, 0xBB, 0xBF, 'a'}, &TEncodage::UTF8(), 3},
        {{0xFF, 0xFE, 'a', 0}, &TEncodage::Unicode(), 2},
        {{0xFE, 0xFF, 0, 'a'}, &TEncodage::BigEndianUnicode(), 2},
        {{0xEF, 0xBB}, defaut, 0},
        {{'a', 'b'}, defaut, 0},
        {{}, defaut, 0},
    };
    for (const Cas& c : cas) {
        const TEncodage* e = nullptr;
        EXPECT_EQ(DetecterEncodage(c.tampon, e, defaut), c.longueur);
        EXPECT_EQ(e, c.attendu);
    }
    const TEncodage* e = &TEncodage::UTF8();
    LibererEncodage(e); // a shared encoding is left alone
    EXPECT_EQ(e, nullptr);
    EXPECT_EQ(TEncodage::UTF8().VersOctets("a"), Octets{'a'});
}

TEST(Chaines, ConvertirParEncodage) {
    EXPECT_EQ(ConvertirParEncodage("aé€", TEncodage::ANSI()), "aé€"); // € is in Windows-1252
    EXPECT_EQ(ConvertirParEncodage("aĀ", TEncodage::ANSI()), "a?");
    EXPECT_EQ(ConvertirParEncodage("é😀", TEncodage::Unicode()), "é😀");
}

// ---- XML and HTML ----

TEST(Chaines, Xml) {
    EXPECT_EQ(EchapperTexteXml("a<b & \"c\" 'd'>", true), "a&lt;b &amp; &quot;c&quot; 'd'&gt;");
    EXPECT_EQ(EchapperTexteXml("\"c\"", false), "\"c\"");
    EXPECT_EQ(DesechapperTexteXml("&amp;lt;", true), "&lt;");
    EXPECT_EQ(DesechapperTexteXml("&quot;a&quot; &lt;&gt;", false), "&quot;a&quot; <>");
    EXPECT_EQ(DesechapperTexteXml("&quot;a&quot;", true), "\"a\"");
    for (const char* t : {"a<b & \"c\"", "&amp;", "&&;;<>", "é&lt;"})
        EXPECT_EQ(DesechapperTexteXml(EchapperTexteXml(t, true), true), t);
}

TEST(Chaines, Html) {
    EXPECT_EQ(SautsDeLigneVersHtml("a\r\nb\nc\rd\r\n"), "a<br>\r\nb\nc\rd<br>\r\n");
    EXPECT_EQ(TexteVersHtml("<a> \"q\"\r\n"), "&lt;a&gt; \"q\"<br>\r\n");
}

// ---- Hexadecimal ----

TEST(Chaines, Hexadecimal) {
    EXPECT_EQ(OctetsVersHexa(Octets{0x0A, 0xFF}), "0AFF");
    EXPECT_EQ(OctetsVersHexa(Octets{0x0A, 0xFF}, false), "0aff");
    EXPECT_EQ(OctetsVersHexa(Octets{}), "");
    EXPECT_EQ(HexaVersOctets("0aff"), (Octets{0x0A, 0xFF}));
    EXPECT_EQ(HexaVersOctets("0AfF"), (Octets{0x0A, 0xFF}));
    EXPECT_EQ(HexaVersOctets(""), Octets{});
    EXPECT_EQ(OctetsVersHexaUtf8(Octets{0xAB, 0x01}), (Octets{'A', 'B', '0', '1'}));
    EXPECT_EQ(HexaUtf8VersOctets(Octets{'a', 'b', '0', '1'}), (Octets{0xAB, 0x01}));

    for (const char* faux : {"0af", "0g", "0a ff", "é0", "é", " 0a"})
        EXPECT_EQ(MessageLeve<EConvertError>([&] { HexaVersOctets(faux); }), "Valeur héxadécimale incorrecte")
            << faux;
    EXPECT_THROW(HexaUtf8VersOctets(Octets{'a'}), EConvertError);
}

TEST(Chaines, HexaVersTampon) {
    uint8_t tampon[3] = {0, 0, 0};
    EXPECT_TRUE(TryHexaVersTampon("", tampon, 0));
    EXPECT_TRUE(TryHexaVersTampon("01fE7f", tampon, 3));
    EXPECT_EQ(tampon[1], 0xFE);
    EXPECT_FALSE(TryHexaVersTampon("01fE", tampon, 3)); // length must match the buffer
    // Pairs are written as they are read: the bytes before the bad digit are already there.
    uint8_t partiel[3] = {0, 0, 0};
    EXPECT_FALSE(TryHexaVersTampon("A1B2xx", partiel, 3));
    EXPECT_EQ(partiel[0], 0xA1);
    EXPECT_EQ(partiel[1], 0xB2);
    EXPECT_EQ(partiel[2], 0);
    EXPECT_THROW(HexaVersTampon("A1B2", partiel, 3), EConvertError);
    const std::string texte = TamponVersHexa(tampon, 3);
    EXPECT_EQ(texte, "01FE7F");
}

// ---- Dynamic arrays and rounding ----

TEST(Chaines, Suites) {
    EXPECT_EQ(SuiteEntiers(2, 9, 3), (std::vector<int32_t>{2, 5, 8}));
    EXPECT_EQ(SuiteEntiers(2, 8, 3), (std::vector<int32_t>{2, 5}));
    EXPECT_EQ(SuiteEntiers(0, 3), (std::vector<int32_t>{0, 1, 2}));
    EXPECT_EQ(SuiteEntiers(-2, 1), (std::vector<int32_t>{-2, -1, 0}));
    EXPECT_TRUE(SuiteEntiers(5, 5).empty());
    EXPECT_TRUE(SuiteEntiers(6, 5).empty());
    EXPECT_TRUE(SuiteEntiers(1, 5, 0).empty());
    EXPECT_TRUE(SuiteEntiers(1, 5, -1).empty());
    constexpr int32_t M = std::numeric_limits<int32_t>::max();
    EXPECT_EQ(SuiteEntiers(M - 2, M), (std::vector<int32_t>{M - 2, M - 1}));
    EXPECT_EQ(SuiteEntiers(M - 5, M, M), (std::vector<int32_t>{M - 5}));
    EXPECT_EQ(SuiteIndices(3), (std::vector<uint32_t>{0, 1, 2}));
    EXPECT_TRUE(SuiteIndices(0).empty());
    EXPECT_TRUE(ContientCardinal(TableauCardinaux({4, 0xFFFFFFFF}), 0xFFFFFFFF));
    EXPECT_FALSE(ContientCardinal(TableauCardinaux({4, 5}), 6));
    EXPECT_EQ(CopieProfondeChaines(TableauChaines({"a", "b"})), (Chaines{"a", "b"}));
}

TEST(Chaines, ReferencesEtLongueursDeTableaux) {
    TTableauPartage<int> vide;
    EXPECT_EQ(NombreReferencesTableau(vide), 0);
    EXPECT_EQ(LongueurTableau(vide), 0);
    const int valeurs[] = {1, 2, 3};
    TTableauPartage<int> a{std::span<const int>(valeurs)};
    EXPECT_EQ(NombreReferencesTableau(a), 1);
    {
        TTableauPartage<int> b = a;
        EXPECT_EQ(NombreReferencesTableau(a), 2);
        b.DonneesPrivees()[0] = 9; // a writer gets its own copy
        EXPECT_EQ(NombreReferencesTableau(a), 1);
        EXPECT_EQ(a[0], 1);
        EXPECT_EQ(b[0], 9);
    }
    EXPECT_EQ(LongueurTableau(a), 3);
    EXPECT_EQ(LongueurTableau(std::vector<int>{1, 2}), 2);
}

TEST(Chaines, ArrondirA) {
    struct Cas {
        double valeur, pas, attendu;
    };
    const Cas cas[] = {
        {2.5, 1, 2},    {3.5, 1, 4},    {-2.5, 1, -2}, {-3.5, 1, -4}, {2.4, 1, 2},
        {2.6, 1, 3},    {12.5, 5, 10},  {17.5, 5, 20}, {7, 5, 5},     {0.26, 0.5, 0.5},
        {0.75, 0.5, 1}, {1.25, 0.5, 1}, {0, 3, 0},
    };
    for (const Cas& c : cas)
        EXPECT_DOUBLE_EQ(ArrondirA(c.valeur, c.pas), c.attendu) << c.valeur << " / " << c.pas;
    for (double pas : {0.0, std::nan(""), std::numeric_limits<double>::infinity()})
        EXPECT_EQ(MessageLeve<EArgumentException>([&] { ArrondirA(1, pas); }), "Argument non valide");

    const double jour = 45000, seconde = 1.0 / 86400;
    EXPECT_NEAR(ArrondirALaSeconde(jour + 10 * seconde + 0.4 * seconde), jour + 10 * seconde, 1e-12);
    EXPECT_NEAR(ArrondirALaSeconde(jour + 10 * seconde + 0.6 * seconde), jour + 11 * seconde, 1e-12);
}

// ---- Short date formats ----

TEST(Chaines, FormatsDateCourts) {
    ASSERT_EQ(TUtilitaireDate::SeparateurDate(), U'/');
    EXPECT_EQ(TUtilitaireDate::GetFormatDateCourt(true, true), "dd\"/\"mm\"/\"yy");
    EXPECT_EQ(TUtilitaireDate::GetFormatDateCourt(true, false), "dd\"/\"mm");
    EXPECT_EQ(TUtilitaireDate::GetFormatDateCourt(false, true), "dd mmm yy");
    EXPECT_EQ(TUtilitaireDate::GetFormatDateCourt(false, false), "dd mmm");
    TUtilitaireDate::DefinirSeparateurDate(U'.');
    EXPECT_EQ(TUtilitaireDate::GetFormatDateCourt(true, true), "dd\".\"mm\".\"yy");
    TUtilitaireDate::DefinirSeparateurDate(U'/');
}

// ---- Comparison steps ----

TEST(Comparaisons, EtapesOrdinales) {
    struct Cas {
        const char* nom;
        bool (*etape)(int32_t&);
        int32_t attendu;
    };
    const Cas cas[] = {
        {"entiers <", [](int32_t& r) { return ComparerEntiers(-5, 3, r); }, -1},
        {"entiers =", [](int32_t& r) { return ComparerEntiers(7, 7, r); }, 0},
        {"entiers extremes", [](int32_t& r) { return ComparerEntiers(INT32_MAX, INT32_MIN, r); }, 1},
        {"cardinaux non signés", [](int32_t& r) { return ComparerCardinaux(0xFFFFFFFFu, 1, r); }, 1},
        {"entiers 64", [](int32_t& r) { return ComparerEntiers64(INT64_MIN, INT64_MAX, r); }, -1},
        {"octets différence", [](int32_t& r) { return ComparerOctets(1, 200, r); }, -199},
        {"octets extremes", [](int32_t& r) { return ComparerOctets(255, 0, r); }, 255},
        {"booléens", [](int32_t& r) { return ComparerBooleens(false, true, r); }, -1},
        {"énumération", [](int32_t& r) { return ComparerBooleens(uint8_t{200}, uint8_t{3}, r); }, 1},
        {"mots non signés", [](int32_t& r) { return ComparerMots(0xFFFF, 1, r); }, 1},
        {"réels NaN à droite", [](int32_t& r) { return ComparerReels(1, std::nan(""), r); }, 1},
        {"réels NaN à gauche", [](int32_t& r) { return ComparerReels(std::nan(""), 1, r); }, 1},
        {"réels zéros", [](int32_t& r) { return ComparerReels(-0.0, 0.0, r); }, 0},
        {"réels <", [](int32_t& r) { return ComparerReels(-1, 1, r); }, -1},
    };
    for (const Cas& c : cas) {
        int32_t r = 12345;
        EXPECT_EQ(c.etape(r), c.attendu != 0) << c.nom;
        EXPECT_EQ(r, c.attendu) << c.nom;
    }
}

TEST(Comparaisons, ChaineDEtapes) {
    struct Rec {
        uint32_t numero;
        std::string nom;
        double valeur;
    };
    auto comparer = [](const Rec& a, const Rec& b) {
        int32_t r;
        ComparerCardinaux(a.numero, b.numero, r) || ComparerChaines(a.nom, b.nom, r) ||
            ComparerReels(a.valeur, b.valeur, r);
        return r;
    };
    EXPECT_EQ(comparer({1, "z", 9}, {2, "a", 0}), -1);
    EXPECT_EQ(comparer({2, "b", 0}, {2, "a", 9}), 1);
    EXPECT_EQ(comparer({2, "a", 1}, {2, "a", 2}), -1);
    EXPECT_EQ(comparer({2, "a", 1}, {2, "a", 1}), 0);
}

TEST(Comparaisons, Blocs) {
    const uint8_t a[] = {1, 0x80, 5}, b[] = {1, 0x7F, 9}, c[] = {1, 0x80, 5};
    int32_t r = 7;
    EXPECT_TRUE(ComparerBlocs(a, b, 3, r));
    EXPECT_EQ(r, 1); // bytes compared unsigned
    EXPECT_TRUE(ComparerBlocs(b, a, 3, r));
    EXPECT_EQ(r, -1);
    EXPECT_FALSE(ComparerBlocs(a, c, 3, r));
    EXPECT_EQ(r, 0);
    r = 7;
    EXPECT_FALSE(ComparerBlocs(a, b, 0, r));
    EXPECT_EQ(r, 0);

    const Octets x = {1, 2, 3}, y = {9}, z = {1, 2, 4};
    EXPECT_EQ(ComparerTableauxOctets(x, x), 0);
    EXPECT_EQ(ComparerTableauxOctets(x, y), 2);
    EXPECT_EQ(ComparerTableauxOctets(y, x), -2);
    EXPECT_EQ(ComparerTableauxOctets(x, z), -1);
    EXPECT_EQ(ComparerTableauxOctets(Octets{}, Octets{}), 0);
}

TEST(Comparaisons, TableauxCardinaux) {
    struct Cas {
        std::vector<uint32_t> a, b;
        int32_t attendu;
    };
    const Cas cas[] = {
        {{1, 2}, {1, 3}, -1}, {{1, 2}, {1, 2, 0}, -1}, {{}, {}, 0},
        {{5}, {1, 9}, 1},     {{0xFFFFFFFF}, {1}, 1},  {{1, 2}, {1, 2}, 0},
    };
    for (const Cas& c : cas) {
        int32_t r = 99;
        EXPECT_EQ(ComparerTableauxCardinaux(c.a, c.b, r), c.attendu != 0);
        EXPECT_EQ(r, c.attendu);
    }
}

TEST(Comparaisons, ReelsOrdreTotal) {
    const double nanPositif = std::bit_cast<double>(0x7FF0000000000001ull);
    const double nanPositifGrand = std::bit_cast<double>(0x7FFFFFFFFFFFFFFFull);
    const double nanNegatif = std::bit_cast<double>(0xFFF0000000000001ull);
    const double nanNegatifGrand = std::bit_cast<double>(0xFFFFFFFFFFFFFFFFull);
    const double inf = std::numeric_limits<double>::infinity();
    // Ascending, each strictly below the next.
    const double ordre[] = {nanNegatifGrand, nanNegatif, -inf, -1, -0.0, 1, inf, nanPositif, nanPositifGrand};
    for (size_t i = 0; i < std::size(ordre); ++i)
        for (size_t j = 0; j < std::size(ordre); ++j) {
            int32_t r;
            ComparerReelsOrdreTotal(ordre[i], ordre[j], r);
            EXPECT_EQ(r, i < j ? -1 : (i > j ? 1 : 0)) << i << " " << j;
        }
    int32_t r = 5;
    EXPECT_FALSE(ComparerReelsOrdreTotal(-0.0, 0.0, r));
    EXPECT_EQ(r, 0);
}

TEST(Comparaisons, ChainesSelonLaLangue) {
    int32_t r;
    // Locale order, not byte order: "éclair" comes before "fable".
    EXPECT_TRUE(ComparerChaines("éclair", "fable", r));
    EXPECT_EQ(r, -1);
    EXPECT_TRUE(ComparerChaines("a", "A", r)); // case-sensitive
    EXPECT_FALSE(ComparerChaines("abc", "abc", r));
    EXPECT_EQ(r, 0);
    EXPECT_FALSE(ComparerChaines("é", "e\u0301", r)); // canonically equivalent
    EXPECT_FALSE(ComparerChainesSansCasse("ABC", "abc", r));
    EXPECT_TRUE(ComparerChainesSansCasse("e", "é", r)); // accents still count
    EXPECT_EQ(ComparerChainesSansCasseNiAccents("Élève", "eleve"), 0);
    EXPECT_EQ(ComparerChainesSansCasseNiAccents("eleve", "elevf"), -1);
    EXPECT_NE(ComparerChainesLocale("E", "e", TCompareOptions{coIgnoreNonSpace}), 0);
    EXPECT_EQ(ComparerChainesLocale("É", "E", TCompareOptions{coIgnoreNonSpace}), 0);
}

TEST(Comparaisons, InterceptionDesComparaisonsLocales) {
    static TCompareOptions GVues;
    DefinirInterceptionComparaisonLocale(
        [](std::string_view A, std::string_view B, TCompareOptions O) -> int32_t {
            GVues = O;
            return A.size() < B.size() ? -7 : (A.size() > B.size() ? 7 : 0); // by length
        });
    int32_t r;
    EXPECT_TRUE(ComparerChainesSansCasse("zz", "aaa", r));
    EXPECT_EQ(r, -1); // normalised to -1, 0, 1
    EXPECT_EQ(GVues, TCompareOptions{coIgnoreCase});
    EXPECT_EQ(ComparerChainesListes("zz", "aaa"), -1);
    DefinirInterceptionComparaisonLocale(nullptr);
    EXPECT_EQ(ComparerChainesListes("zz", "aaa"), 1);
}

TEST(Comparaisons, ComparateurChainesListesInstalleUneFois) {
    EXPECT_EQ(ComparerChainesListes("éclair", "fable"), -1);
    EXPECT_EQ(ComparerChainesListes("a", "A"), -1);
    EXPECT_EQ(MessageLeve<ENotSupportedException>([] { DefinirComparateurChainesListes(nullptr); }),
              "Réaffectation double non autorisée");
    EXPECT_EQ(ComparerChainesListes("éclair", "fable"), -1);
}
