#include "CommunProduits/data/TransactionsBase.h"

#include "BaseXiEssai.h"
#include "CommunProduits/base/Resultat.h"
#include "CommunProduits/data/ExceptionsZez.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace qv;
using namespace essai_base;

namespace {

std::vector<std::string>* GTraces = nullptr;
void CapturerTrace(std::string_view ALigne) {
    if (GTraces)
        GTraces->emplace_back(ALigne);
}

// Extra information that writes its calls into a shared log.
class TInfosEssai : public TInfosTransactionSupplementaire {
public:
    TInfosEssai(std::string ANom, std::vector<std::string>* AJournal)
        : TInfosTransactionSupplementaire(std::move(ANom)), FJournal(AJournal) {}
    void Rollback(TypeCasSimuRollback ACas) override {
        FJournal->push_back(FNom + ".Rollback" + std::to_string(static_cast<int>(ACas)));
    }
    void Commit() override { FJournal->push_back(FNom + ".Commit"); }

private:
    std::vector<std::string>* FJournal;
};

class TTraitementEssai : public TTraitementPostCommit {
public:
    TTraitementEssai(std::string ANom, std::vector<std::string>* AJournal)
        : TTraitementPostCommit(std::move(ANom)), FJournal(AJournal) {}
    void Traiter() override { FJournal->push_back(FNom + ".Traiter"); }

private:
    std::vector<std::string>* FJournal;
};

class TransactionsBase : public ::testing::Test {
protected:
    std::unique_ptr<TBaseEssai> Base = CreerBaseXi<TBaseEssai>(1);
    TRef<TBaseTransEssai> Trans = Creer<TBaseTransEssai>();
    std::vector<std::string> Journal;
    std::vector<std::string> Traces;
    TSortieTraceDebogueur AncienneSortie = nullptr;

    void SetUp() override {
        Trans->Fabrique = [this](bool ASimulation) -> TRef<ITransactionZezBase> {
            return CreerTransactionBase<TTransactionZezEssai>(Trans.Get(), Base.get(), ASimulation);
        };
        TSetupBaseXi::SetBaseTrans(*Base, Trans.Get());
        GTraces = &Traces;
        AncienneSortie = SetSortieTraceDebogueur(&CapturerTrace);
    }
    void TearDown() override {
        SetSortieTraceDebogueur(AncienneSortie);
        GTraces = nullptr;
        Trans->Courante = nullptr;
        TSetupBaseXi::SetBaseTrans(*Base, nullptr);
        Trans->Fabrique = nullptr;
    }

