#include "web-server/sessions/DonneesAnnexesSessions.h"

#include "CommunProduits/base/DictionnaireExtensions.h"
#include "CommunProduits/base/Flux.h"
#include "CommunProduits/communication/DonneesAnnexes.h"
#include "web-server/core/SecurisationCompte.h"
#include "web-server/sessions/ReponsesLogin.h"
#include "CommunProduits/data/ZezXi.h"

namespace qv {

// --- Session -------------------------------------------------------------------------------------

TRef<IGestionSessionsUtilisateurs> TGestionDonneesAnnexesSession::GestionSessions() {
    if (!FGestionSessions)
        FGestionSessions = TSingletonDictionnaireExtensions::Get<IGestionSessionsUtilisateurs>(true);
    return FGestionSessions;
}

void TGestionDonneesAnnexesSession::DeserialiserTout(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) {
    TObjetSerialisable::DeserialiserTout(AFormateur, AFormat);
    FControleAuthentification = false;
    FGestionSessions = nullptr;
    TRef<IInterface> contexte = AFormateur.GetContexte();
    if (auto c = Supports<IContexteSerialisation>(contexte)) {
        TObjetInterfacable* o = nullptr;
        if (c->TryGetObjet("GestionSessionsUtilisateurs", o) && o)
            FGestionSessions = Supports<IGestionSessionsUtilisateurs>(o->CommeInterface());
    }
}

namespace {
bool SansSession(uint32_t AAutorisations) {
    return AAutorisations & (DA_SansDonneesAnnexes | DA_SansControles | DA_SansSession);
}

TRef<IGestionSessionsUtilisateurs> ExigerGestion(const TRef<IGestionSessionsUtilisateurs>& AGestion) {
    // Without a sessions manager no session can be current: the call is refused as unauthenticated.
    if (!AGestion)
        throw Exception(SAccesInterditNonAuthentifies);
    return AGestion;
}
} // namespace

void TGestionDonneesAnnexesSession::EcrireDonneesAnnexes(IFormatter& AFormateur, uint32_t AAutorisations) {
    if (SansSession(AAutorisations))
        return;
    const TypeContexteRestaurationSession contexte = ExigerGestion(GestionSessions())->GetContexteRestauration();
    if (contexte.IdSession.EstNul())
        throw Exception(SAccesInterditNonAuthentifies);
    AFormateur.EcrireGUID(contexte.IdSession);
}

TRef<ITransactionBackendServices> TGestionDonneesAnnexesSession::CreerTransaction(IFormatter& AFormateur,
                                                                                  uint32_t AAutorisations) {
    if (SansSession(AAutorisations))
        return {};
    const TGuid id = AFormateur.LireGUID();
    if (id.EstNul())
        throw Exception(SAccesInterditNonAuthentifies);
    return TRef<ITransactionBackendServices>(
        Creer<TTransactionBackendServicesIdSession>(
            ExigerGestion(GestionSessions()), id,
            FControleAuthentification && !(AAutorisations & DA_SansControleAuthentification))
            .Get());
}

void TTransactionBackendServicesIdSession::Debuter(IJournalInvocationsServices* AJournal) {
    FContexte = FGestionSessions->GetContexteRestauration();
    TRef<ISessionUtilisateur> session = FGestionSessions->BasculerSurSession(FIdSession, true);
    FDebutee = true;
    if (FControleAuthentification && session) {
        auto securisation = session->Extension<IGestionSecurisationCompteServeur>();
        if (securisation && !securisation->GetSecurisationValidee()) {
            FDebutee = false;
            FGestionSessions->RestaurerContexte(FContexte);
            throw Exception(SAccesInterditNonAuthentifies);
        }
    }
    if (AJournal)
        AJournal->TracerInformation("Invocation de service pour la session " + FIdSession.ToString());
}

void TTransactionBackendServicesIdSession::Terminer(bool) {
    // Once only, and not when the switch itself failed (the context was not left).
    if (!FDebutee)
        return;
    FDebutee = false;
    FGestionSessions->RestaurerContexte(FContexte);
}

// --- Languages -----------------------------------------------------------------------------------

void TGestionDonneesAnnexesPreferencesLinguistiques::EcrireDonneesAnnexes(IFormatter& AFormateur,
                                                                          uint32_t AAutorisations) {
    if (AAutorisations & DA_SansDonneesAnnexes)
        return;
    const std::vector<TypeIdLangue>& langues = LanguesPrefereesAvecRepli();
    AFormateur.EcrireInteger(static_cast<int32_t>(langues.size()));
    for (TypeIdLangue l : langues)
        AFormateur.EcrireWord(l);
}

TRef<ITransactionBackendServices>
TGestionDonneesAnnexesPreferencesLinguistiques::CreerTransaction(IFormatter& AFormateur, uint32_t AAutorisations) {
    if (AAutorisations & DA_SansDonneesAnnexes)
        return {};
    const int32_t n = AFormateur.LireInteger();
    // Two bytes per identifier: a count beyond the bytes left is a damaged call.
    if (n < 0 || n > AFormateur.GetFlux().OctetsRestants() / 2)
        throw EReadError(SErreurLectureFlux);
    std::vector<TypeIdLangue> langues(static_cast<size_t>(n));
    for (TypeIdLangue& l : langues)
        l = AFormateur.LireWord();
    return TRef<ITransactionBackendServices>(Creer<TTransactionBackendServicesPreferencesLinguistiques>(std::move(langues)).Get());
}

void TTransactionBackendServicesPreferencesLinguistiques::Debuter(IJournalInvocationsServices*) {
    FSauvees = LanguesPrefereesThread();
    DefinirLanguesPrefereesThread(FLangues);
}

void TTransactionBackendServicesPreferencesLinguistiques::Terminer(bool) { DefinirLanguesPrefereesThread(FSauvees); }

// --- Composition ---------------------------------------------------------------------------------

TRef<IGestionDonneesAnnexes> CreerGestionDonneesAnnexesAdministration(TRef<IGestionSessionsUtilisateurs> AGestionSessions) {
    return ComposerGestionsDonneesAnnexes(
        {TRef<IGestionDonneesAnnexes>(Creer<TGestionDonneesAnnexesPreferencesLinguistiques>().Get()),
         TRef<IGestionDonneesAnnexes>(Creer<TGestionDonneesAnnexesSession>(std::move(AGestionSessions), true).Get())});
}

void DeclarerClassesDonneesAnnexesSessions() {
    TGestionDonneesAnnexesPreferencesLinguistiques::DeclarerMetaInfoClasse();
    TGestionDonneesAnnexesSession::DeclarerMetaInfoClasse();
    TGestionDonneesAnnexesZezBase::DeclarerMetaInfoClasse();
}

} // namespace qv

