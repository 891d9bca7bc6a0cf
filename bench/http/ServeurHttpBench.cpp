// The connection server serving a file and a null treatment on loopback, for the HTTP benchmark
// (bench/bench_http.sh): prints "port N", then serves until its standard input is closed.
#include "CommunProduits/base/ServicesApplication.h"
#include "web-server/core/ServeurHttp.h"
#include "web-server/core/TraitementRequeteHttpFichier.h"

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
    if (argc != 2) {
        std::fprintf(stderr, "usage : %s fichier\n", argv[0]);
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
    TRef<TServeurConnexionHttp> serveur =
        Creer<TServeurConnexionHttp>("http://+:0/", aiguilleur, nullptr, nullptr, nullptr, nullptr,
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
