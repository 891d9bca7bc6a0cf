#pragma once
// The remote-administration server of Halvane: the common server with the SOAP services of the
// HTTP server's state, security, publication and debugging, their WSDL served as
// "<interface>.wsdl" and their calls taken by the SOAP treatment; also the monitoring service.
#include "Halvane/application/ServicesWebAdministration.h"
#include "web-server/project/AdministrationADistanceHttp.h"

namespace qv {

class TAdministrationADistanceHalvane : public TAdministrationADistanceHttp {
public:
    // The services take their references from AExtensionsApplication now (raising when one is
    // missing); AEspaceDeNoms is the services' namespace; APeers finds the published peers.
    TAdministrationADistanceHalvane(std::string ANom, TypeExtensionsAdministrationADistanceHttp AExtensions,
                                    std::string ADossierJournaux, TRef<INotifieurMessagesServeur> ANotifieurMessages,
                                    TConteneurProjetsHttp* AConteneur, const std::string& AEspaceDeNoms,
                                    const TDictionnaireExtensions& AExtensionsApplication,
                                    TInterlocuteurPublieDeRole APeers, TRef<IAdministrationJournal> AJournalExceptions = {});
    // Releases the services' class-level references.
    ~TAdministrationADistanceHalvane() override;

    void AjouterAiguillages(TAiguilleurHttp& AAiguilleur) override;
    void DeclarerServicesSoap(uint32_t AOptions) override;
    const TRegistreServicesWebSoap& Registre() const noexcept { return FRegistre; }

private:
    TRegistreServicesWebSoap FRegistre;
};

} // namespace qv
