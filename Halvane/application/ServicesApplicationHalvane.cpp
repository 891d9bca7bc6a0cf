#include "Halvane/application/ServicesApplicationHalvane.h"

#include "CommunProduits/base/Chaines.h"
#include "CommunProduits/base/Format.h"
#include "CommunProduits/communication/ProxiesServices.h"
#include "platform/xml/Xml.h"

namespace qv {

namespace {

class TProxyAbonneModificationParametresDelegation : public TProxyAppelant<IAbonneModificationParametresDelegation> {
public:
    using TProxyAppelant::TProxyAppelant;
    void SurModification() override { Appeler<&IAbonneModificationParametresDelegation::SurModification>(); }
};

struct TClasseSurveillance {
    TRef<IInfosSurveillanceApplicatif> InfosSurveillance;
} GClasseSurveillance;

} // namespace

void DeclarerClassesServicesApplicationHalvane() {
    DeclarerProxyAppelant<IAbonneModificationParametresDelegation, TProxyAbonneModificationParametresDelegation>();
}

std::string TQuiApplication::Texte(int32_t) const {
    return FInformation ? FInformation->GetVersion().EnChaine(".", 0) : std::string();
}

void TGestionDelegationsNonConfigurees::InstancierDelegation(IParametresDelegationAuthentification& AParametres,
                                                             TypeClientDelegation) {
    throw Exception(Formater(SDelegationNonConfiguree, {AParametres.GetNom()}));
}

void TAuxSWPublicationHalvane::EspaceInconnu(const std::string& AIdentifiant) {
    throw Exception(Formater(SEspaceInconnu, {AIdentifiant}));
}

// ---- SOAP monitoring service ----

TSWSurveillanceServeurHttp::TSWSurveillanceServeurHttp()
    : FInfosSurveillanceApplicatif(GClasseSurveillance.InfosSurveillance) {}

void TSWSurveillanceServeurHttp::AffecterClassVar(const TDictionnaireExtensions& AExtensions) {
    GClasseSurveillance.InfosSurveillance = AExtensions.Get<IInfosSurveillanceApplicatif>(true);
}

void TSWSurveillanceServeurHttp::LibererClassVar() {
    GClasseSurveillance = {};
}

std::string TSWSurveillanceServeurHttp::GetInformations() {
    plateforme::TDocumentXml document;
    plateforme::TNoeudXml racine = document.CreerRacine("ROOT");
    if (FInfosSurveillanceApplicatif) {
        try {
            FInfosSurveillanceApplicatif->EcrireInfosSurveillance(racine);
        } catch (const std::exception& e) {
            racine.AjouterElement("EXCEPTION").DefinirTexte(e.what());
        }
    }
    return document.Enregistrer(false);
}

void EnregistrerServiceSoapSurveillance(TRegistreServicesWebSoap& ARegistre, const TDictionnaireExtensions& AExtensions) {
    TServiceSoap s{"ISWSurveillanceServeurHttp", "PortSurveillanceServeurHttp", {}, {}, {}, {}, 0};
    s.Operations = {{"GetInformations", {}, CTypeSoapChaine, [](const TParametresSoap&) {
                         return TValeurSoap::Chaine(TSWSurveillanceServeurHttp().GetInformations());
                     }}};
    ARegistre.Enregistrer(std::move(s));
    TSWSurveillanceServeurHttp::AffecterClassVar(AExtensions);
}

void LibererServiceSoapSurveillance() {
    TSWSurveillanceServeurHttp::LibererClassVar();
}

} // namespace qv
