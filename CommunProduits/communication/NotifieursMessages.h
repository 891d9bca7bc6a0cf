#pragma once
// Server messages: texts with a title published to local subscribers through one multicast
// invoker, and reached by the administration program through a notification proxy. The network
// events the connection state machines report become such messages.
#include "CommunProduits/communication/InvocateursMultiples.h"
#include "CommunProduits/communication/InvocateursMultiplesCS.h"

#include <string>

namespace qv {

struct INotificationMessagesServeur : virtual IInterface {
    QV_INTERFACE("{757DC463-0148-4955-9BF3-E6E829CC350D}");
    virtual void SurAjoutMessage(const std::string& AMessage, const std::string& ATitre, bool AFormatHTML) = 0;
};
QV_SERVICE_INVOCABLE(INotificationMessagesServeur, QV_METHODE(SurAjoutMessage, "AMessage", "ATitre", "AFormatHTML"));

struct INotifieurMessagesServeur : virtual IInterface {
    QV_INTERFACE("{ECE7903D-F2FB-4D53-A360-FBE5ED524F94}");
    // The multicast invoker of INotificationMessagesServeur.
    virtual TRef<IInvocateurMultipleInterface> GetInvocateur() = 0;
};

class TNotifieurMessagesServeur : public TImplemente<TObjetInterfacable, INotifieurMessagesServeur> {
public:
    // The first subscriber that raises stops the message; the invoker has its own queue.
    TNotifieurMessagesServeur();
    TRef<IInvocateurMultipleInterface> GetInvocateur() override { return FInvocateur; }

protected:
    ~TNotifieurMessagesServeur() override = default;

private:
    TRef<IInvocateurMultipleInterface> FInvocateur;
};

// What the connection state machines report of the network link.
struct IGestionMessagesEvenementsReseau : virtual IInterface {
    QV_INTERFACE("{910CBCC9-ADA6-425A-A00B-62D1128F87E4}");
    virtual void ReinitialiserMessages(int32_t AValeur1, int32_t AValeur2) = 0;
    virtual void SignalerMessage(int32_t AGenre, int32_t ASource, int32_t ACode, const std::string& AMessage,
                                 const std::string& ATitre, int32_t AOptions) = 0;
    virtual bool MessageEnAttente() = 0;
};

// AOptions bit 1 asks for HTML text.
inline constexpr int32_t cOptionMessageHTML = 2;

// Each report becomes a server message; one reported while a message is being delivered is
// dropped (a subscriber reporting in turn would loop).
class TNotifieurMessagesEvenementsReseau : public TImplemente<TObjetInterfacable, IGestionMessagesEvenementsReseau> {
public:
    explicit TNotifieurMessagesEvenementsReseau(TRef<INotifieurMessagesServeur> ANotifieur)
        : TImplemente(true), FNotifieur(std::move(ANotifieur)) {}
    void ReinitialiserMessages(int32_t, int32_t) override {}
    void SignalerMessage(int32_t AGenre, int32_t ASource, int32_t ACode, const std::string& AMessage,
                         const std::string& ATitre, int32_t AOptions) override;
    bool MessageEnAttente() override { return false; }

protected:
    ~TNotifieurMessagesEvenementsReseau() override = default;

private:
    bool FEnCours = false;
    TRef<INotifieurMessagesServeur> FNotifieur;
};

class TProxyNotificationMessagesServeur : public TProxyAppelant<INotificationMessagesServeur> {
public:
    using TProxyAppelant::TProxyAppelant;
    void SurAjoutMessage(const std::string& AMessage, const std::string& ATitre, bool AFormatHTML) override {
        Appeler<&INotificationMessagesServeur::SurAjoutMessage>(AMessage, ATitre, AFormatHTML);
    }
};

// Role of the administration peers the notification proxy is offered to.
inline constexpr uint32_t cRoleNotificationMessagesServeur = 0x80;
// The flags of SurAjoutMessage in the notification proxy.
inline constexpr int32_t cAutorisationsSurAjoutMessage = 0x100;

// The notification proxy of server messages: offered to role 0x80, asynchronous, SurAjoutMessage
// under the flags 0x100.
class TDeclProxyNotificationMessagesServeur : public TDeclProxyNotification {
public:
    using TDeclProxyNotification::TDeclProxyNotification;

protected:
    void DefinirProxies() override;
};

// The description of INotificationMessagesServeur as the notification proxy carries it.
TRef<IInfoServiceInvocable> DescriptionNotificationMessagesServeur();
// Declares the proxy class of INotificationMessagesServeur (once, before the first notifier).
void DeclarerNotificationMessagesServeur();

} // namespace qv
