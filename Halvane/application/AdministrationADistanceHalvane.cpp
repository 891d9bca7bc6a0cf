#include "Halvane/application/AdministrationADistanceHalvane.h"

#include "Halvane/application/ServicesApplicationHalvane.h"

namespace qv {

TAdministrationADistanceHalvane::TAdministrationADistanceHalvane(
    std::string ANom, TypeExtensionsAdministrationADistanceHttp AExtensions, std::string ADossierJournaux,
    TRef<INotifieurMessagesServeur> ANotifieurMessages, TConteneurProjetsHttp* AConteneur,
    const std::string& AEspaceDeNoms, const TDictionnaireExtensions& AExtensionsApplication,
    TInterlocuteurPublieDeRole APeers, TRef<IAdministrationJournal> AJournalExceptions)
    : TAdministrationADistanceHttp(std::move(ANom), std::move(AExtensions), std::move(ADossierJournaux),
                                   std::move(ANotifieurMessages), AConteneur, AEspaceDeNoms,
                                   CPrefixeActionSoapAdministration, {}, std::move(AJournalExceptions)),
      FRegistre(AEspaceDeNoms, CPrefixeActionSoapAdministration, COptionsServicesSoapAdministration) {
    EnregistrerServicesSoapHalvane(FRegistre, AExtensionsApplication, std::move(APeers));
    EnregistrerServiceSoapSurveillance(FRegistre, AExtensionsApplication);
}

TAdministrationADistanceHalvane::~TAdministrationADistanceHalvane() {
    LibererServiceSoapSurveillance();
    LibererServicesSoapHalvane();
}

void TAdministrationADistanceHalvane::AjouterAiguillages(TAiguilleurHttp& AAiguilleur) {
    FRegistre.AjouterAiguillages(AAiguilleur);
    TAdministrationADistanceHttp::AjouterAiguillages(AAiguilleur);
}

void TAdministrationADistanceHalvane::DeclarerServicesSoap(uint32_t) {
    if (TraitementSoap())
        FRegistre.Declarer(*TraitementSoap());
}

} // namespace qv
