// The in-memory table with one unique and one non-unique text index, against the same work done
// with ordered maps (absl::btree_map / btree_multimap beside a stable record store) and with
// SQLite in memory (a table with a unique and a plain index):
// - Insertion: N articles added;
// - RechercheCle: N look-ups of an article by its unique key (the first one builds the unique
//   index's hash side table, within the first timed round; its bytes per article are shown);
// - RechercheRang: the article at 1000 random ranks of the unique order;
// - Annulation: a transaction of 10,000 changes (key changes, additions, deletions) rolled back.
#include "bench/BenchCommun.h"
#include "bench/BenchSqlite.h"

#include "CommunProduits/data/XiType.h"

#include <absl/container/btree_map.h>

#include <cstdio>
#include <deque>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace bench_tables {

struct TEleve {
    std::string Code;
    std::string Nom;
    uint32_t Age = 0;
};
QV_CHAMPS(TEleve, QV_CHAMP(Code), QV_CHAMP(Nom), QV_CHAMP(Age));

} // namespace bench_tables

using bench_tables::TEleve;
using namespace qv;

namespace {

constexpr int64_t CNombre = 1'000'000;
constexpr int32_t CNombreRangs = 1000;
constexpr int32_t CNombreChangements = 10'000;

// The same records for every contender: unique codes in a random order, 1000 distinct names.
const std::vector<TEleve>& Eleves(int64_t ANombre) {
    static std::vector<TEleve> eleves;
    if (static_cast<int64_t>(eleves.size()) != ANombre) {
        eleves.clear();
        std::vector<uint32_t> ordre(static_cast<size_t>(ANombre));
        for (size_t i = 0; i < ordre.size(); ++i)
            ordre[i] = static_cast<uint32_t>(i);
        std::shuffle(ordre.begin(), ordre.end(), std::mt19937(42));
        char code[16], nom[16];
        for (uint32_t k : ordre) {
            std::snprintf(code, sizeof code, "C%08u", k);
            std::snprintf(nom, sizeof nom, "Nom%03u", k % 1000);
            eleves.push_back({code, nom, k % 20});
        }
    }
    return eleves;
}

// ---- Ours ----

struct TTableNous {
    TRef<TXi<TEleve>> Xi = Creer<TXi<TEleve>>();
    TIndexComparaison<TEleve>* ParCode;
    TIndexComparaison<TEleve>* ParNom;

