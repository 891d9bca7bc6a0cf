// What the application registers for its sessions and its administration: the identity of the
// application session, the publication adapter's refusal of an unknown space, the delegations of
// a server without any, the monitoring document and the republication's invoker.
#include "Halvane/application/ServicesApplicationHalvane.h"

#include "CommunProduits/base/InformationApplication.h"
#include "CommunProduits/communication/InvocateursMultiples.h"

#include <gtest/gtest.h>

using namespace qv;

namespace {

// Writes two figures, then fails on the third when asked to.
class TInfosSurveillanceEssai : public TImplemente<TObjetInterfacable, IInfosSurveillanceApplicatif> {
public:
    void EcrireInfosSurveillance(plateforme::TNoeudXml ANoeud) override {
        ANoeud.AjouterElement("VERSION").DefinirTexte("1.2");
        ANoeud.AjouterElement("GUID").DefinirTexte("{X}");
        if (Echec)
            throw Exception("figure illisible");
        ANoeud.AjouterElement("BASECHARGEE").DefinirTexte("false");
    }
    bool Echec = false;
};

class TAbonneEssai : public TImplemente<TObjetInterfacable, IAbonneModificationParametresDelegation> {
public:
    void SurModification() override { ++Appels; }
    int Appels = 0;
};

class TParametresEssai : public TImplemente<TObjetInterfacable, IParametresDelegationAuthentification> {
public:
    bool GetActif() override { return true; }
    TypeDelegationAuthentification GetGenre() override { return daCAS; }
    std::string GetNom() override { return "ENT"; }
    bool GetLoginDirect() override { return false; }
};

TRef<IInformationApplication> Information() {
    return Creer<TInformationApplicationCommuneVantrel>(pvKalendra, GAI_ServeurHttp, true, FRANCE,
                                                        meVariableEnvironnement);
}

} // namespace

TEST(ServicesApplicationHalvane, IdentiteDeLaSessionApplicativeSeulement) {
    TRef<IInformationApplication> information = Information();
    TRef<TInstanciateurQuiApplication> instanciateur = Creer<TInstanciateurQuiApplication>(information);
    for (TypeGenreSession genre : {gsClientExecutable, gsClientHttp, gsApi})
        EXPECT_FALSE(instanciateur->AccepteSession(genre, {}, nullptr, 0, 0)) << int(genre);
    ASSERT_TRUE(instanciateur->AccepteSession(gsApplicative, {}, nullptr, 0, 0));
    const std::unique_ptr<TQui> qui = instanciateur->CreerQui(gsApplicative, {}, nullptr, 0, 0, 0);
    ASSERT_TRUE(qui);
    EXPECT_EQ(qui->GetIdent(), 0u);
    EXPECT_EQ(qui->Texte(5), information->GetVersion().EnChaine(".", 0));
    EXPECT_FALSE(qui->Texte(5).empty());
}

TEST(ServicesApplicationHalvane, EspaceInconnuRefuse) {
    TRef<TAuxSWPublicationHalvane> aux = Creer<TAuxSWPublicationHalvane>(TRef<IListeZezBases>());
    EXPECT_TRUE(aux->GetListeEspaces().empty());
    EXPECT_FALSE(aux->GetAvecGestionENT());
    try {
        aux->PublierEspace("enseignant", true);
        FAIL() << "accepté";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Espace inconnu : \"enseignant\"");
    }
    EXPECT_THROW(aux->ActiverUrlPersonnaliseEspace("parent", true), Exception);
    EXPECT_THROW(aux->SetUrlPersonnaliseEspace("parent", "https://x"), Exception);
}

TEST(ServicesApplicationHalvane, DelegationsNonConfigurees) {
    TRef<TGestionDelegationsNonConfigurees> gestion = Creer<TGestionDelegationsNonConfigurees>();
    EXPECT_TRUE(gestion->GetParametres().empty());
    for (TypeDelegationAuthentification g : {daCAS, daWsFed, daSAML, daEduConnect})
        EXPECT_FALSE(gestion->AvecParametresActifs(g));
    TRef<TParametresEssai> parametres = Creer<TParametresEssai>();
    try {
        gestion->InstancierDelegation(*parametres, dcLeger);
        FAIL() << "instanciée";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Délégation d'authentification non configurée : ENT");
    }
}

TEST(ServicesApplicationHalvane, DocumentDeSurveillance) {
    TDictionnaireExtensions d;
    TRef<TInfosSurveillanceEssai> infos = Creer<TInfosSurveillanceEssai>();
    struct Cas {
        bool Enregistre;
        bool Echec;
        const char* Attendu;
    } cas[] = {
        {false, false, "<ROOT/>"},
        {true, false, "<ROOT><VERSION>1.2</VERSION><GUID>{X}</GUID><BASECHARGEE>false</BASECHARGEE></ROOT>"},
        // The figures written before the failure stay, its message after them.
        {true, true, "<ROOT><VERSION>1.2</VERSION><GUID>{X}</GUID><EXCEPTION>figure illisible</EXCEPTION></ROOT>"},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.Attendu);
        d.SupprimerExtension(IInfosSurveillanceApplicatif::IID);
        if (c.Enregistre)
            d.Ajouter(TRef<IInfosSurveillanceApplicatif>(infos.Get()));
        infos->Echec = c.Echec;
        TRegistreServicesWebSoap registre("urn:essai", "urn:SvcAdminServeurHttp", 34);
        EnregistrerServiceSoapSurveillance(registre, d);
        ASSERT_NE(registre.Service("ISWSurveillanceServeurHttp"), nullptr);
        const std::string texte = TSWSurveillanceServeurHttp().GetInformations();
        EXPECT_NE(texte.find(c.Attendu), std::string::npos) << texte;
        EXPECT_EQ(texte.find("\n<ROOT>\n"), std::string::npos) << texte;
        LibererServiceSoapSurveillance();
    }
    // Released: a new instance holds nothing.
    EXPECT_NE(TSWSurveillanceServeurHttp().GetInformations().find("<ROOT/>"), std::string::npos);
}

TEST(ServicesApplicationHalvane, InvocateurDesModificationsDeDelegations) {
    DeclarerClassesServicesApplicationHalvane();
    TGestionnaireInvocateursMultiples invocateurs;
    TRef<IInvocateurMultipleInterface> invocateur = GetInvocateurInterface<IAbonneModificationParametresDelegation>(invocateurs);
    ASSERT_TRUE(invocateur);
    TRef<TAbonneEssai> a = Creer<TAbonneEssai>(), b = Creer<TAbonneEssai>();
    invocateur->Abonner(static_cast<IAbonneModificationParametresDelegation*>(a.Get()));
    invocateur->Abonner(static_cast<IAbonneModificationParametresDelegation*>(b.Get()));
    // The same invoker for every request of the interface.
    EXPECT_EQ(GetInvocateurInterface<IAbonneModificationParametresDelegation>(invocateurs).Get(), invocateur.Get());
    Diffuseur<IAbonneModificationParametresDelegation>(*invocateur)->SurModification();
    EXPECT_EQ(a->Appels, 1);
    EXPECT_EQ(b->Appels, 1);
    invocateur->Desabonner(static_cast<IAbonneModificationParametresDelegation*>(a.Get()));
    Diffuseur<IAbonneModificationParametresDelegation>(*invocateur)->SurModification();
    EXPECT_EQ(a->Appels, 1);
    EXPECT_EQ(b->Appels, 2);
}
