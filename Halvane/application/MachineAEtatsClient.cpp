#include "Halvane/application/MachineAEtatsClient.h"

#include "CommunProduits/base/Format.h"
#include "CommunProduits/base/JournalException.h"
#include "CommunProduits/base/Langues.h"
#include "CommunProduits/communication/Interlocuteurs.h"
#include "CommunProduits/communication/ProxyGenerique.h"

#include <mutex>

namespace qv {

// ---- Base ----

TMachineAEtatsBase::TMachineAEtatsBase(TRef<IInformationApplication> AInformationApplication,
                                       TRef<IInformationsMachineAEtats> AInformationsConnexion,
                                       TRef<IRapportErreursConnexion> ARapportErreurs)
    : FInformationApplication(std::move(AInformationApplication)),
      FInformationsConnexion(std::move(AInformationsConnexion)), FRapportErreurs(std::move(ARapportErreurs)) {}

void TMachineAEtatsBase::DeconnecterApplicatif(TypeModeDeconnexionApplicatif AMode, int64_t ADuree,
                                               bool ADeconnecterClient, const std::string& AMessage,
                                               IInterface* AArgument) {
    if (FGestionDeconnexion)
        FGestionDeconnexion->DeconnecterApplicatif(AMode, ADuree, ADeconnecterClient, AMessage, AArgument);
}

// ---- States ----

void TEtatInterlocuteurPret::SurArrivee(TMachineAEtatsClientVantrel& AMachine, TEtatConnexionClient*) {
    AMachine.VerifierInterlocuteur();
    AMachine.PasserAConnecte();
}

void TEtatInterlocuteurPret::SurErreurArrivee(TMachineAEtatsClientVantrel& AMachine, const std::exception&) {
    if (!AMachine.Client() || !AMachine.Client()->EstActif())
        AMachine.PasserAEnCoursDeDeconnexion();
    else
        AMachine.Client()->Desactiver();
}

void TEtatConnecte::SurErreurArrivee(TMachineAEtatsClientVantrel& AMachine, const std::exception& E) {
    JournaliserExceptionGlobale(E, "TEtatConnecte.SurArrive");
    AMachine.Deconnecter();
}

// ---- The data server's disconnection notices ----

// Fans the notices out to the subscribers of a peer's invoker, and carries them over a channel.
class TProxyNotifCSDeconnexion : public TProxyAppelant<INotifCSDeconnexion> {
public:
    using TProxyAppelant::TProxyAppelant;
    void SurDeconnexionImminente(TypeModeDeconnexionApplicatif AMode) override {
        Appeler<&INotifCSDeconnexion::SurDeconnexionImminente>(AMode);
    }
    void SurNotificationBlacklistage(TypeModeDeconnexionApplicatif AMode, int64_t ADelai) override {
        Appeler<&INotifCSDeconnexion::SurNotificationBlacklistage>(AMode, ADelai);
    }
};

// ---- The machine's subscriber to the peer's events ----

class TDelegueAbonneInterlocuteur : public TImplemente<TObjetInterfacable, IAbonneInterlocuteur> {
public:
    explicit TDelegueAbonneInterlocuteur(TMachineAEtatsClientVantrel& AMachine) : FMachine(&AMachine) {}
    void SurConnexion(IInterlocuteur* A) override { FMachine->SurConnexionInterlocuteur(A); }
    void SurDeconnexion(IInterlocuteur* A) override { FMachine->SurDeconnexionInterlocuteur(A); }
    void SurVerificationContraintesApplicatives(const TGuid&, std::unique_ptr<Exception>&) override {}
    void SurAjoutIdentifiantImage(const TGuid&) override {}
    void SurSuppressionIdentifiantImage(const TGuid&) override {}
    void SurTrace(const std::string&) override {}
    void SurErreur(IInterlocuteur* A, const std::string& AMessage, bool AFatale) override {
        FMachine->SurErreurInterlocuteur(A, AMessage, AFatale);
    }
    void SurEnvoiNotification(IInterlocuteur*, const TGuid&, int32_t, bool&) override {}
    void SurActivationConnecteur() override { FMachine->SurActivationConnecteur(); }
    void SurDesactivationConnecteur() override { FMachine->SurDesactivationConnecteur(); }

private:
    TMachineAEtatsClientVantrel* FMachine;
};

bool TServiceIdleClient::Traiter() {
    try {
        return FMachine->ExecuterEtape();
    } catch (...) {
        return true;
    }
}

// ---- Client machine ----

TMachineAEtatsClientVantrel::TMachineAEtatsClientVantrel(TRef<IInformationApplication> AInformationApplication,
                                                         TRef<IGestionClient> AClient,
                                                         TRef<IInformationsMachineAEtats> AInformationsConnexion,
                                                         TRef<IRapportErreursConnexion> ARapportErreurs,
                                                         TRef<IAttente> AAttente,
                                                         TRef<IGestionnaireLoginMachine> AGestionnaireLogin,
                                                         TInterlocuteur* AInterlocuteur)
    : TMachineAEtatsBase(std::move(AInformationApplication), std::move(AInformationsConnexion), std::move(ARapportErreurs)),
      FClient(std::move(AClient)), FAttente(std::move(AAttente)), FGestionnaireLogin(std::move(AGestionnaireLogin)),
      FInterlocuteur(AInterlocuteur) {
    FAbonne = Creer<TDelegueAbonneInterlocuteur>(*this);
    if (FInterlocuteur)
        FInterlocuteur->AjouterAbonne(FAbonne.Get());
    TRef<IGestionClient> client = FClient;
    FGestionDeconnexion = Creer<TGestionDeconnexionApplicatif>(
        [client](TypeModeDeconnexionApplicatif, int64_t, bool) {
            if (client)
                client->Desactiver();
        },
        [this](TypeModeDeconnexionApplicatif AMode, int64_t ADuree, const std::string& AMessage, IInterface* AArgument) {
            SurDeconnexionImminente(AMode, ADuree, AMessage, AArgument);
        });
    FService = Creer<TServiceIdleClient>(*this);
    TServicesApplication::Ajouter(FService.Get(), dsiBouclePrincApp, psiIndifferent, true);
}

TMachineAEtatsClientVantrel::~TMachineAEtatsClientVantrel() {
    DesabonnerNotificationsDeconnexion();
    if (FInterlocuteur && FAbonne)
        FInterlocuteur->RetirerAbonne(FAbonne.Get());
    if (FService) {
        FService->SetActif(false);
        TServicesApplication::Enlever(FService.Get());
    }
    LibererEtats();
}

void TMachineAEtatsClientVantrel::LibererEtats() {
    FPileEtats.clear();
    FEtatCourant = nullptr;
    FEtats.clear();
}

void TMachineAEtatsClientVantrel::EnregistrerEtat(std::unique_ptr<TEtatConnexionClient> AEtat) {
    const TEtatConnexionClient& nouveau = *AEtat;
    for (const auto& e : FEtats) {
        const TEtatConnexionClient& present = *e;
        if (typeid(present) == typeid(nouveau))
            return;
    }
    FEtats.push_back(std::move(AEtat));
}

void TMachineAEtatsClientVantrel::EnregistrerEtatsClient() {
    EnregistrerEtat(std::make_unique<TEtatDeconnecte>());
    EnregistrerEtat(std::make_unique<TEtatEnCoursDeConnexion>());
    EnregistrerEtat(std::make_unique<TEtatInterlocuteurPret>());
    EnregistrerEtat(std::make_unique<TEtatConnecte>());
    EnregistrerEtat(std::make_unique<TEtatEnCoursDeDeconnexion>());
    EnregistrerEtat(std::make_unique<TEtatLogue>());
    EnregistrerEtat(std::make_unique<TEtatDelogue>());
    EnregistrerEtat(std::make_unique<TEtatBaseChargee>());
    EnregistrerEtat(std::make_unique<TEtatActive>());
    EnregistrerEtat(std::make_unique<TEtatDesactive>());
    EnregistrerEtat(std::make_unique<TEtatBaseChargeeDeconnecte>());
}

void TMachineAEtatsClientVantrel::AffecterEtat(TEtatConnexionClient* AEtat) {
    if (!AEtat)
        return;
    if (!FPileEtats.empty() && FPileEtats.back() == AEtat)
        return;
    if (AEtat->RemplaceEtatsEnAttente())
        FPileEtats.assign(1, AEtat);
    else
        FPileEtats.push_back(AEtat);
    for (const auto& f : FEvenements.AffectationEtat)
        f(AEtat, FPileEtats);
}

bool TMachineAEtatsClientVantrel::PeutChangerEtat() {
    return !FAttente || !FAttente->EstEnAttente();
}

bool TMachineAEtatsClientVantrel::ChangerEtat() {
    if (!FDemarree || FSuspendue || FPileEtats.empty() || !PeutChangerEtat())
        return false;
    TEtatConnexionClient* suivant = FPileEtats.front();
    FPileEtats.erase(FPileEtats.begin());
    TEtatConnexionClient* precedent = FEtatCourant;
    FEtatCourant = suivant;
    if (precedent)
        try {
            precedent->SurDepart(suivant);
        } catch (const std::exception& e) {
            precedent->SurErreurDepart(*this, e);
        }
    try {
        suivant->SurArrivee(*this, precedent);
    } catch (const std::exception& e) {
        suivant->SurErreurArrivee(*this, e);
    }
    for (const auto& f : FEvenements.TransitionEtat)
        f(precedent, suivant);
    return true;
}

bool TMachineAEtatsClientVantrel::ExecuterEtape() {
    if (!FDemarree || FSuspendue)
        return true;
    if (ChangerEtat())
        return false;
    if (!FEtatCourant)
        return true;
    try {
        return FEtatCourant->Executer(*this);
    } catch (const std::exception& e) {
        FEtatCourant->SurErreurExecution(*this, e);
        return true;
    }
}

void TMachineAEtatsClientVantrel::Demarrer() {
    FValeurConnexion = -1;
    DemarrerMachine(Etat<TEtatDeconnecte>());
}

void TMachineAEtatsClientVantrel::DemarrerMachine(TEtatConnexionClient* AEtat) {
    if (FDemarree)
        throw Exception(ChargerChaine(SMachineDejaEnMarche));
    FEtatCourant = nullptr;
    AffecterEtat(AEtat);
    FDemarree = true;
    FSuspendue = false;
    for (const auto& f : FEvenements.Demarrage)
        f(AEtat);
}

void TMachineAEtatsClientVantrel::Suspendre() {
    if (!FDemarree)
        throw Exception(ChargerChaine(SMachineNonDemarree));
    for (const auto& f : FEvenements.Suspension)
        f();
    FSuspendue = true;
}

void TMachineAEtatsClientVantrel::Reprendre() {
    if (!FDemarree)
        throw Exception(ChargerChaine(SMachineNonDemarree));
    for (const auto& f : FEvenements.Reprise)
        f();
    FSuspendue = false;
}

void TMachineAEtatsClientVantrel::ArreterMachine() {
    FClient = nullptr;
    if (!FDemarree)
        return;
    if (FEtatCourant)
        FEtatCourant->SurDepart(nullptr);
    FDemarree = false;
    for (const auto& f : FEvenements.Arret)
        f();
}

void TMachineAEtatsClientVantrel::ReconnecterSiAutorise() {
    if (PeutReconnecter())
        Connecter();
}

void TMachineAEtatsClientVantrel::SignalerErreurFatale() {
    if (TEtatConnexionClientVantrel* e = EtatCourantClient(); e && e->AccepteErreurFatale())
        AffecterEtat<TEtatDeconnecte>();
}

void TMachineAEtatsClientVantrel::Connecter() {
    TEtatConnexionClientVantrel* e = EtatCourantClient();
    if (!e || !e->AccepteConnexion(*this))
        return;
    AffecterEtat<TEtatEnCoursDeConnexion>();
    const std::string adresse = FInformationsConnexion->GetAdresseServeur();
    const uint16_t port = static_cast<uint16_t>(FInformationsConnexion->GetPortServeur());
    const int32_t valeur = FInformationsConnexion->GetEntier2();
    if (FClient)
        FClient->DefinirAdresse(adresse, port);
    FValeurConnexion = valeur;
}

void TMachineAEtatsClientVantrel::DeconnecterAvecRaison() {
    ActionAvantDeconnexionAvecRaison();
    Deconnecter();
}

void TMachineAEtatsClientVantrel::Deconnecter() {
    if (TEtatConnexionClientVantrel* e = EtatCourantClient(); e && e->AccepteDeconnexion())
        ActionDeconnexion();
}

void TMachineAEtatsClientVantrel::ActionDeconnexion() {
    if (!FClient || !FClient->EstActif())
        AffecterEtat<TEtatEnCoursDeDeconnexion>();
    else
        FClient->Desactiver();
}

void TMachineAEtatsClientVantrel::Loguer(const std::string& AValeur1, const std::string& AValeur2) {
    TEtatConnexionClientVantrel* e = EtatCourantClient();
    if (!e || !e->AccepteLogin())
        return;
    FInformationsConnexion->SetTexte2(AValeur1);
    FInformationsConnexion->SetTexte3(AValeur2);
    if (FGestionnaireLogin)
        FGestionnaireLogin->Loguer(FInformationsConnexion->GetInfosLogin().Get());
}

void TMachineAEtatsClientVantrel::TransmettreAuGestionnaireLogin(int32_t AValeur1, int32_t AValeur2,
                                                                 const std::string& ATexte) {
    if (FGestionnaireLogin)
        FGestionnaireLogin->Transmettre(AValeur1, AValeur2, ATexte);
}

void TMachineAEtatsClientVantrel::DemanderEvenementLogue() {
    // Accepted by the logged-in states; the base machine has nothing to do then.
    if (TEtatConnexionClientVantrel* e = EtatCourantClient())
        (void)e->AccepteEvenementLogue();
}

void TMachineAEtatsClientVantrel::DemanderEvenementBaseChargee() {
    if (TEtatConnexionClientVantrel* e = EtatCourantClient())
        (void)e->AccepteEvenementBaseChargee();
}

std::string TMachineAEtatsClientVantrel::GetDescription() const {
    const char* marche = !FDemarree ? "Arrêtée" : FSuspendue ? "Verrouillée" : "Démarrée";
    return Formater("%s - %s", {std::string(marche), std::string(FEtatCourant ? FEtatCourant->NomEtat() : "")});
}

void TMachineAEtatsClientVantrel::SurErreurInterlocuteur(IInterlocuteur*, const std::string&, bool AFatale) {
    if (AFatale)
        SignalerErreurFatale();
}

void TMachineAEtatsClientVantrel::SurConnexionInterlocuteur(IInterlocuteur* AInterlocuteur) {
    auto* i = dynamic_cast<TInterlocuteur*>(AInterlocuteur);
    if (i && (i->GetRoles() & CGenreInterlocuteurServeur)) {
        ApresConnexionInterlocuteur();
        // The server's disconnection notices reach the disconnection manager through the peer.
        AbonnerNotificationsDeconnexion(*i);
        AffecterEtat<TEtatInterlocuteurPret>();
    }
}

void TMachineAEtatsClientVantrel::SurDeconnexionInterlocuteur(IInterlocuteur* AInterlocuteur) {
    auto* i = dynamic_cast<TInterlocuteur*>(AInterlocuteur);
    if (i && (i->GetRoles() & CGenreInterlocuteurServeur)) {
        DesabonnerNotificationsDeconnexion();
        ApresDeconnexionInterlocuteur();
        AffecterEtat<TEtatEnCoursDeDeconnexion>();
    }
}

void TMachineAEtatsClientVantrel::AbonnerNotificationsDeconnexion(TInterlocuteur& AServeur) {
    DesabonnerNotificationsDeconnexion();
    TGestionnaireInvocateursMultiplesCS* cs = AServeur.GetGestionnaireInvocateursMultiples();
    auto* notif = dynamic_cast<INotifCSDeconnexion*>(FGestionDeconnexion.Get());
    if (!cs || !notif)
        return;
    static std::once_flag declaration;
    std::call_once(declaration, [] { DeclarerProxyAppelant<INotifCSDeconnexion, TProxyNotifCSDeconnexion>(); });
    FInvocateurDeconnexion = GetInvocateurInterface<INotifCSDeconnexion>(*cs);
    if (FInvocateurDeconnexion)
        FInvocateurDeconnexion->Abonner(notif);
}

void TMachineAEtatsClientVantrel::DesabonnerNotificationsDeconnexion() {
    if (TRef<IInvocateurMultipleInterface> i = std::exchange(FInvocateurDeconnexion, {}))
        if (auto* notif = dynamic_cast<INotifCSDeconnexion*>(FGestionDeconnexion.Get()))
            i->Desabonner(notif);
}

bool TMachineAEtatsClientVantrel::EstAtteintParPortAdministration(TInterlocuteur&) {
    return false;
}

void TMachineAEtatsClientVantrel::VerifierInterlocuteur() {
    TRef<TInterlocuteur> serveur;
    if (FInterlocuteur)
        serveur = GetInterlocuteurDeRole(FInterlocuteur, CGenreInterlocuteurServeur);
    if (!serveur) {
        if (FClient)
            FClient->Desactiver();
        return;
    }
    if (EstAtteintParPortAdministration(*serveur)) {
        if (FRapportErreurs)
            FRapportErreurs->AfficherMessageErreur(0, {}, 0, ChargerChaine(SConnexionPortAdministration), {}, false);
        if (FClient)
            FClient->Desactiver();
        return;
    }
    const TRef<IInformationApplication> informations = InformationApplicationInterlocuteur(*serveur);
    uint8_t detail = 0;
    const uint8_t code = TesterCompatibilite(informations.Get(), detail);
    if (code != 6 && LancerMiseAJour(informations ? informations->GetVersion() : TypeVersion(), code)) {
        if (FClient)
            FClient->Desactiver();
        return;
    }
    if (code == 2 || code == 3 || code == 5 || code == 6) {
        SurIncompatibilite(informations.Get(), detail);
        if (FClient)
            FClient->Desactiver();
    } else {
        SurMiseAJourNonLancee();
    }
}

void TMachineAEtatsClientVantrel::Signaler(const std::string& AMessage, const std::string& ATitre) {
    if (FRapportErreurs)
        FRapportErreurs->AfficherMessageErreur(0, FClient ? FClient->GetAdresse() : std::string(),
                                               FClient ? FClient->GetPort() : 0, AMessage, ATitre, false);
}

void TMachineAEtatsClientVantrel::SurDeconnexionImminente(TypeModeDeconnexionApplicatif AMode, int64_t,
                                                          const std::string&, IInterface*) {
    switch (AMode) {
    case MDA_DeconnexionParAdministrateur:
        Signaler(ChargerChaine(SConnexionInterrompueAdministrateur));
        FInformationsConnexion->SetIndicateur1(false);
        FInformationsConnexion->SetIndicateur2(false);
        break;
    case MDA_ArretFonctionServeur:
        Signaler(ChargerChaine(SConnexionInterrompueAdministrateur));
        break;
    case MDA_AdresseIpInterditeACeTypeDeClient:
        Signaler(Formater(ChargerChaine(SNonAutoriseDepuisCetteMachine),
                          {FInformationApplication ? FInformationApplication->GetNomApplication() : std::string()}));
        FInformationsConnexion->SetIndicateur1(false);
        FInformationsConnexion->SetIndicateur2(false);
        break;
    case MDA_AdresseIpBlacklistee:
        Signaler(ChargerChaine(SAccesSuspendu) + "\n" + ChargerChaine(SPatienterAvantReconnexion),
                 ChargerChaine(STitreAccesSuspendu));
        break;
    case MDA_DeconnexionParAdministrateurAvantRedemarrage:
        Signaler(ChargerChaine(SConnexionInterrompueAvantRemiseEnService));
        FInformationsConnexion->SetIndicateur1(true);
        FInformationsConnexion->SetIndicateur2(false);
        FInformationsConnexion->SetIndicateur3(true);
        break;
    default:
        break;
    }
}

} // namespace qv
