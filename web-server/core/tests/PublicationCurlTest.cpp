// The request layers behind the connection server as a publication runs it: steps on the main
// thread (whose wait runs the idle services), curl over loopback. Error pages of the product,
// the root redirection, the language cookie, the parsed User-Agent, file answers and journals.
#include "web-server/core/GenerationPageHtml.h"
#include "web-server/core/GestionnaireErreurHttp.h"
#include "web-server/core/JournauxHttp.h"
#include "web-server/core/ServeurHttp.h"
#include "web-server/core/TraitementRequeteHttpFichier.h"

#include "platform/http/ServiceHttp.h"
#include "web-server/core/tests/CurlEssai.h"
#include "web-server/core/tests/JournalEssai.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <future>

using namespace qv;
using namespace qv::essai;
using namespace qv::plateforme;

namespace {

class TGestionnaireProduit : public TGestionnaireErreurHttp {
public:
    using TGestionnaireErreurHttp::TGestionnaireErreurHttp;
    void AffecterBase(TBaseXi*) override {}

protected:
    std::string GetSousTitre() override { return "Lycée <Test>"; }
    bool EstExcluDesMoteurs() override { return true; }
    std::string GetTitre(const std::string&) override { return "%s"; }
    std::string GetFormatDescription() override { return ""; }
    std::string GetCouleurTheme() override { return "#000000"; }
    std::string GetStyle(const std::string&) override { return ""; }
    std::string GetLangue() override { return "fr"; }
};

// Answers what the request layers made of the request.
class TEcho : public TTraitementRequeteHttp {
protected:
    void TraiterRequete(TEchangeConnexionHttp& AEchange) override {
        AEchange.SetTypeMime("text/plain");
        AEchange.SetTexteReponse("langue=" + std::to_string(AEchange.GetLangue()) + " navigateur=" +
                                 TUtilitaireUserAgent::GetNavigateur(TCacheUserAgent::UserAgentDe(AEchange)) +
                                 " systeme=" + TUtilitaireUserAgent::GetSysteme(TCacheUserAgent::UserAgentDe(AEchange)));
    }
};

class TJournal : public TJournalTraces<IJournalHttp> {
public:
    std::vector<std::string> Lignes;
    bool AccepteEvenement(const TEvenementHttp&) override { return true; }
    void EnregistrerEvenement(const TEvenementHttp& e) override {
        std::string l = std::to_string(e.Genre());
        if (auto* d = dynamic_cast<const TReceptionDonneesRequeteHttp*>(&e))
            l += " corps " + std::to_string(d->TailleCorps()) + " copie " + std::to_string(d->PostedDataBuffer().size());
        Lignes.push_back(l);
    }
};

class Publication : public ::testing::Test {
protected:
    void SetUp() override {
        char modele[] = "/tmp/publicationXXXXXX";
        ASSERT_NE(mkdtemp(modele), nullptr);
        Dossier = modele;
        std::ofstream(Dossier + "/notes.txt", std::ios::binary) << "notes du jour";
        TParametresServiceHttp p;
        p.AdresseEcoute = "127.0.0.1";
        DefinirParametresHttp(&p);
        Attente = Creer<TAttenteServices>();
        auto aiguilleur = Creer<TAiguilleurHttp>();
        aiguilleur->AjouterLien(GRH_Get, "/echo", Creer<TEcho>());
        aiguilleur->AjouterLien(GRH_Post, "/echo", Creer<TEcho>());
        aiguilleur->AjouterLien(GRH_Get, "/notes.txt", Creer<qv::essai::TFichierEssai>(Dossier + "/notes.txt"));
        Journaux = std::make_shared<TGestionnaireJournauxHttp>();
        Journaux->AjouterJournal(Journal);
        auto compresseurs = std::make_shared<TGestionnaireCompresseursHttp>();
        Serveur = Creer<TServeurConnexionHttp>("http://+:0/app/", aiguilleur, compresseurs, Journaux, nullptr, nullptr,
                                               TServeurConnexionHttp::VerbesParDefaut(), Attente);
        Serveur->SetRacine("/app");
        Serveur->SetGestionnaireErreur(Creer<TGestionnaireProduit>(TRef<IInformationApplication>(
            Creer<TInformationApplication>("KALENDRA", pvKalendra, GAI_ServeurHttp, TypeVersion{1, 0}, 0, FRANCE,
                                           meAucun)
                .Get())));
        Serveur->SetChangementLangue(Creer<TChangementLangueHttp>(std::set<TypeIdLangue>{1036, 1031}));
        Serveur->Activer(true);
        ASSERT_TRUE(Serveur->GetActif());
    }
    void TearDown() override {
        Serveur->Detruire();
        Serveur = nullptr;
        DefinirParametresHttp(nullptr);
        DefinirLanguesPrefereesThread({});
        std::filesystem::remove_all(Dossier);
    }
    // Runs curl while this thread plays the main loop; the headers, then the body.
    std::string Curl(const std::string& AArguments) { return CurlPendantBoucle(*Attente, AArguments); }
    std::string Url(const std::string& AChemin) const {
        return "'http://127.0.0.1:" + std::to_string(Serveur->GetPortEcoute()) + AChemin + "'";
    }

