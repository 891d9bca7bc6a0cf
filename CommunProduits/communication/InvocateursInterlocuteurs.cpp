#include "CommunProduits/communication/InvocateursInterlocuteurs.h"

#include "CommunProduits/communication/AttenteMax.h"

namespace qv {

// ---- The wait of a synchronous call ----

void TAbonneReponseServiceInvocableSynchrone::SurReponse(int32_t, IContexteSerialisation*,
                                                         std::span<const uint8_t> AParametres, uint32_t) {
    FReponse.assign(AParametres.begin(), AParametres.end());
}

void TAbonneReponseServiceInvocableSynchrone::SurException(std::unique_ptr<Exception> AException) {
    FException = std::move(AException);
}

void TAbonneReponseServiceInvocableSynchrone::SurFin(bool AInterrompu, const std::string& AMessage) {
    if (FFini)
        return;
    FFini = true;
    if (AInterrompu && !FException)
        FException = std::make_unique<Exception>(AMessage);
}

bool TAbonneReponseServiceInvocableSynchrone::EstAtteinte(bool AArretEnCours, bool) {
    if (AArretEnCours && FInterruptible && !FFini) {
        FInterrompu = true;
        FFini = true;
    }
    return FFini;
}

std::vector<uint8_t> TAbonneReponseServiceInvocableSynchrone::Attendre(IAttente& AAttente,
                                                                       int64_t ADelaiMaxAvantVerif) {
    AAttente.Attendre(this, ADelaiMaxAvantVerif);
    if (FException) {
        std::unique_ptr<Exception> e = std::move(FException);
        LeverException(*e);
    }
    if (FInterrompu)
        throw EAbort(SAttenteInterrompue);
    return std::move(FReponse);
}

// ---- Service invoker ----

TInvocateurServiceInterlocuteur::TInvocateurServiceInterlocuteur(TInterlocuteur& AInterlocuteur, uint32_t ATypeDeClient,
                                                                 const TGuid& AIdCible, IAttente* AAttente,
                                                                 IGestionAttenteMaxInterlocuteur* AAttenteMax)
    : TInvocateurInterlocuteur(AInterlocuteur, ATypeDeClient, false), FIdCible(AIdCible), FAttente(AAttente),
      FAttenteMax(AAttenteMax) {}

TInvocateurServiceInterlocuteur::~TInvocateurServiceInterlocuteur() = default;

std::vector<uint8_t> TInvocateurServiceInterlocuteur::Invoquer(const TGuid& AGuidService, int32_t AIndiceMethode,
                                                               std::vector<uint8_t> AParametres,
                                                               uint32_t AAutorisations, bool AAsynchrone) {
    TInterlocuteur& i = *FInterlocuteur;
    const TGuid source = i.GetIdentifiant();
    std::vector<uint8_t> annexes = i.ConstruireDonneesAnnexes(AAutorisations);
    if (AAsynchrone) {
        i.Requete(source, FIdCible, 0, AAutorisations, AGuidService, AIndiceMethode, AParametres, annexes);
        return {};
    }
    if (!FAttente)
        throw Exception("Aucun objet d'attente pour un appel synchrone.");
    auto abonne = Creer<TAbonneReponseServiceInvocableSynchrone>(!(AAutorisations & aiAttenteNonInterruptible));
    IGestionnaireReponsesServicesInvocables& reponses = i.GetGestionnaireReponses();
    const int32_t numero = reponses.AjouterAbonne(abonne.Get());
    // This number ends with the call itself; the recent numbers are those of the next message.
    reponses.OublierNumerosRecents();
    // A number whose call cannot be sent or waited for would stay pending for ever.
    // Followed while it waits: the loss of the route to the target ends it.
    i.SuivreEchange(numero, FIdCible);
    struct TOublier {
        TInterlocuteur& Interlocuteur;
        int32_t Numero;
        ~TOublier() { Interlocuteur.OublierEchange(Numero); }
    } oublier{i, numero};
    auto abandonner = [&] { reponses.Interrompre(numero, true, {}); };
    try {
        i.Requete(source, FIdCible, numero, AAutorisations, AGuidService, AIndiceMethode, AParametres, annexes);
    } catch (...) {
        abandonner();
        throw;
    }
    AParametres = {};
    // However the wait ends, the number is over: a reply that comes later finds nobody.
    try {
        if (!FAttenteMax)
            return abonne->Attendre(*FAttente, 0);
        FAttenteMax->AjouterEchange(&i, source, FIdCible, numero, AAutorisations);
        struct TRetirer {
            IGestionAttenteMaxInterlocuteur& AttenteMax;
            TInterlocuteur& Interlocuteur;
            int32_t Numero;
            ~TRetirer() { AttenteMax.RetirerEchange(&Interlocuteur, Numero); }
        } retirer{*FAttenteMax, i, numero};
        return abonne->Attendre(*FAttente, 500);
    } catch (...) {
        abandonner();
        throw;
    }
}

// ---- Call-back invoker ----

// Tells its invoker when the call-back's target has gone.
class TInvocateurCallbackInterlocuteur::TAbonne : public TAbonneInterlocuteurVide {
public:
    explicit TAbonne(TInvocateurCallbackInterlocuteur& AInvocateur) : FInvocateur(AInvocateur) {}
    void SurSuppressionIdentifiantImage(const TGuid& AIdentifiant) override {
        if (AIdentifiant == FInvocateur.FIdCible)
            FInvocateur.FCibleDisparue = true;
    }

protected:
    ~TAbonne() override = default;

private:
    TInvocateurCallbackInterlocuteur& FInvocateur; // unsubscribed before the invoker goes
};

TInvocateurCallbackInterlocuteur::TInvocateurCallbackInterlocuteur(TInterlocuteur& AInterlocuteur,
                                                                   uint32_t ATypeDeClient, const TGuid& AIdCible,
                                                                   int32_t AIdEchange, uint32_t AAutorisations)
    : TInvocateurInterlocuteur(AInterlocuteur, ATypeDeClient, true), FIdCible(AIdCible), FIdEchange(AIdEchange),
      FAutorisations(AAutorisations | AutorisationsCallback) {
    FAbonne = TRef<IAbonneInterlocuteur>(Creer<TAbonne>(*this).Get());
    AInterlocuteur.AjouterAbonne(FAbonne.Get(), true);
}

TInvocateurCallbackInterlocuteur::~TInvocateurCallbackInterlocuteur() {
    FInterlocuteur->RetirerAbonne(FAbonne.Get());
    if (FCibleDisparue)
        return;
    // The end of the call-back exchange: the other side releases what waited for call-backs.
    try {
        std::vector<uint8_t> annexes = FInterlocuteur->ConstruireDonneesAnnexes(FAutorisations);
        FInterlocuteur->Requete(FInterlocuteur->GetIdentifiant(), FIdCible, FIdEchange, FAutorisations, TGuid(), -1, {},
                                annexes);
    } catch (...) {
    }
}

std::vector<uint8_t> TInvocateurCallbackInterlocuteur::Invoquer(const TGuid& AGuidService, int32_t AIndiceMethode,
                                                                std::vector<uint8_t> AParametres,
                                                                uint32_t AAutorisations, bool) {
    if (FCibleDisparue)
        return {};
    const uint32_t drapeaux = AAutorisations | FAutorisations;
    std::vector<uint8_t> annexes = FInterlocuteur->ConstruireDonneesAnnexes(drapeaux);
    FInterlocuteur->Requete(FInterlocuteur->GetIdentifiant(), FIdCible, FIdEchange, drapeaux, AGuidService,
                            AIndiceMethode, AParametres, annexes);
    return {};
}

// ---- Notification invoker ----

std::vector<uint8_t> TInvocateurNotificationInterlocuteur::Invoquer(const TGuid& AGuidService, int32_t AIndiceMethode,
                                                                    std::vector<uint8_t> AParametres,
                                                                    uint32_t AAutorisations, bool) {
    TInterlocuteur& i = *FInterlocuteur;
    struct TReinitialiserCible {
        TInterlocuteur& I;
        bool Actif;
        ~TReinitialiserCible() {
            if (Actif)
                I.SetIdCibleNotifications(TGuid());
        }
    } reinitialiser{i, (AAutorisations & aiCibleNotifications) != 0};
    const uint32_t drapeaux = AAutorisations | AutorisationsNotification;
    std::vector<uint8_t> annexes = i.ConstruireDonneesAnnexes(drapeaux);
    const TGuid source = i.GetIdentifiant();
    // A copy: sending may change the identifiers.
    for (const TGuid& cible : std::vector<TGuid>(i.GetIdentifiantsImage()))
        if (i.AutoriserEnvoiNotification(cible, drapeaux))
            i.Requete(source, cible, 0, drapeaux, AGuidService, AIndiceMethode, AParametres, annexes);
    return {};
}

// ---- Factory ----

TFabriqueInvocateursInterlocuteurs::TFabriqueInvocateursInterlocuteurs(uint32_t ATypeDeClient, IAttente* AAttente,
                                                                       IGestionAttenteMaxInterlocuteur* AAttenteMax)
    : TImplemente(true), FTypeDeClient(ATypeDeClient), FAttente(AAttente), FAttenteMax(AAttenteMax) {}

TFabriqueInvocateursInterlocuteurs::~TFabriqueInvocateursInterlocuteurs() = default;

TRef<IInvocateurService> TFabriqueInvocateursInterlocuteurs::CreerInvocateur(TInterlocuteur& AInterlocuteur,
                                                                             const TGuid& AIdCible,
                                                                             int32_t AIdEchangeCallback,
                                                                             uint32_t AAutorisations) {
    if (AIdEchangeCallback != 0)
        return TRef<IInvocateurService>(Creer<TInvocateurCallbackInterlocuteur>(AInterlocuteur, FTypeDeClient, AIdCible,
                                                                                AIdEchangeCallback, AAutorisations)
                                            .Get());
    return TRef<IInvocateurService>(
        Creer<TInvocateurServiceInterlocuteur>(AInterlocuteur, FTypeDeClient, AIdCible, FAttente.Get(), FAttenteMax.Get())
            .Get());
}

TRef<IInvocateurService> CreerInvocateurNotification(TInterlocuteur& AInterlocuteur, uint32_t ATypeDeClient) {
    return TRef<IInvocateurService>(Creer<TInvocateurNotificationInterlocuteur>(AInterlocuteur, ATypeDeClient).Get());
}

} // namespace qv
