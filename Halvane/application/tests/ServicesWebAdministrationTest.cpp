// The SOAP administration services as the institution's tools reach them: the WSDL fetched with
// curl over loopback and checked by xmllint against the WSDL 1.1 and SOAP binding schemas, and
// requests written from it posted with curl, their answers checked against the WSDL's own types.
#include "Halvane/application/ServicesWebAdministration.h"

#include "Halvane/application/AdministrationADistanceHalvane.h"

#include "CommunProduits/base/Traces.h"
#include "CommunProduits/base/tests/DossierSpecialEssai.h"
#include "CommunProduits/communication/Interlocuteurs.h"
#include "CommunProduits/data/ZezBase.h"
#include "CommunProduits/data/tests/ZezEssai.h"
#include "web-server/administration/tests/BlackListParametresEssai.h"
#include "ServeurEspacesEssai.h"
#include "web-server/project/tests/ServeurPagesEssai.h"
#include "web-server/project/tests/ServeurPublicationEssai.h"
#include "web-server/sessions/tests/ModeExclusifEssai.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

using namespace qv;
using namespace qv::essai;

namespace {

const char* const CEspaceDeNoms = "urn:vantrel:halvane:administration";

// __FILE__ may be relative to the build's root folder, which lies above the test executable.
std::string DossierSchemas() {
    const std::filesystem::path relatif = std::filesystem::path(__FILE__).parent_path() / "schemas";
    if (relatif.is_absolute())
        return relatif.string();
    for (std::filesystem::path p = std::filesystem::read_symlink("/proc/self/exe").parent_path(); p.has_relative_path();
         p = p.parent_path())
        if (std::filesystem::is_directory(p / relatif))
            return std::filesystem::weakly_canonical(p / relatif).string();
    throw std::runtime_error("Schémas introuvables : " + relatif.string());
}

// xmllint's output and its exit code on the last line ("code=N").
std::string Xmllint(const std::string& AArguments) {
    return ExecuterCommande("xmllint " + AArguments + " 2>&1; echo code=$?");
}
bool Reussi(const std::string& ASortie) {
    return ASortie.size() >= 7 && ASortie.compare(ASortie.size() - 7, 7, "code=0\n") == 0;
}

class TAuxPublicationEssai : public TImplemente<TObjetInterfacable, IAuxSWPublicationServeurHttp> {
public:
    std::vector<TEspaceSvcW> GetListeEspaces() override { return Espaces; }
    void PublierEspace(const std::string& A, bool B) override { Appels.push_back("publier " + A + " " + (B ? "1" : "0")); }
    bool GetAvecGestionENT() override { return true; }
    void ActiverUrlPersonnaliseEspace(const std::string& A, bool B) override {
        Appels.push_back("activer " + A + " " + (B ? "1" : "0"));
    }
    void SetUrlPersonnaliseEspace(const std::string& A, const std::string& U) override {
        Appels.push_back("url " + A + " " + U);
    }
    std::vector<TEspaceSvcW> Espaces;
    std::vector<std::string> Appels;
};

class TDelegationEssai : public TImplemente<TObjetInterfacable, IGestionDelegationDAuthentification> {
public:
    bool AvecParametresActifs(TypeDelegationAuthentification AGenre) override { return AGenre == Active; }
    std::vector<TRef<IParametresDelegationAuthentification>> GetParametres() override { return {}; }
    void InstancierDelegation(IParametresDelegationAuthentification&, TypeClientDelegation) override {}
    void SupprimerDelegations(TypeClientDelegation) override {}
    TypeDelegationAuthentification Active = daAucune;
};

// The special folders with a data folder of the test's own.
class TDossierSpecialDonneesEssai : public TDossierSpecialEssai {
public:
    explicit TDossierSpecialDonneesEssai(const std::string& ARacine)
        : TDossierSpecialEssai(ARacine), FDonnees(ARacine + "donnees") {}
    std::string DossierDonnees() override { return FDonnees; }

private:
    std::string FDonnees;
};

std::string Appel(const std::string& AOperation, const std::string& AParametres = {}) {
    return std::string("<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope "
                       "xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body><") +
           AOperation + " xmlns=\"" + CEspaceDeNoms + "\">" + AParametres + "</" + AOperation +
           "></soap:Body></soap:Envelope>";
}

class ServicesWebAdministration : public ::testing::Test {
protected:
    void SetUp() override {
        Liste->SetInstanciateur(Instanciateur.Get());
        Remplir(Extensions, {});
    }
    // Every reference the services take, but AExclue's.
    void Remplir(TDictionnaireExtensions& AExtensions, const TGuid& AExclue) {
        auto ajouter = [&](const TGuid& AGuid, IInterface* AObjet) {
            if (!(AGuid == AExclue))
                AExtensions.AjouterExtension(AGuid, AObjet);
        };
        ajouter(IServeurHttpEspaces::IID, static_cast<IServeurHttpEspaces*>(Espaces.Get()));
        ajouter(IGestionPublicationServeurHttpEspaces::IID, Publication.Get());
        ajouter(IConsultationEtatModeExclusif::IID, ModeExclusif.Get());
        ajouter(IListeZezBases::IID, Liste.Get());
        ajouter(IGestionDelegationDAuthentification::IID, Delegation.Get());
        ajouter(IParametresPublicationServeurHttp::IID, Parametres.Get());
        ajouter(IAuxSWPublicationServeurHttp::IID, Aux.Get());
        ajouter(IDossierSpecial::IID, DossierSpecial.Get());
    }
    void TearDown() override { LibererServicesSoapHalvane(); }

