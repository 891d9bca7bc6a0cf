#include "web-server/administration/ConfigurationFichierExterneServeurHttp.h"

#include "CommunProduits/data/BaseXi.h"
#include "CommunProduits/security/Hachage.h"
#include "fuzz/GestionSansRsa.h"
#include "mail-merge/CacheFichiersExternes.h"
#include "platform/systeme/tests/DossierTemporaireEssai.h"
#include "web-server/project/FichiersExternesStockage.h"

#include <gtest/gtest.h>

using namespace qv;

namespace {

class TPersistanceEssai : public TImplemente<TObjetInterfacable, IPersistanceParametresApplicatif> {
public:
    explicit TPersistanceEssai(const std::string& AXml) { EXPECT_TRUE(FDocument.Charger(AXml).Reussi) << AXml; }
    TDocumentXml& GetDocument() override { return FDocument; }
    TypeVersion GetVersion() override { return {}; }
    bool GetCorrompu() override { return false; }
    void EcrireFichier() override {}
    void LireFichier() override {}
    TNoeudXml GetNodeRoot() override { return FDocument.Racine(); }
    bool AtteindreNoeud(const std::string&, TNoeudXml&, bool&, int32_t&) override { return false; }
    TNoeudXml AjouterNoeud(const std::string&, int32_t, bool) override { return {}; }
    void ReInitialiserDocument() override {}
    void EffacerCorruption() override {}
    TypeNiveauDossierSpecial GetNiveauDossierSpecial() override { return NDS_Application; }

private:
    TDocumentXml FDocument;
};

class TDossierSpecialEssai : public TImplemente<TObjetInterfacable, IDossierSpecial> {
public:
    std::string Dossier(uint8_t, TypeNiveauDossierSpecial, uint8_t, const std::string&) override { return "/v/"; }
    std::string DossierApplication(const std::string&, uint8_t, TypeNiveauDossierSpecial, uint8_t,
                                   const std::string&) override {
        return {};
    }
    std::string DossierContexte(IContexteExecution*) override { return {}; }
    std::string DossierDonnees() override { return "/srv/halvane/"; }
    bool SetDossierDonnees(const std::string&) override { return false; }
};

class TBaseXiVide : public TBaseXi {
public:
    using TBaseXi::TBaseXi;

protected:
    void CreerTables() override {}
};

class ConfigurationServeurHttp : public ::testing::Test {
protected:
    std::unique_ptr<TBaseXiVide> Base = CreerBaseXi<TBaseXiVide>(1);

