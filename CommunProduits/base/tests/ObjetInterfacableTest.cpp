#include "CommunProduits/base/ObjetInterfacable.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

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
struct ITroisieme : virtual IInterface {
    QV_INTERFACE("{11111111-2222-3333-4444-555555555557}");
    virtual int Troisieme() = 0;
};
int GDetruits = 0;
class TValeur : public TImplemente<TObjetInterfacable, IValeur> {
public:
    using TImplemente::TImplemente;
    ~TValeur() override { ++GDetruits; }
    int Valeur() override { return 42; }
};

// Counts its destructions in a counter of the test's own.
class TCompte : public TImplemente<TObjetInterfacable, IValeur> {
public:
    TCompte(std::atomic<int>& ADetruits, bool ALiberationAutomatique = true)
        : TImplemente(ALiberationAutomatique), FDetruits(ADetruits) {}
    ~TCompte() override { ++FDetruits; }
    int Valeur() override { return 7; }

private:
    std::atomic<int>& FDetruits;
};

int32_t CompteExterne(IInterface* i) {
    // The count as seen through the interface: one more then back.
    int32_t n = i->_AddRef();
    i->_Release();
    return n - 1;
}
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

TEST(ObjetInterfacable, InterfaceNonImplementeeRepondNoInterface) {
    std::atomic<int> detruits{0};
    TRef<TCompte> o = Creer<TCompte>(detruits);
    void* p = reinterpret_cast<void*>(0x1);
    EXPECT_EQ(o->QueryInterface(IAutre::IID, &p), E_NOINTERFACE);
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(o->CompteurReferences(), 1);
    EXPECT_EQ(o->QueryInterface(IAvecConteneur::IID, &p), S_OK);
    EXPECT_EQ(p, static_cast<IAvecConteneur*>(o.Get()));
    EXPECT_EQ(o->CompteurReferences(), 2);
    static_cast<IAvecConteneur*>(p)->_Release();
}

namespace {
// Hands itself out as an interface from its constructor and takes the reference back.
class TSeDonneEnConstruction : public TImplemente<TObjetInterfacable, IValeur> {
public:
    explicit TSeDonneEnConstruction(std::atomic<int>& ADetruits) : FDetruits(ADetruits) {
        TRef<IValeur> moi(this);
        FCompteDansConstructeur = moi->Valeur();
    }
    ~TSeDonneEnConstruction() override { ++FDetruits; }
    int Valeur() override { return CompteurReferences(); }
    int FCompteDansConstructeur = 0;

private:
    std::atomic<int>& FDetruits;
};
} // namespace

TEST(ObjetInterfacable, ReferencesPendantLaConstructionNeLibererentPas) {
    std::atomic<int> detruits{0};
    TRef<TSeDonneEnConstruction> o = Creer<TSeDonneEnConstruction>(detruits);
    EXPECT_EQ(o->FCompteDansConstructeur, 1);
    EXPECT_EQ(detruits, 0);
    EXPECT_EQ(o->CompteurReferences(), 1);
    o = nullptr;
    EXPECT_EQ(detruits, 1);
}

namespace {
// Self-freeing; its destructor takes and drops a reference to itself, then tries to free itself
// again.
class TDetruitDeuxFois : public TImplemente<TObjetInterfacable, IValeur> {
public:
    TDetruitDeuxFois(std::string& AMessage, std::atomic<int>& ADetruits)
        : FMessage(AMessage), FDetruits(ADetruits) {}
    ~TDetruitDeuxFois() override {
        {
            TRef<IValeur> moi(this); // count 1 -> 0 must not start a second destruction
        }
        try {
            Liberer();
        } catch (const Exception& e) {
            FMessage = e.Message();
        }
        ++FDetruits;
    }
    int Valeur() override { return 0; }

private:
    std::string& FMessage;
    std::atomic<int>& FDetruits;
};
} // namespace

