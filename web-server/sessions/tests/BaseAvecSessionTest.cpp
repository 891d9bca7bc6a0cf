// Bases and services acting for the current user session: rights looked up in its extensions
// (temporary first), "Droits insuffisants" when missing, impersonation sections through the
// notifier, the loading event, and the publication of one stored base at a time.
#include "web-server/sessions/BaseAvecSession.h"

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
