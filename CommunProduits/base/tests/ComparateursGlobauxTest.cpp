#include "CommunProduits/base/ComparateursGlobaux.h"

#include "CommunProduits/base/Domaine.h"
#include "CommunProduits/base/FormateurBinaire.h"
#include "CommunProduits/base/Guid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <optional>

using namespace qv;

namespace {

enum TypeEnumUnOctet : uint8_t { euA, euB = 200 };
enum TypeEnumDeuxOctets : uint16_t { edA, edB = 0x1234 };
enum TypeEnumQuatreOctets : uint32_t { eqA, eqB = 7 };

// A type that names its own comparer, whose declaration answers none and counts how often it is asked.
struct TypeEssaiSansComparateur {
    int32_t Valeur;
};
class TComparerEssaiCompte : public TComparerDecl {
public:
    static inline int Appels = 0;
    static TRef<IComparateurNonType> GetComparateur() {
        ++Appels;
        return {};
    }
};

// A type whose text form reads back.
struct TypeEssaiTexte {
    int32_t Valeur;
};
class TStringReprEssai : public TStringReprDecl {
public:
    static std::string ToStringRepr(const void* AContenu) {
        return std::to_string(static_cast<const TypeEssaiTexte*>(AContenu)->Valeur);
    }
    static bool FromStrinRepr(void* AContenu, const std::string& ARepr) {
        static_cast<TypeEssaiTexte*>(AContenu)->Valeur = std::stoi(ARepr);
        return true;
    }
};

struct TypeEssaiEnregistrement {
    int32_t A;
    int32_t B;
};

} // namespace

namespace qv {
template <> struct DefaultComparer<TypeEssaiSansComparateur> { using Classe = TComparerEssaiCompte; };
template <> struct DefaultStringRepr<TypeEssaiTexte> { using Classe = TStringReprEssai; };
} // namespace qv

namespace {

std::vector<uint8_t> Ecrire(TSerialiseur_ ASerialiseur, void* AValeur) {
    TFluxMemoire flux;
    TBinaryFormatter f(TEncodage::UTF8(), &flux);
    ASerialiseur(mSerialise, AValeur, f);
    return flux.Copier();
}

void Lire(TSerialiseur_ ASerialiseur, void* AValeur, std::vector<uint8_t> AOctets) {
    TFluxMemoire flux(std::move(AOctets));
    TBinaryFormatter f(TEncodage::UTF8(), &flux);
    ASerialiseur(mDeserialise, AValeur, f);
    EXPECT_EQ(flux.GetPosition(), flux.GetTaille());
}

struct TCasType {
    std::string Nom;
    std::function<void()> Verifier;
};

// What the catalogues answer for T: the order of A and B (none: no comparer), the bytes of A on a
// binary stream (none: no serialiser), read back over B.
template <class T>
TCasType Cas(std::string ANom, T A, T B, std::optional<int32_t> AOrdre,
             std::optional<std::vector<uint8_t>> AOctets, const TInfoTypeChamp* AType = &InfoTypeChamp<T>()) {
    return {ANom, [=]() mutable {
                TRef<IComparateurNonType> c = TInfosGlobalesComparateurs::GetComparateur(AType, sizeof(T));
                if (!AOrdre) {
                    EXPECT_FALSE(c);
                } else {
                    ASSERT_TRUE(c);
                    EXPECT_EQ(c->Comparer(&A, &B), *AOrdre);
                    EXPECT_EQ(c->Comparer(&B, &A), -*AOrdre);
                    EXPECT_EQ(c->Comparer(&A, &A), 0);
                }
                TSerialiseur_ s = TInfosGlobalesSerialiseurs::GetSerialiseur(AType, sizeof(T));
                if (!AOctets) {
                    EXPECT_EQ(s, nullptr);
                } else {
                    ASSERT_NE(s, nullptr);
                    EXPECT_EQ(Ecrire(s, &A), *AOctets);
                    T lu = B;
                    Lire(s, &lu, *AOctets);
                    // Reals by their bits: NaNs must come back as written.
                    if constexpr (std::is_floating_point_v<T> || !std::equality_comparable<T>)
                        EXPECT_EQ(std::memcmp(&lu, &A, sizeof(T)), 0);
                    else
                        EXPECT_TRUE(lu == A);
                }
                EXPECT_EQ(TInfosGlobalesStringRepr::GetStringRepr(AType, sizeof(T)), nullptr);
            }};
}

std::vector<uint8_t> Bytes(std::initializer_list<int> AOctets) {
    std::vector<uint8_t> r;
    for (int o : AOctets)
        r.push_back(static_cast<uint8_t>(o));
    return r;
}

// Each case tells the answer it expects from one that a wrong width, sign or kind would give.
TEST(ComparateursGlobaux, CatalogueParType) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    TGuid g1, g2;
    g1.D1 = 0x00000100; // memory order: 00 01 00 00
    g2.D1 = 0x00000001; // memory order: 01 00 00 00
    TypeEssaiEnregistrement objets[2] = {};
    TypeEssaiEnregistrement* p0 = &objets[0];
    TypeEssaiEnregistrement* p1 = &objets[1];

