// Peers of several processes over real channels (a named pipe, loopback TCP): routes learnt from
// the announcements alone, calls, one-way notes and notifications to subscribers of the other
// process, subscriptions by role following the far peer, a route through an intermediary process,
// and the end of a process noticed along the chain.
#include "CommunProduits/base/DeclarationsBase.h"
#include "CommunProduits/base/Flux.h"
#include "CommunProduits/base/FormateurBinaire.h"
#include "CommunProduits/communication/AbonneurInterlocuteur.h"
#include "CommunProduits/communication/ClientSocket.h"
#include "CommunProduits/communication/InterlocuteurCanaux.h"
#include "CommunProduits/communication/InvocateursInterlocuteurs.h"
#include "CommunProduits/communication/ProxyGenerique.h"

#include "CommunProduits/communication/tests/AttentePompeEssai.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <set>
#include <sys/wait.h>
#include <unistd.h>

using namespace qv;

namespace essai_processus_canaux {

struct IServiceLointain : virtual IInterface {
    QV_INTERFACE("{7C1D2E3F-4A5B-4C6D-8E7F-90A1B2C3D4E5}");
    virtual std::string Saluer(const std::string& ANom) = 0;
    virtual int32_t NombreNotes() = 0;
    // The caller's peer receives the notifications raised from now on.
    virtual int32_t AbonnerNotifications() = 0;
    virtual int32_t Diffuser(int32_t ANombre) = 0;
};
QV_SERVICE_INVOCABLE(IServiceLointain, QV_METHODE(Saluer, "ANom"), QV_METHODE(NombreNotes),
                     QV_METHODE(AbonnerNotifications), QV_METHODE(Diffuser, "ANombre"));

struct INotesLointaines : virtual IInterface {
    QV_INTERFACE("{7C1D2E3F-4A5B-4C6D-8E7F-90A1B2C3D4E6}");
    virtual void Noter(const std::string& ATexte) = 0;
};
QV_SERVICE_INVOCABLE(INotesLointaines, QV_METHODE(Noter, "ATexte"));

struct INotifLointaine : virtual IInterface {
    QV_INTERFACE("{7C1D2E3F-4A5B-4C6D-8E7F-90A1B2C3D4E7}");
    virtual void SurValeur(int32_t AValeur) = 0;
};
QV_SERVICE_INVOCABLE(INotifLointaine, QV_METHODE(SurValeur, "AValeur"));

class TProxyLointain : public TProxyAppelant<IServiceLointain> {
public:
    using TProxyAppelant::TProxyAppelant;
    std::string Saluer(const std::string& ANom) override { return Appeler<&IServiceLointain::Saluer>(ANom); }
    int32_t NombreNotes() override { return Appeler<&IServiceLointain::NombreNotes>(); }
    int32_t AbonnerNotifications() override { return Appeler<&IServiceLointain::AbonnerNotifications>(); }
    int32_t Diffuser(int32_t ANombre) override { return Appeler<&IServiceLointain::Diffuser>(ANombre); }
};
class TProxyNotes : public TProxyAppelant<INotesLointaines> {
public:
    using TProxyAppelant::TProxyAppelant;
    void Noter(const std::string& ATexte) override { Appeler<&INotesLointaines::Noter>(ATexte); }
};
class TProxyNotif : public TProxyAppelant<INotifLointaine> {
public:
    using TProxyAppelant::TProxyAppelant;
    void SurValeur(int32_t AValeur) override { Appeler<&INotifLointaine::SurValeur>(AValeur); }
};

TRef<TProxyGeneriqueServiceInvocable> ProxyNotification() {
    return Creer<TProxyGeneriqueServiceInvocable>(CreerInfoServiceInvocableAuto<INotifLointaine>(aiNotification),
                                                  0xFFFFFFFFu, true);
}

class TDeclNotif : public TDeclProxyNotification {
public:
    using TDeclProxyNotification::TDeclProxyNotification;

protected:
    void DefinirProxies() override { AjouterProxy(ProxyNotification().Get()); }
};

class TServiceLointain : public TImplemente<TServiceInvocable, IServiceLointain, INotesLointaines> {
public:
    explicit TServiceLointain(TInterlocuteur& AInterlocuteur)
        : TImplemente(&AInterlocuteur.GetListeProxies()), FInterlocuteur(AInterlocuteur) {}
    void DeclarerProxies() override {
        AjouterProxy(Creer<TProxyGeneriqueServiceInvocable>(CreerInfoServiceInvocableAuto<IServiceLointain>(),
                                                            0xFFFFFFFFu, false)
                         .Get());
        AjouterProxy(Creer<TProxyGeneriqueServiceInvocable>(CreerInfoServiceInvocableAuto<INotesLointaines>(),
                                                            0xFFFFFFFFu, true)
                         .Get());
    }
    std::string Saluer(const std::string& ANom) override { return "bonjour " + ANom + " de " + std::to_string(getpid()); }
    int32_t NombreNotes() override { return static_cast<int32_t>(Notes.size()); }
    void Noter(const std::string& ATexte) override { Notes.push_back(ATexte); }
    int32_t AbonnerNotifications() override {
        auto invocateur = Creer<TInvocateurServiceInterlocuteur>(FInterlocuteur, 0x80u, FInterlocuteur.GetIdAppelantCourant(),
                                                                 Creer<TAttenteBloquante>().Get());
        TDeclProxyNotification::Declarer<TDeclNotif>(*FInterlocuteur.GetGestionnaireInvocateursMultiples(),
                                                     invocateur.Get());
        return 1;
    }
    int32_t Diffuser(int32_t ANombre) override {
        TRef<IInvocateurMultipleInterface> i =
            GetInvocateurInterface<INotifLointaine>(*FInterlocuteur.GetGestionnaireInvocateursMultiples());
        for (int32_t k = 1; k <= ANombre; ++k)
            Diffuseur<INotifLointaine>(*i)->SurValeur(k);
        return ANombre;
    }
    std::vector<std::string> Notes;

private:
    TInterlocuteur& FInterlocuteur;
};

void Declarer() {
    DeclarerClasses_CommunProduitsBase();
    DeclarerClassesProxies();
    DeclarerClassesInterlocuteurs();
    DeclarerProxyAppelant<IServiceLointain, TProxyLointain>();
    DeclarerProxyAppelant<INotesLointaines, TProxyNotes>();
    DeclarerProxyAppelant<INotifLointaine, TProxyNotif>();
}

std::string NomTube(const std::string& ANom) {
    return "\\\\.\\pipe\\Vantrel\\essais\\processus\\" + ANom + "\\" + std::to_string(getpid());
}

sockaddr_storage AdresseBouclage(uint16_t APort) {
    return TexteVersAdresse(AF_INET, "127.0.0.1:" + std::to_string(APort));
}

// The channel secret is agreed by the authentication layer; here every end takes the same one.
const std::vector<uint8_t> SecretEssai = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0};

