#include "web-server/core/SequenceurServeurHttp.h"

#include "platform/http/ServiceHttp.h"
#include "platform/http/tests/OutilsTestHttp.h"
#include "web-server/core/tests/FabriqueEchangesTest.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <thread>

#include <algorithm>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace qv;
using namespace qv::plateforme;

namespace {

constexpr int cDelaiMs = 20000;

using qv::plateforme::test::Executer;

using TFabrique = qv::test::TFabriqueEchangesTest;

// Everything the HTTP thread reports, for the test thread to wait on.
class TAbonne : public TImplemente<TObjetInterfacable, IAbonneSequenceurServeurHttp> {
public:
    void TraiterFinInitialisation() override { Ajouter("init"); }
    void TraiterTrace(const std::string& ATrace) override { Ajouter("trace " + ATrace); }
    void TraiterErreur(const std::string& AErreur) override { Ajouter("erreur " + AErreur); }
    void Ajouter(std::string ALigne) {
        std::lock_guard v(M);
        Lignes.push_back(std::move(ALigne));
        C.notify_all();
    }
    // Waits for a line starting with ADebut; returns it ("" at the deadline).
    std::string Attendre(const std::string& ADebut) {
        std::unique_lock v(M);
        std::string trouvee;
        C.wait_for(v, std::chrono::milliseconds(cDelaiMs), [&] {
            for (const std::string& l : Lignes)
                if (l.rfind(ADebut, 0) == 0)
                    return (trouvee = l), true;
            return false;
        });
        return trouvee;
    }
    std::mutex M;
    std::condition_variable C;
    std::vector<std::string> Lignes;
};

// Steps answered on the HTTP thread, or kept for the test thread to answer and post.
class TGestion : public TImplemente<TObjetInterfacable, IGestionOverlappedServeurHttp> {
public:
    std::function<bool(TEchangeServeurHttp*)> Entetes = [](TEchangeServeurHttp* e) {
        e->SetStatut(200, "OK");
        const std::string corps = "chemin " + std::string(e->GetRequete()->Chemin.Vue());
        e->SetCorpsReponse(std::vector<uint8_t>(corps.begin(), corps.end()), "text/plain");
        return true;
    };
    std::function<bool(TEchangeServeurHttp*)> Corps = [](TEchangeServeurHttp* e) {
        e->SetStatut(200, "OK");
        const std::string corps = "recu " + std::to_string(e->CorpsRequete.size());
        e->SetCorpsReponse(std::vector<uint8_t>(corps.begin(), corps.end()), "text/plain");
        return true;
    };
    bool TraiterEntetesRequete(TEchangeServeurHttp* AEchange, TOverlapped* APtr) override {
        return Garder(Entetes(AEchange), AEchange, APtr);
    }
    bool TraiterCorpsRequete(TEchangeServeurHttp* AEchange, TOverlapped* APtr) override {
        return Garder(Corps(AEchange), AEchange, APtr);
    }
    void AnnulerTraitementsEnCours() override {
        std::lock_guard v(M);
        Annulations++;
        C.notify_all();
    }
    bool Garder(bool AFait, TEchangeServeurHttp* AEchange, TOverlapped* APtr) {
        if (!AFait) {
            std::lock_guard v(M);
            EnAttente.emplace_back(AEchange, APtr);
            C.notify_all();
        }
        return AFait;
    }
    std::pair<TEchangeServeurHttp*, TOverlapped*> Prendre() {
        std::unique_lock v(M);
        C.wait_for(v, std::chrono::milliseconds(cDelaiMs), [&] { return !EnAttente.empty(); });
        if (EnAttente.empty())
            return {nullptr, nullptr};
        auto r = EnAttente.front();
        EnAttente.pop_front();
        return r;
    }
    bool AttendreAnnulation() {
        std::unique_lock v(M);
        return C.wait_for(v, std::chrono::milliseconds(cDelaiMs), [&] { return Annulations > 0; });
    }
    std::mutex M;
    std::condition_variable C;
    std::deque<std::pair<TEchangeServeurHttp*, TOverlapped*>> EnAttente;
    int Annulations = 0;
};

class TCommandeArret : public TParamOperationOverlapped {
public:
    explicit TCommandeArret(TSequenceurServeurHttp& ASeq) : FSeq(ASeq) {}
    void OperationTerminee(uint32_t, uint32_t) override { FSeq.DemanderArret(); }

private:
    TSequenceurServeurHttp& FSeq;
};

// A sequencer running on its own thread, stopped and checked at the end of the test.
class TServeur {
public:
    explicit TServeur(const std::string& APrefixe = "http://+:0/app/") {
        TParametresServiceHttp p;
        p.AdresseEcoute = "127.0.0.1";
        p.DelaiEntetesMs = p.DelaiInactiviteMs = p.DelaiCorpsMs = 1000;
        DefinirParametresHttp(&p);
        Fabrique = Creer<TFabrique>();
        Abonne = Creer<TAbonne>();
        Gestion = Creer<TGestion>();
        Seq = std::make_unique<TSequenceurServeurHttp>(APrefixe, Fabrique, Abonne, Gestion);
        Seq->SetParamCommandes(new TCommandeArret(*Seq));
        Thread = std::thread([this] {
            Seq->Initialiser();
            try {
                Seq->Boucler();
            } catch (...) {
                Abonne->Ajouter("exception");
            }
            Seq->Finaliser();
            Abonne->Ajouter("fin");
        });
    }
    ~TServeur() { Arreter(); }
    std::string Url(const std::string& AChemin) const {
        return "http://127.0.0.1:" + std::to_string(Seq->PortEcoute()) + AChemin;
    }
    void Arreter() {
        if (!Thread.joinable())
            return;
        Seq->SignalerCommandes();
        Thread.join();
        Seq->DetruireParamCommandes();
        Seq.reset();
        DefinirParametresHttp(nullptr);
        EXPECT_EQ(Fabrique->Creees.load(), Fabrique->Liberees.load());
    }
    TRef<TFabrique> Fabrique;
    TRef<TAbonne> Abonne;
    TRef<TGestion> Gestion;
    std::unique_ptr<TSequenceurServeurHttp> Seq;
    std::thread Thread;
};

} // namespace

