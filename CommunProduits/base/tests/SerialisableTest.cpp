#include "CommunProduits/base/Serialisable.h"

#include "CommunProduits/base/DeclarationsBase.h"

#include "CommunProduits/base/ExceptionLectureFichier.h"
#include "CommunProduits/base/Parametres.h"
#include "CommunProduits/base/ResultatOperationTableau.h"
#include "CommunProduits/base/TableauxTypes.h"

#include "ObjetsTestSerialisation.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace qv;
using namespace qv::test_serial;

namespace {

// Records which of its forms the caller's format chose, and which format was handed down.
class TTestFormes : public TImplemente<TObjetSerialisable, IFSPourTrace, IFSSerialisationGeneriqueV1> {
    QV_CLASSE_SERIALISABLE(TTestFormes, TObjetSerialisable)
    using TImplemente::TImplemente;
    void SerialiserTout(IFormatter& F, TypeClasseFormatSerialisation C) override { Ecrire(F, "Tout", C); }
    void DeserialiserTout(IFormatter& F, TypeClasseFormatSerialisation C) override { Lire(F, "Tout", C); }
    void SerialiserPourTrace(IFormatter& F, TypeClasseFormatSerialisation C) override {
        Ecrire(F, "Trace", C);
    }
    void SerialiserGeneriqueV1(IFormatter& F, TypeClasseFormatSerialisation C) override {
        Ecrire(F, "V1", C);
    }
    void DeserialiserGeneriqueV1(IFormatter& F, TypeClasseFormatSerialisation C) override {
        Lire(F, "V1", C);
    }

    std::string Lu;
    TypeClasseFormatSerialisation FormatRecu = nullptr;

private:
    void Ecrire(IFormatter& F, const char* AForme, TypeClasseFormatSerialisation C) {
        F.EcrireString(AForme);
        FormatRecu = C;
    }
    void Lire(IFormatter& F, const char* AForme, TypeClasseFormatSerialisation C) {
        Lu = std::string(AForme) + ":" + F.LireString();
        FormatRecu = C;
    }
};

class Serialisable : public ::testing::Test {
protected:
    void SetUp() override {
        DeclarerClassesSerialisation_Base();
        TTestFormes::DeclarerMetaInfoClasse();
        TTestPoint::DeclarerMetaInfoClasse();
    }
};

TEST_F(Serialisable, ChoixDeLaForme) {
    struct TCas {
        TypeClasseFormatSerialisation Format;
        const char* Ecrit; // what TTestFormes writes
        const char* Relu;  // what it reads back ("" when nothing is read)
    };
    const std::vector<TCas> cas = {
        {TFSTout::Classe(), "Tout", "Tout:Tout"},
        {TFSPourTrace::Classe(), "Trace", ""},
        {TFSSerialisationGeneriqueV1::Classe(), "V1", "V1:V1"},
        {TFSSerialisationGeneriqueV1SousParametre::Classe(), "V1", "V1:V1"},
        {TFSElements::Classe(), "Tout", "Tout:Tout"},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.Format->Nom());
        auto o = Creer<TTestFormes>();
        TBinaryFormatter f;
        c.Format->Serialiser(o->CommeInterface(), f);
        EXPECT_EQ(o->FormatRecu, c.Format); // the chosen format is handed down, not the one that answered
        EXPECT_EQ(Octets(static_cast<TFluxMemoire&>(f.GetFlux())), Chaine(c.Ecrit));
        f.GetFlux().SetPosition(0);
        auto r = Creer<TTestFormes>();
        c.Format->Deserialiser(r->CommeInterface(), f);
        EXPECT_EQ(r->Lu, c.Relu);
    }
}

// An object with only the whole form: written in full for traces, nothing read in that format.
TEST_F(Serialisable, PourTraceSansFormeDeTrace) {
    auto p = Creer<TTestAutre>();
    p->Valeur = 5;
    TBinaryFormatter f;
    f.EcrireObjet(p.Get(), TFSPourTrace::Classe());
    EXPECT_EQ(Octets(static_cast<TFluxMemoire&>(f.GetFlux())),
              (Chaine("TTESTAUTRE") + std::vector<uint8_t>{5, 0, 0, 0}));
    f.GetFlux().SetPosition(0);
    auto lu = LireObjet<TTestAutre>(f, TFSPourTrace::Classe());
    ASSERT_TRUE(lu);
    EXPECT_EQ(lu->Valeur, 0);
    EXPECT_EQ(f.GetFlux().OctetsRestants(), 4);
}

// An object that implements none of the format's interfaces writes and reads nothing.
TEST_F(Serialisable, ObjetSansInterfaceDeFormat) {
    struct TMuet : TObjetInterfacable {};
    auto m = Creer<TMuet>();
    TBinaryFormatter f;
    TFSTout::Classe()->SerialiserObjet(m.Get(), f);
    TFSTout::Classe()->SerialiserObjet(nullptr, f);
    EXPECT_EQ(f.GetFlux().GetTaille(), 0);
}

