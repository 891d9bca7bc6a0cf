// The publication of the spaces over a real HTTP server on loopback, reached with curl: started
// only with a base, stopped by the administrator, on a failed start and on the loss of the data
// server's peer; the automatic-publication setting.
#include "Halvane/application/AbonnesAuxGestionPublicationEspacesClientTcp.h"
#include "Halvane/application/ImplGestionPublicationServeurHttpEspaces.h"
#include "Halvane/application/ImplServiceASPublicationServeurHttp.h"
#include "CommunProduits/communication/ProxiesServices.h"

#include "CommunProduits/base/DictionnaireExtensions.h"
#include "CommunProduits/base/Exceptions.h"
#include "CommunProduits/base/ServicesApplication.h"
#include "CommunProduits/communication/Interlocuteurs.h"
#include "CommunProduits/data/ZezBase.h"
#include "CommunProduits/data/tests/ZezEssai.h"
#include "web-server/core/EchangeConnexionHttp.h"
#include "web-server/project/tests/ServeurPublicationEssai.h"

#include "DelegationsEssai.h"
#include "ServeurEspacesEssai.h"
#include "JournalAdminEssai.h"

#include <gtest/gtest.h>

using namespace qv;
using namespace qv::essai;

namespace {

class TTexteEssai : public TTraitementRequeteHttp {
protected:
    void TraiterRequete(TEchangeConnexionHttp& AEchange) override { AEchange.SetTexteReponse("espaces"); }
};

class TServeurEspaces : public TGestionServeurHttp {
public:
    TServeurEspaces(TRef<IPersistanceParametresApplicatif> APersistance, const std::string& AJournaux,
                    TRef<IBlackListServeurHttp> ABlackList, TRef<IParametresPublicationServeurHttp> AParametres,
                    TRef<IListeJournauxHttp> AListe, TRef<IAttente> AAttente)
        : TGestionServeurHttp(true, "Espaces", TServeurConnexionHttp::VerbesParDefaut(), APersistance, AJournaux, {},
                              ABlackList, AParametres, AListe, MCJ_DistanceSurOption, AAttente) {}
    void EcrireHistorique(const std::string& ATitre, const std::string& ATexte) override {
        Historique.emplace_back(ATitre, ATexte);
    }
    std::vector<std::pair<std::string, std::string>> Historique;

protected:
    void InstancierJournaux(const std::string&) override {}
    void AjouterAiguillages() override { FAiguilleur->AjouterLien(GRH_Get, "espace", Creer<TTexteEssai>()); }
};

// The local endpoint of the client link: keeps its peer subscribers.
class TInterlocuteurLocalEssai : public TImplemente<TObjetInterfacable, IInterlocuteur> {
public:
    TListeProxiesServicesInvocables& GetListeProxies() override { return FProxies; }
    TGestionnaireInvocateursMultiplesCS* GetGestionnaireInvocateursMultiples() override { return nullptr; }
    void AjouterAbonne(IAbonneInterlocuteur* AAbonne) override { Abonnes.push_back(AAbonne); }
    void RetirerAbonne(IAbonneInterlocuteur* AAbonne) override { std::erase(Abonnes, AAbonne); }
    std::vector<IAbonneInterlocuteur*> Abonnes;

private:
    TListeProxiesServicesInvocables FProxies;
};

class Publication : public TEssaiServeurBoucleLocale<TServeurEspaces> {
protected:
    void SetUp() override {
        TEssaiServeurBoucleLocale::SetUp();
        Liste->SetInstanciateur(Instanciateur.Get());
        Serveur = Creer<TServeurEspaces>(TRef<IPersistanceParametresApplicatif>(Persistance.Get()), Dossier.Chemin,
                                         TRef<IBlackListServeurHttp>(Creer<TBlackListEssai>().Get()),
                                         TRef<IParametresPublicationServeurHttp>(Parametres.Get()),
                                         TRef<IListeJournauxHttp>(Creer<TListeJournauxHttp>(
                                                                      TRef<IPersistanceParametresApplicatif>(
                                                                          Persistance.Get()),
                                                                      "Espaces")
                                                                      .Get()),
                                         TRef<IAttente>(Attente.Get()));
        Invocateurs.GetInvocateur<TEvenementChangementPublicationServeurHttpEspaces>().Abonner({&SurChangement, this});
    }
    void TearDown() override {
        Gestion = nullptr;
        Liste->LibererBases();
        TEssaiServeurBoucleLocale::TearDown();
    }
    void Construire(TAbonnesAuxGestionPublicationEspaces AAbonnes = {}) {
        Gestion = Creer<TGestionPublicationServeurHttpEspaces>(
            &Invocateurs, TRef<IPersistanceParametresApplicatif>(Persistance.Get()), TRef<IServeurHttp>(Serveur.Get()),
            TRef<ICustomJournal>(Journal.Get()), std::move(AAbonnes), TRef<IListeZezBases>(Liste.Get()),
            TRef<IParametresPublicationServeurHttp>(Parametres.Get()),
            TRef<IAdminJournalEvenement>(JournalAdmin.Get()));
    }
    // A base read: the manager takes its in-memory base.
    TZezBase* LireBase() {
        TZezBase* base = Liste->CreerBase(0, nullptr);
        base->DeclencherEvenement(evt_FinLectureBase);
        return base;
    }
    std::string ValeurStockee() {
        TNoeudXml n = Persistance->Document.Racine().Element(CSectionParametresPublication);
        if (!n || !n.Element("OPTIONS") || !n.Element("OPTIONS").Element("PUBLICATIONAUTOMATIQUE"))
            return "absente";
        return n.Element("OPTIONS").Element("PUBLICATIONAUTOMATIQUE").Texte();
    }
    static void SurChangement(void* AObjet, bool APublie) {
        static_cast<Publication*>(AObjet)->Evenements.push_back(APublie);
    }

