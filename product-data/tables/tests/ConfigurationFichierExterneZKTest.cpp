#include "product-data/tables/ConfigurationFichierExterneZK.h"

#include "CommunProduits/base/Chemins.h"
#include "CommunProduits/data/BaseXi.h"
#include "fuzz/GestionSansRsa.h"
#include "platform/systeme/tests/DossierTemporaireEssai.h"
#include "web-server/project/FichiersExternesStockage.h"

#include <gtest/gtest.h>

#include <map>

using namespace qv;

namespace {

class TDossierSpecialEssai : public TImplemente<TObjetInterfacable, IDossierSpecial> {
public:
    explicit TDossierSpecialEssai(std::string ADossier) : FDossier(std::move(ADossier)) {}
    std::string Dossier(uint8_t, TypeNiveauDossierSpecial ANiveau, uint8_t, const std::string&) override {
        return ANiveau == NDS_AppliVersionnee ? FDossier : "/ailleurs/";
    }
    std::string DossierApplication(const std::string&, uint8_t, TypeNiveauDossierSpecial, uint8_t,
                                   const std::string&) override {
        return {};
    }
    std::string DossierContexte(IContexteExecution*) override { return {}; }
    std::string DossierDonnees() override { return {}; }
    bool SetDossierDonnees(const std::string&) override { return false; }

private:
    std::string FDossier;
};

class TRepertoiresEssai : public TImplemente<TObjetInterfacable, IFournisseurRepertoiresConfigures> {
public:
    std::map<std::string, std::string> Repertoires;
    std::string RepertoireConfigure(const std::string& ACle) override {
        auto it = Repertoires.find(ACle);
        return it == Repertoires.end() ? std::string() : it->second;
    }
};

class TFournisseurEssai : public TImplemente<TObjetInterfacable, IFournisseurInformationsBase> {
public:
    explicit TFournisseurEssai(std::string AIdentifiant) : FIdentifiant(std::move(AIdentifiant)) {}
    bool GetDrapeauBase() override { return false; }
    std::string GetIdentifiantBase() override { return FIdentifiant; }

private:
    std::string FIdentifiant;
};

TRef<TConfigurationFichierExterneZK> Configuration(TypePaysDistribution APays = FRANCE,
                                                   TRef<TRepertoiresEssai> ARepertoires = {},
                                                   std::string AIdentifiant = "BASE-7") {
    return Creer<TConfigurationFichierExterneZK>(
        TRef<IFournisseurInformationsBase>(Creer<TFournisseurEssai>(std::move(AIdentifiant)).Get()),
        TRef<IFournisseurRepertoiresConfigures>(ARepertoires.Get()),
        TRef<IDossierSpecial>(Creer<TDossierSpecialEssai>("/donnees/VERSION 1-0/").Get()), APays);
}

TEST(GenresFichiersExternesZK, ListeFixeEtOptions) {
    auto genres = GenresFichiersExternesZK();
    ASSERT_EQ(genres.size(), 35u);
    for (size_t i = 1; i < genres.size(); ++i)
        EXPECT_LT(genres[i - 1].Genre, genres[i].Genre);
    for (uint32_t absent : {0u, 6u, 15u, 49u, 51u})
        EXPECT_EQ(GenreFichierExterneZK(absent), nullptr) << absent;
    const TypeGenreFichierExterneZK* photo = GenreFichierExterneZK(10);
    ASSERT_NE(photo, nullptr);
    EXPECT_TRUE(photo->AChiffrer);
    EXPECT_FALSE(photo->ACompresser);
    for (uint32_t clair : {2u, 3u, 4u, 9u, 12u, 23u, 26u, 40u, 44u, 48u}) {
        EXPECT_FALSE(GenreFichierExterneZK(clair)->AChiffrer) << clair;
        EXPECT_FALSE(GenreFichierExterneZK(clair)->ACompresser) << clair;
    }
    for (uint32_t chiffre : {1u, 8u, 13u, 18u, 22u, 24u, 30u, 41u, 45u, 50u}) {
        EXPECT_TRUE(GenreFichierExterneZK(chiffre)->AChiffrer) << chiffre;
        EXPECT_TRUE(GenreFichierExterneZK(chiffre)->ACompresser) << chiffre;
    }
}

TEST(ConfigurationFichierExterneZK, DossiersSousLaBaseSelonLePays) {
    struct Cas {
        TypePaysDistribution Pays;
        uint32_t Genre;
        const char* SousRepertoire;
    } cas[] = {
        {FRANCE, 10, "PHOTO"},       {ITALIE, 10, "FOTO"},          {BELGIQUE, 10, "PHOTO"},
        {ITALIE, 30, "Allegati compiti"}, {ITALIE, 9, "DocStage"}, {FRANCE, 8, "Rapports import"},
    };
    for (const Cas& c : cas) {
        TRef<TConfigurationFichierExterneZK> conf = Configuration(c.Pays);
        conf->Initialiser("/srv/Bases/Ecole.zez");
        EXPECT_EQ(conf->GetSousRepertoireGenre(c.Genre), c.SousRepertoire);
        EXPECT_EQ(conf->GetRepertoireRacinePrincipal(c.Genre), "/srv/Bases/Ecole");
        EXPECT_EQ(conf->GetRepertoireRacine(c.Genre), std::string("/srv/Bases/Ecole/") + c.SousRepertoire);
        EXPECT_EQ(conf->CleStockageGenre(c.Genre), GenreFichierExterneZK(c.Genre)->CleStockage);
    }
    TRef<TConfigurationFichierExterneZK> conf = Configuration(ITALIE);
    conf->Initialiser("/srv/Bases/ Ecole .v2.zez");
    EXPECT_EQ(conf->RepertoireRacineParDefaut(), "/srv/Bases/Ecole .v2");
    EXPECT_EQ(conf->GetRepertoireTransactions(), "/srv/Bases/Ecole .v2_SysTransaction");
    EXPECT_EQ(conf->CleStockageGenre(10), "PHOTO");
    // Kind 5 lies in the root itself; a kind the product does not configure has nothing.
    EXPECT_EQ(conf->GetRepertoireRacine(5), "/srv/Bases/Ecole .v2/");
    EXPECT_EQ(conf->GetRepertoireRacine(15), "");
    EXPECT_EQ(conf->SousRepertoireGenre(15), "");
    EXPECT_EQ(conf->GetGenresAvecOptions(0).size(), 35u);
    EXPECT_EQ(conf->GetGenresAvecOptions(OptionsGenre({OGFEX_AChiffrer})).size(), 23u);
    EXPECT_EQ(conf->GetGenresAvecOptions(OptionsGenre({OGFEX_AChiffrer, OGFEX_ACompresser})).size(), 22u);
    EXPECT_TRUE(conf->GetGenresAvecOptions(OptionsGenre({OGFEX_ASynchroniser})).empty());
    EXPECT_TRUE(conf->EstGenreAChiffrer(10));
    EXPECT_FALSE(conf->EstGenreACompresser(10));
}

TEST(ConfigurationFichierExterneZK, CheminDeBaseVideDonneLeDossierSpecial) {
    TRef<TConfigurationFichierExterneZK> conf = Configuration();
    conf->Initialiser("");
    EXPECT_EQ(conf->RepertoireRacineParDefaut(), "/donnees/VERSION 1-0/_SysTransaction");
    EXPECT_EQ(conf->GetRepertoireTransactions(), "/donnees/VERSION 1-0/_SysTransaction_SysTransaction");
    EXPECT_EQ(conf->GetRepertoireRacine(1), "/donnees/VERSION 1-0/_SysTransaction/DocJoint");
}

TEST(ConfigurationFichierExterneZK, DossiersDeplacesParCleDeStockage) {
    TRef<TRepertoiresEssai> repertoires = Creer<TRepertoiresEssai>();
    repertoires->Repertoires["DOCUMENTJOINT"] = "/mnt/docs";
    repertoires->Repertoires["QCM"] = "";
    TRef<TConfigurationFichierExterneZK> conf = Configuration(FRANCE, repertoires);
    conf->Initialiser("/srv/Bases/Ecole.zez");
    EXPECT_EQ(conf->GetRepertoireRacinePrincipal(1), "/mnt/docs/BASE-7");
    EXPECT_EQ(conf->GetRepertoireRacine(1), "/mnt/docs/BASE-7/DocJoint");
    EXPECT_EQ(conf->GetRepertoireRacinePrincipal(12), "/srv/Bases/Ecole") << "empty answer: not relocated";
    EXPECT_EQ(conf->GetRepertoireRacinePrincipal(21), "/srv/Bases/Ecole") << "no key: not relocated";
    EXPECT_EQ(conf->RepertoireConfigureGenre(1, "x.pdf"), "/mnt/docs/x.pdf");

    // The base's designation comes from its header: one that climbs out of the relocated folder
    // is not used.
    for (const char* identifiant : {"../../etc", "/etc"}) {
        TRef<TConfigurationFichierExterneZK> autre = Configuration(FRANCE, repertoires, identifiant);
        autre->Initialiser("/srv/Bases/Ecole.zez");
        EXPECT_EQ(autre->GetRepertoireRacinePrincipal(1), "/srv/Bases/Ecole") << identifiant;
    }
}

TEST(ConfigurationFichierExterneZK, HebergementEtModificateurs) {
    TRef<TRepertoiresEssai> repertoires = Creer<TRepertoiresEssai>();
    repertoires->Repertoires["DOCUMENTJOINT"] = "/mnt/docs";
    TRef<TConfigurationFichierExterneZK> conf = Configuration(FRANCE, repertoires);
    conf->Initialiser("/srv/Bases/Ecole.zez");
    std::string racine;
    std::vector<TRef<IModificateurNomFichier>> modificateurs;
    conf->GetInfosHebergement(1, "Ancienne", "Std", "Nouvelle", racine, modificateurs);
    EXPECT_EQ(racine, "/mnt/docs/");
    ASSERT_EQ(modificateurs.size(), 1u);
    EXPECT_EQ(modificateurs[0]->ModifierNomFichier("ANCIENNE\\DocJoint\\a.pdf"), "Nouvelle\\DocJoint\\a.pdf");
    EXPECT_EQ(modificateurs[0]->ModifierNomFichier("DocJoint\\Ancienne\\a.pdf"), "DocJoint\\Ancienne\\a.pdf");
    EXPECT_EQ(modificateurs[0]->ModifierNomFichier("Ancienne2\\a.pdf"), "Ancienne2\\a.pdf");

    conf->GetInfosHebergement(2, "Ancienne", "Ecole", "Nouvelle", racine, modificateurs);
    EXPECT_EQ(racine, "/srv/Bases/");
    ASSERT_EQ(modificateurs.size(), 1u);
    EXPECT_EQ(modificateurs[0]->ModifierNomFichier("Ancienne\\LettreType\\m.doc"), "Ecole\\LettreType\\m.doc");
}

// A server's configuration adjusts each kind before it is registered.
class TConfigurationAdaptee : public TConfigurationFichierExterneZK {
public:
    using TConfigurationFichierExterneZK::TConfigurationFichierExterneZK;
    std::vector<uint32_t> Vus;

protected:
    void AdapterInfosGenre(TInfosGenreFichierExterne& AInfos) override {
        Vus.push_back(AInfos.Genre);
        EXPECT_FALSE(AInfos.RepertoireRacinePrincipal.empty());
        if (AInfos.Genre == 10)
            AInfos.Options |= OptionsGenre({OGFEX_APublier, OGFEX_ASynchroniser});
    }
};

TEST(ConfigurationFichierExterneZK, ChaqueGenreAdapteAvantEnregistrement) {
    TRef<TConfigurationAdaptee> conf = Creer<TConfigurationAdaptee>(
        TRef<IFournisseurInformationsBase>(), TRef<IFournisseurRepertoiresConfigures>(), TRef<IDossierSpecial>(), FRANCE);
    conf->Initialiser("/b/E.zez");
    EXPECT_EQ(conf->Vus.size(), 35u);
    EXPECT_EQ(conf->GetGenresAvecOptions(OptionsGenre({OGFEX_ASynchroniser})), std::vector<uint32_t>{10});
    EXPECT_TRUE(conf->EstGenreAChiffrer(10)) << "the product's options are kept";
}

class TBaseXiVide : public TBaseXi {
public:
    using TBaseXi::TBaseXi;

protected:
    void CreerTables() override {}
};

// The physical store laid out by the product's configuration: enciphered kinds on disk in the
// secure format, plain ones as they are, each under its kind's folder below the base's.
TEST(ConfigurationFichierExterneZK, StockagePhysiqueSelonLesGenresDuProduit) {
    essai::TDossierTemporaire d("configzk");
    std::unique_ptr<TBaseXiVide> base = CreerBaseXi<TBaseXiVide>(1);
    TSetupBaseXi::SetIdentifiantBase(*base, "ID-1");
    TRef<TRepertoiresEssai> repertoires = Creer<TRepertoiresEssai>();
    repertoires->Repertoires["LETTRETYPE"] = d / "deplace";
    TRef<IInstanciateurConfigurationFichierExterne> instanciateur(
        Creer<TInstanciateurConfigurationFichierExterneZK>(TRef<IFournisseurRepertoiresConfigures>(repertoires.Get()),
                                                           TRef<IDossierSpecial>(), FRANCE, base.get())
            .Get());
    TRef<TGestionFichierPhysiqueFichierExterneNativeWindows> stockage =
        Creer<TGestionFichierPhysiqueFichierExterneNativeWindows>(
            TRef<IGestionChiffrementAsymCertificatBasNiveau>(Creer<essai::TGestionSansRsa>().Get()), instanciateur,
            false);
    stockage->Initialiser(d / "Ecole.zez");
    EXPECT_EQ(stockage->GetRepertoireTransactions(), d / "Ecole_SysTransaction");

    const std::vector<uint8_t> photo(5000, 'p');
    const std::vector<uint8_t> lettre{'m', 'o', 'd', 'e', 'l', 'e'};
    stockage->EcrireContenu(0, 10, "Eleves\\a.jpg", photo);
    stockage->EcrireContenu(0, 2, "m.doc", lettre);
    const std::string cheminPhoto = d / "Ecole/PHOTO/Eleves/a.jpg";
    const std::string cheminLettre = d / "deplace/ID-1/LettreType/m.doc";
    EXPECT_EQ(essai::LireFichier(cheminPhoto).substr(0, 4), "FSFB");
    EXPECT_EQ(essai::LireFichier(cheminLettre), "modele");

    TDateTime date = 0;
    EXPECT_EQ(stockage->LireContenu(0, 10, "Eleves\\a.jpg", 0, {}, true, false, date), photo);
    std::vector<uint8_t> lu;
    std::string complet;
    EXPECT_TRUE(stockage->LireContenuParChemin(2, "m.doc", lu, complet));
    EXPECT_EQ(lu, lettre);
    EXPECT_EQ(complet, cheminLettre);
}

} // namespace