    const std::vector<TCasType> cas = {
        // Registered: Cardinal is unsigned, where the kind (4-byte integer) would say Integer.
        Cas<uint32_t>("Cardinal", 1, 0xFFFFFFFFu, -1, Bytes({1, 0, 0, 0})),
        Cas<int32_t>("Integer", -1, 1, -1, Bytes({0xFF, 0xFF, 0xFF, 0xFF})),
        Cas<uint16_t>("Word", 1, 0xFFFF, -1, Bytes({1, 0})),
        Cas<char16_t>("Char", u'a', u'\xFFFF', -1, Bytes({0x61, 0})),
        Cas<char>("AnsiChar", 'a', '\xE9', -1, Bytes({0x61, 0})),
        Cas<bool>("Boolean", false, true, -1, Bytes({0})),
        // Int64 has a comparer but no serialiser.
        Cas<int64_t>("Int64", -1, int64_t{1} << 40, -1, std::nullopt),
        // Double in the total order, NaNs included; the date-time in numeric order, a NaN equal to all.
        Cas<double>("Double", -inf, nan, -1, Bytes({0, 0, 0, 0, 0, 0, 0xF0, 0xFF})),
        Cas<double>("Double -0", -0.0, 1.0, -1, Bytes({0, 0, 0, 0, 0, 0, 0, 0x80})),
        Cas<double>("TDateTime", nan, 1.0, 0, Bytes({0, 0, 0, 0, 0, 0, 0xF8, 0x7F}),
                    &InfoTypeChampDateTime()),
        Cas<double>("TDateTime ordonné", 2.5, 3.0, -1, Bytes({0, 0, 0, 0, 0, 0, 0x04, 0x40}),
                    &InfoTypeChampDateTime()),
        // TGUID by bytes in memory order, not by its first number; no serialiser.
        Cas<TGuid>("TGUID", g2, g1, 1, std::nullopt),
        Cas<std::string>("string", "abc", "abd", -1, Bytes({3, 0, 0, 0, 'a', 'b', 'c'})),
        // Kinds: narrow integers keep their sign and travel as a 32-bit Integer.
        Cas<int8_t>("ShortInt", -1, 1, -1, Bytes({0xFF, 0xFF, 0xFF, 0xFF})),
        Cas<uint8_t>("Byte", 1, 200, -1, Bytes({1, 0, 0, 0})),
        Cas<uint8_t>("Byte haut", 200, 1, 1, Bytes({200, 0, 0, 0})),
        Cas<int16_t>("SmallInt", -2, 1, -1, Bytes({0xFE, 0xFF, 0xFF, 0xFF})),
        Cas<float>("Single", -1.5f, 2.0f, -1, Bytes({0, 0, 0, 0, 0, 0, 0xF8, 0xBF})),
        Cas<TypeEnumUnOctet>("énumération 1 octet", euA, euB, -1, std::nullopt),
        Cas<TypeEnumDeuxOctets>("énumération 2 octets", edA, edB, -1, std::nullopt),
        Cas<TypeEnumQuatreOctets>("énumération 4 octets", eqA, eqB, std::nullopt, std::nullopt),
        Cas<TypeEssaiEnregistrement*>("objet", p0, p1, -1, std::nullopt),
        Cas<uint64_t>("UInt64", 1, 2, std::nullopt, std::nullopt),
        Cas<TypeEssaiEnregistrement>("enregistrement", {1, 2}, {3, 4}, std::nullopt, std::nullopt),
        Cas<std::vector<uint8_t>>("tableau d'octets", {1}, {2}, std::nullopt, std::nullopt),
        Cas<TClasse>("référence de classe", nullptr, nullptr, std::nullopt, std::nullopt),
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.Nom);
        c.Verifier();
    }
}

TEST(ComparateursGlobaux, ComparerTexteIgnoreLaCasse) {
    TRef<IComparateurNonType> c = ComparateurGlobal<std::string>();
    ASSERT_TRUE(c);
    const std::string a = "abc", b = "ABC", d = "abd";
    EXPECT_EQ(c->Comparer(&a, &b), 0);
    EXPECT_EQ(c->Comparer(&b, &d), -1);
}

