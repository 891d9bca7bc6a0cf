#include "CommunProduits/data/ListeBases.h"

#include "CommunProduits/base/OptionsDynamiques.h"
#include "CommunProduits/data/tests/BaseXiEssai.h"
#include "CommunProduits/data/tests/ZezEssai.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace qv;
using namespace essai_zez;

namespace {

// Gives every base a work session over the base's invoker manager.
class TPersonnalisationSession : public TImplemente<TObjetInterfacable, IPersonnalisationZezBase> {
public:
    TRef<IContexteSerialisation> GetContexteSerialisation() override {
        return Creer<TContexteSerialisation>();
    }
    TRef<IFichierZezBase> CreerFichierZezBase(TZezBase*) override { return {}; }
    TRef<IInterface> GetObservateurSauvegarde() override { return {}; }
    TRef<IListeZezFormatterClass> GetListeFormateurs() override { return {}; }
    TRef<ISessionDeTravail> CreerSessionDeTravail(TGestionnaireInvocateursMultiples* AGestionnaire,
                                                  TZezBase* ABase, IControleBase*) override {
        return Creer<TZezSessionDeTravail>(AGestionnaire, ABase, ABase->GetBaseXi());
    }
    TRef<IInterface> CreerVerificateur(TBaseXi*) override { return {}; }
    void SurDebutLecture(TZezBase*) override {}
    void SurBaseRecue(TZezBase*) override {}
    void LibererInterlocuteurs(TZezBase*) override {}
    void ReactiverInterlocuteur(TZezBase*) override {}
    void SurFermeture(TZezBase*) override {}
    void BloquerCommandes(TZezBase*) override {}
};

// Creates the test bases, numbered by rank; notes the number shift in force when asked.
class TInstanciateurEssai : public TImplemente<TObjetInterfacable, IInstanciateurBase> {
public:
    std::vector<uint32_t> CompteursVus;
    TRef<TPersonnalisationSession> Personnalisation = Creer<TPersonnalisationSession>();
    TZezBase* Publiee = nullptr;
    bool Echouer = false;

    void CreerBases(int32_t ARang, std::unique_ptr<TBaseXi>& ABaseXi, TRef<TZezBase>& AZezBase) override {
        CompteursVus.push_back(TCustomXi::CompteurDecalageNumeros());
        auto baseXi = CreerBaseXi<TBaseXiZez>(static_cast<uint32_t>(ARang));
        TRef<TZezBaseEssai> z =
            Creer<TZezBaseEssai>(static_cast<uint32_t>(ARang), baseXi.get(), 0, Personnalisation, nullptr);
        ABaseXi = std::move(baseXi);
        AZezBase = TRef<TZezBase>(z.Get());
        z->SetVersion(TypeVersion{2024, 1, 0, 0}, true);
        if (Echouer)
            throw Exception("échec de création");
    }
    TZezBase* GetBasePubliee() override { return Publiee; }
    void SetBasePubliee(TZezBase* ABase) override {
        if (Publiee && ABase && Publiee != ABase)
            throw Exception(SImpossiblePublierDeuxBases);
        Publiee = ABase;
    }
};

// Records the list's events with the state of the slot at that moment, and the events of the bases
// and of their work sessions that reach its handlers.
struct TJournal {
    std::vector<std::string> Lignes;
    TListeZezBases* Liste = nullptr;

    void SurListe(TPublisher&, std::span<const std::string> AEvenement, void* AArg) {
        auto* e = static_cast<TypeEmplacementBase*>(AArg);
        const int32_t rang = Liste->RangDeBase(e->ZezBase.Get());
        Lignes.push_back(AEvenement[0] + " " + std::to_string(rang) + (e->ZezBase ? " zez" : "") +
                         (e->BaseXi ? " xi" : ""));
    }
    static void SurBase(void* AObjet, TZezBase* ABase, TypeEvenementZezBase AEvt) {
        static_cast<TJournal*>(AObjet)->Lignes.push_back("base " + std::to_string(ABase->GetNumeroBase()) +
                                                         " evt " + std::to_string(AEvt));
    }
    static void SurSession(void* AObjet, ISessionDeTravail* ASession) {
        static_cast<TJournal*>(AObjet)->Lignes.push_back(ASession->EstOuverte() ? "session ouverte"
                                                                                : "session fermée");
    }
    TAbonneurEvenementListeZezBase::TFctEvenementZezBase FctBase() { return {&SurBase, this}; }
    TAbonneurEvenementListeZezBase::TFctSessionTravail FctSession() { return {&SurSession, this}; }
};

class ListeBases : public ::testing::Test {
protected:
    // Outlives the list: the bases keep its handlers until they go.
    TJournal Journal;
    TRef<TInstanciateurEssai> Instanciateur = Creer<TInstanciateurEssai>();
    TRef<TGestionTraitementDiffere> Differe = Creer<TGestionTraitementDiffere>();
    TRef<TListeZezBases> Liste = Creer<TListeZezBases>(TRef<IGestionTraitementDiffere>(Differe.Get()));

