#include "CommunProduits/base/ValeursSimples.h"

#include "CommunProduits/base/Exceptions.h"
#include "CommunProduits/base/ParametresFormat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace qv;

namespace {

TEST(ValeursSimples, DoubleEnEntier) {
    struct TCas {
        double Valeur;
        TRoundingMode Mode;
        int32_t Attendu;
    };
    const TCas cas[] = {
        {2.5, rmNearest, 3},
        {-2.5, rmNearest, -2},
        {0.49, rmNearest, 0},
        {-0.5, rmNearest, 0},
        {2.9999999999999, rmDown, 3}, // within the margin
        {2.99, rmDown, 2},
        {-2.5, rmDown, -3},
        {2.01, rmUp, 3},
        {2.0000000000001, rmUp, 2}, // within the margin
        {-2.7, rmUp, -2},
        {2.7, rmTruncate, 2},
        {-2.7, rmTruncate, -2},
        {-2.9999999999999, rmTruncate, -3},
        {2147483647.0, rmUp, 2147483647},
        {2147483646.6, rmNearest, 2147483647},
        {-2147483647.0, rmDown, -2147483647},
        {-2147483647.2, rmTruncate, -2147483647}, // below the bound: never -2147483648
        {-2147483648.0, rmDown, -2147483647},
        {std::numeric_limits<double>::infinity(), rmDown, 2147483647},
        {-std::numeric_limits<double>::infinity(), rmUp, -2147483647},
    };
    for (const auto& c : cas)
        EXPECT_EQ(TMethodesMathematique::DoubleEnEntier(c.Valeur, c.Mode), c.Attendu)
            << c.Valeur << " " << c.Mode;
    for (TRoundingMode m : {rmNearest, rmDown, rmUp, rmTruncate}) {
        EXPECT_EQ(TMethodesMathematique::DoubleEnEntier(1e10, m), 2147483647);
        EXPECT_EQ(TMethodesMathematique::DoubleEnEntier(-1e10, m), -2147483647);
    }
    EXPECT_THROW(TMethodesMathematique::DoubleEnEntier(std::nan(""), rmNearest), EArgumentException);
}

TEST(ValeursSimples, Arrondis) {
    EXPECT_DOUBLE_EQ(ArrondirAuPas(7.3, 0.5, rmNearest), 7.5);
    EXPECT_DOUBLE_EQ(ArrondirAuPas(7.3, 0.5, rmDown), 7.0);
    EXPECT_DOUBLE_EQ(ArrondirAuPas(-7.3, 0.5, rmUp), -7.0);
    EXPECT_DOUBLE_EQ(ArrondirALaFraction(1.239, 100, rmDown), 1.23);
    EXPECT_DOUBLE_EQ(ArrondirALaFraction(1.235, 100, rmNearest), 1.24);
    EXPECT_DOUBLE_EQ(ArrondirALaFraction(1.001, 4, rmUp), 1.25);
    EXPECT_THROW(ArrondirAuPas(1, 0, rmNearest), EArgumentException);
    EXPECT_THROW(ArrondirAuPas(1, std::nan(""), rmNearest), EArgumentException);
    EXPECT_THROW(ArrondirALaFraction(1, 0, rmNearest), EArgumentException);
}

TEST(ValeursSimples, SommesDeControle) {
    const std::string texte = "123456789";
    EXPECT_EQ(TMethodesMathematique::Crc16(texte.data(), texte.size()), 0xBB3D);
    EXPECT_EQ(TMethodesMathematique::Crc16(texte.data(), 0), 0);

    EXPECT_EQ(TMethodesMathematique::Crc32(texte.data(), texte.size(), 0), 0xCBF43926u);
    // Continued from a first part.
    const uint32_t debut = TMethodesMathematique::Crc32(texte.data(), 4, 0);
    const std::vector<uint8_t> suite(texte.begin() + 4, texte.end());
    EXPECT_EQ(TMethodesMathematique::Crc32(suite, debut), 0xCBF43926u);

    // Over the UTF-16LE units, register from 0 and no final XOR.
    EXPECT_EQ(TMethodesMathematique::Crc32_Old("123456789"), 0xC58B273Au);
    EXPECT_EQ(TMethodesMathematique::Crc32_Old("é"), 0x8FBC48A5u);
    EXPECT_EQ(TMethodesMathematique::Crc32_Old(""), 0u);
}

TEST(ValeursSimples, CompterElements) {
    const uint8_t ensemble[] = {0xFF, 0x01, 0x80, 0x00, 0x0F};
    EXPECT_EQ(TMethodesMathematique::CompterElements(ensemble, 5), 14);
    EXPECT_EQ(TMethodesMathematique::CompterElements(ensemble, 2), 9);
    EXPECT_EQ(TMethodesMathematique::CompterElements(ensemble, 0), 0);
}

TEST(ValeursSimples, Numerotation) {
    struct TCas {
        int32_t Valeur;
        TypeNumerotation Format;
        const char* Attendu;
    };
    const TCas cas[] = {
        {7, n123, "7"},
        {-5, n123, "-5"},
        {0, nABC, ""},
        {1, nABC, "A"},
        {25, nABC, "Y"},
        {26, nABC, "Z"},
        {27, nABC, "AA"},
        {28, nABC, "AB"},
        {52, nABC, "AZ"},
        {53, nABC, "BA"},
        {702, nABC, "ZZ"},
        {703, nABC, "AAA"},
        {65536, nABC, ""},  // low 16 bits: 0
        {65537, nABC, "A"}, // low 16 bits: 1
        {0, NRoman, ""},
        {-4, NRoman, ""},
        {4, NRoman, "IV"},
        {9, NRoman, "IX"},
        {14, NRoman, "XIV"},
        {49, NRoman, "XLIX"},
        {444, NRoman, "CDXLIV"},
        {999, NRoman, "CMXCIX"},
        {1000, NRoman, ""},
        {1994, NRoman, "XCIV"}, // thousands left out
        {3888, NRoman, "LXXXVIII"},
    };
    for (const auto& c : cas)
        EXPECT_EQ(TNumerotation::IntToTypeNumerotation(c.Valeur, c.Format), c.Attendu) << c.Valeur;
}

TEST(ValeursSimples, Telephone) {
    // Digits only; the number keeps its last 12 digits.
    TypeTelephone t("+33", "01 23 45 67 89 01 23");
    EXPECT_EQ(t.GetIndicatif(), "33");
    EXPECT_EQ(t.GetNumero(), "234567890123");
    EXPECT_TRUE(t.EstComplet());
    EXPECT_EQ(t.NumeroFormate(), "23 45 67 89 01 23");

    struct TCas {
        const char* Indicatif;
        const char* Numero;
        const char* NumeroFormate;
        const char* IndicatifFormate;
        bool Complet;
    };
    const TCas cas[] = {
        {"33", "0612345678", "06 12 34 56 78", "(+  33)", true},
        {"1", "123", "1 23", "(+   1)", true},
        {"225", "0.7.1", "0 71", "(+ 225)", true},
        {"", "7", "7", "(+    )", false},
        {"44", "tél.", "", "(+  44)", false},
        {"1234", "12", "12", "(+ 1234)", true},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.Numero);
        TypeTelephone t(c.Indicatif, c.Numero);
        EXPECT_EQ(t.NumeroFormate(), c.NumeroFormate);
        EXPECT_EQ(t.IndicatifFormate(), c.IndicatifFormate);
        EXPECT_EQ(t.EstComplet(), c.Complet);
    }
}

