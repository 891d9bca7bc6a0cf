#pragma once
// The administration program's service of publication, one per administration session: each call
// is forwarded to the publication manager, the publication settings or the HTTP server of the
// spaces.
#include "CommunProduits/base/DescriptionServices.h"
#include "web-server/core/InterfacesServeurHttp.h"
#include "web-server/project/GestionServeurHttp.h"
#include "web-server/sessions/BaseAvecSession.h"

namespace qv {

QV_INFO_TYPE_ENREGISTREMENT(TypeInfosEtatServeur, Publie, BaseChargee, NomBaseAssociee, AutoriserLogADistance);
QV_INFO_TYPE_ENREGISTREMENT(TypeParametresPublication, ListeAdressesEcoutes, Securise, PortEcoute, AdresseEcoute,
                            Racine, AdressePublique, NomMachine);
QV_SERVICE_INVOCABLE(IServiceASPublicationServeurHttp,
                     QV_METHODE(GetInfos, Sortant("AInfosEtatServeur"), Sortant("AParametresPublication")),
                     QV_METHODE(SetSecurise, "ASecurise"), QV_METHODE(SetPortEcoute, "APortEcoute"),
                     QV_METHODE(SetAdresseEcoute, "AAdresseEcoute"), QV_METHODE(SetRacine, "ARacine"),
                     QV_METHODE(SetAdressePublique, "AAdressePublique"),
                     QV_METHODE(SetAutoriserLogADistance, "AAutoriser"), QV_METHODE(Publier),
                     QV_METHODE(ArreterPublication));

// Call options of the service, which every operation gets.
inline constexpr int32_t COptionsAppelPublication = 0x100;
// Option of the service's proxy.
inline constexpr uint32_t COptionProxyPublication = 128;

class TServiceASPublicationServeurHttp
    : public TImplemente<TServiceInvocableAvecSession, IServiceASPublicationServeurHttp> {
public:
    TServiceASPublicationServeurHttp(TListeProxiesServicesInvocables* AListeProxies,
                                     TRef<IAccesseurLectureSessionCourante> AAccesseur,
                                     TRef<IGestionPublicationServeurHttpEspaces> AGestionPublication,
                                     TRef<IParametresPublicationServeurHttp> AParametresPublication,
                                     TRef<IInterface> AInutilise, TRef<IServeurHttp> AServeurHttp);

    void GetInfos(TypeInfosEtatServeur& AEtat, TypeParametresPublication& AParametres) override;
    void SetSecurise(bool ASecurise) override { FParametresPublication->SetSecurise(ASecurise); }
    void SetPortEcoute(uint16_t APort) override { FParametresPublication->SetPortEcoute(APort); }
    void SetAdresseEcoute(const std::string& AAdresse) override { FParametresPublication->SetAdresseEcoute(AAdresse); }
    void SetRacine(const std::string& ARacine) override { FParametresPublication->SetRacine(ARacine); }
    void SetAdressePublique(const std::string& AAdresse) override {
        FParametresPublication->SetAdressePublique(AAdresse);
    }
    void SetAutoriserLogADistance(bool AAutoriser) override { FServeurHttp->SetAutoriserLogADistance(AAutoriser); }
    // A manual publication and a manual stop.
    void Publier() override { FGestionPublication->Publier(false); }
    void ArreterPublication() override { FGestionPublication->Arreter(COrigineArretAdministrateur); }

protected:
    ~TServiceASPublicationServeurHttp() override = default;
    void DeclarerProxies() override;

    TRef<IGestionPublicationServeurHttpEspaces> FGestionPublication;
    TRef<IParametresPublicationServeurHttp> FParametresPublication;
    TRef<IInterface> FInutilise;
    TRef<IServeurHttp> FServeurHttp;
};

} // namespace qv
