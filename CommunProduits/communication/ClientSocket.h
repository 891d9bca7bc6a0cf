#pragma once
// The client end of a TCP channel: one connection to a listener, made when the service starts.
#include "CommunProduits/communication/InterlocuteurCanaux.h"

namespace qv {

class TPointDAttacheClientSocket : public TPointDAttacheClientUnique {
public:
    explicit TPointDAttacheClientSocket(const sockaddr_storage& AAdresse) : FAdresse(AAdresse) {}

    bool SurveillerInactivite() override { return true; }
    bool DecrireCanal(TCanalCommunication ACanal, std::string& ATexte) override;
    bool EstModeMessage() override { return false; }
    bool EstErreurGrave(uint32_t ACode) override;

protected:
    uint32_t Connecter(TCanalCommunication& ACanal) override { return FMoteur.ConnecterTcp(FAdresse, ACanal); }

private:
    sockaddr_storage FAdresse;
};

class TConnecteurClientSocket : public TConnecteurServiceCommunication {
public:
    TConnecteurClientSocket(const sockaddr_storage& AAdresse, uint32_t AValeurProtocole);
};

} // namespace qv
