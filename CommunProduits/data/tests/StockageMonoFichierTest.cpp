#include "CommunProduits/data/StockageMonoFichier.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace qv;

namespace {

std::string MessageDe(const std::function<void()>& AAction) {
    try {
        AAction();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

class TDossierTemporaire {
public:
    TDossierTemporaire() {
        char modele[] = "/tmp/qv-mft-XXXXXX";
        Chemin = ::mkdtemp(modele);
    }
    ~TDossierTemporaire() { std::system(("rm -rf '" + Chemin + "'").c_str()); }
    std::string Chemin;
};

std::vector<uint8_t> LireTout(const std::string& ANom) {
    std::ifstream f(ANom, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
}
void EcrireTout(const std::string& ANom, const std::vector<uint8_t>& AOctets) {
    std::ofstream f(ANom, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(AOctets.data()), static_cast<std::streamsize>(AOctets.size()));
}

TBytesSfv Motif(size_t ATaille, int AGraine) {
    TBytesSfv r(ATaille);
    for (size_t i = 0; i < ATaille; ++i)
        r[i] = static_cast<uint8_t>(i * 31 + static_cast<size_t>(AGraine) * 7 + 1);
    return r;
}

// Waits until the persistence thread has written the pending commit (its recovery file archived).
bool AttendreEcriture(const std::function<bool()>& ARecupPresente) {
    // Generous: a loaded machine running the sanitizers may be slow to schedule the thread.
    const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < limite) {
        if (!ARecupPresente())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// Opening and format

class MonoFichier : public ::testing::Test {
protected:
    TDossierTemporaire FDossier;
    std::string Nom() const { return FDossier.Chemin + "/Ressources.bin"; }
    void Ecrire(TMonoFichierTransactionnel& M, int32_t AIdent, const TBytesSfv& ADonnees) {
        M.EcrireDonnees(AIdent, 0, ADonnees);
    }
    void Persister(TMonoFichierTransactionnel& M) {
        ASSERT_TRUE(AttendreEcriture([&] { return ::access(M.NomFichierRecup().c_str(), F_OK) == 0; }));
    }
};

TEST_F(MonoFichier, FichierAbsentDevientUnBlocDEntete) {
    {
        TMonoFichierTransactionnel m(mftAutonome, "", Nom(), 0);
        EXPECT_EQ(m.NbBlocs(), 1);
        EXPECT_TRUE(m.LireDonnees(2, 1).empty());
        EXPECT_EQ(m.GetRevision(123456, 1), 0) << "ident beyond the table";
    }
    const auto octets = LireTout(Nom());
    ASSERT_EQ(octets.size(), 4096u);
    const uint8_t signature[16] = {0x17, 0x26, 0xDE, 0x62, 0x26, 0x09, 0x4E, 0x48,
                                   0x87, 0x5E, 0xE7, 0x89, 0x19, 0x94, 0xA1, 0x7D};
    EXPECT_EQ(std::memcmp(octets.data(), signature, 16), 0);
    EXPECT_EQ(octets[16], 1);
    EXPECT_EQ(octets[20], 1);
    uint32_t empreinte = 0;
    std::memcpy(&empreinte, octets.data() + 40, 4);
    EXPECT_EQ(empreinte, EmpreinteBlocMft(octets.data(), true));
}

TEST_F(MonoFichier, FichiersAlteresRefuses) {
    { TMonoFichierTransactionnel m(mftAutonome, "", Nom(), 0); }
    const auto sain = LireTout(Nom());
    struct Cas {
        const char* Nom;
        std::function<void(std::vector<uint8_t>&)> Alterer;
        const char* Message;
    };
    const std::vector<Cas> cas = {
        {"4097 octets", [](auto& o) { o.push_back(0); }, "Le fichier est altéré."},
        {"N = 3 pour 2 blocs",
         [](auto& o) {
             o.resize(8192);
             o[20] = 3;
         },
         "Le fichier est altéré."},
        {"table d'entrées", [](auto& o) { o[30] ^= 1; }, "Le fichier est altéré."},
        {"zone nulle", [](auto& o) { o[4000] = 1; }, "Le fichier est altéré."},
        {"empreinte seule", [](auto& o) { o[41] ^= 0xFF; }, "Le fichier est altéré."},
        {"signature", [](auto& o) { o[0] ^= 1; }, "Signature incorrecte."},
        {"version", [](auto& o) { o[16] = 2; }, "Version non gérée."},
    };
    for (const auto& c : cas) {
        auto o = sain;
        c.Alterer(o);
        EcrireTout(Nom(), o);
        EXPECT_EQ(MessageDe([&] { TMonoFichierTransactionnel m(mftAutonome, "", Nom(), 0); }), c.Message)
            << c.Nom;
    }
}

TEST_F(MonoFichier, TaillesDesChainesEtSuppression) {
    TMonoFichierTransactionnel m(mftAutonome, "", Nom(), 0);
    Ecrire(m, 2, Motif(4094, 1)); // 2-byte prefix + 4094 = one block
    m.Commit();
    Persister(m);
    EXPECT_EQ(m.NbBlocs(), 2);
    Ecrire(m, 2, Motif(4095, 2));
    m.Commit();
    Persister(m);
    EXPECT_EQ(m.NbBlocs(), 3);
    EXPECT_EQ(m.LireDonnees(2, 1), Motif(4095, 2));
    // Deleting the only datum leaves the header alone.
    Ecrire(m, 2, {});
    m.Commit();
    Persister(m);
    EXPECT_EQ(m.NbBlocs(), 1);
    EXPECT_TRUE(m.LireDonnees(2, 1).empty());
    EXPECT_EQ(LireTout(Nom()).size(), 4096u);
}

TEST_F(MonoFichier, TransactionDeLEcrivain) {
    TMonoFichierTransactionnel m(mftAutonome, "", Nom(), 0);
    // Nothing written: no recovery file, Rollback does nothing.
    EXPECT_EQ(m.NouvelIdent(0), 2);
    EXPECT_EQ(m.NouvelIdent(0), 2) << "nothing reserved until written";
    m.Commit();
    m.Rollback();
    EXPECT_NE(::access(m.NomFichierRecup().c_str(), F_OK), 0);
    Ecrire(m, 2, Motif(10, 1));
    EXPECT_EQ(m.NouvelIdent(0), 3);
    EXPECT_EQ(m.LireDonnees(2, 0), Motif(10, 1)) << "the writer sees its transaction";
    EXPECT_TRUE(m.LireDonnees(2, 1).empty()) << "others see the file";
    EXPECT_EQ(m.GetRevision(2, 0), 1);
    m.Rollback();
    EXPECT_TRUE(m.LireDonnees(2, 0).empty());
    // Another thread may read, not write.
    std::string message;
    std::thread([&] {
        EXPECT_EQ(m.GetNiveauIsolation(), 1);
        message = MessageDe([&] { m.EcrireDonnees(2, 1, Motif(1, 1)); });
        EXPECT_EQ(MessageDe([&] { m.Commit(); }), "Opération interdite depuis ce thread.");
    }).join();
    EXPECT_EQ(message, "Opération interdite depuis ce thread.");
}

TEST_F(MonoFichier, DeuxCommitsAvantEcriture) {
    {
        TMonoFichierTransactionnel m(mftCommitsAPart, "", Nom(), 0);
        Ecrire(m, 2, Motif(100, 1));
        m.Commit();
        Ecrire(m, 3, Motif(5000, 2));
        m.Commit();
        EXPECT_EQ(::access((m.NomFichierRecup() + "_1.cnp").c_str(), F_OK), 0) << "the first kept as .cnp";
        EXPECT_EQ(m.LireDonnees(2, 0), Motif(100, 1)) << "the second commit holds the first";
        EXPECT_TRUE(m.LireDonnees(2, 1).empty()) << "commits kept apart are not in the file yet";
        EXPECT_EQ(LireTout(Nom()).size(), 4096u);
    }
    TMonoFichierTransactionnel m(mftAutonome, "", Nom(), 0);
    EXPECT_EQ(m.LireDonnees(2, 1), Motif(100, 1));
    EXPECT_EQ(m.LireDonnees(3, 1), Motif(5000, 2));
    EXPECT_EQ(m.RevisionFichier(), 2);
    EXPECT_NE(::access(m.NomFichierRecup().c_str(), F_OK), 0);
    EXPECT_EQ(::access((m.NomFichierRecup() + "_2").c_str(), F_OK), 0);
}

// Old archives go; the pending recovery file, a recovery file being named and recent archives stay.
TEST_F(MonoFichier, PurgeDesFichiersDeRecuperationSelonLeurAge) {
    TMonoFichierTransactionnel m(mftCommitsAPart, "", Nom(), 0);
    Ecrire(m, 2, Motif(100, 1));
    m.Commit();
    const std::string rec = m.NomFichierRecup();
    const std::map<std::string, bool> fichiers = {
        {rec, true}, {rec + ".tmp", true}, {rec + "_1", false}, {rec + "_7.cnp", false}, {rec + "_9", true}};
    const timespec vieux[2] = {{::time(nullptr) - 3 * 86400, 0}, {::time(nullptr) - 3 * 86400, 0}};
    for (const auto& [nom, garde] : fichiers) {
        if (nom != rec)
            std::ofstream(nom) << "x";
        if (nom != rec + "_9") {
            ASSERT_EQ(::utimensat(AT_FDCWD, nom.c_str(), vieux, 0), 0) << nom;
        }
    }
    m.PurgerFichiersRecup(2160);
    for (const auto& [nom, garde] : fichiers)
        EXPECT_EQ(::access(nom.c_str(), F_OK) == 0, garde) << nom;
    ::unlink((rec + ".tmp").c_str());
}

TEST_F(MonoFichier, EnteteQuiGranditDeplaceLeBlocUn) {
    TMonoFichierTransactionnel m(mftAutonome, "", Nom(), 0);
    for (int32_t i = 2; i < 204; ++i)
        Ecrire(m, i, Motif(100, i));
    m.Commit();
    Persister(m);
    ASSERT_EQ(m.NbBlocs(), 203);
    const auto avant = LireTout(Nom());
    int32_t identPos1 = 0;
    std::memcpy(&identPos1, avant.data() + 24 + 20, 4);
    const int32_t revision = m.GetRevision(identPos1, 1);
    Ecrire(m, 204, Motif(100, 204));
    m.Commit();
    Persister(m);
    EXPECT_EQ(m.NbBlocs(), 205) << "two header blocks";
    EXPECT_EQ(m.GetRevision(identPos1, 1), revision) << "a moved datum keeps its revision";
    for (int32_t i = 2; i <= 204; ++i)
        ASSERT_EQ(m.LireDonnees(i, 1), Motif(100, i)) << i;
    const auto apres = LireTout(Nom());
    int32_t identPos1Apres = 0;
    std::memcpy(&identPos1Apres, apres.data() + 24 + 20, 4);
    EXPECT_EQ(identPos1Apres, 0) << "position 1 is a header block now";
}

TEST_F(MonoFichier, FichierDeRecuperationAltere) {
    {
        TMonoFichierTransactionnel m(mftCommitsAPart, "", Nom(), 0);
        Ecrire(m, 2, Motif(100, 1));
        m.Commit();
    }
    const std::string rec = Nom() + ".rec";
    const auto sain = LireTout(rec);
    auto o = sain;
    o[16] = 2;
    EcrireTout(rec, o);
    EXPECT_EQ(MessageDe([&] { TMonoFichierTransactionnel m(mftAutonome, "", Nom(), 0); }),
              "Version non gérée.");
    o = sain;
    o[40] ^= 1; // inside the first block of the header group
    EcrireTout(rec, o);
    EXPECT_EQ(MessageDe([&] { TMonoFichierTransactionnel m(mftAutonome, "", Nom(), 0); }),
              "Le fichier de récupération est altéré.");
    EcrireTout(rec, sain);
    TMonoFichierTransactionnel m(mftAutonome, "", Nom(), 0);
    EXPECT_EQ(m.LireDonnees(2, 1), Motif(100, 1));
}

TEST_F(MonoFichier, SystemeDeFichiersSurLeStockage) {
    {
        TMonoFichierTransactionnel m(mftAutonome, "", Nom(), 0);
        ASSERT_TRUE(m.InterdireEcriture(true));
        m.EcrireValeur<TBytesSfv>("/logo", Motif(3000, 5), false);
        m.EcrireValeur<std::string>("/logo/@TypeMedia", "image/png", false);
        m.Commit();
        m.AutoriserEcriture();
    }
    TMonoFichierTransactionnel m(mftAutonome, "", Nom(), 0);
    std::string type;
    TBytesSfv octets;
    std::thread([&] {
        ASSERT_TRUE(m.InterdireEcriture(true));
        EXPECT_TRUE(m.TryLireValeur<std::string>("/logo/@TypeMedia", type, true));
        EXPECT_TRUE(m.TryLireValeur<TBytesSfv>("/logo", octets, false));
        m.AutoriserEcriture();
    }).join();
    EXPECT_EQ(type, "image/png");
    EXPECT_EQ(octets, Motif(3000, 5));
}

// A transaction given up leaves nothing in the writer's caches: the next one takes the same idents
// and the same revision, so an entry kept from the first would pass for the second's data.
TEST_F(MonoFichier, RollbackOublieLesCachesDeLEcrivain) {
    TMonoFichierTransactionnel m(mftAutonome, "", Nom(), 0);
    ASSERT_TRUE(m.InterdireEcriture(true));
    m.EcrireValeur<std::string>("/a/b", "annulé", true);
    m.EcrireValeur<std::string>("/a/b/@k", "annulé aussi", true);
    m.Rollback();
    m.EcrireValeur<std::string>("/c/d", "gardé", true);
    m.EcrireValeur<std::string>("/c/d/@k", "gardé aussi", true);
    std::string v;
    EXPECT_FALSE(m.TryLireValeur<std::string>("/a/b", v, true)) << v;
    EXPECT_FALSE(m.TryLireValeur<std::string>("/a/b/@k", v, true)) << v;
    m.Commit();
    EXPECT_FALSE(m.TryLireValeur<std::string>("/a/b", v, false)) << v;
    ASSERT_TRUE(m.TryLireValeur<std::string>("/c/d/@k", v, true));
    EXPECT_EQ(v, "gardé aussi");
    m.AutoriserEcriture();
    Persister(m);
    std::thread([&] {
        ASSERT_TRUE(m.InterdireEcriture(true));
        EXPECT_FALSE(m.TryLireValeur<std::string>("/a/b", v, true)) << v;
        EXPECT_TRUE(m.TryLireValeur<std::string>("/c/d", v, true));
        m.AutoriserEcriture();
    }).join();
    EXPECT_EQ(v, "gardé");
}

// Readers on other threads always see a whole commit: every datum of one commit carries its number.
TEST_F(MonoFichier, LecteursConcurrentsVoientDesCommitsEntiers) {
    TMonoFichierTransactionnel m(mftAutonome, "", Nom(), 0);
    std::atomic<bool> fin{false};
    std::atomic<int> lectures{0}, incoherences{0};
    std::vector<std::thread> lecteurs;
    for (int k = 0; k < 3; ++k)
        lecteurs.emplace_back([&] {
            while (!fin) {
                ASSERT_TRUE(m.InterdireEcriture(true));
                const TBytesSfv a = m.LireDonnees(2, 1), b = m.LireDonnees(3, 1);
                m.AutoriserEcriture();
                if (a.size() != b.size() || (!a.empty() && a[0] != b[0]))
                    ++incoherences;
                ++lectures;
            }
        });
    for (int c = 1; c <= 40; ++c) {
        ASSERT_TRUE(m.InterdireEcriture(true));
        Ecrire(m, 2, TBytesSfv(static_cast<size_t>(c * 150), static_cast<uint8_t>(c)));
        Ecrire(m, 3, TBytesSfv(static_cast<size_t>(c * 150), static_cast<uint8_t>(c)));
        m.Commit();
        m.AutoriserEcriture();
    }
    // At least one read happens, however the threads were scheduled.
    for (const auto t0 = std::chrono::steady_clock::now();
         lectures == 0 && std::chrono::steady_clock::now() - t0 < std::chrono::seconds(10);)
        std::this_thread::yield();
    // Readers stop first: the persistence thread writes only while nobody reads.
    fin = true;
    for (auto& t : lecteurs)
        t.join();
    Persister(m);
    EXPECT_EQ(incoherences, 0);
    EXPECT_GT(lectures, 0);
    EXPECT_EQ(m.LireDonnees(2, 1), TBytesSfv(6000, 40));
}

TEST_F(MonoFichier, InterdictionsImbriqueesEtSansAttente) {
    TMonoFichierTransactionnel m(mftAutonome, "", Nom(), 0);
    // Reading forbidden: without waiting the answer is false at once. Checked first, while the
    // persistence thread is idle: once the last interdiction is lifted it takes the right to
    // read for a moment of its own, which would race with this part.
    ASSERT_TRUE(m.TenterInterdireLecture(true));
    const auto debut = std::chrono::steady_clock::now();
    EXPECT_FALSE(m.InterdireEcriture(false));
    EXPECT_LT(std::chrono::steady_clock::now() - debut, std::chrono::seconds(5));
    EXPECT_FALSE(m.EcritureInterdite());
    m.AutoriserLecture();
    ASSERT_TRUE(m.InterdireEcriture(false));
    ASSERT_TRUE(m.InterdireEcriture(true));
    m.AutoriserEcriture();
    EXPECT_TRUE(m.EcritureInterdite()) << "one interdiction left";
    m.AutoriserEcriture();
    EXPECT_FALSE(m.EcritureInterdite());
}

TEST_F(MonoFichier, DeuxiemeServeurMemePrefixeRefuse) {
    const std::string prefixe = "test-mft-" + std::to_string(::getpid()) + "-serveur";
    plateforme::TMemoirePartagee::Supprimer(prefixe + "/InfoPartage");
    {
        TMonoFichierTransactionnel m(mftServeur, prefixe, Nom(), 0);
        EXPECT_EQ(MessageDe([&] { TMonoFichierTransactionnel n(mftServeur, prefixe, Nom() + "2", 0); }),
                  "Un autre serveur utilise les mêmes informations de partage de fichier.");
    }
    // Once the first is gone, a new server may start.
    { TMonoFichierTransactionnel m(mftServeur, prefixe, Nom(), 0); }
    EXPECT_NE(MessageDe([&] { TMonoFichierTransactionnel n(mftClient, prefixe + "x", Nom(), 0); }), "");
    plateforme::TMemoirePartagee::Supprimer(prefixe + "/InfoPartage");
}

// The sharing information goes with the last store that used it: no segment is left behind.
TEST_F(MonoFichier, InformationsDePartageSupprimeesALaFermeture) {
    const std::string prefixe = "test-mft-" + std::to_string(::getpid()) + "-fermeture";
    auto segmentPresent = [&] {
        plateforme::TMemoirePartagee m;
        bool cree = false;
        return m.Ouvrir(prefixe + "/InfoPartage", 16, false, cree).Reussi();
    };
    {
        TMonoFichierTransactionnel serveur(mftServeur, prefixe, Nom(), 0);
        {
            TMonoFichierTransactionnel client(mftClient, prefixe, Nom(), 0);
        }
        EXPECT_TRUE(segmentPresent()) << "the server still holds it";
    }
    EXPECT_FALSE(segmentPresent());
}

// A server process writes, this process reads through the client mode.
TEST_F(MonoFichier, ServeurEtClientDansDeuxProcessus) {
    const std::string prefixe = "test-mft-" + std::to_string(::getpid()) + "-client";
    plateforme::TMemoirePartagee::Supprimer(prefixe + "/InfoPartage");
    int versEnfant[2], versParent[2];
    ASSERT_EQ(::pipe(versEnfant), 0);
    ASSERT_EQ(::pipe(versParent), 0);
    const pid_t enfant = ::fork();
    ASSERT_GE(enfant, 0);
    if (enfant == 0) {
        int code = 0;
        try {
            TMonoFichierTransactionnel m(mftServeur, prefixe, Nom(), 0);
            for (int c = 1; c <= 3; ++c) {
                ASSERT_TRUE(m.InterdireEcriture(true));
                m.EcrireDonnees(2, 0, Motif(5000, c));
                m.Commit();
                m.AutoriserEcriture();
                for (int i = 0; i < 20000 && ::access(m.NomFichierRecup().c_str(), F_OK) == 0; ++i)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                char o = static_cast<char>(c);
                (void)!::write(versParent[1], &o, 1);
                (void)!::read(versEnfant[0], &o, 1);
            }
        } catch (...) {
            code = 1;
        }
        ::_exit(code);
    }
    for (int c = 1; c <= 3; ++c) {
        char o = 0;
        ASSERT_EQ(::read(versParent[0], &o, 1), 1);
        TMonoFichierTransactionnel client(mftClient, prefixe, Nom(), 0);
        EXPECT_EQ(client.GetNiveauIsolation(), 1);
        ASSERT_TRUE(client.InterdireEcriture(true));
        EXPECT_EQ(client.LireDonnees(2, 1), Motif(5000, c));
        EXPECT_EQ(client.RevisionFichier(), c);
        client.AutoriserEcriture();
        EXPECT_EQ(MessageDe([&] { client.EcrireDonnees(2, 0, Motif(1, 1)); }),
                  "Opération interdite depuis ce thread.");
        (void)!::write(versEnfant[1], &o, 1);
    }
    int statut = 0;
    ::waitpid(enfant, &statut, 0);
    EXPECT_TRUE(WIFEXITED(statut) && WEXITSTATUS(statut) == 0);
    for (int fd : {versEnfant[0], versEnfant[1], versParent[0], versParent[1]})
        ::close(fd);
    plateforme::TMemoirePartagee::Supprimer(prefixe + "/InfoPartage");
}

// A writer killed at random moments: every commit it reported is there, whole, after reopening.
TEST_F(MonoFichier, EcrivainTueParSigkill) {
    std::map<int32_t, TBytesSfv> attendu;
    auto etat = [](int c) {
        std::map<int32_t, TBytesSfv> e;
        for (int32_t i = 2; i < 6; ++i)
            e[i] = Motif(static_cast<size_t>(700 * ((c + i) % 9) + 1), c * 10 + i);
        return e;
    };
    int dernier = 0;
    for (int iteration = 0; iteration < 24; ++iteration) {
        int tube[2];
        ASSERT_EQ(::pipe(tube), 0);
        const pid_t enfant = ::fork();
        ASSERT_GE(enfant, 0);
        if (enfant == 0) {
            ::close(tube[0]);
            TMonoFichierTransactionnel m(mftAutonome, "", Nom(), 0);
            for (int c = dernier + 1;; ++c) {
                for (const auto& [i, d] : etat(c))
                    m.EcrireDonnees(i, 0, d);
                m.Commit();
                (void)!::write(tube[1], &c, sizeof c);
            }
        }
        ::close(tube[1]);
        std::this_thread::sleep_for(std::chrono::milliseconds(3 + (iteration * 7) % 23));
        ::kill(enfant, SIGKILL);
        int statut = 0;
        ::waitpid(enfant, &statut, 0);
        int c = 0, rapporte = dernier;
        while (::read(tube[0], &c, sizeof c) == sizeof c)
            rapporte = c;
        ::close(tube[0]);
        TMonoFichierTransactionnel m(mftAutonome, "", Nom(), 0);
        const int32_t revision = m.RevisionFichier();
        // The commit in flight may or may not have made it; nothing older is lost.
        ASSERT_TRUE(revision == rapporte || revision == rapporte + 1) << revision << " / " << rapporte;
        if (revision > 0) {
            for (const auto& [i, d] : etat(revision))
                ASSERT_EQ(m.LireDonnees(i, 1), d) << "commit " << revision << ", ident " << i;
        }
        dernier = revision;
    }
}

} // namespace
