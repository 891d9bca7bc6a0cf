#include "CommunProduits/base/Journaux.h"
#include "CommunProduits/base/DateHeure.h"
#include "platform/fichiers/FichiersSysteme.h"
#include "platform/systeme/tests/DossierTemporaireEssai.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

using namespace qv;
using qv::essai::LireFichier;
using qv::essai::TDossierTemporaire;
namespace fs = std::filesystem;

namespace {

// A file of that size without writing it.
void FichierCreux(const std::string& AFichier, uint64_t ATaille) {
    std::ofstream(AFichier, std::ios::binary).close();
    fs::resize_file(AFichier, ATaille);
}

constexpr uint64_t Mo = 1048576;

// An instant given by its local fields and the local offset.
TypeInstantJournal Instant(int A, int M, int J, int h, int mi, int s, int ms, int32_t ADecalage = 3600) {
    int64_t jours = JourDepuisDate(A, M, J) - CJour1970;
    int64_t local = ((jours * 24 + h) * 60 + mi) * 60000 + s * 1000 + ms;
    return {local - int64_t{ADecalage} * 1000, ADecalage};
}

// A clock that the test moves.
struct Horloge {
    TypeInstantJournal Courant = Instant(2026, 3, 9, 14, 5, 7, 42);
    THorlogeJournal Fonction() {
        return [this] { return Courant; };
    }
};

// A journal freed by its creator at the end of the test.
template <class T> struct Journal {
    template <class... A> explicit Journal(Horloge& AHorloge, A&&... AArgs) {
        J = CreerObjet<T>(std::forward<A>(AArgs)...);
        J->SetHorloge(AHorloge.Fonction());
    }
    ~Journal() { J->Liberer(); }
    T* operator->() const { return J; }
    T* J;
};

using Periodique = Journal<TJournalHttpPeriodiqueSimple>;
using PeriodiqueJSON = Journal<TJournalHttpPeriodiqueSimpleJSON>;
constexpr uint8_t Proprietaire = 0;

// ---- Dates

TEST(JournauxDates, FormatsParMode) {
    struct {
        TypeInstantJournal Instant;
        uint8_t Mode;
        const char* Attendu;
    } cas[] = {
        {Instant(2026, 3, 9, 14, 5, 7, 42), CModeDateLocale, "09/03/2026 14:05:07:042"},
        {Instant(2026, 3, 9, 14, 5, 7, 42), CModeDateIso, "2026-03-09T14:05:07.042+01:00"},
        {Instant(2026, 3, 9, 14, 5, 7, 42, 0), CModeDateIso, "2026-03-09T14:05:07.042Z"},
        {Instant(2026, 3, 9, 1, 0, 0, 5, -(5 * 3600 + 30 * 60)), CModeDateIso,
         "2026-03-09T01:00:00.005-05:30"},
        {Instant(2024, 2, 29, 23, 59, 59, 999), CModeDateLocale, "29/02/2024 23:59:59:999"},
        {Instant(1969, 12, 31, 23, 0, 0, 1, 0), CModeDateIso, "1969-12-31T23:00:00.001Z"},
        {Instant(2026, 3, 9, 14, 5, 7, 42), CModeDateAucune, ""},
        {Instant(2026, 3, 9, 14, 5, 7, 42), 7, ""},
    };
    for (auto& c : cas)
        EXPECT_EQ(DateJournal(c.Instant, c.Mode), c.Attendu);
    // The local date, not the UTC one, names the file: 00:30 at +01:00 is still 23:30 UTC.
    EXPECT_EQ(PartieDateeJournal(Instant(2026, 2, 1, 0, 30, 0, 0), true), "2026-02-01");
    EXPECT_EQ(PartieDateeJournal(Instant(2026, 2, 1, 0, 30, 0, 0), false), "2026-02");
}

// ---- Periodic journals

TEST(JournauxPeriodiques, LignesParModeDeDate) {
    struct {
        uint8_t Mode;
        const char* Ligne;
    } cas[] = {
        {0, "Démarrage de l'application.\r\n"},
        {1, "09/03/2026 14:05:07:042 : Démarrage de l'application.\r\n"},
        {2, "2026-03-09T14:05:07.042+01:00 : Démarrage de l'application.\r\n"},
    };
    for (auto& c : cas) {
        TDossierTemporaire d;
        Horloge h;
        Periodique j(h, "Application", d / "Application/.log", Proprietaire, true, c.Mode, false, 0u, true);
        j->Activer(1);
        j->Tracer("Démarrage de l'application.");
        EXPECT_EQ(LireFichier(d / "Application/2026-03-09.log"), c.Ligne) << int(c.Mode);
    }
}

TEST(JournauxPeriodiques, IndentationEtFormat) {
    TDossierTemporaire d;
    Horloge h;
    Periodique j(h, "J", d / "J/.txt", Proprietaire, true, 0, false, 0u, true);
    j->Activer(1);
    j->Indenter();
    j->TracerFormat("%s=%d", {"a", 3});
    j->Indenter();
    j->Tracer("b");
    j->Desindenter();
    j->Desindenter();
    j->Desindenter(); // not below 0
    j->Tracer("c");
    j->TracerFormat("%d", {"pas un entier"}); // the format error is swallowed, nothing written
    EXPECT_EQ(LireFichier(d / "J/2026-03-09.txt"), "  a=3\r\n    b\r\nc\r\n");
    EXPECT_EQ(j->NomFichierCourant(), d / "J/2026-03-09.txt");
}

TEST(JournauxPeriodiques, SautsDeLigneNeForgentPasDeLigne) {
    TDossierTemporaire d;
    Horloge h;
    Periodique j(h, "J", d / "J/.log", Proprietaire, true, 1, false, 0u, true);
    j->Activer(1);
    j->Tracer("vrai\r\n09/03/2026 14:05:07:042 : faux\nfaux\r");
    EXPECT_EQ(LireFichier(d / "J/2026-03-09.log"),
              "09/03/2026 14:05:07:042 : vrai\\r\\n09/03/2026 14:05:07:042 : faux\\nfaux\\r\r\n");
}

TEST(JournauxPeriodiques, MensuelChangeDeFichierAuChangementDeMois) {
    TDossierTemporaire d;
    Horloge h;
    Periodique j(h, "M", d / "M/.log", Proprietaire, false, 1, false, 0u, true);
    j->Activer(1);
    h.Courant = Instant(2026, 1, 31, 23, 59, 0, 0);
    j->Tracer("janvier");
    h.Courant = Instant(2026, 2, 1, 0, 0, 0, 0);
    j->Tracer("février");
    EXPECT_EQ(LireFichier(d / "M/2026-01.log"), "31/01/2026 23:59:00:000 : janvier\r\n");
    EXPECT_EQ(LireFichier(d / "M/2026-02.log"), "01/02/2026 00:00:00:000 : février\r\n");
}

TEST(JournauxPeriodiques, NiveauZeroNEcritRien) {
    TDossierTemporaire d;
    Horloge h;
    Periodique j(h, "J", d / "J/.log", Proprietaire, true, 1, false, 0u, true);
    EXPECT_EQ(j->GetNiveau(), 0);
    j->Tracer("a");
    j->TracerFormat("%s", {"b"});
    auto o = std::make_unique<TJSONObject>();
    o->AjouterChaine("c", "d");
    j->TracerJSON(std::move(o));
    EXPECT_FALSE(fs::exists(d / "J"));
}

TEST(JournauxPeriodiques, AnnoncesDActivation) {
    TDossierTemporaire d;
    Horloge h;
    Periodique j(h, "J", d / "J/.log", Proprietaire, true, 0, true, 0u, true, " (HTTP)");
    j->Activer(1);
    j->Activer(1); // no change: no line
    j->Activer(2);
    j->Activer(0);
    j->Tracer("perdu");
    EXPECT_EQ(LireFichier(d / "J/2026-03-09.log"),
              "Trace activée (HTTP)\r\nTrace activée (HTTP)\r\nTrace désactivée (HTTP)\r\n");
}

TEST(JournauxPeriodiques, EnteteDesNouveauxFichiersSeulement) {
    TDossierTemporaire d;
    Horloge h;
    fs::create_directories(d / "J");
    { std::ofstream(d / "J/2026-03-08.log", std::ios::binary) << "ancien\r\n"; }
    Periodique j(h, "J", d / "J/.log", Proprietaire, true, 0, false, 0u, true);
    j->Activer(1);
    j->SetEntete("#Fields: date message");
    h.Courant = Instant(2026, 3, 8, 10, 0, 0, 0);
    j->Tracer("a"); // existing non-empty file: no header
    j->SetEntete("ignorée tant que le fichier reste ouvert");
    h.Courant = Instant(2026, 3, 9, 10, 0, 0, 0);
    j->Tracer("b");
    j->Tracer("c");
    EXPECT_EQ(LireFichier(d / "J/2026-03-08.log"), "ancien\r\na\r\n");
    EXPECT_EQ(LireFichier(d / "J/2026-03-09.log"), "#Fields: date message\r\nb\r\nc\r\n");

    // Deleting the current file closes it; the next line re-creates it with the current header.
    j->SetEntete("#v2");
    j->SupprimerFichier("2026-03-09");
    EXPECT_FALSE(fs::exists(d / "J/2026-03-09.log"));
    j->Tracer("d");
    EXPECT_EQ(LireFichier(d / "J/2026-03-09.log"), "#v2\r\nd\r\n");
}

TEST(JournauxPeriodiques, InterfacesEtCheminFichier) {
    TDossierTemporaire d;
    Horloge h;
    Periodique j(h, "Nom", d / "J/.log", Proprietaire, true, 0, false, 3u, true);
    TRef<ICustomJournal> c = Supports<ICustomJournal>(j.J);
    TRef<IAdministrationJournal> a = Supports<IAdministrationJournal>(j.J);
    ASSERT_TRUE(c && a);
    EXPECT_EQ(a->GetNom(), "Nom");
    EXPECT_EQ(a->TypeMime(), "text/plain");
    EXPECT_TRUE(a->GetOptionAdministration());
    EXPECT_EQ(a->CheminFichier("2026-03"), d / "J/2026-03.log");
    for (const char* mauvais : {"../x", "a/b", "/etc/passwd", ".", ".."})
        EXPECT_THROW(a->CheminFichier(mauvais), EArgumentException) << mauvais;
    EXPECT_THROW(a->CheminFichier(std::string_view("a\0b", 3)), EArgumentException);
    // Deletion outside the folder is refused silently.
    { std::ofstream(d / "x.log") << "x"; }
    a->SupprimerFichier("../x");
    EXPECT_TRUE(fs::exists(d / "x.log"));
    c = nullptr;
    a = nullptr;
}

// ---- Listing and purge

TEST(JournauxPurge, ListeParNomSansLiensNiDossiers) {
    TDossierTemporaire d;
    Horloge h;
    fs::create_directories(d / "J/dossier.log");
    for (const char* n : {"2026-03.log", "2026-01.log", "2026-02.LOG", "notes.txt"})
        FichierCreux(d / ("J/" + std::string(n)), 10);
    FichierCreux(d / "dehors.log", 20);
    fs::create_symlink(d / "dehors.log", d / "J/2025-12.log");
    Periodique j(h, "J", d / "J/.log", Proprietaire, false, 0, false, 0u, true);
    std::vector<std::string> noms;
    for (auto& f : j->ListerFichiers()) {
        noms.push_back(f.Nom);
        EXPECT_EQ(f.Taille, 10);
        EXPECT_GT(f.Date, 40000.0); // a date-time after 2009
    }
    EXPECT_EQ(noms, (std::vector<std::string>{"2026-01.log", "2026-02.LOG", "2026-03.log"}));
}

TEST(JournauxPurge, ParTailleLesPlusAnciensDAbord) {
    struct {
        const char* Nom;
        uint32_t PlafondMo;
        std::vector<uint64_t> Tailles; // oldest to newest: 2025-10, 2025-11, ...
        std::vector<bool> Restent;
    } cas[] = {
        {"3 2 1 sous 5", 5, {3 * Mo, 2 * Mo, 1 * Mo}, {false, true, true}},
        {"égal au plafond", 5, {3 * Mo, 2 * Mo}, {true, true}},
        {"le plus récent seul dépasse", 1, {1, 2 * Mo}, {false, false}},
        {"sans plafond", 0, {3 * Mo, 3 * Mo}, {true, true}},
        // 4096 MiB does not fit 32 bits: the cap must not wrap to 0.
        {"plafond de 4096 Mo", 4096, {3072 * Mo, 1024 * Mo}, {true, true}},
        {"au-delà de 4 Gio", 4096, {1, 3072 * Mo, 1024 * Mo}, {false, true, true}},
    };
    for (auto& c : cas) {
        TDossierTemporaire d;
        Horloge h;
        fs::create_directories(d / "J");
        std::vector<std::string> fichiers;
        for (size_t i = 0; i < c.Tailles.size(); ++i) {
            fichiers.push_back(d / ("J/2025-" + std::to_string(10 + i) + ".log"));
            FichierCreux(fichiers.back(), c.Tailles[i]);
        }
        FichierCreux(d / "gros.log", 100 * Mo);
        fs::create_symlink(d / "gros.log", d / "J/2025-01.log");
        Periodique j(h, "J", d / "J/.log", Proprietaire, false, 0, false, c.PlafondMo, true);
        j->Activer(1);
        j->Tracer("nouveau mois");
        for (size_t i = 0; i < fichiers.size(); ++i)
            EXPECT_EQ(fs::exists(fichiers[i]), c.Restent[i]) << c.Nom << " " << fichiers[i];
        EXPECT_TRUE(fs::exists(d / "J/2026-03.log")) << c.Nom;
        // The link is neither counted nor followed.
        EXPECT_TRUE(fs::is_symlink(d / "J/2025-01.log")) << c.Nom;
        EXPECT_EQ(fs::file_size(d / "gros.log"), 100 * Mo) << c.Nom;
    }
}

TEST(JournauxPurge, SeulementALaCreationDUnFichier) {
    TDossierTemporaire d;
    Horloge h;
    fs::create_directories(d / "J");
    FichierCreux(d / "J/2026-03.log", 10); // the current month's file already exists
    FichierCreux(d / "J/2026-01.log", 2 * Mo);
    Periodique j(h, "J", d / "J/.log", Proprietaire, false, 0, false, 1u, true);
    j->Activer(1);
    j->Tracer("a");
    EXPECT_TRUE(fs::exists(d / "J/2026-01.log"));
    // The first line of April purges before its file exists.
    h.Courant = Instant(2026, 4, 1, 0, 0, 0, 0);
    j->Tracer("b");
    EXPECT_FALSE(fs::exists(d / "J/2026-01.log"));
    EXPECT_TRUE(fs::exists(d / "J/2026-03.log"));
    EXPECT_EQ(LireFichier(d / "J/2026-04.log"), "b\r\n");
}

TEST(JournauxPurge, TriParDateLesEgauxDansLOrdreInverseDuDossier) {
    TDossierTemporaire d;
    Horloge h;
    fs::create_directories(d / "A");
    auto t = fs::file_time_type::clock::now();
    for (auto& [nom, decalage] :
         std::vector<std::pair<std::string, int>>{{"c", 0}, {"a", 3}, {"b", 3}, {"d", 1}}) {
        FichierCreux(d / ("A/" + nom), 1);
        fs::last_write_time(d / ("A/" + nom), t - std::chrono::hours(decalage));
    }
    // The order in which the system lists the two files of the same date.
    plateforme::TDossierSysteme ds;
    std::vector<plateforme::TEntreeDossier> entrees;
    ASSERT_TRUE(ds.Ouvrir(d / "A", true).Reussi());
    ASSERT_TRUE(ds.Lister(entrees).Reussi());
    std::vector<std::string> egaux;
    for (auto& e : entrees)
        if (e.Nom == "a" || e.Nom == "b")
            egaux.push_back(e.Nom);
    ASSERT_EQ(egaux.size(), 2u);

    auto j = CreerObjet<TTraceurCustomJournalAsync>("A", d / "A", Proprietaire, 10, 1, 0u, false);
    std::vector<std::string> noms;
    for (auto& f : j->ListerFichiers())
        noms.push_back(f.Nom);
    j->Liberer();
    EXPECT_EQ(noms, (std::vector<std::string>{egaux[1], egaux[0], "d", "c"}));
}

// ---- JSON

TEST(JournauxJSON, EchappementDesChaines) {
    struct {
        std::string Texte;
        const char* Attendu;
    } cas[] = {
        {"simple é", R"("simple é")"},
        {"\"\\/", R"("\"\\/")"},
        {"\b\t\n\f\r", R"("\b\t\n\f\r")"},
        {std::string("\x00\x01\x1F\x7F", 4), R"("\u0000\u0001\u001F\u007F")"},
        {"\xC2\x85\xC2\x9F\xC2\xA0", "\"\\u0085\\u009F\xC2\xA0\""}, // C1 controls; NBSP kept
        {"a\xFF"
         "b\xC3",
         "\"a\xEF\xBF\xBD"
         "b\xEF\xBF\xBD\""}, // not UTF-8
        {"\xE2\x80\xA8", "\"\xE2\x80\xA8\""},
    };
    for (auto& c : cas)
        EXPECT_EQ(ChaineJSON(c.Texte), c.Attendu);
}

TEST(JournauxJSON, ObjetCompact) {
    TJSONObject interne;
    interne.AjouterEntier("n", -3);
    TJSONArray t;
    t.AjouterChaine("x").AjouterReel(1.5).AjouterNul().AjouterBooleen(false);
    TJSONObject o;
    o.AjouterChaine("a\"", "b")
        .AjouterObjet("o", &interne)
        .AjouterTableau("t", &t)
        .AjouterReel("nan", 0.0 / 0.0);
    o.AjouterObjet("vide", nullptr).AjouterBooleen("v", true);
    EXPECT_EQ(o.ToJSON(),
              R"({"a\"":"b","o":{"n":-3},"t":["x",1.5,null,false],"nan":null,"vide":null,"v":true})");
    EXPECT_TRUE(o.Contient("o"));
    EXPECT_FALSE(o.Contient("date"));
}

