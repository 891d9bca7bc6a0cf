// Crashes at every write point of a scripted run, over a simulated disk that keeps only what was
// synchronised (or a torn block of the write in progress), then a reopening.
#include "CommunProduits/data/StockageMonoFichier.h"

#include "CommunProduits/base/ApplicationBoucle.h"
#include "CommunProduits/base/DictionnaireExtensions.h"
#include "CommunProduits/base/JournalException.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace qv;

namespace {

struct EPanne : std::runtime_error {
    EPanne() : std::runtime_error("panne") {}
};

const std::string CNom = "/disque/Ressources.bin";

// Files are inodes with a volatile and a durable content; the folder has a volatile and a durable
// list of names. A crash keeps only the durable side.
class TDisqueSimule : public ISupportFichiersMft, public std::enable_shared_from_this<TDisqueSimule> {
public:
    // A file made without a name has no link until named; a synchronisation of the file makes its
    // link count durable. A durable name whose file has no durable link is lost in a crash, as a
    // file system without a journal finds such a file free.
    struct TInode {
        std::vector<uint8_t> Volatil, Durable;
        bool Lie = true, LieDurable = true;
    };
    using PInode = std::shared_ptr<TInode>;

    int PanneAu = -1;      // number of the write point that fails
    bool Dechirer = false; // the failing write leaves its first half on the disk
    int Points = 0;
    bool EnPanne = false;

    void Point(TInode* AInode = nullptr, uint64_t APosition = 0, const void* ADonnees = nullptr,
               size_t ATaille = 0) {
        if (EnPanne)
            throw EPanne();
        if (++Points != PanneAu)
            return;
        if (Dechirer && AInode && ATaille > 1) {
            const size_t moitie = ATaille / 2;
            for (auto* cible : {&AInode->Volatil, &AInode->Durable}) {
                if (cible->size() < APosition + moitie)
                    cible->resize(APosition + moitie);
                std::memcpy(cible->data() + APosition, ADonnees, moitie);
            }
        }
        EnPanne = true;
        throw EPanne();
    }
    void Redemarrer() {
        std::lock_guard v(Mutex);
        for (auto it = Durable.begin(); it != Durable.end();)
            it = it->second->LieDurable ? std::next(it) : Durable.erase(it);
        Volatil = Durable;
        for (auto& [nom, inode] : Volatil)
            inode->Volatil = inode->Durable;
        EnPanne = false;
        PanneAu = -1;
        Points = 0;
    }

    class TFichier : public IFichierAnonymeMft {
    public:
        TFichier(std::shared_ptr<TDisqueSimule> D, PInode I, std::string N)
            : FDisque(std::move(D)), FInode(std::move(I)), FNom(std::move(N)) {}
        void Lire(uint64_t P, void* T, size_t N) override {
            std::lock_guard v(FDisque->Mutex);
            if (FDisque->EnPanne)
                throw EPanne();
            if (P + N > FInode->Volatil.size())
                throw EMonoFichierTransactionnel(SFichierAltereMft);
            std::memcpy(T, FInode->Volatil.data() + P, N);
        }
        void Ecrire(uint64_t P, const void* D, size_t N) override {
            std::lock_guard v(FDisque->Mutex);
            FDisque->Point(FInode.get(), P, D, N);
            FDisque->Noter("ecrit " + FNom);
            if (FInode->Volatil.size() < P + N)
                FInode->Volatil.resize(P + N);
            std::memcpy(FInode->Volatil.data() + P, D, N);
        }
        uint64_t Taille() override {
            std::lock_guard v(FDisque->Mutex);
            return FInode->Volatil.size();
        }
        void DefinirTaille(uint64_t T) override {
            std::lock_guard v(FDisque->Mutex);
            FDisque->Point();
            FInode->Volatil.resize(T);
        }
        void Synchroniser() override {
            std::function<void(const std::string&)> avant;
            {
                std::lock_guard v(FDisque->Mutex);
                avant = FDisque->AvantSynchro;
            }
            if (avant)
                avant(FNom);
            std::lock_guard v(FDisque->Mutex);
            FDisque->Point();
            FInode->Durable = FInode->Volatil;
            FInode->LieDurable = FInode->Lie;
            ++FDisque->SynchrosFichiers[FNom];
            FDisque->Noter("sync " + FNom);
        }

