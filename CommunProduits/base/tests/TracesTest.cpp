#include "CommunProduits/base/Traces.h"
#include "CommunProduits/base/Fichiers.h"
#include "CommunProduits/base/OptionsDynamiques.h"
#include "platform/fichiers/FichiersSysteme.h"
#include "platform/systeme/Systeme.h"
#include "platform/systeme/tests/AttenteEssai.h"
#include "platform/systeme/tests/DossierTemporaireEssai.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <thread>
#include <unistd.h>

using namespace qv;
using qv::essai::EcrireFichier;
using qv::essai::LireFichier;
using qv::essai::TDossierTemporaire;
namespace fs = std::filesystem;

namespace {

const std::string Bom = "\xEF\xBB\xBF";

std::set<std::string> Noms(const std::string& ADossier) {
    std::set<std::string> r;
    for (auto& e : fs::directory_iterator(ADossier))
        r.insert(e.path().filename().string());
    return r;
}

TypeSystemTime Date(int an, int mois, int jour, int h, int m, int s, int ms) {
    TypeSystemTime d;
    d.wYear = static_cast<uint16_t>(an);
    d.wMonth = static_cast<uint16_t>(mois);
    d.wDay = static_cast<uint16_t>(jour);
    d.wHour = static_cast<uint16_t>(h);
    d.wMinute = static_cast<uint16_t>(m);
    d.wSecond = static_cast<uint16_t>(s);
    d.wMilliseconds = static_cast<uint16_t>(ms);
    return d;
}

// Another writer that denies writers, as the trace writers do.
class VerrouEcrivain {
public:
    explicit VerrouEcrivain(const std::string& ANom) {
        if (!FFichier
                 .Ouvrir(ANom, plateforme::TypeAccesFichier::Ecriture,
                         plateforme::TypeOuvertureFichier::Existant,
                         plateforme::TypePartageFichier::RefusEcriture)
                 .Reussi())
            throw std::runtime_error("verrou");
    }

private:
    plateforme::TFichierSysteme FFichier;
};

} // namespace

// ---------------------------------------------------------------------------------------------
// The trace thread

TEST(ThreadTraceurAsync, ChangementDeJourUtcEtOctetsExacts) {
    TDossierTemporaire d;
    {
        TThreadTraceurAsync t(d / "Journal", 30);
        t.AjouterTrace(Date(2026, 3, 8, 23, 59, 59, 999), "avant minuit");
        t.AjouterTrace(Date(2026, 3, 9, 0, 0, 0, 0), "après minuit");
        t.AjouterTrace(Date(2026, 3, 9, 7, 5, 3, 42), "100% %s %d");
        t.Demarrer();
        t.DemanderArret();
        t.Attendre();
    }
    EXPECT_EQ(Noms(d / "Journal"), (std::set<std::string>{"2026-03-08.log", "2026-03-09.log"}));
    EXPECT_EQ(LireFichier(d / "Journal/2026-03-08.log"), Bom + "23:59:59.999Z avant minuit\r\n");
    EXPECT_EQ(LireFichier(d / "Journal/2026-03-09.log"),
              Bom + "00:00:00.000Z après minuit\r\n07:05:03.042Z 100% %s %d\r\n");
}

TEST(ThreadTraceurAsync, LaNouvelleJourneePurgeAvantDOuvrir) {
    // With one file allowed, opening the second day deletes the first one.
    TDossierTemporaire d;
    {
        TThreadTraceurAsync t(d.Chemin(), 1);
        t.Demarrer();
        t.AjouterTrace(Date(2026, 3, 8, 23, 59, 59, 999), "a");
        t.AjouterTrace(Date(2026, 3, 9, 0, 0, 0, 0), "b");
    } // the destructor stops the thread and waits for it
    EXPECT_EQ(Noms(d.Chemin()), (std::set<std::string>{"2026-03-09.log"}));
    EXPECT_EQ(LireFichier(d / "2026-03-09.log"), Bom + "00:00:00.000Z b\r\n");
}

