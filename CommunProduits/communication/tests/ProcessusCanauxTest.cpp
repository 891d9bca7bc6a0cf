// Peers of two processes over a real named-pipe channel (a Unix socket): routes learnt from the
// announcements alone, calls and one-way notes to a published service, and the end of the far
// process noticed.
#include "CommunProduits/base/DeclarationsBase.h"
#include "CommunProduits/base/Flux.h"
#include "CommunProduits/base/FormateurBinaire.h"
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
};
QV_SERVICE_INVOCABLE(IServiceLointain, QV_METHODE(Saluer, "ANom"), QV_METHODE(NombreNotes));

struct INotesLointaines : virtual IInterface {
    QV_INTERFACE("{7C1D2E3F-4A5B-4C6D-8E7F-90A1B2C3D4E6}");
    virtual void Noter(const std::string& ATexte) = 0;
};
QV_SERVICE_INVOCABLE(INotesLointaines, QV_METHODE(Noter, "ATexte"));

class TProxyLointain : public TProxyAppelant<IServiceLointain> {
public:
    using TProxyAppelant::TProxyAppelant;
    std::string Saluer(const std::string& ANom) override { return Appeler<&IServiceLointain::Saluer>(ANom); }
    int32_t NombreNotes() override { return Appeler<&IServiceLointain::NombreNotes>(); }
};
class TProxyNotes : public TProxyAppelant<INotesLointaines> {
public:
    using TProxyAppelant::TProxyAppelant;
    void Noter(const std::string& ATexte) override { Appeler<&INotesLointaines::Noter>(ATexte); }
};

class TServiceLointain : public TImplemente<TServiceInvocable, IServiceLointain, INotesLointaines> {
public:
    using TImplemente::TImplemente;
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
    std::vector<std::string> Notes;
};

void Declarer() {
    DeclarerClasses_CommunProduitsBase();
    DeclarerClassesProxies();
    DeclarerClassesInterlocuteurs();
    DeclarerProxyAppelant<IServiceLointain, TProxyLointain>();
    DeclarerProxyAppelant<INotesLointaines, TProxyNotes>();
}

std::string NomTube(const std::string& ANom) {
    return "\\\\.\\pipe\\Vantrel\\essais\\processus\\" + ANom + "\\" + std::to_string(getpid());
}

// The channel secret is agreed by the authentication layer; here both ends take the same one.
const std::vector<uint8_t> SecretEssai = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0};

void ChiffrerNouveauxCanaux(TInterlocuteurServiceCommunication* AInterlocuteur,
                            std::set<TIntermediaireServiceCommunication*>& AFaits) {
    if (!AInterlocuteur)
        return;
    for (const auto& i : AInterlocuteur->Intermediaires())
        if (AFaits.insert(i.Get()).second)
            i->DefinirSecretCanal(SecretEssai);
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
        if (poll(&pfd, 1, 30000) != 1)
            return false;
        const ssize_t n = read(AFd, p, N);
        if (n <= 0)
            return false;
        p += n;
        N -= size_t(n);
    }
    return true;
}

