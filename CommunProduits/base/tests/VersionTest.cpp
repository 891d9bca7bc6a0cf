#include "CommunProduits/base/Version.h"
#include "CommunProduits/base/Exceptions.h"
#include "CommunProduits/base/FormateurBinaire.h"
#include "CommunProduits/base/VersionConstruction.h"
#include "platform/xml/Xml.h"

#include <gtest/gtest.h>

#include <string>

using namespace qv;

namespace {

std::string Texte(const TypeVersion& AVersion) {
    return "{" + AVersion.EnChaine(",", 0) + "}";
}

} // namespace

TEST(Version, Comparaison) {
    struct Cas {
        TypeVersion gauche, droite;
        int32_t attendu;
    } cas[] = {
        {{5, 2}, {5, 2, 0}, -1}, // a shorter list equal to the start of a longer one is smaller
        {{5, 10}, {5, 9}, 1},    // numbers, not text
        {{4294967295u}, {1}, 1}, // unsigned: no wrap
        {{1, 4294967295u}, {1, 2147483648u}, 1},
        {{1, 2, 3}, {1, 3}, -1},
        {{2}, {1, 9, 9}, 1},
        {{}, {0}, -1},
        {{}, {}, 0},
        {{5, 2, 0, 14}, {5, 2, 0, 14}, 0},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(Texte(c.gauche) + " " + Texte(c.droite));
        EXPECT_EQ(TypeVersion::Comparer(c.gauche, c.droite), c.attendu);
        EXPECT_EQ(TypeVersion::Comparer(c.droite, c.gauche), -c.attendu);
        EXPECT_EQ(c.gauche == c.droite, c.attendu == 0);
        EXPECT_EQ(c.gauche != c.droite, c.attendu != 0);
        EXPECT_EQ(c.gauche < c.droite, c.attendu < 0);
        EXPECT_EQ(c.gauche <= c.droite, c.attendu <= 0);
        EXPECT_EQ(c.gauche > c.droite, c.attendu > 0);
        EXPECT_EQ(c.gauche >= c.droite, c.attendu >= 0);
        EXPECT_EQ(TComparerVersion::ComparerVersion(&c.gauche, &c.droite), c.attendu);
    }

    TRef<IComparateurNonType> comparateur = TComparerVersion::GetComparateur();
    static_assert(ClasseComparerDecl<TComparerVersion>);
    TypeVersion a{5, 2}, b{5, 2, 0};
    EXPECT_EQ(comparateur->Comparer(&a, &b), -1);
    EXPECT_EQ(comparateur->Comparer(&b, &a), 1);

    a.EnleverZerosALaFin();
    b.EnleverZerosALaFin();
    EXPECT_EQ(a, b);
}

TEST(Version, EnleverZerosALaFin) {
    struct Cas {
        TypeVersion avant, apres;
    } cas[] = {
        {{5, 2, 0, 0}, {5, 2}},
        {{0, 0}, {}},
        {{5, 0, 2}, {5, 0, 2}},
        {{}, {}},
    };
    for (Cas c : cas) {
        c.avant.EnleverZerosALaFin();
        EXPECT_EQ(c.avant.Numeros, c.apres.Numeros);
    }
}

TEST(Version, LectureDuTexte) {
    struct Cas {
        const char* texte;
        bool reussi;
        std::vector<uint32_t> numeros;
    } cas[] = {
        {"5.2.0.14", true, {5, 2, 0, 14}},
        {"v5-2 build 7", true, {5, 2, 7}},
        {"", true, {}},
        {"abc", true, {}},
        {"..3..4..", true, {3, 4}},
        {"007.08", true, {7, 8}},
        {"1.123456789", true, {1, 123456789}},
        {"999999999", true, {999999999}},
        {"1.1234567890", false, {}},
        {"4294967295", false, {}},
        {"1.2.0000000000", false, {}},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.texte);
        TypeVersion v{9, 9};
        EXPECT_EQ(TypeVersion::TryDepuisChaine(c.texte, v), c.reussi);
        EXPECT_EQ(v.Numeros, c.numeros);
        if (c.reussi) {
            EXPECT_EQ(TypeVersion::DepuisChaine(c.texte).Numeros, c.numeros);
        }
    }
    try {
        TypeVersion::DepuisChaine("1.1234567890");
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Numéros de version invalides.");
    }
}

TEST(Version, EnChaine) {
    const TypeVersion v{5, 2, 0, 14};
    EXPECT_EQ(v.EnChaine(".", 0), "5.2.0.14");
    EXPECT_EQ(v.EnChaine(".", 1), "2.0.14");
    EXPECT_EQ(v.EnChaine("-", 0), "5-2-0-14");
    EXPECT_EQ(v.EnChaine(".", 3), "14");
    EXPECT_EQ(v.EnChaine(".", 4), "");
    EXPECT_EQ(v.EnChaine(".", 9), "");
    EXPECT_EQ((TypeVersion{4294967295u, 0}).EnChaine(".", 0), "4294967295.0");
    EXPECT_EQ(TypeVersion().EnChaine(".", 0), "");
}