    void Demarrer(TInterlocuteurPublieDeRole APeers = {}) {
        EnregistrerServicesSoapHalvane(Registre, Extensions, std::move(APeers));
        Registre.Declarer(*Soap);
        Registre.AjouterAiguillages(*Serveur.Aiguilleur);
        Serveur.Aiguilleur->SetTraitementParDefaut(GRH_Post, Soap);
        Serveur.Demarrer();
    }
    // The answer of a request posted to the server's root: headers then body.
    std::string Poster(const std::string& AEnveloppe, const std::string& AOperation = {}) {
        const std::string f = Dossier.Chemin + "requete.xml";
        std::ofstream(f, std::ios::binary) << AEnveloppe;
        std::string entetes = "-H 'Content-Type: text/xml; charset=utf-8' ";
        if (!AOperation.empty())
            entetes += "-H 'SOAPAction: \"urn:SvcAdminServeurHttp-Port#" + AOperation + "\"' ";
        return Serveur.Curl(entetes + "--data-binary @" + f + " " + Serveur.Url("/"));
    }
    // The body of a successful call, after its envelope was validated against the SOAP envelope
    // schema and, inside, the WSDL's own types.
    std::string Reussir(const std::string& AInterface, const std::string& AOperation, const std::string& AParametres = {}) {
        const std::string requete = Appel(AOperation, AParametres);
        const std::string r = Poster(requete, AOperation);
        EXPECT_EQ(Statut(r), "HTTP/1.1 200") << r;
        const std::string v1 = Validation(AInterface, requete), v2 = Validation(AInterface, Corps(r));
        EXPECT_TRUE(Reussi(v1)) << v1 << requete;
        EXPECT_TRUE(Reussi(v2)) << v2 << r;
        return Corps(r);
    }
    // The fault string of a failed call.
    std::string Echouer(const std::string& AOperation, const std::string& AParametres, const char* ACode) {
        const std::string r = Poster(Appel(AOperation, AParametres), AOperation);
        EXPECT_EQ(Statut(r), "HTTP/1.1 500") << r;
        EXPECT_NE(r.find(std::string("<faultcode>") + ACode + "</faultcode>"), std::string::npos) << r;
        const size_t d = r.find("<faultstring>"), f = r.find("</faultstring>");
        return d == std::string::npos || f == std::string::npos ? std::string() : r.substr(d + 13, f - d - 13);
    }
    // The WSDL served for the interface, saved; its types section saved beside it as an XML schema.
    std::string Wsdl(const std::string& AInterface) {
        const std::string r = Serveur.Curl(Serveur.Url("/" + AInterface + ".wsdl"));
        EXPECT_EQ(Statut(r), "HTTP/1.1 200") << AInterface;
        EXPECT_EQ(EnteteReponse(r, "Content-Type"), "text/xml; charset=UTF-8");
        const std::string f = Dossier.Chemin + AInterface + ".wsdl";
        std::ofstream(f, std::ios::binary) << Corps(r);
        const std::string types =
            Xmllint("--xpath \"/*[local-name()='definitions']/*[local-name()='types']/*\" " + f);
        EXPECT_TRUE(Reussi(types)) << types;
        std::ofstream(Dossier.Chemin + AInterface + ".xsd", std::ios::binary) << types.substr(0, types.rfind("code="));
        // The envelope's schema with the service's types: a body's content is checked where its
        // declaration is found.
        std::ofstream(Dossier.Chemin + AInterface + "-enveloppe.xsd", std::ios::binary)
            << "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\"><xs:import "
               "namespace=\"http://schemas.xmlsoap.org/soap/envelope/\" schemaLocation=\""
            << DossierSchemas() << "/enveloppe-soap11.xsd\"/><xs:import namespace=\"" << CEspaceDeNoms
            << "\" schemaLocation=\"" << Dossier.Chemin << AInterface << ".xsd\"/></xs:schema>";
        return Corps(r);
    }
    // xmllint's check of an envelope.
    std::string Validation(const std::string& AInterface, const std::string& AEnveloppe) {
        if (!std::filesystem::exists(Dossier.Chemin + AInterface + "-enveloppe.xsd"))
            Wsdl(AInterface);
        const std::string f = Dossier.Chemin + "enveloppe.xml";
        std::ofstream(f, std::ios::binary) << AEnveloppe;
        return Xmllint("--noout --schema " + Dossier.Chemin + AInterface + "-enveloppe.xsd " + f);
    }