// A process: a peer serving on AServir (with the service when APublier) and, with AAmont, a peer
// that connects to it, the two linked. It writes the serving peer's identifier (then the proxy's
// bytes when it publishes) on AFdSortie, then runs its channels until AFdControle closes.
[[noreturn]] void Processus(const std::string& AServir, const std::string& AAmont, bool APublier, int AFdSortie,
                            int AFdControle) {
    int code = 1;
    try {
        Declarer();
        auto cs = Creer<TConnecteurServeurTubesNommes>(AServir, cProtocoleLots, cTubeAccesDuplex, 0);
        auto ps = Creer<TInterlocuteurServiceCommunication>(cs.Get(), 0x10u);
        TRef<TServiceLointain> service;
        if (APublier)
            service = Creer<TServiceLointain>(&ps->GetListeProxies());
        cs->DefinirActivation(true);
        TRef<TConnecteurClientTubeNomme> cc;
        TRef<TInterlocuteurServiceCommunication> pc;
        if (!AAmont.empty()) {
            cc = Creer<TConnecteurClientTubeNomme>(AAmont, cProtocoleLots, 0xC0000000u, 0);
            pc = Creer<TInterlocuteurServiceCommunication>(cc.Get(), 0x20u);
            cc->DefinirActivation(true);
            RelierInterlocuteurs(*ps, *pc);
        }
        uint8_t id[16];
        ps->GetIdentifiant().VersOctets(id);
        std::vector<uint8_t> proxy;
        if (APublier) {
            TFluxMemoire flux;
            TBinaryFormatter f(TEncodage::UTF8(), &flux);
            for (const TGuid& g : {IServiceLointain::IID, INotesLointaines::IID})
                f.EcrireObjet(static_cast<IInterface*>(ps->GetListeProxies().GetProxy(g).Get()), TFSTout::Classe());
            proxy = flux.Copier();
        }
        const uint32_t taille = static_cast<uint32_t>(proxy.size());
        if (EcrireTout(AFdSortie, id, 16) && EcrireTout(AFdSortie, &taille, 4) &&
            EcrireTout(AFdSortie, proxy.data(), proxy.size())) {
            std::set<TIntermediaireServiceCommunication*> chiffres;
            for (;;) {
                pollfd p{AFdControle, POLLIN, 0};
                if (poll(&p, 1, 0) != 0)
                    break;
                cs->Pomper(2);
                if (cc)
                    cc->Pomper(2);
                const size_t avant = chiffres.size();
                ChiffrerNouveauxCanaux(ps.Get(), chiffres);
                ChiffrerNouveauxCanaux(pc.Get(), chiffres);
                // Tells the parent that a new channel end holds its secret: its calls may come.
                const uint8_t pret = 1;
                if (chiffres.size() > avant && !EcrireTout(AFdSortie, &pret, 1))
                    break;
            }
            code = 0;
        }
        ps->GetListeProxies().Vider();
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
    std::vector<uint8_t> Proxy;

    bool Lancer(const std::string& AServir, const std::string& AAmont, bool APublier) {
        int sortie[2], controle[2];
        if (pipe(sortie) != 0 || pipe(controle) != 0)
            return false;
        Pid = fork();
        if (Pid < 0)
            return false;
        if (Pid == 0) {
            close(sortie[0]);
            close(controle[1]);
            Processus(AServir, AAmont, APublier, sortie[1], controle[0]);
        }
        close(sortie[1]);
        close(controle[0]);
        Sortie = sortie[0];
        Controle = controle[1];
        uint8_t id[16];
        uint32_t taille = 0;
        if (!LireTout(Sortie, id, 16) || !LireTout(Sortie, &taille, 4) || taille > (1u << 20))
            return false;
        Id = TGuid::DepuisOctets(id);
        Proxy.resize(taille);
        return LireTout(Sortie, Proxy.data(), Proxy.size());
    }
    // True once the process has said that a channel end of its holds the channel secret (never
    // blocks: the caller keeps its own channel pumped meanwhile).
    bool CanalChiffre() {
        pollfd p{Sortie, POLLIN, 0};
        uint8_t pret = 0;
        if (!Chiffre && poll(&p, 1, 0) == 1 && read(Sortie, &pret, 1) == 1)
            Chiffre = pret == 1;
        return Chiffre;
    }
    bool Chiffre = false;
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

// This process's side: a client peer on ANom that calls the service of AServeur through its route.
void AppelerParLaRoute(const std::string& ANom, TEnfant& AServeur, size_t AEtapesCanal, TEnfant* AArreterAvant) {
    auto connecteur = Creer<TConnecteurClientTubeNomme>(ANom, cProtocoleLots, 0xC0000000u, 0);
    auto client = Creer<TInterlocuteurServiceCommunication>(connecteur.Get(), 0x1u);
    connecteur->DefinirActivation(true);
    std::set<TIntermediaireServiceCommunication*> chiffres;
    auto pomper = [&](int32_t AAttenteMs) {
        connecteur->Pomper(AAttenteMs < 1 ? 1 : std::min(AAttenteMs, 5));
        ChiffrerNouveauxCanaux(client.Get(), chiffres);
    };
    auto attendre = [&](const std::function<bool()>& ACondition) {
        const auto fin = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!ACondition() && std::chrono::steady_clock::now() < fin)
            pomper(5);
        return ACondition();
    };
    // The route to the serving peer is learnt from announcements only.
    ASSERT_TRUE(attendre([&] { return client->ARoute(AServeur.Id); }));
    // The serving process installs the secret on its end of the channel after it opened.
    ASSERT_TRUE(attendre([&] { return AServeur.CanalChiffre(); }));
    EXPECT_EQ(client->IntermediaireRoute(AServeur.Id), static_cast<IIntermediaire*>(client->Intermediaires().at(0).Get()));
    size_t etapesCanal = 0;
    for (const auto& e : client->GetInfoItineraire(AServeur.Id))
        etapesCanal += !e.EstInterlocuteur;
    EXPECT_EQ(etapesCanal, AEtapesCanal);

    TFluxMemoire flux(AServeur.Proxy);
    TBinaryFormatter f(TEncodage::UTF8(), &flux);
    auto invocateur = Creer<TInvocateurServiceInterlocuteur>(*client, 0x80u, AServeur.Id, Creer<essai::TAttentePompe>(pomper).Get());
    for (int k = 0; k < 2; ++k) {
        TRef<IProxyServiceInvocable> proxy = LireObjet<IProxyServiceInvocable>(f, TFSTout::Classe());
        ASSERT_TRUE(proxy);
        proxy->SetInvocateur(invocateur.Get());
        client->GetListeProxies().AjouterProxy(proxy.Get());
    }
    TRef<IServiceLointain> service = client->GetListeProxies().GetService<IServiceLointain>();
    TRef<INotesLointaines> notes = client->GetListeProxies().GetService<INotesLointaines>();
    ASSERT_TRUE(service && notes);
    // The far end installs the secret on its end of the channel once it has seen that end: until
    // then a call is refused for the missing key, and the first call waits for it.
    std::string salut;
    ASSERT_TRUE(attendre([&] {
        try {
            salut = service->Saluer("Ana");
            return true;
        } catch (const std::exception& e) {
            if (std::string_view(e.what()) != SCleChiffrementNonDefinie)
                throw;
            return false;
        }
    }));
    EXPECT_EQ(salut, "bonjour Ana de " + std::to_string(AServeur.Pid));
    notes->Noter("une");
    notes->Noter("deux");
    EXPECT_EQ(service->NombreNotes(), 2);

    // The serving process ends: the route disappears here, told along the chain.
    EXPECT_EQ(AServeur.Arreter(), 0);
    EXPECT_TRUE(attendre([&] { return !client->ARoute(AServeur.Id); }));
    if (AArreterAvant) {
        // The intermediary process is still reached.
        EXPECT_TRUE(client->ARoute(AArreterAvant->Id));
    }
    client->GetListeProxies().Vider();
    client->Fermer();
}

} // namespace essai_processus_canaux

using namespace essai_processus_canaux;

TEST(ProcessusCanaux, DeuxProcessusParUnTubeNomme) {
    Declarer();
    TEnfant serveur;
    ASSERT_TRUE(serveur.Lancer(NomTube("direct"), "", true));
    // One channel: its two ends.
    AppelerParLaRoute(NomTube("direct"), serveur, 2, nullptr);
}

