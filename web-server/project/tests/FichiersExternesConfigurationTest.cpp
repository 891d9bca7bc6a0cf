#include "web-server/project/FichiersExternesConfiguration.h"
#include "web-server/project/FichiersExternesResultats.h"

#include "CommunProduits/base/DeclarationsBase.h"
#include "CommunProduits/base/FormateurBinaire.h"
#include "CommunProduits/base/MetaInfo.h"
#include "CommunProduits/data/tests/ZezBaseTransEssai.h"
#include "web-server/project/tests/FichiersExternesEssai.h"

#include <gtest/gtest.h>

using namespace qv;
using namespace essai_fichiers_externes;

namespace {

// ---- Results ----

TEST(ResultatFichierExterne, MessageAvecEtSansTexte) {
    EXPECT_EQ(Creer<TResultatFichierExterne>(CRFEX_FichierInexistant, "Docs\\a.pdf")->GetMessage(),
              "Le fichier externe n'existe pas dans la base (Docs\\a.pdf)");
    EXPECT_EQ(Creer<TResultatFichierExterne>(CRFEX_FichierInexistant, "")->GetMessage(),
              "Le fichier externe n'existe pas dans la base");
    EXPECT_EQ(MessageCompteRenduFichierExterne(CRFEX_ErreurSuppressionFichierPhysique),
              "Erreur lors de la suppression du fichier physique");
    EXPECT_EQ(MessageCompteRenduFichierExterne(200), "Erreur indéterminée");
}

TEST(ResultatFichierExterne, ErreurSaufSucces) {
    for (uint8_t c = CRFEX_OK; c <= CRFEX_ErreurSuppressionFichierPhysique; ++c)
        EXPECT_EQ(Creer<TResultatFichierExterne>(static_cast<TypeCompteRenduActionFichierExterne>(c), "")->EstErreur(),
                  c != CRFEX_OK)
            << int(c);
}

TEST(ResultatFichierExterne, SerialiseEtRelu) {
    DeclarerClasses_CommunProduitsBase();
    DeclarerClassesFichiersExternes();
    DeclarerClassesFichiersExternes();
    EXPECT_TRUE(TSingletonMetaInfo::GetMetaInfoParNom("TResultatFichierExterne"));
    TRef<IResultat> source(Creer<TResultatFichierExterne>(CRFEX_ErreurCopieFlux, "Photos\\é.jpg").Get());
    source->AjouterResultat(TRef<IResultat>(Creer<TErreur>("détail").Get()));
    TBinaryFormatter ecriture;
    ecriture.EcrireObjet(source.Get(), TFSTout::Classe());
    TFluxMemoire flux(static_cast<TFluxMemoire&>(ecriture.GetFlux()).Copier());
    TBinaryFormatter lecture(TEncodage::UTF8(), &flux);
    TRef<IResultatFichierExterne> relu = Supports<IResultatFichierExterne>(lecture.LireObjet(TFSTout::Classe()));
    ASSERT_TRUE(relu);
    EXPECT_EQ(relu->GetCompteRendu(), CRFEX_ErreurCopieFlux);
    TRef<IResultat> r = Supports<IResultat>(relu);
    EXPECT_EQ(r->GetMessage(), "Erreur de copie de flux (Photos\\é.jpg)");
    ASSERT_EQ(r->NombreResultats(), 1);
    EXPECT_EQ(r->GetResultats()[0]->GetMessage(), "détail");
}

TEST(ResultatFichierExterne, LeveeReconnue) {
    try {
        LeverErreurFichierExterne(CRFEX_FichierVerrouille, "x");
        FAIL();
    } catch (const EResultat& e) {
        TypeCompteRenduActionFichierExterne code = CRFEX_OK;
        EXPECT_TRUE(EstErreurFichierExterne(e, &code));
        EXPECT_EQ(code, CRFEX_FichierVerrouille);
        EXPECT_STREQ(e.what(), "Le fichier externe est utilisé par un autre processus (x)");
    }
    EXPECT_FALSE(EstErreurFichierExterne(std::runtime_error("autre")));
}

TEST(InfosPublicationFichierExterne, GardeNumeroEtChemin) {
    TRef<TInfosPublicationFichierExterne> p = Creer<TInfosPublicationFichierExterne>(
        7, "PHOTO\\Eleves\\A.JPG", std::vector<uint8_t>(16, 1));
    EXPECT_EQ(p->NumeroFichierExterne(), 7u);
    EXPECT_EQ(p->Chemin(), "PHOTO\\Eleves\\A.JPG");
    EXPECT_EQ(p->Url(), "photo/eleves/a.jpg");
    EXPECT_EQ(p->Extension(), ".jpg");
}

// ---- Configuration ----

TRef<TConfigurationEssai> Configuration(const std::string& ARacine) {
    TRef<TConfigurationEssai> c = Creer<TConfigurationEssai>(TRef<IFournisseurInformationsBase>(), ARacine);
    c->Initialiser("/srv/base.zz");
    return c;
}

TEST(ConfigurationFichierExterne, GenresAvecOptions) {
    TRef<TConfigurationEssai> c = Configuration("/data");
    EXPECT_EQ(c->GetGenresAvecOptions(0), (std::vector<uint32_t>{1, 2, 3, 4}));
    EXPECT_EQ(c->GetGenresAvecOptions(OptionsGenre({OGFEX_ASynchroniser})), (std::vector<uint32_t>{1, 2}));
    EXPECT_EQ(c->GetGenresAvecOptions(OptionsGenre({OGFEX_ASynchroniser, OGFEX_SuppressionFichiersObsoletes})),
              (std::vector<uint32_t>{1}));
    EXPECT_TRUE(c->EstGenreASynchroniser(GPhoto));
    EXPECT_FALSE(c->EstGenreASynchroniser(GSecret));
    EXPECT_TRUE(c->EstGenreAChiffrer(GSecret));
    EXPECT_TRUE(c->EstGenreACompresser(GSecret));
    EXPECT_FALSE(c->EstGenreAChiffrer(GDocs));
    EXPECT_FALSE(c->EstGenreASynchroniser(99));
}

TEST(ConfigurationFichierExterne, Repertoires) {
    TRef<TConfigurationEssai> c = Configuration("/data");
    EXPECT_EQ(c->GetRepertoireRacine(GPhoto), "/data/principale/PHOTO");
    EXPECT_EQ(c->GetSousRepertoireGenre(GPhoto), "PHOTO");
    EXPECT_EQ(c->GetRepertoireRacinePrincipal(GPhoto), "/data/principale");
    EXPECT_EQ(c->GetRepertoiresRacineAlternatifs(GPhoto, false), (std::vector<std::string>{"/data/ancienne"}));
    EXPECT_EQ(c->GetRepertoiresRacineAlternatifs(GPhoto, true), (std::vector<std::string>{"/data/ancienne/PHOTO"}));
    std::string principal = "x";
    std::vector<std::string> alternatifs{"y"};
    c->GetRepertoiresRacine(GPhoto, principal, alternatifs);
    EXPECT_EQ(principal, "/data/principale/PHOTO");
    EXPECT_EQ(alternatifs, (std::vector<std::string>{"/data/ancienne/PHOTO"}));
    // A kind without description answers empty values.
    c->GetRepertoiresRacine(99, principal, alternatifs);
    EXPECT_TRUE(principal.empty());
    EXPECT_TRUE(alternatifs.empty());
    EXPECT_TRUE(c->GetRepertoiresRacineAlternatifs(99, true).empty());
    EXPECT_TRUE(c->GetRepertoireRacine(99).empty());
}

TEST(ConfigurationFichierExterne, SecondeDescriptionRemplaceLaPremiere) {
    TRef<TConfigurationEssai> c = Configuration("/data");
    auto infos = std::make_unique<TConfigurationFichierExterne::TInfosGenreFichierExterne>();
    infos->Genre = GDocs;
    infos->SousRepertoireGenre = "AUTRE";
    infos->RepertoireRacinePrincipal = "/ailleurs";
    c->AjouterInfosGenre(std::move(infos));
    EXPECT_EQ(c->GetInfosGenres().size(), 4u);
    EXPECT_EQ(c->GetRepertoireRacine(GDocs), "/ailleurs/AUTRE");
    EXPECT_FALSE(c->EstGenreASynchroniser(GDocs));
}

// ---- Controller and provider ----

TEST(ControleurModificationFichierPhysique, RefuseSousLeDrapeauDeTransaction) {
    essai_trans::TEnsembleTrans e;
    TRef<IControleurModificationFichierPhysique> c(
        Creer<TControleurModificationFichierPhysique>(e.BaseXi.get()).Get());
    EXPECT_TRUE(c->ModificationAutorisee()) << "definitive changes";
    e.Base->EnleverEtat(CEtatModificationsDefinitives);
    ASSERT_TRUE(e.BaseXi->DrapeauBaseTrans());
    EXPECT_FALSE(c->ModificationAutorisee());
}

TEST(FournisseurInformationsBaseChargee, IdentifiantDeLaBase) {
    essai_trans::TEnsembleTrans e;
    e.Base->SetIdentifiantBase("B-42");
    TRef<IFournisseurInformationsBase> f(Creer<TFournisseurInformationsBaseChargee>(e.BaseXi.get()).Get());
    EXPECT_FALSE(f->GetDrapeauBase());
    EXPECT_EQ(f->GetIdentifiantBase(), "B-42");
}

} // namespace
