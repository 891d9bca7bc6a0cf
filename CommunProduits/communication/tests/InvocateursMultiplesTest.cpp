// Multicast invokers of interface types: order of the subscribers, the two exception policies,
// blocking, var parameters passed from one subscriber to the next, and queues shared between
// invokers.
#include "CommunProduits/base/DeclarationsBase.h"
#include "CommunProduits/communication/InvocateursMultiples.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace qv;

namespace essai_invocateurs_multiples {

struct IAbonneEssai : virtual IInterface {
    QV_INTERFACE("{7A8B9C0D-1E2F-4A3B-8C4D-5E6F7A8B9C01}");
    virtual void SurEvenement(int32_t AValeur) = 0;
    virtual void Autoriser(const std::string& ANom, bool& AAutoriser) = 0;
};
QV_SERVICE_INVOCABLE(IAbonneEssai, QV_METHODE(SurEvenement, "AValeur"), QV_METHODE(Autoriser, "ANom", "AAutoriser"));

struct IAutreEvenement : virtual IInterface {
    QV_INTERFACE("{7A8B9C0D-1E2F-4A3B-8C4D-5E6F7A8B9C02}");
    virtual void SurAutre(const std::string& ATexte) = 0;
};
QV_SERVICE_INVOCABLE(IAutreEvenement, QV_METHODE(SurAutre, "ATexte"));

class TDiffuseurEssai : public TProxyAppelant<IAbonneEssai> {
public:
    using TProxyAppelant::TProxyAppelant;
    void SurEvenement(int32_t AValeur) override { Appeler<&IAbonneEssai::SurEvenement>(AValeur); }
    void Autoriser(const std::string& ANom, bool& AAutoriser) override {
        Appeler<&IAbonneEssai::Autoriser>(ANom, AAutoriser);
    }
};
class TDiffuseurAutre : public TProxyAppelant<IAutreEvenement> {
public:
    using TProxyAppelant::TProxyAppelant;
    void SurAutre(const std::string& ATexte) override { Appeler<&IAutreEvenement::SurAutre>(ATexte); }
};

class TAbonne : public TImplemente<TObjetInterfacable, IAbonneEssai, IAutreEvenement> {
public:
    TAbonne(std::vector<std::string>& AJournal, std::string ANom) : TImplemente(true), FJournal(AJournal), FNom(ANom) {}
    bool Lever = false;
    bool LeverStd = false;
    bool Refuser = false;
    std::function<void()> Pendant;
    void SurEvenement(int32_t AValeur) override {
        FJournal.push_back(FNom + " " + std::to_string(AValeur));
        if (Pendant)
            Pendant();
        if (Lever)
            throw ERangeError(FNom + " en échec");
        if (LeverStd)
            throw std::runtime_error(FNom + " hors cadre");
    }
    void Autoriser(const std::string& ANom, bool& AAutoriser) override {
        FJournal.push_back(FNom + " " + ANom + " " + (AAutoriser ? "oui" : "non"));
        if (Refuser)
            AAutoriser = false;
    }
    void SurAutre(const std::string& ATexte) override { FJournal.push_back(FNom + " autre " + ATexte); }

private:
    std::vector<std::string>& FJournal;
    std::string FNom;
};

class InvocateursMultiples : public testing::Test {
protected:
    void SetUp() override {
        DeclarerClasses_CommunProduitsBase();
        DeclarerProxyAppelant<IAbonneEssai, TDiffuseurEssai>();
        DeclarerProxyAppelant<IAutreEvenement, TDiffuseurAutre>();
    }
    std::vector<std::string> Journal;
    TRef<TAbonne> A = Creer<TAbonne>(Journal, "A"), B = Creer<TAbonne>(Journal, "B"), C = Creer<TAbonne>(Journal, "C");
    TRef<IInvocateurMultipleInterface> Abonner(TypeGestionExceptionInvocationMultiple AGestion) {
        TRef<IInvocateurMultipleInterface> i = CreerInvocateurMultiple<IAbonneEssai>(AGestion);
        for (auto* a : {A.Get(), B.Get(), C.Get()})
            EXPECT_TRUE(i->Abonner(static_cast<IAbonneEssai*>(a)));
        return i;
    }
};

TEST_F(InvocateursMultiples, PolitiquesDException) {
    B->Lever = true;
    TRef<IInvocateurMultipleInterface> abandon = Abonner(geiAbandonner);
    try {
        Diffuseur<IAbonneEssai>(*abandon)->SurEvenement(1);
        ADD_FAILURE();
    } catch (const ERangeError& e) {
        EXPECT_EQ(e.Message(), "B en échec");
    }
    EXPECT_EQ(Journal, (std::vector<std::string>{"A 1", "B 1"}));
    Journal.clear();
    TRef<IInvocateurMultipleInterface> poursuite = Abonner(geiPoursuivre);
    Diffuseur<IAbonneEssai>(*poursuite)->SurEvenement(2);
    EXPECT_EQ(Journal, (std::vector<std::string>{"A 2", "B 2", "C 2"}));
}

// An exception of another family than the library's: the calls still queued for the others must
// not outlive the call they replay.
TEST_F(InvocateursMultiples, ExceptionHorsDeLaBibliotheque) {
    B->LeverStd = true;
    TRef<IInvocateurMultipleInterface> abandon = Abonner(geiAbandonner);
    try {
        Diffuseur<IAbonneEssai>(*abandon)->SurEvenement(1);
        ADD_FAILURE();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "B hors cadre");
    }
    EXPECT_EQ(Journal, (std::vector<std::string>{"A 1", "B 1"}));
    Journal.clear();
    TRef<IInvocateurMultipleInterface> poursuite = Abonner(geiPoursuivre);
    Diffuseur<IAbonneEssai>(*poursuite)->SurEvenement(2);
    EXPECT_EQ(Journal, (std::vector<std::string>{"A 2", "B 2", "C 2"}));
}