    TDossierTemporaire Dossier;
    essai_securite_http::TBlackListParametres BlackList;
    TRef<TServeurEspacesEssai> Espaces = Creer<TServeurEspacesEssai>(&BlackList);
    TRef<TServeurEspacesEssai> SecondServeur = Creer<TServeurEspacesEssai>(&BlackList);
    TRef<TGestionPublicationEssai> Publication = Creer<TGestionPublicationEssai>();
    TRef<TEtatModeExclusifEssai> ModeExclusif = Creer<TEtatModeExclusifEssai>();
    TRef<TInstanciateurEssai> Instanciateur = Creer<TInstanciateurEssai>();
    TRef<TListeZezBases> Liste = Creer<TListeZezBases>(TRef<IGestionTraitementDiffere>());
    TRef<TDelegationEssai> Delegation = Creer<TDelegationEssai>();
    TRef<TParametresPublicationServeurHttpSimple> Parametres =
        Creer<TParametresPublicationServeurHttpSimple>(false, 8080, "", "espaces", "https://ecole.example", true);
    TRef<TAuxPublicationEssai> Aux = Creer<TAuxPublicationEssai>();
    TRef<TDossierSpecialDonneesEssai> DossierSpecial = Creer<TDossierSpecialDonneesEssai>(Dossier.Chemin);
    TDictionnaireExtensions Extensions;
    TRegistreServicesWebSoap Registre{CEspaceDeNoms, CPrefixeActionSoapAdministration, 34};
    TRef<TTraitementRequeteSoap> Soap = Creer<TTraitementRequeteSoap>(std::string());
    TServeurPagesEssai Serveur;
};

} // namespace

TEST_F(ServicesWebAdministration, WsdlDesQuatreServicesValides) {
    Demarrer();
    struct Cas {
        const char* Interface;
        const char* Operation;
        const char* Action;
    };
    const Cas cas[] = {
        {"ISWEtatServeurHttp", "GetNbrSaisiesEnAttente", "urn:SvcAdminServeurHttp-PortEtatServeurHttp#GetNbrSaisiesEnAttente"},
        {"ISWGestionSecurite", "GetInfosSecurite", "urn:SvcAdminServeurHttp-PortGestionSecurite#GetInfosSecurite"},
        {"ISWPublicationServeurHttp", "SetPortPrive", "urn:SvcAdminServeurHttp-PortPublicationServeurHttp#SetPortPrive"},
        {"ISWDebogage", "ArreterServeur", "urn:SvcAdminServeurHttp-PortDebogage#ArreterServeur"},
    };
    for (const Cas& c : cas) {
        const std::string wsdl = Wsdl(c.Interface);
        const std::string f = Dossier.Chemin + c.Interface + ".wsdl";
        const std::string s = Xmllint("--noout --schema " + DossierSchemas() + "/wsdl11.xsd " + f);
        EXPECT_TRUE(Reussi(s)) << s << wsdl;
        // The types section is a schema of its own.
        const std::string t = Xmllint("--noout " + Dossier.Chemin + c.Interface + ".xsd");
        EXPECT_TRUE(Reussi(t)) << t;
        EXPECT_NE(wsdl.find(std::string("<soap:operation soapAction=\"") + c.Action + "\""), std::string::npos)
            << c.Interface;
        EXPECT_NE(wsdl.find("<soap:address location=\"http://127.0.0.1:" + std::to_string(Serveur.Serveur->GetPortEcoute()) +
                            "/app/\"/>"),
                  std::string::npos)
            << wsdl;
        EXPECT_EQ(Soap->Services().at(c.Interface), 34u);
        const TServiceSoap* service = Registre.Service(c.Interface);
        ASSERT_NE(service, nullptr);
        EXPECT_EQ(service->Encodage, "UTF-8");
    }
    // The check can fail: a binding whose port type is missing, a soap:body without its use.
    const std::string wsdl = Wsdl("ISWDebogage");
    for (const auto& [avant, apres] :
         std::vector<std::pair<std::string, std::string>>{{" type=\"tns:ISWDebogage\"", ""},
                                                          {"<soap:body use=\"literal\"/>", "<soap:body/>"}}) {
        std::string casse = wsdl;
        casse.replace(casse.find(avant), avant.size(), apres);
        std::ofstream(Dossier.Chemin + "casse.wsdl", std::ios::binary) << casse;
        EXPECT_FALSE(Reussi(Xmllint("--noout --schema " + DossierSchemas() + "/wsdl11.xsd " + Dossier.Chemin + "casse.wsdl")))
            << avant;
    }
    EXPECT_EQ(Statut(Serveur.Curl(Serveur.Url("/ISWInconnu.wsdl"))), "HTTP/1.1 404");

    // The envelope check sees into the body: a value not of its type, an element out of place.
    const std::string bon = Appel("SetPortPrive", "<APort>8080</APort>");
    EXPECT_TRUE(Reussi(Validation("ISWPublicationServeurHttp", bon)));
    for (const char* mauvais : {"<APort>huit</APort>", "<APort>70000</APort>", "<Port>8080</Port>", ""})
        EXPECT_FALSE(Reussi(Validation("ISWPublicationServeurHttp", Appel("SetPortPrive", mauvais)))) << mauvais;
}

