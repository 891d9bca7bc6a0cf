#include "CommunProduits/data/DefinitionsBlocs.h"

#include "CommunProduits/base/DeclarationsBase.h"
#include "CommunProduits/base/FormateurBinaire.h"
#include "CommunProduits/base/MetaInfo.h"
#include "CommunProduits/data/DeclarationsData.h"
#include "CommunProduits/data/tests/ZezEssai.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

using namespace qv;
using namespace essai_zez;

namespace {

// A stored table alone, whose block size follows from its average record size (16384 / (t + 4)).
TRef<TZezXiGroupes> TableStockee(const std::string& ANom, int32_t ATailleMoyenne) {
    TParametresZezXi p;
    p.Nom = ANom;
    p.TailleMoyenneEnregistrement = ATailleMoyenne;
    return CreerZezDonnee<TZezXiGroupes>(p);
}

// Reports ANombre articles of the table as a writing would: Ident 100 + rank, 10 bytes each from 1000.
void NoterTable(TGestionDefinitionBlocsZezXi& ADefs, TZezXi& ATable, uint32_t ANombre) {
    for (uint32_t rang = 1; rang <= ANombre; ++rang) {
        const int64_t position = 1000 + 10 * static_cast<int64_t>(rang - 1);
        ADefs.NoterArticle(&ATable, position, position + 10, 100 + rang, static_cast<int32_t>(rang), ANombre);
    }
}

std::vector<uint8_t> Octets(TBinaryFormatter& AFormateur) {
    TFlux& flux = AFormateur.GetFlux();
    std::vector<uint8_t> r(static_cast<size_t>(flux.GetTaille()));
    flux.SetPosition(0);
    if (!r.empty())
        flux.Lire(r.data(), r.size());
    return r;
}

} // namespace

TEST(DefinitionsBlocs, BlocsDeNArticlesLeDernierFermeSurLeDernierArticle) {
    struct Cas {
        int32_t TailleMoyenne;
        int32_t N;
        uint32_t Articles;
        std::vector<uint32_t> TaillesBlocs;
    };
    const Cas cas[] = {
        {12, 1024, 2500, {1024, 1024, 452}},
        {12, 1024, 2048, {1024, 1024}},
        {12, 1024, 1, {1}},
        {10000, 1, 3, {1, 1, 1}},
        {16380, 1, 2, {1, 1}},
        // Sizes whose division gives no block size: one article per block, never a division by zero.
        {16381, 1, 3, {1, 1, 1}},
        {std::numeric_limits<int32_t>::max(), 1, 2, {1, 1}},
    };
    for (const Cas& c : cas) {
        TRef<TZezXiGroupes> table = TableStockee("GROUPES", c.TailleMoyenne);
        ASSERT_EQ(table->NombreArticlesParBloc(), c.N);
        TRef<TGestionDefinitionBlocsZezXi> defs = Creer<TGestionDefinitionBlocsZezXi>();
        NoterTable(*defs, *table, c.Articles);
        const std::vector<TypeBlocArticles> blocs = defs->BlocsDeTable("GROUPES");
        ASSERT_EQ(blocs.size(), c.TaillesBlocs.size()) << c.Articles;
        uint32_t premier = 1;
        for (size_t i = 0; i < blocs.size(); ++i) {
            const uint32_t dernier = premier + c.TaillesBlocs[i] - 1;
            EXPECT_EQ(blocs[i].IdentDebut, 100 + premier) << i;
            EXPECT_EQ(blocs[i].IdentFin, 100 + dernier) << i;
            EXPECT_EQ(blocs[i].Debut, 1000 + 10 * static_cast<int64_t>(premier - 1)) << i;
            premier = dernier + 1;
        }
    }
}

TEST(DefinitionsBlocs, InactifNeNoteRienEtReactiveNoteDeNouveau) {
    TRef<TZezXiGroupes> table = TableStockee("GROUPES", 10000);
    TRef<TGestionDefinitionBlocsZezXi> defs = Creer<TGestionDefinitionBlocsZezXi>();
    EXPECT_TRUE(defs->Actif());
    defs->SetActif(false);
    NoterTable(*defs, *table, 5);
    EXPECT_TRUE(defs->BlocsDeTable("GROUPES").empty());
    EXPECT_EQ(defs->Definitions().NombreArticles(), 0u);
    defs->SetActif(true);
    NoterTable(*defs, *table, 2);
    EXPECT_EQ(defs->BlocsDeTable("GROUPES").size(), 2u);
    TypeOffsetsDArticle offsets;
    EXPECT_FALSE(defs->OffsetsDeTable("GROUPES", offsets));
}