TEST(ThreadTraceurAsync, NombreDeFichiersBorne) {
    TDossierTemporaire d;
    std::set<std::string> attendus;
    for (int i = 0; i < 35; ++i) {
        char nom[32];
        std::snprintf(nom, sizeof nom, "2025-%.2d-%.2d.log", 1 + i / 28, 1 + i % 28);
        EcrireFichier(d / nom, "x");
        if (i >= 6)
            attendus.insert(nom);
    }
    // Left alone: other extensions, and a folder that happens to end in ".log".
    for (const char* autre : {"notes.txt", "2000-01-01.log.bak", "2000-01-01.LOGS"}) {
        EcrireFichier(d / autre, "y");
        attendus.insert(autre);
    }
    fs::create_directory(d / "1999-01-01.log");
    attendus.insert("1999-01-01.log");
    attendus.insert("2026-03-09.log");
    {
        TThreadTraceurAsync t(d.Chemin(), 30);
        t.Demarrer();
        t.AjouterTrace(Date(2026, 3, 9, 12, 0, 0, 0), "nouveau jour");
    }
    EXPECT_EQ(Noms(d.Chemin()), attendus);
    // 29 older ones + the new one
    int logs = 0;
    for (auto& n : Noms(d.Chemin()))
        logs += n.size() > 4 && n.ends_with(".log") && fs::is_regular_file(d / n);
    EXPECT_EQ(logs, 30);
}

TEST(ThreadTraceurAsync, FichierExistantCompleteSansSecondeMarque) {
    TDossierTemporaire d;
    EcrireFichier(d / "2026-03-09.log", Bom + "10:00:00.000Z ancien\r\n");
    EcrireFichier(d / "2026-03-10.log", ""); // empty: gets its mark
    {
        TThreadTraceurAsync t(d.Chemin(), 30);
        t.Demarrer();
        t.AjouterTrace(Date(2026, 3, 9, 11, 0, 0, 1), "suite");
        t.AjouterTrace(Date(2026, 3, 10, 11, 0, 0, 2), "vide");
    }
    EXPECT_EQ(LireFichier(d / "2026-03-09.log"), Bom + "10:00:00.000Z ancien\r\n11:00:00.001Z suite\r\n");
    EXPECT_EQ(LireFichier(d / "2026-03-10.log"), Bom + "11:00:00.002Z vide\r\n");
}

TEST(ThreadTraceurAsync, LaPurgeEpargneLeFichierDuJour) {
    // The day's file already exists (a restart): the purge counts and deletes only the others.
    TDossierTemporaire d;
    EcrireFichier(d / "2026-03-01.log", Bom + "vieux\r\n");
    EcrireFichier(d / "2026-03-08.log", Bom + "00:00:00.000Z matin\r\n");
    {
        TThreadTraceurAsync t(d.Chemin(), 1);
        t.Demarrer();
        t.AjouterTrace(Date(2026, 3, 8, 9, 0, 0, 0), "redémarré");
    }
    EXPECT_EQ(Noms(d.Chemin()), (std::set<std::string>{"2026-03-08.log"}));
    EXPECT_EQ(LireFichier(d / "2026-03-08.log"), Bom + "00:00:00.000Z matin\r\n09:00:00.000Z redémarré\r\n");
}

TEST(ThreadTraceurAsync, ProducteursConcurrentsOrdreConserve) {
    TDossierTemporaire d;
    constexpr int NbProducteurs = 4, NbTraces = 500;
    {
        TThreadTraceurAsync t(d.Chemin(), 30);
        t.Demarrer();
        std::vector<std::thread> producteurs;
        for (int p = 0; p < NbProducteurs; ++p)
            producteurs.emplace_back([&t, p] {
                for (int i = 0; i < NbTraces; ++i)
                    t.AjouterTrace(Date(2026, 3, 9, 1, 2, 3, 4), std::to_string(p) + ":" + std::to_string(i));
            });
        for (auto& p : producteurs)
            p.join();
    }
    std::string contenu = LireFichier(d / "2026-03-09.log");
    ASSERT_EQ(contenu.rfind(Bom, 0), 0u);
    std::istringstream lignes(contenu.substr(3));
    std::vector<int> suivant(NbProducteurs, 0);
    std::string ligne;
    int total = 0;
    while (std::getline(lignes, ligne)) {
        ASSERT_EQ(ligne.rfind("01:02:03.004Z ", 0), 0u) << ligne;
        ASSERT_EQ(ligne.back(), '\r');
        int p = std::stoi(ligne.substr(14));
        int i = std::stoi(ligne.substr(ligne.find(':', 14) + 1));
        EXPECT_EQ(i, suivant[p]++) << "producteur " << p;
        ++total;
    }
    EXPECT_EQ(total, NbProducteurs * NbTraces);
}

