#include "Halvane/application/ImplServiceASPublicationServeurHttp.h"

#include "CommunProduits/base/DictionnaireExtensions.h"
#include "CommunProduits/communication/ProxiesServices.h"
#include "CommunProduits/data/ListeBases.h"
#include "CommunProduits/data/ZezBase.h"
#include "Halvane/application/GestionnaireZezBaseAffichee.h"
#include "platform/canaux/AdressesSockets.h"

#include <filesystem>

namespace qv {

TServiceASPublicationServeurHttp::TServiceASPublicationServeurHttp(
    TListeProxiesServicesInvocables* AListeProxies, TRef<IAccesseurLectureSessionCourante> AAccesseur,
    TRef<IGestionPublicationServeurHttpEspaces> AGestionPublication,
    TRef<IParametresPublicationServeurHttp> AParametresPublication, TRef<IInterface> AInutilise,
    TRef<IServeurHttp> AServeurHttp)
    : TImplemente(AListeProxies, std::move(AAccesseur)), FGestionPublication(std::move(AGestionPublication)),
      FParametresPublication(std::move(AParametresPublication)), FInutilise(std::move(AInutilise)),
      FServeurHttp(std::move(AServeurHttp)) {}

void TServiceASPublicationServeurHttp::GetInfos(TypeInfosEtatServeur& AEtat, TypeParametresPublication& AParametres) {
    AEtat = {};
    AEtat.Publie = FGestionPublication->GetPublie();
    TRef<IListeZezBases> liste;
    if (TSingletonDictionnaireExtensions::GetDictionnaireExtensions().TryGet(liste) && liste) {
        TZezBase* courante = liste->BasePubliee();
        AEtat.BaseChargee = courante && courante->EstChargee();
        if (liste->BaseExiste(TGestionnaireZezBaseAffichee::CRangBaseAffichee))
            AEtat.NomBaseAssociee =
                std::filesystem::u8path(liste->NomFichierBase(TGestionnaireZezBaseAffichee::CRangBaseAffichee))
                    .filename()
                    .string();
    }
    AEtat.AutoriserLogADistance = FServeurHttp->GetAutoriserLogADistance();
    AParametres = {};
    AParametres.ListeAdressesEcoutes = plateforme::AdressesIPv4DuNomDHote();
    FParametresPublication->GetInfos(AParametres.Securise, AParametres.PortEcoute, AParametres.AdresseEcoute,
                                     AParametres.Racine, AParametres.AdressePublique, AParametres.NomMachine);
}

void TServiceASPublicationServeurHttp::DeclarerProxies() {
    TRef<IInfoServiceInvocable> description =
        CreerInfoServiceInvocableAuto<IServiceASPublicationServeurHttp>(COptionsAppelPublication);
    if (TInfoMethodeServiceInvocable* getInfos = description->GetMethodeParNom("GetInfos"))
        getInfos->SetAutorisationsSpeciales(static_cast<int32_t>(IServiceASPublicationServeurHttp::COptionsAppelGetInfos));
    AjouterProxy(Creer<TProxyGeneriqueServiceInvocable>(description, COptionProxyPublication, false).Get());
}

} // namespace qv
