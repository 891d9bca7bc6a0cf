// The route table of the spaces server over loopback with curl: each route of the sessions reaches
// its own treatment (the session calls, uploads by slices, one-time URLs, public-URL files, the
// end-of-update page, the client log and the CSP reports), and its session map refuses to start
// without a base; the administration server's view of the spaces' sessions.
#include "Halvane/application/ServeursHttpHalvane.h"

#include "CommunProduits/communication/NotifieursMessages.h"
#include "JournalAdminEssai.h"
#include "web-server/project/tests/ServeurPublicationEssai.h"
#include "web-server/sessions/DispatchRequetesAjax.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

using namespace qv;
using namespace qv::essai;

namespace {

// The test program has no languages file.
class TGestionHalvaneEssai : public TGestionHalvane {
public:
    using TGestionHalvane::TGestionHalvane;

protected:
    TRef<IChangementLangueHttp> CreerChangementLangue() override {
        return Creer<TChangementLangueHttp>(std::set<TypeIdLangue>{1036});
    }
};

class RoutesEspaces : public TEssaiServeurBoucleLocale<TGestionHalvaneEssai> {
protected:
    void SetUp() override {
        TEssaiServeurBoucleLocale::SetUp();
        Liste = Creer<TListeJournauxHttp>(TRef<IPersistanceParametresApplicatif>(Persistance.Get()), CNomServeurEspaces);
        Liste->Ajouter(Application);
        Sessions = Creer<TSessionsEspacesHalvane>(TParametresSessionsHttp{}, TRef<IListeJournauxHttp>(Liste.Get()),
                                                  nullptr);
        Serveur = Creer<TGestionHalvaneEssai>(TypeArgumentsServeurEspacesHalvane{
            TRef<IPersistanceParametresApplicatif>(Persistance.Get()), Dossier.Chemin + "Journaux/",
            TRef<IParametresPublicationServeurHttp>(Parametres.Get()), nullptr, nullptr, Sessions,
            TRef<IAdminJournalEvenement>(JournalAdmin.Get()), Creer<TNotifieurMessagesServeur>(),
            TRef<IListeJournauxHttp>(Liste.Get()), TRef<IAttente>(Attente.Get())});
    }
    void TearDown() override {
        if (Serveur)
            Serveur->Arreter(true);
        Sessions->Carte().SetAiguilleur(nullptr);
        if (Aiguilleur)
            Aiguilleur->Liberer();
        TEssaiServeurBoucleLocale::TearDown();
    }
    // A loaded base gives the map its dispatcher.
    void DonnerAiguilleur() {
        Aiguilleur = CreerObjet<TAiguilleurRequetesAjax>();
        Sessions->Carte().SetAiguilleur(Aiguilleur);
    }
    std::string Post(const std::string& AChemin, const std::string& ACorps, const std::string& AType = "application/json") {
        std::ofstream(Dossier.Chemin + "corps", std::ios::binary) << ACorps;
        return Curl("-H 'Content-Type: " + AType + "' --data-binary @" + Dossier.Chemin + "corps " + Url(AChemin));
    }
    std::string LireJournaux(const std::string& ASousDossier) {
        std::string tout;
        std::error_code e;
        for (auto it = std::filesystem::recursive_directory_iterator(Dossier.Chemin + "Journaux/", e);
             it != std::filesystem::recursive_directory_iterator(); ++it)
            if (it->is_regular_file() && it->path().string().find(ASousDossier) != std::string::npos) {
                std::ifstream f(it->path(), std::ios::binary);
                tout.append(std::istreambuf_iterator<char>(f), {});
            }
        return tout;
    }

    TDossierTemporaire Dossier;
    TRef<TPersistanceEssai> Persistance = Creer<TPersistanceEssai>();
    TRef<TParametresPublicationEssai> Parametres = Creer<TParametresPublicationEssai>();
    TRef<TJournalMemoire> Application = Creer<TJournalMemoire>("Application");
    TRef<TJournalAdminEssai> JournalAdmin = Creer<TJournalAdminEssai>();
    TRef<TListeJournauxHttp> Liste;
    TRef<TSessionsEspacesHalvane> Sessions;
    TAiguilleurRequetesAjax* Aiguilleur = nullptr;
};

} // namespace

TEST_F(RoutesEspaces, SansBaseLesSessionsRefusentDeDemarrer) {
    Serveur->Demarrer();
    EXPECT_FALSE(Serveur->EstDemarre());
    EXPECT_TRUE(Application->Contient("Erreur publication [WebEspaces - GestionnaireSessionsHttp] : La base n'est pas chargée"));
    EXPECT_EQ(Sessions->MotifIndisponibilite(), "La base n'est pas chargée");
    DonnerAiguilleur();
    EXPECT_EQ(Sessions->MotifIndisponibilite(), SEspacesNonPublies);
    Serveur->Demarrer();
    EXPECT_TRUE(Serveur->EstDemarre());
    EXPECT_EQ(Sessions->MotifIndisponibilite(), "");
}

