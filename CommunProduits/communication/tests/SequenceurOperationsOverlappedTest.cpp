#include "CommunProduits/communication/SequenceurOperationsOverlapped.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <thread>
#include <vector>

using namespace qv;

namespace {

struct TJournal {
    std::vector<std::string> Lignes;
    int Liberees = 0;
};

class TOperationTest : public TParamOperationOverlapped {
public:
    TOperationTest(TJournal& AJournal, std::string ANom, std::function<void()> ASuite = nullptr)
        : FJournal(AJournal), FNom(std::move(ANom)), FSuite(std::move(ASuite)) {}
    ~TOperationTest() override { ++FJournal.Liberees; }
    void OperationTerminee(uint32_t ACode, uint32_t ANbOctets) override {
        FJournal.Lignes.push_back(FNom + " " + std::to_string(ACode) + " " + std::to_string(ANbOctets));
        if (FSuite)
            FSuite();
    }

private:
    TJournal& FJournal;
    std::string FNom;
    std::function<void()> FSuite;
};

class TSequenceurTest : public TSequenceurOperationsOverlapped {
public:
    std::vector<plateforme::TOverlapped*> Inattendus;

protected:
    void SignalementInattendu(plateforme::TOverlapped* APtr, uint32_t, uint32_t) override { Inattendus.push_back(APtr); }
};

TOperationTest* Demarrer(TSequenceurOperationsOverlapped& ASeq, TJournal& AJournal, const std::string& ANom,
                         uint32_t ACodeDebut, std::function<void()> ASuite = nullptr) {
    auto* op = new TOperationTest(AJournal, ANom, std::move(ASuite));
    ASeq.AjouterParamOperation(op);
    op->CodeDebut = ACodeDebut;
    return op;
}

} // namespace

TEST(SequenceurOperationsOverlapped, CompletionsParPaquetParEchecAuDebutEtAnnulation) {
    TJournal j;
    TSequenceurTest seq;
    TOperationTest* enCours = Demarrer(seq, j, "enCours", cCodeOperationEnCours);
    TOperationTest* echec = Demarrer(seq, j, "echec", 1229); // failed at start: no packet will come
    TOperationTest* immediat = Demarrer(seq, j, "immediat", 0);
    TOperationTest* annule = Demarrer(seq, j, "annule", cCodeOperationEnCours);
    annule->OperationAnnulee = true;
    // Finished at start, its packet still comes and gives the byte count.
    seq.PortTerminaison().Poster(0, 42, immediat->PtrOverlapped());
    seq.PortTerminaison().Poster(995, 0, annule->PtrOverlapped());
    plateforme::TOverlapped etranger;
    seq.PortTerminaison().Poster(0, 0, &etranger);
    std::thread t([&] { seq.PortTerminaison().Poster(38, 7, enCours->PtrOverlapped()); });
    seq.Boucler();
    t.join();
    EXPECT_EQ(seq.NbOperationsEnCours(), 0u);
    EXPECT_EQ(j.Liberees, 4);
    std::sort(j.Lignes.begin(), j.Lignes.end());
    EXPECT_EQ(j.Lignes, (std::vector<std::string>{"echec 1229 0", "enCours 38 7", "immediat 0 42"}));
    (void)echec;
    // The foreign packet was either read before the loop ended or is left in the port.
    EXPECT_LE(seq.Inattendus.size(), 1u);
}

TEST(SequenceurOperationsOverlapped, CommandesEtGestionnaireQuiRelanceGardentLaBoucle) {
    TJournal j;
    TSequenceurTest seq;
    seq.SetParamCommandes(new TOperationTest(j, "commande"));
    TOperationTest* premiere = nullptr;
    premiere = Demarrer(seq, j, "premiere", cCodeOperationEnCours, [&] {
        // The handler starts another operation: the loop goes on until that one completes.
        TOperationTest* seconde = Demarrer(seq, j, "seconde", cCodeOperationEnCours);
        seq.SignalerParamOperation(seconde);
    });
    seq.SignalerCommandes();
    seq.SignalerCommandes();
    seq.SignalerPtrOverlapped(premiere->PtrOverlapped());
    seq.Boucler();
    EXPECT_EQ(j.Lignes, (std::vector<std::string>{"commande 0 0", "commande 0 0", "premiere 0 0", "seconde 0 0"}));
    EXPECT_EQ(j.Liberees, 2); // the command operation stays
    ASSERT_NE(seq.ParamCommandes(), nullptr);
    seq.DetruireParamCommandes();
    EXPECT_EQ(j.Liberees, 3);
    EXPECT_EQ(seq.ParamCommandes(), nullptr);
}

TEST(SequenceurOperationsOverlapped, AttenteMaxAppelleLaCommandeAvecLeDelai) {
    TJournal j;
    TSequenceurTest seq;
    seq.SetAttenteMax(10);
    TOperationTest* op = Demarrer(seq, j, "op", cCodeOperationEnCours);
    int tours = 0;
    struct TCommande : TParamOperationOverlapped {
        std::function<void(uint32_t)> F;
        void OperationTerminee(uint32_t c, uint32_t) override { F(c); }
    };
    auto* commande = new TCommande;
    commande->F = [&](uint32_t code) {
        EXPECT_EQ(code, cCodeDelaiEcoule);
        if (++tours == 3)
            seq.SignalerParamOperation(op);
    };
    seq.SetParamCommandes(commande);
    seq.Boucler();
    EXPECT_EQ(tours, 3);
    EXPECT_EQ(j.Lignes, (std::vector<std::string>{"op 0 0"}));
}

TEST(SequenceurOperationsOverlapped, ExceptionDuGestionnaireLibereLOperationEtSortDeLaBoucle) {
    TJournal j;
    TSequenceurTest seq;
    TOperationTest* op = Demarrer(seq, j, "op", cCodeOperationEnCours, [] { throw Exception("panne"); });
    seq.SignalerParamOperation(op);
    EXPECT_THROW(seq.Boucler(), Exception);
    EXPECT_EQ(j.Liberees, 1);
    EXPECT_EQ(seq.NbOperationsEnCours(), 0u);
}

TEST(SequenceurOperationsOverlapped, PortFermeSousLaBoucleLeve) {
    TJournal j;
    TSequenceurTest seq;
    TOperationTest* op = Demarrer(seq, j, "op", cCodeOperationEnCours);
    std::thread t([&] { seq.PortTerminaison().Fermer(); });
    try {
        seq.Boucler();
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_NE(std::string(e.what()).find("GetQueuedCompletionStatus"), std::string::npos) << e.what();
    }
    t.join();
    seq.EnleverParamOperation(op);
    delete op;
    EXPECT_THROW(seq.AttacherAPortTerminaison([](const plateforme::TPortTerminaison&) { return 6u; }), Exception);
}
