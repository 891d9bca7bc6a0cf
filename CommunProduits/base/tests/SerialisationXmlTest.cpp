#include "CommunProduits/base/SerialisationXml.h"

#include "CommunProduits/base/Parametres.h"

#include <gtest/gtest.h>

using namespace qv;
using plateforme::TDocumentXml;
using plateforme::TNoeudXml;

namespace {

// Writes its fields as attributes of the element it is given.
class TEvenementEssai : public TImplemente<TObjetSerialisable, IFSSerialisableXml> {
    QV_CLASSE_SERIALISABLE(TEvenementEssai, TObjetSerialisable)
    using TImplemente::TImplemente;

    void SerialiserDansXml(TNoeudXml AElement) override {
        AElement.DefinirAttribut("Code", std::to_string(Code));
        AElement.DefinirAttribut("Texte", Texte);
    }
    void DeserialiserDepuisXml(TNoeudXml AElement) override {
        Code = std::stoi(AElement.Attribut("Code"));
        Texte = AElement.Attribut("Texte");
    }

    int Code = 0;
    std::string Texte;
};

// Serialisable, but with no XML form.
class TSansFormeXml : public TObjetSerialisable {
    QV_CLASSE_SERIALISABLE(TSansFormeXml, TObjetSerialisable)
    using TObjetSerialisable::TObjetSerialisable;
};

class SerialisationXml : public ::testing::Test {
protected:
    void SetUp() override {
        DeclarerClassesSerialisationXml_Base();
        TEvenementEssai::DeclarerMetaInfoClasse();
        TSansFormeXml::DeclarerMetaInfoClasse();
        FRacine = FDocument.CreerRacine("EVENT");
    }
    TDocumentXml FDocument;
    TNoeudXml FRacine;
};

} // namespace

TEST_F(SerialisationXml, AllerRetour) {
    auto e = Creer<TEvenementEssai>();
    e->Code = 42;
    e->Texte = "Arrêt demandé <urgent>";
    TFSSerialisationXml::SerialiserDansXml(FRacine, e->CommeInterface());
    EXPECT_EQ(FRacine.Attribut("metainfo"), "TEVENEMENTESSAI");
    EXPECT_EQ(FRacine.Attribut("Code"), "42");

    // Through the saved text, as a journal file keeps it.
    TDocumentXml relu;
    ASSERT_TRUE(relu.Charger(FDocument.Enregistrer()).Reussi);
    TRef<IInterface> o = TFSSerialisationXml::DeserialiserDepuisXml(relu.Racine());
    auto lu = TRef<TEvenementEssai>(dynamic_cast<TEvenementEssai*>(o.Get()));
    ASSERT_TRUE(lu);
    EXPECT_NE(lu.Get(), e.Get());
    EXPECT_EQ(lu->Code, 42);
    EXPECT_EQ(lu->Texte, "Arrêt demandé <urgent>");
}

TEST_F(SerialisationXml, RienPourUnObjetAbsent) {
    TFSSerialisationXml::SerialiserDansXml(FRacine, nullptr);
    EXPECT_TRUE(FRacine.Attributs().empty());
    // No "metainfo": no object.
    EXPECT_FALSE(TFSSerialisationXml::DeserialiserDepuisXml(FRacine));
    FRacine.DefinirAttribut("metainfo", "");
    EXPECT_FALSE(TFSSerialisationXml::DeserialiserDepuisXml(FRacine));
}

TEST_F(SerialisationXml, ObjetSansFormeXmlRefuse) {
    auto o = Creer<TSansFormeXml>();
    EXPECT_THROW(TFSSerialisationXml::SerialiserDansXml(FRacine, o->CommeInterface()), EIntfCastError);
    FRacine.DefinirAttribut("metainfo", "TSansFormeXml");
    EXPECT_THROW(TFSSerialisationXml::DeserialiserDepuisXml(FRacine), EIntfCastError);
}

TEST_F(SerialisationXml, NomsInconnusOuSansInstanciateur) {
    struct Cas {
        const char* Nom;
        const char* Message;
    } cas[] = {
        {"TClasseAbsente", "Meta info inconnue TClasseAbsente"},
        // An interface's entry creates nothing.
        {"IFSSerialisableXml", "Pas d'instanciateur pour les méta-informations de nom IFSSerialisableXml"},
    };
    for (const Cas& c : cas) {
        FRacine.DefinirAttribut("metainfo", c.Nom);
        try {
            TFSSerialisationXml::DeserialiserDepuisXml(FRacine);
            ADD_FAILURE() << c.Nom;
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), c.Message);
        }
    }
}
