// Remote calls over a real channel between two peers of one process, the server's end pumped by a
// thread of its own: a synchronous call round trip over a local (Unix) socket and over loopback
// TCP, plain and compressed, against an echo of the same bytes over a plain socket of the same
// kind; then 10 MiB messages against the raw throughput of that socket. Every channel message is enciphered (the
// protocol has no clear mode).
#include "CommunProduits/base/DeclarationsBase.h"
#include "CommunProduits/communication/ClientSocket.h"
#include "CommunProduits/communication/InterlocuteurCanaux.h"
#include "CommunProduits/communication/InvocateursInterlocuteurs.h"
#include "CommunProduits/communication/SecretsCanal.h"
#include "bench/BenchCommun.h"

#include <atomic>
#include <chrono>
#include <thread>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using namespace qv;

struct IServiceEcho : virtual IInterface {
    QV_INTERFACE("{3E4F5A6B-7C8D-4E9F-A0B1-C2D3E4F5A6B7}");
    virtual std::string Renvoyer(const std::string& ATexte) = 0;
};
QV_SERVICE_INVOCABLE(IServiceEcho, QV_METHODE(Renvoyer, "ATexte"));

class TProxyEcho : public TProxyAppelant<IServiceEcho> {
public:
    using TProxyAppelant::TProxyAppelant;
    std::string Renvoyer(const std::string& ATexte) override { return Appeler<&IServiceEcho::Renvoyer>(ATexte); }
};

class TServiceEcho : public TImplemente<TServiceInvocable, IServiceEcho> {
public:
    TServiceEcho(TListeProxiesServicesInvocables* AListe, int32_t AAutorisations)
        : TImplemente(AListe), FAutorisations(AAutorisations) {}
    void DeclarerProxies() override {
        AjouterProxy(Creer<TProxyGeneriqueServiceInvocable>(CreerInfoServiceInvocableAuto<IServiceEcho>(FAutorisations),
                                                            0xFFFFFFFFu, false)
                         .Get());
    }
    std::string Renvoyer(const std::string& ATexte) override { return ATexte; }

private:
    int32_t FAutorisations;
};

// The caller's wait pumps the client's end.
class TAttentePompe : public TAttenteBloquante {
public:
    explicit TAttentePompe(TConnecteurServiceCommunication& AConnecteur) : FConnecteur(&AConnecteur) {}

protected:
    void EvaluerAttente(bool& AAttendre, bool& AVerifier) override {
        AAttendre = true;
        AVerifier = true;
    }
    bool BloquerSurEvenement(int64_t ADelai) override {
        FConnecteur->Pomper(ADelai < 0 || ADelai > 50 ? 50 : static_cast<int32_t>(ADelai));
        return true;
    }

private:
    TConnecteurServiceCommunication* FConnecteur;
};

enum class TypeLien { Unix, Tcp };

