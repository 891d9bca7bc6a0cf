// Remote invocation inside one process: a call through a proxy class and two linked peers against
// a direct virtual call; a 10,000-record array through its parameter serialiser against the binary
// formatter's plain write and read of the same values.
#include "CommunProduits/base/DeclarationsBase.h"
#include "CommunProduits/communication/InvocateursInterlocuteurs.h"
#include "bench/BenchCommun.h"

namespace {

using namespace qv;

struct IServiceBanc : virtual IInterface {
    QV_INTERFACE("{0C1D2E3F-4A5B-4C6D-8E7F-9A0B1C2D3E4F}");
    virtual int32_t Calculer(int32_t A, double B, const std::string& C, const std::string& D) = 0;
};
QV_SERVICE_INVOCABLE(IServiceBanc, QV_METHODE(Calculer, "A", "B", "C", "D"));

class TProxyBanc : public TProxyAppelant<IServiceBanc> {
public:
    using TProxyAppelant::TProxyAppelant;
    int32_t Calculer(int32_t A, double B, const std::string& C, const std::string& D) override {
        return Appeler<&IServiceBanc::Calculer>(A, B, C, D);
    }
};

class TServiceBanc : public TImplemente<TServiceInvocable, IServiceBanc> {
public:
    explicit TServiceBanc(TListeProxiesServicesInvocables* AListe) : TImplemente(AListe) {}
    void DeclarerProxies() override {
        AjouterProxy(
            Creer<TProxyGeneriqueServiceInvocable>(CreerInfoServiceInvocableAuto<IServiceBanc>(), 0xFFFFFFFFu, false)
                .Get());
    }
    int32_t Calculer(int32_t A, double B, const std::string& C, const std::string& D) override {
        return A + static_cast<int32_t>(B) + static_cast<int32_t>(C.size() + D.size());
    }
};

void AppelNous(benchmark::State& state) {
    DeclarerClasses_CommunProduitsBase();
    DeclarerClassesProxies();
    DeclarerClassesInterlocuteurs();
    DeclarerProxyAppelant<IServiceBanc, TProxyBanc>();
    auto client = Creer<TInterlocuteur>(1u), serveur = Creer<TInterlocuteur>(0x80u);
    RelierInterlocuteurs(*client, *serveur);
    auto service = Creer<TServiceBanc>(&serveur->GetListeProxies());
    auto proxy = Creer<TProxyGeneriqueServiceInvocable>(CreerInfoServiceInvocableAuto<IServiceBanc>(), 0xFFFFFFFFu, false);
    proxy->SetInvocateur(Creer<TInvocateurServiceInterlocuteur>(*client, 1u, serveur->GetIdentifiant(), Creer<TAttenteBloquante>().Get()).Get());
    client->GetListeProxies().AjouterProxy(proxy.Get());
    TRef<IServiceBanc> s = client->GetListeProxies().GetService<IServiceBanc>();
    const std::string c = "paramètre", d = "une chaîne un peu plus longue";
    int64_t total = 0;
    for (auto _ : state)
        total += s->Calculer(static_cast<int32_t>(total & 0xFF), 2.5, c, d);
    benchmark::DoNotOptimize(total);
    client->GetListeProxies().Vider();
    serveur->GetListeProxies().Vider();
    client->SetActif(false);
    serveur->SetActif(false);
}

void AppelPair(benchmark::State& state) {
    TListeProxiesServicesInvocables liste;
    TRef<IServiceBanc> s(static_cast<IServiceBanc*>(Creer<TServiceBanc>(&liste).Get()));
    liste.Vider();
    const std::string c = "paramètre", d = "une chaîne un peu plus longue";
    int64_t total = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(s.Get());
        total += s->Calculer(static_cast<int32_t>(total & 0xFF), 2.5, c, d);
    }
    benchmark::DoNotOptimize(total);
}

constexpr int32_t CNombreEnregistrements = 10000;

// {Entier, Reel, Texte}: offsets 0, 8, 16 in the call model.
TRef<TSerialisateurParametreTableauDynamique> SerialisateurTableau() {
    auto r = Creer<TSerialisateurParametreRecord>();
    r->CreerChamps(3);
    r->GetChamp(0).SetNom("Entier");
    r->GetChamp(0).SetSerialisateur(Creer<TSerialisateurParametreRaw>(4));
    r->GetChamp(1).SetNom("Reel");
    r->GetChamp(1).SetSerialisateur(Creer<TSerialisateurParametreFlottant>(8));
    r->GetChamp(2).SetNom("Texte");
    r->GetChamp(2).SetSerialisateur(Creer<TSerialisateurParametreString>());
    r->CalculerDisposition();
    auto t = Creer<TSerialisateurParametreTableauDynamique>();
    t->AffecterSerialiseurElements(TRef<ISerialisateurParametre>(r.Get()));
    return t;
}

std::string Texte(int32_t k) {
    return "article " + std::to_string(k);
}

void TableauNous(benchmark::State& state) {
    auto t = SerialisateurTableau();
    auto source = t->CreerConteneur("Source");
    t->Allouer(source->GetAdresseValeur(), CNombreEnregistrements);
    auto* e = static_cast<uint8_t*>(ElementsTableauDynamique(source->GetAdresseValeur()));
    for (int32_t k = 0; k < CNombreEnregistrements; ++k) {
        double reel = k * 0.5;
        std::memcpy(e + 24 * k, &k, 4);
        std::memcpy(e + 24 * k + 8, &reel, 8);
        EcrireChaineValeur(e + 24 * k + 16, Texte(k));
    }
    auto lu = t->CreerConteneur("Lu");
    for (auto _ : state) {
        TFluxMemoire flux;
        TBinaryFormatter f(TEncodage::UTF8(), &flux);
        t->Serialiser(*source, f, nullptr, false);
        flux.SetPosition(0);
        t->Deserialiser(*lu, f, nullptr, false);
        benchmark::DoNotOptimize(ElementsTableauDynamique(lu->GetAdresseValeur()));
    }
    t->LibererConteneur(std::move(lu), true);
    t->LibererConteneur(std::move(source), true);
    state.SetItemsProcessed(state.iterations() * CNombreEnregistrements);
}

struct TEnregistrement {
    int32_t Entier;
    double Reel;
    std::string Texte;
};

void TableauPair(benchmark::State& state) {
    std::vector<TEnregistrement> source;
    for (int32_t k = 0; k < CNombreEnregistrements; ++k)
        source.push_back({k, k * 0.5, Texte(k)});
    std::vector<TEnregistrement> lu;
    for (auto _ : state) {
        TFluxMemoire flux;
        TBinaryFormatter f(TEncodage::UTF8(), &flux);
        f.EcrireInteger(static_cast<int32_t>(source.size()));
        for (const auto& e : source) {
            f.EcrireInteger(e.Entier);
            f.EcrireDouble(e.Reel);
            f.EcrireString(e.Texte);
        }
        flux.SetPosition(0);
        lu.resize(static_cast<size_t>(f.LireInteger()));
        for (auto& e : lu) {
            e.Entier = f.LireInteger();
            e.Reel = f.LireDouble();
            e.Texte = f.LireString();
        }
        benchmark::DoNotOptimize(lu.data());
    }
    state.SetItemsProcessed(state.iterations() * CNombreEnregistrements);
}

} // namespace

BENCHMARK(AppelNous)->Name("Appel/Nous");
BENCHMARK(AppelPair)->Name("Appel/Pair");
BENCHMARK(TableauNous)->Name("TableauEnregistrements/Nous");
BENCHMARK(TableauPair)->Name("TableauEnregistrements/Pair");

QV_BENCH_MAIN();
