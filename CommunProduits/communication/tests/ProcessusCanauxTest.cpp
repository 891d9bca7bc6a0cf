// Peers of several processes over real channels (a named pipe, loopback TCP): routes learnt from
// the announcements alone, calls, one-way notes and notifications to subscribers of the other
// process, subscriptions by role following the far peer, a route through an intermediary process,
// and the end of a process noticed along the chain; the proxy exchange with another process, the
// loss of its channel noticed on either side while a call waits, and a new process taking its
// place.
#include "CommunProduits/base/DeclarationsBase.h"
#include "CommunProduits/base/Flux.h"
#include "CommunProduits/base/FormateurBinaire.h"
#include "CommunProduits/communication/AbonneurInterlocuteur.h"
#include "CommunProduits/communication/ClientSocket.h"
#include "CommunProduits/communication/DonneesAnnexes.h"
#include "CommunProduits/communication/GestionDeconnexions.h"
#include "CommunProduits/communication/InformationsMachineAEtats.h"
#include "CommunProduits/communication/InterlocuteurCanaux.h"
#include "CommunProduits/communication/InvocateursInterlocuteurs.h"
#include "CommunProduits/communication/ProxyGenerique.h"
#include "CommunProduits/communication/ServicesGestionProxies.h"

#include "CommunProduits/communication/tests/AttentePompeEssai.h"
#include "CommunProduits/communication/tests/DeconnexionEssai.h"
#include "CommunProduits/communication/tests/RetablissementEssai.h"
#include "platform/systeme/tests/DossierTemporaireEssai.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <poll.h>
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
    // Answers once its process is told anything or its control pipe closes.
    virtual int32_t Bloquer() = 0;
};
QV_SERVICE_INVOCABLE(IServiceLointain, QV_METHODE(Saluer, "ANom"), QV_METHODE(NombreNotes),
                     QV_METHODE(AbonnerNotifications), QV_METHODE(Diffuser, "ANombre"), QV_METHODE(Bloquer));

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
    int32_t Bloquer() override { return Appeler<&IServiceLointain::Bloquer>(); }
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
    TServiceLointain(TInterlocuteur& AInterlocuteur, int AFdSortie, int AFdControle)
        : TImplemente(&AInterlocuteur.GetListeProxies()), FInterlocuteur(AInterlocuteur),
          FFdSortie(AFdSortie), FFdControle(AFdControle) {}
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
    // Says 'B', then waits on the control pipe (leaving what comes to the process's loop).
    int32_t Bloquer() override {
        const uint8_t bloque = 'B';
        if (write(FFdSortie, &bloque, 1) != 1)
            return -1;
        pollfd p{FFdControle, POLLIN, 0};
        return poll(&p, 1, 60000);
    }
    std::vector<std::string> Notes;

private:
    TInterlocuteur& FInterlocuteur;
    int FFdSortie, FFdControle;
};

void Declarer() {
    DeclarerClasses_CommunProduitsBase();
    DeclarerClassesProxies();
    DeclarerClassesInterlocuteurs();
    DeclarerProxyAppelant<IServiceLointain, TProxyLointain>();
    DeclarerProxyAppelant<INotesLointaines, TProxyNotes>();
    DeclarerProxyAppelant<INotifLointaine, TProxyNotif>();
    DeclarerClassesEchangeProxies();
    DeclarerClassesGestionDeconnexions();
    DeclarerProxyAppelant<IAbonneGestionRetablissementConnexion_,
                          TProxyAbonneGestionRetablissementConnexion>();
}

std::string NomTube(const std::string& ANom) {
    return "\\\\.\\pipe\\Vantrel\\essais\\processus\\" + ANom + "\\" + std::to_string(getpid());
}

sockaddr_storage AdresseBouclage(uint16_t APort) {
    return TexteVersAdresse(AF_INET, "127.0.0.1:" + std::to_string(APort));
}