// Two peers joined by a channel; the server's end runs on its own thread.
class TLiaison {
public:
    TLiaison(TypeLien ALien, int32_t AAutorisations) {
        DeclarerClasses_CommunProduitsBase();
        DeclarerClassesProxies();
        DeclarerClassesInterlocuteurs();
        DeclarerProxyAppelant<IServiceEcho, TProxyEcho>();
        const std::string nom = "\\\\.\\pipe\\Vantrel\\banc\\canaux\\" + std::to_string(getpid()) + "-" +
                                std::to_string(AAutorisations);
        if (ALien == TypeLien::Unix)
            FConnecteurServeur = Creer<TConnecteurServeurTubesNommes>(nom, cProtocoleLots, cTubeAccesDuplex, 0);
        else
            FConnecteurServeur = Creer<TConnecteurServeurSockets>(nullptr, TexteVersAdresse(AF_INET, "127.0.0.1:0"),
                                                                  cProtocoleLots);
        FServeur = Creer<TInterlocuteurServiceCommunication>(FConnecteurServeur.Get(), 1u);
        FService = Creer<TServiceEcho>(&FServeur->GetListeProxies(), AAutorisations);
        FConnecteurServeur->DefinirActivation(true);
        if (ALien == TypeLien::Unix) {
            FConnecteurClient = Creer<TConnecteurClientTubeNomme>(nom, cProtocoleLots, 0xC0000000u, 0);
        } else {
            sockaddr_storage ecoute{};
            static_cast<TConnecteurServeurSockets&>(*FConnecteurServeur).PointDAttache()->AdresseEcoute(ecoute);
            FConnecteurClient = Creer<TConnecteurClientSocket>(ecoute, cProtocoleLots);
        }
        FClient = Creer<TInterlocuteurServiceCommunication>(FConnecteurClient.Get(), 2u);
        FConnecteurClient->DefinirActivation(true);
        const auto fin = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while ((FClient->Intermediaires().empty() || FServeur->Intermediaires().empty()) &&
               std::chrono::steady_clock::now() < fin) {
            FConnecteurServeur->Pomper(1);
            FConnecteurClient->Pomper(1);
        }
        if (FClient->Intermediaires().empty() || FServeur->Intermediaires().empty())
            throw Exception("canal non ouvert");
        FClient->AjouterRouteCanal(FServeur->GetIdentifiant(), FClient->Intermediaires()[0].Get());
        const std::vector<uint8_t> secret = GenererOctetsSecretCanal();
        FClient->Intermediaires()[0]->DefinirSecretCanal(secret);
        FServeur->Intermediaires()[0]->DefinirSecretCanal(secret);

        TFluxMemoire flux;
        TBinaryFormatter ecriture(TEncodage::UTF8(), &flux);
        ecriture.EcrireObjet(static_cast<IInterface*>(FServeur->GetListeProxies().GetProxy(IServiceEcho::IID).Get()),
                             TFSTout::Classe());
        TFluxMemoire lecture(flux.Copier());
        TBinaryFormatter f(TEncodage::UTF8(), &lecture);
        TRef<IProxyServiceInvocable> proxy = LireObjet<IProxyServiceInvocable>(f, TFSTout::Classe());
        proxy->SetInvocateur(Creer<TInvocateurServiceInterlocuteur>(*FClient, 0x80u, FServeur->GetIdentifiant(),
                                                                    Creer<TAttentePompe>(*FConnecteurClient).Get())
                                 .Get());
        FClient->GetListeProxies().AjouterProxy(proxy.Get());
        Distant = FClient->GetListeProxies().GetService<IServiceEcho>();
        FThread = std::thread([this] {
            while (!FArret.load(std::memory_order_relaxed))
                FConnecteurServeur->Pomper(20);
        });
    }
    ~TLiaison() {
        FArret = true;
        FThread.join();
        Distant = {};
        FClient->GetListeProxies().Vider();
        FServeur->GetListeProxies().Vider();
        FClient->Fermer();
        FServeur->Fermer();
    }
    TRef<IServiceEcho> Distant;

private:
    TRef<TConnecteurServiceCommunication> FConnecteurServeur;
    TRef<TConnecteurServiceCommunication> FConnecteurClient;
    TRef<TInterlocuteurServiceCommunication> FServeur, FClient;
    TRef<TServiceEcho> FService;
    std::atomic<bool> FArret{false};
    std::thread FThread;
};

// A text that compresses as ordinary call data does.
std::string Charge(size_t ATaille) {
    std::string s;
    s.reserve(ATaille);
    for (size_t k = 0; s.size() < ATaille; ++k)
        s += "article " + std::to_string(k % 997) + ";";
    s.resize(ATaille);
    return s;
}

void AppelNous(benchmark::State& state, TypeLien ALien, int32_t AAutorisations, size_t ATaille) {
    TLiaison liaison(ALien, AAutorisations);
    const std::string texte = Charge(ATaille);
    for (auto _ : state) {
        std::string r = liaison.Distant->Renvoyer(texte);
        if (r.size() != texte.size())
            state.SkipWithError("réponse tronquée");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * ATaille * 2));
}