TEST(JournauxJSON, LignesJSON) {
    TDossierTemporaire d;
    Horloge h;
    PeriodiqueJSON j(h, "Application", d / "Application/.log", Proprietaire, true, 20u, true);
    j->Activer(1); // no announcement
    j->Tracer("ligne\r\n{\"date\":\"forgée\"}\x01");
    auto avecDate = std::make_unique<TJSONObject>();
    avecDate->AjouterChaine("date", "2020-01-01").AjouterEntier("n", 1);
    j->TracerJSON(std::move(avecDate));
    auto sansDate = std::make_unique<TJSONObject>();
    sansDate->AjouterChaine("utilisateur", "éric").AjouterEntier("n", 2);
    j->TracerJSON(std::move(sansDate));
    j->TracerJSON(std::make_unique<TJSONObject>());
    j->TracerJSON(nullptr);
    EXPECT_EQ(LireFichier(d / "Application/2026-03-09.log"),
              R"({"date":"2026-03-09T14:05:07.042+01:00","message":"ligne\r\n{\"date\":\"forgée\"}\u0001"})"
              "\r\n"
              R"({"date":"2020-01-01","n":1})"
              "\r\n"
              R"({"date":"2026-03-09T14:05:07.042+01:00","utilisateur":"éric","n":2})"
              "\r\n"
              R"({"date":"2026-03-09T14:05:07.042+01:00"})"
              "\r\n");
}