TEST(ThreadTraceurAsync, FichierTenuParUnAutreEcrivainOuDossierImpossible) {
    TDossierTemporaire d;
    // The daily file is held by another writer: nothing is mixed into it, and the stop still ends the thread.
    EcrireFichier(d / "2026-03-09.log", "autre");
    {
        VerrouEcrivain autre(d / "2026-03-09.log");
        TThreadTraceurAsync t(d.Chemin(), 30);
        t.Demarrer();
        t.AjouterTrace(Date(2026, 3, 9, 1, 0, 0, 0), "perdu");
        t.DemanderArret();
        t.Attendre();
    }
    EXPECT_EQ(LireFichier(d / "2026-03-09.log"), "autre");
    // The folder cannot exist (a file has its name).
    EcrireFichier(d / "pasundossier", "");
    {
        TThreadTraceurAsync t(d / "pasundossier", 30);
        t.Demarrer();
        t.AjouterTrace(Date(2026, 3, 9, 1, 0, 0, 0), "perdu");
    }
    EXPECT_TRUE(fs::is_regular_file(d / "pasundossier"));
}

TEST(ThreadTraceurAsync, DossierSupprimeEnCoursRecree) {
    TDossierTemporaire d;
    TThreadTraceurAsync t(d / "Journal", 30);
    t.Demarrer();
    // The thread creates its folder as it starts; removing it before the first file is opened.
    ASSERT_TRUE(qv::essai::AttendreQue([&] { return fs::exists(d / "Journal"); }));
    fs::remove_all(d / "Journal");
    t.AjouterTrace(Date(2026, 3, 9, 1, 0, 0, 0), "écrit quand même");
    t.DemanderArret();
    t.Attendre();
    EXPECT_EQ(LireFichier(d / "Journal/2026-03-09.log"), Bom + "01:00:00.000Z écrit quand même\r\n");
}

TEST(ThreadTraceurAsync, JamaisDemarreSeLibereSansAttente) {
    TDossierTemporaire d;
    auto t = std::make_unique<TThreadTraceurAsync>(d / "x", 30);
    t->AjouterTrace(Date(2026, 3, 9, 1, 0, 0, 0), "jamais écrit");
    t.reset();
    EXPECT_FALSE(fs::exists(d / "x"));
}

TEST(TraceurAsync, TraceDateeDeLHeureUtcCourante) {
    TDossierTemporaire d;
    TypeSystemTime avant = GetSystemTime();
    {
        TRef<TTraceurAsync> t = Creer<TTraceurAsync>(d / "Invocations", 30);
        t->Tracer("appel");
    } // the last reference frees it: stop, wait, all written
    TypeSystemTime apres = GetSystemTime();
    auto nom = [](const TypeSystemTime& s) {
        char b[32];
        std::snprintf(b, sizeof b, "%.4d-%.2d-%.2d.log", s.wYear, s.wMonth, s.wDay);
        return std::string(b);
    };
    auto noms = Noms(d / "Invocations");
    ASSERT_EQ(noms.size(), 1u);
    std::string fichier = *noms.begin();
    EXPECT_TRUE(fichier == nom(avant) || fichier == nom(apres)) << fichier;
    std::string contenu = LireFichier(d / "Invocations/" + fichier);
    EXPECT_TRUE(
        std::regex_match(contenu, std::regex(Bom + "[0-2][0-9]:[0-5][0-9]:[0-5][0-9]\\.[0-9]{3}Z appel\r\n")))
        << contenu;
}

TEST(TraceurAsync, HeureSystemeUtc) {
    TypeSystemTime s = GetSystemTime();
    std::time_t maintenant = std::time(nullptr);
    std::tm t{};
    gmtime_r(&maintenant, &t);
    EXPECT_EQ(s.wYear, t.tm_year + 1900);
    EXPECT_EQ(s.wMonth, t.tm_mon + 1);
    EXPECT_GE(s.wDay, 1);
    EXPECT_LE(s.wDayOfWeek, 6);
    EXPECT_LE(s.wMilliseconds, 999);
}

// ---------------------------------------------------------------------------------------------
// Named traces

