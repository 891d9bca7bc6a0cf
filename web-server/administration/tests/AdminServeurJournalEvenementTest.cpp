#include "web-server/administration/AdminServeurJournalEvenement.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace qv;
using plateforme::TDocumentXml;
using plateforme::TNoeudXml;
namespace fs = std::filesystem;

namespace {

class JournalOperations : public ::testing::Test {
protected:
    fs::path Racine = fs::temp_directory_path() / ("journal-operations-" + std::to_string(::getpid()) + "-" +
                                                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::path Dossier = Racine / "JournalOperations";

    void SetUp() override {
        fs::remove_all(Racine);
        fs::create_directories(Dossier);
    }
    void TearDown() override { fs::remove_all(Racine); }

    TRef<TAdminServeurJournalEvenement> Ouvrir() {
        auto j = Creer<TAdminServeurJournalEvenement>(Racine.string());
        j->DefinirHorodatage([] { return std::string("2026-12-17T10:00:00.000+01:00"); });
        return j;
    }
    // The current file's document.
    TDocumentXml Courant() const {
        TDocumentXml d;
        EXPECT_TRUE(d.ChargerFichier((Dossier / "JournalOperations.xml").string()).Reussi);
        return d;
    }
    static std::vector<std::string> Messages(const TDocumentXml& ADocument) {
        std::vector<std::string> r;
        for (const TNoeudXml& e : ADocument.Racine().Element("EVENTS").Elements())
            r.push_back(e.Element("MESSAGE").Texte());
        return r;
    }
    // A current journal written by hand: its older journals and N events with messages of ATaille bytes.
    void Ecrire(const std::vector<std::string>& AArchives, const char* AIndiceMax, int ANombre, size_t ATaille = 1) {
        TDocumentXml d;
        TNoeudXml racine = d.CreerRacine("ROOT");
        TNoeudXml p = racine.AjouterElement("JOURNAUXPRECEDENTS");
        if (AIndiceMax)
            p.DefinirAttribut("INDICEMAX", AIndiceMax);
        for (const auto& a : AArchives)
            p.AjouterElement("JOURNAL").DefinirTexte(a);
        TNoeudXml ev = racine.AjouterElement("EVENTS");
        for (int i = 0; i < ANombre; ++i) {
            TNoeudXml e = ev.AjouterElement("EVENT");
            e.AjouterElement("CATEGORIE").DefinirTexte("HIST");
            e.AjouterElement("STATUT").DefinirTexte("0");
            e.AjouterElement("MESSAGE").DefinirTexte(std::to_string(i) + std::string(ATaille - 1, 'x'));
            e.AjouterElement("DATE").DefinirTexte("2026-01-01T00:00:00.000Z");
        }
        ASSERT_TRUE(d.EnregistrerFichier((Dossier / "JournalOperations.xml").string()).Reussi);
    }
};

} // namespace

TEST_F(JournalOperations, EvenementEcritAussitot) {
    auto j = Ouvrir();
    j->AjouterEvenement({"HIST", "BASE"}, 2, "Arrêt <de> l'application");
    const TDocumentXml d = Courant();
    EXPECT_EQ(d.Racine().Element("JOURNAUXPRECEDENTS").Attribut("INDICEMAX"), "0");
    const TNoeudXml e = d.Racine().Element("EVENTS").Elements().at(0);
    std::vector<std::string> enfants;
    for (const TNoeudXml& x : e.Elements())
        enfants.push_back(x.Nom() + "=" + x.Texte());
    EXPECT_EQ(enfants, (std::vector<std::string>{"CATEGORIE=HIST", "CATEGORIE=BASE", "STATUT=2",
                                                 "MESSAGE=Arrêt <de> l'application",
                                                 "DATE=2026-12-17T10:00:00.000+01:00"}));
    EXPECT_EQ(j->GetNomFichierJournal(), (Dossier / "JournalOperations.xml").string());
    EXPECT_EQ(TAdminServeurJournalEvenement::MarquerTexte("x"), "<*x*>");
}

TEST_F(JournalOperations, ArchivageAMilleEvenements) {
    Ecrire({}, "0", 998);
    auto j = Ouvrir();
    j->AjouterEvenement({"HIST"}, 0, "998");
    EXPECT_FALSE(fs::exists(Dossier / "JournalOperations_1.xml"));
    EXPECT_EQ(Messages(Courant()).size(), 999u);
    j->AjouterEvenement({"HIST"}, 0, "999");
    const TDocumentXml d = Courant();
    const auto restants = Messages(d);
    ASSERT_EQ(restants.size(), 500u);
    EXPECT_EQ(restants.front(), "500");
    EXPECT_EQ(d.Racine().Element("JOURNAUXPRECEDENTS").Attribut("INDICEMAX"), "1");
    EXPECT_EQ(d.Racine().Element("JOURNAUXPRECEDENTS").Elements().at(0).Texte(), "JournalOperations_1.xml");
    TDocumentXml archive;
    ASSERT_TRUE(archive.ChargerFichier((Dossier / "JournalOperations_1.xml").string()).Reussi);
    const auto archives = Messages(archive);
    ASSERT_EQ(archives.size(), 500u);
    EXPECT_EQ(archives.back(), "499");
    EXPECT_FALSE(archive.Racine().Element("JOURNAUXPRECEDENTS"));
}

TEST_F(JournalOperations, FichierTropGrandCoupeEnDeux) {
    Ecrire({}, "0", 301, 2000);
    ASSERT_GE(fs::file_size(Dossier / "JournalOperations.xml"), 600000u);
    auto j = Ouvrir();
    j->AjouterEvenement({"HIST"}, 0, "dernier");
    const auto restants = Messages(Courant());
    ASSERT_EQ(restants.size(), 151u);
    EXPECT_EQ(restants.back(), "dernier");
    TDocumentXml archive;
    ASSERT_TRUE(archive.ChargerFichier((Dossier / "JournalOperations_1.xml").string()).Reussi);
    EXPECT_EQ(Messages(archive).size(), 151u);
}

TEST_F(JournalOperations, NumeroDArchiveDontLeFichierResiste) {
    Ecrire({"JournalOperations_7.xml"}, "7", 999);
    // A name that cannot be deleted: a folder that is not empty.
    fs::create_directories(Dossier / "JournalOperations_8.xml" / "plein");
    auto j = Ouvrir();
    j->AjouterEvenement({"HIST"}, 0, "x");
    const TDocumentXml d = Courant();
    EXPECT_EQ(d.Racine().Element("JOURNAUXPRECEDENTS").Attribut("INDICEMAX"), "9");
    EXPECT_TRUE(fs::is_regular_file(Dossier / "JournalOperations_9.xml"));
    EXPECT_EQ(d.Racine().Element("JOURNAUXPRECEDENTS").Elements().at(0).Texte(), "JournalOperations_9.xml");
}

TEST_F(JournalOperations, PurgeALOuvertureEtIndiceMaxCalcule) {
    std::vector<std::string> archives;
    for (int n = 60; n >= 1; --n) {
        archives.push_back("JournalOperations_" + std::to_string(n) + ".xml");
        std::ofstream(Dossier / archives.back()) << "<ROOT/>";
    }
    Ecrire(archives, nullptr, 1);
    Ouvrir();
    const TDocumentXml d = Courant();
    const auto liste = d.Racine().Element("JOURNAUXPRECEDENTS").Elements();
    ASSERT_EQ(liste.size(), 49u);
    EXPECT_EQ(liste.back().Texte(), "JournalOperations_12.xml");
    EXPECT_EQ(d.Racine().Element("JOURNAUXPRECEDENTS").Attribut("INDICEMAX"), "60");
    EXPECT_FALSE(fs::exists(Dossier / "JournalOperations_11.xml"));
    EXPECT_TRUE(fs::exists(Dossier / "JournalOperations_12.xml"));

    // Computed at opening, written with the next event.
    Ecrire({"JournalOperations_3.xml", "JournalOperations_12.xml"}, nullptr, 0);
    Ouvrir()->AjouterEvenement({"HIST"}, 0, "x");
    EXPECT_EQ(Courant().Racine().Element("JOURNAUXPRECEDENTS").Attribut("INDICEMAX"), "12");
}

TEST_F(JournalOperations, Requetes) {
    auto j = Ouvrir();
    j->AjouterEvenement({"HIST"}, 0, "h");
    j->AjouterEvenement({"BASE", "HIST"}, 2, "bh");
    j->AjouterEvenement({"BASE"}, 2, "b");
    auto messages = [&](std::vector<std::string> ACategories, int AIndice) {
        std::vector<std::string> r;
        auto d = j->InterrogerJournal(ACategories, AIndice);
        if (!d)
            return std::vector<std::string>{"<rien>"};
        r.push_back(d->Racine().Element("JOURNALPRECEDENT").Texte() + "/" + d->Racine().Element("JOURNALSUIVANT").Texte());
        for (const auto& m : Messages(*d))
            r.push_back(m);
        return r;
    };
    EXPECT_EQ(messages({}, 0), (std::vector<std::string>{"false/false", "h", "bh", "b"}));
    EXPECT_EQ(messages({"H/I.S\"T"}, 0), (std::vector<std::string>{"false/false", "h", "bh"}));
    EXPECT_EQ(messages({"HIST", "BASE"}, 0), (std::vector<std::string>{"false/false", "h", "bh", "b"}));
    EXPECT_EQ(messages({}, 1), (std::vector<std::string>{"<rien>"}));
    EXPECT_EQ(j->GetJournalXml({}, 1), "");
    EXPECT_EQ(j->GetJournalXml({"BASE"}, 0).rfind("<ROOT><JOURNALPRECEDENT>false</JOURNALPRECEDENT>", 0), 0u)
        << j->GetJournalXml({"BASE"}, 0);
}

TEST_F(JournalOperations, AncienJournalConsulte) {
    Ecrire({}, "0", 999);
    auto j = Ouvrir();
    j->AjouterEvenement({"HIST"}, 0, "x");
    auto d = j->InterrogerJournal({}, 1);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->Racine().Element("JOURNALPRECEDENT").Texte(), "true");
    EXPECT_EQ(d->Racine().Element("JOURNALSUIVANT").Texte(), "false");
    EXPECT_EQ(Messages(*d).size(), 500u);
    EXPECT_EQ(j->InterrogerJournal({}, 0)->Racine().Element("JOURNALSUIVANT").Texte(), "true");
    fs::remove(Dossier / "JournalOperations_1.xml");
    EXPECT_FALSE(j->InterrogerJournal({}, 1));
}

TEST_F(JournalOperations, FichierEtrangerRemplace) {
    std::ofstream(Dossier / "JournalOperations.xml") << "pas du XML";
    Ouvrir();
    const TDocumentXml d = Courant();
    EXPECT_EQ(d.Racine().Nom(), "ROOT");
    EXPECT_TRUE(d.Racine().Element("EVENTS"));
}
