// The remote-administration server's routes over loopback with curl: the WSDL of each service,
// SOAP calls and faults, the program's files; its journals, history and subscriber.
#include "web-server/project/AdministrationADistanceHttp.h"

#include "ServeurPagesEssai.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

using namespace qv;
using namespace qv::essai;

namespace {

const char* const CModeleWsdl =
    "<definitions name=\"_NomService_\" targetNamespace=\"_EspaceDeNoms_\"><operation name=\"GetVersion\">"
    "<soap:operation soapAction=\"_PrefixeActionSoap_GetVersion\"/></operation>"
    "<service name=\"_NomService_\"/></definitions>";

TRefPaquet Ressources() {
    std::vector<TPaquetRessources::TEntree> e;
    for (const char* n : {"WsdlAdministration", "WsdlSupervision"})
        e.push_back({CGenreRcData, n, 0, std::vector<uint8_t>(CModeleWsdl, CModeleWsdl + strlen(CModeleWsdl))});
    return TPaquetRessources::DepuisOctets(TPaquetRessources::Empaqueter(std::move(e)));
}

class TJournalAdminEssai : public TImplemente<TObjetInterfacable, IAdminJournalEvenement> {
public:
    void AjouterEvenement(const std::vector<std::string>& ACategories, int32_t AStatut,
                          const std::string& AMessage) override {
        Entrees.push_back({ACategories, AStatut, AMessage});
    }
    struct TEntree {
        std::vector<std::string> Categories;
        int32_t Statut;
        std::string Message;
    };
    std::vector<TEntree> Entrees;
};

// A subscriber of the server messages noting (title, text).
class TAbonneMessagesEssai : public TImplemente<TObjetInterfacable, INotificationMessagesServeur> {
public:
    TAbonneMessagesEssai() : TImplemente(true) {}
    void SurAjoutMessage(const std::string& ATexte, const std::string& ATitre, bool) override {
        Messages.emplace_back(ATitre, ATexte);
    }
    std::vector<std::pair<std::string, std::string>> Messages;
};

class TParametresAdminEssai : public TImplemente<TObjetInterfacable, IGestionParametresServiceWebAdmin> {
public:
    bool GetSecurise() override { return true; }
    uint16_t GetPortTcp() override { return 9443; }
    std::string GetRacineUrl() override { return "admin"; }
};

class TFournisseursEssai : public TImplemente<TObjetInterfacable, IListeFournisseurLogStatistiques> {
public:
    int32_t Ajouter(const TRef<IFournisseurLogStatistiques>& AFournisseur) override {
        FListe.push_back(AFournisseur);
        return Nombre() - 1;
    }
    int32_t Retirer(IFournisseurLogStatistiques* AFournisseur) override {
        for (size_t i = 0; i < FListe.size(); ++i)
            if (FListe[i].Get() == AFournisseur) {
                FListe.erase(FListe.begin() + static_cast<std::ptrdiff_t>(i));
                return static_cast<int32_t>(i);
            }
        return -1;
    }
    void Vider() override { FListe.clear(); }
    int32_t Nombre() override { return static_cast<int32_t>(FListe.size()); }
    TRef<IFournisseurLogStatistiques> Fournisseur(int32_t ANumero) override { return FListe.at(static_cast<size_t>(ANumero)); }
    void TransfererLogJourPrecedentVers(const std::string&, int32_t) override {}

private:
    std::vector<TRef<IFournisseurLogStatistiques>> FListe;
};

// The concrete server's part: its SOAP services.
class TAdministrationEssai : public TAdministrationADistanceHttp {
public:
    using TAdministrationADistanceHttp::TAdministrationADistanceHttp;
    void DeclarerServicesSoap(uint32_t AOptions) override {
        OptionsDeclarees = AOptions;
        ASSERT_NE(TraitementSoap(), nullptr);
        TraitementSoap()->DeclarerService(
            "Administration", AOptions,
            {{"GetVersion",
              [](const TypeAppelSoap& A) {
                  return "<GetVersionResponse><Version>2026.1</Version><Pour>" + A.Parametre("Client") +
                         "</Pour></GetVersionResponse>";
              }},
             {"Echouer", [](const TypeAppelSoap&) -> std::string { throw std::runtime_error("base <absente>"); }}});
    }
    uint32_t OptionsDeclarees = 0;
};

std::string Enveloppe(const std::string& ACorps) {
    return "<?xml version=\"1.0\"?><s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Header/>"
           "<s:Body>" +
           ACorps + "</s:Body></s:Envelope>";
}

class AdministrationADistance : public ::testing::Test {
protected:
    void SetUp() override {
        char modele[] = "/tmp/adminhttpXXXXXX";
        ASSERT_NE(mkdtemp(modele), nullptr);
        Dossier = modele;
        Extensions.FJournalAdmin = JournalAdmin;
        Extensions.FGestionParametresServiceWebAdmin = Creer<TParametresAdminEssai>();
        Extensions.FListeFournisseursLog = Fournisseurs;
    }
    void TearDown() override {
        if (Admin && Serveur.Serveur)
            Admin->LibererServeur(*Serveur.Serveur);
        Admin.reset();
        std::filesystem::remove_all(Dossier);
    }
    void Construire() {
        Admin = std::make_unique<TAdministrationEssai>("Administration", Extensions, Dossier,
                                                       TRef<INotifieurMessagesServeur>(Notifieur.Get()), nullptr,
                                                       "urn:vantrel:admin", "urn:vantrel:admin#",
                                                       std::vector<std::string>{"Administration", "Supervision"},
                                                       TRef<IAdministrationJournal>(), Ressources());
        Admin->InstancierJournaux(Dossier);
        Admin->AjouterAiguillages(*Serveur.Aiguilleur);
        Admin->ApresConstruction();
        Serveur.Demarrer();
        Admin->CreerServeur(*Serveur.Serveur, *Serveur.Aiguilleur);
    }
    std::string Soap(const std::string& AChemin, const std::string& ACorps) {
        std::ofstream(Dossier + "/requete.xml", std::ios::binary) << ACorps;
        return Serveur.Curl("-H 'Content-Type: text/xml; charset=utf-8' --data-binary @" + Dossier + "/requete.xml " +
                            Serveur.Url(AChemin));
    }