TEST(TraceSimple, NiveauxDesLignes) {
    struct Cas {
        int niveauTrace, niveauLigne;
        bool ecrite;
    } cas[] = {
        {0, 0, true},  {0, 1, false}, {0, -1, true},  {2, 2, true},
        {2, 3, false}, {2, 1, true},  {-1, -1, true}, {-1, 0, false},
    };
    TDossierTemporaire d;
    for (const Cas& c : cas) {
        std::string fichier = d / ("t" + std::to_string(c.niveauTrace) + "_" + std::to_string(c.niveauLigne));
        TTraceSimple t("Niveaux", fichier, false, 3, false);
        t.Activer(c.niveauTrace);
        t.Tracer("ligne", c.niveauLigne);
        EXPECT_EQ(LireFichier(fichier), c.ecrite ? "ligne\r\n" : "")
            << c.niveauTrace << " / " << c.niveauLigne;
    }
}

TEST(TraceSimple, LignesDActivation) {
    TDossierTemporaire d;
    std::string fichier = d / "Debug/Activation.traces";
    {
        TTraceSimple t("Activation", fichier, false, 2, true);
        t.Activer(3);
        t.Activer(3); // unchanged: no line
        t.Activer(0);
        t.Activer(-1);  // 0 -> -1 is a change
        t.Desactiver(); // from -1: no line, level 0
        EXPECT_EQ(t.Niveau(), 0);
        t.Activer(2);
        t.Tracer("texte", 2);
    } // destroyed at level 2
    EXPECT_EQ(LireFichier(fichier), "Trace activée (3).\r\n"
                                    "Trace désactivée.\r\n"
                                    "Trace désactivée.\r\n"
                                    "Trace activée (2).\r\n"
                                    "texte\r\n"
                                    "Trace désactivée.\r\n");
    // Without control traces, none of these lines.
    std::string muet = d / "muet.traces";
    {
        TTraceSimple t("Muet", muet, false, 2, false);
        t.Activer(1);
        t.Tracer("seule", 1);
        t.Activer(0);
    }
    EXPECT_EQ(LireFichier(muet), "seule\r\n");
}

TEST(TraceSimple, IndentationEtFormat) {
    struct TraceIndentable : TTraceSimple {
        using TTraceSimple::TTraceSimple;
        void ForcerIndentation(int32_t n) { FNiveauIndentation = n; }
    };
    TDossierTemporaire d;
    std::string fichier = d / "indent.traces";
    TraceIndentable t("Indent", fichier, false, 1, false);
    t.Activer(1);
    t.Indenter();
    t.Indenter();
    t.Tracer("quatre", 1);
    t.Desindenter();
    t.FormatterEtTracer("%s=%d", {"deux", 2}, 1);
    t.FormatterEtTracer("%d", {"pas un nombre"}, 1); // swallowed
    t.FormatterEtTracer("%s", {"trop haut"}, 2);
    t.TracerSi("non", false, 1);
    t.TracerSi("oui", true, 1);
    t.ForcerIndentation(1);
    t.Desindenter(); // 1 stays 1
    t.Tracer("un", 1);
    t.Desindenter();
    t.ForcerIndentation(2);
    t.Desindenter();
    t.Tracer("zéro", 1);
    EXPECT_EQ(LireFichier(fichier), "    quatre\r\n  deux=2\r\n  oui\r\n un\r\nzéro\r\n");
}

TEST(TraceSimple, LigneDatee) {
    TDossierTemporaire d;
    std::string fichier = d / "datee.traces";
    TTraceSimple t("Datee", fichier, true, 1, false);
    t.Activer(1);
    t.Indenter();
    t.Tracer("texte", 1);
    EXPECT_TRUE(std::regex_match(LireFichier(fichier),
                                 std::regex("[0-3][0-9]/[01][0-9]/[0-9]{4} [0-2][0-9]:[0-5][0-9]:"
                                            "[0-5][0-9]:[0-9]{3} :   texte\r\n")))
        << LireFichier(fichier);
}

