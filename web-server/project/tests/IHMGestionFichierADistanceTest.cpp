#include "web-server/project/IHMGestionFichierADistance.h"

#include "CommunProduits/data/DefinitionsBlocs.h"

#include <gtest/gtest.h>

using namespace qv;

namespace {

// The administration program's side of the progress: notes what reaches it.
class TAffichageDistantEssai : public TImplemente<TObjetInterfacable, IFabriqueProgressionAsync> {
public:
    std::vector<std::string> Appels;
    void Instancier(const TGuid&, TQVPatienceOptions AOptions, const std::string& ACaption) override {
        Appels.push_back("Instancier " + ACaption + " " + std::to_string(AOptions.Valeur()));
    }
    void Liberer(const TGuid&) override { Appels.push_back("Liberer"); }
    void Afficher(const TGuid&) override { Appels.push_back("Afficher"); }
    void Masquer(const TGuid&) override { Appels.push_back("Masquer"); }
    void SetChangeTitre(const TGuid&, const std::string&) override {}
    void SetTexteInfo(const TGuid&, const std::string&) override {}
    void SetValeur(const TGuid&, int32_t) override {}
    void SetValeurMin(const TGuid&, int32_t) override {}
    void SetValeurMax(const TGuid&, int32_t) override {}
    void SetOptions(const TGuid&, TQVPatienceOptions) override {}
};

class TFabriqueSansIndicateur : public TImplemente<TObjetInterfacable, IFabriqueProgression> {
public:
    int Demandes = 0;
    TRef<IFabriqueProgressionAsync> GetFabriqueAsync() override { return nullptr; }
    TRef<IProgression> CreerProgression(TQVPatienceOptions, const std::string&) override {
        ++Demandes;
        return nullptr;
    }
};

TEST(IHMGestionFichierADistance, ProgressionMontreeChezLAdministrateur) {
    TRef<TAffichageDistantEssai> affichage = Creer<TAffichageDistantEssai>();
    TRef<TIHMGestionFichierADistance> ihm = Creer<TIHMGestionFichierADistance>(
        CreerFabriqueProgression(TRef<IFabriqueProgressionAsync>(affichage.Get())));
    TRef<IProgression> p = ihm->CreerProgression("Lecture de la base", {QVPOInfinie});
    ASSERT_TRUE(p);
    EXPECT_TRUE(p->EstAffiche());
    ASSERT_GE(affichage->Appels.size(), 2u);
    EXPECT_EQ(affichage->Appels[0], "Instancier Lecture de la base " + std::to_string(TQVPatienceOptions{QVPOInfinie}.Valeur()));
    EXPECT_EQ(affichage->Appels[1], "Afficher");
}

TEST(IHMGestionFichierADistance, SansFabriqueOuSansIndicateur) {
    TRef<TIHMGestionFichierADistance> sans = Creer<TIHMGestionFichierADistance>(nullptr);
    EXPECT_FALSE(sans->CreerProgression("x", {}));
    TRef<TFabriqueSansIndicateur> fabrique = Creer<TFabriqueSansIndicateur>();
    TRef<TIHMGestionFichierADistance> vide =
        Creer<TIHMGestionFichierADistance>(TRef<IFabriqueProgression>(fabrique.Get()));
    EXPECT_FALSE(vide->CreerProgression("x", {}));
    EXPECT_EQ(fabrique->Demandes, 1);
}

TEST(IHMGestionFichierADistance, ErreurRenvoyeeALAppelant) {
    TRef<TIHMGestionFichierADistance> ihm = Creer<TIHMGestionFichierADistance>(nullptr);
    TRef<IIHMGestionFichier> i(ihm.Get());
    try {
        i->AfficherErreur("x", "y");
        FAIL() << "AfficherErreur raises";
    } catch (const EExceptionGestionFichierADistance& e) {
        EXPECT_EQ(e.Message(), "x");
        EXPECT_EQ(e.Titre(), "y");
    }
    EXPECT_EQ(i->GetParentAffichage(), 0);
}

TEST(IHMGestionFichierADistance, ChoixDeFichierVide) {
    TRef<IIHMGestionFichier> i(Creer<TIHMGestionFichierADistance>(nullptr).Get());
    std::string f = "ancien";
    EXPECT_TRUE(i->ChoisirFichierALire(f));
    EXPECT_EQ(f, "");
    f = "ancien";
    EXPECT_TRUE(i->ChoisirFichierAEnregistrer(f));
    EXPECT_EQ(f, "");
}

} // namespace