        // For an inode made without a name (opened as "anonyme", the name its synchronisations
        // are noted under, which naming leaves).
        void Nommer(const std::string& ANom) override {
            std::lock_guard v(FDisque->Mutex);
            FDisque->Point();
            if (FDisque->Volatil.count(ANom) != 0)
                throw std::runtime_error("nom pris");
            FDisque->Volatil[ANom] = FInode;
            FInode->Lie = true;
            FDisque->Noter("nomme " + ANom);
        }

    private:
        std::shared_ptr<TDisqueSimule> FDisque;
        PInode FInode;
        std::string FNom; // as opened
    };

    bool AnonymesPossibles = true;

    std::unique_ptr<IFichierAnonymeMft> CreerAnonyme(const std::string&) override {
        std::lock_guard v(Mutex);
        if (EnPanne)
            throw EPanne();
        if (!AnonymesPossibles)
            return nullptr;
        auto inode = std::make_shared<TInode>();
        inode->Lie = inode->LieDurable = false;
        return std::make_unique<TFichier>(shared_from_this(), std::move(inode), "anonyme");
    }

    std::unique_ptr<IFichierMft> Ouvrir(const std::string& ANom, TypeOuvertureMft AOuverture) override {
        std::lock_guard v(Mutex);
        if (EnPanne)
            throw EPanne();
        auto it = Volatil.find(ANom);
        if (AOuverture == TypeOuvertureMft::NouveauFichier || it == Volatil.end()) {
            if (AOuverture == TypeOuvertureMft::Lecture)
                throw EPanne();
            Point();
            it = Volatil.insert_or_assign(ANom, std::make_shared<TInode>()).first;
        }
        return std::make_unique<TFichier>(shared_from_this(), it->second, ANom);
    }
    bool Existe(const std::string& ANom) override {
        std::lock_guard v(Mutex);
        return Volatil.count(ANom) != 0;
    }
    void Renommer(const std::string& A, const std::string& B, bool ADurable) override {
        std::lock_guard v(Mutex);
        Point();
        Volatil[B] = Volatil.at(A);
        Volatil.erase(A);
        Noter("renomme " + A + " " + B);
        if (ADurable) {
            Point();
            Durable = Volatil;
            ++SynchrosDossier;
            Noter("dossier");
        }
    }
    void Lier(const std::string& A, const std::string& B, bool ADurable) override {
        std::lock_guard v(Mutex);
        Point();
        Volatil[B] = Volatil.at(A);
        Noter("lie " + A + " " + B);
        if (ADurable) {
            Point();
            Durable = Volatil;
            ++SynchrosDossier;
            Noter("dossier");
        }
    }
    void Supprimer(const std::string& ANom) override {
        std::lock_guard v(Mutex);
        if (EnPanne)
            throw EPanne();
        Volatil.erase(ANom);
    }
    void SynchroniserDossier(const std::string&) override {
        std::lock_guard v(Mutex);
        Point();
        Durable = Volatil;
        ++SynchrosDossier;
        Noter("dossier");
    }
    std::vector<std::pair<std::string, int64_t>> Lister(const std::string&) override { return {}; }

    // Under Mutex: what was done, in order ("ecrit N", "sync N", "renomme A B", "lie A B", "dossier").
    void Noter(std::string AOperation) {
        Journal.push_back(std::move(AOperation));
        Changement.notify_all();
    }
    // Waits (30 s at most unless told) until the journal holds the operation after its first
    // ADepuis entries.
    bool AttendreOperation(const std::string& AOperation, size_t ADepuis,
                           std::chrono::milliseconds ADelai = std::chrono::seconds(30)) {
        std::unique_lock v(Mutex);
        return Changement.wait_for(v, ADelai, [&] {
            return std::find(Journal.begin() + static_cast<ptrdiff_t>(std::min(ADepuis, Journal.size())),
                             Journal.end(), AOperation) != Journal.end();
        });
    }