// Tables reported out of order are written and given back sorted by name then first Ident; the
// stream read back gives the same blocks, the open block (IdentFin 0) included.
TEST(DefinitionsBlocs, EcritureRelectureTrieesParNomPuisIdent) {
    TRef<TZezXiGroupes> salles = TableStockee("SALLES", 12);
    TRef<TZezXiGroupes> cours = TableStockee("COURS", 10000);
    TRef<TGestionDefinitionBlocsZezXi> defs = Creer<TGestionDefinitionBlocsZezXi>();
    // Idents decreasing with the rank: the blocks must come back by increasing IdentDebut.
    for (int32_t rang = 1; rang <= 3; ++rang)
        defs->NoterArticle(cours.Get(), 50 * rang, 50 * rang + 5, 900 - static_cast<uint32_t>(rang), rang, 3);
    // Two articles of four reported: the block stays open.
    defs->NoterArticle(salles.Get(), 7, 8, 11, 1, 4);
    defs->NoterArticle(salles.Get(), 8, 9, 12, 2, 4);

    TBinaryFormatter f;
    defs->EcrireDefinitions(f);
    TBinaryFormatter attendu;
    attendu.EcrireLongWord(CMarqueurDefinitionsBlocs);
    attendu.EcrireString("COURS");
    attendu.EcrireLongInt(3);
    for (uint32_t ident : {897u, 898u, 899u}) {
        attendu.EcrireLongWord(ident);
        attendu.EcrireLongWord(ident);
        attendu.EcrireInt64(50 * (900 - ident));
    }
    attendu.EcrireString("SALLES");
    attendu.EcrireLongInt(1);
    attendu.EcrireLongWord(11);
    attendu.EcrireLongWord(0);
    attendu.EcrireInt64(7);
    const std::vector<uint8_t> octets = Octets(f);
    EXPECT_EQ(octets, Octets(attendu));
    EXPECT_EQ(std::string(octets.begin(), octets.begin() + 4), "Bloc");

    TRef<TGestionDefinitionBlocsZezXi> relues = Creer<TGestionDefinitionBlocsZezXi>();
    f.GetFlux().SetPosition(0);
    relues->LireDefinitions(f);
    const std::vector<TypeBlocArticles> blocsCours = relues->BlocsDeTable("COURS");
    ASSERT_EQ(blocsCours.size(), 3u);
    EXPECT_EQ(blocsCours[0].IdentDebut, 897u);
    EXPECT_EQ(blocsCours[0].Debut, 150);
    EXPECT_EQ(blocsCours[2].IdentDebut, 899u);
    const std::vector<TypeBlocArticles> blocsSalles = relues->BlocsDeTable("SALLES");
    ASSERT_EQ(blocsSalles.size(), 1u);
    EXPECT_EQ(blocsSalles[0].IdentFin, 0u);
    EXPECT_TRUE(relues->BlocsDeTable("ABSENTE").empty());
}

TEST(DefinitionsBlocs, LectureRemplaceLesDefinitions) {
    TRef<TZezXiGroupes> table = TableStockee("GROUPES", 10000);
    TRef<TGestionDefinitionBlocsZezXi> defs = Creer<TGestionDefinitionBlocsZezXi>();
    NoterTable(*defs, *table, 4);
    TBinaryFormatter f;
    f.EcrireLongWord(CMarqueurDefinitionsBlocs);
    f.GetFlux().SetPosition(0);
    defs->LireDefinitions(f);
    EXPECT_TRUE(defs->BlocsDeTable("GROUPES").empty());
}

TEST(DefinitionsBlocs, FluxInvalideRefuseEtDefinitionsVides) {
    struct Cas {
        const char* Nom;
        std::function<void(TBinaryFormatter&)> Ecrire;
    };
    const Cas cas[] = {
        {"marqueur faux", [](TBinaryFormatter& f) { f.EcrireLongWord(CMarqueurDefinitionsBlocs + 1); }},
        {"nombre négatif",
         [](TBinaryFormatter& f) {
             f.EcrireLongWord(CMarqueurDefinitionsBlocs);
             f.EcrireString("GROUPES");
             f.EcrireLongInt(-1);
         }},
    };
    for (const Cas& c : cas) {
        TRef<TZezXiGroupes> table = TableStockee("GROUPES", 10000);
        TRef<TGestionDefinitionBlocsZezXi> defs = Creer<TGestionDefinitionBlocsZezXi>();
        NoterTable(*defs, *table, 2);
        TBinaryFormatter f;
        c.Ecrire(f);
        f.GetFlux().SetPosition(0);
        try {
            defs->LireDefinitions(f);
            ADD_FAILURE() << c.Nom;
        } catch (const EExceptionLectureStream& e) {
            EXPECT_EQ(e.Message(), SFluxDefinitionsInvalide) << c.Nom;
        }
        EXPECT_EQ(defs->Definitions().NombreArticles(), 0u) << c.Nom;
    }
}

