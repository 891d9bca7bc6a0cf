#include "product-data/storage/ZezTableZK_FichierExterne.h"

#include "CommunProduits/data/tests/FichierZezBaseEssai.h"
#include "fuzz/GestionSansRsa.h"
#include "web-server/project/FichiersExternesStockage.h"
#include "web-server/project/tests/FichiersExternesEssai.h"

#include <gtest/gtest.h>

using namespace qv;
using namespace essai_fichiers_externes;

namespace {

class TZezBaseFichiers : public TZezBaseTrans {
public:
    using TZezBaseTrans::TZezBaseTrans;
    TZezXi* Table = nullptr;
    void DeclarerParametresBase() override { Table = TInstanciateurFichierExterne::Instancier(*this, 95, true); }
};

TRef<IInformationApplication> Programme() {
    return TRef<IInformationApplication>(
        Creer<TInformationApplication>("KALENDRA", pvKalendra, GAI_ServeurHttp, TypeVersion{2025, 1, 0, 0}, 0, FRANCE,
                                       meAucun)
            .Get());
}

TEST(InstanciateurFichierExterne, DispositionSelonLaVersionEtStockageInitialise) {
    DeclarerClasses_CommunProduitsBase();
    DeclarerClasses_CommunProduitsData();
    TDossierTemporaire d;
    std::unique_ptr<TBaseXiFichiers> baseXi = CreerBaseXi<TBaseXiFichiers>(1);
    TRef<TInstanciateurEssai> instanciateur = Creer<TInstanciateurEssai>(d.Nom());
    baseXi->Fichiers->SetGestionFichierPhysique(TRef<IGestionFichierPhysiqueFichierExterne>(
        Creer<TGestionFichierPhysiqueFichierExterneNativeWindows>(
            TRef<IGestionChiffrementAsymCertificatBasNiveau>(Creer<essai::TGestionSansRsa>().Get()),
            TRef<IInstanciateurConfigurationFichierExterne>(instanciateur.Get()), false)
            .Get()));
    const struct {
        TypeVersion Version;
        uint8_t Options;
        bool Avant2025;
        bool Table;
        int Initialisations;
    } cas[] = {
        {{2025, 0, 0, 0}, 0, false, true, 1},
        {{2024, 9, 0, 0}, 0, true, true, 1},
        {{2025, 1, 0, 0}, COptionBaseDetachee, false, true, 0},
        {{6, 5, 0, 0}, 0, true, false, 1},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.Version.EnChaine(".", 0));
        const int avant = instanciateur->Instanciations;
        TRef<TZezBaseFichiers> base = Creer<TZezBaseFichiers>(
            0, baseXi.get(), c.Options, Creer<essai_fichier_zez::TPersonnalisationFichier>(), Programme());
        base->SetNomFichier(d.Nom("base.zz"));
        base->SetVersion(c.Version, true);
        EXPECT_EQ(base->Table != nullptr, c.Table);
        if (base->Table) {
            EXPECT_EQ(dynamic_cast<TZezFichierExterneCPAvant2025*>(base->Table) != nullptr, c.Avant2025);
            EXPECT_EQ(dynamic_cast<TZezFichierExterne*>(base->Table) != nullptr, !c.Avant2025);
            EXPECT_EQ(base->Table->Nom(), "FICHIEREXTERNE");
        }
        EXPECT_EQ(instanciateur->Instanciations - avant, c.Initialisations);
        if (c.Initialisations) {
            EXPECT_EQ(instanciateur->Derniere->CheminBase, d.Nom("base.zz"));
        }
        base->Detruire();
    }
}

} // namespace
