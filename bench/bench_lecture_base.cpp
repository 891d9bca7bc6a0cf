// Reading a whole stored base from its file, against the physical limit and SQLite:
// - Lecture/Nous: the base file read back into a fresh base (header, every table's block, each
//   article converted, its reference turned into a number and added through the table's index);
// - Lecture/Pair: the same file's bytes read into memory;
// - Lecture/PairSqlite: the same rows (same columns, the secrets as their enciphered bytes) loaded
//   from a file database into in-memory tables with their primary keys, in one transaction.
// The base has 2 million members (a name, an enciphered secret and a group reference) in 1,000
// groups, about 200 MB on disk; QV_LECTURE_ARTICLES=<n> sets another number of members.
#include "bench/BenchCommun.h"

#include "CommunProduits/base/DeclarationsBase.h"
#include "CommunProduits/data/DeclarationsData.h"
#include "CommunProduits/data/FichierZezBase.h"
#include "CommunProduits/data/LectureBase.h"
#include "CommunProduits/data/tests/ZezEssai.h"

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace bench_lecture_base {

using namespace qv;
using namespace essai_zez;
using Octets = std::vector<uint8_t>;

constexpr int64_t CArticlesParDefaut = 2'000'000;
constexpr int32_t CGroupes = 1000;

int64_t NombreArticles() {
    if (const char* v = std::getenv("QV_LECTURE_ARTICLES"))
        if (const long long n = std::atoll(v); n > 0)
            return n;
    return CArticlesParDefaut;
}

// Fixed ciphers, so that the written key block reads back.
class TSourceClesFixe
    : public TImplemente<TObjetInterfacable, IGestionChiffrementAsymSecretChiffrementSymetrique> {
public:
    void GetParametresRenouvellement(bool& AAutorise, int32_t& AAgeMaximal) override {
        AAutorise = false;
        AAgeMaximal = 0;
    }
    void GenererSecret(std::span<const uint8_t>, uint8_t, TypeTableauChiffreurs& AEcriture, Octets& AMateriel,
                       Octets& ACopie, Octets& ADonnees) override {
        AEcriture = Chiffreurs();
        AMateriel = Octets(16, 0x5A);
        ACopie = AMateriel;
        ADonnees.clear();
    }
    void DechiffrerSecret(int32_t, std::span<const uint8_t>, std::span<const uint8_t>,
                          const TypeTableauTailleCles&, int32_t, TypeTableauChiffreurs& ALecture,
                          TDateTime& ADate) override {
        ALecture = Chiffreurs();
        ADate = 45000;
    }
    void DechiffrerCopieSupport(std::span<const uint8_t>, const TypeTableauTailleCles&, int32_t,
                                TypeTableauChiffreurs& ALecture) override {
        ALecture = Chiffreurs();
    }
    Octets CreerCopieSupport(std::span<const uint8_t> AMateriel, TDateTime) override {
        return Octets(AMateriel.begin(), AMateriel.end());
    }
    Octets RechiffrerSecret(std::span<const uint8_t> AMateriel, uint8_t, std::span<const uint8_t>,
                            Octets&) override {
        return Octets(AMateriel.begin(), AMateriel.end());
    }
    bool DoitRechiffrer(std::span<const uint8_t>, uint8_t) override { return false; }
    bool AccesSupportUtilise() override { return false; }

private:
    static TypeTableauChiffreurs Chiffreurs() {
        return {CreerChiffreurAES(Octets(16, 0x11), Octets(16, 0x22)),
                CreerChiffreurAES(Octets(32, 0x33), Octets(16, 0x44))};
    }
};

TRef<IGestionChiffrementAsymSecretChiffrementSymetrique> SourceCles() {
    static TRef<IGestionChiffrementAsymSecretChiffrementSymetrique> s(Creer<TSourceClesFixe>().Get());
    return s;
}

class TPersonnalisation : public TImplemente<TObjetInterfacable, IPersonnalisationZezBase> {
public:
    TRef<IContexteSerialisation> GetContexteSerialisation() override {
        return Creer<TContexteSerialisation>();
    }
    TRef<IFichierZezBase> CreerFichierZezBase(TZezBase* ABase) override {
        return Creer<TFichierZezBase>(ABase, ".zz");
    }
    TRef<IInterface> GetObservateurSauvegarde() override { return {}; }
    TRef<IListeZezFormatterClass> GetListeFormateurs() override {
        return Creer<TListeZezFormatterClassZK>(SourceCles());
    }
    TRef<ISessionDeTravail> CreerSessionDeTravail(TGestionnaireInvocateursMultiples*, TZezBase*,
                                                  IControleBase*) override {
        return {};
    }
    TRef<IInterface> CreerVerificateur(TBaseXi*) override { return {}; }
    void SurDebutLecture(TZezBase*) override {}
    void SurBaseRecue(TZezBase*) override {}
    void LibererInterlocuteurs(TZezBase*) override {}
    void ReactiverInterlocuteur(TZezBase*) override {}
    void SurFermeture(TZezBase*) override {}
    void BloquerCommandes(TZezBase*) override {}
};

TRef<IInformationApplication> Application() {
    return TRef<IInformationApplication>(
        Creer<TInformationApplication>("KALENDRA", pvKalendra, GAI_ServeurHttp, TypeVersion{2024, 1, 0, 0}, 0,
                                       FRANCE, meAucun)
            .Get());
}

struct TEnsemble {
    std::unique_ptr<TBaseXiZez> BaseXi;
    TRef<TZezBaseEssai> Base;

    TEnsemble() {
        DeclarerClasses_CommunProduitsBase();
        DeclarerClasses_CommunProduitsData();
        DeclarerClassesFormatBase_Data();
        BaseXi = CreerBaseXi<TBaseXiZez>(1);
        BaseXi->GetChiffreurBase()->SetGestionSecret(
            TGestionSecretChiffrementSymetrique::Creer(SourceCles(), 0).Get());
        Base = Creer<TZezBaseEssai>(1, BaseXi.get(), 0, Creer<TPersonnalisation>(), Application());
        Base->SetVersion({2024, 1, 0, 0}, true);
    }
    ~TEnsemble() {
        Base->Detruire();
        Base = nullptr;
        BaseXi.reset();
    }
    TEnsemble(const TEnsemble&) = delete;
    TEnsemble& operator=(const TEnsemble&) = delete;
};

std::string NomMembre(int64_t AIndice) {
    char t[96];
    std::snprintf(t, sizeof t, "Membre %09lld, inscrit au groupe %04lld, nom complet et prénom usuel",
                  static_cast<long long>(AIndice), static_cast<long long>(AIndice % CGroupes));
    return t;
}

std::string SecretMembre(int64_t AIndice) {
    return "secret-" + std::to_string(AIndice * 7919 % 1000003) + "-mot-de-passe";
}

// The base file, written once, and the same rows in a SQLite file.
struct TDonnees {
    std::filesystem::path Dossier;
    std::string NomBase;
    std::string NomSqlite;
    int64_t Taille = 0;

    TDonnees() {
        Dossier = std::filesystem::temp_directory_path() / ("bench_lecture_" + std::to_string(::getpid()));
        std::filesystem::create_directories(Dossier);
        NomBase = (Dossier / "base.zz").string();
        NomSqlite = (Dossier / "base.sqlite").string();
        const int64_t n = NombreArticles();
        TEnsemble e;
        std::vector<uint32_t> groupes;
        for (int32_t g = 0; g < CGroupes; ++g) {
            TGroupe groupe{0, "Groupe " + std::to_string(g)};
            groupes.push_back(e.BaseXi->Groupes->Creer(&groupe));
        }
        for (int64_t i = 0; i < n; ++i) {
            TMembre m{0, NomMembre(i), e.BaseXi->EnChaineChiffree(SecretMembre(i)),
                      groupes[static_cast<size_t>(i % CGroupes)]};
            e.BaseXi->Membres->Creer(&m);
        }
        IFichierZezBase& f = *e.Base->Fichier();
        f.SetNomFichier(NomBase, true);
        if (f.Creer(GOF_LectureEcriture) || f.Ecrire(nullptr, 0, 0, false, false, false, nullptr, false))
            throw std::runtime_error("écriture de la base");
        f.Fermer();
        Taille = static_cast<int64_t>(std::filesystem::file_size(NomBase));
        EcrireSqlite(e);
    }
    ~TDonnees() {
        std::error_code ec;
        std::filesystem::remove_all(Dossier, ec);
    }

    void EcrireSqlite(TEnsemble& E);
};

void Executer(sqlite3* ABase, const char* ASql) {
    char* erreur = nullptr;
    if (sqlite3_exec(ABase, ASql, nullptr, nullptr, &erreur) != SQLITE_OK) {
        std::string m = erreur ? erreur : "sqlite";
        sqlite3_free(erreur);
        throw std::runtime_error(m);
    }
}

constexpr const char* CSchema = "CREATE TABLE groupes(ident INTEGER PRIMARY KEY, nom TEXT NOT NULL);"
                                "CREATE TABLE membres(ident INTEGER PRIMARY KEY, nom TEXT NOT NULL,"
                                " secret BLOB NOT NULL, groupe INTEGER NOT NULL);";

void TDonnees::EcrireSqlite(TEnsemble& E) {
    std::filesystem::remove(NomSqlite);
    sqlite3* base = nullptr;
    if (sqlite3_open(NomSqlite.c_str(), &base) != SQLITE_OK)
        throw std::runtime_error("sqlite3_open");
    Executer(base, CSchema);
    Executer(base, "BEGIN");
    sqlite3_stmt* g = nullptr;
    sqlite3_prepare_v2(base, "INSERT INTO groupes VALUES (?, ?)", -1, &g, nullptr);
    for (uint32_t n : E.BaseXi->Groupes->NumerosDansOrdreIdent()) {
        TGroupe groupe;
        E.BaseXi->Groupes->LireArticle(n, &groupe);
        sqlite3_bind_int64(g, 1, groupe.Ident);
        sqlite3_bind_text(g, 2, groupe.Nom.data(), static_cast<int>(groupe.Nom.size()), SQLITE_STATIC);
        sqlite3_step(g);
        sqlite3_reset(g);
    }
    sqlite3_finalize(g);
    sqlite3_stmt* m = nullptr;
    sqlite3_prepare_v2(base, "INSERT INTO membres VALUES (?, ?, ?, ?)", -1, &m, nullptr);
    for (uint32_t n : E.BaseXi->Membres->NumerosDansOrdreIdent()) {
        TMembre membre;
        E.BaseXi->Membres->LireArticle(n, &membre);
        const auto octets = membre.Secret.FValeurChiffree.Vue();
        sqlite3_bind_int64(m, 1, membre.Ident);
        sqlite3_bind_text(m, 2, membre.Nom.data(), static_cast<int>(membre.Nom.size()), SQLITE_STATIC);
        sqlite3_bind_blob(m, 3, octets.data(), static_cast<int>(octets.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(m, 4, E.BaseXi->Groupes->GetIdent(membre.Groupe));
        if (sqlite3_step(m) != SQLITE_DONE)
            throw std::runtime_error(sqlite3_errmsg(base));
        sqlite3_reset(m);
    }
    sqlite3_finalize(m);
    Executer(base, "COMMIT");
    sqlite3_close(base);
}

TDonnees& Donnees() {
    static TDonnees d;
    return d;
}

void LectureNous(benchmark::State& AEtat) {
    TDonnees& d = Donnees();
    for (auto _ : AEtat) {
        AEtat.PauseTiming();
        auto e = std::make_unique<TEnsemble>();
        AEtat.ResumeTiming();
        TLectureZezBase lecture(*e->Base);
        TParametresLectureFichiers p{d.NomBase};
        p.Modes = {GOF_LectureSeule};
        benchmark::DoNotOptimize(lecture.LireBaseDepuisFichiers(p));
        AEtat.PauseTiming();
        if (e->BaseXi->Membres->NombreArticles() != static_cast<uint32_t>(NombreArticles())) {
            // Timing must not resume after an error.
            AEtat.SkipWithError("base incomplète");
            break;
        }
        e.reset();
        AEtat.ResumeTiming();
    }
    AEtat.SetBytesProcessed(AEtat.iterations() * d.Taille);
}

void LecturePair(benchmark::State& AEtat) {
    TDonnees& d = Donnees();
    for (auto _ : AEtat) {
        std::ifstream f(d.NomBase, std::ios::binary);
        Octets o(static_cast<size_t>(d.Taille));
        f.read(reinterpret_cast<char*>(o.data()), static_cast<std::streamsize>(o.size()));
        benchmark::DoNotOptimize(o.data());
    }
    AEtat.SetBytesProcessed(AEtat.iterations() * d.Taille);
}

void LecturePairSqlite(benchmark::State& AEtat) {
    TDonnees& d = Donnees();
    for (auto _ : AEtat) {
        sqlite3* base = nullptr;
        if (sqlite3_open(":memory:", &base) != SQLITE_OK)
            throw std::runtime_error("sqlite3_open");
        Executer(base, CSchema);
        const std::string attacher = "ATTACH DATABASE '" + d.NomSqlite + "' AS f";
        Executer(base, attacher.c_str());
        Executer(base, "BEGIN;"
                       "INSERT INTO groupes SELECT * FROM f.groupes;"
                       "INSERT INTO membres SELECT * FROM f.membres;"
                       "COMMIT;");
        AEtat.PauseTiming();
        sqlite3_close(base);
        AEtat.ResumeTiming();
    }
    AEtat.SetBytesProcessed(AEtat.iterations() * d.Taille);
}

BENCHMARK(LectureNous)->Name("Lecture/Nous")->Unit(benchmark::kMillisecond);
BENCHMARK(LecturePair)->Name("Lecture/Pair")->Unit(benchmark::kMillisecond);
BENCHMARK(LecturePairSqlite)->Name("Lecture/PairSqlite")->Unit(benchmark::kMillisecond);

} // namespace bench_lecture_base

QV_BENCH_MAIN();