    TTableNous() {
        ParCode = Xi->CreerIndex(true, &TEleve::Code);
        ParNom = Xi->CreerIndex(false, &TEleve::Nom);
    }
    void Remplir(int64_t ANombre) {
        for (const TEleve& e : Eleves(ANombre))
            if (Xi->Ajouter(e) == 0)
                throw std::runtime_error("ajout refusé");
        // Places the pending non-unique entries, as the first query would.
        benchmark::DoNotOptimize(ParNom->NombreEntrees());
    }
};

TTableNous& TableNousRemplie() {
    static std::unique_ptr<TTableNous> t;
    if (!t) {
        t = std::make_unique<TTableNous>();
        t->Remplir(CNombre);
    }
    return *t;
}

void InsertionNous(benchmark::State& AEtat) {
    Eleves(AEtat.range(0));
    for (auto _ : AEtat) {
        TTableNous t;
        t.Remplir(AEtat.range(0));
        AEtat.PauseTiming();
        { TTableNous libere = std::move(t); }
        AEtat.ResumeTiming();
    }
}

void RechercheCleNous(benchmark::State& AEtat) {
    TTableNous& t = TableNousRemplie();
    const std::vector<TEleve>& eleves = Eleves(CNombre);
    for (auto _ : AEtat)
        for (const TEleve& e : eleves)
            benchmark::DoNotOptimize(t.ParCode->ChercherNumero(e));
    AEtat.counters["octets_hachage_par_article"] =
        static_cast<double>(t.ParCode->OctetsTableHachee()) / static_cast<double>(CNombre);
}

void RechercheRangNous(benchmark::State& AEtat) {
    TTableNous& t = TableNousRemplie();
    std::mt19937 alea(7);
    for (auto _ : AEtat)
        for (int32_t i = 0; i < CNombreRangs; ++i)
            benchmark::DoNotOptimize(t.ParCode->NumeroDeRang(1 + static_cast<int32_t>(alea() % CNombre)));
}

void AnnulationNous(benchmark::State& AEtat) {
    TTableNous& t = TableNousRemplie();
    std::mt19937 alea(9);
    for (auto _ : AEtat) {
        TypeTransactionXi tr = t.Xi->DebuterTransaction();
        for (int32_t i = 0; i < CNombreChangements; ++i) {
            const uint32_t n = 1 + static_cast<uint32_t>(alea() % CNombre);
            switch (i % 4) {
            case 0:
                t.Xi->SupprimerArticle(n);
                break;
            case 1:
                t.Xi->Ajouter({"N" + std::to_string(i), "Nouveau", 1});
                break;
            default: {
                TEleve e = t.Xi->GetArticleXiType(n, 2)->Contenu;
                e.Nom = "Change" + std::to_string(i % 50);
                t.Xi->Modifier(n, e);
            }
            }
        }
        benchmark::DoNotOptimize(t.ParNom->NombreEntrees());
        tr.Annuler();
    }
}

// ---- Ordered maps ----

struct TTableArbres {
    std::deque<TEleve> Enregistrements;
    std::vector<bool> Presents;
    absl::btree_map<std::string, uint32_t> ParCode;
    absl::btree_multimap<std::string, uint32_t> ParNom;