// True when a new channel end took the secret.
bool ChiffrerNouveauxCanaux(TInterlocuteurServiceCommunication* AInterlocuteur,
                            std::set<TIntermediaireServiceCommunication*>& AFaits) {
    bool nouveau = false;
    if (AInterlocuteur)
        for (const auto& i : AInterlocuteur->Intermediaires())
            if (AFaits.insert(i.Get()).second) {
                i->DefinirSecretCanal(SecretEssai);
                nouveau = true;
            }
    return nouveau;
}

bool EcrireTout(int AFd, const void* A, size_t N) {
    auto* p = static_cast<const uint8_t*>(A);
    while (N > 0) {
        const ssize_t n = write(AFd, p, N);
        if (n <= 0)
            return false;
        p += n;
        N -= size_t(n);
    }
    return true;
}
bool LireTout(int AFd, void* A, size_t N) {
    auto* p = static_cast<uint8_t*>(A);
    while (N > 0) {
        pollfd pfd{AFd, POLLIN, 0};
        if (poll(&pfd, 1, 60000) != 1)
            return false;
        const ssize_t n = read(AFd, p, N);
        if (n <= 0)
            return false;
        p += n;
        N -= size_t(n);
    }
    return true;
}

// What a process serves and where it connects to.
struct TConfigProcessus {
    std::string Tube;           // the pipe it serves; empty: TCP on a free loopback port
    std::string TubeAmont;      // the pipe it connects to,
    uint16_t PortAmont = 0;     // or the loopback port
    bool AmontSurOrdre = false; // connects only once told ('A' on its control pipe)
    TGuid IdAttendu;            // says 'R' once its serving peer has a route to it
    bool Publier = false;
    uint32_t Roles = 0x10;
};

