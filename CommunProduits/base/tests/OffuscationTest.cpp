#include "CommunProduits/base/Offuscation.h"

#include "CommunProduits/base/Aleatoire.h"
#include "CommunProduits/base/Chaines.h"
#include "CommunProduits/base/Exceptions.h"
#include "OutilsEssai.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <string>
#include <thread>
#include <vector>

using namespace qv;
using qv::essai::MessageLeve;
using Octets = std::vector<uint8_t>;

namespace {

Octets OctetsDe(std::string_view s) {
    return Octets(s.begin(), s.end());
}

bool Contient(std::span<const uint8_t> ABotte, std::string_view AAiguille) {
    return std::search(ABotte.begin(), ABotte.end(), AAiguille.begin(), AAiguille.end()) != ABotte.end();
}

// The scrambled form of AClair with the given prefix, rebuilt from the rules: prefix, padded block,
// XOR with the derived stream.
void VerifierForme(const Octets& AClair, uint32_t APrefixe, const Octets& AForme) {
    const size_t n = AClair.size();
    const size_t bloc = (n / 16 + 1) * 16;
    ASSERT_EQ(AForme.size(), 4 + bloc) << n;
    EXPECT_EQ(AForme[0], static_cast<uint8_t>(APrefixe));
    EXPECT_EQ(AForme[3], static_cast<uint8_t>(APrefixe >> 24));
    const Octets cle = SuiteOctetsDerivee(AForme.data(), 4, bloc);
    for (size_t i = 0; i < bloc; ++i) {
        const uint8_t attendu = i < n ? AClair[i] : static_cast<uint8_t>(bloc - n);
        ASSERT_EQ(AForme[4 + i] ^ cle[i], attendu) << "longueur " << n << " position " << i;
    }
}

} // namespace

TEST(OffusquerOctets, PrefixeBlocEtBourrage) {
    for (size_t n : {0u, 1u, 15u, 16u, 17u, 31u, 32u, 100u}) {
        Octets clair(n);
        for (size_t i = 0; i < n; ++i)
            clair[i] = static_cast<uint8_t>(i * 7 + 1);
        VerifierForme(clair, 0xA1B2C3D4u, OffusquerOctets(clair, 0xA1B2C3D4u));
    }
    EXPECT_EQ(OffusquerOctets({}, 0).size(), 20u);
}

TEST(OffusquerOctets, FormeFigee) {
    // Scrambled values are stored in files as hexadecimal: the same prefix must keep giving the
    // same bytes from one version to the next.
    EXPECT_EQ(OctetsVersHexa(OffusquerOctets(OctetsDe("abc"), 0x04030201u)),
              "01020304A825678F098EED3482EF91C650A3A410");
    EXPECT_EQ(OctetsVersHexa(OffusquerOctets({}, 0xFFFFFFFFu)), "FFFFFFFF2A42BB0B3B8BBBA3AE40841AA536BEC3");
}

TEST(OffusquerOctets, PrefixeFraisAChaqueAppel) {
    const Octets clair = OctetsDe("secret");
    const Octets a = OffusquerOctets(clair), b = OffusquerOctets(clair);
    EXPECT_NE(a, b);
    EXPECT_EQ(DesoffusquerOctets(a), clair);
    EXPECT_EQ(DesoffusquerOctets(b), clair);
}

TEST(DesoffusquerOctets, AllerRetour) {
    for (size_t n : {0u, 1u, 15u, 16u, 17u, 250u}) {
        Octets clair(n, 0);
        for (size_t i = 0; i < n; ++i)
            clair[i] = static_cast<uint8_t>(255 - i);
        Octets sortie{1, 2, 3};
        ASSERT_TRUE(TryDesoffusquerOctets(OffusquerOctets(clair, static_cast<uint32_t>(n)), sortie)) << n;
        EXPECT_EQ(sortie, clair);
    }
}