// The channel secret is agreed by the authentication layer; here every end takes the same one.
const std::vector<uint8_t> SecretEssai = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0};

// The channel ends that took the secret, held so that a new end never takes a closed one's address.
using TCanauxChiffres = std::vector<TRef<TIntermediaireServiceCommunication>>;

// True when a new channel end took the secret.
bool ChiffrerNouveauxCanaux(TInterlocuteurServiceCommunication* AInterlocuteur, TCanauxChiffres& AFaits) {
    bool nouveau = false;
    if (AInterlocuteur)
        for (const auto& i : AInterlocuteur->Intermediaires())
            if (std::find(AFaits.begin(), AFaits.end(), i) == AFaits.end()) {
                AFaits.push_back(i);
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
    // Its one peer is the one connected upstream; it watches its image of the upstream peer of
    // role 0x1, journalling in this folder, and sends its notifications there.
    bool Connecte = false;
    std::string DossierJournal;
};

// A synchronous call of the far peer AId by APeer, pumping ACommunication meanwhile: 'P' once it
// waits, then 'F' when it ended on the channel's closing, 'N' when the far peer refused it (it does
// not serve that interface), 'X' otherwise.
bool AppelerEnAttente(TInterlocuteurServiceCommunication& APeer,
                      TConnecteurServiceCommunication& ACommunication, const TGuid& AId, int AFdSortie) {
    bool attend = false;
    auto attente = Creer<::essai::TAttentePompe>([&](int32_t AAttenteMs) {
        const uint8_t enAttente = 'P';
        if (!std::exchange(attend, true) && !EcrireTout(AFdSortie, &enAttente, 1))
            _exit(3);
        ACommunication.Pomper(AAttenteMs < 1 ? 1 : AAttenteMs);
    });
    auto invocateur = Creer<TInvocateurServiceInterlocuteur>(APeer, 0x80u, AId, attente.Get());
    TFluxMemoire flux;
    TBinaryFormatter f(TEncodage::UTF8(), &flux);
    f.EcrireString("enfant");
    uint8_t resultat = 'X';
    try {
        invocateur->Invoquer(IServiceLointain::IID, 3, flux.Copier(), 0, false);
    } catch (const Exception& e) {
        if (e.Message() == SCanalFerme)
            resultat = 'F';
        else if (e.Message() == Formater(SServiceNonRecense, {IServiceLointain::IID.ToString()}))
            resultat = 'N';
    }
    return EcrireTout(AFdSortie, &resultat, 1);
}

// A process: a peer serving (with the service when it publishes) and, with an upstream, a peer
// connected to it, the two linked (or, Connecte, the serving peer is the connected one). It writes
// the serving peer's identifier, its port (0 for a pipe or none), the proxies' bytes, then one byte
// per event: 'C' a channel end of its took the secret, 'R' the awaited route is known, 'I' the
// upstream peer's image is watched, 'D' the watcher told that it lost the upstream peer, 'B' the
// service blocks, and those of AppelerEnAttente for the order 'P'. It ends when its control pipe
// closes.
[[noreturn]] void Processus(const TConfigProcessus& AConfig, int AFdSortie, int AFdControle) {
    int code = 1;
    try {
        Declarer();
        TRef<TConnecteurServiceCommunication> cs;
        if (AConfig.Connecte && AConfig.PortAmont != 0)
            cs = Creer<TConnecteurClientSocket>(AdresseBouclage(AConfig.PortAmont), cProtocoleLots);
        else if (AConfig.Connecte)
            cs = Creer<TConnecteurClientTubeNomme>(AConfig.TubeAmont, cProtocoleLots, 0xC0000000u, 0);
        else if (AConfig.Tube.empty())
            cs = Creer<TConnecteurServeurSockets>(nullptr, AdresseBouclage(0), cProtocoleLots);
        else
            cs = Creer<TConnecteurServeurTubesNommes>(AConfig.Tube, cProtocoleLots, cTubeAccesDuplex, 0);
        auto ps = Creer<TInterlocuteurServiceCommunication>(cs.Get(), AConfig.Roles);
        TRef<TServiceLointain> service;
        if (AConfig.Publier)
            service = Creer<TServiceLointain>(*ps, AFdSortie, AFdControle);
        TRef<TGestionDeconnexions> gestion;
        auto deconnexions = Creer<::essai::TAbonneDeconnexionsNote>();
        if (AConfig.Connecte) {
            ps->SetGestionDonneesAnnexes(
                Creer<TGestionDonneesAnnexesComposee>(std::vector<TRef<IGestionDonneesAnnexes>>{}).Get());
            auto journal = Creer<TJournalGestionDeconnexions>(AConfig.DossierJournal);
            journal->Activer(1);
            gestion = Creer<TGestionDeconnexions>(TRef<IJournalGestionDeconnexions>(
                Supports<IJournalGestionDeconnexions>(journal->CommeInterface()).Get()));
            gestion->GetInvocateurAbonnesDeconnexions()->Abonner(
                static_cast<IAbonneDeconnexions*>(deconnexions.Get()));
        }
        TRef<TInterlocuteur> imageAmont;
        TGuid idAmont;
        cs->DefinirActivation(true);
        uint16_t port = 0;
        if (!AConfig.Connecte && AConfig.Tube.empty()) {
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
        const bool amont = !AConfig.Connecte && (!AConfig.TubeAmont.empty() || AConfig.PortAmont != 0);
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
            TCanauxChiffres chiffres;
            bool routeSignalee = false;
            size_t pertesSignalees = 0;
            for (;;) {
                pollfd p{AFdControle, POLLIN, 0};
                if (poll(&p, 1, 0) != 0) {
                    uint8_t ordre = 0;
                    if (read(AFdControle, &ordre, 1) != 1)
                        break;
                    if (ordre == 'A' && amont && !cc)
                        connecterAmont();
                    if (ordre == 'P' && imageAmont && !AppelerEnAttente(*ps, *cs, idAmont, AFdSortie))
                        break;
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
                if (gestion && !imageAmont && (imageAmont = GetInterlocuteurDeRole(ps.Get(), 0x1u))) {
                    idAmont = imageAmont->GetIdInterlocuteurOrig();
                    gestion->DemarrerSurveillance(idAmont, imageAmont.Get(), "processus amont");
                    TDeclProxyNotification::Declarer<TDeclNotif>(
                        *ps->GetGestionnaireInvocateursMultiples(),
                        Creer<TInvocateurServiceInterlocuteur>(*ps, 0x80u, idAmont,
                                                               Creer<TAttenteBloquante>().Get())
                            .Get());
                    const uint8_t surveille = 'I';
                    ok = ok && EcrireTout(AFdSortie, &surveille, 1);
                }
                if (deconnexions->Sources.size() > pertesSignalees) {
                    ++pertesSignalees;
                    const uint8_t perdu = 'D';
                    ok = ok && EcrireTout(AFdSortie, &perdu, 1);
                }
                if (!ok)
                    break;
            }
            code = 0;
        }
        if (gestion)
            gestion->LibererSurveillances();
        imageAmont = {};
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
    // Waits (60 s at most) on what the process says until ACondition holds, this process's channels
    // left alone.
    bool AttendreSansPomper(const std::function<bool()>& ACondition) {
        const auto fin = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        for (;;) {
            if (ACondition())
                return true;
            const auto reste =
                std::chrono::duration_cast<std::chrono::milliseconds>(fin - std::chrono::steady_clock::now())
                    .count();
            pollfd p{Sortie, POLLIN, 0};
            if (reste <= 0 || poll(&p, 1, static_cast<int>(reste)) != 1)
                return ACondition();
            // The process closed its end: what it wrote before is all there is.
            if ((p.revents & POLLIN) == 0 || (p.revents & POLLHUP) != 0)
                return ACondition();
        }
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
    // A process still there at the end of a test has failed it: it ends at once.
    ~TEnfant() {
        if (Pid > 0)
            kill(Pid, SIGKILL);
        Arreter();
        if (Sortie >= 0)
            close(Sortie);
    }
};

// This process's side: a peer of role 0x1 on a connector (connecting or serving), pumped by every
// wait.
struct TClient {
    TRef<TConnecteurServiceCommunication> Connecteur;
    TRef<TInterlocuteurServiceCommunication> Interlocuteur;
    TCanauxChiffres Chiffres;
    // Run before each turn of the pump.
    std::function<void()> AvantPompe;

    explicit TClient(TRef<TConnecteurServiceCommunication> AConnecteur) : Connecteur(std::move(AConnecteur)) {
        Interlocuteur = Creer<TInterlocuteurServiceCommunication>(Connecteur.Get(), 0x1u);
    }
    ~TClient() {
        Interlocuteur->GetListeProxies().Vider();
        Interlocuteur->GetGestionnaireInvocateursMultiples()->ViderListeProxies();
        Interlocuteur->Fermer();
    }
    void Pomper(int32_t AAttenteMs) {
        if (AvantPompe)
            AvantPompe();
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
            *Interlocuteur, 0x80u, AServeur.Id,
            Creer<::essai::TAttentePompe>([this](int32_t A) { Pomper(A); }).Get());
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

// A process serving its service on a pipe of that name, and a connector to it.
TConfigProcessus ServeurSurTube(const std::string& ANom) {
    TConfigProcessus config;
    config.Tube = NomTube(ANom);
    config.Publier = true;
    return config;
}
TRef<TConnecteurServiceCommunication> ClientDuTube(const TConfigProcessus& AServeur) {
    return Creer<TConnecteurClientTubeNomme>(AServeur.Tube, cProtocoleLots, 0xC0000000u, 0);
}

} // namespace essai_processus_canaux

using namespace essai_processus_canaux;

TEST(ProcessusCanaux, DeuxProcessusParUnTubeNomme) {
    Declarer();
    const TConfigProcessus config = ServeurSurTube("direct");
    TEnfant serveur;
    ASSERT_TRUE(serveur.Lancer(config));
    TClient client(ClientDuTube(config));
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

namespace essai_processus_canaux {

// The state machine of this side: the peer of role 0x10 leaving enters the re-establishment mode,
// a peer of that role coming back leaves it connected.
class TSuiviRetablissement : public TAbonneNotifCS {
public:
    explicit TSuiviRetablissement(IInformationsMachineAEtats& AMachine) : FMachine(AMachine) {}

protected:
    void TraiterChangementConnexion(bool AConnecte, IInterlocuteur*) override {
        if (!AConnecte && !FMachine.EnModeRetablissement())
            FMachine.EntrerModeRetablissement(60, false);
        else if (AConnecte && FMachine.EnModeRetablissement())
            FMachine.SortirModeRetablissement(RSMRC_Connecte);
    }

private:
    IInformationsMachineAEtats& FMachine;
};

// This process serves, over a named pipe or loopback TCP; the other processes connect to it.
class ProcessusConnectes : public testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        Declarer();
        if (GetParam()) {
            Config.TubeAmont = NomTube(testing::UnitTest::GetInstance()->current_test_info()->name());
            Parent = std::make_unique<TClient>(
                Creer<TConnecteurServeurTubesNommes>(Config.TubeAmont, cProtocoleLots, cTubeAccesDuplex, 0));
            Parent->Connecteur->DefinirActivation(true);
        } else {
            Parent = std::make_unique<TClient>(
                Creer<TConnecteurServeurSockets>(nullptr, AdresseBouclage(0), cProtocoleLots));
            Parent->Connecteur->DefinirActivation(true);
            sockaddr_storage ecoute{};
            ASSERT_TRUE(static_cast<TConnecteurServeurSockets&>(*Parent->Connecteur)
                            .PointDAttache()
                            ->AdresseEcoute(ecoute));
            Config.PortAmont = PortIPv4(ecoute);
            ASSERT_NE(Config.PortAmont, 0);
        }
        Config.Connecte = true;
        Config.Publier = true;
    }

    // A process connected to this one, its channel enciphered, watching its image of this side.
    void Lancer(TEnfant& AEnfant, const qv::essai::TDossierTemporaire& AJournal) {
        Config.DossierJournal = AJournal.Chemin();
        ASSERT_TRUE(AEnfant.Lancer(Config));
        ASSERT_TRUE(Parent->Attendre([&] {
            return Parent->Interlocuteur->ARoute(AEnfant.Id) && AEnfant.Compter('C') >= 1 &&
                   AEnfant.Compter('I') >= 1;
        }));
    }

    // What the proxy exchange brings from a process's peer.
    struct TServicesDistants {
        TListeProxiesServicesInvocables Liste;
        TRef<IGestionDonneesAnnexes> Annexes;
        ~TServicesDistants() { Liste.Vider(); }
    };
    void Echanger(const TEnfant& AEnfant, TServicesDistants& AServices) {
        auto invocateur = Creer<TInvocateurServiceInterlocuteur>(
            *Parent->Interlocuteur, 0x80u, AEnfant.Id,
            Creer<::essai::TAttentePompe>([this](int32_t A) { Parent->Pomper(A); }).Get());
        AServices.Annexes =
            RecupererProxiesDistants(AServices.Liste, *invocateur,
                                     Parent->Interlocuteur->GetGestionnaireInvocateursMultiples(), nullptr);
    }

    TConfigProcessus Config;
    std::unique_ptr<TClient> Parent;
};

INSTANTIATE_TEST_SUITE_P(Canaux, ProcessusConnectes, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& AInfo) {
                             return std::string(AInfo.param ? "TubeNomme" : "Tcp");
                         });

} // namespace essai_processus_canaux

// The exchange loads another process's services, its annex-data manager and its notifications;
// that process is killed while a call waits: the call ends, the watcher and the journal tell the
// loss, the re-establishment mode begins; a new process connects, the mode ends connected and the
// calls go through again.
TEST_P(ProcessusConnectes, EchangeDesProxiesPerteDuProcessusEtRetablissement) {
    auto machine = Creer<TInformationsMachineAEtats>(true);
    auto retablissement = Creer<::essai::TAbonneRetablissementNote>(machine->GetInvocateurRetablissement());
    auto abonneur = Creer<TAbonneurInterlocuteur>(*Parent->Interlocuteur);
    auto suivi = Creer<TSuiviRetablissement>(*machine);
    abonneur->Abonner(0x10u, 0, suivi.Get());
    TGestionnaireInvocateursMultiplesCS& notifications =
        *Parent->Interlocuteur->GetGestionnaireInvocateursMultiples();
    auto valeurs = Creer<TJournalNotifs>();
    GetInvocateurInterface<INotifLointaine>(notifications)
        ->Abonner(static_cast<INotifLointaine*>(valeurs.Get()));

    qv::essai::TDossierTemporaire journalEnfant, journalEnfant2, dossier;
    TEnfant enfant;
    Lancer(enfant, journalEnfant);
    if (HasFatalFailure())
        return;
    TServicesDistants services;
    Echanger(enfant, services);
    // The manager travelled as bytes; the services offered to the roles 0x80, not the exchange's own.
    EXPECT_NE(dynamic_cast<TGestionDonneesAnnexesComposee*>(services.Annexes.Get()), nullptr);
    EXPECT_TRUE(services.Liste.ProxyRecense(INotesLointaines::IID));
    EXPECT_FALSE(services.Liste.ProxyRecense(IServiceGestionProxies::IID));
    TRef<IServiceLointain> service = services.Liste.GetService<IServiceLointain>();
    ASSERT_TRUE(service);
    EXPECT_EQ(service->Saluer("Ana"), "bonjour Ana de " + std::to_string(enfant.Pid));
    services.Liste.GetService<INotesLointaines>()->Noter("une");
    EXPECT_EQ(service->NombreNotes(), 1);
    // Its notifications reach this side's subscribers through the proxies the exchange brought.
    EXPECT_EQ(service->Diffuser(3), 3);
    ASSERT_TRUE(Parent->Attendre([&] { return valeurs->Valeurs.size() >= 3; }));
    EXPECT_EQ(valeurs->Valeurs, (std::vector<int32_t>{1, 2, 3}));
    EXPECT_TRUE(retablissement->Evenements.empty());

    auto journal = Creer<TJournalGestionDeconnexions>(dossier.Chemin());
    journal->Activer(1);
    auto gestion = Creer<TGestionDeconnexions>(TRef<IJournalGestionDeconnexions>(
        Supports<IJournalGestionDeconnexions>(journal->CommeInterface()).Get()));
    auto pertes = Creer<::essai::TAbonneDeconnexionsNote>();
    gestion->GetInvocateurAbonnesDeconnexions()->Abonner(static_cast<IAbonneDeconnexions*>(pertes.Get()));
    TRef<TInterlocuteur> image = GetInterlocuteurDeRole(Parent->Interlocuteur.Get(), 0x10u);
    ASSERT_TRUE(image);
    const TGuid idImage = image->GetIdentifiant();
    gestion->DemarrerSurveillance(enfant.Id, image.Get(), "processus enfant");

    // Killed while it holds a call of this side.
    const pid_t pid = enfant.Pid;
    bool tue = false;
    Parent->AvantPompe = [&] {
        if (!tue && enfant.Compter('B') >= 1)
            tue = kill(pid, SIGKILL) == 0;
    };
    try {
        service->Bloquer();
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), SCanalFerme) << enfant.Evenements << " " << tue;
    }
    Parent->AvantPompe = nullptr;
    EXPECT_TRUE(tue);
    ASSERT_TRUE(
        Parent->Attendre([&] { return !pertes->Sources.empty() && machine->EnModeRetablissement(); }));
    EXPECT_EQ(pertes->Sources, std::vector<TGuid>{enfant.Id});
    EXPECT_EQ(retablissement->Evenements, std::vector<std::string>{"entree 60"});
    EXPECT_FALSE(Parent->Interlocuteur->ARoute(enfant.Id));
    EXPECT_THROW(service->Saluer("personne"), Exception);
    const std::string lignes = ::essai::LireDossier(dossier / "Journaux/GestionDeconnexions");
    for (const std::string& attendu :
         {"TGestionDeconnexions.TAbonneInterlocuteursClient.DemarrerSurveillance (de \"" +
              enfant.Id.ToString() + "\" sur l'interlocuteur \"" + idImage.ToString() +
              "\") processus enfant",
          "TGestionDeconnexions.TAbonneInterlocuteurClient.SurSuppressionIdentifiantImage (" +
              enfant.Id.ToString() + ")",
          "  --> Notification pour interlocuteur " + idImage.ToString()})
        EXPECT_NE(lignes.find(attendu), std::string::npos) << attendu << "\n" << lignes;
    gestion->ArreterSurveillance(enfant.Id, idImage, "processus terminé");
    image = {};
    service = {};

    // Another process takes its place.
    TEnfant enfant2;
    Lancer(enfant2, journalEnfant2);
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(Parent->Attendre([&] { return !machine->EnModeRetablissement(); }));
    EXPECT_EQ(retablissement->Evenements, (std::vector<std::string>{"entree 60", "sortie 0"}));
    TServicesDistants services2;
    Echanger(enfant2, services2);
    service = services2.Liste.GetService<IServiceLointain>();
    ASSERT_TRUE(service);
    EXPECT_EQ(service->Saluer("Ana"), "bonjour Ana de " + std::to_string(enfant2.Pid));
    EXPECT_EQ(service->Diffuser(2), 2);
    ASSERT_TRUE(Parent->Attendre([&] { return valeurs->Valeurs.size() >= 5; }));
    EXPECT_EQ(valeurs->Valeurs, (std::vector<int32_t>{1, 2, 3, 1, 2}));
    service = {};
    EXPECT_EQ(enfant2.Arreter(), 0);

    retablissement->Desabonner();
    gestion->LibererSurveillances();
    abonneur->Detacher();
}

