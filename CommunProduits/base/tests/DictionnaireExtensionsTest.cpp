#include "CommunProduits/base/DictionnaireExtensions.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <iostream>
#include <string>
#include <thread>

using namespace qv;

namespace {

struct IServiceA : virtual IInterface {
    QV_INTERFACE("{A0000000-0000-0000-0000-00000000000A}");
    virtual int A() = 0;
};
struct IServiceB : virtual IInterface {
    QV_INTERFACE("{B0000000-0000-0000-0000-00000000000B}");
    virtual int B() = 0;
};
struct IServiceC : virtual IInterface {
    QV_INTERFACE("{C0000000-0000-0000-0000-00000000000C}");
    virtual int C() = 0;
};

class TService : public TImplemente<TObjetInterfacable, IServiceA, IServiceB> {
public:
    TService(std::atomic<int>& ADetruits, int AValeur) : FDetruits(ADetruits), FValeur(AValeur) {}
    ~TService() override { ++FDetruits; }
    int A() override { return FValeur; }
    int B() override { return -FValeur; }

private:
    std::atomic<int>& FDetruits;
    int FValeur;
};

IInterface* Interface(const TRef<TService>& s) {
    return s->CommeInterface();
}

} // namespace

TEST(DictionnaireExtensions, AjoutEtConsultation) {
    std::atomic<int> detruits{0};
    {
        TDictionnaireExtensions d;
        EXPECT_TRUE(d.EstVide());
        TRef<TService> s = Creer<TService>(detruits, 3);
        d.AjouterExtension(IServiceA::IID, Interface(s));
        EXPECT_FALSE(d.EstVide());
        EXPECT_TRUE(d.Connait(IServiceA::IID));
        EXPECT_FALSE(d.Connait(IServiceB::IID));
        EXPECT_EQ(s->CompteurReferences(), 2); // the dictionary holds one reference
        TRef<IServiceA> a = d.Get<IServiceA>();
        ASSERT_TRUE(a);
        EXPECT_EQ(a->A(), 3);
        TRef<IServiceA> a2;
        EXPECT_TRUE(d.TryGet(a2));
        EXPECT_EQ(a2.Get(), a.Get());
        s = nullptr;
        a = nullptr;
        a2 = nullptr;
        EXPECT_EQ(detruits, 0);
    }
    // The dictionary released what it held.
    EXPECT_EQ(detruits, 1);
}

TEST(DictionnaireExtensions, ExtensionVideIgnoree) {
    TDictionnaireExtensions d;
    EXPECT_NO_THROW(d.AjouterExtension(IServiceA::IID, nullptr));
    EXPECT_NO_THROW(d.AjouterExtensions({IServiceA::IID, IServiceB::IID}, nullptr));
    EXPECT_TRUE(d.EstVide());
}

TEST(DictionnaireExtensions, DoublonRefuse) {
    std::atomic<int> detruits{0};
    TDictionnaireExtensions d;
    TRef<TService> s1 = Creer<TService>(detruits, 1);
    TRef<TService> s2 = Creer<TService>(detruits, 2);
    d.AjouterExtension(IServiceA::IID, Interface(s1));
    try {
        d.AjouterExtension(IServiceA::IID, Interface(s2));
        FAIL() << "pas d'exception";
    } catch (const EListError& e) {
        EXPECT_STREQ(e.what(), "Doublons non autorisés");
    }
    EXPECT_EQ(d.Get<IServiceA>()->A(), 1);
    EXPECT_EQ(s2->CompteurReferences(), 1); // nothing kept of the refused one

    // In a list, the first duplicate stops the loop; the GUIDs before it stay registered.
    EXPECT_THROW(d.AjouterExtensions({IServiceB::IID, IServiceA::IID, IServiceC::IID}, Interface(s2)),
                 EListError);
    EXPECT_TRUE(d.Connait(IServiceB::IID));
    EXPECT_FALSE(d.Connait(IServiceC::IID));
    EXPECT_EQ(d.Get<IServiceB>()->B(), -2);
    EXPECT_EQ(d.Get<IServiceA>()->A(), 1);
}

TEST(DictionnaireExtensions, SuppressionSousTousSesGuids) {
    std::atomic<int> detruits{0};
    TDictionnaireExtensions d;
    {
        TRef<TService> s = Creer<TService>(detruits, 1);
        d.AjouterExtensions({IServiceA::IID, IServiceB::IID}, Interface(s));
        EXPECT_EQ(s->CompteurReferences(), 3);
    }
    d.SupprimerExtension(IServiceA::IID);
    EXPECT_FALSE(d.Connait(IServiceA::IID));
    EXPECT_FALSE(d.Connait(IServiceB::IID));
    EXPECT_TRUE(d.EstVide());
    EXPECT_EQ(detruits, 1);
    // Nothing registered under the GUID: nothing happens.
    EXPECT_NO_THROW(d.SupprimerExtension(IServiceA::IID));
}