TEST(DesoffusquerOctets, RefuseLesOctetsAbimes) {
    const Octets bon = OffusquerOctets(OctetsDe("motdepasse"), 0x11223344u); // 10 bytes, 6 pad bytes
    const Octets cle = SuiteOctetsDerivee(bon.data(), 4, 16);
    // Sets the clear pad byte at a position of the block.
    auto avecOctetClair = [&](size_t APosition, uint8_t AValeur) {
        Octets o = bon;
        o[4 + APosition] = static_cast<uint8_t>(AValeur ^ cle[APosition]);
        return o;
    };
    struct Cas {
        const char* Nom;
        Octets Entree;
    };
    const Cas cas[] = {
        {"vide", {}},
        {"trop court", Octets(bon.begin(), bon.begin() + 19)},
        {"pas un multiple de 16",
         [&] {
             Octets o = bon;
             o.push_back(0);
             return o;
         }()},
        {"bourrage 0", avecOctetClair(15, 0)},
        {"bourrage 17", avecOctetClair(15, 17)},
        {"octet de bourrage du milieu", avecOctetClair(12, 0x55)},
        {"prefixe change",
         [&] {
             Octets o = bon;
             o[0] ^= 1;
             return o;
         }()},
    };
    for (const Cas& c : cas) {
        Octets sortie{9};
        EXPECT_FALSE(TryDesoffusquerOctets(c.Entree, sortie)) << c.Nom;
        EXPECT_TRUE(sortie.empty()) << c.Nom;
        EXPECT_EQ(MessageLeve<Exception>([&] { DesoffusquerOctets(c.Entree); }), "Erreur de déssoffuscation.")
            << c.Nom;
        EXPECT_EQ(MessageLeve<Exception>([&] { DesoffusquerTexte(c.Entree); }), "Erreur de déssoffuscation.")
            << c.Nom;
    }
    // The first pad byte is not checked: the value still reads back.
    Octets sortie;
    EXPECT_TRUE(TryDesoffusquerOctets(avecOctetClair(10, 0x55), sortie));
    EXPECT_EQ(sortie, OctetsDe("motdepasse"));
}

TEST(OffusquerTexte, Utf8AllerRetour) {
    for (const char* t : {"", "Élodie Œuvre", "日本語 😀", "a\tb\r\n"}) {
        std::string sortie = "x";
        ASSERT_TRUE(TryDesoffusquerTexte(OffusquerTexte(t), sortie)) << t;
        EXPECT_EQ(sortie, t);
        EXPECT_EQ(DesoffusquerTexte(OffusquerTexte(t)), t);
    }
    // Bytes that are not UTF-8 come out as replacement characters, never as a malformed text.
    const Octets invalides{'a', 0xC3, 'b', 0xFF};
    EXPECT_EQ(DesoffusquerTexte(OffusquerOctets(invalides)), "a\uFFFDb\uFFFD");
}

TEST(ModeComparaison, CodesEtOrdre) {
    struct Cas {
        TCompareOptions Mode;
        int32_t Code;
    };
    for (const Cas& c : {Cas{{}, 0}, Cas{{coIgnoreCase}, 1}, Cas{{coIgnoreNonSpace}, 2},
                         Cas{{coIgnoreCase, coIgnoreNonSpace}, 3}, Cas{{coIgnoreWidth, coIgnoreCase}, 1}}) {
        EXPECT_EQ(ModeComparaisonVersCode(c.Mode), c.Code) << c.Mode.Valeur();
        // Back from the code only the two carried options remain.
        const uint16_t porte = TCompareOptions{coIgnoreCase, coIgnoreNonSpace}.Valeur();
        EXPECT_EQ(CodeVersModeComparaison(c.Code), TCompareOptions::DepuisValeur(c.Mode.Valeur() & porte));
    }
    EXPECT_EQ(CodeVersModeComparaison(0xFFFFFFFC), TCompareOptions{});
    EXPECT_EQ(CodeVersModeComparaison(7), (TCompareOptions{coIgnoreCase, coIgnoreNonSpace}));

    EXPECT_EQ(ComparerModesComparaison({coIgnoreCase}, {coIgnoreCase}), 0);
    EXPECT_EQ(ComparerModesComparaison({}, {coIgnoreCase}), -1);
    EXPECT_EQ(ComparerModesComparaison({coIgnoreNonSpace}, {coIgnoreCase}), 1);
    // Different sets with the same code.
    EXPECT_EQ(ComparerModesComparaison({coIgnoreWidth}, {}), 0);
}