    void Remplir(int64_t ANombre) {
        for (const TEleve& e : Eleves(ANombre)) {
            const auto n = static_cast<uint32_t>(Enregistrements.size());
            if (!ParCode.emplace(e.Code, n).second)
                throw std::runtime_error("doublon");
            Enregistrements.push_back(e);
            Presents.push_back(true);
            ParNom.emplace(e.Nom, n);
        }
    }
    void Retirer(uint32_t ANumero) {
        const TEleve& e = Enregistrements[ANumero];
        ParCode.erase(e.Code);
        for (auto [d, f] = ParNom.equal_range(e.Nom); d != f; ++d)
            if (d->second == ANumero) {
                ParNom.erase(d);
                break;
            }
        Presents[ANumero] = false;
    }
    void Remettre(uint32_t ANumero) {
        const TEleve& e = Enregistrements[ANumero];
        ParCode.emplace(e.Code, ANumero);
        ParNom.emplace(e.Nom, ANumero);
        Presents[ANumero] = true;
    }
};

TTableArbres& TableArbresRemplie() {
    static std::unique_ptr<TTableArbres> t;
    if (!t) {
        t = std::make_unique<TTableArbres>();
        t->Remplir(CNombre);
    }
    return *t;
}

void InsertionArbres(benchmark::State& AEtat) {
    Eleves(AEtat.range(0));
    for (auto _ : AEtat) {
        auto t = std::make_unique<TTableArbres>();
        t->Remplir(AEtat.range(0));
        AEtat.PauseTiming();
        t.reset();
        AEtat.ResumeTiming();
    }
}

void RechercheCleArbres(benchmark::State& AEtat) {
    TTableArbres& t = TableArbresRemplie();
    const std::vector<TEleve>& eleves = Eleves(CNombre);
    for (auto _ : AEtat)
        for (const TEleve& e : eleves)
            benchmark::DoNotOptimize(t.ParCode.find(e.Code));
}

// An ordered map has no ranks: the rank-th element is reached by stepping from the start.
void RechercheRangArbres(benchmark::State& AEtat) {
    TTableArbres& t = TableArbresRemplie();
    std::mt19937 alea(7);
    for (auto _ : AEtat)
        for (int32_t i = 0; i < CNombreRangs; ++i)
            benchmark::DoNotOptimize(
                std::next(t.ParCode.begin(), static_cast<std::ptrdiff_t>(alea() % CNombre)));
}

// The same changes with an undo log replayed backwards.
void AnnulationArbres(benchmark::State& AEtat) {
    TTableArbres& t = TableArbresRemplie();
    std::mt19937 alea(9);
    struct TAnnulation {
        int Genre; // 0 deleted, 1 added, 2 changed
        uint32_t Numero;
        TEleve Ancien;
    };
    std::vector<TAnnulation> journal;
    for (auto _ : AEtat) {
        journal.clear();
        for (int32_t i = 0; i < CNombreChangements; ++i) {
            const uint32_t n = static_cast<uint32_t>(alea() % CNombre);
            switch (i % 4) {
            case 0:
                if (t.Presents[n]) {
                    t.Retirer(n);
                    journal.push_back({0, n, {}});
                }
                break;
            case 1: {
                const auto nouveau = static_cast<uint32_t>(t.Enregistrements.size());
                t.Enregistrements.push_back({"N" + std::to_string(i), "Nouveau", 1});
                t.Presents.push_back(false);
                t.Remettre(nouveau);
                journal.push_back({1, nouveau, {}});
                break;
            }
            default:
                if (t.Presents[n]) {
                    journal.push_back({2, n, t.Enregistrements[n]});
                    t.Retirer(n);
                    t.Enregistrements[n].Nom = "Change" + std::to_string(i % 50);
                    t.Remettre(n);
                }
            }
        }
        for (auto it = journal.rbegin(); it != journal.rend(); ++it) {
            switch (it->Genre) {
            case 0:
                t.Remettre(it->Numero);
                break;
            case 1:
                t.Retirer(it->Numero);
                t.Enregistrements.pop_back();
                t.Presents.pop_back();
                break;
            default:
                t.Retirer(it->Numero);
                t.Enregistrements[it->Numero] = it->Ancien;
                t.Remettre(it->Numero);
            }
        }
    }
}

// ---- SQLite in memory ----

using qv::bench::ExecuterSql;
using qv::bench::TRequete;

struct TBaseSqlite {
    sqlite3* Base = nullptr;

