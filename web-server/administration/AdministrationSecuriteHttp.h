#pragma once
// The administration service of the HTTP security settings: each operation is passed on to the
// server's IP blacklist, which holds the settings and saves them after each change.
#include "web-server/administration/NotifieursAdministration.h"
#include "web-server/core/InterfacesServeurHttp.h"
#include "web-server/sessions/BaseAvecSession.h"

#include <string>
#include <vector>

namespace qv {

// The settings side of the IP blacklist, as the administration changes them. Each setter saves
// the settings; additions and replacements tell whether the list changed.
struct IParametresBlackListServeurHttp : IBlackListServeurHttp {
    QV_INTERFACE("{5B2E8F14-7C3A-4D69-9E01-B4A7C6D2F853}");
    virtual void SetDureeExpirationSession(int32_t AMinutes) = 0;
    virtual void SetQuarantaineIPSuspecte(bool AActive) = 0;
    virtual int32_t GetDureeQuarantaineIPSuspecte() = 0;
    virtual void SetDureeQuarantaineIPSuspecte(int32_t AMinutes) = 0;
    virtual int32_t GetNombreDeTentativesAvantBlacklistage() = 0;
    virtual void SetNombreDeTentativesAvantBlacklistage(int32_t ANombre) = 0;
    virtual std::vector<std::string> GetAdressesPrivilegiees() = 0;
    virtual bool AjouterAdressePrivilegiee(const std::string& AAdresse) = 0;
    virtual bool SupprimerAdressePrivilegiee(const std::string& AAdresse) = 0;
    virtual bool ModifierAdressePrivilegiee(const std::string& AAdresseOrg, const std::string& AAdresse) = 0;
    virtual void SetFiltrageAdressesAutorisees(bool AActif) = 0;
    virtual bool AjouterAdresseAutorisee(const std::string& AAdresse) = 0;
    virtual bool SupprimerAdresseAutorisee(const std::string& AAdresse) = 0;
    virtual bool ModifierAdresseAutorisee(const std::string& AAdresseOrg, const std::string& AAdresse) = 0;
    virtual bool GetActivationAuthentificationEnteteHTTP() = 0;
    virtual void SetActivationAuthentificationEnteteHTTP(bool AActive) = 0;
    virtual void EffacerBlackList() = 0;
};

struct TypeParametresSecuriteHttp {
    int32_t DureeExpirationSession = 0;
    bool QuarantaineIPSuspecte = false;
    int32_t DureeQuarantaineIPSuspecte = 0;
    int32_t NombreDeTentativesAvantBlacklistage = 0;
    std::vector<std::string> ListeIPAdressesPrivilegiees;
    bool FiltrageAdressesAutorisees = false;
    std::vector<std::string> ListeIPAdressesAutorisees;
    bool ActivationAuthentificationEnteteHTTP = false;
    bool FiltrageAdressesAutoriseesEstValide = false;
};
QV_INFO_TYPE_ENREGISTREMENT(TypeParametresSecuriteHttp, DureeExpirationSession, QuarantaineIPSuspecte,
                            DureeQuarantaineIPSuspecte, NombreDeTentativesAvantBlacklistage,
                            ListeIPAdressesPrivilegiees, FiltrageAdressesAutorisees, ListeIPAdressesAutorisees,
                            ActivationAuthentificationEnteteHTTP, FiltrageAdressesAutoriseesEstValide);

// The remote contract with the administration program: names and order of operations and
// parameters are fixed.
struct IServiceASSecuriteHttp : virtual IInterface {
    QV_INTERFACE("{1BBC9DEE-20E5-4BFF-A1C2-2A84951ECB55}");
    virtual TypeParametresSecuriteHttp GetParametres() = 0;
    virtual void SetDureeExpirationSession(int32_t AValue) = 0;
    virtual void SetQuarantaineIPSuspecte(bool AValue) = 0;
    virtual void SetDureeQuarantaineIPSuspecte(int32_t AValue) = 0;
    virtual void SetNombreDeTentativesAvantBlacklistage(int32_t AValue) = 0;
    virtual void AjouterIPAdressePrivilegiees(const std::string& AAdresse) = 0;
    virtual void SupprimerIPAdressePrivilegiees(const std::string& AAdresse) = 0;
    virtual void ModifierIPAdressePrivilegiees(const std::string& AAdresseOrg, const std::string& AAdresse) = 0;
    virtual void SetFiltrageAdressesAutorisees(bool AValue) = 0;
    virtual void AjouterIPAdresseAutorisees(const std::string& AAdresse) = 0;
    virtual void SupprimerIPAdresseAutorisees(const std::string& AAdresse) = 0;
    virtual void ModifierIPAdresseAutorisees(const std::string& AAdresseOrg, const std::string& AAdresse) = 0;
    virtual void SetActivationAuthentificationEnteteHTTP(bool AValue) = 0;
    virtual void EffacerBlackList() = 0;
};
QV_SERVICE_INVOCABLE(IServiceASSecuriteHttp, QV_METHODE(GetParametres),
                     QV_METHODE(SetDureeExpirationSession, "AValue"), QV_METHODE(SetQuarantaineIPSuspecte, "AValue"),
                     QV_METHODE(SetDureeQuarantaineIPSuspecte, "AValue"),
                     QV_METHODE(SetNombreDeTentativesAvantBlacklistage, "AValue"),
                     QV_METHODE(AjouterIPAdressePrivilegiees, "AAdresse"),
                     QV_METHODE(SupprimerIPAdressePrivilegiees, "AAdresse"),
                     QV_METHODE(ModifierIPAdressePrivilegiees, "AAdresseOrg", "AAdresse"),
                     QV_METHODE(SetFiltrageAdressesAutorisees, "AValue"),
                     QV_METHODE(AjouterIPAdresseAutorisees, "AAdresse"),
                     QV_METHODE(SupprimerIPAdresseAutorisees, "AAdresse"),
                     QV_METHODE(ModifierIPAdresseAutorisees, "AAdresseOrg", "AAdresse"),
                     QV_METHODE(SetActivationAuthentificationEnteteHTTP, "AValue"), QV_METHODE(EffacerBlackList));

class TServiceASSecuriteHttp : public TImplemente<TServiceInvocableAvecSession, IServiceASSecuriteHttp> {
public:
    TServiceASSecuriteHttp(TListeProxiesServicesInvocables* AListeProxies, TRef<IAccesseurLectureSessionCourante> AAccesseur,
                           TRef<IParametresBlackListServeurHttp> ABlackList)
        : TImplemente(AListeProxies, std::move(AAccesseur)), FBlackList(std::move(ABlackList)) {}