    TRef<IConfigurationFichierExterne> Configuration(const std::string& AXml, std::string AIdentifiant = "Ecole") {
        TSetupBaseXi::SetIdentifiantBase(*Base, std::move(AIdentifiant));
        TRef<IListePersistanceParametresApplicatif> parametres(Creer<TListePersistanceParametresApplicatif>().Get());
        if (!AXml.empty())
            parametres->AjouterPersistance(TRef<IPersistanceParametresApplicatif>(Creer<TPersistanceEssai>(AXml).Get()));
        TRef<IInstanciateurConfigurationFichierExterne> instanciateur(
            Creer<TInstanciateurConfigurationFichierExterneServeurHttp>(
                TRef<IFournisseurRepertoiresConfigures>(), TRef<IDossierSpecial>(Creer<TDossierSpecialEssai>().Get()),
                parametres, FRANCE, Base.get())
                .Get());
        TRef<IConfigurationFichierExterne> c = instanciateur->Instancier();
        c->Initialiser("/srv/Bases/Ecole.zez");
        return c;
    }
};

const TypeOptionsGenreFichierExterne CCache =
    OptionsGenre({OGFEX_APublier, OGFEX_ASynchroniser, OGFEX_SuppressionFichiersObsoletes});

TEST_F(ConfigurationServeurHttp, SansReglagesLesGenresPubliesSontEnCache) {
    for (const std::string& xml : {std::string(), std::string("<PARAMETRES/>")}) {
        TRef<IConfigurationFichierExterne> c = Configuration(xml);
        const std::vector<uint32_t> publies{1, 9, 10, 12, 13, 18, 24, 25, 27, 30, 31, 32,
                                            33, 34, 38, 39, 40, 41, 42, 45, 47, 48, 50};
        EXPECT_EQ(c->GetGenresAvecOptions(CCache), publies);
        EXPECT_EQ(c->GetGenresAvecOptions(OptionsGenre({OGFEX_ASynchroniser})), publies);
        EXPECT_EQ(c->GetRepertoireRacinePrincipal(10), "/srv/halvane/CacheFichiersExternes");
        EXPECT_EQ(c->GetRepertoireRacine(10), "/srv/halvane/CacheFichiersExternes/PHOTO");
        // The product's options stay; the unpublished kinds keep the product's settings.
        EXPECT_TRUE(c->EstGenreAChiffrer(1));
        EXPECT_FALSE(c->EstGenreASynchroniser(2));
        EXPECT_EQ(c->GetRepertoireRacinePrincipal(2), "/srv/Bases/Ecole");
        EXPECT_EQ(c->GetGenresAvecOptions(OptionsGenre({OGFEX_APublier})).size(), 23u);
    }
}

TEST_F(ConfigurationServeurHttp, CacheDesactiveDossiersDesReglages) {
    TRef<IConfigurationFichierExterne> c = Configuration(R"(<PARAMETRES><REPERTOIRES>
        <DESACTIVERCACHE> True </DESACTIVERCACHE>
        <REPERTOIRE><CODE>QCM</CODE><CHEMIN>/mnt/qcm</CHEMIN></REPERTOIRE>
        <REPERTOIRE><CODE>DOCUMENTJOINT</CODE><CHEMIN></CHEMIN></REPERTOIRE>
        <REPERTOIRE><CODE></CODE><CHEMIN>/mnt/photos</CHEMIN></REPERTOIRE>
        <REPERTOIRE><CODE>QCM</CODE><CHEMIN>/mnt/second</CHEMIN></REPERTOIRE>
        </REPERTOIRES></PARAMETRES>)");
    EXPECT_TRUE(c->GetGenresAvecOptions(OptionsGenre({OGFEX_ASynchroniser})).empty());
    EXPECT_EQ(c->GetGenresAvecOptions(OptionsGenre({OGFEX_APublier})).size(), 23u);
    EXPECT_EQ(c->GetRepertoireRacinePrincipal(12), "/mnt/qcm/Ecole") << "the first of the code";
    EXPECT_EQ(c->GetRepertoireRacinePrincipal(1), "/srv/Bases/Ecole") << "empty folder";
    EXPECT_EQ(c->GetRepertoireRacinePrincipal(9), "/srv/Bases/Ecole") << "no folder for the code";
    // Kinds 10 and 42 have no code: the folder of the empty code.
    EXPECT_EQ(c->GetRepertoireRacinePrincipal(10), "/mnt/photos/Ecole");
    EXPECT_EQ(c->GetRepertoireRacinePrincipal(42), "/mnt/photos/Ecole");

    // A base's name that leads out of the configured folder is not used.
    c = Configuration(R"(<P><REPERTOIRES><DESACTIVERCACHE>1</DESACTIVERCACHE>
        <REPERTOIRE><CODE>QCM</CODE><CHEMIN>/mnt/qcm</CHEMIN></REPERTOIRE></REPERTOIRES></P>)",
                      "../../etc");
    EXPECT_EQ(c->GetRepertoireRacinePrincipal(12), "/srv/Bases/Ecole");
    // Any other text keeps the cache.
    c = Configuration("<P><REPERTOIRES><DESACTIVERCACHE>non</DESACTIVERCACHE></REPERTOIRES></P>");
    EXPECT_TRUE(c->EstGenreASynchroniser(12));
}

} // namespace

// ---- The whole chain with the product's kinds ----

