// A base transaction over a base of 331 client-server tables (the size of the product base), of 100
// articles each, against the same work with standard containers: 331 std::map<uint32_t, record>
// and one undo log of (table, key, former record) entries with a mark per level:
// - TransactionVide: a transaction opened and committed without change;
// - TransactionUnChangement: a transaction that changes one article of one table, committed.
#include "bench/BenchCommun.h"

#include "CommunProduits/data/TransactionsBase.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace bench_transactions {

struct TArticleBench {
    uint32_t Ident = 0;
    std::string Nom;
    int32_t Valeur = 0;
};
QV_CHAMPS(TArticleBench, QV_CHAMP(Ident), QV_CHAMP(Nom), QV_CHAMP(Valeur));

class TXiArticles : public qv::TXiClientServeur_ {
    QV_CLASSE_XI(TXiArticles, qv::TXiClientServeur_)
public:
    TXiArticles() : TXiClientServeur_(qv::DescripteurArticle<TArticleBench>()) {}
};

} // namespace bench_transactions

using bench_transactions::TArticleBench;
using bench_transactions::TXiArticles;
using namespace qv;

namespace {

constexpr int CNombreTables = 331;
constexpr int CNombreArticles = 100;

class TBaseBench : public TBaseXi {
public:
    using TBaseXi::TBaseXi;
    std::vector<TXiArticles*> Tables;

protected:
    void CreerTables() override {
        for (int i = 0; i < CNombreTables; ++i) {
            TRef<TXiArticles> xi = Creer<TXiArticles>();
            for (int k = 0; k < CNombreArticles; ++k) {
                TArticleBench a{0, "Article " + std::to_string(k), k};
                xi->Creer(&a);
            }
            Tables.push_back(xi.Get());
            AjouterXi(xi.Get());
        }
    }
};

// The manager: it holds the current transaction and makes in-memory transactions.
class TGestionnaireBench : public TImplemente<TObjetInterfacable, IBaseTrans> {
public:
    class TTransaction : public TImplemente<TTransactionBaseMemoire, ITransactionZezBase> {
    public:
        using TImplemente::TImplemente;
        // The server's transactions collect no command.
        void AjouterCommandes(std::span<const TypeCommandeSerialisee>) override {}
        void DemanderRejeu() override {}
    };

    TBaseXi* Base = nullptr;
    TRef<ITransactionZezBase> Courante;
    TGestionnaireInvocateursMultiples Evenements;

    TRef<ITransactionZezBase> DebuterTransaction(bool ASimulation) override {
        return CreerTransactionBase<TTransaction>(this, Base, ASimulation);
    }
    TRef<ITransactionZezBase> GetTransactionCourante() override { return Courante; }
    void SetTransactionCourante(ITransactionBase* ATransaction) override {
        Courante = Supports<ITransactionZezBase>(ATransaction);
    }
    bool ModificationsProvisoires() override { return false; }
    TGestionnaireInvocateursMultiples& GetGestionnaireEvenements() override { return Evenements; }
};

struct TContexteNous {
    std::unique_ptr<TBaseBench> Base = CreerBaseXi<TBaseBench>(1);
    TRef<TGestionnaireBench> Gestionnaire = Creer<TGestionnaireBench>();
    TContexteNous() {
        Gestionnaire->Base = Base.get();
        TSetupBaseXi::SetBaseTrans(*Base, Gestionnaire.Get());
    }
    ~TContexteNous() {
        Gestionnaire->Courante = nullptr;
        TSetupBaseXi::SetBaseTrans(*Base, nullptr);
    }
};

// ---- Peer: maps and an undo log ----

struct TBasePair {
    struct TAnnulation {
        int Table;
        uint32_t Cle;
        std::optional<TArticleBench> Ancien; // none: the key was added
    };
    std::vector<std::map<uint32_t, TArticleBench>> Tables;
    std::vector<TAnnulation> Journal;
    std::vector<size_t> Marques;

    TBasePair() : Tables(CNombreTables) {
        for (auto& t : Tables)
            for (uint32_t k = 1; k <= CNombreArticles; ++k)
                t.emplace(k, TArticleBench{k, "Article " + std::to_string(k), static_cast<int32_t>(k)});
    }
    void Debuter() { Marques.push_back(Journal.size()); }
    void Modifier(int ATable, uint32_t ACle, const TArticleBench& AArticle) {
        auto& t = Tables[static_cast<size_t>(ATable)];
        auto it = t.find(ACle);
        if (it == t.end())
            return;
        if (!Marques.empty())
            Journal.push_back({ATable, ACle, it->second});
        it->second = AArticle;
    }
    void Valider() {
        Marques.pop_back();
        if (Marques.empty())
            Journal.clear();
    }
    void Annuler() {
        const size_t marque = Marques.back();
        Marques.pop_back();
        while (Journal.size() > marque) {
            TAnnulation& a = Journal.back();
            auto& t = Tables[static_cast<size_t>(a.Table)];
            if (a.Ancien)
                t[a.Cle] = *a.Ancien;
            else
                t.erase(a.Cle);
            Journal.pop_back();
        }
    }
};

void TransactionVideNous(benchmark::State& AEtat) {
    TContexteNous c;
    for (auto _ : AEtat) {
        TRef<ITransactionZezBase> t = c.Base->DebuterTransaction(false);
        t->Commit();
    }
}

void TransactionVidePair(benchmark::State& AEtat) {
    TBasePair b;
    for (auto _ : AEtat) {
        b.Debuter();
        b.Valider();
        benchmark::DoNotOptimize(b.Journal.data());
    }
}

void TransactionUnChangementNous(benchmark::State& AEtat) {
    TContexteNous c;
    TArticleBench a;
    int32_t i = 0;
    for (auto _ : AEtat) {
        TXiArticles* xi = c.Base->Tables[static_cast<size_t>(i % CNombreTables)];
        const uint32_t n = static_cast<uint32_t>(i % CNombreArticles) + 1;
        xi->LireArticle(n, &a);
        ++a.Valeur;
        TRef<ITransactionZezBase> t = c.Base->DebuterTransaction(false);
        xi->Modifier(n, &a);
        t->Commit();
        ++i;
    }
}

void TransactionUnChangementPair(benchmark::State& AEtat) {
    TBasePair b;
    TArticleBench a;
    int32_t i = 0;
    for (auto _ : AEtat) {
        const int table = i % CNombreTables;
        const uint32_t n = static_cast<uint32_t>(i % CNombreArticles) + 1;
        a = b.Tables[static_cast<size_t>(table)].at(n);
        ++a.Valeur;
        b.Debuter();
        b.Modifier(table, n, a);
        b.Valider();
        ++i;
    }
}

} // namespace

BENCHMARK(TransactionVideNous)->Name("TransactionVide/Nous");
BENCHMARK(TransactionVidePair)->Name("TransactionVide/Pair");
BENCHMARK(TransactionUnChangementNous)->Name("TransactionUnChangement/Nous");
BENCHMARK(TransactionUnChangementPair)->Name("TransactionUnChangement/Pair");

QV_BENCH_MAIN();