    // The first flush of the store's file from now on waits (30 s at most) for a synchronisation of
    // AFichier (the name a recovery file is written under) made since the write it flushes, then runs
    // AEnsuite, given the journal's length at that write. AFaite tells, under Mutex, that it came.
    void RetenirSynchroStockage(const std::string& AFichier, std::function<void(size_t)> AEnsuite, bool& AFaite) {
        std::lock_guard v(Mutex);
        AvantSynchro = [this, AFichier, AEnsuite, &AFaite](const std::string& ANom) {
            size_t depuis = 0;
            {
                std::lock_guard v(Mutex);
                if (ANom != CNom || AFaite)
                    return;
                AFaite = true;
                depuis = Journal.size();
                while (depuis > 0 && Journal[depuis - 1] != "ecrit " + CNom)
                    --depuis;
            }
            EXPECT_TRUE(AttendreOperation("sync " + AFichier, depuis));
            AEnsuite(depuis);
        };
    }

    std::mutex Mutex;
    std::condition_variable Changement;
    std::vector<std::string> Journal;
    // Called before a file's synchronisation, without the lock, with the name it was opened under.
    std::function<void(const std::string&)> AvantSynchro;
    std::map<std::string, PInode> Volatil, Durable;
    // Synchronisations made: of files by the name they were opened under, of the folder.
    std::map<std::string, int> SynchrosFichiers;
    int SynchrosDossier = 0;
};

TBytesSfv Motif(size_t ATaille, int AGraine) {
    TBytesSfv r(ATaille);
    for (size_t i = 0; i < ATaille; ++i)
        r[i] = static_cast<uint8_t>(i * 13 + static_cast<size_t>(AGraine) * 5 + 3);
    return r;
}

using TEtat = std::map<int32_t, TBytesSfv>;

// The scripted commits: changes, growth, deletions, and two commits replacing a pending one.
const std::vector<std::pair<TEtat, bool>>& Script() {
    // Empty data: a deletion. The flag: wait for the persistence thread after the commit.
    static const std::vector<std::pair<TEtat, bool>> s = {
        {{{2, Motif(100, 1)}, {3, Motif(5000, 2)}}, true},
        {{{2, Motif(9000, 3)}, {4, Motif(300, 4)}}, true},
        {{{3, {}}}, false},
        {{{5, Motif(40000, 5)}}, false},
        {{{2, Motif(50, 6)}, {4, {}}}, true},
        {{{6, Motif(4094, 7)}, {5, {}}}, true},
    };
    return s;
}

TEtat Appliquer(TEtat AEtat, const TEtat& AChangements) {
    for (const auto& [i, d] : AChangements)
        if (d.empty())
            AEtat.erase(i);
        else
            AEtat[i] = d;
    return AEtat;
}

// Runs the script until the disk fails; gives the state of the last commit that returned and
// that of the commit in flight.
void Executer(const std::shared_ptr<TDisqueSimule>& ADisque, TEtat& AConfirme, TEtat& AEnCours) {
    AConfirme.clear();
    AEnCours.clear();
    try {
        TMonoFichierTransactionnel m(mftAutonome, "", CNom, 0, ADisque);
        for (const auto& [changements, attendre] : Script()) {
            AEnCours = Appliquer(AConfirme, changements);
            for (const auto& [i, d] : changements)
                m.EcrireDonnees(i, 0, d);
            m.Commit();
            AConfirme = AEnCours;
            if (attendre)
                for (int k = 0; k < 2000 && ADisque->Existe(m.NomFichierRecup()) && !ADisque->EnPanne; ++k)
                    std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    } catch (const EPanne&) {
    } catch (const std::exception& e) {
        // A failure caused by the crash reaches the caller under the store's own exception.
        if (!ADisque->EnPanne)
            throw;
    }
}

TEtat Relire(TMonoFichierTransactionnel& M) {
    TEtat r;
    for (int32_t i = 2; i < 8; ++i) {
        TBytesSfv d = M.LireDonnees(i, 1);
        if (!d.empty())
            r[i] = std::move(d);
    }
    return r;
}

// With recovery files written unnamed then named, and on a system without unnamed files.
class MonoFichierPannesModes : public ::testing::TestWithParam<bool> {
protected:
    std::shared_ptr<TDisqueSimule> NouveauDisque() const {
        auto d = std::make_shared<TDisqueSimule>();
        d->AnonymesPossibles = GetParam();
        return d;
    }
    // The name the operations on a recovery file being written are noted under.
    std::string NomEcrit(const std::string& ARecup) const { return GetParam() ? "anonyme" : ARecup + ".tmp"; }
};

INSTANTIATE_TEST_SUITE_P(, MonoFichierPannesModes, ::testing::Bool(),
                         [](const auto& AInfo) { return AInfo.param ? "Anonymes" : "NomPrive"; });

TEST_P(MonoFichierPannesModes, ChaquePointDEcritureRejoueApresRedemarrage) {
    auto disque = NouveauDisque();
    TEtat confirme, enCours;
    Executer(disque, confirme, enCours);
    const int total = disque->Points;
    ASSERT_GT(total, 30);
    {
        TMonoFichierTransactionnel m(mftAutonome, "", CNom, 0, disque);
        ASSERT_EQ(Relire(m), confirme) << "the whole script without a crash";
    }
    for (bool dechirer : {false, true})
        for (int point = 1; point <= total + 2; ++point) {
            disque = NouveauDisque();
            disque->PanneAu = point;
            disque->Dechirer = dechirer;
            Executer(disque, confirme, enCours);
            disque->Redemarrer();
            std::unique_ptr<TMonoFichierTransactionnel> m;
            ASSERT_NO_THROW(
                m = std::make_unique<TMonoFichierTransactionnel>(mftAutonome, "", CNom, 0, disque))
                << "point " << point << (dechirer ? " (torn)" : "");
            const TEtat lu = Relire(*m);
            ASSERT_TRUE(lu == confirme || lu == enCours) << "point " << point << (dechirer ? " (torn)" : "");
            // The reopened store goes on: one more commit, and it reads back.
            m->EcrireDonnees(7, 0, Motif(10, point));
            m->Commit();
            m.reset();
            TMonoFichierTransactionnel n(mftAutonome, "", CNom, 0, disque);
            ASSERT_EQ(n.LireDonnees(7, 1), Motif(10, point)) << "point " << point;
        }
}

// The exception journal of the process while a test runs: the lines it was given.
class TJournalEssai : public TImplemente<TObjetInterfacable, IJournalException> {
public:
    void JournaliserException(const std::exception& E, std::string_view AContexte) override {
        JournaliserMessage(AContexte, E.what());
    }
    void JournaliserMessage(std::string_view AContexte, std::string_view AMessage) override {
        std::lock_guard v(FMutex);
        FLignes.push_back("[" + std::string(AContexte) + "] " + std::string(AMessage));
    }
    std::vector<std::string> Lignes() {
        std::lock_guard v(FMutex);
        return FLignes;
    }

private:
    std::mutex FMutex;
    std::vector<std::string> FLignes;
};

class TEnregistrementJournal {
public:
    TEnregistrementJournal() : Journal(Creer<TJournalEssai>()) {
        TSingletonDictionnaireExtensions::AjouterExtension(IJournalException::IID,
                                                           static_cast<IJournalException*>(Journal.Get()));
    }
    ~TEnregistrementJournal() { TSingletonDictionnaireExtensions::SupprimerExtension(IJournalException::IID); }
    TRef<TJournalEssai> Journal;
};

// A short turn of the persistence thread, so that its time-out work comes within the test.
class TTourCourt {
public:
    TTourCourt() : FAvant(TMonoFichierTransactionnel::DefinirDelaiTourPersistance(20)) {}
    ~TTourCourt() { TMonoFichierTransactionnel::DefinirDelaiTourPersistance(FAvant); }

private:
    int64_t FAvant;
};

// Runs the work handed to the main thread meanwhile, as the application's loop does.
bool AttendreQue(const std::function<bool()>& ACondition) {
    const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < limite) {
        TFileTravauxThreadPrincipal::ExecuterTravaux();
        if (ACondition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

// A commit whose recovery file could not be written is lost like a rollback: the next transaction
// takes the same idents and revision, and the writer's caches must not take its data for theirs.
TEST(MonoFichierPannes, CommitEchoueOublieLesCachesDeLEcrivain) {
    auto disque = std::make_shared<TDisqueSimule>();
    TMonoFichierTransactionnel m(mftAutonome, "", CNom, 0, disque);
    ASSERT_TRUE(m.InterdireEcriture(true));
    m.EcrireValeur<std::string>("/a/b", "perdu", true);
    {
        std::lock_guard v(disque->Mutex);
        disque->PanneAu = disque->Points + 1;
    }
    EXPECT_THROW(m.Commit(), EPanne);
    {
        std::lock_guard v(disque->Mutex);
        disque->EnPanne = false;
        disque->PanneAu = -1;
    }
    m.EcrireValeur<std::string>("/c/d", "gardé", true);
    m.Commit();
    std::string v;
    EXPECT_FALSE(m.TryLireValeur<std::string>("/a/b", v, true)) << v;
    ASSERT_TRUE(m.TryLireValeur<std::string>("/c/d", v, true));
    EXPECT_EQ(v, "gardé");
    m.AutoriserEcriture();
}

// What reaches the disk for a commit: the recovery file written (unnamed, or under a private name)
// and synchronised, then one folder synchronisation for its name (and, when a commit was still
// pending, for the previous recovery file's archive name); the persistence thread synchronises the
// store's file once per commit it writes and leaves the archive rename to the next folder sync.
TEST_P(MonoFichierPannesModes, SynchronisationsDUnCommit) {
    auto disque = NouveauDisque();
    TMonoFichierTransactionnel m(mftAutonome, "", CNom, 0, disque);
    const std::string recup = m.NomFichierRecup();
    const std::string ecrit = NomEcrit(recup);
    auto releve = [&] {
        std::lock_guard v(disque->Mutex);
        std::map<std::string, int> r = disque->SynchrosFichiers;
        r["dossier"] = disque->SynchrosDossier;
        disque->SynchrosFichiers.clear();
        disque->SynchrosDossier = 0;
        return r;
    };
    auto applique = [&] { return !disque->Existe(recup); };
    m.EcrireDonnees(2, 0, Motif(10000, 1));
    m.Commit();
    ASSERT_TRUE(AttendreQue(applique));
    releve();

    // Steady state: the datum rewritten in place of its blocks.
    m.EcrireDonnees(2, 0, Motif(10000, 2));
    m.Commit();
    ASSERT_TRUE(AttendreQue(applique));
    using TReleve = std::map<std::string, int>;
    EXPECT_EQ(releve(), (TReleve{{ecrit, 1}, {CNom, 1}, {"dossier", 1}}));

    // Two commits while the first waits (a reader holds the file): the second replaces it.
    ASSERT_TRUE(m.InterdireEcriture(true));
    m.EcrireDonnees(3, 0, Motif(300, 3));
    m.Commit();
    m.EcrireDonnees(4, 0, Motif(300, 4));
    m.Commit();
    EXPECT_EQ(releve(), (TReleve{{ecrit, 2}, {"dossier", 2}}));
    EXPECT_TRUE(disque->Existe(recup + "_3.cnp"));
    m.AutoriserEcriture();
    ASSERT_TRUE(AttendreQue(applique));
    EXPECT_EQ(releve(), (TReleve{{CNom, 1}, {"dossier", 0}}));
    EXPECT_EQ(m.LireDonnees(4, 1), Motif(300, 4));
}

// Positions in the journal of the operations equal to AOperation.
std::vector<size_t> Positions(const std::vector<std::string>& AJournal, const std::string& AOperation) {
    std::vector<size_t> r;
    for (size_t i = 0; i < AJournal.size(); ++i)
        if (AJournal[i] == AOperation)
            r.push_back(i);
    return r;
}

// Whether every write of the store's file before AFin is followed by its synchronisation before AFin.
bool StockageSynchroniseAvant(const std::vector<std::string>& AJournal, size_t AFin) {
    bool enAttente = false;
    for (size_t i = 0; i < AFin; ++i)
        if (AJournal[i] == "ecrit " + CNom)
            enAttente = true;
        else if (AJournal[i] == "sync " + CNom)
            enAttente = false;
    return !enAttente;
}

// The order of what reaches the disk, commit after commit without a reader: a recovery file is
// synchronised before its name, and the folder right after; the store's file is synchronised after
// each write before the recovery file it applied takes its archive name; a commit's recovery file
// takes the recovery name only once the write it was computed against is synchronised. Once, the
// store's flush is held until the next commit's recovery file is synchronised, and a while longer:
// a commit that did not wait for the flush would name its file meanwhile.
TEST_P(MonoFichierPannesModes, OrdreDesOperationsSurLeDisque) {
    auto disque = NouveauDisque();
    TMonoFichierTransactionnel m(mftAutonome, "", CNom, 0, disque);
    const std::string recup = m.NomFichierRecup(), temporaire = recup + ".tmp";
    const std::string ecrit = NomEcrit(recup);
    bool retenue = false;
    disque->RetenirSynchroStockage(
        ecrit,
        [&](size_t ADepuis) {
            EXPECT_FALSE(disque->AttendreOperation("renomme " + temporaire + " " + recup, ADepuis,
                                                   std::chrono::milliseconds(200)) ||
                         disque->AttendreOperation("nomme " + recup, ADepuis, std::chrono::milliseconds(0)));
        },
        retenue);
    size_t debut = 0;
    {
        std::lock_guard v(disque->Mutex);
        debut = disque->Journal.size();
    }
    const int commits = 12;
    for (int k = 0; k < commits; ++k) {
        m.EcrireDonnees(2 + k % 4, 0, Motif(6000, k));
        m.Commit();
        // The first commit is being written when the second comes.
        if (k == 0) {
            ASSERT_TRUE(disque->AttendreOperation("ecrit " + CNom, debut));
        }
    }
    ASSERT_TRUE(AttendreQue([&] { return !disque->Existe(recup); }));
    std::vector<std::string> journal;
    {
        std::lock_guard v(disque->Mutex);
        journal = disque->Journal;
        EXPECT_TRUE(retenue);
    }
    std::vector<size_t> nommages;
    for (size_t i = 0; i < journal.size(); ++i)
        if (journal[i] == "renomme " + temporaire + " " + recup || journal[i] == "nomme " + recup)
            nommages.push_back(i);
    ASSERT_EQ(nommages.size(), size_t(commits));
    size_t precedent = 0;
    for (size_t i : nommages) {
        const auto syncs = Positions({journal.begin() + static_cast<ptrdiff_t>(precedent),
                                      journal.begin() + static_cast<ptrdiff_t>(i)},
                                     "sync " + ecrit);
        EXPECT_FALSE(syncs.empty()) << "recovery file named before its data reached the disk, at " << i;
        ASSERT_LT(i + 1, journal.size());
        EXPECT_EQ(journal[i + 1], "dossier") << i;
        EXPECT_TRUE(StockageSynchroniseAvant(journal, i)) << "named before the store's flush, at " << i;
        precedent = i;
    }
    size_t archives = 0;
    for (size_t i = 0; i < journal.size(); ++i)
        if (journal[i].rfind("renomme " + recup + " " + recup + "_", 0) == 0) {
            ++archives;
            EXPECT_TRUE(StockageSynchroniseAvant(journal, i)) << "archived before the store's flush, at " << i;
        }
    EXPECT_GT(archives, 0u);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(m.LireDonnees(2 + i, 1), Motif(6000, commits - 4 + i));
}

// A flush of the store's file that fails after its write: the write is taken back and the commit is
// pending again, its recovery file kept; a commit waiting for that flush is computed again against
// the state taken back, so it carries the first one. The reload writes both; a crash after it, or
// before, loses neither.
TEST_P(MonoFichierPannesModes, SynchroDuStockageEchoueeReprise) {
    TTourCourt tour;
    auto disque = NouveauDisque();
    auto m = std::make_unique<TMonoFichierTransactionnel>(mftAutonome, "", CNom, 0, disque);
    const std::string recup = m->NomFichierRecup();
    const std::string ecrit = NomEcrit(recup);
    m->EcrireDonnees(2, 0, Motif(5000, 1));
    m->Commit();
    ASSERT_TRUE(AttendreQue([&] { return !disque->Existe(recup); }));
    // The next flush of the store waits for the following commit's recovery file, then fails.
    bool echoue = false;
    disque->RetenirSynchroStockage(ecrit, [](size_t) { throw EPanne(); }, echoue);
    size_t depuis = 0;
    {
        std::lock_guard v(disque->Mutex);
        depuis = disque->Journal.size();
    }
    m->EcrireDonnees(3, 0, Motif(9000, 2));
    m->Commit();
    ASSERT_TRUE(disque->AttendreOperation("ecrit " + CNom, depuis));
    m->EcrireDonnees(4, 0, Motif(300, 3));
    m->Commit();
    const TEtat attendu = {{2, Motif(5000, 1)}, {3, Motif(9000, 2)}, {4, Motif(300, 3)}};
    {
        std::lock_guard v(disque->Mutex);
        EXPECT_TRUE(echoue);
    }
    ASSERT_TRUE(AttendreQue([&] { return !disque->Existe(recup) && m->RevisionFichier() == 3; }));
    EXPECT_EQ(Relire(*m), attendu);
    std::vector<std::string> journal;
    {
        std::lock_guard v(disque->Mutex);
        journal = disque->Journal;
    }
    EXPECT_TRUE(Positions(journal, "renomme " + recup + " " + recup + "_2").empty())
        << "the commit whose flush failed was archived";
    EXPECT_EQ(Positions(journal, "lie " + recup + " " + recup + "_2.cnp").size(), 1u);
    // A crash now: the store's file holds everything.
    m.reset();
    disque->Redemarrer();
    TMonoFichierTransactionnel n(mftAutonome, "", CNom, 0, disque);
    EXPECT_EQ(Relire(n), attendu);
}

// A persistence thread ended by an error after its start says why in the exception journal, and
// the store refuses the commits that nothing would write any more.
TEST(MonoFichierPannes, PersistanceArreteeJournaliseeEtCommitsRefuses) {
    TTourCourt tour;
    TEnregistrementJournal journal;
    auto disque = std::make_shared<TDisqueSimule>();
    TMonoFichierTransactionnel m(mftAutonome, "", CNom, 0, disque);
    // The interdiction keeps the commit from being written until the disk is set to fail.
    ASSERT_TRUE(m.InterdireEcriture(true));
    m.EcrireDonnees(2, 0, Motif(100, 1));
    m.Commit();
    {
        std::lock_guard v(disque->Mutex);
        disque->PanneAu = disque->Points + 1;
    }
    m.AutoriserEcriture();
    ASSERT_TRUE(AttendreQue([&] {
        std::lock_guard v(disque->Mutex);
        return disque->EnPanne;
    }));
    // The disk comes back with a store file of a size no commit gives: the reload refuses it.
    {
        std::lock_guard v(disque->Mutex);
        disque->EnPanne = false;
        disque->PanneAu = -1;
        disque->Volatil.at(CNom)->Volatil.resize(3 * 4096 + 1);
    }
    const std::string cause = "Le fichier est altéré.";
    ASSERT_TRUE(AttendreQue([&] {
        for (const auto& l : journal.Journal->Lignes())
            if (l.find(cause) != std::string::npos)
                return true;
        return false;
    }));
    int points = 0;
    {
        std::lock_guard v(disque->Mutex);
        points = disque->Points;
    }
    m.EcrireDonnees(3, 0, Motif(10, 2));
    try {
        m.Commit();
        ADD_FAILURE() << "commit accepted";
    } catch (const EMonoFichierTransactionnel& e) {
        EXPECT_EQ(std::string(e.what()), "Le fichier ne peut plus être écrit : " + cause);
    }
    std::lock_guard v(disque->Mutex);
    EXPECT_EQ(disque->Points, points) << "nothing written for the refused commit";
}

} // namespace
