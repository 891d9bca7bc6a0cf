#pragma once
// A session map behind a connection server on a free loopback port, with the session routes, the
// upload route and the one-time URLs, and a session whose page has made its first request; curl
// plays the browser.
#include "web-server/core/ServeurHttp.h"
#include "web-server/sessions/NotificationsSessionHttp.h"
#include "web-server/sessions/SessionRoutesHttp.h"
#include "web-server/sessions/UploadFichiersSession.h"
#include "web-server/sessions/UrlUniqueSession.h"
#include "web-server/sessions/tests/SessionsEssai.h"

#include "platform/http/ServiceHttp.h"
#include "platform/http/tests/OutilsTestHttp.h"
#include "web-server/core/tests/CurlEssai.h"

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace qv::essai {

// A session of the test space whose user side stores its uploads in the session's cache and
// answers its polls from the session's notifications.
class TSessionBouclageEssai : public TSessionEssai {
public:
    using TSessionEssai::TSessionEssai;
    TypeEtatUpload UploadFichier(TEchangeConnexionHttp&, TypeInfosUploadFile& AInfos,
                                 plateforme::TObjetJson&) override {
        return TCacheSessionUploadFichier::DeSession(*this, Quota).AjouterPieceJointe(AInfos);
    }
    bool EstSignalementDu() override {
        ++VerificationsSignalement;
        return TNotificationsSessionHttp::DeSession(*this).EstSignalementDu();
    }
    void RepondreNotificationsPolling(TParametresHttpRequeteCP& AParametres) override {
        TNotificationsSessionHttp::DeSession(*this).AjouterSignalementsReponse(
            AParametres.JSONSignatureReponse());
    }
    std::shared_ptr<TQuotaUploadsSessions> Quota;
    int VerificationsSignalement = 0;
};

// A session of the test space alone (no HTTP), with its "Saisie" and "ErreursSaisie" journals and
// a clock the test moves.
template <class TSession, uint32_t ANumero> class SessionSeuleEssai : public ::testing::Test {
protected:
    void SetUp() override {
        Parametres.Horloge = Horloge.Horloge();
        Journaux = Creer<TListeJournauxHttp>(nullptr, "Essai");
        Saisie = Creer<TJournalEssai>("Saisie");
        Erreurs = Creer<TJournalEssai>("ErreursSaisie");
        Journaux->Ajouter(Saisie);
        Journaux->Ajouter(Erreurs);
        Session = CreerObjet<TSession>(ANumero, uint8_t{1}, emeh_Normal, uint16_t{0}, Journaux, &Extensions,
                                       Parametres);
    }
    void TearDown() override {
        if (Session)
            Session->Liberer();
    }

    THorlogeEssai Horloge;
    TParametresSessionsHttp Parametres;
    TRef<TListeJournauxHttp> Journaux;
    TRef<TJournalEssai> Saisie, Erreurs;
    TDictionnaireExtensions Extensions;
    TSession* Session = nullptr;
};

class TGestionnaireUploadEssai : public TGestionnaireSessionsHttp {
public:
    using TGestionnaireSessionsHttp::TGestionnaireSessionsHttp;
    std::shared_ptr<TQuotaUploadsSessions> Quota = std::make_shared<TQuotaUploadsSessions>();

protected:
    TAiguilleurRequetesAjax* CreerAiguilleur(TBaseXi*) override {
        return CreerObjet<TAiguilleurRequetesAjax>();
    }
    TSessionHttp* CreerSessionHttp(TEchangeConnexionHttp& AEchange, uint32_t ANumero, uint8_t) override {
        auto* s = CreerObjet<TSessionBouclageEssai>(ANumero, uint8_t{1}, emeh_Normal, uint16_t{0},
                                                    ListeJournaux(), ExtensionsServeur(), Parametres());
        s->Quota = Quota;
        s->ObjetsParClasse().EnregistrerObjet(new TSecuriteSessionHttp(*s, AEchange, "", {}), true);
        return s;
    }
};

// The session routes of the map, its upload route and its one-time URLs, open to loopback.
inline void EnregistrerRoutesBouclage(TAiguilleurHttp& ARoutes, TGestionnaireSessionsHttp& AGestionnaire) {
    EnregistrerRoutesSessions(ARoutes, Creer<TUtilitaireTraitementRequeteHttpSession>(AGestionnaire, nullptr), true,
                              BlocsIpBouclage());
    auto upload = Creer<TTraitementRequeteUploadFileSession>(AGestionnaire);
    upload->SetBlocsIpAutorises(BlocsIpBouclage());
    ARoutes.AjouterFiltre(std::make_unique<TFiltreRequeteUploadFileSession>(), upload);
    auto urlUnique = Creer<TTraitementRequeteUrlUnique>(AGestionnaire);
    urlUnique->SetBlocsIpAutorises(BlocsIpBouclage());
    ARoutes.AjouterFiltre(std::make_unique<TFiltreRequeteUrlUnique>(), urlUnique);
}

// The server announces to the session an update 30 s after the clock's instant (a local date-time).
inline void AnnoncerMAJServeurDans30s(TSessionHttp& ASession, const THorlogeSessionsHttp& AHorloge) {
    const int64_t instant = AHorloge.Instant();
    const std::time_t s = static_cast<std::time_t>(instant / 1000);
    std::tm local{};
    localtime_r(&s, &local);
    TNotificationsSessionHttp::DeSession(ASession).SurNotificationMAJServeur(
        25569.0 + static_cast<double>(instant + int64_t{local.tm_gmtoff} * 1000 + 30000) / 86400000.0);
}

// The route behind a connection server on a free loopback port, reached with curl.
class ServeurSessionsBouclage : public ::testing::Test {
protected:
    void SetUp() override {
        plateforme::TParametresServiceHttp p;
        p.AdresseEcoute = "127.0.0.1";
        plateforme::DefinirParametresHttp(&p);
        Parametres.Horloge = Horloge.Horloge();
        Journaux = Creer<TListeJournauxHttp>(nullptr, "Essai");
        Erreurs = Creer<TJournalEssai>("ErreursSaisie");
        Journaux->Ajouter(Erreurs);
        Aiguilleur = CreerObjet<TAiguilleurRequetesAjax>();
        Aiguilleur->AjouterRequete(Creer<TRequeteEssai_>("Lire", [](TParametresHttpRequeteCP&) {}));
        Gestionnaire = std::make_unique<TGestionnaireUploadEssai>(Parametres, Journaux, &Extensions);
        Gestionnaire->SetAiguilleur(Aiguilleur);
        Gestionnaire->Activer();

        Attente = Creer<TAttenteServices>();
        Routes = Creer<TAiguilleurHttp>();
        EnregistrerRoutesBouclage(*Routes, *Gestionnaire);
        Serveur = Creer<TServeurConnexionHttp>("http://+:0/app/", Routes, nullptr, nullptr, nullptr, nullptr,
                                               TServeurConnexionHttp::VerbesParDefaut(), Attente);
        Serveur->SetRacine("/app");
        Serveur->Activer(true);
        ASSERT_TRUE(Serveur->GetActif());
        Dossier = ::testing::TempDir() + "/bouclage-sessions-" + std::to_string(Serveur->GetPortEcoute());
        std::filesystem::create_directories(Dossier);

        // A session whose page has made its first request (order numbers 1 then 2).
        TRequeteEssai r;
        TPtrEchangeConnexion e = r.Creer();
        Session = static_cast<TSessionBouclageEssai*>(Gestionnaire->CreerSession(*e, 3));
        ASSERT_NE(Session, nullptr);
        Client.Session = Session->GetNumero();
        const std::string reponse = Poster("/appelfonction/3/" + std::to_string(Client.Session) + "/x",
                                           Client.Corps("Lire", R"({"data":{}})", 1));
        ASSERT_NE(reponse.find("HTTP/1.1 200"), std::string::npos) << reponse;
        Client.Ordre = 2;
    }
    void TearDown() override {
        Serveur->Detruire();
        Serveur = nullptr;
        Gestionnaire.reset();
        Aiguilleur->Liberer();
        plateforme::DefinirParametresHttp(nullptr);
        std::filesystem::remove_all(Dossier);
    }
    std::string Url(const std::string& AChemin) const {
        return "'http://127.0.0.1:" + std::to_string(Serveur->GetPortEcoute()) + "/app" + AChemin + "'";
    }
    std::string Poster(const std::string& AChemin, const std::string& ACorps) {
        const std::string fichier = Dossier + "/corps.json";
        std::ofstream(fichier, std::ios::binary) << ACorps;
        return CurlPendantBoucle(*Attente, "-H 'Content-Type: application/json' --data-binary @" + fichier +
                                               " " + Url(AChemin));
    }
    // One multipart POST of those bytes, with a Content-Range when given.
    std::string Envoyer(const std::vector<uint8_t>& AOctets, const std::string& APlage,
                        const std::string& ANomFichier = "f.bin", const std::string& AId = "pj1") {
        const std::string fichier = Dossier + "/tranche";
        std::ofstream(fichier, std::ios::binary)
            .write(reinterpret_cast<const char*>(AOctets.data()),
                   static_cast<std::streamsize>(AOctets.size()));
        std::string args = "-F 'files[]=@" + fichier + ";filename=" + ANomFichier +
                           "' -F u_ns=" + std::to_string(Client.Session) + " -F 'u_no=" +
                           ChiffrerTexteEchange(std::to_string(Client.Ordre + 1), "", "", false) +
                           "' -F u_idF=" + AId + " -F u_idR=SaisieDevoir";
        if (!APlage.empty())
            args += " -H 'Content-Range: " + APlage + "'";
        return CurlPendantBoucle(*Attente, args + " " + Url("/UploadFileSession/3/x"));
    }
    static std::string Corps(const std::string& AReponse) {
        const size_t p = AReponse.find("\r\n\r\n");
        return p == std::string::npos ? std::string() : AReponse.substr(p + 4);
    }
    static int64_t Etat(const std::string& AReponse) {
        auto o = LireObjetJsonEchange(Corps(AReponse), 8);
        int64_t e = -1;
        return o && EntierMembre(*o, "etat", e) ? e : -1;
    }
    TCacheSessionUploadFichier& Cache() { return TCacheSessionUploadFichier::DeSession(*Session, nullptr); }

    THorlogeEssai Horloge;
    TParametresSessionsHttp Parametres;
    TRef<TListeJournauxHttp> Journaux;
    TRef<TJournalEssai> Erreurs;
    TDictionnaireExtensions Extensions;
    TAiguilleurRequetesAjax* Aiguilleur = nullptr;
    std::unique_ptr<TGestionnaireUploadEssai> Gestionnaire;
    TRef<TAttenteServices> Attente;
    TRef<TAiguilleurHttp> Routes;
    TRef<TServeurConnexionHttp> Serveur;
    std::string Dossier;
    TSessionBouclageEssai* Session = nullptr;
    TClientEssai Client;
};

} // namespace qv::essai