    std::string Dossier;
    TRef<TJournalAdminEssai> JournalAdmin = Creer<TJournalAdminEssai>();
    TRef<TNotifieurMessagesServeur> Notifieur = Creer<TNotifieurMessagesServeur>();
    TRef<TAbonneMessagesEssai> Abonne = [this] {
        auto a = Creer<TAbonneMessagesEssai>();
        Notifieur->GetInvocateur()->Abonner(static_cast<INotificationMessagesServeur*>(a.Get()));
        return a;
    }();
    TRef<TFournisseursEssai> Fournisseurs = Creer<TFournisseursEssai>();
    TypeExtensionsAdministrationADistanceHttp Extensions;
    TServeurPagesEssai Serveur;
    std::unique_ptr<TAdministrationEssai> Admin;
};

} // namespace

TEST_F(AdministrationADistance, WsdlParServiceMarquesRemplacees) {
    Construire();
    for (const char* service : {"Administration", "Supervision"}) {
        const std::string r = Serveur.Curl(Serveur.Url(std::string("/") + service + ".wsdl"));
        EXPECT_EQ(Statut(r), "HTTP/1.1 200") << service;
        EXPECT_EQ(EnteteReponse(r, "Content-Type"), "text/xml; charset=UTF-8");
        EXPECT_EQ(Corps(r),
                  std::string("<definitions name=\"") + service +
                      "\" targetNamespace=\"urn:vantrel:admin\"><operation name=\"GetVersion\">"
                      "<soap:operation soapAction=\"urn:vantrel:admin#GetVersion\"/></operation>"
                      "<service name=\"" +
                      service + "\"/></definitions>");
    }
    EXPECT_EQ(Statut(Serveur.Curl(Serveur.Url("/Inconnu.wsdl"))), "HTTP/1.1 404");
}

TEST_F(AdministrationADistance, AppelsSoapEtFautes) {
    Construire();
    EXPECT_EQ(Admin->OptionsDeclarees, 34u);
    EXPECT_EQ(Admin->TraitementSoap()->Services().at("Administration"), 34u);
    EXPECT_EQ(Admin->TraitementSoap()->Wsdl(), CModeleWsdl);

    // Any POST that no filter takes is a SOAP call, whatever its path.
    for (const char* chemin : {"/", "/Administration", "/autre/chemin"}) {
        const std::string r = Soap(chemin, Enveloppe("<GetVersion xmlns=\"urn:vantrel:admin\"><Client>Corvane</Client>"
                                                     "</GetVersion>"));
        EXPECT_EQ(Statut(r), "HTTP/1.1 200") << chemin;
        EXPECT_EQ(EnteteReponse(r, "Content-Type"), "text/xml; charset=UTF-8");
        EXPECT_EQ(Corps(r),
                  "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope "
                  "xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body><GetVersionResponse>"
                  "<Version>2026.1</Version><Pour>Corvane</Pour></GetVersionResponse></soap:Body></soap:Envelope>");
    }
    struct Cas {
        std::string corps;
        const char* faute;
    };
    const Cas cas[] = {
        {Enveloppe("<Inconnue/>"), "<faultcode>soap:Client</faultcode><faultstring>Opération inconnue : Inconnue"},
        {Enveloppe(""), "<faultcode>soap:Client</faultcode><faultstring>Corps SOAP sans opération"},
        {"<Envelope><Body><GetVersion/></Body></Envelope>", "<faultcode>soap:Client</faultcode><faultstring>Enveloppe SOAP attendue"},
        {"pas du xml", "<faultcode>soap:Client</faultcode>"},
        {Enveloppe("<Echouer/>"), "<faultcode>soap:Server</faultcode><faultstring>base &lt;absente&gt;</faultstring>"},
    };
    for (const Cas& c : cas) {
        const std::string r = Soap("/", c.corps);
        EXPECT_EQ(Statut(r), "HTTP/1.1 500") << c.corps;
        EXPECT_NE(Corps(r).find(c.faute), std::string::npos) << r;
    }
}

