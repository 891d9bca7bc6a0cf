// The base cache as the application runs it: written after a load, read back at the next
// connection, kept in memory while the connection is re-established, ignored when damaged.
#include "web-server/sessions/GestionCacheZezBase.h"

#include "CommunProduits/data/FormatBase.h"
#include "CommunProduits/data/tests/FichierZezBaseEssai.h"
#include "web-server/sessions/tests/CacheZezBaseEssai.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace qv;
using namespace qv::essai_cache;

namespace {

class GestionCacheZezBase : public ::testing::Test {
protected:
    void SetUp() override {
        SetExecuteurCommandesZez(&essai_fichier_zez::ExecuterCommandeEssai);
        for (int i = 1; i <= 300; ++i)
            Ensemble.CreerGroupe("Groupe " + std::to_string(10000 + i));
        Ensemble.Fichier().SetNomFichier(Dossier.Nom("Horaires.zz"), true);
        ASSERT_FALSE(Ensemble.Fichier().Creer(GOF_LectureEcriture));
        std::filesystem::create_directories(Dossier.Nom("donnees"));
        TypeCreationGestionCacheZezBase c;
        c.DossierDonnees = Dossier.Nom("donnees");
        c.ClassesFormateurs = Creer<TListeZezFormatterClassZK>(essai_fichier_zez::SourceCles());
        c.Extension = ".zz";
        c.FournisseurChiffreur = Fournisseur;
        c.Numero = 0x2B;
        c.CacheDesactive = [this] { return Desactive; };
        c.Progression = [this](const std::string& ALibelle, const std::function<void()>& AEcriture) {
            Libelles.push_back(ALibelle);
            AEcriture();
        };
        Cache = Creer<TGestionCacheZezBase>(std::move(c));
    }
    void TearDown() override { SetExecuteurCommandesZez(nullptr); }
    void Charge() { Ensemble.Base->DeclencherEvenement(evt_ChargementBaseChange); }
    std::string Fichier() { return Cache->GetNomFichierCache(*Ensemble.Base); }

    essai_fichier_zez::TDossierEssai Dossier;
    essai_fichier_zez::TEnsembleFichier Ensemble;
    TRef<TFournisseurEssai> Fournisseur = Creer<TFournisseurEssai>();
    TRef<TGestionCacheZezBase> Cache;
    bool Desactive = false;
    std::vector<std::string> Libelles;
};

TEST_F(GestionCacheZezBase, WrittenAfterALoadAndReusedAtTheNextConnection) {
    EXPECT_EQ(Fichier(), Dossier.Nom("donnees") + "/Cache/Horaires_2B.cnb");
    TypeCacheZezBaseCharge charge;
    EXPECT_FALSE(Cache->ChargerCache("Horaires", charge));
    // Nothing is written before the cache is prepared for the base.
    Charge();
    EXPECT_FALSE(std::filesystem::exists(Fichier()));
    Cache->PreparerCache(*Ensemble.Base);
    Charge();
    ASSERT_TRUE(std::filesystem::exists(Fichier()));
    EXPECT_EQ(Libelles, std::vector<std::string>{"Ecriture du cache en cours"});
    ASSERT_TRUE(Cache->ChargerCache("Horaires", charge));
    ASSERT_TRUE(charge.Squelette);
    EXPECT_EQ(charge.Squelette->GetElementDeNom("GROUPES", 0).Nom(), "GROUPES");
    EXPECT_EQ(charge.Empreintes, TUtilitairesSqueletteZezFichier::SerialiserEmpreintes(*charge.Squelette));
    // A minimal stream that does not fit gives no full stream: the whole base is asked for.
    EXPECT_TRUE(Cache->ReconstituerFluxComplet(std::vector<uint8_t>{1, 2, 3}, charge).empty());

    // A damaged cache is refused, and written whole again at the next load.
    {
        std::fstream f(Fichier(), std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(40);
        f.write("\xFF\xFF\xFF\xFF", 4);
    }
    EXPECT_FALSE(Cache->ChargerCache("Horaires", charge));
    EXPECT_FALSE(charge.Squelette);
    Charge();
    EXPECT_TRUE(Cache->ChargerCache("Horaires", charge));
}

TEST_F(GestionCacheZezBase, NeitherWrittenNorReadWhenTurnedOffOrWithoutVersion) {
    Cache->PreparerCache(*Ensemble.Base);
    Ensemble.Base->SetVersion(TypeVersion{}, true);
    Charge();
    EXPECT_FALSE(std::filesystem::exists(Fichier()));
    Ensemble.Base->SetVersion({2024, 1, 0, 0}, true);
    Desactive = true;
    Charge();
    EXPECT_FALSE(std::filesystem::exists(Fichier()));
    Desactive = false;
    Charge();
    ASSERT_TRUE(std::filesystem::exists(Fichier()));
    Desactive = true;
    TypeCacheZezBaseCharge charge;
    EXPECT_FALSE(Cache->ChargerCache("Horaires", charge));
}

TEST_F(GestionCacheZezBase, KeptInMemoryWhileTheConnectionIsReestablished) {
    Cache->PreparerCache(*Ensemble.Base);
    TRef<TInfosRetablissementConnexion> infos = Creer<TInfosRetablissementConnexion>();
    TRef<TAbonneRCCacheZezBase> abonne = Creer<TAbonneRCCacheZezBase>(Cache);
    abonne->SurEntreeModeRetablissementConnexion(TRef<IInfosRetablissementConnexion>(infos.Get()), 60);
    TypeCacheZezBaseCharge charge;
    EXPECT_FALSE(Cache->ChargerCache("Horaires", charge));
    Charge();
    EXPECT_FALSE(std::filesystem::exists(Fichier()));
    const TFluxCacheZezBase* premier = infos->GetObjetsParClasse().Get_<TFluxCacheZezBase>(true);
    ASSERT_NE(premier, nullptr);
    const std::vector<uint8_t> flux = premier->GetFluxBase();
    // A second load while the mode lasts leaves the first copy in place.
    Ensemble.CreerGroupe("Groupe ajouté");
    Charge();
    EXPECT_EQ(infos->GetObjetsParClasse().Get_<TFluxCacheZezBase>(true), premier);
    EXPECT_EQ(premier->GetFluxBase(), flux);
    EXPECT_TRUE(Cache->ChargerCache("Horaires", charge));
    // Out of the mode the file serves again.
    abonne->SurSortieModeRetablissementConnexion(RSMRC_Connecte, TRef<IInfosRetablissementConnexion>(infos.Get()));
    EXPECT_FALSE(Cache->ChargerCache("Horaires", charge));
    Charge();
    EXPECT_TRUE(Cache->ChargerCache("Horaires", charge));
}

TEST_F(GestionCacheZezBase, DestroyedBaseForgetsTheCipher) {
    Cache->PreparerCache(*Ensemble.Base);
    EXPECT_TRUE(Cache->ChiffrementPrepare());
    Ensemble.Base->DeclencherEvenement(evt_DestructionBase);
    EXPECT_FALSE(Cache->ChiffrementPrepare());
    Charge();
    EXPECT_FALSE(std::filesystem::exists(Fichier()));
}

} // namespace