    void SetUp() override {
        Liste->SetInstanciateur(Instanciateur.Get());
        Journal.Liste = Liste.Get();
    }
    ISessionDeTravail& Session(int32_t ARang) { return *Liste->ZezBase(ARang)->SuiviModifications(); }
};

TEST_F(ListeBases, CreationPuisSuppressionAnnonceesDansLOrdre) {
    Liste->Publisher().AbonnerATout(CallbackMethode<&TJournal::SurListe>(&Journal));
    TZezBase* b = Liste->CreerBase(1, nullptr);
    ASSERT_TRUE(b);
    EXPECT_EQ(Liste->ZezBase(1), b);
    EXPECT_EQ(Liste->BaseXi(1), b->GetBaseXi());
    EXPECT_EQ(Liste->RangDeBase(b), 1);
    EXPECT_FALSE(Liste->BaseExiste(0));
    EXPECT_TRUE(Liste->BaseExiste(1));
    EXPECT_TRUE(Liste->SupprimerBase(1));
    EXPECT_FALSE(Liste->SupprimerBase(1));
    EXPECT_FALSE(Liste->BaseExiste(1));
    EXPECT_EQ(Liste->BaseXi(1), nullptr);
    // The removal is announced while both bases are still there.
    EXPECT_EQ(Journal.Lignes,
              (std::vector<std::string>{"ELB_AjoutCreation 1 zez xi", "ELB_Suppression 1 zez xi"}));
    Liste->Publisher().Desabonner(CallbackMethode<&TJournal::SurListe>(&Journal), TPublisher::TypeChemin{});
}

TEST_F(ListeBases, RangsHorsDesEmplacements) {
    Liste->CreerBase(0, nullptr);
    for (int32_t rang : {-1, 1, 50}) {
        EXPECT_EQ(Liste->ZezBase(rang), nullptr);
        EXPECT_EQ(Liste->BaseXi(rang), nullptr);
        EXPECT_FALSE(Liste->BaseExiste(rang));
        EXPECT_FALSE(Liste->BaseChargee(rang));
        EXPECT_FALSE(Liste->BaseModifiee(rang));
        EXPECT_EQ(Liste->NomFichierBase(rang), "");
        EXPECT_EQ(Liste->RepertoireBase(rang), "");
        EXPECT_FALSE(Liste->SupprimerBase(rang));
    }
    EXPECT_EQ(Liste->RangDeBase(nullptr), -1);
}

TEST_F(ListeBases, CreationRefuseeSansPerte) {
    TZezBase* b = Liste->CreerBase(0, nullptr);
    EXPECT_THROW(Liste->CreerBase(0, nullptr), EListError);
    EXPECT_EQ(Liste->ZezBase(0), b);
    EXPECT_THROW(Liste->CreerBase(-1, nullptr), ERangeError);
    Instanciateur->Echouer = true;
    EXPECT_THROW(Liste->CreerBase(2, nullptr), Exception);
    EXPECT_FALSE(Liste->BaseExiste(2));
    Liste->SetInstanciateur(nullptr);
    EXPECT_THROW(Liste->CreerBase(3, nullptr), EListError);
    // A given instantiator serves without a default one.
    Instanciateur->Echouer = false;
    EXPECT_TRUE(Liste->CreerBase(3, Instanciateur.Get()));
}

TEST_F(ListeBases, PremierRangLibre) {
    struct TCas {
        std::vector<bool> Occupes;
        int32_t AEviter, Attendu;
    };
    const TCas cas[] = {
        {{true, false, true}, 1, 3}, {{true, true}, 2, 3}, {{true, false}, 5, 1}, {{}, 0, 1}, {{}, 3, 0},
        {{false, true}, 1, 0},
    };
    for (const TCas& c : cas) {
        TRef<TListeZezBases> l = Creer<TListeZezBases>(nullptr);
        l->SetInstanciateur(Instanciateur.Get());
        for (size_t i = 0; i < c.Occupes.size(); ++i)
            l->CreerBase(static_cast<int32_t>(i), nullptr);
        for (size_t i = 0; i < c.Occupes.size(); ++i)
            if (!c.Occupes[i])
                l->SupprimerBase(static_cast<int32_t>(i));
        EXPECT_EQ(l->PremierRangLibre(c.AEviter), c.Attendu) << c.Occupes.size() << " " << c.AEviter;
    }
}

TEST_F(ListeBases, AbonneDUnRangIgnoreLesAutres) {
    TAbonneurEvenementListeZezBase suivi2(Liste.Get(), 2, Journal.FctBase(), Journal.FctSession());
    Liste->CreerBase(0, nullptr);
    Liste->CreerBase(2, nullptr);
    Liste->ZezBase(0)->DeclencherEvenement(evt_NomBaseChange);
    Session(0).Ouvrir();
    EXPECT_TRUE(Journal.Lignes.empty());
    Liste->ZezBase(2)->DeclencherEvenement(evt_FinEnregistrer);
    Session(2).Ouvrir();
    EXPECT_EQ(Journal.Lignes, (std::vector<std::string>{"base 2 evt " + std::to_string(evt_FinEnregistrer),
                                                        "session ouverte"}));
}

TEST_F(ListeBases, AbonneDeTousLesRangsEtSuppression) {
    TAbonneurEvenementListeZezBase suivi(Liste.Get(), -1, Journal.FctBase(), Journal.FctSession());
    Liste->CreerBase(0, nullptr);
    Liste->CreerBase(1, nullptr);
    Session(0).Ouvrir();
    Session(1).Ouvrir();
    EXPECT_EQ(Journal.Lignes, (std::vector<std::string>{"session ouverte", "session ouverte"}));
    TZezBase* b1 = Liste->ZezBase(1);
    auto& invocateur = b1->GestionnaireEvenements().GetInvocateur<TSessionDeTravailChangeEvent>();
    EXPECT_EQ(invocateur.NombreAbonnes(), 1u);
    // The removal takes the session handler off before the base goes; the base handler goes with it.
    Journal.Lignes.clear();
    Liste->SupprimerBase(1);
    EXPECT_EQ(Journal.Lignes,
              (std::vector<std::string>{"base 1 evt " + std::to_string(evt_DestructionBase)}));
}

TEST_F(ListeBases, AbonneSansGestionnaireDeSession) {
    TAbonneurEvenementListeZezBase suivi(Liste.Get(), -1, Journal.FctBase(), {});
    Liste->CreerBase(0, nullptr);
    Session(0).Ouvrir();
    EXPECT_TRUE(Journal.Lignes.empty());
    Liste->ZezBase(0)->DeclencherEvenement(evt_NomBaseChange);
    EXPECT_EQ(Journal.Lignes.size(), 1u);
}

TEST_F(ListeBases, AbonneDetruitNEntendPlusRien) {
    { TAbonneurEvenementListeZezBase suivi(Liste.Get(), -1, Journal.FctBase(), Journal.FctSession()); }
    Liste->CreerBase(0, nullptr);
    Session(0).Ouvrir();
    Liste->ZezBase(0)->DeclencherEvenement(evt_NomBaseChange);
    EXPECT_TRUE(Journal.Lignes.empty());
}

TEST_F(ListeBases, AbonneDetruitSeRetireDesBasesEnCours) {
    TJournal local;
    {
        TAbonneurEvenementListeZezBase suivi(Liste.Get(), -1, local.FctBase(), local.FctSession());
        Liste->CreerBase(0, nullptr);
        Liste->CreerBase(1, nullptr);
        Liste->SupprimerBase(1);
        Liste->CreerBase(1, nullptr);
    }
    local.Lignes.clear();
    Session(0).Ouvrir();
    Session(1).Ouvrir();
    Liste->ZezBase(0)->DeclencherEvenement(evt_NomBaseChange);
    Liste->ZezBase(1)->DeclencherEvenement(evt_NomBaseChange);
    Liste->LibererBases();
    EXPECT_TRUE(local.Lignes.empty());
}

TEST_F(ListeBases, EvenementsEtLeursNoms) {
    struct TCas {
        TypeEvenementListeBase Evt;
        const char* Nom;
    };
    for (TCas c : {TCas{ELB_AjoutCreation, "ELB_AjoutCreation"}, TCas{ELB_AjoutManuel, "ELB_AjoutManuel"},
                   TCas{ELB_Suppression, "ELB_Suppression"}}) {
        EXPECT_EQ(TPublisherListeBases::EvenementListeBases(c.Evt), std::vector<std::string>{c.Nom});
        TypeEvenementListeBase e = ELB_Suppression;
        ASSERT_TRUE(TPublisherListeBases::QuelEvenementListeBases(c.Nom, e));
        EXPECT_EQ(e, c.Evt);
    }
    TypeEvenementListeBase e;
    EXPECT_FALSE(TPublisherListeBases::QuelEvenementListeBases("ELB_Autre", e));
    // A manual addition is followed like a creation; an unknown key is ignored.
    TAbonneurEvenementListeZezBase suivi(Liste.Get(), -1, Journal.FctBase(), Journal.FctSession());
    Liste->CreerBase(0, nullptr);
    TZezBase* b = Liste->ZezBase(0);
    auto& invocateur = b->GestionnaireEvenements().GetInvocateur<TSessionDeTravailChangeEvent>();
    Liste->Publisher().NotifierEvenementListeBases(ELB_Suppression, nullptr);
    TypeEmplacementBase* e0 = nullptr;
    {
        // The slot of rank 0, as the list hands it to its subscribers.
        struct TCapture {
            TypeEmplacementBase* E = nullptr;
            void Sur(TPublisher&, std::span<const std::string>, void* AArg) {
                E = static_cast<TypeEmplacementBase*>(AArg);
            }
        } capture;
        Liste->Publisher().AbonnerATout(CallbackMethode<&TCapture::Sur>(&capture));
        Liste->CreerBase(1, nullptr);
        Liste->Publisher().Desabonner(CallbackMethode<&TCapture::Sur>(&capture), TPublisher::TypeChemin{});
        e0 = capture.E;
    }
    ASSERT_TRUE(e0);
    auto& invocateur1 = e0->ZezBase->GestionnaireEvenements().GetInvocateur<TSessionDeTravailChangeEvent>();
    EXPECT_EQ(invocateur1.NombreAbonnes(), 1u);
    Liste->Publisher().NotifierEvenementListeBases(ELB_Suppression, e0);
    EXPECT_EQ(invocateur1.NombreAbonnes(), 0u);
    Liste->Publisher().NotifierEvenementListeBases(ELB_AjoutManuel, e0);
    EXPECT_EQ(invocateur1.NombreAbonnes(), 1u);
    Liste->Publisher().Notifier({"ELB_Autre"}, e0);
    EXPECT_EQ(invocateur1.NombreAbonnes(), 1u);
    EXPECT_EQ(invocateur.NombreAbonnes(), 1u);
}

TEST_F(ListeBases, DecalageFixeSelonLeRang) {
    const TypeOptionDecalage option = OptionsLibrairies.xi.decalagenumeros;
    const uint32_t compteur = TCustomXi::CompteurDecalageNumeros();
    OptionsLibrairies.xi.decalagenumeros = cDecalageFixe;
    Liste->CreerBase(1, nullptr);
    Liste->CreerBase(0, nullptr);
    OptionsLibrairies.xi.decalagenumeros = cDecalageAucun;
    TCustomXi::SetCompteurDecalageNumeros(5);
    Liste->CreerBase(2, nullptr);
    OptionsLibrairies.xi.decalagenumeros = option;
    TCustomXi::SetCompteurDecalageNumeros(compteur);
    EXPECT_EQ(Instanciateur->CompteursVus, (std::vector<uint32_t>{110000, 10000, 5}));
    // The first table of the base of rank 1 numbers from 111001.
    auto* xi = static_cast<TBaseXiZez*>(Liste->BaseXi(1));
    EXPECT_EQ(xi->Groupes->TranslationNum(), 111000u);
}

TEST_F(ListeBases, NomsEtEtatDeLaBase) {
    TZezBase* b = Liste->CreerBase(0, nullptr);
    b->SetNomFichier("/srv/bases/annee.qxv");
    // Not loaded: nothing.
    EXPECT_FALSE(Liste->BaseChargee(0));
    EXPECT_EQ(Liste->NomFichierBase(0), "");
    b->AjouterEtat(CEtatChargee);
    EXPECT_TRUE(Liste->BaseChargee(0));
    EXPECT_EQ(Liste->NomFichierBase(0), "annee.qxv");
    EXPECT_EQ(Liste->RepertoireBase(0), "/srv/bases/");
    EXPECT_EQ(Liste->NomAffichageBase(0), "annee.qxv");
    b->SetNomAffichage("Année 2024");
    EXPECT_EQ(Liste->NomAffichageBase(0), "Année 2024");
    EXPECT_FALSE(Liste->BaseModifiee(0));
    Session(0).Ouvrir();
    EXPECT_TRUE(Liste->BaseModifiee(0));
}

TEST_F(ListeBases, AccesseursSimples) {
    EXPECT_EQ(Liste->GestionTraitementDiffere(), static_cast<IGestionTraitementDiffere*>(Differe.Get()));
    EXPECT_EQ(Liste->Instanciateur(), static_cast<IInstanciateurBase*>(Instanciateur.Get()));
    EXPECT_EQ(Liste->BasePubliee(), nullptr);
    TZezBase* b = Liste->CreerBase(0, nullptr);
    Instanciateur->SetBasePubliee(b);
    EXPECT_EQ(Liste->BasePubliee(), b);
}

TEST_F(ListeBases, LibererBasesSansEvenement) {
    Liste->CreerBase(0, nullptr);
    Liste->CreerBase(2, nullptr);
    Liste->Publisher().AbonnerATout(CallbackMethode<&TJournal::SurListe>(&Journal));
    Liste->LibererBases();
    EXPECT_TRUE(Journal.Lignes.empty());
    EXPECT_FALSE(Liste->BaseExiste(0));
    EXPECT_FALSE(Liste->BaseExiste(2));
    EXPECT_EQ(Liste->PremierRangLibre(-1), 0);
    Liste->Publisher().Desabonner(CallbackMethode<&TJournal::SurListe>(&Journal), TPublisher::TypeChemin{});
}

// ---- Work sessions ----

TEST(SessionDeTravail, OuvertureEtFermetureAnnonceesUneFois) {
    TEnsembleZez e;
    TGestionnaireInvocateursMultiples g;
    TJournal j;
    g.GetInvocateur<TSessionDeTravailChangeEvent>().Abonner(j.FctSession());
    TRef<TZezSessionDeTravail> s = Creer<TZezSessionDeTravail>(&g, e.Base.Get(), e.BaseXi.get());
    EXPECT_FALSE(s->EstOuverte());
    s->Fermer();
    s->Ouvrir();
    s->Ouvrir(true, true, true);
    EXPECT_TRUE(s->EstOuverte());
    s->Fermer();
    s->Fermer();
    EXPECT_FALSE(s->EstOuverte());
    EXPECT_EQ(j.Lignes, (std::vector<std::string>{"session ouverte", "session fermée"}));
}

TEST(SessionDeTravail, RefuseeTantQueLesModificationsSontProvisoires) {
    auto baseXi = CreerBaseXi<TBaseXiZez>(1);
    TRef<essai_base::TBaseTransEssai> trans = Creer<essai_base::TBaseTransEssai>();
    TSetupBaseXi::SetBaseTrans(*baseXi, trans.Get());
    TGestionnaireInvocateursMultiples g;
    TJournal j;
    g.GetInvocateur<TSessionDeTravailChangeEvent>().Abonner(j.FctSession());
    TRef<TZezSessionDeTravail> s = Creer<TZezSessionDeTravail>(&g, nullptr, baseXi.get());
    trans->Provisoire = true;
    s->Ouvrir(true, true, true);
    EXPECT_FALSE(s->EstOuverte());
    EXPECT_TRUE(j.Lignes.empty());
    trans->Provisoire = false;
    s->Ouvrir();
    EXPECT_TRUE(s->EstOuverte());
    EXPECT_EQ(j.Lignes.size(), 1u);
    TSetupBaseXi::SetBaseTrans(*baseXi, nullptr);
}

class TSessionRefusante : public TZezSessionDeTravail {
public:
    using TZezSessionDeTravail::TZezSessionDeTravail;
    std::vector<bool> Arguments;

protected:
    bool PeutOuvrir(bool AForcer, bool AAvecControle, bool ASilencieux) override {
        Arguments = {AForcer, AAvecControle, ASilencieux};
        return AForcer;
    }
};

TEST(SessionDeTravail, LeTestDOuvertureRecoitLesArguments) {
    TGestionnaireInvocateursMultiples g;
    TJournal j;
    g.GetInvocateur<TSessionDeTravailChangeEvent>().Abonner(j.FctSession());
    TRef<TSessionRefusante> s = Creer<TSessionRefusante>(&g, nullptr, nullptr);
    s->Ouvrir(false, true, false);
    EXPECT_FALSE(s->EstOuverte());
    EXPECT_EQ(s->Arguments, (std::vector<bool>{false, true, false}));
    EXPECT_TRUE(j.Lignes.empty());
    s->Ouvrir(true, false, true);
    EXPECT_TRUE(s->EstOuverte());
    EXPECT_EQ(j.Lignes.size(), 1u);
}

} // namespace