TEST(ComparerOffusques, OctetsEgauxSansDesoffusquer) {
    // Equal bytes are equal at once, even when they could not be unscrambled.
    const Octets abime(20, 0xEE), copie = abime;
    EXPECT_EQ(ComparerOffusques(abime, abime, {}), 0);
    EXPECT_EQ(ComparerOffusques(abime, copie, {}), 0);
    EXPECT_EQ(ComparerOffusques({}, {}, {}), 0);
    EXPECT_EQ(MessageLeve<Exception>([&] { ComparerOffusques(abime, OffusquerTexte("x"), {}); }),
              "Erreur de déssoffuscation.");
    EXPECT_EQ(MessageLeve<Exception>([&] { ComparerOffusques({}, OffusquerTexte(""), {}); }),
              "Erreur de déssoffuscation.");
}

TEST(ComparerOffusques, ParLesTextesClairs) {
    struct Cas {
        const char* A;
        const char* B;
        TCompareOptions Options;
        int32_t Signe;
    };
    for (const Cas& c : {Cas{"Dupont", "Dupont", {}, 0}, Cas{"Dupont", "dupont", {}, 1},
                         Cas{"Dupont", "dupont", {coIgnoreCase}, 0}, Cas{"Élise", "elise", {coIgnoreCase}, 1},
                         Cas{"Élise", "elise", {coIgnoreCase, coIgnoreNonSpace}, 0},
                         Cas{"alpha", "beta", {coIgnoreCase}, -1}}) {
        const int32_t r = ComparerOffusques(OffusquerTexte(c.A), OffusquerTexte(c.B), c.Options);
        EXPECT_EQ((r > 0) - (r < 0), c.Signe) << c.A << " / " << c.B;
    }
}

TEST(HacherChaineMD5, EmpreintesConnues) {
    EXPECT_EQ(TamponVersHexa(HacherChaineMD5("").data(), 16), "D41D8CD98F00B204E9800998ECF8427E");
    EXPECT_EQ(TamponVersHexa(HacherChaineMD5("abc").data(), 16), "900150983CD24FB0D6963F7D28E17F72");
    // The UTF-8 bytes of the text.
    EXPECT_EQ(TamponVersHexa(HacherChaineMD5("é").data(), 16), "66DDCD97CFDEABB2F6FB8A999B4BC76F");
}

// ---- Records ----

TEST(TypeLoginOffusque, RogneEtNeGardeQueLaFormeOffusquee) {
    const std::string clair = "jean.dupont@exemple.fr";
    const TypeLoginOffusque l = TypeLoginOffusque::Create(" \t" + clair + "  \r\n");
    EXPECT_EQ(l.ValeurEnClair(), clair);
    EXPECT_EQ(l.ModeComparaison, TCompareOptions{coIgnoreCase});
    // Not the clear text, nor its hexadecimal form, anywhere in the stored fields.
    EXPECT_FALSE(Contient(l.ValeurOffusquee.Vue(), clair));
    EXPECT_FALSE(Contient(l.ValeurOffusquee.Vue(), "dupont"));
    EXPECT_EQ(l.EnHexa().find(OctetsVersHexa(OctetsDe("dupont"))), std::string::npos);
    EXPECT_EQ(l.ValeurOffusquee.Longueur(), 4 + 32);

    TypeMotDePasseOffusque m = TypeMotDePasseOffusque::Create("  Secret 42 ");
    EXPECT_EQ(m.ValeurEnClair(), "Secret 42");
    EXPECT_EQ(m.ModeComparaison, TCompareOptions{});
    EXPECT_FALSE(Contient(m.ValeurOffusquee.Vue(), "Secret"));
    m.AffecterValeur(" autre ");
    EXPECT_EQ(m.ValeurEnClair(), "autre");
}

