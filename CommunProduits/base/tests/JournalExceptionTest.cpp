#include "CommunProduits/base/JournalException.h"
#include "CommunProduits/base/DictionnaireExtensions.h"
#include "CommunProduits/base/Resultat.h"
#include "platform/systeme/tests/DossierTemporaireEssai.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

using namespace qv;
using qv::essai::LireFichier;
using qv::essai::TDossierTemporaire;
namespace fs = std::filesystem;

namespace {

std::string NomProgramme() {
    char buf[4096];
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf);
    std::string c(buf, n > 0 ? static_cast<size_t>(n) : 0);
    return c.substr(c.rfind('/') + 1);
}

// 9 March 2026 14:05:07.042 at +01:00, then moved by the tests.
struct Horloge {
    TypeInstantJournal Courant{1773061507042, 3600};
    THorlogeJournal Fonction() {
        return [this] { return Courant; };
    }
};

QV_DECLARER_EXCEPTION(EAbortDerivee, EAbort);

TEST(JournalException, LigneDUneExceptionLevee) {
    TDossierTemporaire d;
    Horloge h;
    auto j = Creer<TJournalException>(d.Chemin(), h.Fonction());
    try {
        throw EConvertError("valeur \"x\" incorrecte");
    } catch (const std::exception& e) {
        j->JournaliserException(e, "Requete");
    }
    std::string texte = LireFichier(d / "JournalExceptions/2026-03.log");
    std::smatch m;
    ASSERT_TRUE(
        std::regex_match(texte, m,
                         std::regex(R"(09/03/2026 14:05:07:042 : \[Requete\]\[EConvertError\]\[(.*)\+)"
                                    R"(([1-9A-F][0-9A-F]*)\] valeur "x" incorrecte\r\n)")))
        << texte;
    EXPECT_EQ(m[1].str(), NomProgramme());
}

TEST(JournalException, ClassesLieuxEtMessages) {
    TDossierTemporaire d;
    Horloge h;
    auto j = Creer<TJournalException>(d.Chemin() + "/", h.Fonction());
    std::runtime_error nonLevee("jamais levée");
    j->JournaliserException(nonLevee, "C1");
    j->JournaliserMessage("C2", "message libre");
    j->JournaliserException(EAbort("silence"), "C3");
    j->JournaliserException(EAbortDerivee("silence"), "C4");
    j->JournaliserException(ERangeError("ligne\r\n09/03/2026 14:05:07:042 : [faux] x"), "C5");
    EXPECT_EQ(LireFichier(d / "JournalExceptions/2026-03.log"),
              "09/03/2026 14:05:07:042 : [C1][std::runtime_error][0000000000000000] jamais levée\r\n"
              "09/03/2026 14:05:07:042 : [C2] message libre\r\n"
              "09/03/2026 14:05:07:042 : [C5][ERangeError][0000000000000000] ligne\\r\\n09/03/2026 "
              "14:05:07:042 : [faux] x\r\n");
}

TEST(JournalException, MessageDuResultatPorte) {
    TRef<IResultat> avecDetails = Creer<TErreur>("Suppression impossible");
    avecDetails->AjouterResultat(Creer<TErreur>("Article utilisé"));
    avecDetails->AjouterResultat(Creer<TErreur>("Droits insuffisants"));
    struct {
        TRef<IResultat> Resultat;
        const char* Message;
    } cas[] = {
        {avecDetails, "Suppression impossible (Détail : Article utilisé - Droits insuffisants)"},
        {Creer<TErreur>("Sans détail"), "Sans détail"},
        {nullptr, "message transmis"},
    };
    for (auto& c : cas) {
        EResultat e(c.Resultat);
        if (!c.Resultat)
            e.SetMessage("message transmis");
        EXPECT_EQ(MessageJournalException(e), c.Message);
    }
    EXPECT_EQ(MessageJournalException(std::logic_error("standard")), "standard");
}

TEST(JournalException, FichiersMensuelsEtPurgeA5Mo) {
    TDossierTemporaire d;
    Horloge h;
    fs::create_directories(d / "JournalExceptions");
    for (auto& [nom, taille] : std::vector<std::pair<std::string, uintmax_t>>{{"2026-01.log", 4u << 20},
                                                                              {"2026-02.log", 1u << 20}}) {
        std::ofstream(d / ("JournalExceptions/" + nom)).close();
        fs::resize_file(d / ("JournalExceptions/" + nom), taille);
    }
    auto j = Creer<TJournalException>(d.Chemin(), h.Fonction());
    j->JournaliserMessage("mars", "1");
    // 4 + 1 MiB: not above the cap.
    EXPECT_TRUE(fs::exists(d / "JournalExceptions/2026-01.log"));
    fs::resize_file(d / "JournalExceptions/2026-03.log", 1u << 20);
    h.Courant.UtcMillisecondes += int64_t{31} * 86400000; // 9 April
    j->JournaliserMessage("avril", "2");
    EXPECT_FALSE(fs::exists(d / "JournalExceptions/2026-01.log"));
    EXPECT_TRUE(fs::exists(d / "JournalExceptions/2026-02.log"));
    EXPECT_EQ(LireFichier(d / "JournalExceptions/2026-04.log"), "09/04/2026 14:05:07:042 : [avril] 2\r\n");
}

TEST(JournalException, AdresseDeCode) {
    EXPECT_EQ(TexteAdresseCode(0), "0000000000000000");
    EXPECT_EQ(TexteAdresseCode(0x10), "0000000000000010");
    std::string t = TexteAdresseCode(reinterpret_cast<uintptr_t>(&NomProgramme));
    EXPECT_TRUE(std::regex_match(t, std::regex(NomProgramme() + R"(\+[1-9A-F][0-9A-F]*)"))) << t;
}

TEST(JournalException, RoutinesGlobales) {
    TDossierTemporaire d;
    Horloge h;
    // Without a registered journal: nothing, and no exception.
    JournaliserMessageGlobal("sans", "journal");
    JournaliserExceptionGlobale(EConvertError("x"), "sans");

    auto j = Creer<TJournalException>(d.Chemin(), h.Fonction());
    TSingletonDictionnaireExtensions::AjouterExtension(IJournalException::IID,
                                                       static_cast<IJournalException*>(j.Get()));
    JournaliserMessageGlobal("global", "message");
    JournaliserExceptionGlobale(EAbort("rien"), "global");
    JournaliserExceptionGlobale(EConvertError("x"), "global");
    TSingletonDictionnaireExtensions::SupprimerExtension(IJournalException::IID);
    JournaliserMessageGlobal("après", "rien");
    EXPECT_EQ(LireFichier(d / "JournalExceptions/2026-03.log"),
              "09/03/2026 14:05:07:042 : [global] message\r\n"
              "09/03/2026 14:05:07:042 : [global][EConvertError][0000000000000000] x\r\n");
}

} // namespace