// Two connected plain sockets: a local pair, or a loopback TCP connection without delayed writes.
bool PaireSockets(TypeLien ALien, int (&AFd)[2]) {
    if (ALien == TypeLien::Unix)
        return socketpair(AF_UNIX, SOCK_STREAM, 0, AFd) == 0;
    int ecoute = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t l = sizeof a;
    if (ecoute < 0 || bind(ecoute, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(ecoute, 1) != 0 ||
        getsockname(ecoute, reinterpret_cast<sockaddr*>(&a), &l) != 0)
        return false;
    AFd[0] = socket(AF_INET, SOCK_STREAM, 0);
    if (connect(AFd[0], reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
        return false;
    AFd[1] = accept(ecoute, nullptr, nullptr);
    close(ecoute);
    const int un = 1;
    for (int fd : AFd)
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &un, sizeof un);
    return AFd[1] >= 0;
}

// The same bytes sent and sent back over a plain socket, the echo on its own thread.
void EchoPair(benchmark::State& state, TypeLien ALien, size_t ATaille) {
    int fd[2];
    if (!PaireSockets(ALien, fd)) {
        state.SkipWithError("sockets");
        return;
    }
    auto transferer = [](int AFd, char* ATampon, size_t ATaille, bool AEcrire) {
        size_t fait = 0;
        while (fait < ATaille) {
            ssize_t n = AEcrire ? write(AFd, ATampon + fait, ATaille - fait) : read(AFd, ATampon + fait, ATaille - fait);
            if (n <= 0)
                return false;
            fait += static_cast<size_t>(n);
        }
        return true;
    };
    std::thread echo([&] {
        std::string tampon(ATaille, '\0');
        while (transferer(fd[1], tampon.data(), ATaille, false) && transferer(fd[1], tampon.data(), ATaille, true)) {
        }
    });
    std::string texte = Charge(ATaille), retour(ATaille, '\0');
    for (auto _ : state) {
        transferer(fd[0], texte.data(), ATaille, true);
        transferer(fd[0], retour.data(), ATaille, false);
    }
    shutdown(fd[0], SHUT_RDWR);
    echo.join();
    close(fd[0]);
    close(fd[1]);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * ATaille * 2));
}

constexpr size_t CTailleAppel = 200;
constexpr size_t CTailleGros = 10u << 20;

} // namespace

// Both sides of a case in one time unit: the ratio compares their times as reported.
#define QV_CAS_CANAL(NOM, LIEN, AUTORISATIONS, TAILLE, UNITE)                                                 \
    BENCHMARK_CAPTURE(AppelNous, , LIEN, AUTORISATIONS, TAILLE)->Name(NOM "/Nous")->UseRealTime()->Unit(UNITE); \
    BENCHMARK_CAPTURE(EchoPair, , LIEN, TAILLE)->Name(NOM "/Pair")->UseRealTime()->Unit(UNITE)

constexpr int32_t CCompression = static_cast<int32_t>(aiCompression);
QV_CAS_CANAL("AppelUnix", TypeLien::Unix, 0, CTailleAppel, benchmark::kMicrosecond);
QV_CAS_CANAL("AppelUnixCompresse", TypeLien::Unix, CCompression, CTailleAppel, benchmark::kMicrosecond);
QV_CAS_CANAL("AppelTcp", TypeLien::Tcp, 0, CTailleAppel, benchmark::kMicrosecond);
QV_CAS_CANAL("AppelTcpCompresse", TypeLien::Tcp, CCompression, CTailleAppel, benchmark::kMicrosecond);
QV_CAS_CANAL("Message10MioUnix", TypeLien::Unix, 0, CTailleGros, benchmark::kMillisecond);
QV_CAS_CANAL("Message10MioUnixCompresse", TypeLien::Unix, CCompression, CTailleGros, benchmark::kMillisecond);
QV_CAS_CANAL("Message10MioTcp", TypeLien::Tcp, 0, CTailleGros, benchmark::kMillisecond);
QV_CAS_CANAL("Message10MioTcpCompresse", TypeLien::Tcp, CCompression, CTailleGros, benchmark::kMillisecond);

QV_BENCH_MAIN();
