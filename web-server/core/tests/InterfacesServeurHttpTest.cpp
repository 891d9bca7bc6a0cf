#include "web-server/core/InterfacesServeurHttp.h"

#include "CommunProduits/base/MetaInfo.h"
#include "platform/systeme/Systeme.h"

#include <gtest/gtest.h>

#include <unistd.h>

using namespace qv;

TEST(InterfacesServeurHttp, NomMachineSansPointFinalHorsDomaine) {
    struct Cas {
        const char* Systeme;
        const char* Attendu;
    };
    const Cas cas[] = {{"serveur", "serveur"}, {"serveur.lycee.example", "serveur.lycee.example"}, {"serveur.", "serveur"}};
    for (const Cas& c : cas) {
        std::string hote, domaine;
        plateforme::SeparerNomHote(c.Systeme, hote, domaine);
        EXPECT_EQ(NomMachineDNS(hote, domaine), c.Attendu) << c.Systeme;
    }
}

TEST(InterfacesServeurHttp, ParametresSimplesRendentCeQuiAEteStocke) {
    TRef<IParametresPublicationServeurHttp> p =
        Creer<TParametresPublicationServeurHttpSimple>(false, 8080, "", "/admin", "", false);
    p->SetPortEcoute(443);
    p->SetSecurise(true);
    p->SetAdresseEcoute("192.0.2.1");
    p->SetRacine("/espaces");
    p->SetAdressePublique("https://lycee.example/espaces");
    p->SetOption(true);
    bool securise = false;
    uint16_t port = 0;
    std::string adresse, racine, publique, machine;
    p->GetInfos(securise, port, adresse, racine, publique, machine);
    EXPECT_TRUE(securise);
    EXPECT_EQ(port, 443);
    EXPECT_EQ(adresse, "192.0.2.1");
    EXPECT_EQ(racine, "/espaces");
    EXPECT_EQ(publique, "https://lycee.example/espaces");
    EXPECT_EQ(p->GetAdressePublique(), publique);
    EXPECT_TRUE(p->GetOption());
    EXPECT_FALSE(p->GetComplement());
    // The machine's own name, as the system gives it.
    char nom[256] = {};
    ASSERT_EQ(::gethostname(nom, sizeof nom - 1), 0);
    EXPECT_EQ(machine, nom[std::string(nom).size() - 1] == '.' ? std::string(nom).substr(0, std::string(nom).size() - 1)
                                                                 : std::string(nom));
}

TEST(InterfacesServeurHttp, OptionsCommunesParDefaut) {
    const TypeOptionsCommunProduitsServeurHttp o;
    TypeOptionsCommunProduitsServeurHttp attendu;
    attendu.AccueilENT_ChiffrerAttributPage = attendu.ActiverControleNavigateur = attendu.ActiverExportIcalSalles = true;
    EXPECT_EQ(o, attendu);
    // Only those three Booleans are on.
    EXPECT_FALSE(o.AccueilENT || o.AccueilENT_ForcerLienICal || o.ActiverNotificationMailParents ||
                 o.SimulerMessageDynamiqueEspace || o.TelechargementClientPreconfigure.UrlSimulationActive);
    EXPECT_EQ(o.QRCode_AgeMinimumDonneesEmailCodePin, 2880);
    EXPECT_EQ(o.CleActivationContexteTestCharge, 0u);
    EXPECT_TRUE(o.TelechargementClientPreconfigure.Url.ends_with("/simulation"));
    EXPECT_EQ(OptionsCommunProduitsServeurHttp(), o);
}

TEST(InterfacesServeurHttp, SitePublieAvecSonTitre) {
    DeclarerClasses_WebServerCore();
    try {
        DeclencherSitePublie();
        FAIL();
    } catch (const ExceptionPublicationServeurHttp& e) {
        EXPECT_STREQ(e.what(), "Site publié");
        EXPECT_EQ(e.Titre(), "Modification impossible");
    }
    // Known to the readers of serialised exceptions.
    EXPECT_TRUE(TSingletonMetaInfo::GetMetaInfoParNom("ExceptionPublicationServeurHttp"));
}

TEST(InterfacesServeurHttp, ClassesDeCaracteresDuFiltre) {
    struct Cas {
        const plateforme::TExpressionReguliere& Motif;
        const char* Texte;
        const char* Attendu;
    };
    const Cas cas[] = {
        {TFiltreFailleXSS::AutoriserAlphabetique(), "ab1<c>é", "ab__c__"},
        {TFiltreFailleXSS::FiltrerURL(), "https://a.b/c?d=1&e=%20#f<script>\"", "https://a.b/c?d=1&e=%20#f_script__"},
        {TFiltreFailleXSS::FiltrerURIPourLog(), "a.b\\c d<", "a.b\\c_d_"},
        {TFiltreFailleXSS::FiltrerAdresseIP(), "10.0.0.1;fe80-1_x<", "10.0.0.1;fe80-1_x_"},
        {TFiltreFailleXSS::FiltrerXForwardedForPourLog(), "10.0.0.1, [::1]<x>", "10.0.0.1_ [__1]___"},
    };
    for (const Cas& c : cas) {
        std::string erreur;
        const auto r = c.Motif.RemplacerTout(c.Texte, "_", erreur);
        ASSERT_TRUE(r) << erreur;
        EXPECT_EQ(*r, c.Attendu) << c.Texte;
    }
}
