#include "web-server/administration/AdministrationSecuriteHttp.h"

#include "CommunProduits/communication/ProxyGenerique.h"

#include <algorithm>

namespace qv {

TypeParametresSecuriteHttp TServiceASSecuriteHttp::GetParametres() {
    TypeParametresSecuriteHttp r;
    r.DureeExpirationSession = FBlackList->DureeExpirationSession();
    r.QuarantaineIPSuspecte = FBlackList->QuarantaineIPSuspecteActive();
    r.DureeQuarantaineIPSuspecte = FBlackList->GetDureeQuarantaineIPSuspecte();
    r.NombreDeTentativesAvantBlacklistage = FBlackList->GetNombreDeTentativesAvantBlacklistage();
    r.ListeIPAdressesPrivilegiees = FBlackList->GetAdressesPrivilegiees();
    r.FiltrageAdressesAutorisees = FBlackList->GetFiltrageAdressesAutorisees();
    r.ListeIPAdressesAutorisees = FBlackList->GetAdressesAutorisees();
    r.ActivationAuthentificationEnteteHTTP = FBlackList->GetActivationAuthentificationEnteteHTTP();
    r.FiltrageAdressesAutoriseesEstValide = r.FiltrageAdressesAutorisees && !r.ListeIPAdressesAutorisees.empty();
    return r;
}

void TServiceASSecuriteHttp::DeclarerProxies() {
    TRef<IInfoServiceInvocable> d = CreerInfoServiceInvocableAuto<IServiceASSecuriteHttp>();
    d->GetMethodeParNom("GetParametres")->SetAutorisationsSpeciales(CAutorisationsOperationsAdministration);
    AjouterProxy(Creer<TProxyGeneriqueServiceInvocable>(d, CTypesClientsAdministration, false).Get());
}

namespace {
class TProxySecuriteHttp : public TProxyAppelant<IServiceASSecuriteHttp> {
public:
    using TProxyAppelant::TProxyAppelant;
    using I = IServiceASSecuriteHttp;
    TypeParametresSecuriteHttp GetParametres() override { return Appeler<&I::GetParametres>(); }
    void SetDureeExpirationSession(int32_t A) override { Appeler<&I::SetDureeExpirationSession>(A); }
    void SetQuarantaineIPSuspecte(bool A) override { Appeler<&I::SetQuarantaineIPSuspecte>(A); }
    void SetDureeQuarantaineIPSuspecte(int32_t A) override { Appeler<&I::SetDureeQuarantaineIPSuspecte>(A); }
    void SetNombreDeTentativesAvantBlacklistage(int32_t A) override {
        Appeler<&I::SetNombreDeTentativesAvantBlacklistage>(A);
    }
    void AjouterIPAdressePrivilegiees(const std::string& A) override { Appeler<&I::AjouterIPAdressePrivilegiees>(A); }
    void SupprimerIPAdressePrivilegiees(const std::string& A) override {
        Appeler<&I::SupprimerIPAdressePrivilegiees>(A);
    }
    void ModifierIPAdressePrivilegiees(const std::string& A, const std::string& B) override {
        Appeler<&I::ModifierIPAdressePrivilegiees>(A, B);
    }
    void SetFiltrageAdressesAutorisees(bool A) override { Appeler<&I::SetFiltrageAdressesAutorisees>(A); }
    void AjouterIPAdresseAutorisees(const std::string& A) override { Appeler<&I::AjouterIPAdresseAutorisees>(A); }
    void SupprimerIPAdresseAutorisees(const std::string& A) override { Appeler<&I::SupprimerIPAdresseAutorisees>(A); }
    void ModifierIPAdresseAutorisees(const std::string& A, const std::string& B) override {
        Appeler<&I::ModifierIPAdresseAutorisees>(A, B);
    }
    void SetActivationAuthentificationEnteteHTTP(bool A) override {
        Appeler<&I::SetActivationAuthentificationEnteteHTTP>(A);
    }
    void EffacerBlackList() override { Appeler<&I::EffacerBlackList>(); }
};
} // namespace

void DeclarerClassesServiceASSecuriteHttp() {
    DeclarerProxyAppelant<IServiceASSecuriteHttp, TProxySecuriteHttp>();
}

} // namespace qv