// A type's own declarations come before its kind: a week set (8 bytes) is neither compared as a
// set of 8 bytes nor left without serialiser, and has a text form that does not read back.
TEST(ComparateursGlobaux, AttributsDuType) {
    TypeDomaine a = TypeDomaine::FromArray({62}), b = TypeDomaine::FromArray({1, 2});
    TRef<IComparateurNonType> c = ComparateurGlobal<TypeDomaine>();
    ASSERT_TRUE(c);
    EXPECT_EQ(c->Comparer(&a, &b), TypeDomaine::Comparer(a, b));
    EXPECT_NE(c->Comparer(&a, &b), 0);

    EXPECT_EQ(SerialiseurGlobal<TypeDomaine>(), &TSerializerDomaine::SerialiserDomaine);

    const TClasseStringRepr* repr = StringReprGlobale<TypeDomaine>();
    ASSERT_EQ(repr, &ClasseStringRepr<TStringReprDomaine>());
    EXPECT_EQ(repr->ToStringRepr(&b), "[1..2]");
    TypeDomaine lu = a;
    EXPECT_FALSE(repr->FromStrinRepr(&lu, "[1..2]"));
    EXPECT_EQ(lu, a);

    const TClasseStringRepr* essai = StringReprGlobale<TypeEssaiTexte>();
    ASSERT_TRUE(essai);
    TypeEssaiTexte t{42};
    EXPECT_EQ(essai->ToStringRepr(&t), "42");
    EXPECT_TRUE(essai->FromStrinRepr(&t, "-7"));
    EXPECT_EQ(t.Valeur, -7);
}

TEST(ComparateursGlobaux, ReponseVideCalculeeUneFois) {
    EXPECT_FALSE(ComparateurGlobal<TypeEssaiSansComparateur>());
    EXPECT_FALSE(ComparateurGlobal<TypeEssaiSansComparateur>());
    EXPECT_EQ(TComparerEssaiCompte::Appels, 1);
    // The empty answer is kept: the type can no longer be registered.
    EXPECT_THROW(TInfosGlobalesComparateurs::Ajouter(InfoTypeChamp<TypeEssaiSansComparateur>(),
                                                     Creer<TComparateurEnsemble>(4)),
                 EListError);
    EXPECT_FALSE(TInfosGlobalesComparateurs::GetComparateur(nullptr, 4));
    EXPECT_EQ(TInfosGlobalesSerialiseurs::GetSerialiseur(nullptr, 4), nullptr);
    EXPECT_EQ(TInfosGlobalesStringRepr::GetStringRepr(nullptr, 4), nullptr);
}

TEST(ComparateursGlobaux, Enregistrement) {
    // A registered type keeps its answer whatever its kind would give.
    static const TInfoTypeChamp type{TypeGenreTypeChamp::Entier, true, 4};
    TInfosGlobalesComparateurs::Ajouter(type, Creer<TComparateurEnsemble>(1));
    TInfosGlobalesSerialiseurs::Ajouter(type, &TBaseSerialiseur::SerialiserCardinal);
    TInfosGlobalesStringRepr::Ajouter(type, &ClasseStringRepr<TStringReprEssai>());
    const int32_t a = 0x0100, b = 0x0001;
    EXPECT_EQ(TInfosGlobalesComparateurs::GetComparateur(&type, 4)->Comparer(&a, &b), -1);
    EXPECT_EQ(TInfosGlobalesSerialiseurs::GetSerialiseur(&type, 4), &TBaseSerialiseur::SerialiserCardinal);
    EXPECT_EQ(TInfosGlobalesStringRepr::GetStringRepr(&type, 4), &ClasseStringRepr<TStringReprEssai>());

    try {
        TInfosGlobalesComparateurs::Ajouter(InfoTypeChamp<uint32_t>(), Creer<TComparateurEnsemble>(4));
        FAIL();
    } catch (const EListError& e) {
        EXPECT_STREQ(e.what(), "Doublons non autorisés");
    }
    EXPECT_THROW(TInfosGlobalesSerialiseurs::Ajouter(InfoTypeChamp<std::string>(), nullptr), EListError);
    EXPECT_THROW(TInfosGlobalesStringRepr::Ajouter(type, nullptr), EListError);
}

