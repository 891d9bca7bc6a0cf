#include "CommunProduits/base/FormateurBinaire.h"

#include "ObjetsTestSerialisation.h"

#include <gtest/gtest.h>

using namespace qv;
using namespace qv::test_serial;

namespace {

class FormateurArbre : public ::testing::Test {
protected:
    void SetUp() override {
        DeclarerClassesSerialisation_Base();
        TTestPoint::DeclarerMetaInfoClasse();
        TTestPointDerive::DeclarerMetaInfoClasse();
        TTestAutre::DeclarerMetaInfoClasse();
        TTestNoeud::DeclarerMetaInfoClasse();
        TTestAbstrait::DeclarerMetaInfoClasse();
    }
};

TRef<TTestPoint> PointComplet() {
    auto p = Creer<TTestPoint>();
    p->B = true;
    p->I8 = -8;
    p->U8 = 250;
    p->I16 = -16000;
    p->U16 = 65000;
    p->I32 = -2000000000;
    p->U32 = 4000000000u;
    p->I64 = INT64_MIN;
    p->U64 = UINT64_MAX;
    p->F = 0.25f;
    p->D = 1.0 / 3.0;
    p->Nom = "Élève n°1 \U0001F600";
    p->Guid = TGuid::Parse("{C69B3581-A8CD-40B4-A22A-2E1B4DFB30B3}");
    p->Octets = {0, 255, 7};
    p->Entiers = {INT32_MIN, 0, INT32_MAX};
    p->Noms = {"a", "", "ç"};
    p->Couleur = ctNoir;
    p->Couleurs = {ctVert, ctJaune};
    p->Classe = &TTestAutre::InfoClasse();
    auto d = Creer<TTestPointDerive>();
    d->Nom = "dérivé";
    d->Z = 99;
    p->Suivant = d;
    return p;
}

void ComparerPoints(TTestPoint& a, TTestPoint& b) {
    EXPECT_EQ(a.B, b.B);
    EXPECT_EQ(a.I8, b.I8);
    EXPECT_EQ(a.U8, b.U8);
    EXPECT_EQ(a.I16, b.I16);
    EXPECT_EQ(a.U16, b.U16);
    EXPECT_EQ(a.I32, b.I32);
    EXPECT_EQ(a.U32, b.U32);
    EXPECT_EQ(a.I64, b.I64);
    EXPECT_EQ(a.U64, b.U64);
    EXPECT_EQ(a.F, b.F);
    EXPECT_EQ(a.D, b.D);
    EXPECT_EQ(a.Nom, b.Nom);
    EXPECT_EQ(a.Guid, b.Guid);
    EXPECT_EQ(a.Octets, b.Octets);
    EXPECT_EQ(a.Entiers, b.Entiers);
    EXPECT_EQ(a.Noms, b.Noms);
    EXPECT_EQ(a.Couleur, b.Couleur);
    EXPECT_EQ(a.Couleurs, b.Couleurs);
    EXPECT_EQ(a.Classe, b.Classe);
    EXPECT_EQ(a.ClasseObjet(), b.ClasseObjet());
}

TEST_F(FormateurArbre, ObjetAllerRetour) {
    auto p = PointComplet();
    TBinaryFormatter f;
    f.EcrireObjet(p.Get(), TFSTout::Classe());
    auto octets = Octets(static_cast<TFluxMemoire&>(f.GetFlux()));
    // The stream starts with the class's upper-cased name.
    auto debut = Chaine("TTESTPOINT");
    ASSERT_GT(octets.size(), debut.size());
    EXPECT_TRUE(std::equal(debut.begin(), debut.end(), octets.begin()));

    f.GetFlux().SetPosition(0);
    TRef<TTestPoint> lu = LireObjet<TTestPoint>(f, TFSTout::Classe());
    ASSERT_TRUE(lu);
    EXPECT_EQ(f.GetFlux().OctetsRestants(), 0);
    ComparerPoints(*p, *lu);
    ASSERT_TRUE(lu->Suivant);
    auto* derive = dynamic_cast<TTestPointDerive*>(lu->Suivant.Get());
    ASSERT_NE(derive, nullptr);
    EXPECT_EQ(derive->Z, 99);
    EXPECT_EQ(derive->Nom, "dérivé");
    EXPECT_FALSE(derive->Suivant);
    // The reader's reference owns the object.
    EXPECT_TRUE(lu->LiberationAutomatique());
}

// No identity table: an object reachable twice is written twice and read back as two objects.
TEST_F(FormateurArbre, PasDeTableDIdentite) {
    auto commun = Creer<TTestPoint>();
    commun->Nom = "commun";
    auto p = Creer<TTestPoint>();
    auto q = Creer<TTestPoint>();
    p->Suivant = commun;
    q->Suivant = commun;
    TBinaryFormatter f1, f2;
    f1.EcrireObjet(p.Get(), nullptr);
    f1.EcrireObjet(q.Get(), nullptr);
    f2.EcrireObjet(p.Get(), nullptr);
    auto o1 = Octets(static_cast<TFluxMemoire&>(f1.GetFlux()));
    auto o2 = Octets(static_cast<TFluxMemoire&>(f2.GetFlux()));
    EXPECT_EQ(o1, o2 + o2);
    f1.GetFlux().SetPosition(0);
    auto p2 = LireObjet<TTestPoint>(f1, nullptr);
    auto q2 = LireObjet<TTestPoint>(f1, nullptr);
    ASSERT_TRUE(p2 && q2 && p2->Suivant && q2->Suivant);
    EXPECT_NE(p2->Suivant.Get(), q2->Suivant.Get());
    EXPECT_EQ(q2->Suivant->Nom, "commun");
}

TEST_F(FormateurArbre, NomLuSansEgardALaCasse) {
    TBinaryFormatter f;
    f.EcrireString("tTestAutre");
    f.EcrireInteger(17);
    f.GetFlux().SetPosition(0);
    auto a = LireObjet<TTestAutre>(f, TFSTout::Classe());
    ASSERT_TRUE(a);
    EXPECT_EQ(a->Valeur, 17);
}

TEST_F(FormateurArbre, ClasseInattendueRefuseeAvantCreation) {
    struct TCas {
        const char* Nom;
        std::function<void(IFormatter&)> Lire;
    };
    const std::vector<TCas> cas = {
        {"class expected", [](IFormatter& f) { LireObjet<TTestPoint>(f, TFSTout::Classe()); }},
        {"descendant expected", [](IFormatter& f) { LireObjet<TTestPointDerive>(f, TFSTout::Classe()); }},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.Nom);
        TBinaryFormatter f;
        auto a = Creer<TTestAutre>();
        f.EcrireObjet(a.Get(), nullptr);
        f.GetFlux().SetPosition(0);
        int avant = TTestAutre::Constructions;
        try {
            c.Lire(f);
            FAIL();
        } catch (const EReadError& e) {
            EXPECT_NE(std::string(e.what()).find("TTESTAUTRE"), std::string::npos) << e.what();
        }
        EXPECT_EQ(TTestAutre::Constructions, avant);
    }
    // A descendant is accepted where its parent is expected.
    TBinaryFormatter f;
    f.EcrireObjet(Creer<TTestPointDerive>().Get(), nullptr);
    f.GetFlux().SetPosition(0);
    EXPECT_TRUE(LireObjet<TTestPoint>(f, TFSTout::Classe()));
}