TEST(TypeLoginOffusque, CasseSelonLeGenre) {
    EXPECT_TRUE(TypeLoginOffusque::Create("Dupont").MemeValeurQue(TypeLoginOffusque::Create("DUPONT")));
    EXPECT_FALSE(TypeLoginOffusque::Create("Dupont").MemeValeurQue(TypeLoginOffusque::Create("Dupond")));
    EXPECT_FALSE(
        TypeMotDePasseOffusque::Create("Secret").MemeValeurQue(TypeMotDePasseOffusque::Create("SECRET")));
    EXPECT_TRUE(
        TypeMotDePasseOffusque::Create("Secret").MemeValeurQue(TypeMotDePasseOffusque::Create("Secret")));
    // A login against a password: the union of the modes ignores case, from either side.
    const TypeLoginOffusque l = TypeLoginOffusque::Create("Secret");
    const TypeMotDePasseOffusque m = TypeMotDePasseOffusque::Create("SECRET");
    EXPECT_EQ(TValeurOffusquee::Comparer(l, m), 0);
    EXPECT_EQ(TValeurOffusquee::Comparer(m, l), 0);
    // Accents count unless the index mode ignores them.
    const TypeLoginOffusque e1 = TypeLoginOffusque::Create("Élise"), e2 = TypeLoginOffusque::Create("elise");
    EXPECT_NE(TValeurOffusquee::Comparer(e1, e2), 0);
    EXPECT_EQ(TValeurOffusquee::ComparerPourIndex(e1, e2, {coIgnoreCase, coIgnoreNonSpace}), 0);
    EXPECT_LT(TValeurOffusquee::ComparerPourIndex(TypeLoginOffusque::Create("abc"),
                                                  TypeLoginOffusque::Create("abd"), {}),
              0);
}

TEST(TypeLoginOffusque, DeuxCreationsDifferentMaisSontEgales) {
    const TypeMotDePasseOffusque a = TypeMotDePasseOffusque::Create("1234"),
                                 b = TypeMotDePasseOffusque::Create("1234");
    EXPECT_FALSE(std::equal(a.ValeurOffusquee.begin(), a.ValeurOffusquee.end(), b.ValeurOffusquee.begin(),
                            b.ValeurOffusquee.end()));
    EXPECT_EQ(TValeurOffusquee::Comparer(a, b), 0);
}

TEST(TypeLoginOffusque, FormeHexadecimale) {
    const TypeLoginOffusque l = TypeLoginOffusque::Create("Martin");
    const TypeMotDePasseOffusque m = TypeMotDePasseOffusque::Create("Martin");
    const std::string hl = l.EnHexa(), hm = m.EnHexa();
    EXPECT_EQ(hl.substr(hl.size() - 8), "01000000");
    EXPECT_EQ(hm.substr(hm.size() - 8), "00000000");
    EXPECT_EQ(hl.substr(0, hl.size() - 8), OctetsVersHexa(l.ValeurOffusquee.Vue()));
    EXPECT_EQ(hl, [&] {
        std::string s = hl;
        for (char& c : s)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return s;
    }());

    const TypeLoginOffusque l2 = TypeLoginOffusque::CreateHexa(hl);
    EXPECT_EQ(l2.ValeurEnClair(), "Martin");
    EXPECT_EQ(l2.ModeComparaison, TCompareOptions{coIgnoreCase});
    EXPECT_EQ(l2.EnHexa(), hl);
    const TypeMotDePasseOffusque m2 = TypeMotDePasseOffusque::CreateHexa(hm);
    EXPECT_EQ(m2.ModeComparaison, TCompareOptions{});
    EXPECT_EQ(m2.ValeurEnClair(), "Martin");
    // Read in either case; the mode is whatever the text says, both options carried.
    std::string minuscules = hm.substr(0, hm.size() - 8) + "03000000";
    for (char& c : minuscules)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const TypeMotDePasseOffusque m3 = TypeMotDePasseOffusque::CreateHexa(minuscules);
    EXPECT_EQ(m3.ModeComparaison, (TCompareOptions{coIgnoreCase, coIgnoreNonSpace}));
    EXPECT_EQ(m3.ValeurEnClair(), "Martin");
    // Damaged bytes are taken as they are and refused only when read.
    const TypeLoginOffusque abime = TypeLoginOffusque::CreateHexa("00112233"
                                                                  "01000000");
    EXPECT_EQ(abime.ValeurOffusquee.Longueur(), 4);
    EXPECT_EQ(MessageLeve<Exception>([&] { abime.ValeurEnClair(); }), "Erreur de déssoffuscation.");
}

TEST(TypeLoginOffusque, FormeHexadecimaleIncorrecte) {
    for (const char* t : {"", "0100000", "ABC", "0G000000", "00112233445", "XY01000000"})
        EXPECT_EQ(MessageLeve<EConvertError>([&] { TypeLoginOffusque::CreateHexa(t); }),
                  "Valeur héxadécimale incorrecte")
            << t;
    // Eight characters: no bytes, only the mode.
    const TypeLoginOffusque vide = TypeLoginOffusque::CreateHexa("01000000");
    EXPECT_EQ(vide.ValeurOffusquee.Longueur(), 0);
    EXPECT_EQ(vide.ModeComparaison, TCompareOptions{coIgnoreCase});
}