TEST_F(Serialisable, DeclarationRepeteeGardeLesPremiersInstanciateurs) {
    auto e = TTestPoint::DeclarerMetaInfoClasse();
    auto i1 = Supports<IInstanciateur>(e);
    auto j1 = Supports<IInstanciateurObjetSerialisable>(e);
    ASSERT_TRUE(i1 && j1);
    auto e2 = TTestPoint::DeclarerMetaInfoClasse();
    EXPECT_EQ(e2, e);
    EXPECT_EQ(Supports<IInstanciateur>(e2), i1);
    EXPECT_EQ(Supports<IInstanciateurObjetSerialisable>(e2), j1);
    // The instantiators are attached to the entry: asking them reaches the entry.
    EXPECT_EQ(Supports<IMetaInfoClasse>(i1), e);
}

TEST_F(Serialisable, Instanciateurs) {
    auto e = TTestPoint::DeclarerMetaInfoClasse();
    auto instancier = Supports<IInstanciateur>(e);
    TRef<IInterface> o = instancier->Instancier();
    auto* point = dynamic_cast<TTestPoint*>(o.Get());
    ASSERT_NE(point, nullptr);
    EXPECT_TRUE(point->LiberationAutomatique()); // owned by the returned reference

    auto parClasse = Supports<IInstanciateurObjetSerialisable>(e);
    TObjetSerialisable* possede = parClasse->InstancierObjetSerialisable(false);
    EXPECT_EQ(possede->ClasseObjet(), &TTestPoint::InfoClasse());
    EXPECT_FALSE(possede->LiberationAutomatique());
    possede->Liberer();
    TRef<TObjetSerialisable> autonome(parClasse->InstancierObjetSerialisable(true));
    EXPECT_TRUE(autonome->LiberationAutomatique());

    EXPECT_STREQ(TRef<TTestPoint>(Creer<TTestPointDerive>())->NomClasse(), "TTestPointDerive");
}

TEST_F(Serialisable, MetaInfoDeLObjet) {
    auto d = Creer<TTestPointDerive>();
    auto avec = Supports<IAvecMetaInfoClasse>(d);
    ASSERT_TRUE(avec);
    EXPECT_EQ(avec->GetMetaInfoClasse()->GetClasse(), &TTestPointDerive::InfoClasse());
}

// The names written into streams and the interfaces declared by this library: a rename changes
// every stream and every peer, so each one is listed. Run in a child process with a fresh registry.
void DeclarerClassesDeLaLibrairie() { DeclarerClasses_CommunProduitsBase(); }

