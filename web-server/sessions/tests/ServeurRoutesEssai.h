#pragma once
// A connection server on a free loopback port serving the session routes of a session map, and
// curl posting to it as the web client does.
#include "web-server/core/ServeurHttp.h"
#include "web-server/sessions/SessionRoutesHttp.h"
#include "web-server/sessions/tests/SessionsEssai.h"

#include "platform/http/ServiceHttp.h"
#include "platform/http/tests/OutilsTestHttp.h"
#include "web-server/core/tests/CurlEssai.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace qv::essai {

struct TServeurRoutesEssai {
    // Listens on 127.0.0.1, under "/app"; ANom names the test's folder of bodies.
    void Demarrer(TGestionnaireSessionsHttp& AGestionnaire, TRef<IBlackListServeurHttp> ABlackList, const std::string& ANom) {
        plateforme::TParametresServiceHttp p;
        p.AdresseEcoute = "127.0.0.1";
        plateforme::DefinirParametresHttp(&p);
        Attente = Creer<TAttenteServices>();
        Routes = Creer<TAiguilleurHttp>();
        EnregistrerRoutesSessions(*Routes, Creer<TUtilitaireTraitementRequeteHttpSession>(AGestionnaire, ABlackList), true,
                                  BlocsIpBouclage());
        Serveur = Creer<TServeurConnexionHttp>("http://+:0/app/", Routes, nullptr, nullptr, nullptr, nullptr,
                                               TServeurConnexionHttp::VerbesParDefaut(), Attente);
        Serveur->SetRacine("/app");
        Serveur->Activer(true);
        ASSERT_TRUE(Serveur->GetActif());
        Dossier = ::testing::TempDir() + "/" + ANom + "-" + std::to_string(Serveur->GetPortEcoute());
        std::filesystem::create_directories(Dossier);
    }
    // Before the session map goes.
    void Arreter() {
        if (Serveur)
            Serveur->Detruire();
        Serveur = nullptr;
    }
    // After the session map went.
    void Nettoyer() {
        plateforme::DefinirParametresHttp(nullptr);
        if (!Dossier.empty())
            std::filesystem::remove_all(Dossier);
    }
    // POSTs the body to the path; the status line and headers, then the body.
    std::string Poster(const std::string& AChemin, const std::string& ACorps) {
        const std::string fichier = Dossier + "/corps.json";
        std::ofstream(fichier, std::ios::binary) << ACorps;
        return CurlPendantBoucle(*Attente, "-H 'Content-Type: application/json' --data-binary @" + fichier +
                                               " 'http://127.0.0.1:" + std::to_string(Serveur->GetPortEcoute()) +
                                               "/app" + AChemin + "'");
    }
    static std::string Corps(const std::string& AReponse) {
        const size_t p = AReponse.find("\r\n\r\n");
        return p == std::string::npos ? std::string() : AReponse.substr(p + 4);
    }

    TRef<TAttenteServices> Attente;
    TRef<TAiguilleurHttp> Routes;
    TRef<TServeurConnexionHttp> Serveur;
    std::string Dossier;
};

} // namespace qv::essai
