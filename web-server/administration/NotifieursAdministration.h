#pragma once
// Notifications the server forwards to a connected administration program. Each declaration
// describes one notification interface and lists a forwarding proxy of it in the peer's manager:
// from then on a notification raised in the server on that interface also reaches that peer.
#include "CommunProduits/base/Progression.h"
#include "CommunProduits/communication/InvocateursMultiplesCS.h"
#include "CommunProduits/communication/NotifieursMessages.h"

#include <string>
#include <vector>

namespace qv {

// Progress options travel as their byte, a set of the options 0 to 7.
const TInfoTypeParametre& InfoTypeParametreDe(const TQVPatienceOptions*);
template <> struct TValeurModele<TQVPatienceOptions> {
    static constexpr bool Connue = true;
    static void Ecrire(void* AModele, const TQVPatienceOptions& AValeur) {
        const uint8_t o = AValeur.Valeur();
        std::memcpy(AModele, &o, 1);
    }
    static TQVPatienceOptions Lire(const void* AModele) {
        uint8_t o;
        std::memcpy(&o, AModele, 1);
        return TQVPatienceOptions::DepuisOctet(o);
    }
};

QV_SERVICE_INVOCABLE(IFabriqueProgressionAsync, QV_METHODE(Instancier, "AIdentifiant", "AOptions", "ACaption"),
                     QV_METHODE(Liberer, "AIdentifiant"), QV_METHODE(Afficher, "AIdentifiant"),
                     QV_METHODE(Masquer, "AIdentifiant"), QV_METHODE(SetChangeTitre, "AIdentifiant", "ATexte"),
                     QV_METHODE(SetTexteInfo, "AIdentifiant", "ATexte"),
                     QV_METHODE(SetValeur, "AIdentifiant", "AValeur"),
                     QV_METHODE(SetValeurMin, "AIdentifiant", "AValeurMin"),
                     QV_METHODE(SetValeurMax, "AIdentifiant", "AValeurMax"),
                     QV_METHODE(SetOptions, "AIdentifiant", "AOptions"));

// The state of the last reading of an identity provider's metadata.
enum TypeStatutContactServeur : uint8_t {
    scs_Inconnu = 0,
    scs_Contacte = 1,
    scs_EnCours = 2,
    scs_Erreur = 3,
};

// A claim offered by an identity provider.
struct TypeClaim {
    std::string Uri;
    std::string Description;
    friend bool operator==(const TypeClaim&, const TypeClaim&) = default;
};
QV_INFO_TYPE_ENREGISTREMENT(TypeClaim, Uri, Description);

struct INotifieurCSAdministrationApplicatifServeur : virtual IInterface {
    QV_INTERFACE("{8CFD7C80-73CF-43DB-AEF4-5FA976B79266}");
    virtual void SurChangementsLibelles(const std::string& ANom, const std::string& ADescriptif) = 0;
};
QV_SERVICE_INVOCABLE(INotifieurCSAdministrationApplicatifServeur,
                     QV_METHODE(SurChangementsLibelles, "ANom", "ADescriptif"));

struct INotifASIntegrationSaml : virtual IInterface {
    QV_INTERFACE("{89FE3FE9-8FFB-4803-A301-9E22C220FE29}");
    virtual void SurErreurVerificationMetadata(const TGuid& AIdAppel, const std::string& AMessage,
                                               TypeStatutContactServeur AServeurSamlContacte) = 0;
    virtual void SurReussiteVerificationMetadata(const TGuid& AIdAppel, const std::string& AUrlLogin,
                                                 const std::vector<TypeClaim>& AClaims,
                                                 TypeStatutContactServeur AServeurSamlContacte) = 0;
};
QV_SERVICE_INVOCABLE(INotifASIntegrationSaml,
                     QV_METHODE(SurErreurVerificationMetadata, "AIdAppel", "AMessage", "AServeurSamlContacte"),
                     QV_METHODE(SurReussiteVerificationMetadata, "AIdAppel", "AUrlLogin", "AClaims",
                                "AServeurSamlContacte"));

// The call flag set on the operations of the administration interfaces, and the client types
// their proxies serve.
inline constexpr int32_t CAutorisationsOperationsAdministration = 0x100;
inline constexpr uint32_t CTypesClientsAdministration = 128;

// AOperations true: the flag on each declared operation; false: on the service only.
TRef<IInfoServiceInvocable> DescriptionAdministration(TRef<IInfoServiceInvocable> ADescription, bool AOperations);

class TImplNotifieurCSAdministrationApplicatifServeur : public TDeclProxyNotification {
public:
    using TDeclProxyNotification::TDeclProxyNotification;

protected:
    void DefinirProxies() override;
};

class TImplNotifieurASIntegrationSaml : public TDeclProxyNotification {
public:
    using TDeclProxyNotification::TDeclProxyNotification;

protected:
    void DefinirProxies() override;
};

class TImplNotifieurCSMessagesServeur : public TDeclProxyNotification {
public:
    using TDeclProxyNotification::TDeclProxyNotification;

protected:
    void DefinirProxies() override;
};

class TImplNotifieurCSProgression : public TDeclProxyNotification {
public:
    using TDeclProxyNotification::TDeclProxyNotification;

protected:
    void DefinirProxies() override;
};

// The proxy classes of the four interfaces, for their multicast invokers; once per process.
void DeclarerClassesNotifieursAdministration();

} // namespace qv
