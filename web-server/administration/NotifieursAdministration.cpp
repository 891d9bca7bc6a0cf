#include "web-server/administration/NotifieursAdministration.h"

#include "CommunProduits/communication/ProxyGenerique.h"

namespace qv {

const TInfoTypeParametre& InfoTypeParametreDe(const TQVPatienceOptions*) {
    static const TInfoTypeParametre info = [] {
        TInfoTypeParametre i;
        i.Nom = "TQVPatienceOptions";
        i.Genre = TypeGenreTypeParametre::Ensemble;
        i.Taille = 1;
        i.Alignement = 1;
        i.Min = 0;
        i.Max = 7;
        return i;
    }();
    return info;
}

TRef<IInfoServiceInvocable> DescriptionAdministration(TRef<IInfoServiceInvocable> ADescription, bool AOperations) {
    if (AOperations)
        // Slots 0 to 2 are the IInterface methods.
        for (int32_t k = 3; k < ADescription->GetNombreMethodes(); ++k)
            ADescription->GetMethode(k).SetAutorisationsSpeciales(CAutorisationsOperationsAdministration);
    return ADescription;
}

namespace {

template <class I> TRef<TProxyGeneriqueServiceInvocable> ProxyNotification(bool AOperations) {
    TRef<IInfoServiceInvocable> d = AOperations
                                        ? DescriptionAdministration(CreerInfoServiceInvocableAuto<I>(), true)
                                        : CreerInfoServiceInvocableAuto<I>(CAutorisationsOperationsAdministration);
    return Creer<TProxyGeneriqueServiceInvocable>(d, CTypesClientsAdministration, true);
}

class TProxyAdministrationApplicatif : public TProxyAppelant<INotifieurCSAdministrationApplicatifServeur> {
public:
    using TProxyAppelant::TProxyAppelant;
    void SurChangementsLibelles(const std::string& ANom, const std::string& ADescriptif) override {
        Appeler<&INotifieurCSAdministrationApplicatifServeur::SurChangementsLibelles>(ANom, ADescriptif);
    }
};

class TProxyIntegrationSaml : public TProxyAppelant<INotifASIntegrationSaml> {
public:
    using TProxyAppelant::TProxyAppelant;
    void SurErreurVerificationMetadata(const TGuid& AIdAppel, const std::string& AMessage,
                                       TypeStatutContactServeur AServeurSamlContacte) override {
        Appeler<&INotifASIntegrationSaml::SurErreurVerificationMetadata>(AIdAppel, AMessage, AServeurSamlContacte);
    }
    void SurReussiteVerificationMetadata(const TGuid& AIdAppel, const std::string& AUrlLogin,
                                         const std::vector<TypeClaim>& AClaims,
                                         TypeStatutContactServeur AServeurSamlContacte) override {
        Appeler<&INotifASIntegrationSaml::SurReussiteVerificationMetadata>(AIdAppel, AUrlLogin, AClaims,
                                                                           AServeurSamlContacte);
    }
};

class TProxyProgression : public TProxyAppelant<IFabriqueProgressionAsync> {
public:
    using TProxyAppelant::TProxyAppelant;
    using I = IFabriqueProgressionAsync;
    void Instancier(const TGuid& AId, TQVPatienceOptions AOptions, const std::string& ACaption) override {
        Appeler<&I::Instancier>(AId, AOptions, ACaption);
    }
    void Liberer(const TGuid& AId) override { Appeler<&I::Liberer>(AId); }
    void Afficher(const TGuid& AId) override { Appeler<&I::Afficher>(AId); }
    void Masquer(const TGuid& AId) override { Appeler<&I::Masquer>(AId); }
    void SetChangeTitre(const TGuid& AId, const std::string& ATexte) override {
        Appeler<&I::SetChangeTitre>(AId, ATexte);
    }
    void SetTexteInfo(const TGuid& AId, const std::string& ATexte) override { Appeler<&I::SetTexteInfo>(AId, ATexte); }
    void SetValeur(const TGuid& AId, int32_t AValeur) override { Appeler<&I::SetValeur>(AId, AValeur); }
    void SetValeurMin(const TGuid& AId, int32_t AValeur) override { Appeler<&I::SetValeurMin>(AId, AValeur); }
    void SetValeurMax(const TGuid& AId, int32_t AValeur) override { Appeler<&I::SetValeurMax>(AId, AValeur); }
    void SetOptions(const TGuid& AId, TQVPatienceOptions AOptions) override { Appeler<&I::SetOptions>(AId, AOptions); }
};

} // namespace

void TImplNotifieurCSAdministrationApplicatifServeur::DefinirProxies() {
    AjouterProxy(ProxyNotification<INotifieurCSAdministrationApplicatifServeur>(true).Get());
}

void TImplNotifieurASIntegrationSaml::DefinirProxies() {
    AjouterProxy(ProxyNotification<INotifASIntegrationSaml>(true).Get());
}

void TImplNotifieurCSMessagesServeur::DefinirProxies() {
    AjouterProxy(ProxyNotification<INotificationMessagesServeur>(true).Get());
}

void TImplNotifieurCSProgression::DefinirProxies() {
    AjouterProxy(ProxyNotification<IFabriqueProgressionAsync>(false).Get());
}

void DeclarerClassesNotifieursAdministration() {
    DeclarerProxyAppelant<INotifieurCSAdministrationApplicatifServeur, TProxyAdministrationApplicatif>();
    DeclarerProxyAppelant<INotifASIntegrationSaml, TProxyIntegrationSaml>();
    DeclarerNotificationMessagesServeur();
    DeclarerProxyAppelant<IFabriqueProgressionAsync, TProxyProgression>();
}

} // namespace qv