TEST_F(ServicesWebAdministration, EtatDuServeur) {
    Demarrer();
    // No base: not connected, not active.
    EXPECT_EQ(Reussir("ISWEtatServeurHttp", "GetInfosEtatServeurHttp"),
              "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope "
              "xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body><GetInfosEtatServeurHttpResponse "
              "xmlns=\"urn:vantrel:halvane:administration\"><return><ConnecteAuServeur>false</ConnecteAuServeur>"
              "<Actif>false</Actif><NomBaseChargee></NomBaseChargee><ModeExclusif>false</ModeExclusif></return>"
              "</GetInfosEtatServeurHttpResponse></soap:Body></soap:Envelope>");

    // The base loaded but the publication stopped: connected, not active.
    TZezBase* base = Liste->CreerBase(0, nullptr);
    base->SetNomFichier("/srv/bases/ecole & collège.zez");
    base->AjouterEtat(CEtatChargee);
    Instanciateur->Publiee = base;
    ModeExclusif->Client = true;
    Espaces->Demarre = true;
    std::string r = Reussir("ISWEtatServeurHttp", "GetInfosEtatServeurHttp");
    EXPECT_NE(r.find("<ConnecteAuServeur>true</ConnecteAuServeur><Actif>false</Actif><NomBaseChargee>ecole &amp; "
                     "collège.zez</NomBaseChargee><ModeExclusif>true</ModeExclusif>"),
              std::string::npos)
        << r;
    // Active only when the server runs and the spaces are published.
    Publication->Publie = true;
    EXPECT_NE(Reussir("ISWEtatServeurHttp", "GetInfosEtatServeurHttp").find("<Actif>true</Actif>"), std::string::npos);
    Espaces->Demarre = false;
    EXPECT_NE(Reussir("ISWEtatServeurHttp", "GetInfosEtatServeurHttp").find("<Actif>false</Actif>"), std::string::npos);
    // A base that is not loaded is not a connection.
    base->EnleverEtat(CEtatChargee);
    EXPECT_NE(Reussir("ISWEtatServeurHttp", "GetInfosEtatServeurHttp")
                  .find("<ConnecteAuServeur>false</ConnecteAuServeur><Actif>false</Actif><NomBaseChargee></NomBaseChargee>"),
              std::string::npos);

    Espaces->SaisiesEnAttente = 7;
    EXPECT_NE(Reussir("ISWEtatServeurHttp", "GetNbrSaisiesEnAttente")
                  .find("<GetNbrSaisiesEnAttenteResponse xmlns=\"urn:vantrel:halvane:administration\"><return>7</return>"),
              std::string::npos);
}