    void Evenement(ITransactionBase* ATrans, TypeEvenementTransaction AEvt) {
        Journal.push_back("evt" + std::to_string(static_cast<int>(AEvt)) + "@" +
                          std::to_string(ATrans->GetNiveau()));
    }
    void Abonner() {
        Trans->Evenements.GetInvocateur<TEvenementTransaction>().Abonner(
            CallbackEvenementTransaction<&TransactionsBase::Evenement>(this));
    }
    bool AucuneTransactionOuverte() {
        for (int32_t i = 0; i < Base->NombreXi(); ++i)
            if (Base->GetXiParIndice(i)->TransactionOuverte())
                return false;
        return Trans->Courante == nullptr;
    }
};

TEST_F(TransactionsBase, CommitAndRollbackTouchEveryTableTogether) {
    Abonner();
    const uint32_t c = CreerClasse(*Base->Classes, "6A");
    TRef<ITransactionZezBase> t = Base->DebuterTransaction(false);
    EXPECT_EQ(Trans->Courante, t);
    EXPECT_EQ(t->GetNiveau(), 0);
    EXPECT_FALSE(t->EstSimulation());
    EXPECT_FALSE(t->GetTransactionParente());
    CreerClasse(*Base->Classes, "6B");
    CreerEleve(*Base->Eleves, "Léa", c);
    t->Rollback();
    EXPECT_EQ(Base->Classes->NombreArticles(), 1u);
    EXPECT_EQ(Base->Eleves->NombreArticles(), 0u);
    EXPECT_TRUE(AucuneTransactionOuverte());

    t = Base->DebuterTransaction(false);
    CreerClasse(*Base->Classes, "6B");
    CreerEleve(*Base->Eleves, "Léa", c);
    t->Commit();
    EXPECT_EQ(Base->Classes->NombreArticles(), 2u);
    EXPECT_EQ(Base->Eleves->NombreArticles(), 1u);
    EXPECT_TRUE(AucuneTransactionOuverte());
    EXPECT_EQ(Journal, (std::vector<std::string>{"evt0@0", "evt2@0", "evt0@0", "evt1@0"}));
}

TEST_F(TransactionsBase, NestedInnerCommitIsUndoneByOuterRollback) {
    const uint32_t c = CreerClasse(*Base->Classes, "6A");
    TRef<ITransactionZezBase> t1 = Base->DebuterTransaction(false);
    CreerClasse(*Base->Classes, "6B");
    TRef<ITransactionBase> t2 = t1->DebuterSousTransaction();
    EXPECT_EQ(t2->GetNiveau(), 1);
    EXPECT_EQ(t2->GetTransactionParente().Get(), static_cast<ITransactionBase*>(t1.Get()));
    CreerEleve(*Base->Eleves, "Léa", c);
    t2->Commit();
    EXPECT_EQ(Trans->Courante, t1);
    EXPECT_EQ(Base->Eleves->NombreArticles(), 1u);
    t1->Rollback();
    EXPECT_EQ(Base->Classes->NombreArticles(), 1u);
    EXPECT_EQ(Base->Eleves->NombreArticles(), 0u);
    EXPECT_TRUE(AucuneTransactionOuverte());
    EXPECT_TRUE(Traces.empty());
}

TEST_F(TransactionsBase, ClosingTheOuterFirstRollsBothBackAndRaises) {
    const uint32_t c = CreerClasse(*Base->Classes, "6A");
    TRef<ITransactionZezBase> t1 = Base->DebuterTransaction(false);
    CreerClasse(*Base->Classes, "6B");
    TRef<ITransactionBase> t2 = t1->DebuterSousTransaction();
    CreerEleve(*Base->Eleves, "Léa", c);
    try {
        t1->Commit();
        FAIL() << "closing out of order must raise";
    } catch (const Exception& E) {
        EXPECT_EQ(E.Message(), "GestionOubliFinTransaction");
    }
    EXPECT_EQ(Base->Classes->NombreArticles(), 1u);
    EXPECT_EQ(Base->Eleves->NombreArticles(), 0u);
    EXPECT_TRUE(AucuneTransactionOuverte());
    ASSERT_EQ(Traces.size(), 1u);
    EXPECT_EQ(Traces[0].rfind("oubli de fermeture de commit ou rollback transaction ", 0), 0u);
    EXPECT_EQ(Traces[0].size(),
              std::string("oubli de fermeture de commit ou rollback transaction ").size() + 16);
}

TEST_F(TransactionsBase, ClosingAnEndedTransactionAgainLeavesTheOuterOneAlone) {
    TRef<ITransactionZezBase> t1 = Base->DebuterTransaction(false);
    CreerClasse(*Base->Classes, "6A");
    TRef<ITransactionBase> t2 = t1->DebuterSousTransaction();
    CreerClasse(*Base->Classes, "6B");
    t2->Commit();
    EXPECT_THROW(t2->Commit(), Exception);
    EXPECT_THROW(t2->Rollback(), Exception);
    // The outer transaction is still current and holds both changes.
    EXPECT_EQ(Trans->Courante, t1);
    EXPECT_EQ(Base->Classes->NombreArticles(), 2u);
    t1->Commit();
    EXPECT_EQ(Base->Classes->NombreArticles(), 2u);
    EXPECT_TRUE(AucuneTransactionOuverte());
    // Committing it twice raises and changes nothing.
    EXPECT_THROW(t1->Commit(), Exception);
    EXPECT_EQ(Base->Classes->NombreArticles(), 2u);
}

TEST_F(TransactionsBase, SimulationCasesOfExtraInformation) {
    struct TCas {
        bool Simulation;
        bool ExterneSimu, InterneSimu;
        std::string Attendu;
    };
    const TCas cas[] = {
        {false, false, false, "I.Rollback0 E.Rollback0"},
        {true, true, true, "I.Rollback1 E.Rollback2"},
    };
    for (const TCas& c : cas) {
        Journal.clear();
        TRef<ITransactionZezBase> externe = Base->DebuterTransaction(c.Simulation);
        TListeInfosTransactionSupplementaires infos;
        infos.push_back(std::make_unique<TInfosEssai>("E", &Journal));
        EXPECT_EQ(externe->AjouterInfosTransactionSupplementaires(std::move(infos)), 1);
        TRef<ITransactionBase> interne = externe->DebuterSousTransaction();
        TListeInfosTransactionSupplementaires infos2;
        infos2.push_back(std::make_unique<TInfosEssai>("I", &Journal));
        interne->AjouterInfosTransactionSupplementaires(std::move(infos2));
        EXPECT_EQ(externe->EstSimulation(), c.ExterneSimu);
        EXPECT_EQ(interne->EstSimulation(), c.InterneSimu);
        interne->Rollback();
        externe->Rollback();
        std::string s;
        for (const std::string& j : Journal)
            s += (s.empty() ? "" : " ") + j;
        EXPECT_EQ(s, c.Attendu);
    }
}

TEST_F(TransactionsBase, ExtraInformationAndPostCommitTreatments) {
    TRef<ITransactionZezBase> t = Base->DebuterTransaction(false);
    TListeInfosTransactionSupplementaires infos;
    infos.push_back(std::make_unique<TInfosEssai>("InfoRollback_TBloc", &Journal));
    infos.push_back(std::make_unique<TInfosEssai>("Autre", &Journal));
    EXPECT_EQ(t->AjouterInfosTransactionSupplementaires(std::move(infos)), 2);
    EXPECT_EQ(t->GetInfosTransactionSupplementaire("InfoRollback_TBloc")->FNom, "InfoRollback_TBloc");
    EXPECT_EQ(t->GetInfosTransactionSupplementaire("inforollback_tbloc"), nullptr);
    t->AjouterTraitementPostCommit(std::make_unique<TTraitementEssai>("P", &Journal));
    EXPECT_NE(t->GetTraitementPostCommit("P"), nullptr);
    EXPECT_EQ(t->GetTraitementPostCommit("p"), nullptr);
    t->Commit();
    EXPECT_EQ(Journal, (std::vector<std::string>{"InfoRollback_TBloc.Commit", "Autre.Commit", "P.Traiter"}));

    Journal.clear();
    t = Base->DebuterTransaction(false);
    t->AjouterTraitementPostCommit(std::make_unique<TTraitementEssai>("P", &Journal));
    t->Rollback();
    EXPECT_TRUE(Journal.empty()) << "no post-commit treatment on rollback";
}

TEST_F(TransactionsBase, FailingSubscriberStillEndsTheTransaction) {
    struct TLeve {
        void Evenement(ITransactionBase*, TypeEvenementTransaction AEvt) {
            if (AEvt == evtTransactionCommit)
                throw EConvertError("abonné en échec");
        }
    } leve;
    Trans->Evenements.GetInvocateur<TEvenementTransaction>().Abonner(
        CallbackEvenementTransaction<&TLeve::Evenement>(&leve));
    Abonner();
    TRef<ITransactionZezBase> t1 = Base->DebuterTransaction(false);
    TRef<ITransactionBase> t2 = t1->DebuterSousTransaction();
    CreerClasse(*Base->Classes, "6A");
    t2->AjouterTraitementPostCommit(std::make_unique<TTraitementEssai>("P", &Journal));
    EXPECT_THROW(t2->Commit(), EConvertError);
    // The other subscriber was called, the parent is current again, no post-commit treatment.
    EXPECT_EQ(Journal.back(), "evt1@1");
    EXPECT_EQ(Trans->Courante, t1);
    t1->Rollback();
    EXPECT_EQ(Base->Classes->NombreArticles(), 0u);
    Trans->Evenements.GetInvocateur<TEvenementTransaction>().Desabonner(
        CallbackEvenementTransaction<&TLeve::Evenement>(&leve));
}

TEST_F(TransactionsBase, ManagerMayRefuse) {
    Trans->Fabrique = [](bool) -> TRef<ITransactionZezBase> { throw Exception("base distante"); };
    EXPECT_THROW(Base->DebuterTransaction(false), Exception);
    EXPECT_TRUE(AucuneTransactionOuverte());
}

class TServiceEssai : public TServiceBaseTransactionnel {
public:
    using TServiceBaseTransactionnel::TServiceBaseTransactionnel;

protected:
    void DeclarerProxies() override {}
};

TEST_F(TransactionsBase, TerminerTransactionFollowsTheResult) {
    TRef<TServiceEssai> service = Creer<TServiceEssai>(nullptr, Base.get());
    struct TCas {
        const char* Nom;
        TRef<IResultat> Resultat;
        uint32_t Attendu;
    };
    const TCas cas[] = {
        {"succès", Creer<TResultat>(), 1},
        {"erreur", Creer<TErreur>("refus"), 0},
        {"aucun", nullptr, 1},
    };
    for (const TCas& c : cas) {
        Base->ViderBase();
        TRef<ITransactionZezBase> t = service->DebuterTransaction();
        CreerClasse(*Base->Classes, "6A");
        service->TerminerTransaction(t.Get(), c.Resultat.Get());
        EXPECT_EQ(Base->Classes->NombreArticles(), c.Attendu) << c.Nom;
        EXPECT_TRUE(AucuneTransactionOuverte()) << c.Nom;
    }
    EXPECT_NO_THROW(service->TerminerTransaction(nullptr, nullptr));
}

// A table whose article 1 is a default article: it may be neither deleted nor changed.
class TXiAvecDefaut : public TXiClasses {
public:
    bool AutoriseSuppression(uint32_t ANumero) override { return ANumero != 1; }
    bool AutoriseModification(uint32_t ANumero) override { return ANumero != 1; }
};

TEST_F(TransactionsBase, ServiceChecks) {
    TRef<TServiceEssai> service = Creer<TServiceEssai>(nullptr, Base.get());
    TRef<TXiAvecDefaut> xi = Creer<TXiAvecDefaut>();
    CreerClasse(*xi, "défaut");
    const uint32_t n = CreerClasse(*xi, "ordinaire");
    EXPECT_NO_THROW(service->VerifierSuppressionAutorisee(xi.Get(), n));
    EXPECT_NO_THROW(service->VerifierModificationAutorisee(xi.Get(), n));
    for (uint32_t absent : {0u, 9u}) {
        EXPECT_THROW(service->VerifierSuppressionAutorisee(xi.Get(), absent), EExceptionArticleInexistant);
        EXPECT_THROW(service->VerifierModificationAutorisee(xi.Get(), absent), EExceptionArticleInexistant);
    }
    for (bool suppression : {true, false}) {
        try {
            if (suppression)
                service->VerifierSuppressionAutorisee(xi.Get(), 1);
            else
                service->VerifierModificationAutorisee(xi.Get(), 1);
            FAIL() << "default article";
        } catch (EResultat& E) {
            EXPECT_STREQ(E.what(), "Le traitement n'est pas autorisé sur un article par défaut");
            EXPECT_TRUE(Supports<IResultat>(E.GetResultat()));
        }
    }
}

} // namespace