// This side closes while the other process waits for its answer: there the call ends, the watcher
// tells the loss of this side's peer and journals it.
TEST_P(ProcessusConnectes, LAutreProcessusRemarqueLaFermetureDeCeCote) {
    qv::essai::TDossierTemporaire journalEnfant;
    TEnfant enfant;
    Lancer(enfant, journalEnfant);
    if (HasFatalFailure())
        return;
    const TGuid idParent = Parent->Interlocuteur->GetIdentifiant();
    // Its call arrives here unhandled: this side pumps no more.
    ASSERT_TRUE(enfant.Ordonner('P'));
    ASSERT_TRUE(enfant.AttendreSansPomper([&] { return enfant.Compter('P') >= 1; }));
    Parent->Connecteur->DefinirActivation(false);
    // The call's end and the watcher's 'D'. The closing pumps this side's loop, so a call whose bytes
    // were already queued here is answered first, refused since this side does not serve it ('N');
    // a call still on its way ends with the channel ('F'). Anything else ('X') is a fault.
    ASSERT_TRUE(enfant.AttendreSansPomper([&] {
        return enfant.Compter('D') >= 1 &&
               enfant.Compter('F') + enfant.Compter('N') + enfant.Compter('X') >= 1;
    })) << enfant.Evenements;
    EXPECT_EQ(enfant.Compter('X'), 0u) << enfant.Evenements;
    EXPECT_EQ(enfant.Compter('F') + enfant.Compter('N'), 1u) << enfant.Evenements;
    const std::string lignes = ::essai::LireDossier(journalEnfant / "Journaux/GestionDeconnexions");
    for (const std::string& attendu :
         {"DemarrerSurveillance (de \"" + idParent.ToString() + "\" sur l'interlocuteur \"",
          "SurSuppressionIdentifiantImage (" + idParent.ToString() + ")",
          std::string("  --> Notification pour interlocuteur ")})
        EXPECT_NE(lignes.find(attendu), std::string::npos) << attendu << "\n" << lignes;
    EXPECT_EQ(enfant.Arreter(), 0);
}

