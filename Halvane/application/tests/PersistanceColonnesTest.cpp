#include "Halvane/application/PersistanceColonnes.h"

#include "CommunProduits/base/Flux.h"

#include <gtest/gtest.h>

using namespace qv;

namespace {

TRef<TImplPersistanceColonnes> Nouvelle() { return Creer<TImplPersistanceColonnes>(); }

} // namespace

TEST(PersistanceColonnes, VideEtTailles) {
    auto p = Nouvelle();
    EXPECT_TRUE(p->EstVide());
    p->SetCumul(0);
    EXPECT_FALSE(p->EstVide());

    int32_t t = -5;
    p->SetTailleEnPX("A", 100);
    EXPECT_FALSE(p->GetTailleEnPX("A", t, 144)); // no recorded resolution
    EXPECT_EQ(t, 0);
    p->SetDPIMemorise(96);
    EXPECT_TRUE(p->GetTailleEnPX("A", t, 144));
    EXPECT_EQ(t, 150);
    EXPECT_FALSE(p->GetTailleEnPX("A", t, 0));
    EXPECT_EQ(t, 0);
    EXPECT_EQ(p->ConvertirTaille(-10, 3, 2), -15);
    EXPECT_EQ(p->ConvertirTaille(7, 1, 2), 3); // truncated

    EXPECT_FALSE(p->GetTailleEnMM("A", t));
    p->SetTailleEnMM("A", 25);
    EXPECT_TRUE(p->GetTailleEnMM("A", t));
    EXPECT_EQ(t, 25);
    p->SupprimerTailles("A");
    EXPECT_FALSE(p->GetTailleEnMM("A", t));
    EXPECT_FALSE(p->GetTailleEnPX("A", t, 96));
    EXPECT_TRUE(p->ColonneExiste("A"));
}

TEST(PersistanceColonnes, VisibiliteEtDrapeaux) {
    auto p = Nouvelle();
    bool v = true;
    EXPECT_FALSE(p->GetVisible("A", v));
    EXPECT_TRUE(v); // left as it was
    EXPECT_FALSE(p->LireVisible("A", v));
    EXPECT_FALSE(v);
    p->SetVisible("B", true);
    p->SetVisible("A", false);
    p->SetVisible("C", true);
    p->SetDisponible("A", true);
    p->SetEditable("A", false);
    bool d = false, e = true;
    EXPECT_TRUE(p->GetDisponible("A", d));
    EXPECT_TRUE(p->GetEditable("A", e));
    EXPECT_TRUE(d);
    EXPECT_FALSE(e);
    EXPECT_EQ(p->ListeColonnesVisibles(), (std::vector<std::string>{"B", "C"}));
    int32_t n, c;
    EXPECT_FALSE(p->GetNiveaux(n, c));
    p->SetNiveaux(3, 2);
    EXPECT_TRUE(p->GetNiveaux(n, c));
    EXPECT_EQ(n * 10 + c, 32);
}

TEST(PersistanceColonnes, UnNiveauDeTriParColonne) {
    auto p = Nouvelle();
    p->SetTri("A", true, 1, true, 2);
    p->SetTri("B", true, 1, true, 1);
    int32_t niveau = 0, sens = 0;
    bool avecSens = false;
    EXPECT_FALSE(p->GetTri("A", niveau, avecSens, sens));
    EXPECT_FALSE(p->Proprietes().ProprieteExiste("Colonne_A.SensTri"));
    EXPECT_TRUE(p->GetTri("B", niveau, avecSens, sens));
    EXPECT_EQ(niveau, 1);
    EXPECT_TRUE(avecSens);
    EXPECT_EQ(sens, 1);
    EXPECT_EQ(p->GetColonneDeNiveauTri(1), "B");
    EXPECT_EQ(p->GetColonneDeNiveauTri(2), "");
    bool s = false;
    EXPECT_FALSE(p->GetSensTriDeNiveau(2, s));
    EXPECT_TRUE(s);

    // A direction of 0 is stored and read as none given.
    p->SetTri("C", true, 2, true, 0);
    sens = 42;
    EXPECT_TRUE(p->GetTri("C", niveau, avecSens, sens));
    EXPECT_FALSE(avecSens);
    EXPECT_EQ(sens, 42);
    EXPECT_TRUE(p->Proprietes().ProprieteExiste("Colonne_C.SensTri"));
    EXPECT_TRUE(p->GetSensTriDeNiveau(2, s));
    EXPECT_FALSE(s);

    p->SetTri("B", false, 0, false, 0);
    EXPECT_FALSE(p->GetTri("B", niveau, avecSens, sens));
    EXPECT_TRUE(p->ColonneExiste("B"));
}

TEST(PersistanceColonnes, OrdreDesColonnesEtSuppression) {
    auto p = Nouvelle();
    p->SetRang("X", 2);
    p->SetVisible("Y", true);
    p->SetRang("Z", 0);
    p->SetRang("W", 1);
    EXPECT_EQ(p->ListeColonnesParRang(), (std::vector<std::string>{"W", "Y", "Z", "X"}));
    p->SupprimerColonnes({"X", "Y"});
    EXPECT_FALSE(p->ColonneExiste("X"));
    EXPECT_EQ(p->ListeColonnesParRang(), (std::vector<std::string>{"W", "Z"}));
    EXPECT_TRUE(p->ListeColonnesVisibles().empty());
}

TEST(PersistanceColonnes, PersonnalisationSauveeEtRelue) {
    TRef<TPersonnalisationUtilisateur> pu = Creer<TInstanciateurPUSerialisationColonnes>()->Creer("ZKListeEleves");
    auto* colonnes = dynamic_cast<TPUSerialisationColonnes*>(pu.Get());
    ASSERT_NE(colonnes, nullptr);
    EXPECT_EQ(pu->Nom(), "ZKListeEleves");
    colonnes->Persistance()->SetRang("Nom", 3);
    colonnes->Persistance()->SetTri("Nom", true, 1, true, -1);
    TFluxMemoire flux;
    pu->Ecrire(flux);

    TRef<TPUSerialisationColonnes> relue = Creer<TPUSerialisationColonnes>("ZKListeEleves");
    flux.SetPosition(0);
    relue->Lire(flux);
    int32_t rang = 0, niveau = 0, sens = 0;
    bool avecSens = false;
    EXPECT_TRUE(relue->Persistance()->GetRang("Nom", rang));
    EXPECT_EQ(rang, 3);
    EXPECT_TRUE(relue->Persistance()->GetTri("Nom", niveau, avecSens, sens));
    EXPECT_EQ(sens, -1);
    relue->Reinitialiser();
    EXPECT_TRUE(relue->Persistance()->EstVide());
}
