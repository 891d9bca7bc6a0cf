// Replaying command streams pushed by the data server on a stored base, against SQLite:
// - Rejeu/Nous: 100,000 "MA" commands (a member's name and group changed) and 10,000 "SB" commands
//   (one member deleted each, one after every ten "MA"), written beforehand by a recording copy of
//   the base as CMD blocks and grouped 1,000 commands to a stream (110 streams, as the server
//   publishes the commands of a batch of changes together). Each stream is handed to the base's
//   intake (SurNotificationCommandes, from the base's main peer), whose command reader executes it
//   on a transactional stored base of 110,000 members in 1,000 groups. Its stored tables announce
//   each change before and after on the in-memory base's publisher, where two subscribers count:
//   one per operation on the members' table, one per operation and article on every table;
// - Rejeu/PairSqlite: the same rows in an in-memory SQLite database, the same changes through a
//   prepared UPDATE (every column, as an "MA" carries the whole record) and a prepared DELETE by
//   primary key, in the same order and in one transaction, an update hook calling two counters. As
//   our members' reference to their group is checked and indexed, the group is a foreign key there,
//   indexed and checked (foreign_keys on);
// - Rejeu/PairSqliteNue: the same on the bare table, the group neither checked nor indexed.
// Each iteration starts from a fresh base, made and checked outside the timing.
#include "bench/BenchBaseEssai.h"
#include "bench/BenchCommun.h"

#include "CommunProduits/data/FluxCommandes.h"
#include "CommunProduits/data/NotificationsBaseXi.h"
#include "CommunProduits/data/tests/ZezBaseTransEssai.h"

#include <array>
#include <cstdio>
#include <exception>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace bench_rejeu_commandes {

using namespace qv;
using namespace qv::bench;
using namespace essai_zez;
using Octets = std::vector<uint8_t>;

constexpr int32_t CGroupes = CGroupesBase;
constexpr int32_t CModifications = 100'000;
constexpr int32_t CSuppressions = 10'000;
constexpr int32_t CMembres = CModifications + CSuppressions;
// One "SB" after every CModificationsParSuppression "MA".
constexpr int32_t CModificationsParSuppression = CModifications / CSuppressions;
constexpr size_t CCommandesParFlux = 1'000;

std::string NomModifie(int32_t AIndice) {
    char t[96];
    std::snprintf(t, sizeof t, "Membre %09d, passé au groupe %04d, nom complet et prénom modifiés", AIndice,
                  (AIndice + 1) % CGroupes);
    return t;
}

// The base as every replay finds it: a transactional stored base over 1,000 groups, then 110,000
// members, in that order so that every base made this way gives the same Idents. A replica holds
// its source's enciphered secrets (ASecrets); the source enciphers its own.
struct TEnsemble : essai_trans::TEnsembleTrans {
    std::vector<uint32_t> Groupes;
    std::vector<uint32_t> Membres;

    explicit TEnsemble(const std::vector<TypeChaineChiffree>* ASecrets = nullptr) {
        RemplirBase(*BaseXi, CMembres, &Groupes, &Membres, ASecrets);
    }
};

// ---- Subscribers ----

// Per operation kind (TypeOperation for ours; insert, update, delete for SQLite).
struct TCompteurOperations {
    std::array<int64_t, 7> ParOperation{};
    void Changement(const TypeOperationXi& AOperation) { ++ParOperation[AOperation.Operation]; }
};

// Per operation kind, the articles concerned.
struct TCompteurArticles {
    std::array<int64_t, 7> ParOperation{};
    void Changement(const TypeOperationXi& AOperation) {
        ParOperation[AOperation.Operation] += static_cast<int64_t>(AOperation.Numeros.size());
    }
};

// ---- The changes, made once ----

struct TChangementPair {
    bool Suppression = false;
    int64_t Ident = 0;
    std::string Nom;
    Octets Secret;
    int64_t Groupe = 0;
};

struct TDonnees {
    std::vector<TypeChaineChiffree> Secrets;  // the source's secrets, in order of creation
    std::vector<Octets> Flux;                 // the command streams, in order
    std::vector<TChangementPair> Changements; // the same changes for SQLite, in the same order
    std::vector<std::pair<uint32_t, std::string>> NomsAttendus; // Ident, name, after a replay
    // The rows before any replay, with the group as a foreign key, and on the bare table.
    sqlite3* ModeleSqlite = nullptr;
    sqlite3* ModeleSqliteNu = nullptr;

    TDonnees();
    ~TDonnees() {
        sqlite3_close(ModeleSqlite);
        sqlite3_close(ModeleSqliteNu);
    }
};