namespace qv {

// --- Data base -----------------------------------------------------------------------------------

void TGestionDonneesAnnexesZezBase::SerialiserTout(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) {
    TObjetSerialisable::SerialiserTout(AFormateur, AFormat);
    AFormateur.EcrireBoolean(FEtatModeExclusif != nullptr);
}

void TGestionDonneesAnnexesZezBase::DeserialiserTout(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) {
    TObjetSerialisable::DeserialiserTout(AFormateur, AFormat);
    const bool avecEtat = AFormateur.LireBoolean();
    auto contexte = Supports<IContexteSerialisation>(AFormateur.GetContexte());
    if (!contexte)
        throw EReadError(SErreurLectureFlux);
    FZezBase = dynamic_cast<TZezBase*>(contexte->GetObjet("ZezBase"));
    if (!FZezBase || !FZezBase->GetBaseXi())
        throw EReadError(SErreurLectureFlux);
    FBaseXi = FZezBase->GetBaseXi();
    FAccesseur = nullptr;
    FEtatModeExclusif = nullptr;
    if (avecEtat) {
        if (auto g = TSingletonDictionnaireExtensions::Get<IGestionSessionsUtilisateurs>(true))
            FAccesseur = g->GetAccesseurSessionCourante();
        if (TDictionnaireExtensions* e = FBaseXi->GetExtensions())
            e->TryGet(FEtatModeExclusif);
    }
}

void TGestionDonneesAnnexesZezBase::ControlerConsultation() {
    if (!FAccesseur)
        return;
    TRef<ISessionUtilisateur> session = FAccesseur->GetSessionCourante();
    if (session && session->GetInfosConnexion().Statut == AutoriseConsult)
        throw Exception(SOperationInterditeConsultation);
}

void TGestionDonneesAnnexesZezBase::EcrireDonneesAnnexes(IFormatter& AFormateur, uint32_t AAutorisations) {
    if (ControlesApplicables(AAutorisations)) {
        if (FEtatModeExclusif->GetModeExclusifServeur()) {
            if (FEtatModeExclusif->GetModeExclusifClient()) {
                if (!(AAutorisations & DA_AccepteClientExclusif))
                    throw Exception(SOperationInterditeModeExclusif);
            } else if (!(AAutorisations & DA_AccepteAutreClientExclusif))
                throw Exception(SOperationInterditeServeurExclusif);
        }
        if (!(AAutorisations & DA_SansControleConsultation))
            ControlerConsultation();
    }
    if (!(AAutorisations & (DA_SansDonneesAnnexes | DA_SansTransactionBase)))
        AFormateur.EcrireBoolean(FBaseXi && FBaseXi->DrapeauBaseTrans());
}

TRef<ITransactionBackendServices> TGestionDonneesAnnexesZezBase::CreerTransaction(IFormatter& AFormateur,
                                                                                  uint32_t AAutorisations) {
    const bool controles = ControlesApplicables(AAutorisations);
    if (controles && FEtatModeExclusif->GetModeExclusifServeur() &&
        !(AAutorisations & (DA_AccepteAutreClientExclusif | DA_AccepteClientExclusif)))
        throw Exception(SOperationInterditeServeurExclusif);
    if (AAutorisations & (DA_SansDonneesAnnexes | DA_SansTransactionBase))
        return {};
    const bool mode = AFormateur.LireBoolean();
    return TRef<ITransactionBackendServices>(
        Creer<TTransactionBackendServicesZezBase>(TRef<TGestionDonneesAnnexesZezBase>(this), mode, AAutorisations,
                                                  controles)
            .Get());
}

void TTransactionBackendServicesZezBase::Debuter(IJournalInvocationsServices*) {
    if (FControles && !(FAutorisations & DA_SansControleConsultation))
        FGestion->ControlerConsultation();
    TBaseXi* base = FGestion->GetBaseXi();
    if (!base)
        throw Exception(SOperationInterditeServeurExclusif);
    // The mode received: True (provisional changes on the caller's side) opens a simulation.
    FTransaction = base->DebuterTransaction(FModeTransaction);
}

void TTransactionBackendServicesZezBase::Terminer(bool ASucces) {
    TRef<ITransactionZezBase> t = std::move(FTransaction);
    FTransaction = nullptr;
    if (!t)
        return;
    if (ASucces && !FModeTransaction)
        t->Commit();
    else
        t->Rollback();
}

// --- Serialisation context -----------------------------------------------------------------------

TContexteSerialisationZezBase::TContexteSerialisationZezBase(TGestionSessionsUtilisateurs* AGestionSessions,
                                                             TZezBase* AZezBase)
    : FZezBase(AZezBase) {
    if (AGestionSessions)
        SetObjet("GestionSessionsUtilisateurs", AGestionSessions);
    SetObjet("ZezBase", AZezBase);
}

void TContexteSerialisationZezBase::LierZezBase(TZezBase* AZezBase) {
    FZezBase = AZezBase;
    SetObjet("ZezBase", AZezBase);
}

bool TContexteSerialisationZezBase::TryGetObjet(std::string_view ANom, TObjetInterfacable*& AObjet) {
    if (FZezBase)
        if (TCustomZezDonnee* d = FZezBase->GetZezDonnee(std::string(ANom))) {
            AObjet = d;
            return true;
        }
    return TContexteSerialisation::TryGetObjet(ANom, AObjet);
}

TObjetInterfacable* TContexteSerialisationZezBase::GetObjet(std::string_view ANom) {
    if (FZezBase)
        if (TCustomZezDonnee* d = FZezBase->GetZezDonnee(std::string(ANom)))
            return d;
    return TContexteSerialisation::GetObjet(ANom);
}

} // namespace qv