// A process: a peer serving (with the service when it publishes) and, with an upstream, a peer
// connected to it, the two linked. It writes the serving peer's identifier, its port (0 for a
// pipe), the proxies' bytes, then one byte per event: 'C' a channel end of its took the secret,
// 'R' the awaited route is known. It ends when its control pipe closes.
[[noreturn]] void Processus(const TConfigProcessus& AConfig, int AFdSortie, int AFdControle) {
    int code = 1;
    try {
        Declarer();
        TRef<TConnecteurServiceCommunication> cs;
        if (AConfig.Tube.empty())
            cs = Creer<TConnecteurServeurSockets>(nullptr, AdresseBouclage(0), cProtocoleLots);
        else
            cs = Creer<TConnecteurServeurTubesNommes>(AConfig.Tube, cProtocoleLots, cTubeAccesDuplex, 0);
        auto ps = Creer<TInterlocuteurServiceCommunication>(cs.Get(), AConfig.Roles);
        TRef<TServiceLointain> service;
        if (AConfig.Publier)
            service = Creer<TServiceLointain>(*ps);
        cs->DefinirActivation(true);
        uint16_t port = 0;
        if (AConfig.Tube.empty()) {
            sockaddr_storage ecoute{};
            static_cast<TConnecteurServeurSockets&>(*cs).PointDAttache()->AdresseEcoute(ecoute);
            port = PortIPv4(ecoute);
        }
        TRef<TConnecteurServiceCommunication> cc;
        TRef<TInterlocuteurServiceCommunication> pc;
        auto connecterAmont = [&] {
            if (AConfig.PortAmont != 0)
                cc = Creer<TConnecteurClientSocket>(AdresseBouclage(AConfig.PortAmont), cProtocoleLots);
            else
                cc = Creer<TConnecteurClientTubeNomme>(AConfig.TubeAmont, cProtocoleLots, 0xC0000000u, 0);
            pc = Creer<TInterlocuteurServiceCommunication>(cc.Get(), 0x20u);
            cc->DefinirActivation(true);
            RelierInterlocuteurs(*ps, *pc);
        };
        const bool amont = !AConfig.TubeAmont.empty() || AConfig.PortAmont != 0;
        if (amont && !AConfig.AmontSurOrdre)
            connecterAmont();
        uint8_t id[16];
        ps->GetIdentifiant().VersOctets(id);
        std::vector<uint8_t> proxy;
        if (AConfig.Publier) {
            TFluxMemoire flux;
            TBinaryFormatter f(TEncodage::UTF8(), &flux);
            for (const TGuid& g : {IServiceLointain::IID, INotesLointaines::IID})
                f.EcrireObjet(static_cast<IInterface*>(ps->GetListeProxies().GetProxy(g).Get()), TFSTout::Classe());
            proxy = flux.Copier();
        }
        const uint32_t taille = static_cast<uint32_t>(proxy.size());
        if (EcrireTout(AFdSortie, id, 16) && EcrireTout(AFdSortie, &port, 2) && EcrireTout(AFdSortie, &taille, 4) &&
            EcrireTout(AFdSortie, proxy.data(), proxy.size())) {
            std::set<TIntermediaireServiceCommunication*> chiffres;
            bool routeSignalee = false;
            for (;;) {
                pollfd p{AFdControle, POLLIN, 0};
                if (poll(&p, 1, 0) != 0) {
                    uint8_t ordre = 0;
                    if (read(AFdControle, &ordre, 1) != 1)
                        break;
                    if (ordre == 'A' && amont && !cc)
                        connecterAmont();
                }
                cs->Pomper(2);
                if (cc)
                    cc->Pomper(2);
                const uint8_t chiffre = 'C', route = 'R';
                bool ok = true;
                if (ChiffrerNouveauxCanaux(ps.Get(), chiffres))
                    ok = EcrireTout(AFdSortie, &chiffre, 1);
                if (ChiffrerNouveauxCanaux(pc.Get(), chiffres))
                    ok = ok && EcrireTout(AFdSortie, &chiffre, 1);
                if (!routeSignalee && !AConfig.IdAttendu.EstNul() && ps->ARoute(AConfig.IdAttendu)) {
                    routeSignalee = true;
                    ok = ok && EcrireTout(AFdSortie, &route, 1);
                }
                if (!ok)
                    break;
            }
            code = 0;
        }
        ps->GetListeProxies().Vider();
        ps->GetGestionnaireInvocateursMultiples()->ViderListeProxies();
        if (pc)
            pc->Fermer();
        ps->Fermer();
    } catch (...) {
        code = 2;
    }
    _exit(code);
}