TEST(DictionnaireExtensions, SuppressionLaisseLesAutresObjets) {
    std::atomic<int> detruits{0};
    TDictionnaireExtensions d;
    TRef<TService> s1 = Creer<TService>(detruits, 1);
    TRef<TService> s2 = Creer<TService>(detruits, 2);
    d.AjouterExtension(IServiceA::IID, Interface(s1));
    d.AjouterExtension(IServiceB::IID, Interface(s2));
    d.SupprimerExtension(IServiceA::IID);
    EXPECT_FALSE(d.Connait(IServiceA::IID));
    ASSERT_TRUE(d.Connait(IServiceB::IID));
    EXPECT_EQ(d.Get<IServiceB>()->B(), -2);
    EXPECT_EQ(s1->CompteurReferences(), 1);

    d.SupprimerExtensionParInstance(Interface(s1)); // no longer there: nothing
    d.SupprimerExtensionParInstance(Interface(s2));
    EXPECT_TRUE(d.EstVide());
    EXPECT_EQ(s2->CompteurReferences(), 1);
}

TEST(DictionnaireExtensions, ExtensionManquante) {
    std::atomic<int> detruits{0};
    TDictionnaireExtensions d;
    EXPECT_EQ(d.GetNonType(IServiceC::IID, true), nullptr);
    EXPECT_FALSE(d.Get<IServiceC>(true));
    try {
        d.GetNonType(IServiceC::IID, false);
        FAIL() << "pas d'exception";
    } catch (const EExtensionNonSupportee_GraveNePasIgnorer& e) {
        EXPECT_EQ(e.Message(), "Extension non recensée {C0000000-0000-0000-0000-00000000000C}");
        EXPECT_STREQ(e.NomClasse(), "EExtensionNonSupportee_GraveNePasIgnorer");
    }
    // Registered under a GUID that the object does not implement: treated as missing.
    TRef<TService> s = Creer<TService>(detruits, 1);
    d.AjouterExtension(IServiceC::IID, Interface(s));
    void* p = reinterpret_cast<void*>(0x1);
    EXPECT_FALSE(d.TryGetNonType(IServiceC::IID, &p));
    EXPECT_EQ(p, nullptr);
    TRef<IServiceC> c;
    EXPECT_FALSE(d.TryGet(c));
    EXPECT_FALSE(c);
    EXPECT_THROW(d.Get<IServiceC>(), EExtensionNonSupportee_GraveNePasIgnorer);
    EXPECT_EQ(s->CompteurReferences(), 2);
}

namespace {
// A service whose destructor consults and changes the dictionary that releases it.
class TServiceQuiConsulte : public TImplemente<TObjetInterfacable, IServiceA> {
public:
    explicit TServiceQuiConsulte(TDictionnaireExtensions& ADictionnaire, bool& AVuB)
        : FDictionnaire(ADictionnaire), FVuB(AVuB) {}
    ~TServiceQuiConsulte() override {
        FVuB = FDictionnaire.Connait(IServiceB::IID);
        FDictionnaire.SupprimerExtension(IServiceC::IID);
    }
    int A() override { return 0; }

private:
    TDictionnaireExtensions& FDictionnaire;
    bool& FVuB;
};
} // namespace

TEST(DictionnaireExtensions, ServiceQuiConsulteLeDictionnaireEnPartant) {
    std::atomic<int> detruits{0};
    TDictionnaireExtensions d;
    bool vuB = true;
    TRef<TService> autre = Creer<TService>(detruits, 1);
    d.AjouterExtension(IServiceA::IID, Creer<TServiceQuiConsulte>(d, vuB)->CommeInterface());
    d.AjouterExtension(IServiceB::IID, Interface(autre));
    d.AjouterExtension(IServiceC::IID, Interface(autre));
    d.SupprimerExtension(IServiceA::IID);
    EXPECT_TRUE(vuB);
    EXPECT_FALSE(d.Connait(IServiceC::IID));
    EXPECT_FALSE(d.Connait(IServiceB::IID));
    EXPECT_EQ(autre->CompteurReferences(), 1);

    d.AjouterExtension(IServiceA::IID, Creer<TServiceQuiConsulte>(d, vuB)->CommeInterface());
    d.AjouterExtension(IServiceB::IID, Interface(autre));
    d.Vider();
    EXPECT_FALSE(vuB); // already emptied when the service went
    EXPECT_TRUE(d.EstVide());
    EXPECT_EQ(autre->CompteurReferences(), 1);
}