namespace {

class TDossierDonneesEssai : public TDossierSpecialEssai {
public:
    explicit TDossierDonneesEssai(std::string ADossier) : FDossier(std::move(ADossier)) {}
    std::string DossierDonnees() override { return FDossier; }

private:
    std::string FDossier;
};

class TBaseXiFichiersProduit : public TBaseXi {
public:
    using TBaseXi::TBaseXi;
    TXiFichierExterne* Fichiers = nullptr;

protected:
    void CreerTables() override {
        TRef<TXiFichierExterne> t = Creer<TXiFichierExterne>();
        Fichiers = t.Get();
        AjouterXi(Fichiers);
    }
};

class TServiceCacheEssai : public TImplemente<TObjetInterfacable, IServiceGestionCacheFichiersExternes> {
public:
    std::vector<std::pair<uint32_t, TRef<ICallbackTelechargementFichiersExternes>>> Demandes;
    void Telecharger(uint32_t ANumero, int64_t, int64_t, ICallbackTelechargementFichiersExternes* ACallback) override {
        Demandes.emplace_back(ANumero, TRef<ICallbackTelechargementFichiersExternes>(ACallback));
    }
};

class TInterlocuteurEssai : public TImplemente<TObjetInterfacable, IInterlocuteur> {
public:
    TListeProxiesServicesInvocables Liste;
    TListeProxiesServicesInvocables& GetListeProxies() override { return Liste; }
    TGestionnaireInvocateursMultiplesCS* GetGestionnaireInvocateursMultiples() override { return nullptr; }
};

// A photo missing from the server's cache is fetched from the data server and kept enciphered in
// the cache folder of the server's data, under the product's sub-folder of photos.
TEST(ChaineFichiersExternesProduit, PhotoTelechargeeDansLeCacheDuServeur) {
    essai::TDossierTemporaire d("chainezk");
    std::unique_ptr<TBaseXiFichiersProduit> baseXi = CreerBaseXi<TBaseXiFichiersProduit>(1);
    TSetupBaseXi::SetIdentifiantBase(*baseXi, "Ecole");
    baseXi->Fichiers->SetGestionFichierPhysique(TRef<IGestionFichierPhysiqueFichierExterne>(
        Creer<TGestionFichierPhysiqueFichierExterneNativeWindows>(
            TRef<IGestionChiffrementAsymCertificatBasNiveau>(Creer<essai::TGestionSansRsa>().Get()),
            TRef<IInstanciateurConfigurationFichierExterne>(
                Creer<TInstanciateurConfigurationFichierExterneServeurHttp>(
                    TRef<IFournisseurRepertoiresConfigures>(),
                    TRef<IDossierSpecial>(Creer<TDossierDonneesEssai>(d / "donnees").Get()),
                    TRef<IListePersistanceParametresApplicatif>(), FRANCE, baseXi.get())
                    .Get()),
            false)
            .Get()));
    baseXi->Fichiers->InitialiserGestionFichierPhysique(d / "Bases/Ecole.zez");
    const std::vector<uint8_t> photo(3000, 'j');
    TypeFichierExterne f;
    f.Genre = 10;
    f.CheminRelatif_ = "Eleves\\E1.jpg";
    f.Taille = static_cast<int64_t>(photo.size());
    f.Checksum = HacherMD5(photo);
    const uint32_t n = baseXi->Fichiers->Creer(f);
    TypeFichierExterne lettre;
    lettre.Genre = 2; // not kept by the server
    lettre.CheminRelatif_ = "m.doc";
    baseXi->Fichiers->Creer(lettre);

    TRef<TZezBase> base = Creer<TZezBase>(1, baseXi.get(), 0, nullptr, nullptr);
    TRef<TInterlocuteurEssai> pair = Creer<TInterlocuteurEssai>();
    TRef<TServiceCacheEssai> service = Creer<TServiceCacheEssai>();
    TSetupBaseXi::SetInterlocuteur(*baseXi, pair.Get(), nullptr);
    pair->Liste.Recenser(IServiceGestionCacheFichiersExternes::IID, service->CommeInterface());
    auto* cache = new TGestionnaireCacheFichiersExternes(base.Get(), baseXi.get());
    cache->ServeurDonneesDisponible = [] { return true; };
    base->AjouterEtat(CEtatChargee);
    base->DeclencherEvenement(evt_ChargementBaseChange);
    ASSERT_TRUE(cache->Actif());
    EXPECT_EQ(cache->TableInfosFichierCache().NombreArticles(), 1u) << "the photo alone";

    cache->ExecuterTacheDeFond(); // analysis: missing
    cache->ExecuterTacheDeFond(); // download asked
    ASSERT_EQ(service->Demandes.size(), 1u);
    EXPECT_EQ(service->Demandes[0].first, n);
    service->Demandes[0].second->SurReceptionTelechargement(photo, CRFEX_OK);
    cache->ExecuterTacheDeFond(); // stored
    const std::string chemin = d / "donnees/CacheFichiersExternes/PHOTO/Eleves/E1.jpg";
    EXPECT_EQ(essai::LireFichier(chemin).substr(0, 4), "FSFB") << "photos are enciphered";
    EXPECT_TRUE(baseXi->Fichiers->FichierPhysiqueSynchronise(n));
    EXPECT_EQ(baseXi->Fichiers->LireContenuFichier(n, false), photo);

    base->Detruire();
    base = nullptr;
    baseXi.reset();
    TSingletonTachesPlanifiees::Finaliser();
}

} // namespace
