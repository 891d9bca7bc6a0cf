#include "CommunProduits/communication/ServiceCommVclCS.h"

#include "CommunProduits/security/AdresseIp.h"

#include <netinet/in.h>

namespace qv {

namespace {

// The patch and the identity of whatever offers them; nothing for an object that does not.
bool PatchDe(IInterface* AObjet) {
    TRef<IAvecPatchDonneesRecuesNonLues> p = Supports<IAvecPatchDonneesRecuesNonLues>(AObjet);
    return p && p->PatchDonneesRecuesNonLues();
}

void IdentSurReconnexionDe(IInterface* AObjet) {
    if (TRef<IGestionIdentSurReconnexion> g = Supports<IGestionIdentSurReconnexion>(AObjet))
        g->GererIdentSurReconnexion();
}

} // namespace

// --- Service -------------------------------------------------------------------------------------

TServiceCommVclCS::TServiceCommVclCS(ICommuniquantReseau* AClient) : TServiceCommunication(true), FClient(AClient) {
    if (FClient->EstActif())
        SurActivation();
    FClient->SetAbonne(CreerProxyAbonne().Get());
}

TServiceCommVclCS::~TServiceCommVclCS() {
    Desactiver();
    FClient->SetAbonne(nullptr);
}

void TServiceCommVclCS::Demarrer() {
    TServiceCommunication::Demarrer();
    FDemarrage = true;
    FClient->Activer(true);
}

void TServiceCommVclCS::Arreter(bool) {
    FClient->Activer(false);
}

void TServiceCommVclCS::EnvoyerDonnees(TCanalCommunication ACanal, std::vector<uint8_t>& ADonnees,
                                       int32_t AIdEchange) {
    FClient->EnvoyerDonnees(ACanal, ADonnees, AIdEchange);
    ADonnees.clear();
}

void TServiceCommVclCS::FermerCanal(TCanalCommunication ACanal, const std::string& ARaison,
                                    TypeGraviteErreurCommunication AGravite) {
    FClient->FermerCanal(ACanal, ARaison, AGravite);
}

void TServiceCommVclCS::TraiterActions() {
    TServiceCommunication::TraiterActions();
    const bool clientActif = FClient->EstActif();
    if (clientActif && !EstActive())
        SurActivation();
    else if (!clientActif && EstActive())
        TServiceCommunication::TerminerArret();
    if (EstActive())
        FDemarrage = false;
}

void TServiceCommVclCS::TerminerArret() {
    if (!EstActive() && std::exchange(FDemarrage, false))
        Abonnes().PourChacun([](IAbonneCommunication& A) { A.TraiterDesactivation(); });
    TServiceCommunication::TerminerArret();
}

TRef<TServiceCommunication> CreerServiceCommVclCS(ICommuniquantReseau* AClient) {
    return TRef<TServiceCommunication>(Creer<TServiceCommVclCS>(AClient).Get());
}

// --- Connector -----------------------------------------------------------------------------------

TConnecteurVclCS::TConnecteurVclCS(ICommuniquantReseau* AClient, IFabriqueInvocateursInterlocuteurs* AFabrique)
    : TImplemente(cProtocoleLots), FClient(AClient) {
    DefinirFabriqueInvocateurs(AFabrique);
    DefinirService(CreerServiceCommVclCS(AClient).Get());
}

sockaddr_storage TConnecteurVclCS::GetAdresse() {
    sockaddr_storage a{};
    FClient->GetAdresseSocket(a);
    return a;
}

void TConnecteurVclCS::SetAdresse(const sockaddr_storage& AAdresse) {
    FClient->SetAdresseSocket(AAdresse);
}

bool TConnecteurVclCS::PatchDonneesRecuesNonLues() {
    return PatchDe(FClient.Get());
}

void TConnecteurVclCS::GererIdentSurReconnexion() {
    IdentSurReconnexionDe(FClient.Get());
}

bool TConnecteurVclCS::ObtenirInterface(const TGuid& AIID, void** AObj) {
    if ((AIID == IAvecPatchDonneesRecuesNonLues::IID && !Supports<IAvecPatchDonneesRecuesNonLues>(FClient.Get())) ||
        (AIID == IGestionIdentSurReconnexion::IID && !Supports<IGestionIdentSurReconnexion>(FClient.Get()))) {
        *AObj = nullptr;
        return false;
    }
    return TImplemente::ObtenirInterface(AIID, AObj);
}

// --- Client module -------------------------------------------------------------------------------

TModuleClientVclComm::TModuleClientVclComm(IConnecteurSockets* AConnecteur) : FConnecteur(AConnecteur) {}

bool TModuleClientVclComm::EstActif() {
    TRef<IConnecteurInterlocuteur> c = Supports<IConnecteurInterlocuteur>(FConnecteur.Get());
    return c && c->GetActif();
}

std::vector<uint8_t> TModuleClientVclComm::GetOctetsAdresse() {
    const sockaddr_storage a = FConnecteur->GetAdresse();
    if (a.ss_family == AF_INET) {
        const auto* o = reinterpret_cast<const uint8_t*>(&reinterpret_cast<const sockaddr_in*>(&a)->sin_addr);
        return {o, o + 4};
    }
    if (a.ss_family == AF_INET6) {
        const auto* o = reinterpret_cast<const uint8_t*>(&reinterpret_cast<const sockaddr_in6*>(&a)->sin6_addr);
        return {o, o + 16};
    }
    return {};
}

void TModuleClientVclComm::EffacerAdresse() {
    FConnecteur->SetAdresse(sockaddr_storage{});
}

void TModuleClientVclComm::DefinirAdresse(const std::string& AAdresse, uint16_t APort) {
    FAdresse = AAdresse;
    FPort = APort;
    if (AAdresse.empty() || APort == 0)
        return;
    const std::vector<sockaddr_storage> adresses =
        ResoudreNom(AAdresse, std::to_string(APort), 0, AF_UNSPEC, SOCK_STREAM, IPPROTO_TCP);
    FConnecteur->SetAdresse(PremiereAdresseIPv4(adresses));
    if (TRef<IConnecteurInterlocuteur> c = Supports<IConnecteurInterlocuteur>(FConnecteur.Get()))
        c->SetActif(true);
}

bool TModuleClientVclComm::EstAdresseLocaleOuPrivee() {
    const TypeAdresseIp octets = OctetsAdresseNormalises(FConnecteur->GetAdresse());
    return !octets.empty() && (EstAdresseIpPrivee(octets) || EstAdresseIpBouclage(octets));
}

void TModuleClientVclComm::Desactiver() {
    if (TRef<IConnecteurInterlocuteur> c = Supports<IConnecteurInterlocuteur>(FConnecteur.Get()))
        c->SetActif(false);
}

bool TModuleClientVclComm::PatchDonneesRecuesNonLues() {
    return PatchDe(FConnecteur.Get());
}

void TModuleClientVclComm::GererIdentSurReconnexion() {
    IdentSurReconnexionDe(FConnecteur.Get());
}

TRef<IGestionClient> CreerModuleClientVclComm(IConnecteurSockets* AConnecteur) {
    return TRef<IGestionClient>(Creer<TModuleClientVclComm>(AConnecteur).Get());
}

} // namespace qv