TEST(ObjetInterfacable, DoubleDestructionSignalee) {
    std::string message;
    std::atomic<int> detruits{0};
    TRef<IValeur> o = Creer<TDetruitDeuxFois>(message, detruits);
    o = nullptr;
    EXPECT_EQ(message, "Erreur interne : double destruction d'un objet de classe TDetruitDeuxFois.");
    EXPECT_EQ(detruits, 1);
}

TEST(ObjetInterfacable, LibererUnObjetReferenceCommeInterface) {
    std::atomic<int> detruits{0};
    TCompte* o = CreerObjet<TCompte>(detruits, false);
    TRef<IValeur> ref(o);
    try {
        o->Liberer();
        FAIL() << "pas d'exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Erreur interne : tentative de destruction d'un objet de classe TCompte "
                               "référencé comme interface.");
    }
    // The object is intact and can still be freed once the reference is gone.
    EXPECT_EQ(detruits, 0);
    EXPECT_EQ(ref->Valeur(), 7);
    ref = nullptr;
    EXPECT_EQ(detruits, 0); // owned: releases never free it
    o->Liberer();
    EXPECT_EQ(detruits, 1);
}

TEST(ObjetInterfacable, LibererQuandInutilise) {
    std::atomic<int> detruits{0};
    {
        // Unreferenced: freed at once.
        TCompte* o = CreerObjet<TCompte>(detruits, false);
        o->LibererQuandInutilise();
        EXPECT_EQ(detruits, 1);
    }
    {
        // Referenced: the last release frees it.
        TCompte* o = CreerObjet<TCompte>(detruits, false);
        TRef<IValeur> a(o), b(o);
        o->LibererQuandInutilise();
        EXPECT_EQ(detruits, 1);
        a = nullptr;
        EXPECT_EQ(detruits, 1);
        b = nullptr;
        EXPECT_EQ(detruits, 2);
    }
    {
        // Not yet constructed (the step runs after the constructors): freed by the first release
        // that brings the count to zero afterwards.
        auto* o = new TCompte(detruits, false);
        o->LibererQuandInutilise();
        EXPECT_EQ(detruits, 2);
        o->AfterConstruction();
        TRef<IValeur> a(o);
        a = nullptr;
        EXPECT_EQ(detruits, 3);
    }
}

