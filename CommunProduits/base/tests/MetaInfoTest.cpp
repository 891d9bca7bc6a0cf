#include "CommunProduits/base/MetaInfo.h"

#include "ObjetsTestSerialisation.h"

#include <gtest/gtest.h>

#include <thread>

using namespace qv;
using namespace qv::test_serial;

namespace {

TEST(MetaInfo, ClassesEtParents) {
    EXPECT_FALSE(TSingletonMetaInfo::GetMetaInfoClasse(nullptr));
    auto racine = TSingletonMetaInfo::GetMetaInfoClasse(&ClasseRacine());
    ASSERT_TRUE(racine);
    EXPECT_FALSE(racine->GetMetaInfoParent());

    auto e = TSingletonMetaInfo::GetMetaInfoClasse(&TTestPointDerive::InfoClasse());
    ASSERT_TRUE(e);
    EXPECT_EQ(e->GetClasse(), &TTestPointDerive::InfoClasse());
    std::vector<std::string> chaine;
    for (TRef<IMetaInfoClasse> c = e; c; c = c->GetMetaInfoParent())
        chaine.push_back(c->GetNom());
    EXPECT_EQ(chaine, (std::vector<std::string>{"TTESTPOINTDERIVE", "TTESTPOINT", "TOBJETSERIALISABLE",
                                                "TOBJETINTERFACABLE", "TOBJECT"}));
    // One entry per class.
    EXPECT_EQ(TSingletonMetaInfo::GetMetaInfoClasse(&TTestPointDerive::InfoClasse()), e);
    EXPECT_EQ(e->GetMetaInfoParent(), TSingletonMetaInfo::GetMetaInfoClasse(&TTestPoint::InfoClasse()));
    // Class entries carry no GUID.
    auto cache = Supports<ICacheGuid>(e);
    ASSERT_TRUE(cache);
    EXPECT_TRUE(cache->GetGuid().EstNul());
    EXPECT_EQ(cache->GetGuidConnu(), 0);
}

TEST(MetaInfo, GuidDeclareDeuxFois) {
    constexpr TGuid g = TGuid::Parse("{0A1B2C3D-0000-4000-8000-000000000001}");
    auto a = TSingletonMetaInfo::GetMetaInfo(g, "TestPremierNom");
    auto b = TSingletonMetaInfo::GetMetaInfo(g, "TestSecondNom");
    EXPECT_EQ(a, b);
    EXPECT_EQ(a->GetNom(), "TestPremierNom");
    EXPECT_EQ(TSingletonMetaInfo::GetMetaInfoParNom("TestPremierNom"), a);
    EXPECT_FALSE(TSingletonMetaInfo::GetMetaInfoParNom("TestSecondNom"));
    auto cache = Supports<ICacheGuid>(a);
    EXPECT_EQ(cache->GetGuid(), g);
    EXPECT_EQ(cache->GetGuidConnu(), 1);
}

TEST(MetaInfo, AutresNomsEtCasse) {
    constexpr TGuid g = TGuid::Parse("{0A1B2C3D-0000-4000-8000-000000000002}");
    auto e = TSingletonMetaInfo::GetMetaInfo(g, "TestInteger", {"TestLongInt", "TestÉlève"});
    for (const char* nom : {"TestInteger", "TESTINTEGER", "testlongint", "TESTÉLÈVE", "testélève"})
        EXPECT_EQ(TSingletonMetaInfo::GetMetaInfoParNom(nom), e) << nom;
    // The name is kept as given.
    EXPECT_EQ(e->GetNom(), "TestInteger");
}

TEST(MetaInfo, ClasseTrouveeEnMinuscules) {
    auto e = TSingletonMetaInfo::GetMetaInfoClasse(&TTestAutre::InfoClasse());
    EXPECT_EQ(TSingletonMetaInfo::GetMetaInfoParNom("ttestautre"), e);
}

// An interface entry and a class upper-cased to the same name: no single entry bears the name.
TEST(MetaInfo, Homonymes) {
    static const TInfoClasse homonyme{"TTestHomonyme", &ClasseRacine()};
    constexpr TGuid g = TGuid::Parse("{0A1B2C3D-0000-4000-8000-000000000003}");
    TSingletonMetaInfo::GetMetaInfo(g, "ttesthomonyme");
    EXPECT_TRUE(TSingletonMetaInfo::GetMetaInfoParNom("TTestHomonyme"));
    auto c = TSingletonMetaInfo::GetMetaInfoClasse(&homonyme);
    EXPECT_FALSE(TSingletonMetaInfo::GetMetaInfoParNom("TTestHomonyme"));
    EXPECT_EQ(TSingletonMetaInfo::GetMetaInfoClasse(&homonyme), c);
}

TEST(MetaInfo, NomAbsentPuisDeclare) {
    EXPECT_FALSE(TSingletonMetaInfo::GetMetaInfoParNom("TestPlusTard"));
    auto e = TSingletonMetaInfo::GetMetaInfo(TGuid::Parse("{0A1B2C3D-0000-4000-8000-000000000004}"),
                                             "TestPlusTard");
    EXPECT_EQ(TSingletonMetaInfo::GetMetaInfoParNom("TestPlusTard"), e);
}

TEST(MetaInfo, EntreesDecrites) {
    auto e = TSingletonMetaInfo::GetMetaInfo(TGuid::Parse("{0A1B2C3D-0000-4000-8000-000000000005}"),
                                             "TestDecrite");
    auto avec = Supports<IAvecMetaInfoClasse>(e);
    ASSERT_TRUE(avec);
    EXPECT_EQ(avec->GetMetaInfoClasse()->GetNom(), "TMETAINFO");
    auto classe = TSingletonMetaInfo::GetMetaInfoClasse(&TTestPoint::InfoClasse());
    EXPECT_EQ(Supports<IAvecMetaInfoClasse>(classe)->GetMetaInfoClasse()->GetNom(), "TMETAINFOCLASSE");
}

TEST(MetaInfo, NomCle) {
    EXPECT_EQ(NomCleMetaInfo("aZ_09éÿ÷"), "AZ_09ÉŸ÷");
}

// Threads that declare and look up at the same time attach one set of instantiators.
TEST(MetaInfo, DeclarationsConcurrentes) {
    class TTestConcurrente : public TObjetSerialisable {
        QV_CLASSE_SERIALISABLE(TTestConcurrente, TObjetSerialisable)
        using TObjetSerialisable::TObjetSerialisable;
    };
    std::vector<std::thread> threads;
    std::vector<IInstanciateur*> vus(8);
    for (size_t i = 0; i < vus.size(); ++i)
        threads.emplace_back([&, i] {
            auto e = TTestConcurrente::DeclarerMetaInfoClasse();
            vus[i] = Supports<IInstanciateur>(e).Get();
            TSingletonMetaInfo::GetMetaInfo(TGuid::Parse("{0A1B2C3D-0000-4000-8000-000000000006}"),
                                            "TestConcurrente");
        });
    for (auto& t : threads)
        t.join();
    for (auto* v : vus)
        EXPECT_EQ(v, vus[0]);
}

} // namespace
