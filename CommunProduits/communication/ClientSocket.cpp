#include "CommunProduits/communication/ClientSocket.h"

namespace qv {

bool TPointDAttacheClientSocket::DecrireCanal(TCanalCommunication ACanal, std::string& ATexte) {
    ATexte = "client TCP " + AdresseVersTexte(FAdresse) + " #" + std::to_string(ACanal);
    return true;
}

bool TPointDAttacheClientSocket::EstErreurGrave(uint32_t ACode) {
    return ACode != plateforme::cCodeCanalConnexionAbandonnee && ACode != plateforme::cCodeCanalConnexionReinitialisee;
}

TConnecteurClientSocket::TConnecteurClientSocket(const sockaddr_storage& AAdresse, uint32_t AValeurProtocole)
    : TConnecteurServiceCommunication(AValeurProtocole) {
    auto point = Creer<TPointDAttacheClientSocket>(AAdresse);
    DefinirService(Creer<TServiceCommPointDAttache>(point.Get(), true).Get());
}

} // namespace qv