TEST_F(FormateurArbre, InterfaceAttendue) {
    TBinaryFormatter f;
    f.EcrireObjet(Creer<TTestAutre>().Get(), nullptr);
    f.EcrireObjet(Creer<TTestAutre>().Get(), nullptr);
    f.GetFlux().SetPosition(0);
    auto tout = LireObjet<IFSTout>(f, TFSTout::Classe());
    EXPECT_TRUE(tout);
    EXPECT_THROW(LireObjet<IFSPourTrace>(f, TFSTout::Classe()), EReadError);
}

TEST_F(FormateurArbre, ErreursDeLecture) {
    struct TCas {
        const char* Nom;
        std::vector<uint8_t> Octets;
        const char* Message;
    };
    const std::vector<TCas> cas = {
        {"unknown name", Chaine("TInconnue"),
         "Les méta-informations de nom \"TInconnue\" sont incomplètes ou manquantes."},
        {"entry without instantiator", Chaine("IFSTout"),
         "Pas d'instanciateur pour les méta-informations de nom IFSTout"},
        {"abstract class", Chaine("TTestAbstrait"),
         "Pas d'instanciateur pour les méta-informations de nom TTESTABSTRAIT"},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.Nom);
        TFluxMemoire flux(c.Octets);
        TBinaryFormatter f(TEncodage::UTF8(), &flux);
        try {
            f.LireObjet(TFSTout::Classe());
            FAIL();
        } catch (const Exception& e) {
            EXPECT_STREQ(e.what(), c.Message);
        }
    }
}