// The serving process is killed (its pipe's name stays behind); a new one serves under the same
// name and this side, connecting again, reaches it.
TEST(ProcessusCanaux, UnServeurTueEstRemplaceSousLeMemeNomDeTube) {
    Declarer();
    const TConfigProcessus config = ServeurSurTube("relance");
    TEnfant serveur;
    ASSERT_TRUE(serveur.Lancer(config));
    TClient client(ClientDuTube(config));
    client.Connecteur->DefinirActivation(true);
    ASSERT_TRUE(client.Attendre(
        [&] { return client.Interlocuteur->ARoute(serveur.Id) && serveur.Compter('C') >= 1; }));
    ASSERT_EQ(kill(serveur.Pid, SIGKILL), 0);
    EXPECT_EQ(serveur.Arreter(), -1);
    ASSERT_TRUE(client.Attendre([&] { return !client.Interlocuteur->ARoute(serveur.Id); }));

    TEnfant remplacant;
    ASSERT_TRUE(remplacant.Lancer(config));
    client.Connecteur->DefinirActivation(false);
    client.Connecteur->DefinirActivation(true);
    ASSERT_TRUE(client.Attendre(
        [&] { return client.Interlocuteur->ARoute(remplacant.Id) && remplacant.Compter('C') >= 1; }));
    client.LierProxies(remplacant);
    VerifierAppels(client, remplacant);
    EXPECT_EQ(remplacant.Arreter(), 0);
}