TEST(TraceSimple, ParNomLaPremiereCreee) {
    TDossierTemporaire d;
    auto premiere = std::make_unique<TTraceSimple>("Echanges", d / "1.traces", false, 2, false);
    TTraceSimple seconde("Echanges", d / "2.traces", false, 2, false);
    EXPECT_EQ(TTraceSimple::Trouver("Echanges"), premiere.get());
    EXPECT_EQ(TTraceSimple::Trouver("echanges"), nullptr); // names compared exactly
    TTraceSimple::Activer("Echanges", 1);
    EXPECT_EQ(premiere->Niveau(), 1);
    EXPECT_EQ(seconde.Niveau(), 0);
    TTraceSimple::Tracer("Echanges", "par nom", 1);
    TTraceSimple::FormatterEtTracer("Echanges", "n=%d", {7}, 1);
    TTraceSimple::Tracer("Inconnue", "rien", 0);
    TTraceSimple::Activer("Inconnue", 1);
    EXPECT_EQ(LireFichier(d / "1.traces"), "par nom\r\nn=7\r\n");
    premiere.reset();
    EXPECT_EQ(TTraceSimple::Trouver("Echanges"), &seconde);
    TTraceSimple::Tracer("Echanges", "à la seconde", 0);
    EXPECT_EQ(LireFichier(d / "2.traces"), "à la seconde\r\n");
}

TEST(TraceSimple, FichierDossierEtNul) {
    TDossierTemporaire d;
    // The missing folders are created.
    std::string profond = d / "Journaux/Debug/Trace.traces";
    TTraceSimple t("Profond", profond, false, 1, false);
    t.Tracer("a", 0);
    t.Tracer("b", 0);
    EXPECT_EQ(LireFichier(profond), "a\r\nb\r\n");
    t.Effacer();
    EXPECT_FALSE(fs::exists(profond));
    t.Tracer("c", 0); // re-created
    EXPECT_EQ(LireFichier(profond), "c\r\n");

    // A folder that cannot be created, a file held by another writer: the line is skipped quietly.
    EcrireFichier(d / "fichier", "");
    TTraceSimple impossible("Impossible", d / "fichier/sous/t.traces", false, 1, false);
    EXPECT_NO_THROW(impossible.Tracer("perdu", 0));
    EXPECT_FALSE(fs::exists(d / "fichier/sous"));
    {
        VerrouEcrivain autre(profond);
        t.Tracer("pendant", 0);
    }
    t.Tracer("après", 0);
    EXPECT_EQ(LireFichier(profond), "c\r\naprès\r\n");

    // A null trace does nothing.
    TTraceSimple* nul = nullptr;
    TTraceSimple::Activer(nul, 1);
    TTraceSimple::Desactiver(nul);
    TTraceSimple::Indenter(nul);
    TTraceSimple::Desindenter(nul);
    TTraceSimple::Tracer(nul, "x", 0);
    TTraceSimple::FormatterEtTracer(nul, "%d", {1}, 0);
    TTraceSimple::TracerSi(nul, "x", true, 0);
    TTraceSimple::Effacer(nul);
    TTraceSimple::Tracer(&t, "non nul", 0);
    EXPECT_EQ(LireFichier(profond), "c\r\naprès\r\nnon nul\r\n");
}

TEST(TraceSimple, FichierRedirigeParUnDescendant) {
    TDossierTemporaire d;
    struct TraceRedirigee : TTraceSimple {
        std::string Cible;
        TraceRedirigee(std::string cible)
            : TTraceSimple("Redirigee", "/nulle/part.traces", false, 1, true), Cible(std::move(cible)) {}
        ~TraceRedirigee() override { Desactiver(); }
        std::string NomFichier() const override { return Cible; }
    };
    {
        TraceRedirigee t(d / "ici.traces");
        t.Activer(1);
        t.Tracer("x", 1);
    }
    EXPECT_EQ(LireFichier(d / "ici.traces"), "Trace activée (1).\r\nx\r\nTrace désactivée.\r\n");
}

// ---------------------------------------------------------------------------------------------
// Trace writer over a stream

namespace {
std::string Contenu(TFlux* AFlux) {
    auto* m = dynamic_cast<TFluxMemoire*>(AFlux);
    if (!m)
        return "<pas en mémoire>";
    return std::string(reinterpret_cast<const char*>(m->Octets().data()), m->Octets().size());
}
} // namespace