TEST(ObjetInterfacable, CompteurPartageEntreThreads) {
    std::atomic<int> detruits{0};
    TRef<IValeur> racine = Creer<TCompte>(detruits);
    std::atomic<bool> depart{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([copie = racine, &depart]() mutable {
            while (!depart)
                std::this_thread::yield();
            for (int i = 0; i < 20000; ++i) {
                TRef<IValeur> a = copie;
                TRef<IInterface> b = Supports<IInterface>(a);
            }
            copie = nullptr; // the last of the threads may be the one that frees it
        });
    racine = nullptr; // the threads hold the only references now
    depart = true;
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(detruits, 1);
}

namespace {
class TConteneurSimple : public TImplemente<TObjetInterfacable, IAutre> {
public:
    using TImplemente::TImplemente;
    int Autre() override { return 1; }
};
} // namespace

TEST(ObjetInterfacable, AgregationReporteLesReferencesSurLeConteneur) {
    std::atomic<int> detruits{0};
    TConteneurSimple* c = CreerObjet<TConteneurSimple>(false);
    TCompte* o = CreerObjet<TCompte>(detruits, false);
    {
        TRef<IValeur> r1(o), r2(o), r3(o);
        TRef<IInterface> rc(c->CommeInterface());
        ASSERT_TRUE(o->DefinirConteneur(c->CommeInterface(), false));
        EXPECT_EQ(o->CompteurReferences(), 0);
        EXPECT_EQ(c->CompteurReferences(), 4);
        EXPECT_EQ(o->GetConteneur().Get(), c->CommeInterface());
        // A release through the aggregated object answers the container's count.
        EXPECT_EQ(r3.Detacher()->_Release(), 3);
        EXPECT_EQ(c->CompteurReferences(), 3);
        // Without delegation the object answers for itself.
        EXPECT_FALSE(Supports<IAutre>(r1));

        // A second container is refused and nothing changes.
        TConteneurSimple* c2 = CreerObjet<TConteneurSimple>(false);
        EXPECT_FALSE(o->DefinirConteneur(c2->CommeInterface(), true));
        EXPECT_EQ(o->GetConteneur().Get(), c->CommeInterface());
        EXPECT_EQ(c->CompteurReferences(), 3);
        EXPECT_EQ(c2->CompteurReferences(), 0);
        EXPECT_EQ(o->CompteurReferences(), 0);
        EXPECT_FALSE(Supports<IAutre>(r1));
        c2->Liberer();
    }
    EXPECT_EQ(c->CompteurReferences(), 0);
    EXPECT_EQ(detruits, 0);
    o->Liberer();
    c->Liberer();
    EXPECT_EQ(detruits, 1);
}

TEST(ObjetInterfacable, AgregationAvecDelegation) {
    std::atomic<int> detruits{0};
    TConteneurSimple* c = CreerObjet<TConteneurSimple>(false);
    TCompte* o = CreerObjet<TCompte>(detruits, false);
    ASSERT_TRUE(o->DefinirConteneur(c->CommeInterface(), true));
    {
        TRef<IValeur> v(o);
        EXPECT_EQ(CompteExterne(c->CommeInterface()), 1);
        // Queries go to the container: its interfaces are reached, the object's own are not.
        TRef<IAutre> a = Supports<IAutre>(v);
        ASSERT_TRUE(a);
        EXPECT_EQ(a->Autre(), 1);
        EXPECT_FALSE(Supports<IValeur>(v));
        EXPECT_EQ(c->CompteurReferences(), 2);
    }
    EXPECT_EQ(c->CompteurReferences(), 0);
    o->Liberer();
    c->Liberer();
    EXPECT_EQ(detruits, 1);
}

// A container that is no extensible object knows nothing of what it holds: a self-freeing object
// aggregated into it frees itself when the last reference, released through it, ends the shared
// count; a release that leaves references to the container frees nothing.
TEST(ObjetInterfacable, AgregeDansUnConteneurSimpleSeLibereALaDerniereReference) {
    std::atomic<int> detruits{0};
    struct TConteneurCompte : TImplemente<TObjetInterfacable, IAutre> {
        explicit TConteneurCompte(std::atomic<int>& ADetruits) : FDetruits(ADetruits) {}
        ~TConteneurCompte() override { ++FDetruits; }
        int Autre() override { return 1; }
        std::atomic<int>& FDetruits;
    };
    TRef<IAutre> c = Creer<TConteneurCompte>(detruits);
    TRef<IValeur> v = Creer<TCompte>(detruits);
    ASSERT_TRUE(Supports<IAvecConteneur>(v)->DefinirConteneur(c.Get(), false));
    TRef<IValeur> v2 = v;
    v2 = nullptr;
    EXPECT_EQ(detruits, 0);
    c = nullptr;
    EXPECT_EQ(detruits, 0);
    EXPECT_EQ(v->Valeur(), 7);
    v = nullptr; // the last reference of the shared count
    EXPECT_EQ(detruits, 2);
}

// ----- Extensible objects -----

namespace {
class TExtensible : public TImplemente<TObjetInterfacableExtensible, IAutre> {
public:
    TExtensible(std::atomic<int>& ADetruits, bool ALiberationAutomatique = true)
        : TImplemente(ALiberationAutomatique), FDetruits(ADetruits) {}
    ~TExtensible() override { ++FDetruits; }
    int Autre() override { return 2; }

private:
    std::atomic<int>& FDetruits;
};

class TExtension : public TImplemente<TObjetInterfacable, IValeur, ITroisieme> {
public:
    TExtension(std::atomic<int>& ADetruits, bool ALiberationAutomatique = true)
        : TImplemente(ALiberationAutomatique), FDetruits(ADetruits) {}
    ~TExtension() override { ++FDetruits; }
    int Valeur() override { return 5; }
    int Troisieme() override { return 3; }

private:
    std::atomic<int>& FDetruits;
};
} // namespace

TEST(ObjetExtensible, ExtensionJointeRepondPourLeCompose) {
    std::atomic<int> dc{0}, de{0};
    TRef<IInterfaceExtensible> c = Creer<TExtensible>(dc);
    TRef<IAvecConteneur> e = Creer<TExtension>(de);
    ASSERT_TRUE(c->AjouterExtension(IValeur::IID, e.Get()));
    // The container answers for the extension's interface, the extension for the container's.
    TRef<IValeur> v = Supports<IValeur>(c);
    ASSERT_TRUE(v);
    EXPECT_EQ(v->Valeur(), 5);
    TRef<IAutre> a = Supports<IAutre>(e);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->Autre(), 2);
    TRef<IInterfaceExtensible> c2 = Supports<IInterfaceExtensible>(v);
    EXPECT_EQ(c2.Get(), c.Get());
    // Only the GUID it was attached under is reached through the container.
    EXPECT_FALSE(Supports<ITroisieme>(c));
    EXPECT_FALSE(Supports<ITroisieme>(e));
    // Every reference counts on the container.
    EXPECT_EQ(CompteExterne(c.Get()), 5);
    EXPECT_EQ(CompteExterne(e.Get()), 5);
}

