// The server's state machine stepped by hand: it waits for the data server, then for the base,
// publishes once the base is there when automatic publication is on, and falls back when the link
// or the base goes.
#include "Halvane/application/MachineEtatsServeurHalvane.h"

#include "web-server/project/tests/ServeurPublicationEssai.h"

#include <gtest/gtest.h>

using namespace qv;
using namespace qv::essai;

namespace {

class TPublicationEssai : public TImplemente<TObjetInterfacable, IGestionPublicationServeurHttpEspaces> {
public:
    void Publier(bool AAutomatique) override {
        ++Publications;
        EXPECT_TRUE(AAutomatique);
        if (!Erreur.empty())
            throw Exception(Erreur);
        Publie = true;
    }
    void Arreter(uint8_t) override { Publie = false; }
    void SetPublie(bool A) override { Publie = A; }
    bool GetPublie() override { return Publie; }
    void SetPublicationAutomatique(bool A) override { Automatique = A; }
    bool GetPublicationAutomatique() override { return Automatique; }
    bool Publie = false;
    bool Automatique = true;
    int Publications = 0;
    std::string Erreur;
};

class MachineEtats : public ::testing::Test {
protected:
    std::unique_ptr<TMachineEtatsServeurHalvane> Creer_() {
        return std::make_unique<TMachineEtatsServeurHalvane>(
            TRef<IGestionPublicationServeurHttpEspaces>(Publication.Get()), TRef<ICustomJournal>(Journal.Get()),
            TypeParametresConnexionServeur{"127.0.0.1", 21201, 500},
            TMachineEtatsServeurHalvane::TLiens{[this] { return Lien; }, [this] { return Base; }});
    }
    TRef<TPublicationEssai> Publication = Creer<TPublicationEssai>();
    TRef<TJournalMemoire> Journal = Creer<TJournalMemoire>("Application");
    bool Lien = false;
    bool Base = false;
};

} // namespace

TEST_F(MachineEtats, SansServeurDeDonneesElleRessaie) {
    auto m = Creer_();
    EXPECT_EQ(m->Etat(), esh_Arrete);
    m->Demarrer();
    // The automatic publication is asked once at start, and says why it cannot be.
    Publication->Erreur = "Le Serveur HTTP n'est pas connecté au Serveur.";
    m->Pas();
    m->Pas();
    EXPECT_EQ(m->Etat(), esh_AttenteServeurDonnees);
    EXPECT_EQ(m->NombreTentatives(), 3u);
    EXPECT_EQ(Publication->Publications, 1);
    EXPECT_TRUE(Journal->Contient("Serveur de données 127.0.0.1:21201 injoignable, nouvel essai dans 500 ms"));
    m->Arreter();
    EXPECT_EQ(m->Etat(), esh_Arrete);
    m->Pas();
    EXPECT_EQ(m->NombreTentatives(), 3u);
}

TEST_F(MachineEtats, Transitions) {
    struct Etape {
        bool Lien, Base, Automatique;
        const char* Erreur;
        TypeEtatServeurHalvane Attendu;
        int Publications; // asked in total since the start
    };
    const Etape etapes[] = {
        {false, false, true, "", esh_AttenteServeurDonnees, 1},
        {true, false, true, "", esh_AttenteBase, 1},
        {true, true, true, "refus", esh_BaseChargee, 2}, // a refused publication stays loaded
        {true, true, true, "", esh_Publie, 3},
        {true, true, true, "", esh_Publie, 3}, // published: not asked again
        {true, false, true, "", esh_AttenteBase, 3},
        {true, true, false, "", esh_BaseChargee, 3}, // automatic publication off
        {false, true, false, "", esh_AttenteServeurDonnees, 3},
    };
    auto m = Creer_();
    Publication->Erreur = "sans base";
    m->Demarrer();
    int n = 0;
    for (const Etape& e : etapes) {
        SCOPED_TRACE(++n);
        Lien = e.Lien;
        Base = e.Base;
        Publication->Automatique = e.Automatique;
        Publication->Erreur = e.Erreur;
        m->Pas();
        EXPECT_EQ(m->Etat(), e.Attendu) << NomEtatServeurHalvane(m->Etat());
        EXPECT_EQ(Publication->Publications, e.Publications);
    }
    EXPECT_TRUE(Journal->Contient("Publication automatique impossible : refus"));
    EXPECT_TRUE(Journal->Contient("Passage de esh_BaseChargee à esh_Publie"));
}

TEST_F(MachineEtats, UnArretDeLAdministrateurRamèneALaBaseChargee) {
    auto m = Creer_();
    Lien = Base = true;
    m->Demarrer();
    EXPECT_EQ(m->Etat(), esh_Publie);
    Publication->Arreter(0);
    Publication->Automatique = false;
    m->Pas();
    EXPECT_EQ(m->Etat(), esh_BaseChargee);
}
