#include "CommunProduits/communication/NotifieursMessages.h"

#include "CommunProduits/communication/ProxiesServices.h"

namespace qv {

void DeclarerNotificationMessagesServeur() {
    DeclarerProxyAppelant<INotificationMessagesServeur, TProxyNotificationMessagesServeur>();
}

TNotifieurMessagesServeur::TNotifieurMessagesServeur() : TImplemente(true) {
    DeclarerNotificationMessagesServeur();
    FInvocateur = CreerInvocateurMultiple<INotificationMessagesServeur>(geiAbandonner);
}

void TNotifieurMessagesEvenementsReseau::SignalerMessage(int32_t, int32_t, int32_t, const std::string& AMessage,
                                                         const std::string& ATitre, int32_t AOptions) {
    if (FEnCours || !FNotifieur)
        return;
    FEnCours = true;
    struct TFin {
        bool& EnCours;
        ~TFin() { EnCours = false; }
    } fin{FEnCours};
    TRef<IInvocateurMultipleInterface> invocateur = FNotifieur->GetInvocateur();
    if (!invocateur)
        return;
    if (TRef<INotificationMessagesServeur> d = Diffuseur<INotificationMessagesServeur>(*invocateur))
        d->SurAjoutMessage(AMessage, ATitre, (AOptions & cOptionMessageHTML) != 0);
}

TRef<IInfoServiceInvocable> DescriptionNotificationMessagesServeur() {
    TRef<IInfoServiceInvocable> d = CreerInfoServiceInvocableAuto<INotificationMessagesServeur>();
    d->GetMethodeParNom("SurAjoutMessage")->SetAutorisationsSpeciales(cAutorisationsSurAjoutMessage);
    return d;
}

void TDeclProxyNotificationMessagesServeur::DefinirProxies() {
    DeclarerNotificationMessagesServeur();
    AjouterProxy(Creer<TProxyGeneriqueServiceInvocable>(DescriptionNotificationMessagesServeur(),
                                                        cRoleNotificationMessagesServeur, true)
                     .Get());
}

} // namespace qv