TEST(ObjetExtensible, AjoutsRefuses) {
    std::atomic<int> dc{0}, de{0};
    TRef<IInterfaceExtensible> c = Creer<TExtensible>(dc);
    TRef<IInterfaceExtensible> autre = Creer<TExtensible>(dc);
    TRef<IAvecConteneur> e1 = Creer<TExtension>(de);
    TRef<IAvecConteneur> e2 = Creer<TExtension>(de);
    TRef<IAvecConteneur> e3 = Creer<TExtension>(de);
    // Not implemented by the extension.
    EXPECT_FALSE(c->AjouterExtension(IAutre::IID, e1.Get()));
    EXPECT_FALSE(e1->GetConteneur());
    ASSERT_TRUE(c->AjouterExtension(IValeur::IID, e1.Get()));
    // Same GUID twice: refused, the second extension stays free.
    EXPECT_FALSE(c->AjouterExtension(IValeur::IID, e2.Get()));
    EXPECT_FALSE(e2->GetConteneur());
    EXPECT_EQ(Supports<IValeur>(c).Get(), Supports<IValeur>(e1).Get());
    // An extension that already has a container.
    ASSERT_TRUE(autre->AjouterExtension(ITroisieme::IID, e3.Get()));
    EXPECT_FALSE(c->AjouterExtension(ITroisieme::IID, e3.Get()));
    EXPECT_FALSE(Supports<ITroisieme>(c));
    EXPECT_EQ(e3->GetConteneur().Get(), Supports<IInterface>(autre).Get());
    EXPECT_FALSE(c->AjouterExtension(ITroisieme::IID, nullptr));
}

TEST(ObjetExtensible, DerniereReferenceParUneExtensionLibereToutUneFois) {
    std::atomic<int> dc{0}, de{0};
    TRef<IValeur> v;
    {
        TRef<IInterfaceExtensible> c = Creer<TExtensible>(dc);
        TRef<IAvecConteneur> e = Creer<TExtension>(de);
        ASSERT_TRUE(c->AjouterExtension(IValeur::IID, e.Get()));
        v = Supports<IValeur>(e);
    }
    EXPECT_EQ(dc, 0);
    EXPECT_EQ(de, 0);
    EXPECT_EQ(v->Valeur(), 5);
    v = nullptr; // the last reference goes through the extension
    EXPECT_EQ(dc, 1);
    EXPECT_EQ(de, 1);
}