TEST_F(InvocateursMultiples, AbonnementsBlocageEtParametreVar) {
    TRef<IInvocateurMultipleInterface> i = CreerInvocateurMultiple<IAbonneEssai>(geiPoursuivre);
    EXPECT_TRUE(i->Abonner(static_cast<IAbonneEssai*>(A.Get())));
    EXPECT_TRUE(i->Abonner(static_cast<IAbonneEssai*>(B.Get()), true));
    EXPECT_FALSE(i->Abonner(static_cast<IAbonneEssai*>(A.Get()), true));
    EXPECT_EQ(i->NbAbonnes(), 2);
    TRef<IAbonneEssai> d = Diffuseur<IAbonneEssai>(*i);
    d->SurEvenement(1);
    EXPECT_EQ(Journal, (std::vector<std::string>{"B 1", "A 1"}));

    // Counted blocking: calls are lost until the counter is back to 0.
    i->Bloquer();
    i->Bloquer();
    d->SurEvenement(2);
    i->Debloquer();
    d->SurEvenement(3);
    i->Debloquer();
    d->SurEvenement(4);
    EXPECT_EQ(Journal, (std::vector<std::string>{"B 1", "A 1", "B 4", "A 4"}));

    // A var parameter changed by one subscriber is what the next one receives and the caller gets.
    Journal.clear();
    B->Refuser = true;
    bool autoriser = true;
    d->Autoriser("x", autoriser);
    EXPECT_FALSE(autoriser);
    EXPECT_EQ(Journal, (std::vector<std::string>{"B x oui", "A x non"}));

    EXPECT_TRUE(i->Desabonner(static_cast<IAbonneEssai*>(B.Get())));
    EXPECT_FALSE(i->Desabonner(static_cast<IAbonneEssai*>(B.Get())));
    i->Vider();
    EXPECT_EQ(i->NbAbonnes(), 0);
    // A diffuser kept after its invoker does nothing.
    i = {};
    Journal.clear();
    d->SurEvenement(5);
    EXPECT_TRUE(Journal.empty());
}

TEST_F(InvocateursMultiples, PilePartageeEntreDeuxInvocateurs) {
    auto pile = Creer<TPileInvocationsMultiples>();
    TRef<IInvocateurMultipleInterface> p = CreerInvocateurMultiple<IAbonneEssai>(geiPoursuivre, pile);
    TRef<IInvocateurMultipleInterface> q = CreerInvocateurMultiple<IAutreEvenement>(geiPoursuivre, pile);
    p->Abonner(static_cast<IAbonneEssai*>(A.Get()));
    p->Abonner(static_cast<IAbonneEssai*>(B.Get()));
    q->Abonner(static_cast<IAutreEvenement*>(C.Get()));
    // A raises Q's event while P's is delivered: Q's comes after B's.
    A->Pendant = [&] { Diffuseur<IAutreEvenement>(*q)->SurAutre("q"); };
    Diffuseur<IAbonneEssai>(*p)->SurEvenement(1);
    EXPECT_EQ(Journal, (std::vector<std::string>{"A 1", "B 1", "C autre q"}));
    EXPECT_TRUE(pile->EstVide());

    // An object that lacks the interface cannot subscribe.
    EXPECT_THROW(q->Abonner(Creer<TPileInvocationsMultiples>()->CommeInterface()), EInvalidCast);
}

TEST_F(InvocateursMultiples, LeGestionnaireGardeUnInvocateurParGuid) {
    TGestionnaireInvocateursMultiples gestionnaire(geiAbandonner);
    TRef<IInvocateurMultipleInterface> i = GetInvocateurInterface<IAbonneEssai>(gestionnaire);
    EXPECT_EQ(GetInvocateurInterface<IAbonneEssai>(gestionnaire), i);
    EXPECT_EQ(GetInvocateurDeDescription(gestionnaire, CreerInfoServiceInvocableAuto<IAbonneEssai>()), i);
    EXPECT_NE(GetInvocateurInterface<IAutreEvenement>(gestionnaire), i);
    // The manager's policy: the first exception stops the call.
    A->Lever = true;
    i->Abonner(static_cast<IAbonneEssai*>(A.Get()));
    i->Abonner(static_cast<IAbonneEssai*>(B.Get()));
    EXPECT_THROW(Diffuseur<IAbonneEssai>(*i)->SurEvenement(1), ERangeError);
    EXPECT_EQ(Journal, std::vector<std::string>{"A 1"});
}

} // namespace essai_invocateurs_multiples
