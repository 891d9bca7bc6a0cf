#include "web-server/sessions/BaseAvecSession.h"

#include "CommunProduits/data/ZezBase.h"
#include "CommunProduits/data/ZezXi.h"
#include "web-server/sessions/DonneesAnnexesSessions.h"

namespace qv {

void ExigerDroit(bool ADroit) {
    if (!ADroit)
        LeverDroitsInsuffisants();
}

TBaseXiAvecSession::TBaseXiAvecSession(uint32_t ANumeroBase, TRef<IAccesseurLectureSessionCourante> AAccesseur,
                                       TRef<INotifieurEventImpactantSession> ANotifieur)
    : TBaseXi(ANumeroBase), FNotifieur(std::move(ANotifieur)), FAccesseur(std::move(AAccesseur)) {}

TRef<ISessionUtilisateur> TBaseXiAvecSession::GetSessionCourante() const {
    return FAccesseur ? FAccesseur->GetSessionCourante() : TRef<ISessionUtilisateur>();
}

TRef<ISessionUtilisateur> TBaseXiAvecSession::SessionExigee() const {
    TRef<ISessionUtilisateur> s = GetSessionCourante();
    ExigerDroit(static_cast<bool>(s));
    return s;
}

bool TBaseXiAvecSession::ConnaitExtensionSession(const TGuid& AGuid) const {
    TRef<ISessionUtilisateur> s = GetSessionCourante();
    return s && s->ConnaitExtension(AGuid);
}

void TBaseXiAvecSession::AjouterExtensionSession(const TGuid& AGuid, IInterface* AExtension) {
    SessionExigee()->AjouterExtensionTemporaire(AGuid, AExtension);
}

void TBaseXiAvecSession::RetirerExtensionSession(const TGuid& AGuid) {
    SessionExigee()->RetirerExtensionTemporaire(AGuid);
}

TQui* TBaseXiAvecSession::GetQuiSession() const { return SessionExigee()->GetQui(); }

int32_t TBaseXiAvecSession::EntrerSectionEnTantQueApp() {
    TypeContexteImpersonnalisation contexte;
    if (FNotifieur)
        FNotifieur->GetInvocateurNotifImpact().Invoquer(
            [&](INotifImpactSessionsUtilisateur& n) { n.EntrerSectionImpersonnalisationEnTantQueApp(contexte); });
    return contexte.NiveauImpersonnalisation;
}

int32_t TBaseXiAvecSession::EntrerSectionEnTantQueClientLocale(bool ATolererAbsenceSession) {
    TypeContexteImpersonnalisation contexte;
    if (FNotifieur)
        FNotifieur->GetInvocateurNotifImpact().Invoquer([&](INotifImpactSessionsUtilisateur& n) {
            n.EntrerSectionImpersonnalisationEnTantQueClientLocale(contexte, ATolererAbsenceSession);
        });
    return contexte.NiveauImpersonnalisation;
}

void TBaseXiAvecSession::SortirSection(int32_t ANiveau) {
    if (!FNotifieur)
        return;
    const TypeContexteImpersonnalisation contexte{ANiveau};
    FNotifieur->GetInvocateurNotifImpact().Invoquer(
        [&](INotifImpactSessionsUtilisateur& n) { n.SortirSectionImpersonnalisation(contexte); });
}

void TBaseXiAvecSession::SetBaseChargee(int32_t AValeur) {
    TBaseXi::SetBaseChargee(AValeur);
    if (AValeur != 0 && FNotifieur)
        FNotifieur->GetInvocateurNotifImpact().Invoquer(
            [](INotifImpactSessionsUtilisateur& n) { n.SurEvenementImpactantSessions(EIS_ChargementBase); });
}

bool TServiceInvocableAvecSession::TryGetExtensionSession(const TGuid& AGuid, void** AExtension) const {
    *AExtension = nullptr;
    TRef<ISessionUtilisateur> s = GetSessionCourante();
    return s && s->TryGetExtension(AGuid, AExtension);
}

TypeExtensionsBaseAvecSession TypeExtensionsBaseAvecSession::Create(
    TRef<IInformationApplication> AInformationApplication, TRef<IDossierSpecial> ADossierSpecial,
    TRef<IAfficheurTrace> AAfficheurTrace, TRef<IGestionSessionsUtilisateurs> AGestionSessions,
    TRef<INotifieurEventImpactantSession> ANotifieur,
    TRef<IGestionChiffrementAsymSecretChiffrementSymetrique> AGestionChiffrement) {
    TypeExtensionsBaseAvecSession e;
    e.FDossierSpecial = std::move(ADossierSpecial);
    e.FInformationApplication = std::move(AInformationApplication);
    e.FGestionSessions = std::move(AGestionSessions);
    e.FAfficheurTrace = std::move(AAfficheurTrace);
    e.FNotifieurEventImpactantSession = std::move(ANotifieur);
    e.FGestionChiffrementAsymSecretZezBase = std::move(AGestionChiffrement);
    return e;
}

void TCustomInstanciateurBase::PublierZezBase(TZezBase* ABase, bool ABasculerCanal) {
    if (ABase == FZezBasePubliee.Get())
        return;
    if (FZezBasePubliee && ABase)
        throw Exception(SImpossiblePublierDeuxBases);
    if (ABasculerCanal)
        BasculerCanal(FZezBasePubliee.Get(), ABase);
    FZezBasePubliee = ABase;
}

TRef<IContexteSerialisation> TCustomInstanciateurBase::CreerContexteSerialisation() {
    return TRef<IContexteSerialisation>(Creer<TContexteSerialisationZezBase>(nullptr, nullptr).Get());
}

TRef<IContexteSerialisation> TInstanciateurBaseAvecSession::CreerContexteSerialisation() {
    return TRef<IContexteSerialisation>(
        Creer<TContexteSerialisationZezBase>(dynamic_cast<TGestionSessionsUtilisateurs*>(FGestionSessions.Get()),
                                             nullptr)
            .Get());
}

TRef<ISessionDeTravail> TCustomInstanciateurBase::CreerSessionDeTravail(TGestionnaireInvocateursMultiples* AGestionnaire,
                                                                        TZezBase* ABase, IControleBase*) {
    // The base asks for its work session once its context is made: the context learns its base.
    if (auto* contexte = dynamic_cast<TContexteSerialisationZezBase*>(ABase->ContexteSerialisation()))
        contexte->LierZezBase(ABase);
    return TRef<ISessionDeTravail>(Creer<TZezSessionDeTravail>(AGestionnaire, ABase, ABase->GetBaseXi()).Get());
}

void TCustomInstanciateurBase::SurDebutLecture(TZezBase* ABase) {
    if (IInterlocuteur* i = ABase->GetInterlocuteur())
        i->Activer(true);
}

namespace {

// The peers of the remote-invocation layer; other peers take no part in the peer steps.
TInterlocuteur* PairDeCommunication(IInterlocuteur* AInterlocuteur) {
    return dynamic_cast<TInterlocuteur*>(AInterlocuteur);
}

// The peer with the roles of the base's own peer among those connected to AServeur; null when
// the base keeps to itself or has no peer of the layer.
TRef<TInterlocuteur> PairDeLaBase(TZezBase* ABase, IInterlocuteur* AServeur, bool AExiger, TInterlocuteur*& APropre) {
    APropre = nullptr;
    if (ABase->GetOptions() & COptionBaseDetachee)
        return {};
    APropre = PairDeCommunication(ABase->GetInterlocuteur());
    if (!APropre)
        return {};
    TInterlocuteur* serveur = PairDeCommunication(AServeur);
    return AExiger ? ExigerInterlocuteurDeRole(serveur, APropre->GetRoles())
                   : GetInterlocuteurDeRole(serveur, APropre->GetRoles());
}

} // namespace

void TCustomInstanciateurBase::LibererInterlocuteurs(TZezBase* ABase) {
    for (auto it = FPairsAttaches.begin(); it != FPairsAttaches.end();) {
        if (it->Base != ABase) {
            ++it;
            continue;
        }
        const TPairAttache a = std::move(*it);
        it = FPairsAttaches.erase(it);
        if (a.RouteVersPropre)
            a.Pair->RetirerRoute(a.Propre->GetIdentifiant());
        if (a.RouteVersPair)
            a.Propre->RetirerRoute(a.Pair->GetIdentifiant());
        a.Pair->SetNumeroBase(0);
    }
    if (ABase->GetInterlocuteurSecondaire())
        ABase->SetInterlocuteurSecondaire(nullptr);
}

void TCustomInstanciateurBase::ReactiverInterlocuteur(TZezBase* ABase) {
    TInterlocuteur* propre = nullptr;
    TRef<TInterlocuteur> pair = PairDeLaBase(ABase, GetInterlocuteur(), true, propre);
    if (!pair || pair.Get() == propre)
        return;
    // A base connected again keeps one attachment.
    LibererInterlocuteurs(ABase);
    TPairAttache a;
    a.Base = ABase;
    a.Pair = pair;
    a.Propre = propre;
    pair->SetNumeroBase(ABase->NumeroBase());
    // Routes only where the peers did not reach each other already: those are the ones given back.
    if (!pair->ARoute(propre->GetIdentifiant())) {
        pair->AjouterRoute(propre->GetIdentifiant(), propre);
        a.RouteVersPropre = true;
    }
    if (!propre->ARoute(pair->GetIdentifiant())) {
        propre->AjouterRoute(pair->GetIdentifiant(), pair.Get());
        a.RouteVersPair = true;
    }
    FPairsAttaches.push_back(std::move(a));
    ABase->SetInterlocuteurSecondaire(pair.Get());
}

void TCustomInstanciateurBase::SurReconnexionZezBase(TZezBase* ABase) {
    TInterlocuteur* propre = nullptr;
    TRef<TInterlocuteur> pair = PairDeLaBase(ABase, GetInterlocuteur(), false, propre);
    if (pair && pair.Get() != propre)
        pair->SetNumeroBase(ABase->NumeroBase());
}

void TCustomInstanciateurBase::BasculerCanal(TZezBase* AAncienne, TZezBase* ANouvelle) {
    TInterlocuteur* serveur = PairDeCommunication(GetInterlocuteur());
    if (ANouvelle && !serveur)
        throw Exception(SInterlocuteurNonTrouve);
    if (AAncienne)
        if (TInterlocuteur* propre = PairDeCommunication(AAncienne->GetInterlocuteur())) {
            propre->SetNumeroBase(0);
            if (serveur)
                DelierInterlocuteurs(*serveur, *propre);
        }
    if (ANouvelle)
        if (TInterlocuteur* propre = PairDeCommunication(ANouvelle->GetInterlocuteur())) {
            propre->SetNumeroBase(ANouvelle->NumeroBase());
            RelierInterlocuteurs(*serveur, *propre);
        }
}

void TCustomInstanciateurBase::SurFermeture(TZezBase* ABase) {
    if (ABase == FZezBasePubliee.Get())
        PublierZezBase(nullptr, true);
    LibererInterlocuteurs(ABase);
    if (IInterlocuteur* i = ABase->GetInterlocuteur())
        i->Activer(false);
}

void TCustomInstanciateurBase::SuspendreAffichageTrace() {
    if (FAfficheurTrace)
        FAfficheurTrace->Suspendre();
}

void TCustomInstanciateurBase::ReprendreAffichageTrace() {
    if (FAfficheurTrace)
        FAfficheurTrace->Reprendre();
}

} // namespace qv