TEST(CustomTraceur, LigneNumeroteeIndenteeEtEvenement) {
    TCustomTraceur t;
    std::vector<std::string> vues;
    t.SetOnTraceChangeEvent([&](TCustomTraceur* s, const std::string& l) {
        EXPECT_EQ(s, &t);
        vues.push_back(l);
    });
    t.SetAvecNumerosDeLigne(true);
    EXPECT_EQ(t.TracerChaine("un"), "[     1 ] un\r\n");
    t.SetIndentation(2);
    t.SetTailleIndent(3);
    EXPECT_EQ(t.TracerChaine("a\r\nb"), "[     2 ]       a\r\n      b\r\n");
    EXPECT_EQ(t.TracerChaine(""), "");
    t.SetActif(false);
    EXPECT_EQ(t.TracerChaine("inactif"), "");
    t.SetActif(true);
    t.SetAvecNumerosDeLigne(false);
    t.SetIndentation(0);
    EXPECT_EQ(t.TracerAttribut("nom", "valeur"), "nom = valeur\r\n");
    EXPECT_EQ(t.TracerDebutParagraphe(7, "Paragraphe"), "Paragraphe\r\n");
    EXPECT_EQ(t.TracerFinParagraphe(7), "");
    t.SetAvecNumerosDeLigne(true);
    EXPECT_EQ(t.TracerChaine("%s-%d", {"f", 5}), "[     5 ] f-5\r\n"); // 4 strings traced before
    EXPECT_EQ(t.TracerChaine("%d", {"pas un nombre"}), "");            // swallowed, nothing traced

    EXPECT_EQ(Contenu(t.Stream()), Bom + "[     1 ] un\r\n[     2 ]       a\r\n      b\r\nnom = valeur\r\n"
                                         "Paragraphe\r\n[     5 ] f-5\r\n");
    EXPECT_EQ(vues.size(), 5u);
    EXPECT_EQ(vues[1], "[     2 ]       a\r\n      b\r\n");

    // Without a stream the line is built but goes nowhere.
    t.SetStream(nullptr);
    EXPECT_EQ(t.TracerChaine("seul"), "[     6 ] seul\r\n");
    EXPECT_EQ(vues.size(), 5u);
}

TEST(CustomTraceur, BornesIndentation) {
    struct Cas {
        int32_t demande, attendu;
    } tailles[] = {{0, 1}, {-5, 1}, {1, 1}, {8, 8}, {9, 8}, {4, 4}};
    TCustomTraceur t;
    EXPECT_EQ(t.TailleIndent(), 2);
    for (auto c : tailles) {
        t.SetTailleIndent(c.demande);
        EXPECT_EQ(t.TailleIndent(), c.attendu) << c.demande;
    }
    t.SetIndentation(-3);
    EXPECT_EQ(t.Indentation(), 0);
}

TEST(CustomTraceur, DateEtHeure) {
    TCustomTraceur t;
    t.SetAvecDateEtHeure(true);
    std::string l = t.TracerChaine("x");
    EXPECT_TRUE(
        std::regex_match(l, std::regex("[0-3][0-9]/[01][0-9]/[0-9]{2} [0-2][0-9]:[0-5][0-9]:[0-5][0-9] \\| "
                                       "x\r\n")))
        << l;
}

TEST(CustomTraceur, FichierCompleteOuMemoire) {
    TDossierTemporaire d;
    {
        TCustomTraceur t(d / "nouveau.txt");
        t.TracerChaine("a");
    }
    EXPECT_EQ(LireFichier(d / "nouveau.txt"), Bom + "a\r\n");
    {
        TCustomTraceur t(d / "nouveau.txt");
        t.TracerChaine("b");
    }
    EXPECT_EQ(LireFichier(d / "nouveau.txt"), Bom + "a\r\nb\r\n");
    {
        // Held by another writer: the trace goes to memory.
        VerrouEcrivain autre(d / "nouveau.txt");
        TCustomTraceur t(d / "nouveau.txt");
        EXPECT_EQ(t.TracerChaine("c"), "c\r\n");
        EXPECT_EQ(Contenu(t.Stream()), Bom + "c\r\n");
    }
    EXPECT_EQ(LireFichier(d / "nouveau.txt"), Bom + "a\r\nb\r\n");
    // A folder that cannot be written: the trace still works, in memory.
    TCustomTraceur t(d / "absent/x.txt");
    EXPECT_EQ(t.TracerChaine("m"), "m\r\n");
    EXPECT_EQ(Contenu(t.Stream()), Bom + "m\r\n");
}

// ---------------------------------------------------------------------------------------------
// Display of changing texts

namespace {

class AfficheurEnregistreur : public TAfficheurTrace {
public:
    struct Vu {
        std::string Titre, Texte, Precedent;
        bool Option;
        bool operator==(const Vu&) const = default;
    };
    std::vector<Vu> Vus;

protected:
    void Montrer(const std::string& ATitre, const std::string& ATexte, const std::string& APrecedent,
                 bool AOption) override {
        Vus.push_back({ATitre, ATexte, APrecedent, AOption});
    }
};

} // namespace

