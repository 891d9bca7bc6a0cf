#pragma once
// The answers of the server, as a client of the data server, to the checks that its copy of a
// base is in step: a saved copy of the base in a folder, the base's fingerprint, the details of
// its identifiers. The requests arrive as notifications of the in-memory base's peer; the answers
// go back through the data server's asynchronous service.
#include "CommunProduits/base/DescriptionServices.h"
#include "CommunProduits/communication/ModeExclusifEvenements.h"
#include "CommunProduits/communication/ProxiesServices.h"
#include "CommunProduits/data/ZezBase.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qv {

struct INotifieurVerificationsSynchronisationBase : virtual IInterface {
    QV_INTERFACE("{23D30226-D53D-4F47-A34B-7A691078E590}");
    virtual void SurDemandeSauvegardeBaseClient(const std::string& ARepertoire, const std::string& ASuffixe) = 0;
    virtual void SurDemandeEmpreinteBase(const std::string& ADateAppel) = 0;
    virtual void SurDemandeDetailIdentsBase(const std::string& ADateAppel) = 0;
};
QV_SERVICE_INVOCABLE(INotifieurVerificationsSynchronisationBase,
                     QV_METHODE(SurDemandeSauvegardeBaseClient, "ARepertoire", "ASuffixe"),
                     QV_METHODE(SurDemandeEmpreinteBase, "ADateAppel"), QV_METHODE(SurDemandeDetailIdentsBase, "ADateAppel"));

struct IServiceVerificationsSynchronisationBaseAsync : virtual IInterface {
    QV_INTERFACE("{7264F672-D624-4827-AC2B-032757017205}");
    virtual void LancerSauvegardesPourVerification(const std::string& ARepertoire) = 0;
    virtual void DemanderEmpreintesBases() = 0;
    virtual void EnvoyerEmpreinteBase(bool ABaseServeur, const std::string& ADateAppel,
                                      const std::vector<uint8_t>& AEmpreinteBase, const std::string& AInformations) = 0;
    virtual void DemanderDetailsIdentsBase() = 0;
    virtual void EnvoyerDetailsIdentsBase(bool ABaseServeur, const std::string& ADateAppel, const std::string& ADetails) = 0;
};
QV_SERVICE_INVOCABLE(IServiceVerificationsSynchronisationBaseAsync,
                     QV_METHODE(LancerSauvegardesPourVerification, "ARepertoire"), QV_METHODE(DemanderEmpreintesBases),
                     QV_METHODE(EnvoyerEmpreinteBase, "ABaseServeur", "ADateAppel", "AEmpreinteBase", "AInformations"),
                     QV_METHODE(DemanderDetailsIdentsBase),
                     QV_METHODE(EnvoyerDetailsIdentsBase, "ABaseServeur", "ADateAppel", "ADetails"));

// Declares the proxy classes of both interfaces (again: nothing more); the subscriber does it.
void DeclarerClassesVerificationsSynchronisationBase();

class TProxyNotifieurVerificationsSynchronisationBase
    : public TProxyAppelant<INotifieurVerificationsSynchronisationBase> {
public:
    using TProxyAppelant::TProxyAppelant;
    void SurDemandeSauvegardeBaseClient(const std::string& ARepertoire, const std::string& ASuffixe) override {
        Appeler<&INotifieurVerificationsSynchronisationBase::SurDemandeSauvegardeBaseClient>(ARepertoire, ASuffixe);
    }
    void SurDemandeEmpreinteBase(const std::string& ADateAppel) override {
        Appeler<&INotifieurVerificationsSynchronisationBase::SurDemandeEmpreinteBase>(ADateAppel);
    }
    void SurDemandeDetailIdentsBase(const std::string& ADateAppel) override {
        Appeler<&INotifieurVerificationsSynchronisationBase::SurDemandeDetailIdentsBase>(ADateAppel);
    }
};

class TProxyServiceVerificationsSynchronisationBaseAsync
    : public TProxyAppelant<IServiceVerificationsSynchronisationBaseAsync> {
public:
    using TProxyAppelant::TProxyAppelant;
    void LancerSauvegardesPourVerification(const std::string& ARepertoire) override {
        Appeler<&IServiceVerificationsSynchronisationBaseAsync::LancerSauvegardesPourVerification>(ARepertoire);
    }
    void DemanderEmpreintesBases() override {
        Appeler<&IServiceVerificationsSynchronisationBaseAsync::DemanderEmpreintesBases>();
    }
    void EnvoyerEmpreinteBase(bool ABaseServeur, const std::string& ADateAppel, const std::vector<uint8_t>& AEmpreinteBase,
                              const std::string& AInformations) override {
        Appeler<&IServiceVerificationsSynchronisationBaseAsync::EnvoyerEmpreinteBase>(ABaseServeur, ADateAppel,
                                                                                       AEmpreinteBase, AInformations);
    }
    void DemanderDetailsIdentsBase() override {
        Appeler<&IServiceVerificationsSynchronisationBaseAsync::DemanderDetailsIdentsBase>();
    }
    void EnvoyerDetailsIdentsBase(bool ABaseServeur, const std::string& ADateAppel, const std::string& ADetails) override {
        Appeler<&IServiceVerificationsSynchronisationBaseAsync::EnvoyerDetailsIdentsBase>(ABaseServeur, ADateAppel,
                                                                                           ADetails);
    }
};

// The name of this client in the files it writes: the machine's full host name, followed by "_"
// and the client identifier unless it is null.
std::string NomClientVerification(const TGuid& AIdClient);
// Creates the folder when missing, then creates and deletes a test file in it.
bool DossierAccessibleEnEcriture(const std::string& ADossier, const std::string& ANomClient);

class TAbonneVerificationsSynchronisationBase : public TImplemente<TObjetInterfacable, INotifieurVerificationsSynchronisationBase> {
public:
    // The copy of the stored base into a file; by default the base's own copy writing (key mode 2).
    using TCopieBase = std::function<void(TZezBase& ABase, const std::string& AFichier)>;
    // The data server's service of the in-memory base (null when absent); by default the base's.
    using TServiceReponses = std::function<TRef<IServiceVerificationsSynchronisationBaseAsync>(TBaseXi& ABase)>;

    // Owned by its creator. AIdClient: the null GUID for the server's own base. AConsultation may be
    // null.
    TAbonneVerificationsSynchronisationBase(TZezBase& ABase, const TGuid& AIdClient,
                                            TRef<IConsultationEtatModeExclusif> AConsultation, TCopieBase ACopie = {},
                                            TServiceReponses AService = {});
    ~TAbonneVerificationsSynchronisationBase() override;

    void SurDemandeSauvegardeBaseClient(const std::string& ARepertoire, const std::string& ASuffixe) override;
    void SurDemandeEmpreinteBase(const std::string& ADateAppel) override;
    void SurDemandeDetailIdentsBase(const std::string& ADateAppel) override;

    TZezBase* Base() const noexcept { return FZezBase; }

private:
    static void SurEvenementBase(void* AObjet, TZezBase* ABase, TypeEvenementZezBase AEvenement);
    bool ModeExclusifDeCeClient();
    TRef<IServiceVerificationsSynchronisationBaseAsync> Service();

    TZezBase* FZezBase;
    TBaseXi* FBaseXi;
    TGuid FIdClient;
    TRef<IConsultationEtatModeExclusif> FConsultation;
    TCopieBase FCopie;
    TServiceReponses FService;
    TRef<IInterface> FInvocateur;
};

} // namespace qv