// Sets: one byte as a Byte, 2 and 4 to 9 bytes by their named functions, any other size by a
// comparer of exactly that many bytes.
TEST(ComparateursGlobaux, Ensembles) {
    static TInfoTypeChamp ensembles[12];
    const std::vector<std::pair<size_t, TypeFoncComparaisonNonType>> nommes = {
        {1, &TBaseComparer::ComparerByte},
        {2, &TBaseComparer::ComparerEnsembleDeuxOctets},
        {4, &TBaseComparer::ComparerEnsembleQuatreOctets},
        {5, &TBaseComparer::ComparerEnsembleCinqOctets},
        {6, &TBaseComparer::ComparerEnsembleSixOctets},
        {7, &TBaseComparer::ComparerEnsembleSeptOctets},
        {8, &TBaseComparer::ComparerEnsembleHuitOctets},
        {9, &TBaseComparer::ComparerEnsembleNeufOctets},
    };
    for (auto [taille, fonction] : nommes) {
        SCOPED_TRACE(taille);
        ensembles[taille].Genre = TypeGenreTypeChamp::Ensemble;
        TRef<IComparateurNonType> c = TInfosGlobalesComparateurs::GetComparateur(&ensembles[taille], taille);
        auto* f = dynamic_cast<TComparateurNonTypeFoncComparaison*>(c.Get());
        ASSERT_TRUE(f);
        EXPECT_EQ(f->Fonction(), fonction);
        // The last byte counts, the one after it does not.
        uint8_t a[12] = {}, b[12] = {};
        b[taille] = 1;
        EXPECT_EQ(c->Comparer(a, b), 0);
        b[taille - 1] = 1;
        EXPECT_EQ(c->Comparer(a, b), -1);
    }
    for (size_t taille : {size_t{3}, size_t{10}}) {
        SCOPED_TRACE(taille);
        ensembles[taille].Genre = TypeGenreTypeChamp::Ensemble;
        TRef<IComparateurNonType> c = TInfosGlobalesComparateurs::GetComparateur(&ensembles[taille], taille);
        auto* e = dynamic_cast<TComparateurEnsemble*>(c.Get());
        ASSERT_TRUE(e);
        EXPECT_EQ(e->Taille(), static_cast<int32_t>(taille));
        uint8_t a[12] = {}, b[12] = {};
        b[taille] = 1;
        EXPECT_EQ(c->Comparer(a, b), 0);
        // From the lowest address on: the first difference decides.
        a[taille - 1] = 1;
        b[0] = 1;
        EXPECT_EQ(c->Comparer(a, b), -1);
    }
    // The set template stores 3 significant bytes on 4.
    using TEnsembleTroisOctets = TEnsemble<uint8_t, 0, 23>;
    static_assert(sizeof(TEnsembleTroisOctets) == 4);
    TEnsembleTroisOctets x{1}, y{16};
    EXPECT_EQ(ComparateurGlobal<TEnsembleTroisOctets>()->Comparer(&x, &y), 1);
    EXPECT_EQ(SerialiseurGlobal<TEnsembleTroisOctets>(), nullptr);
}

TEST(ComparateursGlobaux, ComparerBlob) {
    struct TCas {
        std::vector<uint8_t> A, B;
        int32_t Attendu;
    };
    const TCas cas[] = {
        {{}, {}, 0},         {{1, 2}, {1}, 1}, // the longer is greater whatever the contents
        {{9}, {1, 0}, -1},                     // likewise
        {{1, 3}, {1, 2}, 1}, {{1, 2}, {1, 2}, 0}, {{0x80}, {0x7F}, 1}, // unsigned bytes
    };
    for (const auto& c : cas)
        EXPECT_EQ(TBaseComparer::ComparerBlob(&c.A, &c.B), c.Attendu);
}

TEST(ComparateursGlobaux, OrdreTotalDesDoubles) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<double> croissants = {-nan, -inf, -1.0, 0.0, 1e300, inf, nan};
    for (size_t i = 0; i < croissants.size(); ++i)
        for (size_t j = 0; j < croissants.size(); ++j)
            EXPECT_EQ(TBaseComparer::ComparerDouble(&croissants[i], &croissants[j]), (i > j) - (i < j))
                << i << " " << j;
    const double z = 0.0, mz = -0.0;
    EXPECT_EQ(TBaseComparer::ComparerDouble(&z, &mz), 0);
}

// A formatter that notes the UTC flag of date-times.
class TFormateurNotantUtc : public TBinaryFormatter {
public:
    using TBinaryFormatter::TBinaryFormatter;
    std::vector<bool> Drapeaux;
    void EcrireDateTime(double AValeur, bool AUtc) override {
        Drapeaux.push_back(AUtc);
        TBinaryFormatter::EcrireDateTime(AValeur, AUtc);
    }
    double LireDateTime(bool AUtc) override {
        Drapeaux.push_back(AUtc);
        return TBinaryFormatter::LireDateTime(AUtc);
    }
};

TEST(ComparateursGlobaux, DateHeureLocale) {
    TSerialiseur_ s = TInfosGlobalesSerialiseurs::GetSerialiseur(&InfoTypeChampDateTime(), sizeof(double));
    ASSERT_EQ(s, &TBaseSerialiseur::SerialiserTDateTime);
    TFluxMemoire flux;
    TFormateurNotantUtc f(TEncodage::UTF8(), &flux);
    double d = 45000.25;
    s(mSerialise, &d, f);
    flux.SetPosition(0);
    double lu = 0;
    s(mDeserialise, &lu, f);
    EXPECT_EQ(lu, d);
    EXPECT_EQ(f.Drapeaux, (std::vector<bool>{false, false}));
}

} // namespace