TEST(AfficheurTrace, SeulementSiChangeOublierEtSuspendre) {
    TRef<AfficheurEnregistreur> a = Creer<AfficheurEnregistreur>();
    TRef<IAfficheurTrace> i = Supports<IAfficheurTrace>(a);
    ASSERT_TRUE(i);
    using Vu = AfficheurEnregistreur::Vu;
    i->Afficher("T", "v1", "cle", true, false);
    i->Afficher("T", "v1", "cle", true, false); // unchanged: not shown
    i->Afficher("T", "v1", "Cle", true, false); // keys are case-sensitive
    i->Afficher("T", "v2", "cle", true, true);
    i->Afficher("T", "v2", "cle", false, false); // shown even though unchanged
    i->Oublier("cle");
    i->Afficher("T", "v2", "cle", true, false); // forgotten: shown again, with no previous text
    i->Suspendre();
    i->Afficher("T", "v3", "cle", false, false); // neither shown nor remembered
    i->Afficher("T", "w", "autre", true, false);
    i->Reprendre();
    i->Afficher("T", "v2", "cle", true, false);  // still v2 remembered
    i->Afficher("T", "w", "autre", true, false); // was not remembered while suspended
    EXPECT_EQ(a->Vus, (std::vector<Vu>{{"T", "v1", "", false},
                                       {"T", "v1", "", false},
                                       {"T", "v2", "v1", true},
                                       {"T", "v2", "v2", false},
                                       {"T", "v2", "", false},
                                       {"T", "w", "", false}}));
    // Suspensions nest.
    i->Suspendre();
    i->Suspendre();
    i->Reprendre();
    i->Afficher("T", "x", "n", false, false);
    EXPECT_EQ(a->Vus.size(), 6u);
    i->Reprendre();
    i->Afficher("T", "x", "n", false, false);
    EXPECT_EQ(a->Vus.size(), 7u);
}

TEST(AfficheurTrace, ServeurSurLaConsole) {
    std::ostringstream sortie;
    TRef<IAfficheurTrace> a = Creer<TAfficheurTraceServeur>(&sortie);
    a->Afficher("Sessions", "3 ouvertes\r\n1 fermée", "s", true, true);
    EXPECT_EQ(sortie.str(), "=========================\r\n* Sessions\r\n-------------------------\r\n"
                            "3 ouvertes\r\n1 fermée\r\n=========================\r\n");
}

// ---------------------------------------------------------------------------------------------
// Line loggers

namespace {

// A logger over a string sink whose freeing is counted.
class LoggerTemoin : public TLogger {
public:
    explicit LoggerTemoin(int* ALiberations = nullptr)
        : TLogger(std::make_unique<TStringStorage>()), FLiberations(ALiberations) {}
    ~LoggerTemoin() override {
        if (FLiberations)
            ++*FLiberations;
    }
    std::string Texte() const { return static_cast<TStringStorage&>(*FStorage).GetAsString(); }

private:
    int* FLiberations;
};

// Leaves the prefix stack as it found it.
struct Prefixes {
    int n = 0;
    void Push(const std::string& p) {
        TLogger::PushPrefixe(p);
        ++n;
    }
    ~Prefixes() {
        while (n-- > 0)
            TLogger::PopPrefixe();
    }
};

} // namespace

TEST(Logger, PrefixesParLigne) {
    TDossierTemporaire d;
    EcrireFichier(d / "log.txt", "ancien contenu");
    auto* l = new TFileLogger(d / "log.txt");
    EXPECT_EQ(LireFichier(d / "log.txt"), ""); // an existing file is emptied
    {
        Prefixes p;
        p.Push("A");
        p.Push("B");
        l->adln("texte");
        l->ad("x").ad("y").adln();
        TLogger::PopPrefixe();
        --p.n;
        l->adln("zé");
        l->adfln("%s=%d", {"n", 3});
        l->adln();
    }
    EXPECT_EQ(LireFichier(d / "log.txt"), "ABtexte\r\nABxy\r\nAzé\r\nAn=3\r\nA\r\n");
    // Clear empties the sink and makes the prefixes pending again.
    {
        Prefixes p;
        p.Push("P:");
        l->ad("moitié");
        l->Clear();
        l->adln("neuf");
    }
    EXPECT_EQ(LireFichier(d / "log.txt"), "P:neuf\r\n");
    delete l;
    TLogger::PopPrefixe(); // on an empty stack: nothing
}

