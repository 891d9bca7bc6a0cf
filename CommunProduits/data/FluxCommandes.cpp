#include "CommunProduits/data/FluxCommandes.h"

#include "CommunProduits/base/Resultat.h"
#include "CommunProduits/data/BaseXi.h"
#include "CommunProduits/data/CommandesModification.h"
#include "CommunProduits/data/ExceptionsZez.h"

namespace qv {

namespace {

void AppelerAbonneExecution(void* AObjet, bool AApres, bool AEstEmetteur) {
    auto* abonne = static_cast<IAbonneExecutionCommandesSurClient*>(AObjet);
    if (AApres)
        abonne->SurApresExecutionCommandes(AEstEmetteur);
    else
        abonne->SurAvantExecutionCommandes(AEstEmetteur);
}

void NotifierExecution(TGestionnaireInvocateursMultiples* AGestionnaire, bool AApres, bool AEstEmetteur) {
    if (!AGestionnaire)
        return;
    if (auto* invocateur = AGestionnaire->InvocateurExistant<TEvenementExecutionCommandes>())
        invocateur->Invoquer(AApres, AEstEmetteur);
}

} // namespace

bool AbonnerExecutionCommandes(TGestionnaireInvocateursMultiples& AGestionnaire,
                               IAbonneExecutionCommandesSurClient* AAbonne) {
    return AAbonne && AGestionnaire.GetInvocateur<TEvenementExecutionCommandes>().Abonner(
                          {&AppelerAbonneExecution, AAbonne});
}

bool DesabonnerExecutionCommandes(TGestionnaireInvocateursMultiples& AGestionnaire,
                                  IAbonneExecutionCommandesSurClient* AAbonne) {
    auto* invocateur = AGestionnaire.InvocateurExistant<TEvenementExecutionCommandes>();
    return invocateur && invocateur->Desabonner({&AppelerAbonneExecution, AAbonne});
}

// ---- TLectureEcritureCommandesModifications ----

TLectureEcritureCommandesModifications::TLectureEcritureCommandesModifications(
    IListeZezFormatterClass* AListe, IContexteSerialisation* AContexte)
    : TImplemente(true), FListeZezFormatterClass(AListe), FContexteSerialisation(AContexte),
      FStreamTravail(std::make_unique<TFluxMemoire>()),
      FFormatter(std::make_unique<TBinaryFormatter>(TEncodage::UTF8(), FStreamTravail.get())),
      FStreamSerialisation(std::make_unique<TFluxMemoire>()),
      FFormatterSerialisation(
          std::make_unique<TBinaryFormatter>(TEncodage::UTF8(), FStreamSerialisation.get())) {
    TZezFormatterClass classe = FListeZezFormatterClass ? FListeZezFormatterClass->ClasseEcriture() : nullptr;
    if (!classe || classe->EstAbstraite())
        return;
    FZezFormatter = classe->CreerSurFormateur(*FFormatter, FListeZezFormatterClass->SourceCles());
    FZezFormatterSerialisation =
        classe->CreerSurFormateur(*FFormatterSerialisation, FListeZezFormatterClass->SourceCles());
    FZezFormatter->SetContexte(FContexteSerialisation.Get());
    FZezFormatterSerialisation->SetContexte(FContexteSerialisation.Get());
}

TLectureEcritureCommandesModifications::~TLectureEcritureCommandesModifications() {
    // The formatters go before the streams they write to.
    FZezFormatterSerialisation.reset();
    FZezFormatter.reset();
    FFormatterSerialisation.reset();
    FFormatter.reset();
}

TZezFormatter& TLectureEcritureCommandesModifications::Formateur() {
    if (!FZezFormatter)
        throw Exception(SPasDeClasseEcritureCommandes);
    return *FZezFormatter;
}

void TLectureEcritureCommandesModifications::ViderStreamTravail() noexcept {
    FStreamTravail->SetTaille(0);
    FStreamTravail->SetPosition(0);
}

void TLectureEcritureCommandesModifications::DeverrouillerMAJ(
    TGestionnaireInvocateursMultiples* AGestionnaire) {
    // While a stream executes, the waiting ones run at the end of that execution.
    if (FStreamTravail->GetTaille() == 0)
        ExecuterBuffer(FBufferCommandes, AGestionnaire, true);
    FMajVerrouillee = false;
}

void TLectureEcritureCommandesModifications::ExecuterCommandesNonTraiteesCarTransaction(
    TGestionnaireInvocateursMultiples* AGestionnaire) {
    // Never over the stream being executed.
    if (FStreamTravail->GetTaille() != 0)
        return;
    if (!FBufferCommandesNonJoueesCarTransaction.empty())
        ExecuterBuffer(FBufferCommandesNonJoueesCarTransaction, AGestionnaire, false);
    if (!FBufferCommandes.empty())
        ExecuterBuffer(FBufferCommandes, AGestionnaire, false);
}

void TLectureEcritureCommandesModifications::LireCommandes(const std::vector<uint8_t>& AFluxCommandes,
                                                           TGestionnaireInvocateursMultiples* AGestionnaire,
                                                           bool AEstEmetteur) {
    if (FMajVerrouillee || FStreamTravail->GetTaille() != 0) {
        FBufferCommandes.push_back(AFluxCommandes);
        return;
    }
    bool fluxExecute = false;
    try {
        ExecuterCommandesNonTraiteesCarTransaction(AGestionnaire);
        ExecuterFlux(AFluxCommandes, AGestionnaire, AEstEmetteur, false);
        fluxExecute = true;
        if (!FBufferCommandes.empty())
            ExecuterBuffer(FBufferCommandes, AGestionnaire, false);
    } catch (const EExceptionTraitementCommandeSousTransaction&) {
        // A stream that came in during this one met the transaction: it waits in its buffer, and
        // this one, executed already, must not run twice.
        if (!fluxExecute)
            FBufferCommandesNonJoueesCarTransaction.push_back(AFluxCommandes);
    } catch (const EExceptionArretClientNecessaire&) {
        throw;
    } catch (const std::exception& e) {
        throw EExceptionArretClientNecessaire(ErreurZez(e.what()));
    } catch (...) {
        throw EExceptionArretClientNecessaire(ErreurZez("Exception inconnue"));
    }
}

void TLectureEcritureCommandesModifications::ExecuterBuffer(std::vector<std::vector<uint8_t>>& ABuffer,
                                                            TGestionnaireInvocateursMultiples* AGestionnaire,
                                                            bool ASansNotifications) {
    // Streams that arrive meanwhile join the end of the buffer and run in this loop.
    while (!ABuffer.empty()) {
        std::vector<uint8_t> flux = std::move(ABuffer.front());
        ABuffer.erase(ABuffer.begin());
        try {
            ExecuterFlux(flux, AGestionnaire, false, ASansNotifications);
        } catch (const EExceptionTraitementCommandeSousTransaction&) {
            // Replayed whole, from its first command, once the transaction is over.
            ABuffer.insert(ABuffer.begin(), std::move(flux));
            throw;
        }
    }
}

void TLectureEcritureCommandesModifications::ExecuterFlux(const std::vector<uint8_t>& AFlux,
                                                          TGestionnaireInvocateursMultiples* AGestionnaire,
                                                          bool AEstEmetteur, bool ASansNotifications) {
    NotifierExecution(AGestionnaire, false, AEstEmetteur);
    try {
        TZezFormatter& formateur = Formateur();
        // Each command is dropped before the next is read: the formatter may read the next one of
        // the same class into it. The kept objects go with the stream.
        struct TReutilisation {
            TZezFormatter& Formateur;
            explicit TReutilisation(TZezFormatter& AFormateur) : Formateur(AFormateur) {
                Formateur.ReutiliserCommandes(true);
            }
            ~TReutilisation() { Formateur.ReutiliserCommandes(false); }
        } reutilisation(formateur);
        ViderStreamTravail();
        if (!AFlux.empty())
            FStreamTravail->Ecrire(AFlux.data(), AFlux.size());
        FStreamTravail->SetPosition(0);
        while (formateur.EstDebutCommande()) {
            const int64_t position = FStreamTravail->GetPosition();
            TCommandeModification* lue = nullptr;
            (void)formateur.LireCommande(lue);
            TRef<TCommandeModification> commande = TRef<TCommandeModification>::Attacher(lue);
            if (!commande) {
                // A block that held no command: go on only if the reading moved on.
                if (FStreamTravail->GetPosition() == position)
                    break;
                continue;
            }
            if (ASansNotifications && Supports<ICommandeNotification>(commande->CommeInterface()))
                continue;
            (void)commande->Executer();
        }
    } catch (...) {
        ViderStreamTravail();
        try {
            NotifierExecution(AGestionnaire, true, AEstEmetteur);
        } catch (...) {
            // The failure of the stream is the one to report.
        }
        throw;
    }
    ViderStreamTravail();
    NotifierExecution(AGestionnaire, true, AEstEmetteur);
}

TypeCommandeSerialisee
TLectureEcritureCommandesModifications::SerialiserCommande(TCommandeModification& ACommande) {
    if (!FZezFormatterSerialisation)
        throw Exception(SPasDeClasseEcritureCommandes);
    TypeCommandeSerialisee r;
    FStreamSerialisation->SetTaille(0);
    FStreamSerialisation->SetPosition(0);
    try {
        (void)FZezFormatterSerialisation->EcrireCommande(&ACommande);
        r.Flux = FStreamSerialisation->Copier();
    } catch (...) {
        FStreamSerialisation->SetTaille(0);
        FStreamSerialisation->SetPosition(0);
        throw;
    }
    FStreamSerialisation->SetTaille(0);
    FStreamSerialisation->SetPosition(0);
    r.Actions = ACommande.Actions();
    return r;
}

TRef<ILectureEcritureCommandesModifications>
CreerLectureEcritureCommandesModifications(IListeZezFormatterClass* AListe,
                                           IContexteSerialisation* AContexte) {
    return TRef<ILectureEcritureCommandesModifications>(
        Creer<TLectureEcritureCommandesModifications>(AListe, AContexte).Get());
}

// ---- TGestionNotificationsCommandesModifications ----

TGestionNotificationsCommandesModifications::TGestionNotificationsCommandesModifications(TZezBase* AZezBase)
    : TImplemente(false), FZezBase(AZezBase), FBaseXi(AZezBase ? AZezBase->GetBaseXi() : nullptr) {
    if (!FBaseXi)
        throw EArgumentException("TGestionNotificationsCommandesModifications : base sans base en mémoire");
    FBaseXi->EnregistrerObjet<TGestionNotificationsCommandesModifications>(this, true);
    FBaseXi->GestionnaireEvenements().GetInvocateur<TEvenementNotificationCommandes>().Abonner(
        {&SurFluxRecu, this});
    FZezBase->GestionnaireEvenements().GetInvocateur<TEvenementZezBase>().Abonner({&SurEvenementBase, this});
}

TGestionNotificationsCommandesModifications::~TGestionNotificationsCommandesModifications() {
    if (auto* i = FBaseXi->GestionnaireEvenements().InvocateurExistant<TEvenementNotificationCommandes>())
        i->Desabonner({&SurFluxRecu, this});
    if (FZezBase)
        if (auto* i = FZezBase->GestionnaireEvenements().InvocateurExistant<TEvenementZezBase>())
            i->Desabonner({&SurEvenementBase, this});
}

void TGestionNotificationsCommandesModifications::SurEvenementBase(void* AObjet, TZezBase* ABase,
                                                                   TypeEvenementZezBase AEvenement) {
    auto* moi = static_cast<TGestionNotificationsCommandesModifications*>(AObjet);
    if (AEvenement != evt_DestructionBase || ABase != moi->FZezBase)
        return;
    ABase->GestionnaireEvenements().GetInvocateur<TEvenementZezBase>().Desabonner({&SurEvenementBase, moi});
    moi->FZezBase = nullptr;
}

void TGestionNotificationsCommandesModifications::SurFluxRecu(void* AObjet, const std::vector<uint8_t>& AFlux,
                                                              const TGuid& AIdProxiesSource,
                                                              IInterlocuteur* AEmetteur) {
    static_cast<TGestionNotificationsCommandesModifications*>(AObjet)->SurNotificationCommandes(
        AFlux, AIdProxiesSource, AEmetteur);
}

void TGestionNotificationsCommandesModifications::SurNotificationCommandes(
    const std::vector<uint8_t>& AFluxCommandes, const TGuid& AIdProxiesSource, IInterlocuteur* AEmetteur) {
    if (!FZezBase)
        return;
    // Only the data server, through the base's own peers, changes the base.
    if (!AEmetteur ||
        (AEmetteur != FZezBase->GetInterlocuteur() && AEmetteur != FZezBase->GetInterlocuteurSecondaire()))
        throw EFluxCommandesRefuse(SFluxCommandesEmetteurRefuse);
    ILectureEcritureCommandesModifications* lecture = FZezBase->CommandesModifications();
    if (!lecture || AFluxCommandes.empty())
        return;
    bool estEmetteur = false;
    if (TRef<IInterlocuteurNotificationsCommandes> secondaire =
            Supports<IInterlocuteurNotificationsCommandes>(FZezBase->GetInterlocuteurSecondaire()))
        estEmetteur = secondaire->GetIdentifiantListeProxies() == AIdProxiesSource;
    lecture->LireCommandes(AFluxCommandes, &FBaseXi->GestionnaireEvenements(), estEmetteur);
}

} // namespace qv