struct TEnfant {
    pid_t Pid = -1;
    int Sortie = -1, Controle = -1;
    TGuid Id;
    uint16_t Port = 0;
    std::vector<uint8_t> Proxy;
    std::string Evenements;

    bool Lancer(const TConfigProcessus& AConfig) {
        int sortie[2], controle[2];
        if (pipe(sortie) != 0 || pipe(controle) != 0)
            return false;
        Pid = fork();
        if (Pid < 0)
            return false;
        if (Pid == 0) {
            // Nothing of the parent's stays open here: the other processes' control pipes
            // included, whose closing must reach them alone.
            for (int fd = 3; fd < 1024; ++fd)
                if (fd != sortie[1] && fd != controle[0])
                    close(fd);
            Processus(AConfig, sortie[1], controle[0]);
        }
        close(sortie[1]);
        close(controle[0]);
        Sortie = sortie[0];
        Controle = controle[1];
        uint8_t id[16];
        uint32_t taille = 0;
        if (!LireTout(Sortie, id, 16) || !LireTout(Sortie, &Port, 2) || !LireTout(Sortie, &taille, 4) ||
            taille > (1u << 20))
            return false;
        Id = TGuid::DepuisOctets(id);
        Proxy.resize(taille);
        return LireTout(Sortie, Proxy.data(), Proxy.size());
    }
    // How many times the process said AEvenement so far (never blocks: the caller keeps its own
    // channels pumped meanwhile).
    size_t Compter(char AEvenement) {
        pollfd p{Sortie, POLLIN, 0};
        char tampon[64];
        ssize_t n;
        while (poll(&p, 1, 0) == 1 && (n = read(Sortie, tampon, sizeof tampon)) > 0)
            Evenements.append(tampon, size_t(n));
        return size_t(std::count(Evenements.begin(), Evenements.end(), AEvenement));
    }
    bool Ordonner(char AOrdre) { return Controle >= 0 && write(Controle, &AOrdre, 1) == 1; }
    // Closes its control pipe: the process closes its peers and ends.
    int Arreter() {
        if (Controle >= 0)
            close(std::exchange(Controle, -1));
        int statut = -1;
        if (Pid > 0 && waitpid(std::exchange(Pid, -1), &statut, 0) > 0 && WIFEXITED(statut))
            return WEXITSTATUS(statut);
        return -1;
    }
    ~TEnfant() {
        Arreter();
        if (Sortie >= 0)
            close(Sortie);
    }
};

// This process's side: a client peer on a connector, pumped by every wait.
struct TClient {
    TRef<TConnecteurServiceCommunication> Connecteur;
    TRef<TInterlocuteurServiceCommunication> Interlocuteur;
    std::set<TIntermediaireServiceCommunication*> Chiffres;

    explicit TClient(TRef<TConnecteurServiceCommunication> AConnecteur) : Connecteur(std::move(AConnecteur)) {
        Interlocuteur = Creer<TInterlocuteurServiceCommunication>(Connecteur.Get(), 0x1u);
    }
    ~TClient() {
        Interlocuteur->GetListeProxies().Vider();
        Interlocuteur->GetGestionnaireInvocateursMultiples()->ViderListeProxies();
        Interlocuteur->Fermer();
    }
    void Pomper(int32_t AAttenteMs) {
        Connecteur->Pomper(AAttenteMs < 1 ? 1 : std::min(AAttenteMs, 5));
        ChiffrerNouveauxCanaux(Interlocuteur.Get(), Chiffres);
    }
    bool Attendre(const std::function<bool()>& ACondition) {
        // Channel ends opened while the connector was activated take their secret too.
        ChiffrerNouveauxCanaux(Interlocuteur.Get(), Chiffres);
        const auto fin = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!ACondition() && std::chrono::steady_clock::now() < fin)
            Pomper(5);
        return ACondition();
    }
    // The far service's proxies, bound to an invoker that waits by pumping.
    void LierProxies(const TEnfant& AServeur) {
        TFluxMemoire flux(AServeur.Proxy);
        TBinaryFormatter f(TEncodage::UTF8(), &flux);
        auto invocateur = Creer<TInvocateurServiceInterlocuteur>(
            *Interlocuteur, 0x80u, AServeur.Id, Creer<essai::TAttentePompe>([this](int32_t A) { Pomper(A); }).Get());
        for (int k = 0; k < 2; ++k) {
            TRef<IProxyServiceInvocable> proxy = LireObjet<IProxyServiceInvocable>(f, TFSTout::Classe());
            ASSERT_TRUE(proxy);
            proxy->SetInvocateur(invocateur.Get());
            Interlocuteur->GetListeProxies().AjouterProxy(proxy.Get());
        }
    }
    size_t EtapesCanal(const TGuid& AId) {
        size_t n = 0;
        for (const auto& e : Interlocuteur->GetInfoItineraire(AId))
            n += !e.EstInterlocuteur;
        return n;
    }
};