// The byte form travels to the update service: both layouts pinned.
TEST(Version, FormeOctets) {
    struct Cas {
        TypeVersion version;
        std::vector<uint8_t> octets;
    } cas[] = {
        {{}, {}},
        {{1, 2, 3}, {1, 2, 3}},
        {{254, 255}, {254, 255}},
        {{0}, {0}},
        {{255, 0}, {255, 0, 0, 0, 255, 0, 0, 0, 0}},
        {{1, 256}, {255, 0, 0, 0, 1, 0, 0, 1, 0}},
        {{0x01020304u}, {255, 1, 2, 3, 4}},
        {{4294967295u, 7}, {255, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 7}},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(Texte(c.version));
        EXPECT_EQ(c.version.EnOctets(), c.octets);
        EXPECT_EQ(TypeVersion::DepuisOctets(c.octets).Numeros, c.version.Numeros);
    }
}

TEST(Version, LectureOctetsInvalides) {
    for (std::vector<uint8_t> octets :
         {std::vector<uint8_t>{255, 0, 0, 1}, std::vector<uint8_t>{255, 0, 0, 0, 1, 2},
          std::vector<uint8_t>{255, 1}}) {
        try {
            TypeVersion::DepuisOctets(octets);
            ADD_FAILURE() << "no exception for " << octets.size() << " bytes";
        } catch (const Exception& e) {
            EXPECT_STREQ(e.what(), "Numéros de version invalides.");
        }
    }
    // The marker alone holds no number.
    EXPECT_TRUE(TypeVersion::DepuisOctets(std::vector<uint8_t>{255}).Numeros.empty());
}

TEST(Version, CreationAvecNombreDeNumeros) {
    struct Cas {
        TypeVersion source;
        int32_t nombre;
        bool agrandir;
        TypeVersion attendu;
    } cas[] = {
        {{5, 2}, 4, true, {5, 2, 0, 0}},  {{5, 2}, 4, false, {5, 2}}, {{5, 2, 0, 14}, 2, false, {5, 2}},
        {{5, 2, 0, 14}, 2, true, {5, 2}}, {{5, 2}, 0, true, {}},      {{5, 2}, -3, true, {}},
        {{}, 3, true, {0, 0, 0}},
    };
    for (const Cas& c : cas) {
        TypeVersion v(c.source, c.nombre, c.agrandir);
        EXPECT_EQ(v.Numeros, c.attendu.Numeros) << Texte(c.source) << " " << c.nombre;
    }
}

TEST(Version, NumerosEtVersionPrincipale) {
    const TypeVersion v{5, 768, 3};
    EXPECT_EQ(v.VersionMajeure(), 5u);
    EXPECT_EQ(TypeVersion().VersionMajeure(), 0u);
    EXPECT_EQ(v.GetNumeroOuZero(1), 768u);
    EXPECT_EQ(v.GetNumeroOuZero(3), 0u);
    EXPECT_EQ(v.GetNumeroOuZero(-1), 0u);

    struct Cas {
        TypeVersion version, principale;
    } cas[] = {
        {{5, 768, 3}, {5, 3}}, {{}, {0, 0}}, {{5}, {5, 0}}, {{5, 0x1FF, 9, 9}, {5, 1}}, {{5, 255}, {5, 0}},
    };
    for (const Cas& c : cas)
        EXPECT_EQ(VersionPrincipale(c.version).Numeros, c.principale.Numeros) << Texte(c.version);

    EXPECT_TRUE(EstQuatriemeNumeroEleve({1, 2, 3, 128}));
    EXPECT_TRUE(EstQuatriemeNumeroEleve({1, 2, 3, 4294967295u}));
    EXPECT_FALSE(EstQuatriemeNumeroEleve({1, 2, 3, 127}));
    EXPECT_FALSE(EstQuatriemeNumeroEleve({1, 2, 128}));
    EXPECT_FALSE(EstQuatriemeNumeroEleve({1, 2, 3, 200, 0}));
}

// The count as an Integer, then each number as a Cardinal: the form stored in base files.
TEST(Version, FormeFormateur) {
    TFluxMemoire flux;
    {
        TBinaryFormatter f(TEncodage::UTF8(), &flux);
        TypeVersion{5, 2, 0, 4294967295u}.Serialiser(f);
        TypeVersion().Serialiser(f);
    }
    const std::vector<uint8_t> attendu = {4, 0, 0, 0, 5,    0,    0,    0,    2, 0, 0, 0,
                                          0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0};
    EXPECT_EQ(flux.Copier(), attendu);

    flux.SetPosition(0);
    TBinaryFormatter f(TEncodage::UTF8(), &flux);
    TypeVersion v{9};
    v.Deserialiser(f);
    EXPECT_EQ(v.Numeros, (std::vector<uint32_t>{5, 2, 0, 4294967295u}));
    v.Deserialiser(f);
    EXPECT_TRUE(v.Numeros.empty());
}