TEST_F(Serialisable, NomsDeFluxDeLaLibrairie) {
    const std::vector<std::string> attendus = {
        "BOOLEAN",
        "CARDINAL",
        "DOUBLE",
        "EAMENAGEMENTDOMAINEFERIE",
        "EARGUMENTINVALIDE",
        "ECONTENUARTICLEAVECREFINVALIDE",
        "EERREURANORMALE",
        "EERREURCREATIONIMPOSSIBLE",
        "EERREURMODIFICATIONIMPOSSIBLE",
        "EERREURSUPPRESSIONIMPOSSIBLE",
        "EETAPEREFUSEE",
        "EEXCEPTIONDOUBLON",
        "EEXCEPTIONLECTUREFICHIER",
        "EEXCEPTIONRENDUESERIALISABLE",
        "EEXCEPTIONSERIALISABLE",
        "EEXCEPTIONSERIALISABLEAVECTITRE",
        "EEXCEPTIONVALEUROBLIGATOIRE",
        "EEXCEPTIONZEZ",
        "EOPERATIONNONAPPLICABLE",
        "EREFERENCEINVALIDE",
        "ERESULTAT",
        "ERESULTATANNULATION",
        "IAvecClasseArray",
        "IAvecClasseParametre",
        "IAvecMetaInfoTypeDonnee",
        "IAvecMetaInfoTypeElements",
        "IFSElements",
        "IFSPourTrace",
        "IFSSerialisableXml",
        "IFSSerialisationGeneriqueV1",
        "IFSSerialisationGeneriqueV1SousParametre",
        "IFSTout",
        "IInstanciateurArray",
        "IInstanciateurObjetSerialisable",
        "INT64",
        "INTEGER",
        "INTEGER",
        "IParametreBooleen",
        "IParametreByte",
        "IParametreBytes",
        "IParametreCardinal",
        "IParametreDateTime",
        "IParametreDomaine",
        "IParametreDouble",
        "IParametreInt64",
        "IParametreInteger",
        "IParametreIntegerDynArray",
        "IParametreString",
        "STRING",
        "TARRAYOFCARDINAL",
        "TARRAYOFCARDINAL_",
        "TARRAYOFDOMAINE",
        "TARRAYOFDOMAINE_",
        "TARRAYOFSTRING",
        "TBYTES",
        "TDateTime",
        "TERREUR",
        "TERREURANNULATION",
        "TERREURCHAINEENDUREE",
        "TINTEGERDYNARRAY",
        "TOBJETSERIALISABLE",
        "TPARAMETREBOOLEEN",
        "TPARAMETREBYTE",
        "TPARAMETREBYTES",
        "TPARAMETRECARDINAL",
        "TPARAMETREDATETIME",
        "TPARAMETREDOMAINE",
        "TPARAMETREDOUBLE",
        "TPARAMETREINT64",
        "TPARAMETREINTEGER",
        "TPARAMETREINTEGERDYNARRAY",
        "TPARAMETRESTRING",
        "TRESULTATBASEAJOUTERAUPARTICIPANTCONSEILTABLEAUPARTIELLE",
        "TRESULTATBASEAJOUTMODIFINDISPORENCONTRETABLEAUPARTIELLE",
        "TRESULTATBASEANNULATIONTRAITEMENTAVECERREUR",
        "TRESULTATBASEANNULATIONTRAITEMENTSANSERREUR",
        "TRESULTATBASECLASSEPREVNONCONCERNE1ERECHAIRE",
        "TRESULTATBASECREATIONCONSEILSTABLEAUPARTIELLE",
        "TRESULTATBASECREATIONTABLEAUPARTIELLE",
        "TRESULTATBASECREATIONTABLEAUPARTIELLEAPARTIRELEVE",
        "TRESULTATBASEDROITSINSUFFISANTS",
        "TRESULTATBASEENLEVERAUPARTICIPANTCONSEILTABLEAUPARTIELLE",
        "TRESULTATBASELOGINDEJAUTILISE",
        "TRESULTATBASEMEFNONCONCERNE1ERECHAIRE",
        "TRESULTATBASEMODIFICATIONELEMENTIMPOSSIBLE",
        "TRESULTATBASEMODIFICATIONELEMENTPARDEFAUTIMPOSSIBLE",
        "TRESULTATBASEMODIFICATIONTABLEAUPARTIELLE",
        "TRESULTATBASESUPPRESSIONELEMENTIMPOSSIBLE",
        "TRESULTATBASESUPPRESSIONTABLEAUPARTIELLE",
        "TRESULTATERREURFICHIERPHOTO",
        "TRESULTATERREURMODELEDOCUMENT",
        "TRESULTATMODELEDOCUMENTORIGINALINEXISTANT",
        "TRESULTATOPERATIONTABLEAU",
        "TRESULTATOPERATIONTABLEAUAVECINDICES",
        "TSERIALISATEURPARAMETREFLOTTANT",
        "TSERIALISATEURPARAMETREINTERFACE",
        "TSERIALISATEURPARAMETREOBJECT",
        "TSERIALISATEURPARAMETRERAW",
        "TSERIALISATEURPARAMETRERECORD",
        "TSERIALISATEURPARAMETRESTRING",
        "TSERIALISATEURPARAMETRETABLEAUDYNAMIQUE",
        "TSERIALISATEURPARAMETRETABLEAUOUVERT",
        "TSERIALISATEURPARAMETRETABLEAUTAILLEFIXE",
        "TSERIALISATEURPARAMETRETICKCOUNTREL",
        "TypeDomaineCycle",
    };
    EXPECT_EXIT(
        {
            TSingletonMetaInfo::Finaliser();
            DeclarerClassesDeLaLibrairie();
            std::vector<std::string> noms;
            // Names a stream can carry: entries declared by GUID and classes a reader can create.
            for (const auto& e : TSingletonMetaInfo::Entrees())
                if (Supports<ICacheGuid>(e)->GetGuidConnu() || Supports<IInstanciateur>(e))
                    noms.push_back(e->GetNom());
            std::sort(noms.begin(), noms.end());
            for (const auto& n : noms)
                fprintf(stderr, "%s\n", n.c_str());
            std::exit(noms == attendus ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    DeclarerClassesDeLaLibrairie();
    // A name that two entries bear (the Byte and Integer data types) finds neither.
    for (const auto& n : attendus)
        if (std::count(attendus.begin(), attendus.end(), n) == 1) {
            EXPECT_TRUE(TSingletonMetaInfo::GetMetaInfoParNom(n)) << n;
        }
}

// ---- Context ----

TEST_F(Serialisable, Contexte) {
    auto parent = Creer<TContexteSerialisation>();
    auto enfant = Creer<TContexteSerialisation>(TRef<IContexteSerialisation>(parent.Get()));
    auto a = Creer<TTestAutre>();
    auto b = Creer<TTestAutre>();
    parent->SetObjet("Base", a.Get());
    parent->SetInterfaceParNom("Interlocuteur", a->CommeInterface());

    EXPECT_EQ(enfant->GetObjet("Base"), a.Get());
    EXPECT_EQ(enfant->GetInterfaceParNom("Interlocuteur").Get(), a->CommeInterface());
    // Removing a name only the parent knows leaves the parent's entry visible.
    enfant->SetObjet("Base", nullptr);
    EXPECT_EQ(enfant->GetObjet("Base"), a.Get());
    // Own entries hide the parent's, and their removal shows it again.
    enfant->SetObjet("Base", b.Get());
    EXPECT_EQ(enfant->GetObjet("Base"), b.Get());
    enfant->SetObjet("Base", nullptr);
    EXPECT_EQ(enfant->GetObjet("Base"), a.Get());

    TObjetInterfacable* o = a.Get();
    EXPECT_FALSE(enfant->TryGetObjet("base", o)); // names are case-sensitive
    EXPECT_EQ(o, nullptr);
    try {
        enfant->GetObjet("base");
        FAIL();
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Élément introuvable");
    }
    EXPECT_THROW(enfant->GetInterfaceParNom("Absent"), Exception);
}

TEST_F(Serialisable, ContexteTientSesInterfaces) {
    auto ctx = Creer<TContexteSerialisation>();
    auto a = Creer<TTestAutre>();
    const int32_t avant = a->CompteurReferences();
    ctx->SetInterfaceParNom("I", a->CommeInterface());
    EXPECT_EQ(a->CompteurReferences(), avant + 1);
    ctx->SetInterfaceParNom("I", nullptr);
    EXPECT_EQ(a->CompteurReferences(), avant);
}

// ---- One object per class ----

struct TObjetCompte {
    explicit TObjetCompte(int& ALiberations) : Liberations(ALiberations) {}
    ~TObjetCompte() { ++Liberations; }
    int& Liberations;
};
struct TAutreObjetCompte : TObjetCompte {
    using TObjetCompte::TObjetCompte;
};

TEST_F(Serialisable, DictionnaireObjetParClasse) {
    int liberations = 0;
    TObjetCompte tenu(liberations); // not owned
    {
        TDictionnaireObjetParClasse d;
        d.EnregistrerObjet(&tenu, false);
        d.EnregistrerObjet(new TAutreObjetCompte(liberations), true);
        try {
            d.EnregistrerObjet(&tenu, false);
            FAIL();
        } catch (const EListError& e) {
            EXPECT_STREQ(e.what(), "Doublons non autorisés");
        }
        EXPECT_EQ(d.Get_<TObjetCompte>(), &tenu);
        ASSERT_NE(d.Get_<TAutreObjetCompte>(), nullptr);
        d.Vider(); // frees only the owned object
        EXPECT_EQ(liberations, 1);
        EXPECT_EQ(d.Get_<TObjetCompte>(true), nullptr);
    }
    EXPECT_EQ(liberations, 1);
}

TEST_F(Serialisable, DictionnaireGetExactEtPermissif) {
    int liberations = 0;
    TDictionnaireObjetParClasse strict;
    auto* premier = new TAutreObjetCompte(liberations);
    strict.EnregistrerObjet(premier, true);
    // Exact class: the parent class is not found through a descendant's object.
    TObjetCompte* o = nullptr;
    EXPECT_FALSE(strict.TryGet_(o));
    try {
        strict.Get_<TObjetCompte>();
        FAIL();
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Classe non recensée TObjetCompte");
    }
    EXPECT_EQ(strict.Get_<TObjetCompte>(true), nullptr);
    TDictionnaireObjetParClasse permissif(true);
    EXPECT_EQ(permissif.Get_<TObjetCompte>(), nullptr);

    strict.DeEnregistrerObjet<TAutreObjetCompte>(false);
    EXPECT_EQ(liberations, 0);
    EXPECT_EQ(strict.Get_<TAutreObjetCompte>(true), nullptr);
    auto* libre = new TAutreObjetCompte(liberations);
    strict.EnregistrerObjet(libre, true);
    strict.DeEnregistrerObjet<TAutreObjetCompte>(true);
    EXPECT_EQ(liberations, 1);
    delete premier; // given back by DeEnregistrerObjet(false)
}

TEST_F(Serialisable, DictionnaireLibereLesObjetsInterfacables) {
    auto* o = CreerObjet<TTestAutre>(false);
    TRef<TTestAutre> garde(o);
    {
        TDictionnaireObjetParClasse d;
        d.EnregistrerObjet(o, true);
    }
    // Still referenced: it now frees itself with its last reference.
    EXPECT_TRUE(o->LiberationAutomatique());
}

} // namespace