    TDossierTemporaire Dossier;
    TRef<TPersistanceEssai> Persistance = Creer<TPersistanceEssai>();
    TRef<TParametresPublicationEssai> Parametres = Creer<TParametresPublicationEssai>();
    TRef<TJournalMemoire> Journal = Creer<TJournalMemoire>("Application");
    TRef<TJournalAdminEssai> JournalAdmin = Creer<TJournalAdminEssai>();
    TRef<TInstanciateurEssai> Instanciateur = Creer<TInstanciateurEssai>();
    TRef<TListeZezBases> Liste = Creer<TListeZezBases>(TRef<IGestionTraitementDiffere>());
    TGestionnaireInvocateursMultiples Invocateurs;
    TRef<TGestionPublicationServeurHttpEspaces> Gestion;
    std::vector<bool> Evenements;
};

} // namespace

TEST_F(Publication, SansServeurDeDonneesLesEspacesNeSontPasPublies) {
    Construire();
    try {
        Gestion->Publier(false);
        FAIL() << "publié sans base";
    } catch (const Exception& e) {
        EXPECT_EQ(std::string(e.what()), SServeurHttpNonConnecte);
    }
    EXPECT_TRUE(Journal->Contient("TGestionPublicationServeurHttpEspaces.Publier (manuel)"));
    EXPECT_FALSE(Serveur->EstDemarre());
    EXPECT_FALSE(Gestion->GetPublie());
    // Nothing was started, so nothing was stopped nor reported.
    EXPECT_TRUE(Evenements.empty());
    EXPECT_TRUE(JournalAdmin->Entrees.empty());
}

TEST_F(Publication, PublieeParLAdministrateurPuisArretee) {
    Construire();
    LireBase();
    EXPECT_EQ(ValeurStockee(), "absente");
    Gestion->Publier(false);
    ASSERT_TRUE(Serveur->EstDemarre());
    EXPECT_TRUE(Gestion->GetPublie());
    const std::string url = Url("espace");
    const std::string r = Curl(url);
    EXPECT_EQ(Statut(r), "HTTP/1.1 200");
    EXPECT_EQ(Corps(r), "espaces");
    EXPECT_TRUE(Journal->Contient("Démarrage OK."));
    // The server's end-of-initialisation notice stores "on" after a manual publication.
    EXPECT_EQ(ValeurStockee(), "1");
    EXPECT_EQ(JournalAdmin->Entrees, (std::vector<std::string>{"APPLICATION,0,Publication"}));

    Gestion->Arreter(COrigineArretAdministrateur);
    EXPECT_FALSE(Serveur->EstDemarre());
    EXPECT_FALSE(Gestion->GetPublie());
    EXPECT_EQ(Statut(Curl(url)), "");
    EXPECT_EQ(ValeurStockee(), "2");
    EXPECT_FALSE(Gestion->GetPublicationAutomatique());
    EXPECT_TRUE(Journal->Contient("TGestionPublicationServeurHttpEspaces.Arreter (manuel)"));
    EXPECT_TRUE(Journal->Contient("Fin - TGestionPublicationServeurHttpEspaces.Arreter"));
    EXPECT_EQ(Evenements, (std::vector<bool>{true, false}));
}