TEST(JournauxJSON, BaseEcritLeTexteJSON) {
    TDossierTemporaire d;
    Horloge h;
    Periodique j(h, "J", d / "J/.log", Proprietaire, true, 0, false, 0u, true);
    j->Activer(1);
    auto o = std::make_unique<TJSONObject>();
    o->AjouterChaine("m", "a\nb");
    j->TracerJSON(std::move(o));
    EXPECT_EQ(LireFichier(d / "J/2026-03-09.log"), "{\"m\":\"a\\nb\"}\r\n");
}

// ---- Asynchronous journal

TEST(JournauxAsync, LignesDateesUtcEcritesAvantLaLiberation) {
    TDossierTemporaire d;
    Horloge h;
    h.Courant = Instant(2026, 3, 9, 23, 30, 0, 7); // 22:30 UTC
    auto j = CreerObjet<TTraceurCustomJournalAsync>("VerificateurBase", d / "VerificateurBase", Proprietaire,
                                                    60, 1, 100u, true);
    j->SetHorloge(h.Fonction());
    EXPECT_EQ(j->NomFichierCourant(), d / "VerificateurBase/");
    EXPECT_EQ(j->TypeMime(), "text/plain");
    j->Tracer("Verificateur Base KO :");
    j->Indenter();
    j->Tracer("détail 1\r\ndétail 2");
    j->Activer(0);
    j->Tracer("perdu");
    j->Liberer(); // waits for the thread
    EXPECT_EQ(LireFichier(d / "VerificateurBase/2026-03-09.log"),
              "\xEF\xBB\xBF"
              "22:30:00.007Z Verificateur Base KO :\r\n"
              "22:30:00.007Z   détail 1\\r\\ndétail 2\r\n");
}

} // namespace
