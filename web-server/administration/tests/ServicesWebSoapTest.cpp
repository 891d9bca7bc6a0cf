// The SOAP run time's registry: actions, checks of a service's description, the reading of typed
// parameters and the answers' form.
#include "web-server/administration/ServicesWebSoap.h"

#include <gtest/gtest.h>

using namespace qv;

namespace {

TServiceSoap Service(std::string AInterface, std::string AOperation, std::string ATypeParametre = CTypeSoapChaine) {
    TServiceSoap s;
    s.Interface = std::move(AInterface);
    s.Port = "PortEssai";
    s.Operations = {{std::move(AOperation), {{"A", std::move(ATypeParametre)}}, {}, [](const TParametresSoap&) {
                         return TValeurSoap();
                     }}};
    return s;
}

TypeAppelSoap AppelAvec(std::string AValeur) {
    TypeAppelSoap a;
    a.Operation = "Op";
    a.Parametres = {{"A", std::move(AValeur)}};
    return a;
}

} // namespace

TEST(ServicesWebSoap, ActionsEtControlesDEnregistrement) {
    TRegistreServicesWebSoap r("urn:essai", "urn:Prefixe", 34);
    const TServiceSoap& s = r.Enregistrer(Service("IEssai", "Lire"));
    EXPECT_EQ(s.ActionSoap("Lire"), "urn:Prefixe-PortEssai#Lire");
    EXPECT_EQ(s.Options, 34u);
    EXPECT_EQ(s.Encodage, "UTF-8");
    // The treatment finds an operation by its name alone: a second service may not reuse it.
    EXPECT_THROW(r.Enregistrer(Service("IAutre", "Lire")), Exception);
    // A type that is neither simple nor the service's.
    EXPECT_THROW(r.Enregistrer(Service("IAutre", "Ecrire", "TInconnu")), Exception);
    EXPECT_EQ(r.Services().size(), 1u);
    EXPECT_EQ(r.Service("IAutre"), nullptr);
}

TEST(ServicesWebSoap, ParametresTypes) {
    struct Cas {
        const char* Texte;
        int64_t Entier32; // -1: refused
        int64_t Entier16;
        int Booleen; // -1: refused
    };
    const Cas cas[] = {
        {"0", 0, 0, 0},
        {" 1\n", 1, 1, 1},
        {"+42", 42, 42, -1},
        {"65535", 65535, 65535, -1},
        {"65536", 65536, -1, -1},
        {"4294967295", 4294967295, -1, -1},
        {"4294967296", -1, -1, -1},
        {"99999999999999999999999", -1, -1, -1},
        {"-1", -1, -1, -1},
        {"1e3", -1, -1, -1},
        {"", -1, -1, -1},
        {"true", -1, -1, 1},
        {"false", -1, -1, 0},
        {"True", -1, -1, -1},
    };
    for (const Cas& c : cas) {
        const TypeAppelSoap a = AppelAvec(c.Texte);
        const TParametresSoap p(a);
        if (c.Entier32 < 0)
            EXPECT_THROW(p.Entier32NonSigne("A"), ESoapFauteClient) << c.Texte;
        else
            EXPECT_EQ(p.Entier32NonSigne("A"), c.Entier32) << c.Texte;
        if (c.Entier16 < 0)
            EXPECT_THROW(p.Entier16NonSigne("A"), ESoapFauteClient) << c.Texte;
        else
            EXPECT_EQ(p.Entier16NonSigne("A"), c.Entier16) << c.Texte;
        if (c.Booleen < 0)
            EXPECT_THROW(p.Booleen("A"), ESoapFauteClient) << c.Texte;
        else
            EXPECT_EQ(p.Booleen("A"), c.Booleen == 1) << c.Texte;
        EXPECT_EQ(p.Chaine("A"), c.Texte);
    }
    const TypeAppelSoap a = AppelAvec("x");
    try {
        TParametresSoap(a).Chaine("B");
        ADD_FAILURE();
    } catch (const ESoapFauteClient& e) {
        EXPECT_STREQ(e.what(), "Paramètre absent : B");
    }
}

TEST(ServicesWebSoap, ReponsesEchappees) {
    TRegistreServicesWebSoap r("urn:a&b", "urn:P", 0);
    TOperationSoap o{"Lire", {}, "TRecord", {}};
    TValeurSoap v = TValeurSoap::Composite();
    v.Ajouter("Nom", TValeurSoap::Chaine("<a> & \"b\"")).Ajouter("Liste", TValeurSoap::Composite());
    EXPECT_EQ(r.Reponse(o, v), "<LireResponse xmlns=\"urn:a&amp;b\"><return><Nom>&lt;a&gt; &amp; &quot;b&quot;</Nom>"
                               "<Liste></Liste></return></LireResponse>");
    o.TypeResultat.clear();
    EXPECT_EQ(r.Reponse(o, v), "<LireResponse xmlns=\"urn:a&amp;b\"></LireResponse>");
}
