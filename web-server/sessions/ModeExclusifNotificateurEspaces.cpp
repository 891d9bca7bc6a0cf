#include "web-server/sessions/ModeExclusifNotificateurEspaces.h"

#include "CommunProduits/base/DictionnaireExtensions.h"
#include "web-server/sessions/SessionGestionnaireHttp.h"

#include <algorithm>
#include <exception>

namespace qv {

bool TInvocateurAbonnesModeExclusifEspaces::Abonner(IAbonneEventsModeExclusifServeurEspaces* AAbonne) {
    if (!AAbonne || std::find(FAbonnes.begin(), FAbonnes.end(), AAbonne) != FAbonnes.end())
        return false;
    FAbonnes.push_back(AAbonne);
    return true;
}

bool TInvocateurAbonnesModeExclusifEspaces::Desabonner(IAbonneEventsModeExclusifServeurEspaces* AAbonne) {
    auto it = std::find(FAbonnes.begin(), FAbonnes.end(), AAbonne);
    if (it == FAbonnes.end())
        return false;
    FAbonnes.erase(it);
    return true;
}

void TInvocateurAbonnesModeExclusifEspaces::Invoquer(void (IAbonneEventsModeExclusifServeurEspaces::*AEvenement)()) {
    std::exception_ptr premiere;
    // A copy: a subscriber may unsubscribe while called.
    const auto abonnes = FAbonnes;
    for (IAbonneEventsModeExclusifServeurEspaces* a : abonnes) {
        if (std::find(FAbonnes.begin(), FAbonnes.end(), a) == FAbonnes.end())
            continue;
        try {
            (a->*AEvenement)();
        } catch (...) {
            if (!premiere)
                premiere = std::current_exception();
        }
    }
    if (premiere)
        std::rethrow_exception(premiere);
}

// --- Notifier ------------------------------------------------------------------------------------

TNotificateurEventsModeExclusifServeurEspacesClientTCP::TNotificateurEventsModeExclusifServeurEspacesClientTCP(
    TGestionnaireInvocateursMultiples& ASource, TRef<IConsultationEtatModeExclusif> AConsultation)
    : FSource(ASource), FConsultation(std::move(AConsultation)) {
    FSource.GetInvocateur<TEvenementChangementModeExclusif>().Abonner(Rappel());
}

TNotificateurEventsModeExclusifServeurEspacesClientTCP::~TNotificateurEventsModeExclusifServeurEspacesClientTCP() {
    if (auto* i = FSource.InvocateurExistant<TEvenementChangementModeExclusif>())
        i->Desabonner(Rappel());
}

TEvenementChangementModeExclusif::Invocateur::TCallback TNotificateurEventsModeExclusifServeurEspacesClientTCP::Rappel() {
    return {[](void* o, bool AModeExclusif, TypeGenreApplicationVantrel, bool AModificationsValidees,
               TypeActionExclusive, TGuid, uint32_t) {
                static_cast<TNotificateurEventsModeExclusifServeurEspacesClientTCP*>(o)->SurChangementModeExclusif(
                    AModeExclusif, AModificationsValidees);
            },
            this};
}

TRef<IConsultationEtatModeExclusif> TNotificateurEventsModeExclusifServeurEspacesClientTCP::Consultation() const {
    if (FConsultation)
        return FConsultation;
    return TSingletonDictionnaireExtensions::Get<IConsultationEtatModeExclusif>(true);
}

bool TNotificateurEventsModeExclusifServeurEspacesClientTCP::EstEnModeExclusif() {
    TRef<IConsultationEtatModeExclusif> c = Consultation();
    if (!c)
        return false;
    return c->GetModeExclusifServeur() || c->GetVerrouModeExclusifClient();
}

void TNotificateurEventsModeExclusifServeurEspacesClientTCP::SurChangementModeExclusif(bool AModeExclusif,
                                                                                       bool AModificationsValidees) {
    using I = IAbonneEventsModeExclusifServeurEspaces;
    if (AModeExclusif)
        FInvocateur.Invoquer(&I::SurPassageEnModeExclusif);
    else if (AModificationsValidees)
        FInvocateur.Invoquer(&I::SurFinModeExclusifAvecValidation);
    else
        FInvocateur.Invoquer(&I::SurFinModeExclusifSansValider);
}

// --- Session map subscriber ----------------------------------------------------------------------

TAbonneSessionsModeExclusif::TAbonneSessionsModeExclusif(
    TGestionnaireSessionsHttp& AGestionnaire, TRef<TNotificateurEventsModeExclusifServeurEspacesClientTCP> ANotificateur)
    : FGestionnaire(AGestionnaire), FNotificateur(std::move(ANotificateur)) {
    if (FNotificateur)
        FNotificateur->GetInvocateur().Abonner(this);
}

TAbonneSessionsModeExclusif::~TAbonneSessionsModeExclusif() {
    if (FNotificateur)
        FNotificateur->GetInvocateur().Desabonner(this);
}

void TAbonneSessionsModeExclusif::SurPassageEnModeExclusif() { FGestionnaire.SurPassageEnModeExclusif(); }
void TAbonneSessionsModeExclusif::SurFinModeExclusifSansValider() { FGestionnaire.SurFinModeExclusifSansValider(); }
void TAbonneSessionsModeExclusif::SurFinModeExclusifAvecValidation() { FGestionnaire.SurFinModeExclusifAvecValidation(); }
void TAbonneSessionsModeExclusif::SurDebutRechargementBaseEnModeExclusif() {
    FGestionnaire.SurDebutRechargementBaseEnModeExclusif();
}

} // namespace qv
