#include "CommunProduits/base/DictionnaireParametres.h"

#include "CommunProduits/base/ExceptionLectureFichier.h"
#include "CommunProduits/base/FormateurBinaire.h"

#include "ObjetsTestSerialisation.h"

#include <gtest/gtest.h>

#include <functional>

using namespace qv;
using namespace qv::test_serial;

namespace {

class DictionnaireParametres : public ::testing::Test {
protected:
    void SetUp() override {
        DeclarerClassesSerialisation_Base();
        DeclarerClassesExceptionSerialisable_Base();
        DeclarerClassesResultat_Base();
        DeclarerClassesParametres_Base();
        DeclarerClassesExceptionLectureFichier_Base();
    }
};

// The failure of a getter on an absent name: its class, its message and the error it carries.
void VerifierNomInconnu(const std::function<void()>& AAppel) {
    try {
        AAppel();
        ADD_FAILURE() << "pas d'exception";
    } catch (const EExceptionLectureFichier& e) {
        EXPECT_STREQ(e.what(), "Nom de paramètres inconnu");
        EXPECT_STREQ(e.NomClasse(), "EExceptionLectureFichier");
        TRef<IResultat> r = const_cast<EExceptionLectureFichier&>(e).GetResultat();
        ASSERT_TRUE(r);
        EXPECT_EQ(Supports<IAvecMetaInfoClasse>(r)->GetMetaInfoClasse()->GetNom(), "TERREUR");
        EXPECT_TRUE(r->EstErreur());
        EXPECT_EQ(r->GetMessage(), "Nom de paramètres inconnu");
    }
}

struct TCasGetter {
    const char* Nom;
    TRef<ICustomParametre> Parametre;
    // Asks the name with the type's try-getter and getter, checking the value.
    std::function<void(const TDictionnaireParametres&, const std::string&)> Verifier;
    // The try-getter on an absent name: False, value untouched.
    std::function<bool(const TDictionnaireParametres&)> TryAbsent;
    std::function<void(const TDictionnaireParametres&)> GetAbsent;
};

template <class T, class TryGet, class Get>
TCasGetter Cas(const char* ANom, TRef<ICustomParametre> AParametre, T AAttendu, T AAutre, TryGet ATryGet,
               Get AGet) {
    return {ANom, std::move(AParametre),
            [=](const TDictionnaireParametres& d, const std::string& nom) {
                T v = AAutre;
                EXPECT_TRUE((d.*ATryGet)(nom, v));
                EXPECT_EQ(v, AAttendu);
                EXPECT_EQ((d.*AGet)(nom), AAttendu);
            },
            [=](const TDictionnaireParametres& d) {
                T v = AAutre;
                const bool trouve = (d.*ATryGet)("Absent", v);
                EXPECT_EQ(v, AAutre);
                return trouve;
            },
            [=](const TDictionnaireParametres& d) { (void)(d.*AGet)("Absent"); }};
}

using D = TDictionnaireParametres;

TEST_F(DictionnaireParametres, UnGetterParType) {
    const std::vector<TCasGetter> cas = {
        Cas<bool>("Booleen", CreerParametreBooleen(true, "x"), true, false, &D::TryGetBooleen,
                  &D::GetBooleen),
        Cas<int32_t>("Integer", CreerParametreInteger(-3, "x"), -3, 9, &D::TryGetInteger, &D::GetInteger),
        Cas<uint32_t>("Cardinal", CreerParametreCardinal(0xFFFFFFFEu, "x"), 0xFFFFFFFEu, 9,
                      &D::TryGetCardinal, &D::GetCardinal),
        Cas<std::string>("String", CreerParametreString("été", "x"), "été", "autre", &D::TryGetString,
                         &D::GetString),
        Cas<double>("Double", CreerParametreDouble(1.5, "x"), 1.5, 9, &D::TryGetDouble, &D::GetDouble),
        Cas<double>("DateTime", CreerParametreDateTime(45000.5, "x"), 45000.5, 9, &D::TryGetDateTime,
                    &D::GetDateTime),
        Cas<int64_t>("Int64", CreerParametreInt64(int64_t{-1} << 40, "x"), int64_t{-1} << 40, 9,
                     &D::TryGetInt64, &D::GetInt64),
        Cas<std::vector<int32_t>>("TableauInteger", CreerParametreIntegerDynArray({4, -5}, "x"), {4, -5}, {9},
                                  &D::TryGetTableauInteger, &D::GetTableauInteger),
        Cas<std::vector<uint8_t>>("Bytes", CreerParametreBytes({0, 0xFF}, "x"), {0, 0xFF}, {9},
                                  &D::TryGetBytes, &D::GetBytes),
    };
    TDictionnaireParametres d;
    for (const auto& c : cas)
        d.Ajouter(std::string("A") + c.Nom, c.Parametre);
    EXPECT_EQ(d.Nombre(), cas.size());
    for (const auto& c : cas) {
        SCOPED_TRACE(c.Nom);
        c.Verifier(d, std::string("A") + c.Nom);
        EXPECT_FALSE(c.TryAbsent(d));
        VerifierNomInconnu([&] { c.GetAbsent(d); });
    }
}

TEST_F(DictionnaireParametres, NomsExactsEtTypesNonConvertis) {
    TDictionnaireParametres d;
    d.Ajouter("AActivationSites", CreerParametreBooleen(true, "AActivationSites"));
    d.Ajouter("AMaxChangements", CreerParametreCardinal(3, "AMaxChangements"));
    EXPECT_TRUE(d.GetBooleen("AActivationSites"));
    VerifierNomInconnu([&] { d.GetBooleen("aactivationsites"); });
    EXPECT_FALSE(d.GetParametre("aactivationsites"));
    EXPECT_TRUE(d.Contient("AMaxChangements"));

    // A Cardinal is no Integer, even on a try-getter, and the value is left as it was.
    int32_t entier = 7;
    EXPECT_THROW(d.TryGetInteger("AMaxChangements", entier), EIntfCastError);
    EXPECT_EQ(entier, 7);
    EXPECT_THROW(d.GetString("AActivationSites"), EIntfCastError);
    EXPECT_EQ(d.GetCardinal("AMaxChangements"), 3u);
}

TEST_F(DictionnaireParametres, Ajout) {
    TDictionnaireParametres d;
    d.Ajouter("AGenreActivation", CreerParametreInteger(1, "AGenreActivation"));
    try {
        d.Ajouter("AGenreActivation", CreerParametreInteger(2, "AGenreActivation"));
        FAIL();
    } catch (const EListError& e) {
        EXPECT_STREQ(e.what(), "Doublons non autorisés");
    }
    EXPECT_EQ(d.GetInteger("AGenreActivation"), 1);
    // Names differing only by case are two names.
    d.Ajouter("agenreactivation", CreerParametreInteger(3, "agenreactivation"));
    EXPECT_EQ(d.GetInteger("agenreactivation"), 3);
    EXPECT_THROW(d.Ajouter("ARien", TRef<ICustomParametre>()), EIntfCastError);
    EXPECT_EQ(d.Nombre(), 2u);
}

// The recorded form: the count, then each name and its parameter as an object of the element-wise
// format (class name and value only), in the order of addition.
TEST_F(DictionnaireParametres, FormeEnregistreeEtRelecture) {
    TDictionnaireParametres d;
    d.Ajouter("AMaxChangements", CreerParametreInteger(3, "AMaxChangements"));
    d.Ajouter("AActivationSites", CreerParametreBooleen(true, "autre nom"));
    d.Ajouter("ASites", CreerParametreIntegerDynArray({7}, "ASites"));

    TFluxMemoire flux;
    TBinaryFormatter f(TEncodage::UTF8(), &flux);
    d.Serialiser(f);
    const std::vector<uint8_t> attendu =
        std::vector<uint8_t>{3, 0, 0, 0} + Chaine("AMaxChangements") + Chaine("TPARAMETREINTEGER") +
        std::vector<uint8_t>{3, 0, 0, 0} + Chaine("AActivationSites") + Chaine("TPARAMETREBOOLEEN") +
        std::vector<uint8_t>{1} + Chaine("ASites") + Chaine("TPARAMETREINTEGERDYNARRAY") +
        std::vector<uint8_t>{1, 0, 0, 0, 7, 0, 0, 0};
    EXPECT_EQ(Octets(flux), attendu);

    flux.SetPosition(0);
    TDictionnaireParametres lu;
    lu.Ajouter("AAncien", CreerParametreInteger(0, "AAncien"));
    lu.Deserialiser(f);
    EXPECT_EQ(flux.GetPosition(), flux.GetTaille());
    EXPECT_FALSE(lu.Contient("AAncien"));
    EXPECT_EQ(lu.GetInteger("AMaxChangements"), 3);
    EXPECT_TRUE(lu.GetBooleen("AActivationSites"));
    EXPECT_EQ(lu.GetTableauInteger("ASites"), std::vector<int32_t>{7});
    // Each parameter read back is named by the name written before it.
    EXPECT_EQ(lu.GetParametre("AActivationSites")->GetNom(), "AActivationSites");
    std::vector<std::string> noms;
    for (const auto& [nom, p] : lu)
        noms.push_back(nom);
    EXPECT_EQ(noms, (std::vector<std::string>{"AMaxChangements", "AActivationSites", "ASites"}));

    TFluxMemoire flux2;
    TBinaryFormatter f2(TEncodage::UTF8(), &flux2);
    lu.Serialiser(f2);
    EXPECT_EQ(Octets(flux2), attendu);
}

TEST_F(DictionnaireParametres, RelectureRefusee) {
    struct TCas {
        const char* Nom;
        std::vector<uint8_t> Octets;
        std::function<void(const std::function<void()>&)> Verifier;
    };
    auto leve = [](auto type) {
        return
            [](const std::function<void()>& appel) { EXPECT_THROW(appel(), typename decltype(type)::type); };
    };
    const std::vector<uint8_t> entier = Chaine("TPARAMETREINTEGER") + std::vector<uint8_t>{1, 0, 0, 0};
    const std::vector<TCas> cas = {
        {"nom lu deux fois", std::vector<uint8_t>{2, 0, 0, 0} + Chaine("A") + entier + Chaine("A") + entier,
         leve(std::type_identity<EListError>())},
        {"objet vide", std::vector<uint8_t>{1, 0, 0, 0} + Chaine("A") + Chaine("NIL"),
         leve(std::type_identity<EIntfCastError>())},
        {"objet qui n'est pas un paramètre",
         std::vector<uint8_t>{1, 0, 0, 0} + Chaine("A") + Chaine("TERREUR") + Chaine("x"),
         leve(std::type_identity<EReadError>())},
        {"flux tronqué", std::vector<uint8_t>{2, 0, 0, 0} + Chaine("A") + entier,
         leve(std::type_identity<EReadError>())},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.Nom);
        TFluxMemoire flux(c.Octets);
        TBinaryFormatter f(TEncodage::UTF8(), &flux);
        TDictionnaireParametres d;
        d.Ajouter("AGarde", CreerParametreInteger(5, "AGarde"));
        c.Verifier([&] { d.Deserialiser(f); });
        // Nothing of a failed reading is kept, nothing before it is lost.
        EXPECT_EQ(d.Nombre(), 1u);
        EXPECT_EQ(d.GetInteger("AGarde"), 5);
    }
}

// The getters' exception crosses to a peer as itself, with its error.
TEST_F(DictionnaireParametres, ExceptionTransmise) {
    std::vector<uint8_t> octets;
    try {
        TDictionnaireParametres().GetInteger("AAbsent");
    } catch (const EExceptionLectureFichier& e) {
        octets = SerialiserException(e);
    }
    ASSERT_FALSE(octets.empty());
    std::unique_ptr<Exception> relue = DeserialiserException(octets);
    auto* e = dynamic_cast<EExceptionLectureFichier*>(relue.get());
    ASSERT_TRUE(e);
    EXPECT_STREQ(e->what(), "Nom de paramètres inconnu");
    ASSERT_TRUE(e->GetResultat());
    EXPECT_EQ(e->GetResultat()->GetMessage(), "Nom de paramètres inconnu");
    EXPECT_TRUE(dynamic_cast<EExceptionZez*>(relue.get()));
}

} // namespace