TEST_F(ServicesWebAdministration, ReglagesDeSecurite) {
    Demarrer();
    Reussir("ISWGestionSecurite", "SetDureeExpirationSession", "<ADureeExpirationSession>3</ADureeExpirationSession>");
    Reussir("ISWGestionSecurite", "SetNbrTentativesAvantBlacklist", "<ANbrTentatives>12</ANbrTentatives>");
    Reussir("ISWGestionSecurite", "SetDureeQuarantaineIPSuspecte", "<ADuree>45</ADuree>");
    Reussir("ISWGestionSecurite", "SetQuarantaineIPSuspecte", "<AQuarantaine> 1 </AQuarantaine>");
    // Spaces and markup are dropped before the address is stored...
    Reussir("ISWGestionSecurite", "AjouterIPAdressePrivilegiee", "<AIPAdresse>10.0.0.1 &lt;b&gt;/24</AIPAdresse>");
    Reussir("ISWGestionSecurite", "AjouterIPAdressePrivilegiee", "<AIPAdresse>192.168.1.1</AIPAdresse>");
    EXPECT_EQ(BlackList.Privilegiees, (std::vector<std::string>{"10.0.0.1b24", "192.168.1.1"}));
    // ...so removing takes the stored form, unfiltered.
    Reussir("ISWGestionSecurite", "SupprimerIPAdressePrivilegiee", "<AIPAdresse>10.0.0.1 &lt;b&gt;/24</AIPAdresse>");
    EXPECT_EQ(BlackList.Privilegiees.size(), 2u);
    Reussir("ISWGestionSecurite", "SupprimerIPAdressePrivilegiee", "<AIPAdresse>10.0.0.1b24</AIPAdresse>");
    Reussir("ISWGestionSecurite", "ModifierIPAdressePrivilegiee",
            "<AIPAdresseOrg>192.168.1.1</AIPAdresseOrg><AIPAdresseModifiee>192.168.1.2\"x</AIPAdresseModifiee>");
    EXPECT_EQ(BlackList.Privilegiees, (std::vector<std::string>{"192.168.1.2x"}));
    Reussir("ISWGestionSecurite", "EffacerBlackListSessionHttp");
    EXPECT_EQ(BlackList.Appels.back(), "effacer");

    // The lifetime never reads below 5.
    EXPECT_EQ(BlackList.Duree, 3);
    EXPECT_NE(Reussir("ISWGestionSecurite", "GetInfosSecurite")
                  .find("<return><DureeExpirationSession>5</DureeExpirationSession><NbrTentativesAvantBlacklist>12"
                        "</NbrTentativesAvantBlacklist><DureeQuarantaine>45</DureeQuarantaine><QuarantaineIPSuspecte>true"
                        "</QuarantaineIPSuspecte><ListeIPAdressesPrivilegiees><item>192.168.1.2x</item>"
                        "</ListeIPAdressesPrivilegiees></return>"),
              std::string::npos);

    // What the caller sent wrong is the client's fault, and nothing changes.
    struct Cas {
        const char* Operation;
        const char* Parametres;
        const char* Message;
    };
    const Cas cas[] = {
        {"SetNbrTentativesAvantBlacklist", "<ANbrTentatives>douze</ANbrTentatives>",
         "Valeur invalide pour le paramètre ANbrTentatives : douze"},
        {"SetNbrTentativesAvantBlacklist", "<ANbrTentatives>-1</ANbrTentatives>",
         "Valeur invalide pour le paramètre ANbrTentatives : -1"},
        {"SetNbrTentativesAvantBlacklist", "<ANbrTentatives>4294967296</ANbrTentatives>",
         "Valeur invalide pour le paramètre ANbrTentatives : 4294967296"},
        {"SetQuarantaineIPSuspecte", "<AQuarantaine>oui</AQuarantaine>",
         "Valeur invalide pour le paramètre AQuarantaine : oui"},
        {"SetNbrTentativesAvantBlacklist", "", "Paramètre absent : ANbrTentatives"},
    };
    const size_t appels = BlackList.Appels.size();
    for (const Cas& c : cas)
        EXPECT_EQ(Echouer(c.Operation, c.Parametres, "soap:Client"), c.Message) << c.Parametres;
    EXPECT_EQ(BlackList.Appels.size(), appels);
    EXPECT_EQ(BlackList.Tentatives, 12);
}