TEST_F(AdministrationADistance, JournauxHistoriqueEtAbonne) {
    auto application = Creer<TJournalHttpPeriodiqueSimple>("Application", Dossier + "/Application/.log",
                                                            CGestionMemoireAutomatique, true, CModeDateLocale, false, 5,
                                                            true);
    // Without the application journal: no journal under its key.
    {
        TAdministrationADistanceHttp sans("A", Extensions, Dossier, nullptr, nullptr, "", "", {});
        sans.InstancierJournaux(Dossier);
        ASSERT_EQ(sans.Journaux().size(), 2u);
        EXPECT_EQ(sans.GetJournalDeCle(CCleJournalApplication), nullptr);
    }
    EXPECT_EQ(Fournisseurs->Nombre(), 0);
    Extensions.FJournalApplication = TRef<ICustomJournal>(application.Get());
    Construire();
    std::vector<std::string> noms;
    for (const auto& j : Admin->Journaux())
        noms.push_back(j.Journal->GetNom());
    EXPECT_EQ(noms, (std::vector<std::string>{"Application", "Evenements", "Traces"}));
    EXPECT_EQ(Admin->GetJournalDeCle(CCleJournalApplication).Get(), static_cast<ICustomJournal*>(application.Get()));
    for (const char* n : {"Evenements", "Traces"}) {
        EXPECT_EQ(Admin->GetJournal(n)->GetNiveau(), 0) << n;
        EXPECT_TRUE(Admin->GetJournal(n)->GetOptionAdministration()) << n;
    }
    EXPECT_EQ(Admin->GetJournal("Evenements")->NomFichierCourant().substr(0, Dossier.size() + 12),
              Dossier + "/Evenements/");
    EXPECT_EQ(Fournisseurs->Nombre(), 1);
    bool securise = false;
    uint16_t port = 0;
    std::string racine;
    Admin->GetParametresPublication(securise, port, racine);
    EXPECT_TRUE(securise);
    EXPECT_EQ(port, 9443);
    EXPECT_EQ(racine, "admin");

    // The server thread's error reaches the history through the subscriber.
    Serveur.Serveur->Diffuser([](IAbonneServeurHttp& A) { A.TraiterErreur("port pris"); });
    ASSERT_EQ(JournalAdmin->Entrees.size(), 1u);
    EXPECT_EQ(JournalAdmin->Entrees[0].Categories, std::vector<std::string>{"HIST"});
    EXPECT_EQ(JournalAdmin->Entrees[0].Statut, 2);
    EXPECT_EQ(JournalAdmin->Entrees[0].Message, "La console d'administration s'est arretée. - port pris");
    ASSERT_EQ(Abonne->Messages.size(), 1u);
    EXPECT_EQ(Abonne->Messages[0], std::make_pair(std::string("La console d'administration s'est arretée."),
                                                     std::string("port pris")));
    Admin->EcrireHistorique("", "texte seul");
    EXPECT_EQ(JournalAdmin->Entrees.back().Message, "texte seul");

    // Released, the subscriber hears nothing more; destroyed, the journal leaves the providers.
    Admin->LibererServeur(*Serveur.Serveur);
    Serveur.Serveur->Diffuser([](IAbonneServeurHttp& A) { A.TraiterErreur("encore"); });
    EXPECT_EQ(JournalAdmin->Entrees.size(), 2u);
    Admin.reset();
    EXPECT_EQ(Fournisseurs->Nombre(), 0);
}

TEST_F(AdministrationADistance, ModeleWsdlManquant) {
    TAdministrationADistanceHttp a("A", Extensions, Dossier, nullptr, nullptr, "", "", {"Administration", "Absent"},
                                   {}, Ressources());
    auto aiguilleur = Creer<TAiguilleurHttp>();
    try {
        a.AjouterAiguillages(*aiguilleur);
        FAIL() << "pas d'exception";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Ressource WsdlAbsent introuvable");
    }
}
