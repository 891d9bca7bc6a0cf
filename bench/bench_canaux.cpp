// Remote calls over a real channel between two peers of one process, the server's end pumped by a
// thread of its own: a synchronous call round trip over a local (Unix) socket, plain and
// compressed, against an echo of the same bytes over a plain socket pair; then 10 MiB messages
// against the raw throughput of the same kind of socket. Every channel message is enciphered (the
// protocol has no clear mode).
#include "CommunProduits/base/DeclarationsBase.h"
#include "CommunProduits/communication/InterlocuteurCanaux.h"
#include "CommunProduits/communication/InvocateursInterlocuteurs.h"
#include "CommunProduits/communication/SecretsCanal.h"
#include "bench/BenchCommun.h"

#include <atomic>
#include <chrono>
#include <thread>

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

// Two peers joined by a pipe channel; the server's end runs on its own thread.
class TLiaison {
public:
    explicit TLiaison(int32_t AAutorisations) {
        DeclarerClasses_CommunProduitsBase();
        DeclarerClassesProxies();
        DeclarerClassesInterlocuteurs();
        DeclarerProxyAppelant<IServiceEcho, TProxyEcho>();
        const std::string nom = "\\\\.\\pipe\\Vantrel\\banc\\canaux\\" + std::to_string(getpid()) + "-" +
                                std::to_string(AAutorisations);
        FConnecteurServeur = Creer<TConnecteurServeurTubesNommes>(nom, cProtocoleLots, cTubeAccesDuplex, 0);
        FServeur = Creer<TInterlocuteurServiceCommunication>(FConnecteurServeur.Get(), 1u);
        FService = Creer<TServiceEcho>(&FServeur->GetListeProxies(), AAutorisations);
        FConnecteurServeur->DefinirActivation(true);
        FConnecteurClient = Creer<TConnecteurClientTubeNomme>(nom, cProtocoleLots, 0xC0000000u, 0);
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
    TRef<TConnecteurServeurTubesNommes> FConnecteurServeur;
    TRef<TConnecteurClientTubeNomme> FConnecteurClient;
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

void AppelNous(benchmark::State& state, int32_t AAutorisations, size_t ATaille) {
    TLiaison liaison(AAutorisations);
    const std::string texte = Charge(ATaille);
    for (auto _ : state) {
        std::string r = liaison.Distant->Renvoyer(texte);
        if (r.size() != texte.size())
            state.SkipWithError("réponse tronquée");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * ATaille * 2));
}

// The same bytes sent and sent back over a plain local socket pair, the echo on its own thread.
void EchoPair(benchmark::State& state, size_t ATaille) {
    int fd[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, fd) != 0) {
        state.SkipWithError("socketpair");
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

BENCHMARK_CAPTURE(AppelNous, , 0, CTailleAppel)->Name("AppelUnix/Nous")->UseRealTime();
BENCHMARK_CAPTURE(EchoPair, , CTailleAppel)->Name("AppelUnix/Pair")->UseRealTime();
BENCHMARK_CAPTURE(AppelNous, , static_cast<int32_t>(aiCompression), CTailleAppel)
    ->Name("AppelUnixCompresse/Nous")
    ->UseRealTime();
BENCHMARK_CAPTURE(EchoPair, , CTailleAppel)->Name("AppelUnixCompresse/Pair")->UseRealTime();
BENCHMARK_CAPTURE(AppelNous, , 0, CTailleGros)->Name("Message10MioUnix/Nous")->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(EchoPair, , CTailleGros)->Name("Message10MioUnix/Pair")->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(AppelNous, , static_cast<int32_t>(aiCompression), CTailleGros)
    ->Name("Message10MioUnixCompresse/Nous")
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(EchoPair, , CTailleGros)->Name("Message10MioUnixCompresse/Pair")->UseRealTime()->Unit(benchmark::kMillisecond);

QV_BENCH_MAIN();
