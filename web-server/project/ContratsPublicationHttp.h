#pragma once
// What a publication's server reads of the layers that describe it: its publication parameters
// and its IP blacklist, whose implementations live with the server application.
#include "CommunProduits/base/Journaux.h"
#include "CommunProduits/base/ObjetInterfacable.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qv {

struct IParametresPublicationServeurHttp : virtual IInterface {
    QV_INTERFACE("{44EA59FC-97C8-4FAE-A33D-765B9DE63873}");
    virtual void GetInfos(bool& ASecurise, uint16_t& APortEcoute, std::string& AAdresseEcoute,
                          std::string& ARacine, std::string& AAdressePublique, std::string& ANomMachine) = 0;
    virtual std::string GetAdressePublique() = 0;
};

struct IBlackListServeurHttp : virtual IInterface {
    QV_INTERFACE("{E11D5201-9005-40F1-A2D8-69F9F9EAC7F8}");
    virtual std::string GetRapportXML() = 0;
    // "FILTRAGEADRESSESAUTORISEES": only the addresses of the list below may reach the server.
    virtual bool GetFiltrageAdressesAutorisees() = 0;
    // "IPAUTORISEES": texts as the administrator typed them.
    virtual std::vector<std::string> GetAdressesAutorisees() = 0;
    // The blacklist's own journal; may be null.
    virtual TRef<IAdministrationJournal> GetJournal() = 0;
};

} // namespace qv