// The commands are those a recording copy of the base makes for its own changes, as the data
// server receives and passes them on.
TDonnees::TDonnees() {
    essai_trans::TEnregistrementLocal enregistrement;
    TEnsemble source;
    if (sqlite3_open(":memory:", &ModeleSqlite) != SQLITE_OK ||
        sqlite3_open(":memory:", &ModeleSqliteNu) != SQLITE_OK)
        throw std::runtime_error("sqlite3_open");
    bench::EcrireSqlite(*source.BaseXi, ModeleSqlite);
    bench::EcrireSqlite(*source.BaseXi, ModeleSqliteNu, CSchemaSqliteNu);
    source.Controler();
    TXiMembres& membres = *source.BaseXi->Membres;
    for (uint32_t n : source.Membres)
        Secrets.push_back(static_cast<const TMembre*>(TCustomXi::GetPtrContenuArticle(&membres, n))->Secret);
    for (int32_t i = 0; i < CModifications; ++i) {
        const uint32_t n = source.Membres[static_cast<size_t>(i)];
        TMembre m;
        membres.LireArticle(n, &m);
        m.Nom = NomModifie(i);
        m.Groupe = source.Groupes[static_cast<size_t>((i + 1) % CGroupes)];
        membres.Modifier(n, &m);
        const auto secret = m.Secret.FValeurChiffree.Vue();
        Changements.push_back({false, m.Ident, m.Nom, Octets(secret.begin(), secret.end()),
                               source.BaseXi->Groupes->GetIdent(m.Groupe)});
        if ((i + 1) % CModificationsParSuppression == 0) {
            const uint32_t s =
                source.Membres[static_cast<size_t>(CModifications + i / CModificationsParSuppression)];
            Changements.push_back({true, membres.GetIdent(s), {}, {}, 0});
            membres.Supprimer(s);
        }
    }
    size_t commandes = 0;
    for (const auto& envoi : source.Envoyeur->Locaux)
        for (const TypeCommandeSerialisee& c : envoi) {
            if (commandes++ % CCommandesParFlux == 0)
                Flux.emplace_back();
            Flux.back().insert(Flux.back().end(), c.Flux.begin(), c.Flux.end());
        }
    if (commandes != Changements.size())
        throw std::runtime_error("la source n'a pas donné une commande par changement");
    for (uint32_t n : membres.NumerosDansOrdreIdent()) {
        TMembre m;
        membres.LireArticle(n, &m);
        NomsAttendus.emplace_back(m.Ident, m.Nom);
    }
}

TDonnees& Donnees() {
    static TDonnees d;
    return d;
}

// ---- Ours ----

// What a replay must leave: the source's members, one announcement per change and side, and no
// stream kept by the command reader.
const char* VerifierNous(TEnsemble& E, const TCompteurOperations& AOperations,
                         const TCompteurArticles& AArticles) {
    TDonnees& d = Donnees();
    TXiMembres& membres = *E.BaseXi->Membres;
    if (membres.NombreArticles() != d.NomsAttendus.size())
        return "nombre de membres";
    for (const auto& [ident, nom] : d.NomsAttendus) {
        const uint32_t n = membres.ChercherNumeroParIdent(ident);
        if (n == 0 || static_cast<const TMembre*>(TCustomXi::GetPtrContenuArticle(&membres, n))->Nom != nom)
            return "membre différent de la source";
    }
    for (const auto* compte : {&AOperations.ParOperation, &AArticles.ParOperation})
        if ((*compte)[cNotifAvantModification] != CModifications ||
            (*compte)[cNotifApresModification] != CModifications ||
            (*compte)[cNotifAvantSuppression] != CSuppressions ||
            (*compte)[cNotifApresSuppression] != CSuppressions)
            return "annonces manquantes";
    if (!E.Lecture().BufferCommandes().empty() ||
        !E.Lecture().BufferCommandesNonJoueesCarTransaction().empty())
        return "flux gardés par le lecteur de commandes";
    return nullptr;
}

void RejeuNous(benchmark::State& AEtat) {
    TDonnees& d = Donnees();
    // A failure's text, kept past the loop for the report.
    std::string message;
    for (auto _ : AEtat) {
        AEtat.PauseTiming();
        TCompteurOperations operations;
        TCompteurArticles articles;
        auto e = std::make_unique<TEnsemble>(&d.Secrets);
        TPublisherBaseXi& publieur = e->BaseXi->Publisher();
        publieur.AbonnerXi(CallbackNotificationXi<&TCompteurOperations::Changement>(&operations),
                           e->BaseXi->Membres);
        publieur.AbonnerATousXi(CallbackNotificationXi<&TCompteurArticles::Changement>(&articles));
        // Kept by the in-memory base once made.
        TRef<TGestionNotificationsCommandesModifications> notifications =
            Creer<TGestionNotificationsCommandesModifications>(e->Base.Get());
        IInterlocuteur* serveur = e->Principal.Get();
        const TGuid source{};
        AEtat.ResumeTiming();
        try {
            for (const Octets& flux : d.Flux)
                notifications->SurNotificationCommandes(flux, source, serveur);
        } catch (const std::exception& x) {
            message = std::string("exception : ") + x.what();
        }
        AEtat.PauseTiming();
        const char* faute = message.empty() ? VerifierNous(*e, operations, articles) : message.c_str();
        notifications = nullptr;
        e.reset();
        // The timing may not resume after an error.
        if (faute) {
            AEtat.SkipWithError(faute);
            break;
        }
        AEtat.ResumeTiming();
    }
    AEtat.SetItemsProcessed(AEtat.iterations() * (CModifications + CSuppressions));
}