TEST(Logger, RegistreParNom) {
    int liberes = 0;
    EXPECT_EQ(TLogger::GetLogger("Merge"), nullptr);
    EXPECT_FALSE(TLogger::HasLogger("Merge"));
    EXPECT_NO_THROW(TLogger::Log("Merge", "%d", {"pas formaté"})); // unknown: not even formatted

    auto* premier = new LoggerTemoin(&liberes);
    TLogger::SetLogger("Merge", premier, true);
    EXPECT_EQ(TLogger::GetLogger("Merge"), premier);
    EXPECT_FALSE(TLogger::HasLogger("merge")); // names compared exactly
    {
        Prefixes p;
        p.Push("... ");
        TLogger::Log("Merge", "un");
        TLogger::Log("Merge", "%s %d", {"deux", 2});
    }
    EXPECT_EQ(premier->Texte(), "... un\r\n... deux 2\r\n");

    TLogger::SetLogger("Merge", premier, true); // the same logger again: kept alive
    EXPECT_EQ(liberes, 0);
    auto* second = new LoggerTemoin(&liberes);
    TLogger::SetLogger("Merge", second, false); // replaces and frees the owned one
    EXPECT_EQ(liberes, 1);
    EXPECT_EQ(TLogger::GetLogger("Merge"), second);
    TLogger::UnsetLogger("Merge"); // not owned: not freed
    EXPECT_EQ(liberes, 1);
    EXPECT_FALSE(TLogger::HasLogger("Merge"));

    TLogger::SetLogger("Merge", second, true);
    TLogger::SetLogger("Merge", nullptr, true); // null only unregisters, freeing the owned one
    EXPECT_EQ(liberes, 2);
    EXPECT_FALSE(TLogger::HasLogger("Merge"));
    TLogger::UnsetLogger("Merge"); // unknown: nothing
}

TEST(Logger, NilLoggerPartage) {
    TNilLogger* a = TNilLogger::Creer();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(TNilLogger::Creer(), a);
    a->adln("rien");
    delete a; // does not release it
    TLogger::SetLogger("nil", a, true);
    TLogger::UnsetLogger("nil");
    EXPECT_EQ(TNilLogger::Creer(), a);
    TLogger* b = TNilLogger::Creer();
    b->ad("toujours").adln(); // still usable
    delete b;
}

TEST(Logger, LoggerDebugSeulementSousDebogueur) {
    EXPECT_EQ(TLogger::HasLogger("debug"), plateforme::DebogueurAttache());
}

// ---------------------------------------------------------------------------------------------
// Inventory of drawn images

TEST(DebuggerListeImage, CollecteSeulementAvecLEspion) {
    using D = TDebuggerListeImage;
    EXPECT_FALSE(OptionsLibrairies.EspionStructureVantrel); // off by default
    D::TraceImgRessource("IMG_AVANT");
    EXPECT_FALSE(D::Inventaire(D::dtPng).Contient("IMG_AVANT"));

    OptionsLibrairies.EspionStructureVantrel = true;
    D::TraceImgRessource("IMG_B");
    D::TraceImgRessource("IMG_A");
    D::TraceImgRessource("IMG_B"); // a set: once
    D::TraceImgRessource("");      // empty: ignored
    D::TraceGlyvaneChar("\xEE\x80\x81");
    D::TraceTexteBrut("Lundi");
    OptionsLibrairies.EspionStructureVantrel = false;
    D::TraceTexteBrut("après");

    EXPECT_EQ(D::Inventaire(D::dtPng).EnTableau(), (std::vector<std::string>{"IMG_A", "IMG_B"}));
    EXPECT_EQ(D::Inventaire(D::dtGlyvChar).EnTableau(), (std::vector<std::string>{"\xEE\x80\x81"}));
    EXPECT_EQ(D::Inventaire(D::dtTextBrut).EnTableau(), (std::vector<std::string>{"Lundi"}));
    EXPECT_EQ(static_cast<int>(D::dtGlyvChar), 0);
    EXPECT_EQ(static_cast<int>(D::dtPng), 1);
    EXPECT_EQ(static_cast<int>(D::dtTextBrut), 2);
}