TEST_F(Publication, UnePublicationAutomatiqueNeChangePasLeReglage) {
    Construire();
    LireBase();
    Gestion->Publier(true);
    ASSERT_TRUE(Gestion->GetPublie());
    EXPECT_EQ(ValeurStockee(), "absente");
    EXPECT_TRUE(Gestion->GetPublicationAutomatique());
    Gestion->Arreter(COrigineArretApplication);
    EXPECT_FALSE(Serveur->EstDemarre());
    EXPECT_EQ(ValeurStockee(), "absente");
    EXPECT_TRUE(Journal->Contient("TGestionPublicationServeurHttpEspaces.Arreter (auto)"));
}

TEST_F(Publication, UnDemarrageRateArreteEtLeSignale) {
    // HTTPS without a certificate bound to the port: the server does not become active.
    Parametres->Securise = true;
    Parametres->Port = 8443;
    Construire();
    LireBase();
    Gestion->Publier(false);
    EXPECT_FALSE(Serveur->EstDemarre());
    EXPECT_FALSE(Gestion->GetPublie());
    EXPECT_TRUE(Journal->Contient("Echec du démarrage."));
    EXPECT_EQ(JournalAdmin->Entrees, (std::vector<std::string>{"APPLICATION,2,Publication"}));
    EXPECT_EQ(Evenements, (std::vector<bool>{false}));
}

TEST_F(Publication, LaBaseFermeeLaPublicationEchoue) {
    Construire();
    TZezBase* base = LireBase();
    EXPECT_EQ(Gestion->GetBaseXi(), base->GetBaseXi());
    base->FermerBase();
    EXPECT_EQ(Gestion->GetBaseXi(), nullptr);
    EXPECT_TRUE(Journal->Contient("TGestionPublicationServeurHttpEspaces.SetBaseXi (NIL)"));
    EXPECT_THROW(Gestion->Publier(true), Exception);
    EXPECT_FALSE(Serveur->EstDemarre());
}

TEST_F(Publication, ReglageDuModeleEcritALaConstruction) {
    Persistance->Modele.Racine()
        .AjouterElement(CSectionParametresPublication)
        .AjouterElement("OPTIONS")
        .AjouterElement("PUBLICATIONAUTOMATIQUE")
        .AjouterTexte("2");
    Construire();
    // Not read from the template: written to the file with the value never set.
    EXPECT_EQ(Persistance->Ecritures, 1);
    EXPECT_EQ(ValeurStockee(), "0");
    EXPECT_TRUE(Gestion->GetPublicationAutomatique());
}

TEST_F(Publication, ReglageDuFichierLu) {
    struct Cas {
        const char* Texte;
        bool Automatique;
    };
    for (const Cas& c : {Cas{"2", false}, Cas{"1", true}, Cas{"x", true}, Cas{"7", true}}) {
        Persistance = Creer<TPersistanceEssai>();
        TNoeudXml n = Persistance->AjouterNoeud(CSectionParametresPublication, 1, true);
        n.AjouterElement("OPTIONS").AjouterElement("PUBLICATIONAUTOMATIQUE").AjouterTexte(c.Texte);
        Construire();
        EXPECT_EQ(Gestion->GetPublicationAutomatique(), c.Automatique) << c.Texte;
        EXPECT_EQ(Persistance->Ecritures, 0);
        Gestion = nullptr;
    }
}

TEST_F(Publication, ArretDuServeurHttpSurErreur) {
    Construire();
    LireBase();
    auto* abonne = dynamic_cast<TGestionPublicationServeurHttpEspaces*>(Gestion.Get());
    // Not published: nothing.
    abonne->SurArretServeurHttp(1);
    EXPECT_TRUE(Serveur->Historique.empty());
    Gestion->Publier(true);
    ASSERT_TRUE(Gestion->GetPublie());
    Serveur->Historique.clear();
    // An inner stop notice is not the outermost one.
    abonne->SurArretServeurHttp(2);
    EXPECT_TRUE(Gestion->GetPublie());
    abonne->SurArretServeurHttp(1);
    EXPECT_FALSE(Gestion->GetPublie());
    EXPECT_FALSE(Serveur->EstDemarre());
    EXPECT_TRUE(Journal->Contient("Arret serveur http sur erreur"));
    EXPECT_EQ(Serveur->Historique, (std::vector<std::pair<std::string, std::string>>{
                                       {"Publication arretée.", "Une erreur s'est produite"}}));
}