    TBaseSqlite() {
        if (sqlite3_open(":memory:", &Base) != SQLITE_OK)
            throw std::runtime_error("sqlite3_open");
        ExecuterSql(Base, "CREATE TABLE eleves(code TEXT NOT NULL, nom TEXT NOT NULL, age INTEGER);"
                          "CREATE UNIQUE INDEX par_code ON eleves(code);"
                          "CREATE INDEX par_nom ON eleves(nom);");
    }
    ~TBaseSqlite() { sqlite3_close(Base); }
    void Remplir(int64_t ANombre) {
        ExecuterSql(Base, "BEGIN");
        TRequete r(Base, "INSERT INTO eleves(code, nom, age) VALUES (?, ?, ?)");
        for (const TEleve& e : Eleves(ANombre)) {
            r.Texte(1, e.Code);
            r.Texte(2, e.Nom);
            sqlite3_bind_int(r.S, 3, static_cast<int>(e.Age));
            r.Pas();
            r.Reprendre();
        }
        ExecuterSql(Base, "COMMIT");
    }
};

TBaseSqlite& BaseSqliteRemplie() {
    static std::unique_ptr<TBaseSqlite> b;
    if (!b) {
        b = std::make_unique<TBaseSqlite>();
        b->Remplir(CNombre);
    }
    return *b;
}

void InsertionSqlite(benchmark::State& AEtat) {
    Eleves(AEtat.range(0));
    for (auto _ : AEtat) {
        auto b = std::make_unique<TBaseSqlite>();
        b->Remplir(AEtat.range(0));
        AEtat.PauseTiming();
        b.reset();
        AEtat.ResumeTiming();
    }
}

void RechercheCleSqlite(benchmark::State& AEtat) {
    TBaseSqlite& b = BaseSqliteRemplie();
    const std::vector<TEleve>& eleves = Eleves(CNombre);
    TRequete r(b.Base, "SELECT rowid FROM eleves WHERE code = ?");
    for (auto _ : AEtat)
        for (const TEleve& e : eleves) {
            r.Texte(1, e.Code);
            if (r.Pas() == SQLITE_ROW)
                benchmark::DoNotOptimize(sqlite3_column_int64(r.S, 0));
            r.Reprendre();
        }
}

void RechercheRangSqlite(benchmark::State& AEtat) {
    TBaseSqlite& b = BaseSqliteRemplie();
    TRequete r(b.Base, "SELECT rowid FROM eleves ORDER BY code LIMIT 1 OFFSET ?");
    std::mt19937 alea(7);
    for (auto _ : AEtat)
        for (int32_t i = 0; i < CNombreRangs; ++i) {
            sqlite3_bind_int64(r.S, 1, static_cast<sqlite3_int64>(alea() % CNombre));
            if (r.Pas() == SQLITE_ROW)
                benchmark::DoNotOptimize(sqlite3_column_int64(r.S, 0));
            r.Reprendre();
        }
}

void AnnulationSqlite(benchmark::State& AEtat) {
    TBaseSqlite& b = BaseSqliteRemplie();
    TRequete supprimer(b.Base, "DELETE FROM eleves WHERE rowid = ?");
    TRequete ajouter(b.Base, "INSERT INTO eleves(code, nom, age) VALUES (?, 'Nouveau', 1)");
    TRequete changer(b.Base, "UPDATE eleves SET nom = ? WHERE rowid = ?");
    std::mt19937 alea(9);
    for (auto _ : AEtat) {
        ExecuterSql(b.Base, "BEGIN");
        for (int32_t i = 0; i < CNombreChangements; ++i) {
            const sqlite3_int64 n = 1 + static_cast<sqlite3_int64>(alea() % CNombre);
            switch (i % 4) {
            case 0:
                sqlite3_bind_int64(supprimer.S, 1, n);
                supprimer.Pas();
                supprimer.Reprendre();
                break;
            case 1: {
                const std::string code = "N" + std::to_string(i);
                ajouter.Texte(1, code);
                ajouter.Pas();
                ajouter.Reprendre();
                break;
            }
            default: {
                const std::string nom = "Change" + std::to_string(i % 50);
                changer.Texte(1, nom);
                sqlite3_bind_int64(changer.S, 2, n);
                changer.Pas();
                changer.Reprendre();
            }
            }
        }
        ExecuterSql(b.Base, "ROLLBACK");
    }
}

} // namespace

#define QV_BENCH_TABLES(CAS, NOUS, ARBRES, SQLITE, ARG)                                                      \
    BENCHMARK(NOUS)->Name(CAS "/Nous")->Arg(ARG)->Unit(benchmark::kMillisecond);                             \
    BENCHMARK(ARBRES)->Name(CAS "/Pair")->Arg(ARG)->Unit(benchmark::kMillisecond);                           \
    BENCHMARK(SQLITE)->Name(CAS "/PairSqlite")->Arg(ARG)->Unit(benchmark::kMillisecond)

QV_BENCH_TABLES("Insertion", InsertionNous, InsertionArbres, InsertionSqlite, CNombre);
QV_BENCH_TABLES("RechercheCle", RechercheCleNous, RechercheCleArbres, RechercheCleSqlite, CNombre);
QV_BENCH_TABLES("RechercheRang", RechercheRangNous, RechercheRangArbres, RechercheRangSqlite, CNombreRangs);
QV_BENCH_TABLES("Annulation", AnnulationNous, AnnulationArbres, AnnulationSqlite, CNombreChangements);

QV_BENCH_MAIN();