TEST(Version, FormeFormateurInvalide) {
    struct Cas {
        const char* nom;
        std::vector<uint8_t> octets;
    } cas[] = {
        {"compte négatif", {0xFF, 0xFF, 0xFF, 0xFF}},
        {"compte au-delà du flux", {0xFF, 0xFF, 0xFF, 0x7F, 1, 0, 0, 0}},
        {"numéro tronqué", {2, 0, 0, 0, 1, 0, 0, 0, 2, 0}},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        TFluxMemoire flux(c.octets);
        TBinaryFormatter f(TEncodage::UTF8(), &flux);
        TypeVersion v{7, 7};
        EXPECT_THROW(v.Deserialiser(f), Exception);
        EXPECT_EQ(v.Numeros, (std::vector<uint32_t>{7, 7})); // left as it was
    }
}

TEST(Version, FormeXml) {
    plateforme::TDocumentXml d;
    ASSERT_TRUE(
        d.Charger(std::string_view("<Racine><TypeVersion><Numero>9</Numero></TypeVersion><Autre/></Racine>"))
            .Reussi);
    plateforme::TNoeudXml e = TypeVersion{5, 2, 0, 4294967295u}.SerialiserDansXml(d.Racine());
    EXPECT_EQ(e.Nom(), "TypeVersion");
    EXPECT_TRUE(e.Parent() == d.Racine());
    // The previous version is replaced, not kept beside the new one.
    EXPECT_EQ(d.Enregistrer(),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Racine><Autre/><TypeVersion><Numero>5</Numero>"
              "<Numero>2</Numero><Numero>0</Numero><Numero>4294967295</Numero></TypeVersion></Racine>\n");

    TypeVersion lu{1};
    lu.DeserialiserDepuisXml(d.Racine());
    EXPECT_EQ(lu.Numeros, (std::vector<uint32_t>{5, 2, 0, 4294967295u}));

    TypeVersion().SerialiserDansXml(d.Racine());
    EXPECT_EQ(d.Enregistrer(),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Racine><Autre/><TypeVersion/></Racine>\n");
    lu.DeserialiserDepuisXml(d.Racine());
    EXPECT_TRUE(lu.Numeros.empty());
}

TEST(Version, LectureXml) {
    struct Cas {
        const char* xml;
        std::vector<uint32_t> attendu;
    } cas[] = {
        {"<R/>", {}},
        {"<R><TypeVersion/></R>", {}},
        // Only the first version counts; elements other than "Numero" are not numbers.
        {"<R><TypeVersion><Numero>3</Numero><Autre>8</Autre><Numero> 14</Numero></TypeVersion>"
         "<TypeVersion><Numero>6</Numero></TypeVersion></R>",
         {3, 14}},
        // An empty "Numero" brings no number; each text inside one is a number.
        {"<R><TypeVersion><Numero/><Numero>1<!---->2</Numero><Numero><![CDATA[7]]></Numero></TypeVersion></"
         "R>",
         {1, 2, 7}},
        // A version deeper down is not the node's own.
        {"<R><X><TypeVersion><Numero>4</Numero></TypeVersion></X></R>", {}},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.xml);
        plateforme::TDocumentXml d;
        ASSERT_TRUE(d.Charger(std::string_view(c.xml)).Reussi);
        TypeVersion v{9, 9};
        v.DeserialiserDepuisXml(d.Racine());
        EXPECT_EQ(v.Numeros, c.attendu);
    }
}

TEST(Version, LectureXmlInvalide) {
    for (const char* texte : {"abc", "-1", "4294967296", "1.5", "12 "}) {
        SCOPED_TRACE(texte);
        plateforme::TDocumentXml d;
        ASSERT_TRUE(d.Charger("<R><TypeVersion><Numero>1</Numero><Numero>" + std::string(texte) +
                              "</Numero></TypeVersion></R>")
                        .Reussi);
        TypeVersion v{7, 7};
        try {
            v.DeserialiserDepuisXml(d.Racine());
            ADD_FAILURE() << "pas d'exception";
        } catch (const EConvertError& e) {
            EXPECT_STREQ(e.what(),
                         ("'" + std::string(texte) + "' n'est pas une valeur entière valide").c_str());
        }
        EXPECT_EQ(v.Numeros, (std::vector<uint32_t>{7, 7})); // left as it was
    }
}

TEST(Version, Executable) {
    TypeVersion v = VersionExecutable();
    ASSERT_FALSE(v.Numeros.empty());
    EXPECT_NE(v.Numeros.back(), 0u);
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_EQ(v.GetNumeroOuZero(i), CVersionConstruction[i]);
    EXPECT_EQ(VersionExecutable(), v);
    EXPECT_EQ(PlateformeExecutable(), win64);
    EXPECT_EQ(PlateformeMiseAJour(), win64);
}