    std::string Dossier;
    TRef<TAttenteServices> Attente;
    TRef<TJournal> Journal = Creer<TJournal>();
    std::shared_ptr<TGestionnaireJournauxHttp> Journaux;
    TRef<TServeurConnexionHttp> Serveur;
};

} // namespace

TEST_F(Publication, PageDErreurDuProduit) {
    const std::string r = Curl(Url("/app/absent"));
    EXPECT_EQ(r.substr(0, 12), "HTTP/1.1 404");
    const std::string page = Corps(r);
    EXPECT_NE(page.find("<h3 tabindex=\"0\">La page demandée n'existe pas<br/>Erreur 404</h3>"), std::string::npos);
    EXPECT_NE(page.find("<h2><span>Lycée &lt;Test&gt;</span></h2>"), std::string::npos);
    EXPECT_NE(page.find("src=\"/app/images/pageserreur/KALENDRA-anim-erreur.json\""), std::string::npos);
}

TEST_F(Publication, RacineRedirigeeSansLHote) {
    const std::string r = Curl("-H 'Host: evil.example' " + Url("/app?x=1"));
    EXPECT_EQ(r.substr(0, 12), "HTTP/1.1 301");
    EXPECT_EQ(EnteteReponse(r, "Location"), "/app/?x=1");
}

TEST_F(Publication, LangueEtNavigateurDeLaRequete) {
    const std::string firefox = "Mozilla/5.0 (X11; Linux x86_64; rv:121.0) Gecko/20100101 Firefox/121.0";
    std::string r = Curl("-A '" + firefox + "' -b 'qvlang=1031' " + Url("/app/echo"));
    EXPECT_EQ(Corps(r), "langue=1031 navigateur=Firefox 121.0.0 systeme=Linux_base ");
    EXPECT_EQ(EnteteReponse(r, "Set-Cookie"), "");
    r = Curl("-b 'qvlang=abc' " + Url("/app/echo"));
    EXPECT_EQ(Corps(r), "langue=1036 navigateur=NavigateurInconnu 0.0.0 systeme=SystemeInconnu ");
    EXPECT_EQ(EnteteReponse(r, "Set-Cookie"), CCookieLangueSupprime);
}

TEST_F(Publication, FichierPuis304) {
    std::string r = Curl(Url("/app/notes.txt"));
    EXPECT_EQ(r.substr(0, 12), "HTTP/1.1 200");
    EXPECT_EQ(Corps(r), "notes du jour");
    const std::string date = EnteteReponse(r, "Last-Modified");
    ASSERT_FALSE(date.empty());
    r = Curl("-H 'If-Modified-Since: " + date + "' " + Url("/app/notes.txt"));
    EXPECT_EQ(r.substr(0, 12), "HTTP/1.1 304");
    EXPECT_EQ(Corps(r), "");
}

TEST_F(Publication, JournauxSansLesCorpsDesRequetes) {
    Curl("--data 'motdepasse=secret' " + Url("/app/echo"));
    // Headers, body (its length only), response.
    EXPECT_EQ(Journal->Lignes, (std::vector<std::string>{std::to_string(GEH_EnteteRequete),
                                                         std::to_string(GEH_DonneesRequete) + " corps 17 copie 0",
                                                         std::to_string(GEH_Reponse)}));
}
