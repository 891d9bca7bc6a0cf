#pragma once
// The client end of a TCP channel: one connection to a listener, made when the service starts.
#include "CommunProduits/communication/InterlocuteurCanaux.h"

namespace qv {

class TPointDAttacheClientSocket : public TPointDAttacheMoteurCanaux {
public:
    explicit TPointDAttacheClientSocket(const sockaddr_storage& AAdresse) : FAdresse(AAdresse) {}

    bool SurveillerInactivite() override { return true; }
    uint32_t Initialiser(const plateforme::TPortTerminaison&) override {
        FCanalOuvert = false;
        return 0;
    }
    uint32_t Finaliser() override { return 0; }
    // The first call connects at once (no packet); later calls give no channel.
    uint32_t OuvrirCanal(const plateforme::TPortTerminaison& APort, plateforme::TOverlapped* AOverlapped,
                         std::vector<uint8_t>& ATampon, TCanalCommunication& ACanal) override;
    bool DecrireCanal(TCanalCommunication ACanal, std::string& ATexte) override;
    bool EstModeMessage() override { return false; }
    bool EstErreurGrave(uint32_t ACode) override;

private:
    sockaddr_storage FAdresse;
    bool FCanalOuvert = false;
};

class TConnecteurClientSocket : public TConnecteurServiceCommunication {
public:
    TConnecteurClientSocket(const sockaddr_storage& AAdresse, uint32_t AValeurProtocole);
};

} // namespace qv
