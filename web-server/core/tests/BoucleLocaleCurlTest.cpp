// The request layers over real loopback sockets: curl asks, the HTTP sequencer receives, and each
// step runs the connection exchange, the router, a treatment and the compressors as the server
// does, answered at once on the HTTP thread.
#include "CommunProduits/base/Compression.h"
#include "web-server/core/CompresseursHttp.h"
#include "web-server/core/EchangeConnexionHttp.h"
#include "web-server/core/SequenceurServeurHttp.h"
#include "web-server/core/TraitementRequeteHttp.h"
#include "web-server/core/TraitementRequeteHttpFichier.h"
#include "web-server/core/UtilitaireConnexionHttp.h"

#include "platform/http/ServiceHttp.h"
#include "web-server/core/tests/CurlEssai.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

using namespace qv;
using namespace qv::plateforme;
using qv::essai::ExecuterCommande;

namespace {

constexpr int cDelaiMs = 20000;

std::string LireFichier(const std::string& AChemin) {
    std::ifstream f(AChemin, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

class TFabriqueConnexions : public TImplemente<TObjetInterfacable, IFabriqueEchangesServeurHttp> {
public:
    TEchangeServeurHttp* CreerEchange() override { return CreerObjet<TEchangeConnexionHttp>("/app", nullptr); }
    void LibererEchange(TEchangeServeurHttp* AEchange) override { AEchange->Liberer(); }
};

class TAbonne : public TImplemente<TObjetInterfacable, IAbonneSequenceurServeurHttp> {
public:
    void TraiterFinInitialisation() override { Signaler(true); }
    void TraiterTrace(const std::string&) override {}
    void TraiterErreur(const std::string&) override { Signaler(false); }
    void Signaler(bool APret) {
        std::lock_guard v(M);
        Pret = APret;
        Fini = true;
        C.notify_all();
    }
    bool AttendrePret() {
        std::unique_lock v(M);
        C.wait_for(v, std::chrono::milliseconds(cDelaiMs), [&] { return Fini; });
        return Pret;
    }
    std::mutex M;
    std::condition_variable C;
    bool Fini = false, Pret = false;
};

// The two steps as the connection server runs them: route, treat, then the body, compressed.
class TEtapes : public TImplemente<TObjetInterfacable, IGestionOverlappedServeurHttp> {
public:
    TRef<TAiguilleurHttp> Aiguilleur = Creer<TAiguilleurHttp>();
    TGestionnaireCompresseursHttp Compresseurs;

    TEtapes() {
        Compresseurs.AjouterCompresseur(Creer<TCompresseurGZip>());
        Compresseurs.AjouterCompresseur(Creer<TCompresseurDeflate>());
        Compresseurs.Actif = true;
    }
    bool TraiterEntetesRequete(TEchangeServeurHttp* AEchange, TOverlapped*) override {
        auto& e = static_cast<TEchangeConnexionHttp&>(*AEchange);
        e.InitialiserAdresses();
        if (e.GetVerbe() == HttpVerbePOST)
            return true; // the body step answers
        Executer(e);
        return true;
    }
    bool TraiterCorpsRequete(TEchangeServeurHttp* AEchange, TOverlapped*) override {
        Executer(static_cast<TEchangeConnexionHttp&>(*AEchange));
        return true;
    }
    void AnnulerTraitementsEnCours() override {}

private:
    void Executer(TEchangeConnexionHttp& e) {
        TRef<ITraitementRequeteHttp> t;
        e.SetStatut(200, "OK");
        if (!Aiguilleur->TrouverTraitement(e, t) || !t)
            e.RepondreNonTrouve();
        else
            t->Traiter(e, nullptr);
        std::unique_ptr<TFlux> corps = e.PrendreStreamReponse();
        if (!corps && !e.GetTexteReponse().empty())
            corps = std::make_unique<TFluxMemoire>(std::vector<uint8_t>(e.GetTexteReponse().begin(), e.GetTexteReponse().end()));
        if (!corps)
            return;
        std::unique_ptr<TFluxMemoire> sortie;
        std::string codage;
        bool compresse = false;
        if (!Compresseurs.CompresserStream(*corps, sortie, e, codage, compresse)) {
            e.RepondreNonAcceptable();
            return;
        }
        std::vector<uint8_t> octets(static_cast<size_t>(sortie->GetTaille()));
        sortie->SetPosition(0);
        if (!octets.empty())
            sortie->LireExactement(octets.data(), octets.size());
        const std::string type = e.GetEnteteReponse(HttpEnteteContentType);
        e.SetCorpsReponse(std::move(octets), type);
        if (compresse)
            e.SetEnteteReponse(HttpEnteteContentEncoding, codage);
    }
};

class TTexte : public TTraitementRequeteHttp {
public:
    explicit TTexte(std::string ATexte) : FTexte(std::move(ATexte)) {}

protected:
    void TraiterRequete(TEchangeConnexionHttp& AEchange) override {
        AEchange.SetTypeMime("text/html");
        AEchange.SetCharset("utf-8");
        AEchange.SetTexteReponse(FTexte + AEchange.GetParametreRequete("nom"));
    }
    std::string FTexte;
};

class TCommandeArret : public TParamOperationOverlapped {
public:
    explicit TCommandeArret(TSequenceurServeurHttp& ASeq) : FSeq(ASeq) {}
    void OperationTerminee(uint32_t, uint32_t) override { FSeq.DemanderArret(); }

private:
    TSequenceurServeurHttp& FSeq;
};

class BoucleLocale : public ::testing::Test {
protected:
    void SetUp() override {
        char modele[] = "/tmp/bouclelocaleXXXXXX";
        ASSERT_NE(mkdtemp(modele), nullptr);
        Dossier = modele;
        Page = "<html>";
        for (int i = 0; i < 500; ++i)
            Page += "<p>ligne " + std::to_string(i) + "</p>";
        std::ofstream(Dossier + "/notes.txt", std::ios::binary) << Page;
        Etapes->Aiguilleur->AjouterLien(GRH_Get, "/Accueil.html", Creer<TTexte>(Page));
        Etapes->Aiguilleur->AjouterLien(GRH_Post, "/formulaire", Creer<TTexte>("reçu "));
        Etapes->Aiguilleur->AjouterLien(GRH_Get, "/notes.txt", Creer<qv::essai::TFichierEssai>(Dossier + "/notes.txt"));

        TParametresServiceHttp p;
        p.AdresseEcoute = "127.0.0.1";
        DefinirParametresHttp(&p);
        Seq = std::make_unique<TSequenceurServeurHttp>("http://+:0/app/", Creer<TFabriqueConnexions>(), Abonne,
                                                       Etapes);
        Seq->SetParamCommandes(new TCommandeArret(*Seq));
        Thread = std::thread([this] {
            Seq->Initialiser();
            try {
                Seq->Boucler();
            } catch (...) {
            }
            Seq->Finaliser();
        });
        ASSERT_TRUE(Abonne->AttendrePret());
    }
    void TearDown() override {
        Seq->SignalerCommandes();
        Thread.join();
        Seq->DetruireParamCommandes();
        Seq.reset();
        DefinirParametresHttp(nullptr);
        std::filesystem::remove_all(Dossier);
    }

    std::string Url(const std::string& AChemin) const {
        return "http://127.0.0.1:" + std::to_string(Seq->PortEcoute()) + AChemin;
    }
    // The response's header lines, and its body as received (not decoded) in ACorps.
    std::string Demander(const std::string& AOptions, const std::string& AChemin, std::string& ACorps) {
        const std::string fichier = Dossier + "/corps";
        std::filesystem::remove(fichier);
        const std::string entetes =
            ExecuterCommande("curl -s --max-time 20 -D - -o '" + fichier + "' " + AOptions + " '" + Url(AChemin) + "'");
        ACorps = LireFichier(fichier);
        return entetes;
    }
    static std::string Inflater(const std::string& AOctets, int32_t AFormat) {
        std::vector<uint8_t> o(AOctets.begin(), AOctets.end());
        DecompresserOctets(o, AFormat);
        return std::string(o.begin(), o.end());
    }

    std::string Dossier;
    std::string Page;
    TRef<TAbonne> Abonne = Creer<TAbonne>();
    TRef<TEtapes> Etapes = Creer<TEtapes>();
    std::unique_ptr<TSequenceurServeurHttp> Seq;
    std::thread Thread;
};

} // namespace

TEST_F(BoucleLocale, CodagesChoisisSelonAcceptEncoding) {
    std::string corps;
    std::string e = Demander("-H 'Accept-Encoding: gzip, deflate'", "/app/accueil.html", corps);
    EXPECT_EQ(e.substr(0, 15), "HTTP/1.1 200 OK");
    EXPECT_EQ(qv::essai::EnteteReponse(e, "Content-Encoding"), "gzip");
    EXPECT_EQ(qv::essai::EnteteReponse(e, "Content-Type"), "text/html; charset=utf-8");
    EXPECT_LT(corps.size(), Page.size());
    EXPECT_EQ(Inflater(corps, fcGzip), Page);

    e = Demander("-H 'Accept-Encoding: gzip;q=0.5, deflate'", "/app/ACCUEIL.html", corps);
    EXPECT_EQ(qv::essai::EnteteReponse(e, "Content-Encoding"), "deflate");
    EXPECT_EQ(Inflater(corps, fcDeflateBrut), Page);

    e = Demander("-H 'Accept-Encoding: br'", "/app/accueil.html", corps);
    EXPECT_EQ(qv::essai::EnteteReponse(e, "Content-Encoding"), "");
    EXPECT_EQ(corps, Page);

    e = Demander("-H 'Accept-Encoding: br, identity;q=0'", "/app/accueil.html", corps);
    EXPECT_EQ(e.substr(0, 12), "HTTP/1.1 406");

    // curl's own decoder takes what it announced it accepts.
    EXPECT_EQ(ExecuterCommande("curl -s --compressed --max-time 20 '" + Url("/app/accueil.html") + "'"), Page);
}

TEST_F(BoucleLocale, RoutageEtFormulaire) {
    std::string corps;
    std::string e = Demander("", "/app/inconnu", corps);
    EXPECT_EQ(e.substr(0, 12), "HTTP/1.1 404");
    EXPECT_NE(corps.find("Not Found"), std::string::npos);
    e = Demander("--data-urlencode 'nom=Zoé Dupont'", "/app/formulaire", corps);
    EXPECT_EQ(e.substr(0, 12), "HTTP/1.1 200");
    EXPECT_EQ(corps, "reçu Zoé Dupont");
    e = Demander("", "/app/formulaire?nom=x", corps); // a GET: no POST link of that path
    EXPECT_EQ(e.substr(0, 12), "HTTP/1.1 404");
}

TEST_F(BoucleLocale, FichierEtSiModifieDepuis) {
    std::string corps;
    const std::string e = Demander("", "/app/notes.txt", corps);
    EXPECT_EQ(e.substr(0, 12), "HTTP/1.1 200");
    EXPECT_EQ(corps, Page);
    const std::string date = qv::essai::EnteteReponse(e, "Last-Modified");
    ASSERT_FALSE(date.empty());
    const std::string e304 = Demander("-H 'If-Modified-Since: " + date + "'", "/app/notes.txt", corps);
    EXPECT_EQ(e304.substr(0, 12), "HTTP/1.1 304");
    EXPECT_TRUE(corps.empty());
    const std::string avant = Demander("-H 'If-Modified-Since: Mon, 01 Jan 2001 00:00:00 GMT'", "/app/notes.txt", corps);
    EXPECT_EQ(avant.substr(0, 12), "HTTP/1.1 200");
    EXPECT_EQ(corps, Page);
}
