#include "Halvane/application/LienServeurDonnees.h"

#include "CommunProduits/base/Format.h"
#include "CommunProduits/communication/CanauxSockets.h"
#include "CommunProduits/communication/ClientSocket.h"
#include "CommunProduits/security/AdresseIp.h"
#include "CommunProduits/communication/MessagesCanal.h"

#include <cstring>
#include <netdb.h>

namespace qv {

// ---- Client ----

namespace {

sockaddr_storage ResoudreAdresse(const std::string& AAdresse, uint16_t APort) {
    addrinfo indications{};
    indications.ai_socktype = SOCK_STREAM;
    indications.ai_family = AF_UNSPEC;
    addrinfo* resultats = nullptr;
    const std::string port = std::to_string(APort);
    if (getaddrinfo(AAdresse.c_str(), port.c_str(), &indications, &resultats) != 0 || !resultats)
        throw Exception(Formater(SAdresseServeurDonneesInconnue, {AAdresse}));
    const addrinfo* choisi = resultats;
    for (const addrinfo* a = resultats; a; a = a->ai_next)
        if (a->ai_family == AF_INET) {
            choisi = a;
            break;
        }
    sockaddr_storage r{};
    std::memcpy(&r, choisi->ai_addr, std::min<size_t>(choisi->ai_addrlen, sizeof r));
    freeaddrinfo(resultats);
    return r;
}

} // namespace

void TClientTcpServeurDonnees::DefinirAdresse(const std::string& AAdresse, uint16_t APort) {
    FAdresse = AAdresse;
    FPort = APort;
    if (AAdresse.empty() || APort == 0)
        return;
    FAdresseResolue = ResoudreAdresse(AAdresse, APort);
    auto point = Creer<TPointDAttacheClientSocket>(FAdresseResolue);
    FConnecteur->DefinirService(Creer<TServiceCommPointDAttache>(point.Get(), true).Get());
    FConnecteur->DefinirActivation(true);
}

void TClientTcpServeurDonnees::Desactiver() {
    FConnecteur->DefinirActivation(false);
}

std::vector<uint8_t> TClientTcpServeurDonnees::GetOctetsAdresse() {
    return OctetsAdresseNormalises(FAdresseResolue);
}

void TClientTcpServeurDonnees::EffacerAdresse() {
    FAdresse.clear();
    FPort = 0;
    FAdresseResolue = {};
}

bool TClientTcpServeurDonnees::EstAdresseLocaleOuPrivee() {
    const TypeAdresseIp octets = OctetsAdresseNormalises(FAdresseResolue);
    return !octets.empty() && (EstAdresseIpPrivee(octets) || EstAdresseIpBouclage(octets));
}

// ---- Machine ----

TMachineLienServeurDonnees::TMachineLienServeurDonnees(TRef<IInformationApplication> AInformationApplication,
                                                       TRef<IGestionClient> AClient,
                                                       TRef<IInformationsMachineAEtats> AInformationsConnexion,
                                                       TRef<IAttente> AAttente, TInterlocuteur* AInterlocuteur,
                                                       TRef<ICustomJournal> AJournal)
    : TMachineAEtatsClientVantrel(std::move(AInformationApplication), std::move(AClient),
                                  std::move(AInformationsConnexion), nullptr, std::move(AAttente), nullptr,
                                  AInterlocuteur),
      FJournal(std::move(AJournal)) {
    EnregistrerEtatsClient();
    GetEvenements().TransitionEtat.push_back([this](TEtatConnexionClient*, TEtatConnexionClient*) {
        const bool pret = ServeurPret() != nullptr;
        if (pret == FPret)
            return;
        FPret = pret;
        Tracer(pret ? SServeurDonneesConnecte : SServeurDonneesPerdu);
        if (SurChangementLien)
            SurChangementLien();
    });
}

void TMachineLienServeurDonnees::Tracer(const std::string& ATexte) {
    if (FJournal)
        FJournal->Tracer(ATexte);
}

TRef<TInterlocuteur> TMachineLienServeurDonnees::ServeurPret() const {
    if (FServeur && FServeur->EstActif() && FServeur->ServicesCharges() && EtatCourant() == Etat<TEtatConnecte>())
        return FServeur;
    return {};
}

uint8_t TMachineLienServeurDonnees::TesterCompatibilite(IInformationApplication* AInformations, uint8_t& ADetail) {
    ADetail = 0;
    if (!AInformations)
        return 4;
    if (FInformationApplication && AInformations->GetProduit() != FInformationApplication->GetProduit()) {
        ADetail = 1;
        return 6;
    }
    if (AInformations->GetGenreApplication() != GAI_ServeurDonnees) {
        ADetail = 2;
        return 6;
    }
    return 4;
}

void TMachineLienServeurDonnees::SurIncompatibilite(IInformationApplication*, uint8_t ADetail) {
    Tracer(Formater(SServeurDonneesIncompatible, {static_cast<int>(ADetail)}));
}

void TMachineLienServeurDonnees::SurMiseAJourNonLancee() {
    TRef<TInterlocuteur> serveur = GetInterlocuteurDeRole(FInterlocuteur, CGenreInterlocuteurServeur);
    if (!serveur)
        throw Exception(SServicesServeurDonneesNonCharges);
    serveur->ChargerServices(FInterlocuteur->GetGestionnaireInvocateursMultiples());
    if (!serveur->ServicesCharges())
        throw Exception(SServicesServeurDonneesNonCharges);
    FServeur = serveur;
}

void TMachineLienServeurDonnees::ApresDeconnexionInterlocuteur() {
    FServeur = nullptr;
}

// ---- The whole link ----

TLienServeurDonnees::TLienServeurDonnees(TRef<IInformationApplication> AInformationApplication,
                                         TRef<IAttente> AAttente, std::string AAdresse, uint16_t APort,
                                         TRef<ICustomJournal> AJournal) {
    FConnecteur = Creer<TConnecteurServiceCommunication>(cProtocoleLots);
    FConnecteur->DefinirFabriqueInvocateurs(
        Creer<TFabriqueInvocateursInterlocuteurs>(CRolesInterlocuteurHalvane, AAttente.Get()).Get());
    FInterlocuteur = Creer<TInterlocuteurServiceCommunication>(FConnecteur.Get(), CRolesInterlocuteurHalvane);
    FClient = Creer<TClientTcpServeurDonnees>(*FConnecteur);
    FInformations = Creer<TInformationsMachineAEtats>(false);
    FInformations->SetAdresseServeur(std::move(AAdresse));
    FInformations->SetPortServeur(APort);
    FMachine = Creer<TMachineLienServeurDonnees>(
        std::move(AInformationApplication), TRef<IGestionClient>(FClient.Get()),
        TRef<IInformationsMachineAEtats>(FInformations.Get()), std::move(AAttente), FInterlocuteur.Get(),
        std::move(AJournal));
}

TLienServeurDonnees::~TLienServeurDonnees() {
    Arreter();
    FMachine = nullptr;
    if (FInterlocuteur)
        FInterlocuteur->Fermer();
}

void TLienServeurDonnees::EntrerEtatsEnAttente() {
    // Each transition answers false; the bound only guards against a state that keeps queuing.
    for (int i = 0; i < 32 && !FMachine->ExecuterEtape(); ++i) {
    }
}

bool TLienServeurDonnees::Tenter() {
    // A link change reported from inside this very attempt does not start another one.
    if (FDansTentative)
        return FMachine->ServeurPret() != nullptr;
    FDansTentative = true;
    struct TFin {
        bool& F;
        ~TFin() { F = false; }
    } fin{FDansTentative};
    if (!FMachine->EstDemarree())
        FMachine->Demarrer();
    EntrerEtatsEnAttente();
    if (FMachine->ServeurPret()) {
        FConnexionEnCours = false;
        return true;
    }
    // Still connecting since the last attempt: the server did not answer, start again.
    if (FMachine->EstEnCoursDeConnexion() && FConnexionEnCours) {
        FClient->Desactiver();
        FMachine->PasserAEnCoursDeDeconnexion();
        EntrerEtatsEnAttente();
    }
    FConnexionEnCours = false;
    if (FMachine->EstDeconnecte() || FMachine->EtatCourant() == FMachine->Etat<TEtatEnCoursDeDeconnexion>()) {
        // Set first: an address that cannot be resolved leaves the machine connecting, and the
        // next attempt starts again from there.
        FConnexionEnCours = true;
        FMachine->Connecter();
        EntrerEtatsEnAttente();
    }
    return FMachine->ServeurPret() != nullptr;
}

void TLienServeurDonnees::Arreter() {
    if (!FMachine)
        return;
    FMachine->Arreter();
    FClient->Desactiver();
}

} // namespace qv
