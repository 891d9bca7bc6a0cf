// Bases and services acting for the current user session: rights looked up in its extensions
// (temporary first), "Droits insuffisants" when missing, impersonation sections through the
// notifier, the loading event, and the publication of one stored base at a time.
#include "web-server/sessions/BaseAvecSession.h"
#include "web-server/sessions/DonneesAnnexesSessions.h"

#include "CommunProduits/base/DeclarationsBase.h"
#include "CommunProduits/data/DeclarationsData.h"

#include "CommunProduits/data/tests/ZezEssai.h"
#include "web-server/sessions/tests/SessionsUtilisateursEssai.h"

#include <gtest/gtest.h>

using namespace qv;
using namespace qv::essai;

namespace {

class TBaseSessionEssai : public TBaseXiZK {
public:
    using TBaseXiZK::TBaseXiZK;
    void CreerTables() override {}
};

class TServiceAdminEssai : public TServiceInvocableAvecSession {
public:
    using TServiceInvocableAvecSession::TServiceInvocableAvecSession;
    int Lire() { return GetExtensionSession<IDroitEssai>()->Valeur(); }
    void DeclarerProxies() override {}
};

class TInstanciateurEssai : public TInstanciateurBaseAvecSession {
public:
    using TInstanciateurBaseAvecSession::TInstanciateurBaseAvecSession;
    void CreerBases(int32_t, std::unique_ptr<TBaseXi>&, TRef<TZezBase>&) override {}
    IInterlocuteur* GetInterlocuteur() override { return nullptr; }
    void BasculerCanal(TZezBase* AAncienne, TZezBase* ANouvelle) override { Bascules.emplace_back(AAncienne, ANouvelle); }
    std::vector<std::pair<TZezBase*, TZezBase*>> Bascules;
};

class TAbonneImpactEssai : public TImplemente<TObjetInterfacable, INotifImpactSessionsUtilisateur> {
public:
    void SurEvenementImpactantSessions(TypeEventImpactantSession) override { ++Chargements; }
    void EntrerSectionImpersonnalisationEnTantQueApp(TypeContexteImpersonnalisation& A) override {
        A.NiveauImpersonnalisation = 5;
    }
    void EntrerSectionImpersonnalisationEnTantQueClientLocale(TypeContexteImpersonnalisation& A, bool) override {
        A.NiveauImpersonnalisation = CNiveauSansBascule;
    }
    void SortirSectionImpersonnalisation(const TypeContexteImpersonnalisation& A) override { Sorties.push_back(A.NiveauImpersonnalisation); }
    void BasculerSurLaSessionApplicative() override {}
    int Chargements = 0;
    std::vector<int32_t> Sorties;
};

struct TContexte {
    TContexte() {
        Accesseur = CreerGestionSessionCourante();
        Notifieur = Creer<TNotifieurEventImpactantSession>();
        Abonne = Creer<TAbonneImpactEssai>();
        Notifieur->GetInvocateurNotifImpact().Abonner(Abonne.Get());
        Session = CreerSessionUtilisateur(gsClientHttp, {TGuid::Parse("{00000001-0000-0000-0000-000000000001}"), 0}, {},
                                          {}, {}, std::make_unique<TQuiEssai>(7, 0), {}, {}, 0);
    }
    void RendreCourante() { Supports<IAccesseurModificationSessionCourante>(Accesseur)->SetSessionCourante(Session.Get()); }
    TRef<IAccesseurLectureSessionCourante> Accesseur;
    TRef<TNotifieurEventImpactantSession> Notifieur;
    TRef<TAbonneImpactEssai> Abonne;
    TRef<ISessionUtilisateur> Session;
    TListeProxiesServicesInvocables Proxies;
};

} // namespace