// Calls and one-way notes to the far service.
void VerifierAppels(TClient& AClient, TEnfant& AServeur) {
    TRef<IServiceLointain> service = AClient.Interlocuteur->GetListeProxies().GetService<IServiceLointain>();
    TRef<INotesLointaines> notes = AClient.Interlocuteur->GetListeProxies().GetService<INotesLointaines>();
    ASSERT_TRUE(service && notes);
    EXPECT_EQ(service->Saluer("Ana"), "bonjour Ana de " + std::to_string(AServeur.Pid));
    notes->Noter("une");
    notes->Noter("deux");
    EXPECT_EQ(service->NombreNotes(), 2);
}

// Told by role when the far peer comes and goes.
class TSuiviRole : public TAbonneNotifCS {
public:
    std::vector<std::pair<bool, TGuid>> Changements;

protected:
    void TraiterChangementConnexion(bool AConnecte, IInterlocuteur* AInterlocuteur) override {
        auto* i = dynamic_cast<TInterlocuteur*>(AInterlocuteur);
        Changements.emplace_back(AConnecte, i ? i->GetIdInterlocuteurOrig() : TGuid());
    }
};

class TJournalNotifs : public TImplemente<TObjetInterfacable, INotifLointaine> {
public:
    TJournalNotifs() : TImplemente(true) {}
    void SurValeur(int32_t AValeur) override { Valeurs.push_back(AValeur); }
    std::vector<int32_t> Valeurs;
};

} // namespace essai_processus_canaux

using namespace essai_processus_canaux;

TEST(ProcessusCanaux, DeuxProcessusParUnTubeNomme) {
    Declarer();
    TConfigProcessus config;
    config.Tube = NomTube("direct");
    config.Publier = true;
    TEnfant serveur;
    ASSERT_TRUE(serveur.Lancer(config));
    TClient client(Creer<TConnecteurClientTubeNomme>(config.Tube, cProtocoleLots, 0xC0000000u, 0));
    client.Connecteur->DefinirActivation(true);
    // The route to the serving peer is learnt from announcements only; one channel, its two ends.
    ASSERT_TRUE(client.Attendre([&] { return client.Interlocuteur->ARoute(serveur.Id); }));
    EXPECT_EQ(client.EtapesCanal(serveur.Id), 2u);
    // The far end installs the secret on its end once it has seen the channel: calls wait for it.
    ASSERT_TRUE(client.Attendre([&] { return serveur.Compter('C') >= 1; }));
    client.LierProxies(serveur);
    VerifierAppels(client, serveur);

    EXPECT_EQ(serveur.Arreter(), 0);
    EXPECT_TRUE(client.Attendre([&] { return !client.Interlocuteur->ARoute(serveur.Id); }));
}