TEST_F(RoutesEspaces, ChaqueRouteASonTraitement) {
    DonnerAiguilleur();
    Serveur->Demarrer();
    ASSERT_TRUE(Serveur->EstDemarre());
    struct Cas {
        const char* Verbe;
        const char* Chemin;
        const char* Corps;
        const char* Statut;
    } cas[] = {
        // The session map reads the envelope: an unreadable one is its 500.
        {"POST", "appelfonction/1/", "pas du json", "HTTP/1.1 500"},
        {"POST", "appelpolling/1/", "pas du json", "HTTP/1.1 500"},
        {"GET", "urlunique?S=12&ID=3", "", "HTTP/1.1 404"},
        // No loaded base behind the public files.
        {"GET", "fichierurlpublique?param=x", "", "HTTP/1.1 503"},
        {"GET", "MAJServeurFin.html", "", "HTTP/1.1 200"},
        {"POST", "LogClientLeger", R"({"ns":17,"msg":"erreur du client"})", "HTTP/1.1 200"},
        {"POST", "LogRapportCSP", R"({"csp-report":{"blocked-uri":"https://ailleurs.example/x.js"}})",
         "HTTP/1.1 200"},
        {"GET", "absente.html", "", "HTTP/1.1 404"},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.Chemin);
        const std::string r = std::string(c.Verbe) == "POST" ? Post(c.Chemin, c.Corps) : Curl(Url(c.Chemin));
        EXPECT_EQ(Statut(r), c.Statut) << r;
    }
    // An upload that is not multipart is refused by the upload treatment, not left without route.
    const std::string upload = Post("uploadfilesession/1/", "x", "text/plain");
    EXPECT_NE(Statut(upload), "HTTP/1.1 404") << upload;
    EXPECT_NE(Statut(upload), "HTTP/1.1 200") << upload;
    Serveur->Arreter(false);
    EXPECT_NE(LireJournaux("ErreursClientLeger").find("erreur du client"), std::string::npos);
    EXPECT_NE(LireJournaux("RapportCSP").find("ailleurs.example"), std::string::npos);
}

TEST_F(RoutesEspaces, EtatDesSessionsVuDeLAdministration) {
    // Served by the spaces server itself here: the same treatments the administration server links.
    Serveur->Aiguilleur().AjouterLien(GRH_Get, "EtatSessions", Serveur->CreerTraitementEtatSessions());
    DonnerAiguilleur();
    Serveur->Demarrer();
    ASSERT_TRUE(Serveur->EstDemarre());
    const std::string etat = Curl(Url("EtatSessions"));
    EXPECT_EQ(Statut(etat), "HTTP/1.1 200") << etat;
    EXPECT_EQ(Corps(etat), SEspacesPublies);
}

TEST(SessionsEspacesHalvane, UnSeulAnalyseurDesAppareilsInconnusLeTempsDeLaCarte) {
    TDictionnaireExtensions extensions;
    TRef<TListeJournauxHttp> liste = Creer<TListeJournauxHttp>(TRef<IPersistanceParametresApplicatif>(), CNomServeurEspaces);
    {
        TRef<TSessionsEspacesHalvane> sessions =
            Creer<TSessionsEspacesHalvane>(TParametresSessionsHttp{}, TRef<IListeJournauxHttp>(liste.Get()), &extensions);
        TRef<IAnalyseurFrequenceAppareilInconnu> analyseur = extensions.Get<IAnalyseurFrequenceAppareilInconnu>(true);
        ASSERT_TRUE(analyseur);
        // The one analyser counts for every space: a browser registered ten times advises on the tenth.
        TypeInfosSecurisationCompte infos;
        infos.FAvecEnregistrementSource = true;
        infos.FGenreSourceConnexion = GSC_Navigateur;
        infos.FLibelleSysteme = TypeMotDePasseOffusque::Create("Firefox");
        std::string conseil;
        int conseils = 0;
        for (int i = 0; i < 10; ++i)
            conseils += analyseur->Analyser("UTI-1", infos, conseil) ? 1 : 0;
        EXPECT_EQ(conseils, 1);
        EXPECT_NE(conseil.find("10 fois"), std::string::npos) << conseil;
    }
    EXPECT_FALSE(extensions.Get<IAnalyseurFrequenceAppareilInconnu>(true));
}