TEST(SequenceurServeurHttp, GetRepondAuxEntetesEtDixReceptionsRestentEnCours) {
    TServeur s;
    ASSERT_EQ(s.Abonne->Attendre("init"), "init");
    EXPECT_EQ(s.Fabrique->Creees.load(), cNbReceptionsHttpEnCours);
    EXPECT_EQ(Executer("curl -s --max-time 20 '" + s.Url("/app/a?b") + "'"), "chemin /app/a");
    const std::string trace = s.Abonne->Attendre("trace Réponse envoyée (");
    ASSERT_NE(trace, "");
    EXPECT_GT(std::stoi(trace.substr(trace.find('(') + 1)), 13); // status line, headers and the 13-byte body
    // One exchange per request handed back, ten receives always waiting.
    const auto fin = std::chrono::steady_clock::now() + std::chrono::milliseconds(cDelaiMs);
    while (s.Fabrique->Liberees.load() < 1 && std::chrono::steady_clock::now() < fin)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(s.Fabrique->Liberees.load(), 1);
    EXPECT_EQ(s.Fabrique->Creees.load() - s.Fabrique->Liberees.load(), cNbReceptionsHttpEnCours);
}

TEST(SequenceurServeurHttp, PostLuEnMorceauxPuisEtapeDuCorpsDifferee) {
    TServeur s;
    ASSERT_EQ(s.Abonne->Attendre("init"), "init");
    s.Gestion->Entetes = [](TEchangeServeurHttp*) { return true; }; // no status: the body is read
    s.Gestion->Corps = [](TEchangeServeurHttp*) { return false; };   // answered later by "the main thread"
    const std::string corps(50000, 'q');
    auto client = std::async(std::launch::async, [&] {
        return Executer("head -c 50000 /dev/zero | tr '\\0' q | curl -s --max-time 20 --data-binary @- '" +
                        s.Url("/app/post") + "'");
    });
    auto [echange, ptr] = s.Gestion->Prendre();
    ASSERT_NE(echange, nullptr);
    EXPECT_EQ(std::string(echange->CorpsRequete.begin(), echange->CorpsRequete.end()), corps);
    EXPECT_GT(echange->TickReception, 0);
    echange->SetStatut(201, "Created");
    echange->SetCorpsReponse({'f', 'a', 'i', 't'}, "text/plain");
    s.Seq->SignalerPtrOverlapped(ptr);
    EXPECT_EQ(client.get(), "fait");
    EXPECT_NE(s.Abonne->Attendre("trace Réponse prête"), "");
}

