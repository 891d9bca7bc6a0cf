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
    TRef<IFichierZezBase> CreerFichierZezBase(TZezBase*) override { return {}; }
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

constexpr uint32_t CRoleServeur = 0x1, CRoleBase = 0x10;

class TInstanciateurPairEssai : public TInstanciateurBaseAvecSession {
public:
    using TInstanciateurBaseAvecSession::TInstanciateurBaseAvecSession;
    void CreerBases(int32_t, std::unique_ptr<TBaseXi>&, TRef<TZezBase>&) override {}
    TRef<IFichierZezBase> CreerFichierZezBase(TZezBase*) override { return {}; }
    IInterlocuteur* GetInterlocuteur() override { return Serveur.Get(); }
    TRef<TInterlocuteur> Serveur;
};

// The instantiator's peer, and behind it a peer that plays the stored bases' own role.
struct TPairsEssai {
    TPairsEssai() {
        DeclarerClasses_CommunProduitsBase();
        DeclarerClasses_CommunProduitsData();
        DeclarerClassesInterlocuteurs();
        Serveur = Creer<TInterlocuteur>(CRoleServeur);
        Distant = Creer<TInterlocuteur>(CRoleBase);
        RelierInterlocuteurs(*Serveur, *Distant);
        Instanciateur = Creer<TInstanciateurPairEssai>(TypeExtensionsBaseAvecSession{});
        Instanciateur->Serveur = Serveur;
    }
    ~TPairsEssai() {
        Distant->Fermer();
        Serveur->Fermer();
    }
    TRef<TInterlocuteur> Serveur, Distant;
    TRef<TInstanciateurPairEssai> Instanciateur;
};

TInterlocuteur* Premier(TInterlocuteur* AServeur, uint32_t ARoles) { return GetInterlocuteurDeRole(AServeur, ARoles).Get(); }

void ExigerNonTrouve(const std::function<void()>& AAction) {
    try {
        AAction();
        ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), SInterlocuteurNonTrouve);
    }
}

} // namespace

// The instantiator as the stored base's customisation: the context and work session it gives,
// the base's own peer opened and closed with it, the peer behind the instantiator's peer with the
// base's role attached with the base's number and routes to the base's peer, all given back when
// the base closes; a published base is unpublished when it closes.
TEST(InstanciateurBase, CrochetsDeLaBaseStockee) {
    TPairsEssai p;
    auto baseXi = CreerBaseXi<essai_zez::TBaseXiZez>(3);
    auto base = Creer<essai_zez::TZezBaseEssai>(3, baseXi.get(), 0,
                                                TRef<IPersonnalisationZezBase>(p.Instanciateur.Get()), nullptr);
    // The context finds the base by name; the work session is the base's.
    auto* contexte = dynamic_cast<TContexteSerialisationZezBase*>(base->ContexteSerialisation());
    ASSERT_NE(contexte, nullptr);
    TObjetInterfacable* o = nullptr;
    ASSERT_TRUE(contexte->TryGetObjet("ZezBase", o));
    EXPECT_EQ(o, base.Get());
    ASSERT_NE(dynamic_cast<TZezSessionDeTravail*>(base->SuiviModifications()), nullptr);

    TRef<TInterlocuteur> propre = Creer<TInterlocuteur>(CRoleBase);
    propre->SetActif(false);
    base->SetInterlocuteur(propre.Get());
    base->PreparerBase();
    EXPECT_TRUE(propre->EstActif());
    EXPECT_EQ(base->GetInterlocuteurSecondaire(), p.Distant.Get());
    EXPECT_EQ(baseXi->GetInterlocuteur(), p.Distant.Get()); // the in-memory base talks through it
    EXPECT_EQ(p.Distant->GetNumeroBase(), 3u);
    EXPECT_TRUE(p.Distant->ARoute(propre->GetIdentifiant()));
    EXPECT_TRUE(propre->ARoute(p.Distant->GetIdentifiant()));
    // Routes only, not a link: the instantiator's peer still finds the same peer by role.
    EXPECT_EQ(Premier(p.Serveur.Get(), CRoleBase), p.Distant.Get());
    EXPECT_FALSE(p.Serveur->ARoute(propre->GetIdentifiant()));

    // Reconnection gives the number again; connecting again keeps one attachment.
    p.Distant->SetNumeroBase(0);
    p.Instanciateur->SurReconnexionZezBase(base.Get());
    EXPECT_EQ(p.Distant->GetNumeroBase(), 3u);
    base->PreparerBase();
    EXPECT_EQ(base->GetInterlocuteurSecondaire(), p.Distant.Get());
    EXPECT_TRUE(p.Distant->ARoute(propre->GetIdentifiant()));

    p.Instanciateur->PublierZezBase(base.Get(), false);
    base->FermerBase();
    EXPECT_EQ(p.Instanciateur->GetBasePubliee(), nullptr);
    EXPECT_EQ(base->GetInterlocuteurSecondaire(), nullptr);
    EXPECT_EQ(p.Distant->GetNumeroBase(), 0u);
    EXPECT_FALSE(p.Distant->ARoute(propre->GetIdentifiant()));
    EXPECT_FALSE(propre->ARoute(p.Distant->GetIdentifiant()));
    EXPECT_FALSE(propre->EstActif());
    EXPECT_TRUE(p.Distant->EstActif());
    EXPECT_EQ(Premier(p.Serveur.Get(), CRoleBase), p.Distant.Get());
    base->Detruire();
}