// ---- SQLite ----

// Per kind (insert, update, delete), the rows changed.
struct TCompteurSqlite {
    std::array<int64_t, 3> ParGenre{};
    void Changement(int AOperation) {
        ++ParGenre[AOperation == SQLITE_INSERT ? 0 : AOperation == SQLITE_UPDATE ? 1 : 2];
    }
};

// The update hook hands each change to its subscribers in turn, as our publisher does.
struct TAbonnesSqlite {
    using TypeCode = void (*)(void* AObjet, int AOperation);
    std::vector<std::pair<TypeCode, void*>> Liste;

    static void Crochet(void* AObjet, int AOperation, const char*, const char*, sqlite3_int64) {
        for (const auto& [code, objet] : static_cast<TAbonnesSqlite*>(AObjet)->Liste)
            code(objet, AOperation);
    }
};

// ACles: the group is a checked and indexed foreign key.
void RejeuPairSqlite(benchmark::State& AEtat, bool ACles) {
    TDonnees& d = Donnees();
    for (auto _ : AEtat) {
        AEtat.PauseTiming();
        sqlite3* base = nullptr;
        if (sqlite3_open(":memory:", &base) != SQLITE_OK)
            throw std::runtime_error("sqlite3_open");
        sqlite3_backup* copie =
            sqlite3_backup_init(base, "main", ACles ? d.ModeleSqlite : d.ModeleSqliteNu, "main");
        if (!copie || sqlite3_backup_step(copie, -1) != SQLITE_DONE)
            throw std::runtime_error("sqlite3_backup");
        sqlite3_backup_finish(copie);
        if (ACles)
            ExecuterSql(base, "PRAGMA foreign_keys = ON");
        TCompteurSqlite operations, lignes;
        TAbonnesSqlite abonnes;
        for (TCompteurSqlite* c : {&operations, &lignes})
            abonnes.Liste.emplace_back(
                [](void* o, int op) { static_cast<TCompteurSqlite*>(o)->Changement(op); }, c);
        sqlite3_update_hook(base, &TAbonnesSqlite::Crochet, &abonnes);
        int64_t erreurs = 0;
        AEtat.ResumeTiming();
        sqlite3_stmt* modifier = nullptr;
        sqlite3_stmt* supprimer = nullptr;
        sqlite3_prepare_v2(base, "UPDATE membres SET nom = ?, secret = ?, groupe = ? WHERE ident = ?", -1,
                           &modifier, nullptr);
        sqlite3_prepare_v2(base, "DELETE FROM membres WHERE ident = ?", -1, &supprimer, nullptr);
        ExecuterSql(base, "BEGIN");
        for (const TChangementPair& c : d.Changements) {
            sqlite3_stmt* s = c.Suppression ? supprimer : modifier;
            if (c.Suppression) {
                sqlite3_bind_int64(s, 1, c.Ident);
            } else {
                sqlite3_bind_text(s, 1, c.Nom.data(), static_cast<int>(c.Nom.size()), SQLITE_STATIC);
                sqlite3_bind_blob(s, 2, c.Secret.data(), static_cast<int>(c.Secret.size()), SQLITE_STATIC);
                sqlite3_bind_int64(s, 3, c.Groupe);
                sqlite3_bind_int64(s, 4, c.Ident);
            }
            if (sqlite3_step(s) != SQLITE_DONE)
                ++erreurs;
            sqlite3_reset(s);
        }
        ExecuterSql(base, "COMMIT");
        sqlite3_finalize(modifier);
        sqlite3_finalize(supprimer);
        AEtat.PauseTiming();
        const char* faute = nullptr;
        if (erreurs != 0 || operations.ParGenre[1] != CModifications ||
            operations.ParGenre[2] != CSuppressions || lignes.ParGenre[1] != CModifications ||
            lignes.ParGenre[2] != CSuppressions)
            faute = "changements manquants";
        else if (Compter(base, "SELECT count(*) FROM membres") !=
                     static_cast<int64_t>(d.NomsAttendus.size()) ||
                 Compter(base, "SELECT count(*) FROM membres WHERE nom LIKE '%modifiés'") != CModifications)
            faute = "base différente de la source";
        sqlite3_close(base);
        if (faute) {
            AEtat.SkipWithError(faute);
            break;
        }
        AEtat.ResumeTiming();
    }
    AEtat.SetItemsProcessed(AEtat.iterations() * (CModifications + CSuppressions));
}

BENCHMARK(RejeuNous)->Name("Rejeu/Nous")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RejeuPairSqlite, cles, true)->Name("Rejeu/PairSqlite")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RejeuPairSqlite, nue, false)->Name("Rejeu/PairSqliteNue")->Unit(benchmark::kMillisecond);

} // namespace bench_rejeu_commandes

QV_BENCH_MAIN();
