#pragma once
// What the tests of the server's pages share: a server on 127.0.0.1 with a port the system picks,
// its router to fill before activation, curl run while the test's thread plays the main loop, and
// a plain HTTP target on another thread that records what it receives.
#include "CommunProduits/security/tests/ServeursHttpEssai.h"
#include "platform/http/ServiceHttp.h"
#include "web-server/core/ServeurHttp.h"
#include "web-server/core/TraitementRequeteHttp.h"
#include "web-server/core/tests/CurlEssai.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

namespace qv::essai {

// The connection server with its reports to the subscribers open to the tests.
class TServeurConnexionHttpEssai : public TServeurConnexionHttp {
public:
    using TServeurConnexionHttp::TServeurConnexionHttp;
    using TServeurHttp::Diffuser;

protected:
    ~TServeurConnexionHttpEssai() override = default;
};

class TServeurPagesEssai {
public:
    TServeurPagesEssai() {
        FParametres.AdresseEcoute = "127.0.0.1";
        plateforme::DefinirParametresHttp(&FParametres);
    }
    ~TServeurPagesEssai() {
        if (Serveur)
            Serveur->Detruire();
        Serveur = nullptr;
        plateforme::DefinirParametresHttp(nullptr);
    }
    TServeurPagesEssai(const TServeurPagesEssai&) = delete;
    TServeurPagesEssai& operator=(const TServeurPagesEssai&) = delete;

    // Builds and starts the server on the router as it is now.
    void Demarrer(uint32_t AVerbes = TServeurConnexionHttp::VerbesParDefaut()) {
        Serveur = Creer<TServeurConnexionHttpEssai>("http://+:0/app/", Aiguilleur,
                                               std::make_shared<TGestionnaireCompresseursHttp>(),
                                               std::make_shared<TGestionnaireJournauxHttp>(), nullptr, nullptr,
                                               AVerbes, Attente);
        Serveur->SetRacine("/app");
        Serveur->Activer(true);
        ASSERT_TRUE(Serveur->GetActif());
    }
    // curl -s -i with the arguments; the headers, then the body.
    std::string Curl(const std::string& AArguments) { return CurlPendantBoucle(*Attente, AArguments); }
    std::string Url(const std::string& AChemin) const {
        return "'http://127.0.0.1:" + std::to_string(Serveur->GetPortEcoute()) + "/app" + AChemin + "'";
    }

    TRef<TAiguilleurHttp> Aiguilleur = Creer<TAiguilleurHttp>();
    TRef<TAttenteServices> Attente = Creer<TAttenteServices>();
    TRef<TServeurConnexionHttpEssai> Serveur;

private:
    plateforme::TParametresServiceHttp FParametres;
};

// Answers every request "204 No Content" and keeps the request line, the headers and the body.
class TCibleHttpEssai final : public TServeurEssai {
public:
    struct TRecue {
        std::string Entete;
        std::string Corps;
    };
    TCibleHttpEssai() { Demarrer(); }
    ~TCibleHttpEssai() override { Arreter(); }
    std::string Url(const std::string& AChemin) const { return "http://127.0.0.1:" + std::to_string(Port()) + AChemin; }
    std::vector<TRecue> Recues() {
        std::lock_guard v(FVerrou);
        return FRecues;
    }

private:
    void Servir(int AConnexion) override {
        std::string entete, corps;
        auto lire = [&](char* ATampon, int ATaille) {
            return AttendreLisible(AConnexion, 10000) ? static_cast<int>(::recv(AConnexion, ATampon, ATaille, 0)) : 0;
        };
        while (!FArret && LireRequete(lire, entete, corps)) {
            {
                std::lock_guard v(FVerrou);
                FRecues.push_back({entete, corps});
            }
            const std::string r = "HTTP/1.1 204 No Content\r\n\r\n";
            if (::send(AConnexion, r.data(), r.size(), MSG_NOSIGNAL) <= 0)
                return;
        }
    }
    std::vector<TRecue> FRecues;
};

} // namespace qv::essai