TEST(ServiceInvocableAvecSession, SansSessionCouranteDroitsInsuffisants) {
    TContexte c;
    TRef<TServiceAdminEssai> service = Creer<TServiceAdminEssai>(&c.Proxies, c.Accesseur);
    void* p = nullptr;
    EXPECT_FALSE(service->TryGetExtensionSession(IDroitEssai::IID, &p));
    try {
        service->Lire();
        FAIL();
    } catch (const EExceptionDroitsInsuffisants& e) {
        EXPECT_STREQ(e.what(), "Droits insuffisants");
    }
    c.RendreCourante();
    EXPECT_THROW(service->Lire(), EExceptionDroitsInsuffisants); // a session without the right
    c.Session->AjouterExtension(IDroitEssai::IID, static_cast<IDroitEssai*>(Creer<TDroitEssai>(1).Get()));
    EXPECT_EQ(service->Lire(), 1);
    c.Session->AjouterExtensionTemporaire(IDroitEssai::IID, static_cast<IDroitEssai*>(Creer<TDroitEssai>(2).Get()));
    EXPECT_EQ(service->Lire(), 2);
}

TEST(BaseXiAvecSession, ExtensionsTemporairesEtIdentiteDeLaSessionCourante) {
    TContexte c;
    auto base = CreerBaseXi<TBaseSessionEssai>(1, c.Accesseur, TRef<INotifieurEventImpactantSession>(c.Notifieur));
    EXPECT_FALSE(base->ConnaitExtensionSession(IDroitEssai::IID));
    EXPECT_THROW(base->GetQuiSession(), EExceptionDroitsInsuffisants);
    c.RendreCourante();
    EXPECT_EQ(base->GetQuiSession()->GetIdent(), 7u);
    base->AjouterExtensionSession(IDroitEssai::IID, static_cast<IDroitEssai*>(Creer<TDroitEssai>(3).Get()));
    EXPECT_TRUE(base->ConnaitExtensionSession(IDroitEssai::IID));
    EXPECT_TRUE(c.Session->GetExtensions().EstVide()); // temporary, not permanent
    base->RetirerExtensionSession(IDroitEssai::IID);
    EXPECT_FALSE(base->ConnaitExtensionSession(IDroitEssai::IID));
    EXPECT_THROW(TBaseXiAvecSession::ExigerDroit(false), EExceptionDroitsInsuffisants);
    EXPECT_NO_THROW(TBaseXiAvecSession::ExigerDroit(true));
}

TEST(BaseXiAvecSession, ChargementEtSections) {
    TContexte c;
    auto base = CreerBaseXi<TBaseSessionEssai>(1, c.Accesseur, TRef<INotifieurEventImpactantSession>(c.Notifieur));
    base->SetBaseChargee(1);
    base->SetBaseChargee(1);
    base->SetBaseChargee(0);
    EXPECT_EQ(c.Abonne->Chargements, 2);
    EXPECT_EQ(base->EntrerSectionEnTantQueApp(), 5);
    EXPECT_EQ(base->EntrerSectionEnTantQueClientLocale(true), CNiveauSansBascule);
    base->SortirSection(5);
    EXPECT_EQ(c.Abonne->Sorties, std::vector<int32_t>{5});
    auto seule = CreerBaseXi<TBaseSessionEssai>(2, c.Accesseur, nullptr);
    EXPECT_EQ(seule->EntrerSectionEnTantQueApp(), 0);
    seule->SetBaseChargee(1); // no notifier: nothing to tell
}

