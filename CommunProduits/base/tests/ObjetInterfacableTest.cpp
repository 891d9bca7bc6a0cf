#include "CommunProduits/base/ObjetInterfacable.h"

#include <gtest/gtest.h>

using namespace qv;

namespace {
struct IValeur : virtual IInterface {
    QV_INTERFACE("{11111111-2222-3333-4444-555555555555}");
    virtual int Valeur() = 0;
};
struct IAutre : virtual IInterface {
    QV_INTERFACE("{11111111-2222-3333-4444-555555555556}");
    virtual int Autre() = 0;
};
int GDetruits = 0;
class TValeur : public TImplemente<TObjetInterfacable, IValeur> {
public:
    using TImplemente::TImplemente;
    ~TValeur() override { ++GDetruits; }
    int Valeur() override { return 42; }
};
} // namespace

TEST(ObjetInterfacable, CompteEtLiberationAutomatique) {
    GDetruits = 0;
    {
        TRef<IValeur> v = Creer<TValeur>();
        EXPECT_EQ(v->Valeur(), 42);
        EXPECT_FALSE(Supports<IAutre>(v));
        TRef<IInterface> i = Supports<IInterface>(v);
        ASSERT_TRUE(i);
        TRef<IValeur> v2 = Supports<IValeur>(i);
        EXPECT_EQ(v2.Get(), v.Get());
        EXPECT_EQ(GDetruits, 0);
    }
    EXPECT_EQ(GDetruits, 1);
}