TEST_F(ServicesWebAdministration, Publication) {
    Extensions.AjouterExtension(IServeurHttp::IID, static_cast<IServeurHttp*>(SecondServeur.Get()));
    Demarrer();
    Publication->Publie = true;
    // The port of a published site does not change.
    EXPECT_EQ(Echouer("SetPortPrive", "<APort>8443</APort>", "soap:Server"), "Site publié");
    bool securise = false;
    uint16_t port = 0;
    std::string adresse, racine, publique, machine;
    Parametres->GetInfos(securise, port, adresse, racine, publique, machine);
    EXPECT_EQ(port, 8080);
    Reussir("ISWPublicationServeurHttp", "Arreter");
    Reussir("ISWPublicationServeurHttp", "SetPortPrive", "<APort>8443</APort>");
    EXPECT_EQ(Echouer("SetPortPrive", "<APort>65536</APort>", "soap:Client"),
              "Valeur invalide pour le paramètre APort : 65536");
    Reussir("ISWPublicationServeurHttp", "SetRacinePrive", "<APrefixe>ent</APrefixe>");
    Reussir("ISWPublicationServeurHttp", "SetProtocoleSecurise", "<ASecurise>true</ASecurise>");
    Reussir("ISWPublicationServeurHttp", "SetURLPublique", "<AAdresse>https://ent.ecole.example</AAdresse>");
    Reussir("ISWPublicationServeurHttp", "SetActivationCookies", "<AActif>false</AActif>");
    Parametres->GetInfos(securise, port, adresse, racine, publique, machine);
    EXPECT_EQ(port, 8443);
    EXPECT_TRUE(securise);
    EXPECT_EQ(racine, "ent");
    EXPECT_EQ(publique, "https://ent.ecole.example");
    EXPECT_FALSE(Parametres->GetOption());

    // A failed start comes back as the server's fault.
    Publication->Echec = true;
    EXPECT_EQ(Echouer("Publier", "", "soap:Server"), "Le Serveur HTTP n'est pas connecté au Serveur.");
    Publication->Echec = false;
    Reussir("ISWPublicationServeurHttp", "Publier");
    EXPECT_EQ(Publication->Appels, (std::vector<std::string>{"arreter 0", "publier", "publier"}));
    EXPECT_TRUE(Publication->Publie);

    Reussir("ISWPublicationServeurHttp", "SetAutoPublication", "<AAutoPublication>true</AAutoPublication>");
    EXPECT_TRUE(Publication->Automatique);
    Reussir("ISWPublicationServeurHttp", "SetHistoriqueAccessible", "<AHistoriqueAccessible>false</AHistoriqueAccessible>");
    Reussir("ISWPublicationServeurHttp", "SetPublicationEspace",
            "<AIdentifiantEspace>parent</AIdentifiantEspace><APublication>false</APublication>");
    Reussir("ISWPublicationServeurHttp", "SetActiverUrlPersonnalise",
            "<AIdentifiantEspace>eleve</AIdentifiantEspace><AActiver>true</AActiver>");
    Reussir("ISWPublicationServeurHttp", "SetUrlPersonnalise",
            "<AIdentifiantEspace>eleve</AIdentifiantEspace><AUrl>eleves</AUrl>");
    EXPECT_EQ(Aux->Appels, (std::vector<std::string>{"publier parent 0", "activer eleve 1", "url eleve eleves"}));
    Reussir("ISWPublicationServeurHttp", "SetUrlLogoDepartement",
            "<AUrlImage>https://d.example/logo.png</AUrlImage><AUrlLien>https://d.example</AUrlLien>");
    EXPECT_EQ(Espaces->Logo, "https://d.example/logo.png https://d.example");
    EXPECT_EQ(SecondServeur->Logo, Espaces->Logo);

    Aux->Espaces = {{"eleve", "Espace Élèves", GT_Mobile, "eleves", true, 12, true, 3, false}, {}};
    Delegation->Active = daSAML;
    EXPECT_NE(Reussir("ISWPublicationServeurHttp", "GetInfosPublication")
                  .find("<return><AdressePublique>https://ent.ecole.example</AdressePublique><AutoPublication>true"
                        "</AutoPublication><HistoriqueAccessible>true</HistoriqueAccessible><Espaces><item><Identifiant>"
                        "eleve</Identifiant><TypeEspace>Espace Élèves</TypeEspace><GenreTerminal>GT_Mobile"
                        "</GenreTerminal><Url>eleves</Url><Publie>true</Publie><NbUtilisateursConnectes>12"
                        "</NbUtilisateursConnectes><UrlPersonnalise>true</UrlPersonnalise><Ordinal>3</Ordinal>"
                        "<EstExcluDeLaDelegation>false</EstExcluDeLaDelegation></item><item><Identifiant></Identifiant>"),
              std::string::npos);
    // Only CAS, WS-Federation and SAML delegations count.
    for (const auto& [genre, attendu] : std::vector<std::pair<TypeDelegationAuthentification, const char*>>{
             {daCAS, "true"}, {daWsFed, "true"}, {daSAML, "true"}, {daEduConnect, "false"}, {daAucune, "false"}}) {
        Delegation->Active = genre;
        EXPECT_NE(Reussir("ISWPublicationServeurHttp", "GetInfosPublication")
                      .find(std::string("<AvecGestionENT>true</AvecGestionENT><AvecGestionDelegationParEspace>") + attendu +
                            "</AvecGestionDelegationParEspace></return>"),
                  std::string::npos)
            << static_cast<int>(genre);
    }
    EXPECT_NE(Reussir("ISWPublicationServeurHttp", "GetEspacesAExclureDeLaDelegation").find("<return></return>"),
              std::string::npos);
    Reussir("ISWPublicationServeurHttp", "SetEspacesAExclureDeLaDelegation", "<AEspaces><item>1</item></AEspaces>");
}