    TypeParametresSecuriteHttp GetParametres() override;
    void SetDureeExpirationSession(int32_t AValue) override { FBlackList->SetDureeExpirationSession(AValue); }
    void SetQuarantaineIPSuspecte(bool AValue) override { FBlackList->SetQuarantaineIPSuspecte(AValue); }
    void SetDureeQuarantaineIPSuspecte(int32_t AValue) override { FBlackList->SetDureeQuarantaineIPSuspecte(AValue); }
    void SetNombreDeTentativesAvantBlacklistage(int32_t AValue) override {
        FBlackList->SetNombreDeTentativesAvantBlacklistage(AValue);
    }
    void AjouterIPAdressePrivilegiees(const std::string& AAdresse) override {
        FBlackList->AjouterAdressePrivilegiee(AAdresse);
    }
    void SupprimerIPAdressePrivilegiees(const std::string& AAdresse) override {
        FBlackList->SupprimerAdressePrivilegiee(AAdresse);
    }
    void ModifierIPAdressePrivilegiees(const std::string& AAdresseOrg, const std::string& AAdresse) override {
        FBlackList->ModifierAdressePrivilegiee(AAdresseOrg, AAdresse);
    }
    void SetFiltrageAdressesAutorisees(bool AValue) override { FBlackList->SetFiltrageAdressesAutorisees(AValue); }
    void AjouterIPAdresseAutorisees(const std::string& AAdresse) override { FBlackList->AjouterAdresseAutorisee(AAdresse); }
    void SupprimerIPAdresseAutorisees(const std::string& AAdresse) override {
        FBlackList->SupprimerAdresseAutorisee(AAdresse);
    }
    void ModifierIPAdresseAutorisees(const std::string& AAdresseOrg, const std::string& AAdresse) override {
        FBlackList->ModifierAdresseAutorisee(AAdresseOrg, AAdresse);
    }
    void SetActivationAuthentificationEnteteHTTP(bool AValue) override {
        FBlackList->SetActivationAuthentificationEnteteHTTP(AValue);
    }
    void EffacerBlackList() override { FBlackList->EffacerBlackList(); }

protected:
    void DeclarerProxies() override;

private:
    TRef<IParametresBlackListServeurHttp> FBlackList;
};

// The proxy class of IServiceASSecuriteHttp; once per process.
void DeclarerClassesServiceASSecuriteHttp();

} // namespace qv
