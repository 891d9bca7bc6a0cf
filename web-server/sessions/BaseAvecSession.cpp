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

void TCustomInstanciateurBase::LibererInterlocuteurs(TZezBase* ABase) {
    if (ABase->GetInterlocuteurSecondaire())
        ABase->SetInterlocuteurSecondaire(nullptr);
}

void TCustomInstanciateurBase::ReactiverInterlocuteur(TZezBase* ABase) {
    if (ABase->GetOptions() & COptionBaseDetachee)
        return;
    IInterlocuteur* pair = GetInterlocuteur();
    if (pair && pair != ABase->GetInterlocuteur() && pair != ABase->GetInterlocuteurSecondaire())
        ABase->SetInterlocuteurSecondaire(pair);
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