TEST_F(ServicesWebAdministration, TracesDeDebogage) {
    Demarrer();
    TTraceSimple serveur(CTraceFormatEchangesServeur, Dossier.Chemin + "serveur.txt", false, 3, false);
    TTraceSimple client(CTraceFormatEchangesClient, Dossier.Chemin + "client.txt", false, 3, false);
    struct Cas {
        const char* Genre;
        int32_t Serveur;
        int32_t Client;
    };
    const Cas cas[] = {
        {"GT_Client", 0, 2},
        {"gt_client", 0, 2},
        {"TypeGenreTraceDebogageTCP.GT_Client", 0, 2},
        {"typegenretracedebogagetcp.gt_serveur", 2, 0},
        {"Client", 0, 0},
        {"GT_Clients", 0, 0},
        {".GT_Client", 0, 0},
    };
    for (const Cas& c : cas) {
        serveur.Activer(0);
        client.Activer(0);
        Reussir("ISWDebogage", "ActiverTracesDebugTCP",
                std::string("<AGenreTrace>") + c.Genre + "</AGenreTrace><ANiveau>2</ANiveau>");
        EXPECT_EQ(serveur.Niveau(), c.Serveur) << c.Genre;
        EXPECT_EQ(client.Niveau(), c.Client) << c.Genre;
    }
}