TEST(ValeursSimples, CompleterIndicatif) {
    std::string message = "ancien";
    TypeTelephone t = TypeTelephone::CompleterIndicatif(TypeTelephone("", "0612"), "+33", message);
    EXPECT_EQ(t.GetIndicatif(), "33");
    EXPECT_EQ(t.GetNumero(), "0612");
    EXPECT_EQ(message, "L'indicatif téléphonique ne peut pas être vide.\r\nL'indicatif par défaut (+33) sera "
                       "utilisé.");
    EXPECT_EQ(TypeTelephone::CompleterIndicatif(TypeTelephone("", "0612"), "+33"), t);

    // A code already there, or no number: unchanged and no message.
    for (const TypeTelephone& inchange : {TypeTelephone("44", "0612"), TypeTelephone("", "")}) {
        message = "ancien";
        EXPECT_EQ(TypeTelephone::CompleterIndicatif(inchange, "33", message), inchange);
        EXPECT_EQ(message, "");
    }
}

TEST(ValeursSimples, NumeroPourSMS) {
    struct TCas {
        const char* Indicatif;
        const char* Numero;
        const char* Attendu;
    };
    const TCas cas[] = {
        {"33", "0612345678", "+33612345678"},
        {"0033", "0612345678", "0033612345678"},
        {"+33", "0612345678", "+33612345678"},
        {"225", "0712345678", "+2250712345678"},
        {"", "0612345678", "0612345678"},
        {"33", "612345678", "+33612345678"},
        {"33", " 612345678 ", "+33612345678"},        // trimmed
        {"33", "06 12 34 56 78", "+336 12 34 56 78"}, // separators stay
        {"33", "pas de numéro", "pas de numéro"},     // not complete
    };
    for (const auto& c : cas)
        EXPECT_EQ(TypeTelephone::NumeroTelephoneFormatePourSMS(c.Indicatif, c.Numero), c.Attendu)
            << c.Indicatif << " " << c.Numero;
}

