// The identifier sources: reading both stored layouts, the choice between them, and the built-in
// sources ensured once.
#include "Halvane/application/SourcesIdentifiants.h"

#include "CommunProduits/base/DeclarationsBase.h"
#include "CommunProduits/data/BaseXi.h"
#include "CommunProduits/data/DeclarationsData.h"

#include <gtest/gtest.h>

using namespace qv;

namespace {

class TBaseSources : public TBaseXi {
public:
    using TBaseXi::TBaseXi;
    TXiSourceIdentifiant* Sources = nullptr;

protected:
    void CreerTables() override {
        TRef<TXiSourceIdentifiant> t = Creer<TXiSourceIdentifiant>();
        Sources = t.Get();
        AjouterXi(Sources);
    }
};

// Creates the sources in the table, as the base's service does.
class TServiceSourcesEssai : public TImplemente<TObjetInterfacable, IServiceSourceIdentifiantCP> {
public:
    explicit TServiceSourcesEssai(TXiSourceIdentifiant& ATable) : FTable(&ATable) {}
    uint32_t Creer(const std::string& ANom, const std::string& AIdentifiantInterne,
                   TypeGenreSourceIdentifiant AGenre) override {
        Crees.push_back(ANom);
        TypeSourceIdentifiant s{0, ANom, AIdentifiantInterne, AGenre};
        return FTable->Creer(&s);
    }
    std::vector<std::string> Crees;

private:
    TXiSourceIdentifiant* FTable;
};

} // namespace

TEST(SourcesIdentifiants, LectureDesDeuxDispositions) {
    // A stored kind 0 is a partner; the others are kept.
    EXPECT_EQ(LireSourceIdentifiant({7, "Ent", "x", gsiInconnu}).Genre, gsiPartenaire);
    EXPECT_EQ(LireSourceIdentifiant({7, "Ent", "x", gsiServicesCloud}).Genre, gsiServicesCloud);
    const TypeSourceIdentifiant s = LireSourceIdentifiant({7, "CAS", "autre", gsiDelegationAuthentification});
    EXPECT_EQ(s.IdentifiantInterne, "autre");
    // The older layout gives "CAS" and "ADFS" their fixed identifiers, whatever was stored.
    EXPECT_EQ(LireSourceIdentifiantAvantDelegationsParEspace({7, "CAS", "autre", 1}).IdentifiantInterne,
              CIdentifiantInterneCAS);
    EXPECT_EQ(LireSourceIdentifiantAvantDelegationsParEspace({8, "ADFS", "", 1}).IdentifiantInterne,
              CIdentifiantInterneADFS);
    EXPECT_EQ(LireSourceIdentifiantAvantDelegationsParEspace({9, "cas", "gardé", 0}).IdentifiantInterne, "gardé");
    EXPECT_EQ(LireSourceIdentifiantAvantDelegationsParEspace({9, "cas", "gardé", 0}).Genre, gsiInconnu);
    const TypeZezSourceIdentifiant e = EcrireSourceIdentifiant({3, "Saml", "i", gsiDelegationAuthentification});
    EXPECT_EQ(e.Ident, 3u);
    EXPECT_EQ(e.Nom, "Saml");
    EXPECT_EQ(e.IdentifiantInterne, "i");
    EXPECT_EQ(e.Genre, gsiDelegationAuthentification);
}

TEST(SourcesIdentifiants, ChoixDeLaDisposition) {
    struct Cas {
        TypeVersion Version;
        uint8_t Genre;
        bool Ancienne;
        TypeVersion VersionTable;
    };
    const Cas cas[] = {
        {{2020, 3}, 4, true, {15, 0, 0, 0}},
        {{2021}, 4, false, {15, 0, 0, 0}},
        {{2020, 3}, 1, false, {27, 0, 0, 0}},
        {{2019}, 2, false, {}},
    };
    for (const Cas& c : cas) {
        const auto choix = ChoisirStockageSourcesIdentifiants(c.Version, c.Genre);
        EXPECT_EQ(choix.AvantDelegationsParEspace, c.Ancienne) << int(c.Genre);
        EXPECT_EQ(choix.VersionTable.Numeros, c.VersionTable.Numeros) << int(c.Genre);
    }
}

