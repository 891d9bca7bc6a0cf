#include "web-server/core/ProcessusExternes.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace qv {
namespace {

std::string FichierTemporaire() {
    char modele[] = "/tmp/qv-processus-XXXXXX";
    const int fd = ::mkstemp(modele);
    EXPECT_GE(fd, 0);
    ::close(fd);
    return modele;
}

std::string LireFichier(const std::string& AChemin) {
    std::ifstream f(AChemin, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// A wait that looks at its condition until it is met, reporting a stop request from the Nth look.
class TAttenteEssai : public TImplementeAttente<TObjetInterfacable> {
public:
    explicit TAttenteEssai(int AArretAuTour) : FArretAuTour(AArretAuTour) {}
    void Reveiller() override {}
    void ActiverReveilSurInactiviteLongue() override {}
    void DesactiverReveilSurInactiviteLongue() override {}
    void Attendre(IConditionFinDAttente* ACondition, int64_t ADelaiMaxAvantVerif) override {
        DelaiVu = ADelaiMaxAvantVerif;
        for (int tour = 1; !ACondition->EstAtteinte(FArretAuTour > 0 && tour >= FArretAuTour, false); ++tour)
            ::usleep(2000);
    }
    bool EstEnAttente() override { return false; }
    void* DesactiverFenetres() override { return nullptr; }
    void ReactiverFenetres(void*) override {}
    int64_t DelaiVu = 0;

private:
    int FArretAuTour;
};

TEST(ProcessusExternes, ProgrammeAttenduAvecCodeEtSortie) {
    const std::string sortie = FichierTemporaire();
    // Arguments with blanks, quotes and shell characters arrive unchanged, one per argument.
    const std::vector<std::string> args = {"-c", "printf '[%s]' \"$@\"; exit 7", "nom", "a b",
                                           "\"guillemets\"", "l'apostrophe", "$(id); *"};
    for (bool avecAttente : {false, true}) {
        SCOPED_TRACE(avecAttente);
        TRef<TAttenteEssai> attente = Creer<TAttenteEssai>(0);
        uint32_t code = 99;
        EXPECT_TRUE(LancerProgrammeEtAttendre("/bin/sh", args, true, code, avecAttente ? attente.Get() : nullptr,
                                              60000, sortie));
        EXPECT_EQ(code, 7u);
        EXPECT_EQ(LireFichier(sortie), "[a b][\"guillemets\"][l'apostrophe][$(id); *]");
        if (avecAttente) {
            EXPECT_EQ(attente->DelaiVu, 1000);
        }
    }
    ::unlink(sortie.c_str());
}

TEST(ProcessusExternes, DelaiDepasseTermineLeProgramme) {
    for (bool avecAttente : {false, true}) {
        SCOPED_TRACE(avecAttente);
        TRef<TAttenteEssai> attente = Creer<TAttenteEssai>(0);
        uint32_t code = 0;
        const int64_t debut = LireCompteurMillisecondes();
        EXPECT_FALSE(LancerProgrammeEtAttendre("/bin/sleep", {"600"}, true, code,
                                               avecAttente ? attente.Get() : nullptr, 50));
        EXPECT_EQ(code, CCodeSortieDelaiDepasse);
        EXPECT_LT(LireCompteurMillisecondes() - debut, 300000); // ended, not waited for
    }
}

TEST(ProcessusExternes, AttenteInterrompueTermineEtDeclencheLArret) {
    TRef<TAttenteEssai> attente = Creer<TAttenteEssai>(2);
    uint32_t code = 5;
    try {
        LancerProgrammeEtAttendre("/bin/sleep", {"600"}, true, code, attente.Get(), 0);
        FAIL() << "no stop exception";
    } catch (const EAbort& e) {
        EXPECT_EQ(e.Message(), SArretApplicationEnCours);
    }
}

int64_t GCompteurEssai = 0;
int64_t LireCompteurEssai() { return GCompteurEssai; }

TEST(ProcessusExternes, ConditionFinProcessus) {
    // Interrupted: ended, exit code 0, cancelled flag in the third byte of the result.
    TRef<TDetenteurProcessus> p = Creer<TDetenteurProcessus>();
    ASSERT_TRUE(LancerProgramme("/bin/sleep", {"600"}, true, p.Get()));
    TRef<TConditionAttenteFinProcessus> c = Creer<TConditionAttenteFinProcessus>(p.Get(), 0);
    EXPECT_FALSE(c->EstAtteinte(false, false));
    EXPECT_TRUE(c->EstAtteinte(true, false));
    EXPECT_TRUE(p->Termine);
    EXPECT_EQ(c->Resultat(), uint64_t{1} << 40);
    EXPECT_TRUE(c->EstAtteinte(false, false)); // stays met

    // Deadline on the injected counter: met only once strictly past it.
    GCompteurEssai = 1000;
    TRef<TDetenteurProcessus> q = Creer<TDetenteurProcessus>();
    ASSERT_TRUE(LancerProgramme("/bin/sleep", {"600"}, true, q.Get()));
    TRef<TConditionAttenteFinProcessus> d = Creer<TConditionAttenteFinProcessus>(q.Get(), 500, LireCompteurEssai);
    GCompteurEssai = 1500;
    EXPECT_FALSE(d->EstAtteinte(false, false));
    GCompteurEssai = 1501;
    EXPECT_TRUE(d->EstAtteinte(false, false));
    EXPECT_TRUE(q->Termine);
    EXPECT_EQ(d->Resultat(), (uint64_t{1} << 32) | CCodeSortieDelaiDepasse);
}

TEST(ProcessusExternes, ProgrammeLibereNeRestePasZombie) {
    // Whether the child ends before or after its holder is freed, it is reaped: its /proc entry goes.
    TRef<TDetenteurProcessus> p = Creer<TDetenteurProcessus>();
    ASSERT_TRUE(LancerProgramme("/bin/true", {}, true, p.Get()));
    const std::string entree = "/proc/" + std::to_string(p->Identifiant);
    p = nullptr;
    const int64_t echeance = LireCompteurMillisecondes() + 60000;
    while (::access(entree.c_str(), F_OK) == 0 && LireCompteurMillisecondes() < echeance)
        ::usleep(1000);
    EXPECT_NE(::access(entree.c_str(), F_OK), 0) << entree;
}

TEST(ProcessusExternes, EchecDeLancement) {
    EXPECT_FALSE(LancerProgramme("/nonexistent/programme", {}, false));
    try {
        LancerProgramme("/nonexistent/programme", {}, true);
        FAIL() << "no exception";
    } catch (const EOSError& e) {
        EXPECT_EQ(e.Message(), std::string("Impossible de lancer /nonexistent/programme (2 - ") +
                                   std::strerror(ENOENT) + ").");
    }
    uint32_t code = 3;
    EXPECT_FALSE(LancerProgrammeEtAttendre("relatif", {}, false, code, nullptr, 0));
    EXPECT_EQ(code, 0u);
}

} // namespace
} // namespace qv