TEST_F(Publication, LaPerteDuServeurDeDonneesArreteDepuisLaBouclePrincipale) {
    TServicesApplication::SetBouclePrincipaleActive(true);
    bool quitter = false;
    TRef<TGestionTraitementDiffere> differe = Creer<TGestionTraitementDiffere>([&quitter] { return quitter; });
    TSingletonDictionnaireExtensions::AjouterExtension(IGestionTraitementDiffere::IID, differe.Get());
    auto local = Creer<TInterlocuteurLocalEssai>();
    {
        TAbonnesAuxGestionPublicationEspaces abonnes;
        abonnes.push_back(std::make_unique<TAbonneAuxGestionPublicationEspacesClientTCP>(TRef<IInterlocuteur>(local.Get())));
        Construire(std::move(abonnes));
    }
    ASSERT_EQ(local->Abonnes.size(), 1u);
    LireBase();
    Gestion->Publier(true);
    ASSERT_TRUE(Gestion->GetPublie());

    auto administration = Creer<TInterlocuteur>(4u);
    auto serveurDonnees = Creer<TInterlocuteur>(2u | 1u);
    local->Abonnes[0]->SurDeconnexion(administration.Get());
    EXPECT_FALSE(differe->TraitementsEnAttente());
    // Never inside the disconnection handling: the stop waits for the main loop.
    local->Abonnes[0]->SurDeconnexion(serveurDonnees.Get());
    EXPECT_TRUE(Gestion->GetPublie());
    EXPECT_TRUE(differe->TraitementsEnAttente());
    TServicesApplication::Invoquer(dsiBouclePrincApp);
    EXPECT_FALSE(Gestion->GetPublie());
    EXPECT_FALSE(Serveur->EstDemarre());
    EXPECT_EQ(Evenements, (std::vector<bool>{true, false}));

    // Once the application is quitting, its own stop sequence stops the publication.
    local->Abonnes[0]->SurDeconnexion(serveurDonnees.Get());
    quitter = true;
    TServicesApplication::Invoquer(dsiBouclePrincApp);
    EXPECT_EQ(Evenements, (std::vector<bool>{true, false}));

    Gestion = nullptr;
    EXPECT_TRUE(local->Abonnes.empty());
    differe->Arreter();
    TSingletonDictionnaireExtensions::SupprimerExtension(IGestionTraitementDiffere::IID);
    TServicesApplication::SetBouclePrincipaleActive(false);
}

TEST_F(Publication, ServiceDAdministrationDeLaPublication) {
    Construire();
    TZezBase* base = LireBase();
    base->SetNomFichier("/srv/bases/ecole.zez");
    TListeProxiesServicesInvocables proxies;
    TRef<TServiceASPublicationServeurHttp> service = Creer<TServiceASPublicationServeurHttp>(
        &proxies, TRef<IAccesseurLectureSessionCourante>(), TRef<IGestionPublicationServeurHttpEspaces>(Gestion.Get()),
        TRef<IParametresPublicationServeurHttp>(Parametres.Get()), TRef<IInterface>(), TRef<IServeurHttp>(Serveur.Get()));

    // Its proxy: every operation with the common options, GetInfos silent on a lost answer.
    TRef<IAvecInfoServiceInvocable> proxy = Supports<IAvecInfoServiceInvocable>(
        proxies.GetProxy(IServiceASPublicationServeurHttp::IID).Get());
    ASSERT_TRUE(proxy);
    TRef<IInfoServiceInvocable> description = proxy->GetInfoServiceInvocable();
    EXPECT_EQ(description->GetMethodeParNom("GetInfos")->GetAutorisationsSpeciales(), 0x1100);
    EXPECT_EQ(description->GetAutorisationsSpeciales(), 0x100);

    IServiceASPublicationServeurHttp& s = *service;
    s.SetPortEcoute(0);
    s.SetRacine("app");
    s.SetAutoriserLogADistance(true);
    s.Publier();
    ASSERT_TRUE(Serveur->EstDemarre());
    EXPECT_EQ(Corps(Curl(Url("espace"))), "espaces");

    TypeInfosEtatServeur etat;
    TypeParametresPublication parametres;
    s.GetInfos(etat, parametres);
    EXPECT_TRUE(etat.Publie);
    // Without the list in the extension dictionary the base is not known.
    EXPECT_FALSE(etat.BaseChargee);
    EXPECT_EQ(etat.NomBaseAssociee, "");
    EXPECT_TRUE(etat.AutoriserLogADistance);
    EXPECT_EQ(parametres.Racine, "app");

    Instanciateur->Publiee = base;
    base->AjouterEtat(CEtatChargee);
    TSingletonDictionnaireExtensions::AjouterExtension(IListeZezBases::IID, Liste.Get());
    s.GetInfos(etat, parametres);
    TSingletonDictionnaireExtensions::SupprimerExtension(IListeZezBases::IID);
    EXPECT_TRUE(etat.BaseChargee);
    EXPECT_EQ(etat.NomBaseAssociee, "ecole.zez");

    s.ArreterPublication();
    EXPECT_FALSE(Serveur->EstDemarre());
    EXPECT_FALSE(Gestion->GetPublicationAutomatique());
    // A stop while not published still runs.
    s.ArreterPublication();
    EXPECT_EQ(Evenements, (std::vector<bool>{true, false, false}));
    s.GetInfos(etat, parametres);
    EXPECT_FALSE(etat.Publie);
}

