#include "CommunProduits/communication/ModeExclusifEvenements.h"

#include "CommunProduits/base/DictionnaireExtensions.h"

namespace qv {

namespace {

// The callback of a handler of event E bound to the subscriber.
template <class E, auto AMethode, class... Args>
typename E::Invocateur::TCallback Rappel(TAbonneChangementModeExclusif* AAbonne, void (TAbonneChangementModeExclusif::*)(Args...)) {
    return {[](void* o, Args... a) { (static_cast<TAbonneChangementModeExclusif*>(o)->*AMethode)(a...); }, AAbonne};
}

template <class E, auto AMethode>
void Basculer(TGestionnaireInvocateursMultiples& AGestionnaire, TAbonneChangementModeExclusif* AAbonne, bool AAbonner) {
    auto rappel = Rappel<E, AMethode>(AAbonne, AMethode);
    if (AAbonner)
        AGestionnaire.GetInvocateur<E>().Abonner(rappel);
    else if (auto* i = AGestionnaire.InvocateurExistant<E>())
        i->Desabonner(rappel);
}

} // namespace

TAbonneChangementModeExclusif::TAbonneChangementModeExclusif(TGestionnaireInvocateursMultiples& AGestionnaireEvenements,
                                                             TypeAbonnementsChangementModeExclusif ATypeAbonnements)
    : FGestionnaireEvenements(AGestionnaireEvenements), FTypeAbonnements(ATypeAbonnements) {
    Abonnement(true);
}

TAbonneChangementModeExclusif::~TAbonneChangementModeExclusif() { Abonnement(false); }

void TAbonneChangementModeExclusif::Abonnement(bool AAbonner) {
    using T = TAbonneChangementModeExclusif;
    auto& g = FGestionnaireEvenements;
    if (FTypeAbonnements & AbonnementME(ACME_ModeExclusif))
        Basculer<TEvenementChangementModeExclusif, &T::SurChangementModeExclusif>(g, this, AAbonner);
    if (FTypeAbonnements & AbonnementME(ACME_ModeExclusifNonFiltre))
        Basculer<TEvenementChangementModeExclusifNonFiltre, &T::SurChangementModeExclusifNonFiltre>(g, this, AAbonner);
    if (FTypeAbonnements & AbonnementME(ACME_Verrou))
        Basculer<TEvenementChangementVerrouModeExclusif, &T::SurChangementVerrouModeExclusif>(g, this, AAbonner);
    if (FTypeAbonnements & AbonnementME(ACME_VerrouNonFiltre))
        Basculer<TEvenementChangementVerrouModeExclusifNonFiltre, &T::SurChangementVerrouModeExclusifNonFiltre>(
            g, this, AAbonner);
    if (FTypeAbonnements & AbonnementME(ACME_VerrouNotifications))
        Basculer<TEvenementChangementVerrouNotificationsAppliME, &T::SurChangementVerrouNotifications>(g, this, AAbonner);
}

bool TWrapperConsultationEtatModeExclusif::ClientEnConsultationTemporaire() {
    auto etat = TSingletonDictionnaireExtensions::Get<IConsultationEtatModeExclusif>(true);
    return etat && etat->GetModeExclusifServeur() && !etat->GetModeExclusifClient();
}

} // namespace qv