TEST(ObjetExtensible, ExtensionPossedeeSurvitAuConteneur) {
    std::atomic<int> dc{0}, de{0};
    TExtension* e = CreerObjet<TExtension>(de, false);
    {
        TRef<IInterfaceExtensible> c = Creer<TExtensible>(dc);
        ASSERT_TRUE(c->AjouterExtension(ITroisieme::IID, e));
    }
    EXPECT_EQ(dc, 1);
    EXPECT_EQ(de, 0);
    // Back with its owner, unaggregated and answering for itself.
    EXPECT_FALSE(e->GetConteneur());
    {
        TRef<ITroisieme> t = Supports<ITroisieme>(static_cast<IValeur*>(e));
        ASSERT_TRUE(t);
        EXPECT_EQ(e->CompteurReferences(), 1);
    }
    e->Liberer();
    EXPECT_EQ(de, 1);
}

TEST(ObjetExtensible, ExtensionLibereeParSonProprietaireQuitteLeConteneur) {
    std::atomic<int> dc{0}, de{0};
    TRef<IInterfaceExtensible> c = Creer<TExtensible>(dc);
    TExtension* e = CreerObjet<TExtension>(de, false);
    ASSERT_TRUE(c->AjouterExtension(IValeur::IID, e));
    ASSERT_TRUE(Supports<IValeur>(c));
    e->Liberer();
    EXPECT_EQ(de, 1);
    EXPECT_FALSE(Supports<IValeur>(c));
    c = nullptr;
    EXPECT_EQ(dc, 1);
    EXPECT_EQ(de, 1);
}

namespace {
// An extension that owns another extension of the same container and frees it when it goes.
class TExtensionProprietaire : public TImplemente<TObjetInterfacable, IValeur> {
public:
    TExtensionProprietaire(std::atomic<int>& ADetruits, TExtension* APossedee)
        : FDetruits(ADetruits), FPossedee(APossedee) {}
    ~TExtensionProprietaire() override {
        FPossedee->Liberer();
        ++FDetruits;
    }
    int Valeur() override { return 9; }

private:
    std::atomic<int>& FDetruits;
    TExtension* FPossedee;
};
} // namespace

TEST(ObjetExtensible, ExtensionLibereeParUneAutrePendantLaDestruction) {
    std::atomic<int> dc{0}, de{0};
    {
        TRef<IInterfaceExtensible> c = Creer<TExtensible>(dc);
        TExtension* possedee = CreerObjet<TExtension>(de, false);
        TRef<IAvecConteneur> proprietaire = Creer<TExtensionProprietaire>(de, possedee);
        ASSERT_TRUE(c->AjouterExtension(ITroisieme::IID, possedee));
        ASSERT_TRUE(c->AjouterExtension(IValeur::IID, proprietaire.Get()));
    }
    // Whatever the map's order, each is freed once and none is visited afterwards.
    EXPECT_EQ(dc, 1);
    EXPECT_EQ(de, 2);
}

TEST(ObjetExtensible, ExtensionJointePendantLaConstructionDuConteneur) {
    struct TAvecExtension : TImplemente<TObjetInterfacableExtensible, IAutre> {
        explicit TAvecExtension(std::atomic<int>& ADetruits) {
            TRef<IAvecConteneur> e = Creer<TExtension>(ADetruits);
            FJointe = AjouterExtension(IValeur::IID, e.Get());
        }
        int Autre() override { return 4; }
        bool FJointe = false;
    };
    std::atomic<int> de{0};
    TRef<TAvecExtension> c = Creer<TAvecExtension>(de);
    EXPECT_TRUE(c->FJointe);
    EXPECT_EQ(de, 0);
    EXPECT_EQ(c->CompteurReferences(), 1);
    TRef<IValeur> v = Supports<IValeur>(c.Get()->CommeInterface());
    ASSERT_TRUE(v);
    EXPECT_EQ(v->Valeur(), 5);
    v = nullptr;
    c = nullptr;
    EXPECT_EQ(de, 1);
}