TEST_F(ServicesWebAdministration, JournalDesInvocations) {
    TRef<TInterlocuteur> administration = Creer<TInterlocuteur>(0x80u), donnees = Creer<TInterlocuteur>(0x2u);
    std::map<uint32_t, TInterlocuteur*> publies;
    Demarrer([&](uint32_t ARole) {
        const auto i = publies.find(ARole);
        return i == publies.end() ? nullptr : i->second;
    });
    EXPECT_EQ(Echouer("ActiverJournalInvocationServicesApp", "<AActif>true</AActif>", "soap:Server"),
              "Interlocuteur non trouvé.");
    // Without the administration's peer, the data server's.
    publies[2] = donnees.Get();
    Reussir("ISWDebogage", "ActiverJournalInvocationServicesApp", "<AActif>true</AActif>");
    EXPECT_NE(donnees->GetListeProxies().GetJournalInvocations(), nullptr);
    publies[128] = administration.Get();
    Reussir("ISWDebogage", "ActiverJournalInvocationServicesApp", "<AActif>true</AActif>");
    const IJournalInvocationsServices* premier = administration->GetListeProxies().GetJournalInvocations().Get();
    ASSERT_NE(premier, nullptr);
    // Twice: one journal.
    Reussir("ISWDebogage", "ActiverJournalInvocationServicesApp", "<AActif>true</AActif>");
    EXPECT_EQ(administration->GetListeProxies().GetJournalInvocations().Get(), premier);
    administration->GetListeProxies().GetJournalInvocations()->TracerInformation("essai");
    Reussir("ISWDebogage", "ActiverJournalInvocationServicesApp", "<AActif>false</AActif>");
    EXPECT_EQ(administration->GetListeProxies().GetJournalInvocations(), nullptr);
    Reussir("ISWDebogage", "ActiverJournalInvocationServicesApp", "<AActif>true</AActif>");
    EXPECT_NE(administration->GetListeProxies().GetJournalInvocations(), nullptr);
    Reussir("ISWDebogage", "ActiverJournalInvocationServicesApp", "<AActif>false</AActif>");
    // The journal's files go under the data folder, written by the journal's own thread.
    const std::string dossier = DossierSpecial->DossierDonnees() + "/Journaux/InvocationsServicesApp";
    const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    std::error_code e;
    while (std::filesystem::is_empty(dossier, e) && std::chrono::steady_clock::now() < limite)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_FALSE(std::filesystem::is_empty(dossier, e)) << dossier;
    std::ifstream f(std::filesystem::directory_iterator(dossier)->path());
    const std::string contenu{std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
    EXPECT_NE(contenu.find("essai"), std::string::npos) << contenu;

    // The peers' peer of role 0x100000 behind the one published with role 0x200000; nothing
    // without either.
    Reussir("ISWDebogage", "ActiverJournalInvocationServicesBEE", "<AActif>true</AActif>");
    TRef<TInterlocuteur> relais = Creer<TInterlocuteur>(0x200000u), bee = Creer<TInterlocuteur>(0x100000u);
    publies[0x200000] = relais.Get();
    Reussir("ISWDebogage", "ActiverJournalInvocationServicesBEE", "<AActif>true</AActif>");
    EXPECT_EQ(relais->GetListeProxies().GetJournalInvocations(), nullptr);
    RelierInterlocuteurs(*relais, *bee);
    Reussir("ISWDebogage", "ActiverJournalInvocationServicesBEE", "<AActif>true</AActif>");
    EXPECT_NE(bee->GetListeProxies().GetJournalInvocations(), nullptr);
    EXPECT_EQ(relais->GetListeProxies().GetJournalInvocations(), nullptr);
    Reussir("ISWDebogage", "ActiverJournalInvocationServicesBEE", "<AActif>false</AActif>");
    EXPECT_EQ(bee->GetListeProxies().GetJournalInvocations(), nullptr);
    relais->SetActif(false);
}

TEST_F(ServicesWebAdministration, ArreterServeurQuitteLaBoucle) {
    Demarrer();
    TApplicationBoucle boucle;
    EXPECT_FALSE(boucle.Terminated());
    Reussir("ISWDebogage", "ArreterServeur");
    boucle.ProcessMessages();
    EXPECT_TRUE(boucle.Terminated());
}

TEST_F(ServicesWebAdministration, ExtensionManquanteALEnregistrement) {
    // The second HTTP server is optional...
    EXPECT_NO_THROW(EnregistrerServicesSoapHalvane(Registre, Extensions));
    // ...every other reference is required.
    for (const TGuid& g : {IServeurHttpEspaces::IID, IGestionPublicationServeurHttpEspaces::IID,
                           IConsultationEtatModeExclusif::IID, IListeZezBases::IID,
                           IGestionDelegationDAuthentification::IID, IParametresPublicationServeurHttp::IID,
                           IAuxSWPublicationServeurHttp::IID, IDossierSpecial::IID}) {
        TDictionnaireExtensions extensions;
        Remplir(extensions, g);
        TRegistreServicesWebSoap registre(CEspaceDeNoms, CPrefixeActionSoapAdministration, 34);
        EXPECT_THROW(EnregistrerServicesSoapHalvane(registre, extensions), EExtensionNonSupportee_GraveNePasIgnorer)
            << g.ToString();
    }
}

TEST_F(ServicesWebAdministration, ServeurDAdministrationADistance) {
    // The remote-administration server as the program builds it: WSDL and calls on its own routes.
    TypeExtensionsAdministrationADistanceHttp extensions;
    TAdministrationADistanceHalvane admin("Administration", extensions, Dossier.Chemin, {}, nullptr, CEspaceDeNoms,
                                          Extensions, {});
    admin.InstancierJournaux(Dossier.Chemin + "journaux");
    admin.AjouterAiguillages(*Serveur.Aiguilleur);
    admin.ApresConstruction();
    Serveur.Demarrer();
    admin.CreerServeur(*Serveur.Serveur, *Serveur.Aiguilleur);
    // The four services and the monitoring one.
    EXPECT_EQ(admin.Registre().Services().size(), 5u);
    EXPECT_EQ(admin.TraitementSoap()->Services().at("ISWGestionSecurite"), COptionsServicesSoapAdministration);
    const std::string wsdl = Serveur.Curl(Serveur.Url("/ISWPublicationServeurHttp.wsdl"));
    EXPECT_EQ(Statut(wsdl), "HTTP/1.1 200");
    EXPECT_NE(Corps(wsdl).find("<portType name=\"ISWPublicationServeurHttp\">"), std::string::npos);
    BlackList.Tentatives = 9;
    const std::string r = Poster(Appel("GetInfosSecurite"), "GetInfosSecurite");
    EXPECT_EQ(Statut(r), "HTTP/1.1 200");
    EXPECT_NE(r.find("<NbrTentativesAvantBlacklist>9</NbrTentativesAvantBlacklist>"), std::string::npos) << r;
    // No monitoring information registered here: the document is its root alone.
    const std::string surveillance = Poster(Appel("GetInformations"), "GetInformations");
    EXPECT_EQ(Statut(surveillance), "HTTP/1.1 200");
    EXPECT_NE(surveillance.find("&lt;ROOT/&gt;"), std::string::npos) << surveillance;
    admin.LibererServeur(*Serveur.Serveur);
}