TEST_F(FormateurArbre, LireClasse) {
    TBinaryFormatter f;
    f.EcrireClasse(&TTestPointDerive::InfoClasse());
    f.EcrireString("IFSTOUT");
    f.GetFlux().SetPosition(0);
    EXPECT_EQ(f.LireClasse(), &TTestPointDerive::InfoClasse());
    try {
        f.LireClasse();
        FAIL();
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Le type IFSTout n'est pas une classe");
    }
}

// The nesting depth is bounded on writing (a cycle) and on reading (a hostile stream): an
// exception, not a stack overflow.
TEST_F(FormateurArbre, ProfondeurLimitee) {
    // Exactly at the limit: accepted both ways.
    auto racine = Creer<TTestNoeud>();
    TTestNoeud* n = racine.Get();
    for (int i = 1; i < TCustomFormateur::ProfondeurMaximaleObjets; ++i) {
        n->Fils = Creer<TTestNoeud>();
        n = n->Fils.Get();
    }
    TBinaryFormatter f;
    f.EcrireObjet(racine.Get(), nullptr);
    f.GetFlux().SetPosition(0);
    EXPECT_TRUE(LireObjet<TTestNoeud>(f, nullptr));

    // One level more: refused.
    n->Fils = Creer<TTestNoeud>();
    TBinaryFormatter g;
    EXPECT_THROW(g.EcrireObjet(racine.Get(), nullptr), EWriteError);
    n->Fils = nullptr;

    std::vector<uint8_t> profond;
    const auto nom = Chaine("TTestNoeud");
    for (int i = 0; i < 100000; ++i)
        profond.insert(profond.end(), nom.begin(), nom.end());
    TFluxMemoire flux(profond);
    TBinaryFormatter h(TEncodage::UTF8(), &flux);
    EXPECT_THROW(LireObjet<TTestNoeud>(h, nullptr), EReadError);

    // A cycle.
    auto a = Creer<TTestNoeud>();
    a->Fils = a;
    TBinaryFormatter cycle;
    EXPECT_THROW(cycle.EcrireObjet(a.Get(), nullptr), EWriteError);
    a->Fils = nullptr;
}

TEST_F(FormateurArbre, InstanceSansMetaInfo) {
    struct TSimple : TImplemente<TObjetInterfacable, IFSTout> {
        TSimple() : TImplemente(true) {}
        void SerialiserTout(IFormatter&, TypeClasseFormatSerialisation) override {}
        void DeserialiserTout(IFormatter&, TypeClasseFormatSerialisation) override {}
    };
    auto s = Creer<TSimple>();
    TBinaryFormatter f;
    try {
        f.EcrireObjet(static_cast<IInterface*>(s->CommeInterface()), nullptr);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "L'interface ne supporte pas IAvecMetaInfoClasse");
    }
}

