#include "web-server/project/LancementService.h"

#include "CommunProduits/base/Exceptions.h"
#include "CommunProduits/base/OptionsDynamiques.h"
#include "CommunProduits/base/ServiceVantrel.h"
#include "platform/systeme/Systeme.h"
#include "platform/service/ServiceSysteme.h"

namespace qv {

void VerifierLancementEnService() {
    if (plateforme::DebogueurAttache())
        return;
    if (TSingletonServiceNTVantrel::EstLance() || plateforme::LanceParGestionnaireServices())
        return;
    if (OptionsCommunProduits.autoriserlancementserveursansservicent)
        return;
    throw Exception(ChargerChaine(SApplicationEnService) + "\r\n" + ChargerChaine(SPiloterDepuisAdministration));
}

} // namespace qv
