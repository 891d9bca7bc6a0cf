#include "CommunProduits/base/Flux.h"
#include "CommunProduits/base/FormateurBinaire.h"
#include "CommunProduits/base/MetaInfo.h"
#include "CommunProduits/data/ArticlesInitiaux.h"
#include "CommunProduits/data/FormatsPersistance.h"
#include "CommunProduits/data/PersistanceXi.h"
#include "CommunProduits/data/ReferenceIndirecte.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

using namespace qv;

namespace {

// ---- Initial articles ----

// Records the calls it receives; may raise from CreerArticlesObligatoires.
class TGestionnaireTrace : public TGestionnaireArticlesInitiaux {
public:
    explicit TGestionnaireTrace(std::vector<std::string>& ATrace, bool AEchouer = false)
        : FTrace(ATrace), FEchouer(AEchouer) {}
    void PreparerArticlesInitiaux(bool F) override {
        FTrace.push_back(std::string("Preparer ") + (F ? "1" : "0"));
    }
    void CreerArticlesObligatoires(bool F) override {
        FTrace.push_back(std::string("Obligatoires ") + (F ? "1" : "0"));
        if (FEchouer)
            throw std::runtime_error("refus");
    }
    void CreerArticlesParDefaut(int32_t N) override { FTrace.push_back("ParDefaut " + std::to_string(N)); }

private:
    std::vector<std::string>& FTrace;
    bool FEchouer;
};

TEST(ArticlesInitiaux, OrdreDesAppelsSelonOrigineDuContenu) {
    struct TCas {
        bool ContenuRecu;
        int32_t Avant;
        std::vector<std::string> Attendu;
    };
    const std::vector<TCas> cas = {
        {false, 0, {"Preparer 0", "Obligatoires 0", "ParDefaut 0"}},
        {false, 7, {"Preparer 0", "Obligatoires 0", "ParDefaut 7"}},
        // Received content: no default articles, even in an empty table.
        {true, 0, {"Preparer 1", "Obligatoires 1"}},
    };
    for (const auto& c : cas) {
        std::vector<std::string> trace;
        auto g = Creer<TGestionnaireTrace>(trace);
        ExecuterGestionnaireArticlesInitiaux(*g, c.ContenuRecu, c.Avant);
        EXPECT_EQ(trace, c.Attendu) << c.ContenuRecu << " " << c.Avant;
    }
}

TEST(ArticlesInitiaux, UnGestionnaireQuiEchoueNArretePasLesAutres) {
    std::vector<std::string> trace;
    auto fautif = Creer<TGestionnaireTrace>(trace, true);
    auto suivant = Creer<TGestionnaireTrace>(trace);
    EXPECT_NO_THROW(ExecuterGestionnaireArticlesInitiaux(*fautif, false, 0));
    ExecuterGestionnaireArticlesInitiaux(*suivant, false, 3);
    EXPECT_EQ(trace, (std::vector<std::string>{"Preparer 0", "Obligatoires 0", "Preparer 0", "Obligatoires 0",
                                               "ParDefaut 3"}));
}

struct TContexte : TImplemente<TObjetInterfacable, IContexteArticlesInitiaux> {};

TEST(ArticlesInitiaux, BaseVideEtContexteConserve) {
    auto g = Creer<TGestionnaireArticlesInitiaux>();
    EXPECT_NO_THROW(ExecuterGestionnaireArticlesInitiaux(*g, false, 0));
    auto ctx = Creer<TContexte>();
    TRef<IGestionnaireArticlesInitiaux> i = Supports<IGestionnaireArticlesInitiaux>(g);
    ASSERT_TRUE(i);
    i->SetContexte(ctx.Get());
    EXPECT_EQ(g->GetContexte(), static_cast<IContexteArticlesInitiaux*>(ctx.Get()));
    EXPECT_EQ(ctx->CompteurReferences(), 2); // the manager holds the context while reading
    i->SetContexte(nullptr);
    EXPECT_EQ(g->GetContexte(), nullptr);
    EXPECT_EQ(ctx->CompteurReferences(), 1);
}

// ---- Stored form of a table ----

class TPersistanceTest : public TImplemente<TObjetInterfacable, IPersistanceXiComplete> {
public:
    uint32_t Creer(const void*) override { return ++FDernier; }
    void Modifier(uint32_t, const void*) override {}
    void Supprimer(std::span<const uint32_t> N) override { FSupprimes.assign(N.begin(), N.end()); }
    std::string GetNom() override { return "ELEVES"; }
    uint32_t FDernier = 0;
    std::vector<uint32_t> FSupprimes;
};

// The bulk results' view and the full contract are one interface: same GUID, same object.
TEST(PersistanceXi, VueReduiteEtContratCompletSurLeMemeObjet) {
    auto p = Creer<TPersistanceTest>();
    IInterface* objet = p->CommeInterface();
    auto reduite = Supports<IPersistanceXi>(objet);
    auto complete = Supports<IPersistanceXiComplete>(objet);
    ASSERT_TRUE(reduite);
    ASSERT_TRUE(complete);
    EXPECT_EQ(reduite->GetNomStockage(), "ELEVES");
    EXPECT_EQ(complete->Creer(nullptr), 1u);
    const uint32_t numeros[] = {4, 2};
    complete->Supprimer(numeros);
    EXPECT_EQ(p->FSupprimes, (std::vector<uint32_t>{4, 2}));
}

// ---- Formats ----

// Each path writes its own marker and records what it was asked.
struct TJournal {
    std::vector<std::string> Appels;
    std::vector<TypeClasseFormatSerialisation> Formats;
};

class TObjetElements : public TImplemente<TObjetInterfacable, IFSElements> {
public:
    explicit TObjetElements(TJournal& AJournal) : FJournal(AJournal) {}
    void SerialiserElements(IFormatter& F, TypeClasseFormatSerialisation C) override {
        Noter("EcrireElements", C);
        F.EcrireString("elements");
    }
    void DeserialiserElements(IFormatter& F, TypeClasseFormatSerialisation C) override {
        Noter("LireElements:" + F.LireString(), C);
    }

protected:
    void Noter(std::string A, TypeClasseFormatSerialisation C) {
        FJournal.Appels.push_back(std::move(A));
        FJournal.Formats.push_back(C);
    }
    TJournal& FJournal;
};

class TObjetPersistance : public TImplemente<TObjetElements, IFSPersistanceParametresBase> {
public:
    using TImplemente::TImplemente;
    void SerialiserElements(IFormatter& F, TypeClasseFormatSerialisation C) override {
        TObjetElements::SerialiserElements(F, C);
    }
    void DeserialiserElements(IFormatter& F, TypeClasseFormatSerialisation C) override {
        TObjetElements::DeserialiserElements(F, C);
    }
    void DeserialiserPersistance(IFormatter& F, TypeClasseFormatSerialisation C) override {
        Noter("LirePersistance:" + F.LireString(), C);
    }
};

class TObjetRollback : public TImplemente<TObjetElements, IFSRollbackTransaction> {
public:
    using TImplemente::TImplemente;
    void SerialiserElements(IFormatter& F, TypeClasseFormatSerialisation C) override {
        TObjetElements::SerialiserElements(F, C);
    }
    void DeserialiserElements(IFormatter& F, TypeClasseFormatSerialisation C) override {
        TObjetElements::DeserialiserElements(F, C);
    }
    void SerialiserRollbackTransaction(IFormatter& F, TypeClasseFormatSerialisation C) override {
        Noter("EcrireRollback", C);
        F.EcrireString("rollback");
    }
    void DeserialiserRollbackTransaction(IFormatter& F, TypeClasseFormatSerialisation C) override {
        Noter("LireRollback:" + F.LireString(), C);
    }
};

TEST(FormatsPersistance, ChoixDuCheminSelonLesInterfacesDeLObjet) {
    enum TypeObjet { Elements, Persistance, Rollback };
    struct TCas {
        const char* Nom;
        TypeClasseFormatSerialisation Format;
        TypeObjet Objet;
        std::vector<std::string> Attendu;
    };
    const std::vector<TCas> cas = {
        {"persistance, objet special",
         TFSPersistanceParametresBase::Classe(),
         Persistance,
         {"EcrireElements", "LirePersistance:elements"}},
        {"persistance, objet ordinaire",
         TFSPersistanceParametresBase::Classe(),
         Elements,
         {"EcrireElements", "LireElements:elements"}},
        {"persistance, objet de rollback",
         TFSPersistanceParametresBase::Classe(),
         Rollback,
         {"EcrireElements", "LireElements:elements"}},
        {"rollback, objet special",
         TFSRollbackTransaction::Classe(),
         Rollback,
         {"EcrireRollback", "LireRollback:rollback"}},
        {"rollback, objet ordinaire",
         TFSRollbackTransaction::Classe(),
         Elements,
         {"EcrireElements", "LireElements:elements"}},
        {"rollback, objet de persistance",
         TFSRollbackTransaction::Classe(),
         Persistance,
         {"EcrireElements", "LireElements:elements"}},
    };
    for (const auto& c : cas) {
        TJournal journal;
        TRef<IInterface> objet;
        switch (c.Objet) {
        case Elements:
            objet = Creer<TObjetElements>(journal)->CommeInterface();
            break;
        case Persistance:
            objet = Creer<TObjetPersistance>(journal)->CommeInterface();
            break;
        case Rollback:
            objet = Creer<TObjetRollback>(journal)->CommeInterface();
            break;
        }
        TFluxMemoire flux;
        TBinaryFormatter f(TEncodage::UTF8(), &flux);
        c.Format->Serialiser(objet.Get(), f);
        flux.SetPosition(0);
        c.Format->Deserialiser(objet.Get(), f);
        EXPECT_EQ(journal.Appels, c.Attendu) << c.Nom;
        // The selector hands itself down to the object's operations.
        for (auto format : journal.Formats)
            EXPECT_EQ(format, c.Format) << c.Nom;
    }
}

TEST(FormatsPersistance, SelecteursUniquesEtNommes) {
    EXPECT_EQ(TFSPersistanceParametresBase::Classe(), TFSPersistanceParametresBase::Classe());
    EXPECT_NE(TFSPersistanceParametresBase::Classe(), TFSRollbackTransaction::Classe());
    EXPECT_EQ(TFSPersistanceParametresBase::Classe()->Nom(), "TFSPersistanceParametresBase");
    EXPECT_EQ(TFSRollbackTransaction::Classe()->Nom(), "TFSRollbackTransaction");
}

TEST(FormatsPersistance, MetaInformationDesInterfacesEnregistree) {
    DeclarerInterfacesFormatsPersistance_Data();
    struct TCas {
        const char* Nom;
        TGuid Guid;
    };
    for (const auto& c : {TCas{"IFSPersistanceParametresBase", IFSPersistanceParametresBase::IID},
                          TCas{"IFSRollbackTransaction", IFSRollbackTransaction::IID}}) {
        auto e = TSingletonMetaInfo::GetMetaInfoParNom(c.Nom);
        ASSERT_TRUE(e) << c.Nom;
        EXPECT_EQ(e->GetNom(), c.Nom);
        auto g = Supports<ICacheGuid>(e);
        ASSERT_TRUE(g) << c.Nom;
        EXPECT_TRUE(g->GetGuid() == c.Guid) << c.Nom;
    }
}

// ---- Indirect references ----

class TCible;
using TCelluleCible = TReferenceIndirecte<TCible>;

// Creates its cell and clears it when it goes away.
class TCible {
public:
    TCible() : FCellule(Creer<TCelluleCible>(this)) {}
    ~TCible() { FCellule->Set(nullptr); }
    TRef<IReferenceIndirecte<TCible>> Cellule() { return Supports<IReferenceIndirecte<TCible>>(FCellule); }

private:
    TRef<TCelluleCible> FCellule;
};

TEST(ReferenceIndirecte, LeDetenteurVoitDisparaitreLObjet) {
    TRef<IReferenceIndirecte<TCible>> cellule;
    {
        TCible cible;
        cellule = cible.Cellule();
        ASSERT_TRUE(cellule);
        EXPECT_EQ(cellule->Get(), &cible);
    }
    EXPECT_EQ(cellule->Get(), nullptr);
}

TEST(ReferenceIndirecte, SetRemplaceLePointeur) {
    int a = 1, b = 2;
    auto c = Creer<TReferenceIndirecte<int>>(&a);
    EXPECT_EQ(c->Get(), &a);
    c->Set(&b);
    EXPECT_EQ(c->Get(), &b);
}

} // namespace