TEST(SequenceurServeurHttp, GrandsEntetesEtClientPartiPendantLeCorps) {
    TServeur s;
    ASSERT_EQ(s.Abonne->Attendre("init"), "init");
    EXPECT_EQ(Executer("curl -s --max-time 20 -H 'X-Long: " + std::string(20000, 'l') + "' '" + s.Url("/app/long") + "'"),
              "chemin /app/long");
    EXPECT_EQ(s.Abonne->Attendre("trace Requête entrante"), "trace Requête entrante - Buffer agrandi");

    s.Gestion->Entetes = [](TEchangeServeurHttp*) { return true; };
    // Announces 1000 bytes, sends 3 and leaves.
    {
        const int c = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(s.Seq->PortEcoute());
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(::connect(c, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        const std::string r = "POST /app/ HTTP/1.1\r\nHost: h\r\nContent-Length: 1000\r\n\r\nabc";
        ASSERT_EQ(::send(c, r.data(), r.size(), MSG_NOSIGNAL), static_cast<ssize_t>(r.size()));
        // Leaves once the request has reached the body read (the body trace below says the rest).
        ::shutdown(c, SHUT_WR);
        ::close(c);
    }
    EXPECT_EQ(s.Abonne->Attendre("trace Requête abandonnée"), "trace Requête abandonnée car la connexion est fermée");
}

TEST(SequenceurServeurHttp, PrefixeDejaPrisDonneLErreurEtLesRaisons) {
    TServeur premier("http://+:0/app/");
    ASSERT_EQ(premier.Abonne->Attendre("init"), "init");
    const std::string prefixe = "http://+:" + std::to_string(premier.Seq->PortEcoute()) + "/app/";
    // Registering the port itself again: the same prefix is refused by the service.
    {
        TServeur second(prefixe);
        const std::string erreur = second.Abonne->Attendre("erreur");
        EXPECT_EQ(erreur, "erreur Erreur du serveur HTTP (HttpAddUrlToUrlGroup, 0x000000B7) : Cet élément existe déjà.\r\n"
                          "Les raisons possibles sont :\r\n- Le préfixe d'URL " +
                              prefixe +
                              " n'est pas réservé ou vous n'avez pas les droits nécessaires\r\n- Une autre application "
                              "écoute actuellement sur la même adresse");
        // No operation was started: the loop ends at once, without the stop.
        EXPECT_EQ(second.Abonne->Attendre("fin"), "fin");
        EXPECT_EQ(second.Fabrique->Creees.load(), 0);
    }
    // The first one still serves.
    EXPECT_EQ(Executer("curl -s --max-time 20 '" + premier.Url("/app/x") + "'"), "chemin /app/x");
}

TEST(SequenceurServeurHttp, ArretAnnuleReceptionsEtEtapesEnAttente) {
    TServeur s;
    ASSERT_EQ(s.Abonne->Attendre("init"), "init");
    s.Gestion->Entetes = [](TEchangeServeurHttp*) { return false; };
    auto client = std::async(std::launch::async, [&] { return Executer("curl -s --max-time 20 '" + s.Url("/app/") + "'"); });
    auto [echange, ptr] = s.Gestion->Prendre();
    ASSERT_NE(echange, nullptr);
    s.Seq->SignalerCommandes();
    ASSERT_TRUE(s.Gestion->AttendreAnnulation());
    // What the main thread does for a step still waiting: post it; it is freed without its handler.
    s.Seq->SignalerPtrOverlapped(ptr);
    EXPECT_EQ(s.Abonne->Attendre("fin"), "fin");
    {
        std::lock_guard v(s.Abonne->M);
        EXPECT_EQ(std::count(s.Abonne->Lignes.begin(), s.Abonne->Lignes.end(), "exception"), 0);
    }
    client.get(); // the connection is closed with the queue
    s.Arreter();  // every exchange, the waiting one included, went back to the factory
}