std::string Composer(const TypeChaineComposee& AModele, std::initializer_list<const char*> AFragments) {
    TypeChaineComposee c = AModele;
    for (const char* f : AFragments)
        c.AjouterFragment(f);
    EXPECT_EQ(c.NombreDeFragments(), AFragments.size());
    return c.EnChaine();
}

TEST(ValeursSimples, ChaineComposee) {
    const TypeChaineComposee simple("$1", "$1 et $2", "$1, $2 et $3");
    EXPECT_EQ(Composer(simple, {}), "");
    EXPECT_EQ(Composer(simple, {"a"}), "a");
    EXPECT_EQ(Composer(simple, {"a", "b"}), "a et b");
    EXPECT_EQ(Composer(simple, {"a", "b", "c"}), "a, b et c");
    EXPECT_EQ(Composer(simple, {"a", "b", "c", "d"}), "a, b, c et d");
    EXPECT_EQ(Composer(simple, {"a", "b", "c", "d", "e"}), "a, b, c, d et e");

    // Each count uses its own format's prefix and suffix.
    const TypeChaineComposee cadre("[$1]", "<$1|$2>", "($1;$2/$3)");
    EXPECT_EQ(Composer(cadre, {"a"}), "[a]");
    EXPECT_EQ(Composer(cadre, {"a", "b"}), "<a|b>");
    EXPECT_EQ(Composer(cadre, {"a", "b", "c", "d"}), "(a;b;c/d)");
}

TEST(ValeursSimples, FormatsDeChaineComposeeRefuses) {
    struct TCas {
        const char* Un;
        const char* Deux;
        const char* Trois;
        const char* Fautif;
    };
    const TCas cas[] = {
        {"$2", "$1 et $2", "$1, $2 et $3", "$2"}, {"$1", "$2 et $1", "$1, $2 et $3", "$2 et $1"},
        {"$1", "$1 et", "$1, $2 et $3", "$1 et"}, {"$1", "$1 et $2", "$1, $3 et $2", "$1, $3 et $2"},
        {"$1", "$1 et $2", "$1, $2", "$1, $2"},
    };
    for (const auto& c : cas) {
        try {
            TypeChaineComposee(c.Un, c.Deux, c.Trois);
            ADD_FAILURE() << c.Fautif;
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), std::string("Erreur de format de chaine composée \"") + c.Fautif + "\"");
        }
    }
}

TEST(ValeursSimples, Textes) {
    EXPECT_EQ(BooleenEnOuiNon(true), "Oui");
    EXPECT_EQ(BooleenEnOuiNon(false), "Non");
    EXPECT_EQ(LibelleAvecDeuxPoints("Nom"), "Nom :");
    EXPECT_EQ(LibelleAvecDeuxPoints("100 %"), "100 % :");
}

TEST(ValeursSimples, SeparateurDeMilliers) {
    struct TCas {
        int64_t Valeur;
        const char* Attendu;
    };
    const TCas cas[] = {
        {0, "0"},
        {999, "999"},
        {1000, "1 000"},
        {-999, "-999"},
        {-1234567, "-1 234 567"},
        {std::numeric_limits<int64_t>::max(), "9 223 372 036 854 775 807"},
        {std::numeric_limits<int64_t>::min(), "-9 223 372 036 854 775 808"},
    };
    for (const auto& c : cas)
        EXPECT_EQ(EntierEnChaineAvecSeparateurMilliers(c.Valeur, " "), c.Attendu);
    EXPECT_EQ(EntierEnChaineAvecSeparateurMilliers(1234567, "\u202F"), "1\u202F234\u202F567");

    // The process's separator.
    const std::string avant = ParametresFormat().SeparateurMilliers;
    ParametresFormat().SeparateurMilliers = ".";
    EXPECT_EQ(EntierEnChaineAvecSeparateurMilliers(-1234567), "-1.234.567");
    ParametresFormat().SeparateurMilliers = avant;
}

} // namespace