TEST(ProcessusCanaux, DeuxProcessusParTcpAvecNotificationsEtAbonnementParRole) {
    Declarer();
    TConfigProcessus config;
    config.Publier = true;
    TEnfant serveur;
    ASSERT_TRUE(serveur.Lancer(config));
    ASSERT_NE(serveur.Port, 0);
    TClient client(Creer<TConnecteurClientSocket>(AdresseBouclage(serveur.Port), cProtocoleLots));
    // Components that follow the peer holding role 0x10 register once, before it is there.
    auto abonneur = Creer<TAbonneurInterlocuteur>(*client.Interlocuteur);
    auto suivi = Creer<TSuiviRole>();
    abonneur->Abonner(0x10u, 0, suivi.Get());
    EXPECT_TRUE(suivi->Changements.empty());

    client.Connecteur->DefinirActivation(true);
    ASSERT_TRUE(client.Attendre([&] { return client.Interlocuteur->ARoute(serveur.Id); }));
    ASSERT_EQ(suivi->Changements.size(), 1u);
    EXPECT_EQ(suivi->Changements[0], std::make_pair(true, serveur.Id));
    ASSERT_TRUE(client.Attendre([&] { return serveur.Compter('C') >= 1; }));
    client.LierProxies(serveur);
    VerifierAppels(client, serveur);

    // Notifications raised in the far process reach the subscribers of this one, in order.
    TGestionnaireInvocateursMultiplesCS& notifications = *client.Interlocuteur->GetGestionnaireInvocateursMultiples();
    notifications.AjouterProxy(ProxyNotification().Get(), apiProxyDelencheInvocateur);
    auto journal = Creer<TJournalNotifs>();
    GetInvocateurInterface<INotifLointaine>(notifications)->Abonner(static_cast<INotifLointaine*>(journal.Get()));
    TRef<IServiceLointain> service = client.Interlocuteur->GetListeProxies().GetService<IServiceLointain>();
    EXPECT_EQ(service->Diffuser(2), 2); // nobody subscribed there yet: nothing comes
    EXPECT_EQ(service->AbonnerNotifications(), 1);
    EXPECT_EQ(service->Diffuser(3), 3);
    ASSERT_TRUE(client.Attendre([&] { return journal->Valeurs.size() >= 3; }));
    EXPECT_EQ(journal->Valeurs, (std::vector<int32_t>{1, 2, 3}));

    // The far process ends: its route goes, the subscriber by role is told, calls fail.
    EXPECT_EQ(serveur.Arreter(), 0);
    EXPECT_TRUE(client.Attendre([&] { return !client.Interlocuteur->ARoute(serveur.Id); }));
    ASSERT_EQ(suivi->Changements.size(), 2u);
    EXPECT_EQ(suivi->Changements[1], std::make_pair(false, serveur.Id));
    EXPECT_THROW(service->Saluer("personne"), Exception);
    EXPECT_EQ(journal->Valeurs.size(), 3u);
    service = {};
    abonneur->Detacher();
}

// C (this process) -> M -> S. M learns of S only after its channel to C has opened and before C
// has announced anything on it: C still learns of S through M once it announces.
TEST(ProcessusCanaux, TroisProcessusEnChaineParTcp) {
    Declarer();
    TConfigProcessus configS;
    configS.Publier = true;
    TEnfant s;
    ASSERT_TRUE(s.Lancer(configS));
    TConfigProcessus configM;
    configM.PortAmont = s.Port;
    configM.AmontSurOrdre = true;
    configM.IdAttendu = s.Id;
    configM.Roles = 0x40;
    TEnfant m;
    ASSERT_TRUE(m.Lancer(configM));

    TClient client(Creer<TConnecteurClientSocket>(AdresseBouclage(m.Port), cProtocoleLots));
    // The channel opens without this side handling anything yet: nothing is announced from here.
    client.Connecteur->Service()->Demarrer();
    const auto fin = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    auto attendreSansPomper = [&](const std::function<bool()>& ACondition) {
        while (!ACondition() && std::chrono::steady_clock::now() < fin)
            poll(nullptr, 0, 5);
        return ACondition();
    };
    // M has opened its end (and announced on it), then connects to S and learns its route.
    ASSERT_TRUE(attendreSansPomper([&] { return m.Compter('C') >= 1; }));
    ASSERT_TRUE(m.Ordonner('A'));
    ASSERT_TRUE(attendreSansPomper([&] { return m.Compter('R') >= 1; }));

    ASSERT_TRUE(client.Attendre([&] { return client.Interlocuteur->ARoute(m.Id); }));
    ASSERT_TRUE(client.Attendre([&] { return client.Interlocuteur->ARoute(s.Id); }));
    // Two channels on the way: their four ends.
    EXPECT_EQ(client.EtapesCanal(s.Id), 4u);
    EXPECT_EQ(client.Interlocuteur->IntermediaireRoute(s.Id), client.Interlocuteur->IntermediaireRoute(m.Id));
    ASSERT_TRUE(client.Attendre([&] { return m.Compter('C') >= 2 && s.Compter('C') >= 1; }));
    client.LierProxies(s);
    VerifierAppels(client, s);

    // S ends: its route disappears here, told along the chain; M is still reached.
    EXPECT_EQ(s.Arreter(), 0);
    EXPECT_TRUE(client.Attendre([&] { return !client.Interlocuteur->ARoute(s.Id); }));
    EXPECT_TRUE(client.Interlocuteur->ARoute(m.Id));
    EXPECT_EQ(m.Arreter(), 0);
    EXPECT_TRUE(client.Attendre([&] { return !client.Interlocuteur->ARoute(m.Id); }));
}