// ----- The process-wide dictionary -----
// Its binding is never reset: the tests bind it from the test program's main thread only.

TEST(SingletonDictionnaireExtensions, ServicesTrouvesParGuid) {
    std::atomic<int> detruits{0};
    TRef<TService> s = Creer<TService>(detruits, 8);
    TSingletonDictionnaireExtensions::AjouterExtensions({IServiceA::IID, IServiceB::IID}, Interface(s));
    EXPECT_TRUE(TSingletonDictionnaireExtensions::Connait(IServiceB::IID));
    EXPECT_EQ(TSingletonDictionnaireExtensions::Get<IServiceA>()->A(), 8);
    EXPECT_EQ(TSingletonDictionnaireExtensions::GetDictionnaireExtensions().Get<IServiceB>()->B(), -8);
    TSingletonDictionnaireExtensions::SupprimerExtension(IServiceB::IID);
    EXPECT_FALSE(TSingletonDictionnaireExtensions::Connait(IServiceA::IID));
    EXPECT_EQ(s->CompteurReferences(), 1);
}

TEST(SingletonDictionnaireExtensions, UnAutreThreadEstRefuse) {
    std::atomic<int> detruits{0};
    TRef<TService> s = Creer<TService>(detruits, 1);
    TSingletonDictionnaireExtensions::AjouterExtension(IServiceC::IID, Interface(s));
    IInterface* brut = Interface(s);
    std::string message;
    int refus = 0;
    std::thread t([&] {
        auto essayer = [&](auto action) {
            try {
                action();
            } catch (const Exception& e) {
                message = e.Message();
                ++refus;
            }
        };
        essayer([] { TSingletonDictionnaireExtensions::GetDictionnaireExtensions(); });
        essayer([] { TSingletonDictionnaireExtensions::Connait(IServiceC::IID); });
        essayer([&] { TSingletonDictionnaireExtensions::AjouterExtension(IServiceA::IID, brut); });
        essayer([] { TSingletonDictionnaireExtensions::SupprimerExtension(IServiceC::IID); });
        essayer([] { TSingletonDictionnaireExtensions::Get<IServiceA>(true); });
    });
    t.join();
    EXPECT_EQ(refus, 5);
    EXPECT_EQ(message, "On ne doit pas accéder aux extensions plusieurs threads.");
    // Untouched, and still usable from the bound thread.
    EXPECT_TRUE(TSingletonDictionnaireExtensions::Connait(IServiceC::IID));
    EXPECT_FALSE(TSingletonDictionnaireExtensions::Connait(IServiceA::IID));
    EXPECT_EQ(s->CompteurReferences(), 2);
    TSingletonDictionnaireExtensions::SupprimerExtension(IServiceC::IID);
}

TEST(SingletonDictionnaireExtensions, RecreeApresLaFinalisationPrecoce) {
    std::atomic<int> detruits{0};
    TSingletonDictionnaireExtensions::AjouterExtension(IServiceA::IID,
                                                       Creer<TService>(detruits, 1)->CommeInterface());
    TClasseFinalisable::FinaliserTout(cfFinalisationPrecoce);
    // Whatever was still registered is released.
    EXPECT_EQ(detruits, 1);
    TDictionnaireExtensions& d = TSingletonDictionnaireExtensions::GetDictionnaireExtensions();
    EXPECT_TRUE(d.EstVide());
    // The new one is registered for the next early pass too.
    TSingletonDictionnaireExtensions::AjouterExtension(IServiceA::IID,
                                                       Creer<TService>(detruits, 2)->CommeInterface());
    TClasseFinalisable::FinaliserTout(cfFinalisationPrecoce);
    EXPECT_EQ(detruits, 2);
    EXPECT_TRUE(TSingletonDictionnaireExtensions::GetDictionnaireExtensions().EstVide());
}

namespace {
// In a child process, where the dictionary is still unbound: the first thread to ask is bound.
[[noreturn]] void PremierThreadLie() {
    bool premierOk = false;
    std::thread t([&] {
        TSingletonDictionnaireExtensions::GetDictionnaireExtensions();
        premierOk = true;
    });
    t.join();
    std::string message;
    try {
        TSingletonDictionnaireExtensions::GetDictionnaireExtensions();
    } catch (const Exception& e) {
        message = e.Message();
    }
    std::cerr << (premierOk ? "lie; " : "non lie; ") << message << std::endl;
    std::exit(0);
}
} // namespace

TEST(SingletonDictionnaireExtensions, LePremierThreadDemandeurEstLie) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(PremierThreadLie(), testing::ExitedWithCode(0),
                "lie; On ne doit pas accéder aux extensions plusieurs threads\\.");
}
