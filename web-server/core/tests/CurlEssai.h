#pragma once
// What the tests over loopback share: running curl while the test's thread plays the main loop,
// reading a header of its dump, and a treatment that answers one file of the disk.
#include "CommunProduits/base/Attente.h"
#include "CommunProduits/base/ServicesApplication.h"
#include "web-server/core/ServeurHttp.h"
#include "web-server/core/TraitementRequeteHttpFichier.h"

#include "platform/http/tests/OutilsTestHttp.h"

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <string>

namespace qv::essai {

inline std::string ExecuterCommande(const std::string& ACommande) {
    return plateforme::test::Executer(ACommande);
}

// A wait of the main thread that runs the idle services, as the program's main loop does.
class TAttenteServices : public TAttenteBloquante {
protected:
    void EvaluerAttente(bool& AAttendre, bool& AVerifier) override {
        AAttendre = TServicesApplication::Invoquer(dsiIdle);
        AVerifier = AAttendre; // the pass may have met the condition: look before blocking
    }
};

class TConditionPret : public TImplemente<TObjetInterfacable, IConditionFinDAttente> {
public:
    explicit TConditionPret(std::function<bool()> APret) : FPret(std::move(APret)) {}
    bool EstAtteinte(bool, bool) override { return FPret(); }

private:
    std::function<bool()> FPret;
};

// Runs curl -s -i with the arguments while this thread plays the main loop; the headers, then the body.
inline std::string CurlPendantBoucle(TAttenteServices& AAttente, const std::string& AArguments) {
    auto f = std::async(std::launch::async, [&] { return ExecuterCommande("curl -s -i --max-time 20 " + AArguments); });
    TRef<TConditionPret> pret =
        Creer<TConditionPret>([&] { return f.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
    AAttente.Attendre(pret.Get(), 30);
    return f.get();
}

// The status line's start of what curl -i printed ("HTTP/1.1 200").
inline std::string Statut(const std::string& AReponse) {
    return AReponse.substr(0, 12);
}
// What follows the headers that curl -i printed.
inline std::string Corps(const std::string& AReponse) {
    const size_t p = AReponse.find("\r\n\r\n");
    return p == std::string::npos ? std::string() : AReponse.substr(p + 4);
}

// The value of a header in the lines curl dumps with -D; empty when absent.
inline std::string EnteteReponse(const std::string& AEntetes, const std::string& ANom) {
    const std::string cle = "\r\n" + ANom + ": ";
    const size_t p = AEntetes.find(cle);
    if (p == std::string::npos)
        return {};
    const size_t debut = p + cle.size();
    return AEntetes.substr(debut, AEntetes.find("\r\n", debut) - debut);
}

// A connection server on a free port of 127.0.0.1 under "/app", over the router, activated; the
// HTTP settings of the test (listening on 127.0.0.1) are installed first. Detruire it, then
// DefinirParametresHttp(nullptr), at the end.
inline TRef<TServeurConnexionHttp> CreerServeurBouclage(TRef<TAiguilleurHttp> AAiguilleur, TRef<TAttenteServices> AAttente,
                                                        std::shared_ptr<TGestionnaireJournauxHttp> AJournaux = nullptr) {
    plateforme::TParametresServiceHttp p;
    p.AdresseEcoute = "127.0.0.1";
    plateforme::DefinirParametresHttp(&p);
    TRef<TServeurConnexionHttp> serveur = Creer<TServeurConnexionHttp>(
        "http://+:0/app/", std::move(AAiguilleur), std::make_shared<TGestionnaireCompresseursHttp>(),
        AJournaux ? std::move(AJournaux) : std::make_shared<TGestionnaireJournauxHttp>(), nullptr, nullptr,
        TServeurConnexionHttp::VerbesParDefaut(), std::move(AAttente));
    serveur->SetRacine("/app");
    serveur->Activer(true);
    return serveur;
}

class TFichierEssai : public TTraitementRequeteHttpFichier {
public:
    explicit TFichierEssai(std::string AChemin) : FChemin(std::move(AChemin)) {}

protected:
    void TraiterRequete(TEchangeConnexionHttp& AEchange) override { RepondreFichier(AEchange); }
    std::unique_ptr<TFlux> OuvrirContenu(TEchangeConnexionHttp& AEchange, TDateTime& ADate,
                                         std::string& ANomFichier) override {
        return OuvrirFichierDisque(AEchange, FChemin, ADate, ANomFichier);
    }
    std::string FChemin;
};

} // namespace qv::essai