TEST(TypeLoginOffusque, EnregistrementsParDefaut) {
    const TypeLoginOffusque a, b;
    EXPECT_EQ(TValeurOffusquee::Comparer(a, b), 0);
    EXPECT_TRUE(a.MemeValeurQue(b));
    EXPECT_EQ(MessageLeve<Exception>([&] { a.ValeurEnClair(); }), "Erreur de déssoffuscation.");
    EXPECT_EQ(MessageLeve<Exception>([&] { a.MemeValeurQue(TypeLoginOffusque::Create("")); }),
              "Erreur de déssoffuscation.");
    EXPECT_EQ(MessageLeve<Exception>([&] { TypeMotDePasseOffusque().ValeurPourRecherche(); }),
              "Erreur de déssoffuscation.");
    EXPECT_EQ(a.EnHexa(), "00000000");
}

TEST(TypeLoginOffusque, CopieEtDuplication) {
    const TypeLoginOffusque l = TypeLoginOffusque::Create("durand");
    const TypeLoginOffusque copie = l;
    EXPECT_EQ(copie.ValeurOffusquee.Donnees(), l.ValeurOffusquee.Donnees());
    const TypeLoginOffusque d = l.Dupliquer();
    EXPECT_NE(d.ValeurOffusquee.Donnees(), l.ValeurOffusquee.Donnees());
    EXPECT_TRUE(std::equal(d.ValeurOffusquee.begin(), d.ValeurOffusquee.end(), l.ValeurOffusquee.begin(),
                           l.ValeurOffusquee.end()));
    EXPECT_EQ(d.ModeComparaison, l.ModeComparaison);
    EXPECT_EQ(TypeLoginOffusque().Dupliquer().ValeurOffusquee.Longueur(), 0);
}

TEST(TypeLoginOffusque, ComparerModeEtValeur) {
    const TypeLoginOffusque l = TypeLoginOffusque::Create("zoe");
    const TypeMotDePasseOffusque m = TypeMotDePasseOffusque::Create("alice");
    // Modes first: a password (code 0) comes before a login (code 1) whatever the values.
    EXPECT_GT(l.ComparerModeEtValeur(m), 0);
    EXPECT_LT(m.ComparerModeEtValeur(l), 0);
    // Same mode: by value.
    const TypeMotDePasseOffusque t1 = TypeMotDePasseOffusque::Create("jeton-a"),
                                 t2 = TypeMotDePasseOffusque::Create("jeton-b");
    EXPECT_LT(t1.ComparerModeEtValeur(t2), 0);
    EXPECT_EQ(t1.ComparerModeEtValeur(t1.Dupliquer()), 0);
    EXPECT_NE(t1.ComparerModeEtValeur(TypeMotDePasseOffusque::Create("JETON-A")), 0);
}

TEST(TypeLoginOffusque, ValeurPourRecherche) {
    // A login: Turkish i folded and lower-cased, accents kept; a password: unchanged.
    EXPECT_EQ(TypeLoginOffusque::Create("İSTANBUL Élève").ValeurPourRecherche(), "istanbul élève");
    EXPECT_EQ(TypeMotDePasseOffusque::Create("İSTANBUL Élève").ValeurPourRecherche(), "İSTANBUL Élève");
    // Even a mode that ignores accents keeps them here.
    TypeLoginOffusque l = TypeLoginOffusque::CreateHexa(TypeLoginOffusque::Create("Élève").EnHexa());
    l.ModeComparaison = TCompareOptions{coIgnoreCase, coIgnoreNonSpace};
    EXPECT_EQ(l.ValeurPourRecherche(), "élève");
}

TEST(TypeLoginOffusque, LecturesConcurrentes) {
    const TypeLoginOffusque l = TypeLoginOffusque::Create("Partage");
    std::vector<std::thread> threads;
    std::atomic<int> echecs{0};
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 200; ++i) {
                const TypeLoginOffusque copie = l;
                if (!copie.MemeValeurQue(TypeLoginOffusque::Create("PARTAGE")) ||
                    copie.ValeurEnClair() != "Partage")
                    ++echecs;
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(echecs.load(), 0);
}
