// The connection server serving a file and a null treatment on loopback, for the HTTP benchmark
// (bench/bench_http.sh): prints "port N", then serves until its standard input is closed.
// With a web client's folder as second argument (its declaration "declarationProjets_Bench.json"
// inside), the client's files are packed as the program's resources and every other GET is the
// versioned static-file answer ("/E_<espace>_C_<étiquette>/chemin"), as the loopback tests of the
// static files build it; bodies are then compressed as the client accepts (gzip, deflate).
#include "CommunProduits/base/ServicesApplication.h"
#include "web-server/core/CompresseursHttp.h"
#include "web-server/core/ServeurHttp.h"
#include "web-server/core/TraitementRequeteHttpFichier.h"
#include "web-server/project/ConteneurProjetsHttp.h"
#include "web-server/project/EmpaquetageClientWeb.h"
#include "web-server/project/TraitementRequeteFichierHttp.h"

#include "platform/http/ServiceHttp.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <unistd.h>

using namespace qv;

namespace {

// The main thread's wait: the idle services between blocks.
class TAttenteServices : public TAttenteBloquante {
protected:
    void EvaluerAttente(bool& AAttendre, bool& AVerifier) override {
        AAttendre = TServicesApplication::Invoquer(dsiIdle);
        AVerifier = AAttendre;
    }
};

class TConditionFin : public TImplemente<TObjetInterfacable, IConditionFinDAttente> {
public:
    std::atomic<bool> Fin{false};
    bool EstAtteinte(bool, bool) override { return Fin.load(); }
};

class TFichier : public TTraitementRequeteHttpFichier {
public:
    explicit TFichier(std::string AChemin) : FChemin(std::move(AChemin)) {}

protected:
    void TraiterRequete(TEchangeConnexionHttp& AEchange) override { RepondreFichier(AEchange); }
    std::unique_ptr<TFlux> OuvrirContenu(TEchangeConnexionHttp& AEchange, TDateTime& ADate,
                                         std::string& ANomFichier) override {
        return OuvrirFichierDisque(AEchange, FChemin, ADate, ANomFichier);
    }
    std::string FChemin;
};

// Answers at once with two bytes: what the server costs without any work of a treatment.
class TNul : public TTraitementRequeteHttp {
protected:
    void TraiterRequete(TEchangeConnexionHttp& AEchange) override {
        AEchange.SetTypeMime("text/plain");
        AEchange.SetTexteReponse("ok");
    }
};

} // namespace

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage : %s fichier [dossier_client]\n", argv[0]);
        return 2;
    }
    plateforme::TParametresServiceHttp p;
    p.AdresseEcoute = "127.0.0.1";
    // I/O threads: the service's default unless QV_BENCH_HTTP_THREADS says otherwise.
    if (const char* n = std::getenv("QV_BENCH_HTTP_THREADS"))
        p.NbThreads = static_cast<uint32_t>(std::max(1, std::atoi(n)));
    plateforme::DefinirParametresHttp(&p);
    TRef<TAttenteServices> attente = Creer<TAttenteServices>();
    TRef<TAiguilleurHttp> aiguilleur = Creer<TAiguilleurHttp>();
    aiguilleur->AjouterLien(GRH_Get, "/fichier.txt", Creer<TFichier>(argv[1]));
    aiguilleur->AjouterLien(GRH_Get, "/nul", Creer<TNul>());
    TConteneurProjetsHttp conteneur;
    std::shared_ptr<TGestionnaireCompresseursHttp> compresseurs;
    if (argc == 3) {
        const std::string dossier = argv[2];
        auto paquet = TPaquetRessources::DepuisOctets(TPaquetRessources::Empaqueter(
            EntreesClientWeb(dossier, dossier + "/declarationProjets_Bench.json", "Bench", true)));
        conteneur.AjouterProjet("Bench",
                                std::make_unique<TProjetHttpProd>("Bench", true, TFichiersVirtuelsProjetHttp{}, paquet),
                                true);
        if (const std::string erreurs = conteneur.MessageErreursChargement(false); !erreurs.empty()) {
            std::fprintf(stderr, "client : %s\n", erreurs.c_str());
            return 1;
        }
        aiguilleur->SetTraitementParDefaut(GRH_Get, Creer<TTraitementRequeteFichierHttpPublie>(&conteneur));
        compresseurs = std::make_shared<TGestionnaireCompresseursHttp>();
        compresseurs->AjouterCompresseur(Creer<TCompresseurGZip>());
        compresseurs->AjouterCompresseur(Creer<TCompresseurDeflate>());
        compresseurs->Actif = true;
    }
    TRef<TServeurConnexionHttp> serveur =
        Creer<TServeurConnexionHttp>("http://+:0/", aiguilleur, compresseurs, nullptr, nullptr, nullptr,
                                     TServeurConnexionHttp::VerbesParDefaut(), attente);
    serveur->Activer(true);
    std::printf("port %u\n", serveur->GetPortEcoute());
    std::fflush(stdout);
    TRef<TConditionFin> fin = Creer<TConditionFin>();
    std::thread lecteur([&] {
        char c;
        while (::read(0, &c, 1) > 0) {
        }
        fin->Fin = true;
        Supports<IReveilThread>(attente)->Reveiller();
    });
    attente->Attendre(fin.Get(), 0);
    lecteur.join();
    serveur->Detruire();
    return 0;
}