// A class never declared is declared by its first writing.
TEST_F(FormateurArbre, DeclarationAuPremierUsage) {
    class TTestJamaisDeclaree : public TObjetSerialisable {
        QV_CLASSE_SERIALISABLE(TTestJamaisDeclaree, TObjetSerialisable)
        using TObjetSerialisable::TObjetSerialisable;
    };
    EXPECT_FALSE(TSingletonMetaInfo::GetMetaInfoParNom("TTestJamaisDeclaree"));
    TBinaryFormatter f;
    f.EcrireObjet(Creer<TTestJamaisDeclaree>().Get(), nullptr);
    f.GetFlux().SetPosition(0);
    EXPECT_TRUE(LireObjet<TTestJamaisDeclaree>(f, nullptr));
}

// The integer arrays of the base, on the binary format's typed operations.
TEST_F(FormateurArbre, TableauxDEntiersVides) {
    TBinaryFormatter f;
    f.EcrireIntegers({});
    f.EcrireCardinals({});
    EXPECT_EQ(Octets(static_cast<TFluxMemoire&>(f.GetFlux())),
              (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0, 0}));
    f.GetFlux().SetPosition(0);
    EXPECT_TRUE(f.LireIntegers().empty());
    EXPECT_TRUE(f.LireCardinals().empty());
}

// The context reaches the serialisers through the formatter.
TEST_F(FormateurArbre, ContexteTransmis) {
    auto ctx = Creer<TContexteSerialisation>();
    auto marque = Creer<TTestAutre>();
    ctx->SetObjet("Interlocuteur", marque.Get());
    TBinaryFormatter f;
    f.SetContexte(ctx->CommeInterface());
    auto c = Supports<IContexteSerialisation>(f.GetContexte());
    ASSERT_TRUE(c);
    EXPECT_EQ(c->GetObjet("Interlocuteur"), marque.Get());
}

// Nested serialisable objects take a shorter road than other instances: the same bytes either way.
TEST_F(FormateurArbre, ObjetOuInterfaceMemesOctets) {
    auto p = PointComplet();
    for (TypeClasseFormatSerialisation format : {TFSTout::Classe(), TypeClasseFormatSerialisation{}}) {
        TBinaryFormatter parObjet, parInterface;
        parObjet.EcrireObjet(p.Get(), format);
        parInterface.EcrireObjet(p->CommeInterface(), format);
        EXPECT_EQ(Octets(static_cast<TFluxMemoire&>(parObjet.GetFlux())),
                  Octets(static_cast<TFluxMemoire&>(parInterface.GetFlux())));
    }
}

// An object aggregated with delegation answers through its container, by whichever road it is
// written: here the container has no class entry to give.
TEST_F(FormateurArbre, ObjetAgregeEcritParSonConteneur) {
    class TConteneur : public TObjetInterfacableExtensible {
    public:
        TConteneur() : TObjetInterfacableExtensible(true) {}
    };
    auto conteneur = Creer<TConteneur>();
    TRef<TTestAutre> autreRef = Creer<TTestAutre>();
    TTestAutre* autre = autreRef.Get();
    ASSERT_TRUE(conteneur->AjouterExtension(IFSTout::IID, autre));
    for (bool parObjet : {true, false}) {
        SCOPED_TRACE(parObjet);
        TBinaryFormatter f;
        try {
            if (parObjet)
                f.EcrireObjet(static_cast<TObjetInterfacable*>(autre), nullptr);
            else
                f.EcrireObjet(autre->CommeInterface(), nullptr);
            FAIL();
        } catch (const Exception& e) {
            EXPECT_STREQ(e.what(), "L'interface ne supporte pas IAvecMetaInfoClasse");
        }
    }
}