TEST(SourcesIdentifiants, SourcesIntegreesAssureesUneFois) {
    auto base = CreerBaseXi<TBaseSources>(1u);
    auto service = Creer<TServiceSourcesEssai>(*base->Sources);
    // CAS stored under another name is found by its kind and internal identifier.
    TypeSourceIdentifiant cas{0, "CAS académique", CIdentifiantInterneCAS, gsiDelegationAuthentification};
    base->Sources->Creer(&cas);
    // Only looking: nothing is created.
    EXPECT_EQ(AssurerSourcesIdentifiantsIntegrees(*base->Sources, service.Get(), true), 0);
    EXPECT_EQ(base->Sources->NombreArticles(), 1u);
    EXPECT_EQ(AssurerSourcesIdentifiantsIntegrees(*base->Sources, service.Get(), false), 8);
    EXPECT_EQ(service->Crees, (std::vector<std::string>{"ADFS", "GraineInternePourICal", "GraineInternePourBaseUti",
                                                        "Saml", "EduConnect", "GraineDigipostePartnerUserId",
                                                        "GraineDigiposteRouteCode", "Emargement"}));
    EXPECT_EQ(AssurerSourcesIdentifiantsIntegrees(*base->Sources, service.Get(), false), 0);
    EXPECT_EQ(base->Sources->NombreArticles(), 9u);
    const auto n = base->Sources->ChercherParNom("GraineDigiposteRouteCode");
    ASSERT_TRUE(n);
    TypeSourceIdentifiant s;
    ASSERT_TRUE(base->Sources->LireArticle(*n, &s));
    EXPECT_EQ(s.Genre, gsiServicesCloud);
    EXPECT_EQ(s.IdentifiantInterne, "");
}

namespace {

// A stored base that declares the identifier sources on its in-memory base.
class TZezBaseSources : public TZezBaseTrans {
public:
    using TZezBaseTrans::TZezBaseTrans;
    TZezXi* Table = nullptr;
    void DeclarerParametresBase() override { Table = TInstanciateurSourceIdentifiant::Instancier(*this, 20, 0); }
};

} // namespace

TEST(SourcesIdentifiants, TableStockeeSelonLaBase) {
    DeclarerClasses_CommunProduitsBase();
    DeclarerClasses_CommunProduitsData();
    struct Cas {
        uint8_t Produit;
        TypeVersion Version;
        bool Ancienne;
    };
    for (const Cas& c : {Cas{4, {2020, 1}, true}, Cas{4, {2021, 0}, false}, Cas{1, {2020, 1}, false}}) {
        auto baseXi = CreerBaseXi<TBaseSources>(1u);
        auto base = Creer<TZezBaseSources>(1, baseXi.get(), 0, nullptr, nullptr);
        base->SetProduitEntete(c.Produit);
        base->SetVersion(c.Version, true);
        ASSERT_NE(base->Table, nullptr) << int(c.Produit);
        EXPECT_EQ(dynamic_cast<TZezSourceIdentifiantAvantDelegationsParEspace*>(base->Table) != nullptr, c.Ancienne);
        EXPECT_NE(dynamic_cast<TZezSourceIdentifiant*>(base->Table), nullptr);
        EXPECT_EQ(base->GetZezDonnee(CNomTableSourcesIdentifiants), base->Table);
        // Read through the table's own conversion: the older layout fixes the CAS identifier.
        TypeZezSourceIdentifiant stocke{5, "CAS", "ancien", gsiInconnu};
        TypeSourceIdentifiant memoire;
        base->Table->ConvertirStockageVersMemoire(&stocke, &memoire, 0);
        EXPECT_EQ(memoire.IdentifiantInterne, c.Ancienne ? CIdentifiantInterneCAS : "ancien");
        EXPECT_EQ(memoire.Genre, c.Ancienne ? gsiInconnu : gsiPartenaire);
        base->Detruire();
    }
}