TEST(InstanciateurBaseAvecSession, UneSeuleBasePubliee) {
    essai_zez::TEnsembleZez a, b;
    TRef<TInstanciateurEssai> inst =
        Creer<TInstanciateurEssai>(TypeExtensionsBaseAvecSession::Create(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
    inst->PublierZezBase(a.Base.Get(), true);
    inst->PublierZezBase(a.Base.Get(), true); // the same again: nothing
    EXPECT_EQ(inst->GetBasePubliee(), a.Base.Get());
    EXPECT_EQ(inst->Bascules.size(), 1u);
    try {
        inst->SetBasePubliee(b.Base.Get());
        FAIL();
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Impossible de publier deux bases");
    }
    inst->PublierZezBase(nullptr, true);
    EXPECT_EQ(inst->GetBasePubliee(), nullptr);
    ASSERT_EQ(inst->Bascules.size(), 2u);
    EXPECT_EQ(inst->Bascules[1].first, a.Base.Get());
    inst->SetBasePubliee(b.Base.Get());
    EXPECT_EQ(inst->GetBasePubliee(), b.Base.Get());
    EXPECT_EQ(inst->Bascules.size(), 2u); // no channel switch asked
    inst->SetBasePubliee(nullptr);
}

namespace {

// A peer that remembers how the stored base switched it.
class TPairEssai : public TImplemente<TObjetInterfacable, IInterlocuteur> {
public:
    TListeProxiesServicesInvocables& GetListeProxies() override { return Proxies; }
    TGestionnaireInvocateursMultiplesCS* GetGestionnaireInvocateursMultiples() override { return nullptr; }
    void Activer(bool AActif) override { Activations.push_back(AActif); }
    TListeProxiesServicesInvocables Proxies;
    std::vector<bool> Activations;
};

class TInstanciateurPairEssai : public TInstanciateurEssai {
public:
    using TInstanciateurEssai::TInstanciateurEssai;
    IInterlocuteur* GetInterlocuteur() override { return Pair; }
    IInterlocuteur* Pair = nullptr;
};

} // namespace

// The instantiator as the stored base's customisation: the context and work session it gives,
// the base's own peer opened and closed with it, the instantiator's peer attached and let go, and
// a published base unpublished when it closes.
TEST(InstanciateurBase, CrochetsDeLaBaseStockee) {
    DeclarerClasses_CommunProduitsBase();
    DeclarerClasses_CommunProduitsData();
    auto baseXi = CreerBaseXi<essai_zez::TBaseXiZez>(1);
    TRef<TInstanciateurPairEssai> instanciateur = Creer<TInstanciateurPairEssai>(TypeExtensionsBaseAvecSession{});
    TRef<TPairEssai> propre = Creer<TPairEssai>(), pairInstanciateur = Creer<TPairEssai>();
    instanciateur->Pair = pairInstanciateur.Get();
    auto base = Creer<essai_zez::TZezBaseEssai>(1, baseXi.get(), 0,
                                                TRef<IPersonnalisationZezBase>(instanciateur.Get()), nullptr);
    // The context finds the base by name; the work session is the base's.
    auto* contexte = dynamic_cast<TContexteSerialisationZezBase*>(base->ContexteSerialisation());
    ASSERT_NE(contexte, nullptr);
    TObjetInterfacable* o = nullptr;
    ASSERT_TRUE(contexte->TryGetObjet("ZezBase", o));
    EXPECT_EQ(o, base.Get());
    ASSERT_NE(dynamic_cast<TZezSessionDeTravail*>(base->SuiviModifications()), nullptr);

    base->SetInterlocuteur(propre.Get());
    base->PreparerBase();
    EXPECT_EQ(propre->Activations, std::vector<bool>{true});
    EXPECT_EQ(base->GetInterlocuteurSecondaire(), pairInstanciateur.Get());
    // Its own peer is never attached a second time.
    instanciateur->Pair = propre.Get();
    instanciateur->ReactiverInterlocuteur(base.Get());
    EXPECT_EQ(base->GetInterlocuteurSecondaire(), pairInstanciateur.Get());
    instanciateur->Pair = pairInstanciateur.Get();

    instanciateur->PublierZezBase(base.Get(), false);
    base->FermerBase();
    EXPECT_EQ(instanciateur->GetBasePubliee(), nullptr);
    ASSERT_EQ(instanciateur->Bascules.size(), 1u);
    EXPECT_EQ(instanciateur->Bascules[0], std::make_pair(static_cast<TZezBase*>(base.Get()), static_cast<TZezBase*>(nullptr)));
    EXPECT_EQ(base->GetInterlocuteurSecondaire(), nullptr);
    EXPECT_EQ(propre->Activations, (std::vector<bool>{true, false}));
    base->Detruire();

    // A base that keeps to itself gets no peer of the instantiator.
    auto detachee = Creer<essai_zez::TZezBaseEssai>(2, nullptr, COptionBaseDetachee,
                                                    TRef<IPersonnalisationZezBase>(instanciateur.Get()), nullptr);
    instanciateur->ReactiverInterlocuteur(detachee.Get());
    EXPECT_EQ(detachee->GetInterlocuteurSecondaire(), nullptr);
    detachee->Detruire();
}