// One reader meets the same names again and again, mixed: each object comes back as its own class
// with its own fields, whether it is exactly the class expected or a descendant.
TEST_F(FormateurArbre, NomsRencontresPlusieursFois) {
    TBinaryFormatter f;
    for (int i = 0; i < 6; ++i) {
        if (i % 3 == 2) {
            f.EcrireObjet(static_cast<TObjetInterfacable*>(nullptr), nullptr);
            continue;
        }
        TRef<TTestPoint> p = i % 3 ? Creer<TTestPointDerive>() : Creer<TTestPoint>();
        p->Nom = "n" + std::to_string(i);
        p->I64 = i * 1000;
        if (auto* d = dynamic_cast<TTestPointDerive*>(p.Get()))
            d->Z = i;
        f.EcrireObjet(p.Get(), nullptr);
    }
    f.GetFlux().SetPosition(0);
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        TRef<TTestPoint> p = LireObjet<TTestPoint>(f, nullptr);
        if (i % 3 == 2) {
            EXPECT_FALSE(p);
            continue;
        }
        ASSERT_TRUE(p);
        EXPECT_EQ(p->Nom, "n" + std::to_string(i));
        EXPECT_EQ(p->I64, i * 1000);
        auto* d = dynamic_cast<TTestPointDerive*>(p.Get());
        EXPECT_EQ(d != nullptr, i % 3 == 1);
        if (d) {
            EXPECT_EQ(d->Z, i);
        }
    }
    EXPECT_EQ(f.GetFlux().OctetsRestants(), 0);
}

// A reader keeps what the registry answered for a name only while the registry is unchanged: a
// second entry under the same name makes the name ambiguous for that reader too.
TEST_F(FormateurArbre, NomDevenuAmbiguPendantLaLecture) {
    class TTestHomonymeTardif : public TObjetSerialisable {
        QV_CLASSE_SERIALISABLE(TTestHomonymeTardif, TObjetSerialisable)
        using TObjetSerialisable::TObjetSerialisable;
    };
    TBinaryFormatter f;
    f.EcrireObjet(Creer<TTestHomonymeTardif>().Get(), nullptr);
    f.EcrireObjet(Creer<TTestHomonymeTardif>().Get(), nullptr);
    f.GetFlux().SetPosition(0);
    EXPECT_TRUE(LireObjet<TTestHomonymeTardif>(f, nullptr));
    TSingletonMetaInfo::GetMetaInfo(TGuid::Parse("{5A0E2C1D-7B44-4F0A-9E61-2D3C4B5A6978}"),
                                    "TTestHomonymeTardif");
    try {
        LireObjet<TTestHomonymeTardif>(f, nullptr);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(),
                     "Les méta-informations de nom \"TTESTHOMONYMETARDIF\" sont incomplètes ou manquantes.");
    }
}

// The class keeps its declared entry for writers; a registry released and built again gives it
// the new one, not the entry that went with the old registry.
TEST_F(FormateurArbre, EntreeDeclareeApresLiberationDuRegistre) {
    EXPECT_EXIT(
        {
            TRef<IMetaInfoClasse> avant = TTestAutre::DeclarerMetaInfoClasse();
            const std::string nomAvant = avant->GetNom();
            avant = nullptr;
            TSingletonMetaInfo::Finaliser();
            DeclarerClassesSerialisation_Base();
            TRef<IMetaInfoClasse> apres = TTestAutre::DeclarerMetaInfoClasse();
            bool ok = apres && apres == TSingletonMetaInfo::GetMetaInfoClasse(&TTestAutre::InfoClasse()) &&
                      Supports<IInstanciateur>(apres) && apres->GetNom() == nomAvant;
            auto a = Creer<TTestAutre>();
            a->Valeur = 5;
            TBinaryFormatter f;
            f.EcrireObjet(a.Get(), nullptr);
            f.GetFlux().SetPosition(0);
            auto lu = LireObjet<TTestAutre>(f, nullptr);
            ok = ok && lu && lu->Valeur == 5;
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