// The peers' own routes to each other are theirs: the base's closing leaves them.
TEST(InstanciateurBase, LesRoutesDejaPresentesRestent) {
    TPairsEssai p;
    TRef<TInterlocuteur> propre = Creer<TInterlocuteur>(CRoleBase | 0x20);
    auto base = Creer<essai_zez::TZezBaseEssai>(4, nullptr, 0, TRef<IPersonnalisationZezBase>(p.Instanciateur.Get()), nullptr);
    base->SetInterlocuteur(propre.Get());
    p.Distant->AjouterRoute(propre->GetIdentifiant(), propre.Get());
    p.Instanciateur->ReactiverInterlocuteur(base.Get());
    EXPECT_EQ(base->GetInterlocuteurSecondaire(), p.Distant.Get());
    EXPECT_TRUE(propre->ARoute(p.Distant->GetIdentifiant()));
    p.Instanciateur->LibererInterlocuteurs(base.Get());
    EXPECT_TRUE(p.Distant->ARoute(propre->GetIdentifiant()));
    EXPECT_FALSE(propre->ARoute(p.Distant->GetIdentifiant()));
    p.Distant->RetirerRoute(propre->GetIdentifiant());
    base->Detruire();
    propre->Fermer();
}

// No peer with the base's roles behind the instantiator's peer, or no instantiator's peer at all:
// "Interlocuteur non trouvé.", and nothing attached. A base that keeps to itself, or whose own peer
// is the one found, gets nothing.
TEST(InstanciateurBase, InterlocuteurNonTrouve) {
    TPairsEssai p;
    TRef<TInterlocuteur> propre = Creer<TInterlocuteur>(0x40u);
    auto base = Creer<essai_zez::TZezBaseEssai>(5, nullptr, 0, TRef<IPersonnalisationZezBase>(p.Instanciateur.Get()), nullptr);
    base->SetInterlocuteur(propre.Get());
    ExigerNonTrouve([&] { p.Instanciateur->ReactiverInterlocuteur(base.Get()); });
    EXPECT_EQ(base->GetInterlocuteurSecondaire(), nullptr);
    p.Instanciateur->SurReconnexionZezBase(base.Get()); // reconnection asks for nobody

    TRef<TInterlocuteur> sansServeur = std::exchange(p.Instanciateur->Serveur, nullptr);
    ExigerNonTrouve([&] { p.Instanciateur->ReactiverInterlocuteur(base.Get()); });
    p.Instanciateur->Serveur = sansServeur;

    auto detachee = Creer<essai_zez::TZezBaseEssai>(6, nullptr, COptionBaseDetachee,
                                                    TRef<IPersonnalisationZezBase>(p.Instanciateur.Get()), nullptr);
    TRef<TInterlocuteur> propreDetachee = Creer<TInterlocuteur>(0x40u);
    detachee->SetInterlocuteur(propreDetachee.Get());
    EXPECT_NO_THROW(p.Instanciateur->ReactiverInterlocuteur(detachee.Get()));
    EXPECT_EQ(detachee->GetInterlocuteurSecondaire(), nullptr);
    detachee->Detruire(); // lets its peer go, which closes it

    // Its own peer behind the instantiator's peer: found, and nothing to attach.
    RelierInterlocuteurs(*p.Serveur, *propre);
    EXPECT_NO_THROW(p.Instanciateur->ReactiverInterlocuteur(base.Get()));
    EXPECT_EQ(base->GetInterlocuteurSecondaire(), nullptr);
    EXPECT_EQ(propre->GetNumeroBase(), 0u);
    base->Detruire();
    propre->Fermer();
}

// Publishing with the channel switched links the base's own peer to the instantiator's peer with
// the base's number; unpublishing unlinks it and resets the number; without the instantiator's
// peer nothing is published.
TEST(InstanciateurBase, PublicationBasculeLeCanal) {
    TPairsEssai p;
    TRef<TInterlocuteur> pa = Creer<TInterlocuteur>(0x100u), pb = Creer<TInterlocuteur>(0x200u);
    auto a = Creer<essai_zez::TZezBaseEssai>(7, nullptr, 0, nullptr, nullptr);
    auto b = Creer<essai_zez::TZezBaseEssai>(8, nullptr, 0, nullptr, nullptr);
    a->SetInterlocuteur(pa.Get());
    b->SetInterlocuteur(pb.Get());

    p.Instanciateur->PublierZezBase(a.Get(), true);
    EXPECT_EQ(pa->GetNumeroBase(), 7u);
    EXPECT_EQ(Premier(p.Serveur.Get(), 0x100u), pa.Get());
    EXPECT_EQ(Premier(pa.Get(), CRoleBase), p.Distant.Get()); // it reaches what the server reaches

    p.Instanciateur->PublierZezBase(nullptr, true);
    EXPECT_EQ(pa->GetNumeroBase(), 0u);
    EXPECT_EQ(Premier(p.Serveur.Get(), 0x100u), nullptr);
    EXPECT_TRUE(pa->EstActif());

    p.Instanciateur->PublierZezBase(b.Get(), true);
    EXPECT_EQ(pb->GetNumeroBase(), 8u);
    EXPECT_EQ(Premier(p.Serveur.Get(), 0x200u), pb.Get());
    p.Instanciateur->PublierZezBase(nullptr, true);

    p.Instanciateur->Serveur = nullptr;
    ExigerNonTrouve([&] { p.Instanciateur->PublierZezBase(a.Get(), true); });
    EXPECT_EQ(p.Instanciateur->GetBasePubliee(), nullptr);
    EXPECT_EQ(pa->GetNumeroBase(), 0u);
    p.Instanciateur->PublierZezBase(a.Get(), false); // no switch: no peer needed
    EXPECT_EQ(p.Instanciateur->GetBasePubliee(), a.Get());
    p.Instanciateur->PublierZezBase(nullptr, true);
    EXPECT_EQ(p.Instanciateur->GetBasePubliee(), nullptr);

    a->Detruire();
    b->Detruire();
    pa->Fermer();
    pb->Fermer();
}
