#include "CommunProduits/base/Parametres.h"
#include "CommunProduits/base/FormateurBinaire.h"

#include "ObjetsTestSerialisation.h"

#include <gtest/gtest.h>

#include <functional>

using namespace qv;
using namespace qv::test_serial;

namespace {

// A second class carrying Booleans: declared after TParametreBooleen, it must not take the link
// of the BOOLEAN entry.
class TTestParametreBooleenBis final : public TParametre<TMethodesBooleen, IParametreBooleen> {
    QV_CLASSE_PARAMETRE(TTestParametreBooleenBis)
};

class Parametres : public ::testing::Test {
protected:
    void SetUp() override {
        DeclarerClassesSerialisation_Base();
        DeclarerClassesParametres_Base();
    }
};

std::vector<uint8_t> SerialiserTout(TCustomParametre& AParametre) {
    TFluxMemoire flux;
    TBinaryFormatter f(TEncodage::UTF8(), &flux);
    AParametre.SerialiserTout(f, TFSTout::Classe());
    return Octets(flux);
}

// Writes the parameter as an object (class name, then its whole state) and reads it back.
TRef<TCustomParametre> AllerRetour(TCustomParametre& AParametre, TypeClasseFormatSerialisation AFormat,
                                   std::vector<uint8_t>* AOctets = nullptr) {
    TFluxMemoire flux;
    TBinaryFormatter f(TEncodage::UTF8(), &flux);
    f.EcrireObjet(static_cast<TObjetInterfacable*>(&AParametre), AFormat);
    if (AOctets)
        *AOctets = Octets(flux);
    flux.SetPosition(0);
    TRef<TCustomParametre> lu = LireObjet<TCustomParametre>(f, AFormat);
    EXPECT_EQ(flux.GetPosition(), flux.GetTaille());
    return lu;
}

struct TCasParametre {
    const char* Classe;
    std::function<TRef<TCustomParametre>()> Creer;
    std::vector<uint8_t> Valeur; // the value's bytes on a binary stream
};

template <class C> std::function<TRef<TCustomParametre>()> Avec(typename C::TypeValeur AValeur) {
    return [AValeur] {
        TRef<C> p = Creer<C>();
        p->SetValeur(AValeur);
        return TRef<TCustomParametre>(p.Get());
    };
}

// Every member of the family: the bytes of its value, its whole form (name, flag, value) and the
// object read back from exactly those bytes.
TEST_F(Parametres, OctetsEtAllerRetourDeChaqueType) {
    const std::vector<TCasParametre> cas = {
        {"TPARAMETREBOOLEEN", Avec<TParametreBooleen>(true), {0x01}},
        {"TPARAMETREBYTE", Avec<TParametreByte>(200), {0xC8, 0x00, 0x00, 0x00}},
        {"TPARAMETREBYTES",
         Avec<TParametreBytes>({0xAA, 0x00, 0x55}),
         {0x03, 0x00, 0x00, 0x00, 0xAA, 0x00, 0x55}},
        {"TPARAMETRECARDINAL", Avec<TParametreCardinal>(0xFFFFFFFEu), {0xFE, 0xFF, 0xFF, 0xFF}},
        {"TPARAMETREDATETIME", Avec<TParametreDateTime>(2.5), {0, 0, 0, 0, 0, 0, 0x04, 0x40}},
        {"TPARAMETREDOMAINE",
         Avec<TParametreDomaine>(TypeDomaine(TypeNumerosCycles{1, 9, 62})),
         {0x02, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x40}},
        {"TPARAMETREDOUBLE", Avec<TParametreDouble>(-1.0), {0, 0, 0, 0, 0, 0, 0xF0, 0xBF}},
        {"TPARAMETREINT64", Avec<TParametreInt64>(-2), {0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"TPARAMETREINTEGER", Avec<TParametreInteger>(-3), {0xFD, 0xFF, 0xFF, 0xFF}},
        {"TPARAMETREINTEGERDYNARRAY",
         Avec<TParametreIntegerDynArray>({1, -1}),
         {0x02, 0, 0, 0, 0x01, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"TPARAMETRESTRING", Avec<TParametreString>("DATA"), {0x04, 0, 0, 0, 0x44, 0x41, 0x54, 0x41}},
        {"TPARAMETRESTRING", Avec<TParametreString>("é"), {0x02, 0, 0, 0, 0xC3, 0xA9}},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.Classe);
        TRef<TCustomParametre> p = c.Creer();
        EXPECT_EQ(p->GetMetaInfoClasse()->GetNom(), c.Classe);
        // Empty name and flag False in front of the value.
        EXPECT_EQ(SerialiserTout(*p), (std::vector<uint8_t>{0, 0, 0, 0, 0} + c.Valeur));

        p->SetNom("AOption");
        p->SetLibererValeur(true);
        std::vector<uint8_t> octets;
        TRef<TCustomParametre> lu = AllerRetour(*p, TFSTout::Classe(), &octets);
        EXPECT_EQ(octets, Chaine(c.Classe) + Chaine("AOption") + std::vector<uint8_t>{1} + c.Valeur);
        ASSERT_TRUE(lu);
        EXPECT_EQ(lu->ClasseObjet(), p->ClasseObjet());
        EXPECT_EQ(lu->GetNom(), "AOption");
        EXPECT_TRUE(lu->GetLibererValeur());
        EXPECT_EQ(SerialiserTout(*lu), SerialiserTout(*p));
    }
}

TEST_F(Parametres, ByteLuGardeLesHuitBitsBas) {
    TFluxMemoire flux(std::vector<uint8_t>{0x2C, 0x01, 0x00, 0x00});
    TBinaryFormatter f(TEncodage::UTF8(), &flux);
    auto p = Creer<TParametreByte>();
    p->DeserialiserElements(f, nullptr);
    EXPECT_EQ(p->GetValeur(), 44);
}

// The element-wise form carries the class and the value alone: a reader gets an unnamed parameter.
TEST_F(Parametres, FormeParElements) {
    TRef<IParametreInteger> p = CreerParametreInteger(7, "AArchivageActif");
    p->SetLibererValeur(true);
    auto* objet = static_cast<TParametreInteger*>(p.Get());
    std::vector<uint8_t> octets;
    TRef<TCustomParametre> lu = AllerRetour(*objet, TFSElements::Classe(), &octets);
    EXPECT_EQ(octets, (Chaine("TPARAMETREINTEGER") + std::vector<uint8_t>{7, 0, 0, 0}));
    auto entier = Supports<IParametreInteger>(lu);
    ASSERT_TRUE(entier);
    EXPECT_EQ(entier->GetValeur(), 7);
    EXPECT_EQ(entier->GetNom(), "");
    EXPECT_FALSE(entier->GetLibererValeur());
}

TEST_F(Parametres, FormePourTraceEnBinaire) {
    TRef<IParametreString> p = CreerParametreString("DATA", "ANom");
    TFluxMemoire flux;
    TBinaryFormatter f(TEncodage::UTF8(), &flux);
    Supports<IFSPourTrace>(p)->SerialiserPourTrace(f, TFSPourTrace::Classe());
    EXPECT_EQ(Octets(flux), SerialiserTout(*static_cast<TParametreString*>(p.Get())));
}

TEST_F(Parametres, LectureTronqueeGardeCeQuiEstLu) {
    // Name and flag complete, value cut short.
    TFluxMemoire flux(Chaine("AOption") + std::vector<uint8_t>{1, 0x05, 0x00});
    TBinaryFormatter f(TEncodage::UTF8(), &flux);
    auto p = Creer<TParametreInteger>();
    EXPECT_THROW(p->DeserialiserTout(f, nullptr), EReadError);
    EXPECT_EQ(p->GetNom(), "AOption");
    EXPECT_TRUE(p->GetLibererValeur());
    EXPECT_EQ(p->GetValeur(), 0);
}

TEST_F(Parametres, CreationParFonction) {
    TRef<IParametreInteger> p = CreerParametreInteger(7, "AArchivageActif");
    EXPECT_EQ(p->GetNom(), "AArchivageActif");
    EXPECT_EQ(p->GetValeur(), 7);
    EXPECT_FALSE(p->GetLibererValeur());

    TRef<IParametreIntegerDynArray> t = CreerParametreIntegerDynArray({4, 5}, "ATableau");
    EXPECT_EQ(t->GetValeur(), (std::vector<int32_t>{4, 5}));
    // The stored array itself, not a copy.
    EXPECT_EQ(&t->GetValeur(), &t->GetValeur());
    // Setting a parameter from its own stored value keeps it.
    t->SetValeur(t->GetValeur());
    EXPECT_EQ(t->GetValeur(), (std::vector<int32_t>{4, 5}));
}

TEST_F(Parametres, Affecter) {
    TRef<IParametreString> source = CreerParametreString("valeur", "ASource");
    source->SetLibererValeur(true);
    TRef<IParametreString> cible = CreerParametreString("", "ACible");
    cible->Affecter(source.Get());
    EXPECT_EQ(cible->GetNom(), "ASource");
    EXPECT_TRUE(cible->GetLibererValeur());
    EXPECT_EQ(cible->GetValeur(), "valeur");

    // Another type: name and flag are copied before the cast fails, the value stays.
    TRef<IParametreInteger> entier = CreerParametreInteger(3, "AEntier");
    EXPECT_THROW(cible->Affecter(entier.Get()), EIntfCastError);
    EXPECT_EQ(cible->GetNom(), "AEntier");
    EXPECT_FALSE(cible->GetLibererValeur());
    EXPECT_EQ(cible->GetValeur(), "valeur");

    // Same value type, other interface: a date-time is no Double.
    TRef<IParametreDouble> reel = CreerParametreDouble(1.5, "AReel");
    TRef<IParametreDateTime> date = CreerParametreDateTime(2.0, "ADate");
    EXPECT_THROW(date->Affecter(reel.Get()), EIntfCastError);
    EXPECT_EQ(date->GetValeur(), 2.0);
    EXPECT_THROW(date->Affecter(nullptr), EIntfCastError);
}

TRef<IMetaInfo> TypeDeClasse(const TRef<IMetaInfoClasse>& AClasse) {
    auto lien = Supports<IAvecMetaInfoTypeDonnee>(AClasse);
    return lien ? lien->GetMetaInfoTypeDonnee() : TRef<IMetaInfo>();
}
IMetaInfoClasse* ClasseDeType(const TRef<IMetaInfo>& AType) {
    auto lien = Supports<IAvecClasseParametre>(AType);
    return lien ? lien->GetMetaInfoClasseParametre() : nullptr;
}

TEST_F(Parametres, LiensEntreClasseEtTypeDeDonnee) {
    struct TCas {
        TRef<IMetaInfoClasse> Classe;
        const char* Type;
    };
    const std::vector<TCas> cas = {
        {TParametreBooleen::DeclarerMetaInfoClasse(), "BOOLEAN"},
        {TParametreByte::DeclarerMetaInfoClasse(), "INTEGER"},
        {TParametreBytes::DeclarerMetaInfoClasse(), "TBYTES"},
        {TParametreCardinal::DeclarerMetaInfoClasse(), "CARDINAL"},
        {TParametreDateTime::DeclarerMetaInfoClasse(), "TDateTime"},
        {TParametreDomaine::DeclarerMetaInfoClasse(), "TypeDomaineCycle"},
        {TParametreDouble::DeclarerMetaInfoClasse(), "DOUBLE"},
        {TParametreInt64::DeclarerMetaInfoClasse(), "INT64"},
        {TParametreInteger::DeclarerMetaInfoClasse(), "INTEGER"},
        {TParametreIntegerDynArray::DeclarerMetaInfoClasse(), "TINTEGERDYNARRAY"},
        {TParametreString::DeclarerMetaInfoClasse(), "STRING"},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.Classe->GetNom());
        TRef<IMetaInfo> type = TypeDeClasse(c.Classe);
        ASSERT_TRUE(type);
        EXPECT_EQ(type->GetNom(), c.Type);
        EXPECT_EQ(ClasseDeType(type), c.Classe.Get());
    }
    // Byte and Integer carry two entries that share their names: each has its own reverse link.
    EXPECT_NE(TypeDeClasse(cas[1].Classe).Get(), TypeDeClasse(cas[8].Classe).Get());
    EXPECT_FALSE(TSingletonMetaInfo::GetMetaInfoParNom("INTEGER"));
    // The interfaces are known by name.
    EXPECT_TRUE(TSingletonMetaInfo::GetMetaInfoParNom("IParametreIntegerDynArray"));
    EXPECT_TRUE(TSingletonMetaInfo::GetMetaInfoParNom("IAvecClasseParametre"));
}

TEST_F(Parametres, DeclarationRepeteeEtSecondeClasseDuMemeType) {
    TRef<IMetaInfoClasse> classe = TParametreBooleen::DeclarerMetaInfoClasse();
    auto lien = Supports<IAvecMetaInfoTypeDonnee>(classe);
    TRef<IMetaInfo> type = lien->GetMetaInfoTypeDonnee();
    auto inverse = Supports<IAvecClasseParametre>(type);

    EXPECT_EQ(TParametreBooleen::DeclarerMetaInfoClasse().Get(), classe.Get());
    EXPECT_EQ(Supports<IAvecMetaInfoTypeDonnee>(classe).Get(), lien.Get());
    EXPECT_EQ(Supports<IAvecClasseParametre>(type).Get(), inverse.Get());
    EXPECT_EQ(ClasseDeType(type), classe.Get());

    // Another class of the same data type links to it, but the type keeps pointing to the first.
    TRef<IMetaInfoClasse> bis = TTestParametreBooleenBis::DeclarerMetaInfoClasse();
    EXPECT_EQ(TypeDeClasse(bis).Get(), type.Get());
    EXPECT_EQ(ClasseDeType(type), classe.Get());
}

// When the registry lets a class entry go, the data type's reverse link forgets it.
TEST_F(Parametres, LienInverseOublieLaClasseDetruite) {
    EXPECT_EXIT(
        {
            TSingletonMetaInfo::Finaliser();
            DeclarerClassesParametres_Base();
            TRef<IMetaInfo> type = TypeDeClasse(TParametreString::DeclarerMetaInfoClasse());
            bool lieAvant = ClasseDeType(type) != nullptr;
            TSingletonMetaInfo::Finaliser();
            std::exit(lieAvant && ClasseDeType(type) == nullptr ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// ---- Method classes ----

TEST(Methodes, Comparer) {
    const TypeDomaine un(TypeNumerosCycles{1}), deux(TypeNumerosCycles{2});
    const TypeDomaine negatif(uint64_t{1} << 63);
    struct TCas {
        const char* Nom;
        int8_t Resultat;
        int8_t Attendu;
    };
    const std::vector<TCas> cas = {
        {"Cardinal 1 < 2", TMethodesCardinal::Comparer(1, 2, 0, nullptr), -1},
        {"Cardinal 1 < 2 mode 1", TMethodesCardinal::Comparer(1, 2, 1, nullptr), 1},
        {"Cardinal non signé", TMethodesCardinal::Comparer(0x80000000u, 1, 0, nullptr), 1},
        {"Cardinal égaux mode 1", TMethodesCardinal::Comparer(5, 5, 1, nullptr), 0},
        {"Cardinal mode 2", TMethodesCardinal::Comparer(2, 1, 2, nullptr), 1},
        {"String casse ignorée", TMethodesString::Comparer("abc", "ABC", 0, nullptr), 0},
        {"String abc < abd", TMethodesString::Comparer("abc", "ABD", 0, nullptr), -1},
        {"String abc < abd mode 1", TMethodesString::Comparer("abc", "ABD", 1, nullptr), 1},
        {"Domaine {1} {2}", TMethodesDomaine_::Comparer(un, deux, 0, nullptr), 1},
        {"Domaine {1} {2} mode 1", TMethodesDomaine_::Comparer(un, deux, 1, nullptr), -1},
        {"Domaine {1} {2} mode 2", TMethodesDomaine_::Comparer(un, deux, 2, nullptr), 1},
        {"Domaine égaux", TMethodesDomaine_::Comparer(un, un, 0, nullptr), 0},
        // Signed order: a value with bit 63 set is below every valid set.
        {"Domaine signé mode 1", TMethodesDomaine_::Comparer(negatif, un, 1, nullptr), -1},
    };
    for (const auto& c : cas)
        EXPECT_EQ(c.Resultat, c.Attendu) << c.Nom;
}

TEST(Methodes, EstValeurNulle) {
    EXPECT_FALSE(TMethodesCardinal::EstValeurNulle(0));
    EXPECT_TRUE(TMethodesString::EstValeurNulle(""));
    EXPECT_FALSE(TMethodesString::EstValeurNulle(" "));
    EXPECT_TRUE(TMethodesDomaine_::EstValeurNulle(TypeDomaine()));
    EXPECT_FALSE(TMethodesDomaine_::EstValeurNulle(TypeDomaine(TypeNumerosCycles{62})));
}

// The data-type entries: GUID, name and other names by which they are found.
TEST(Methodes, EntreesDesTypesDeDonnees) {
    DeclarerClassesSerialisation_Base();
    struct TCas {
        TRef<IMetaInfo> Entree;
        const char* Guid;
        const char* Nom;
        std::vector<const char*> AutresNoms;
    };
    const std::vector<TCas> cas = {
        {TMethodesBooleen::DeclarerMetaInfo(), "{D5381AE6-CC50-4DE4-A078-91796D74706F}", "BOOLEAN", {}},
        {TMethodesBytes::DeclarerMetaInfo(),
         "{CF6E2D22-3BF4-4CC6-8AF9-BBE5E0682370}",
         "TBYTES",
         {"TBYTEDYNARRAY"}},
        {TMethodesCardinal::DeclarerMetaInfo(),
         "{D4B4E294-DF27-413D-9616-D75D69765B60}",
         "CARDINAL",
         {"LONGWORD", "LONGCARD", "UINT32"}},
        {TMethodesDateTime::DeclarerMetaInfo(), "{C975B4F3-007D-4FC7-BC86-0EF14028FD5D}", "TDateTime", {}},
        {TMethodesDomaine_::DeclarerMetaInfo(),
         "{FD21BE7B-9DA5-4D7D-B227-617B58CCAEBF}",
         "TypeDomaineCycle",
         {}},
        {TMethodesDouble::DeclarerMetaInfo(), "{D7216D02-09B3-4B38-9C83-F7435A77B025}", "DOUBLE", {"REAL"}},
        {TMethodesInt64::DeclarerMetaInfo(), "{D15B85B0-D6DE-4430-BC7C-300B6B69116C}", "INT64", {}},
        {TMethodesIntegerDynArray::DeclarerMetaInfo(),
         "{E60715E5-D9CB-49C8-804A-4D3EEBEE38BE}",
         "TINTEGERDYNARRAY",
         {}},
        {TMethodesString::DeclarerMetaInfo(), "{D1A6AC12-502B-45F7-ACB9-66CBE41680B7}", "STRING", {}},
        // Two entries under the same names: a name lookup finds neither.
        {TMethodesByte::DeclarerMetaInfo(), "{40AAC242-CA51-4E20-A92A-2B46AC8CCF5E}", "INTEGER", {}},
        {TMethodesInteger::DeclarerMetaInfo(), "{E1964C5D-A1DE-4C43-B074-B4E5071FCDA2}", "INTEGER", {}},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.Nom);
        EXPECT_EQ(c.Entree->GetNom(), c.Nom);
        EXPECT_EQ(Supports<ICacheGuid>(c.Entree)->GetGuid(), TGuid::Parse(c.Guid));
        if (std::string_view(c.Nom) != "INTEGER") {
            EXPECT_EQ(TSingletonMetaInfo::GetMetaInfoParNom(c.Nom).Get(), c.Entree.Get());
        }
        for (const char* n : c.AutresNoms)
            EXPECT_EQ(TSingletonMetaInfo::GetMetaInfoParNom(n).Get(), c.Entree.Get()) << n;
    }
    EXPECT_FALSE(TSingletonMetaInfo::GetMetaInfoParNom("LONGINT"));
}

TEST(Methodes, UtilitairesDomaine) {
    const TypeDomaine d(TypeNumerosCycles{3, 5, 9});
    EXPECT_EQ(TMethodesDomaine::PremiersCycles(d, 2), TypeDomaine(TypeNumerosCycles{3, 5}));
    EXPECT_EQ(TMethodesDomaine::PremiersCycles(d, 10), d);
    EXPECT_EQ(TMethodesDomaine::PremiersCycles(d, 0), TypeDomaine());
    EXPECT_EQ(TMethodesDomaine::PremiersCycles(d, -1), TypeDomaine());
    EXPECT_EQ(TMethodesDomaine::PremiersCycles(TypeDomaine(TypeNumerosCycles{62}), 1),
              TypeDomaine(TypeNumerosCycles{62}));

    TypeDomaine e = d;
    TMethodesDomaine::SupprimerLesCycles(4, 8, e);
    EXPECT_EQ(e, TypeDomaine(TypeNumerosCycles{3, 9}));
    e = d;
    TMethodesDomaine::SupprimerLesCycles(9, 3, e);
    EXPECT_EQ(e, d);
    TMethodesDomaine::SupprimerLesCycles(3, 3, e);
    EXPECT_EQ(e, TypeDomaine(TypeNumerosCycles{5, 9}));

    EXPECT_TRUE(TMethodesDomaine::EstContinu(TypeDomaine(TypeNumerosCycles{4, 5, 6})));
    EXPECT_TRUE(TMethodesDomaine::EstContinu(TypeDomaine(TypeNumerosCycles{62})));
    EXPECT_FALSE(TMethodesDomaine::EstContinu(TypeDomaine(TypeNumerosCycles{4, 6})));
    EXPECT_FALSE(TMethodesDomaine::EstContinu(TypeDomaine()));
}

TEST(Methodes, DomaineDepassantSeuil) {
    const std::vector<int32_t> valeurs = {5, 1, 7};
    EXPECT_EQ(
        TMethodesIntegerParCycle::DomaineDepassantSeuil(valeurs, 4, TypeDomaine(TypeNumerosCycles{1, 2, 3})),
        TypeDomaine(TypeNumerosCycles{1, 3}));
    // Strictly above; cycles absent from the set are not read.
    EXPECT_EQ(
        TMethodesIntegerParCycle::DomaineDepassantSeuil(valeurs, 5, TypeDomaine(TypeNumerosCycles{1, 3})),
        TypeDomaine(TypeNumerosCycles{3}));
    EXPECT_EQ(TMethodesIntegerParCycle::DomaineDepassantSeuil(std::vector<int32_t>{9}, 0,
                                                              TypeDomaine(TypeNumerosCycles{1})),
              TypeDomaine(TypeNumerosCycles{1}));
    // A present cycle beyond the values.
    EXPECT_THROW(
        TMethodesIntegerParCycle::DomaineDepassantSeuil(valeurs, 0, TypeDomaine(TypeNumerosCycles{4})),
        ERangeError);
}

} // namespace