// A stream cut inside a block: the reading fails and keeps nothing of what it read.
TEST(DefinitionsBlocs, FluxTronqueNeLaisseAucunBloc) {
    TBinaryFormatter f;
    f.EcrireLongWord(CMarqueurDefinitionsBlocs);
    f.EcrireString("GROUPES");
    f.EcrireLongInt(2);
    f.EcrireLongWord(1);
    f.EcrireLongWord(1);
    f.EcrireInt64(10);
    f.EcrireLongWord(2);
    f.GetFlux().SetPosition(0);
    TRef<TGestionDefinitionBlocsZezXi> defs = Creer<TGestionDefinitionBlocsZezXi>();
    EXPECT_ANY_THROW(defs->LireDefinitions(f));
    EXPECT_TRUE(defs->BlocsDeTable("GROUPES").empty());
}

// ---- Providers ----

namespace {

class TInstanciateurBlocs : public TImplemente<TObjetInterfacable, IInstanciateurBase> {
public:
    void CreerBases(int32_t ARang, std::unique_ptr<TBaseXi>& ABaseXi, TRef<TZezBase>& AZezBase) override {
        auto baseXi = CreerBaseXi<TBaseXiZez>(static_cast<uint32_t>(ARang));
        AZezBase = TRef<TZezBase>(Creer<TZezBaseEssai>(static_cast<uint32_t>(ARang), baseXi.get(),
                                                       COptionBaseDetachee, nullptr, nullptr)
                                      .Get());
        ABaseXi = std::move(baseXi);
    }
    TZezBase* GetBasePubliee() override { return nullptr; }
    void SetBasePubliee(TZezBase*) override {}
};

} // namespace

TEST(FournisseursBaseProduit, SuiventLesBasesDeLaListe) {
    TRef<TListeZezBases> liste = Creer<TListeZezBases>(nullptr);
    liste->SetInstanciateur(Creer<TInstanciateurBlocs>().Get());
    TRef<TFournisseursBaseProduitZezBase> fournisseurs =
        Creer<TFournisseursBaseProduitZezBase>(TRef<IListeZezBases>(liste.Get()));
    TRef<IFournisseurBaseProduit> rang2 = fournisseurs->FournisseurDeRang(2);
    TRef<IFournisseurBaseProduit> horsLimites = fournisseurs->FournisseurDeRang(0x80000000u);
    EXPECT_EQ(rang2->BaseProduit(), nullptr);
    liste->CreerBase(2, nullptr);
    ASSERT_NE(liste->BaseXi(2), nullptr);
    EXPECT_EQ(rang2->BaseProduit(), liste->BaseXi(2));
    EXPECT_EQ(fournisseurs->FournisseurDeRang(0)->BaseProduit(), nullptr);
    EXPECT_EQ(horsLimites->BaseProduit(), nullptr);
    liste->SupprimerBase(2);
    EXPECT_EQ(rang2->BaseProduit(), nullptr);
    liste->LibererBases();
}

TEST(FournisseursBaseProduit, BasiqueEtEcriture) {
    auto base = CreerBaseXi<TBaseXiZez>(1);
    TRef<TFournisseurBaseProduitBasique> basique = Creer<TFournisseurBaseProduitBasique>(base.get());
    EXPECT_EQ(basique->BaseProduit(), base.get());
    EXPECT_FALSE(Supports<IFournisseurBaseProduitEcriture>(basique.Get()));

    TRef<TFournisseurBaseProduitBasiqueRW> rw = Creer<TFournisseurBaseProduitBasiqueRW>();
    EXPECT_EQ(rw->BaseProduit(), nullptr);
    TRef<IFournisseurBaseProduitEcriture> ecriture = Supports<IFournisseurBaseProduitEcriture>(rw.Get());
    ASSERT_TRUE(ecriture);
    ecriture->SetBaseProduit(base.get());
    EXPECT_EQ(Supports<IFournisseurBaseProduit>(rw.Get())->BaseProduit(), base.get());
}

// ---- Remote file management ----

TEST(ExceptionGestionFichierADistance, TraverseVersUnPairAvecSonTitre) {
    DeclarerClasses_CommunProduitsBase();
    DeclarerClasses_CommunProduitsData();
    EXPECT_TRUE(TSingletonMetaInfo::GetMetaInfoParNom("EExceptionGestionFichierADistance"));
    EXPECT_TRUE(TSingletonMetaInfo::GetMetaInfoParNom("EExceptionGFADDemandeEnregistrerSous"));

    auto relue = DeserialiserException(
        SerialiserException(EExceptionGFADDemandeEnregistrerSous("Fichier déjà ouvert", "Enregistrer sous")));
    auto* e = dynamic_cast<EExceptionGFADDemandeEnregistrerSous*>(relue.get());
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->Message(), "Fichier déjà ouvert");
    EXPECT_EQ(e->Titre(), "Enregistrer sous");
}