TEST_F(Publication, DelegationsEtAvisAuServeurDeDonnees) {
    auto delegations = Creer<TGestionDelegationsEssai>();
    delegations->Ajouter("cas", daCAS, true, true);
    auto service = Creer<TServiceInfosPontrelEssai>();
    TRef<TInterlocuteur> client = Creer<TInterlocuteur>(0x1u), donnees = Creer<TInterlocuteur>(0x2u);
    Construire();
    Gestion->SetDelegations(TRef<IGestionDelegationDAuthentification>(delegations.Get()));
    TServeurDonneesPublication serveurDonnees;
    serveurDonnees.InterlocuteurPublie = [&](uint32_t ARole) { return ARole == 1 ? client.Get() : nullptr; };
    serveurDonnees.ServiceInfos = [&](TInterlocuteur& I) {
        return &I == donnees.Get() ? TRef<IServiceInfosPontrel>(service.Get()) : TRef<IServiceInfosPontrel>();
    };
    Gestion->SetServeurDonnees(serveurDonnees);
    LireBase();
    // Without the data server behind the client link, nobody is told.
    Gestion->Publier(false);
    ASSERT_TRUE(Gestion->GetPublie());
    EXPECT_TRUE(service->Appels.empty());
    Gestion->Arreter(COrigineArretAdministrateur);
    EXPECT_EQ(delegations->Appels, (std::vector<std::string>{"instancier cas", "supprimer"}));

    RelierInterlocuteurs(*client, *donnees);
    Gestion->Publier(true);
    Gestion->Arreter(COrigineArretApplication);
    // A stop while not published tells nobody; a failing notice does not fail the publication.
    Gestion->Arreter(COrigineArretApplication);
    service->Echec = true;
    Gestion->Publier(true);
    EXPECT_TRUE(Gestion->GetPublie());
    Gestion->Arreter(COrigineArretApplication);
    EXPECT_EQ(service->Appels, (std::vector<std::string>{"publication  {Vantrel,Cas} 0", "arret",
                                                         "publication  {Vantrel,Cas} 0", "arret"}));

    // A delegation that does not validate: the manual publication fails and stops, the automatic
    // one goes on without it.
    delegations->Ajouter("saml", daSAML, true, false, false);
    EXPECT_THROW(Gestion->Publier(false), Exception);
    EXPECT_FALSE(Gestion->GetPublie());
    EXPECT_FALSE(Serveur->EstDemarre());
    service->Echec = false;
    service->Appels.clear();
    Gestion->Publier(true);
    EXPECT_TRUE(Gestion->GetPublie());
    EXPECT_EQ(service->Appels, std::vector<std::string>{"publication  {Vantrel,Cas} 0"});
    EXPECT_NE(std::find_if(JournalAdmin->Entrees.begin(), JournalAdmin->Entrees.end(),
                           [](const std::string& e) {
                               return e.find("HIST,2,Délégation authentification ignorée \"saml\"") == 0;
                           }),
              JournalAdmin->Entrees.end());
    Gestion->Arreter(COrigineArretApplication);
    DelierInterlocuteurs(*client, *donnees);
    client->SetActif(false);
    donnees->SetActif(false);
}
