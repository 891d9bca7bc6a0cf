#include "web-server/core/ListeAdressesMachine.h"

#include "web-server/core/EchangeConnexionHttp.h"

namespace qv {

std::string TExtracteurAdresseIPV4DepuisSocket::Extract(TEchangeConnexionHttp& AClient) {
    return AClient.GetAdresseClient();
}

std::string TExtracteurAdresseChaineProxyDepuisSocket::Extract(TEchangeConnexionHttp& AClient) {
    return AClient.GetChaineProxy();
}

TListeAdressesMachine::TListeAdressesMachine(std::unique_ptr<TExtracteurAdresseDepuisSocket> AExtracteurAdresseDepuisSocket)
    : FExtracteurAdresseDepuisSocket(std::move(AExtracteurAdresseDepuisSocket)) {}

bool TListeAdressesMachine::Contient(TEchangeConnexionHttp& AClient) const {
    return FListeAdresses.contains(FExtracteurAdresseDepuisSocket->Extract(AClient));
}

bool TListeAdressesMachine::Ajouter(const std::string& AAdresse) {
    return FListeAdresses.insert(AAdresse).second;
}

void TListeAdressesMachine::Supprimer(const std::string& AAdresse) {
    FListeAdresses.erase(AAdresse);
}

bool TListeAdressesMachine::Modifier(const std::string& AAdresseOrg, const std::string& AAdresse) {
    if (FListeAdresses.contains(AAdresse))
        return false;
    FListeAdresses.erase(AAdresseOrg);
    FListeAdresses.insert(AAdresse);
    return true;
}

std::vector<std::string> TListeAdressesMachine::GetListe() const {
    return {FListeAdresses.begin(), FListeAdresses.end()};
}

TTraitementRequeteBlacklistEnCours::TTraitementRequeteBlacklistEnCours(TRef<IBlackListServeurHttp> ABlackList)
    : FBlackList(std::move(ABlackList)) {
    SetBlocsIpAutorises({CreerBlocIp(TexteEnAdresseIp("127.0.0.0"), 8), CreerBlocIp(TexteEnAdresseIp("::1"), 128)});
}

bool TTraitementRequeteBlacklistEnCours::VerifierRequete(TEchangeConnexionHttp& AEchange) {
    TypeAdresseIp client;
    const TypeBlocsIp& blocs = BlocsIpAutorises();
    if (FProxysInverses.empty() && AEchange.GetProxysInverses().empty() &&
        TryTexteEnAdresseIp(AEchange.GetAdresseClient(), client) &&
        AdresseDansBlocs(blocs, static_cast<int64_t>(blocs.size()) - 1, client))
        return true;
    AEchange.RepondreNonTrouve();
    return false;
}

void TTraitementRequeteBlacklistEnCours::TraiterRequete(TEchangeConnexionHttp& AEchange) {
    AEchange.SetTypeMime("application/xml");
    AEchange.SetTexteReponse(FBlackList->GetRapportXML());
}

} // namespace qv
