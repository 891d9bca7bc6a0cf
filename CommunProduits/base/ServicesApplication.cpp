#include "CommunProduits/base/ServicesApplication.h"

#include "CommunProduits/base/Traces.h"

#include "platform/systeme/Systeme.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace qv {

namespace {

constexpr int cNbDeclenchements = 2;
constexpr int cNbPriorites = 3;

using TListeServices = std::vector<TRef<IServiceVantrel>>;

struct TEtatServices {
    bool ListesCreees = false;
    TListeServices Listes[cNbDeclenchements][cNbPriorites];
    bool ArretEnCours[cNbDeclenchements] = {};
    bool BouclePrincipaleActive = false;
};

TEtatServices& Etat() {
    static TEtatServices e;
    return e;
}

void VerifierDeclenchement(TypeDeclenchementServiceVantrel ADeclenchement) {
    if (ADeclenchement >= cNbDeclenchements)
        throw ERangeError(SErreurVerificationEtendue);
}

void VerifierPriorite(TypePrioriteServiceVantrel APriorite) {
    if (APriorite >= cNbPriorites)
        throw ERangeError(SErreurVerificationEtendue);
}

// Without a main loop, the main-loop services run with the idle ones.
TypeDeclenchementServiceVantrel Effectif(TypeDeclenchementServiceVantrel ADeclenchement) {
    return ADeclenchement == dsiBouclePrincApp && !Etat().BouclePrincipaleActive ? dsiIdle : ADeclenchement;
}

void CreerListes() {
    if (Etat().ListesCreees)
        return;
    Etat().ListesCreees = true;
    TClasseFinalisable::EnregistrerClasseFinalisable(&TServicesApplication::Finaliser, cfFinalisationPrecoce);
}

bool RetirerDe(TListeServices& AListe, IServiceVantrel* AService) {
    auto it = std::find_if(AListe.begin(), AListe.end(),
                           [&](const TRef<IServiceVantrel>& s) { return s.Get() == AService; });
    if (it == AListe.end())
        return false;
    AListe.erase(it);
    return true;
}

} // namespace

// ---------------------------------------------------------------------------------------------

bool TServiceVantrelNonReentrant::Entrer() {
    if (FNiveauEntree != 0)
        return false;
    FNiveauEntree = 1;
    return true;
}

// ---------------------------------------------------------------------------------------------
// TServicesApplication

bool TServicesApplication::Ajouter(IServiceVantrel* AServiceVantrel,
                                   TypeDeclenchementServiceVantrel ADeclenchement,
                                   TypePrioriteServiceVantrel APriorite, bool AActiverService) {
    VerifierDeclenchement(ADeclenchement);
    VerifierPriorite(APriorite);
    if (Etat().ArretEnCours[ADeclenchement])
        throw Exception(SArretApplicationEnCours);
    if (!AServiceVantrel)
        return false;
    // Held while it moves: it may be referenced only by the list it leaves.
    TRef<IServiceVantrel> service(AServiceVantrel);
    const TypeDeclenchementServiceVantrel declenchement = Effectif(ADeclenchement);
    CreerListes();
    const bool nouveau = !Enlever(AServiceVantrel);
    Etat().Listes[declenchement][APriorite].push_back(service);
    if (AActiverService)
        AServiceVantrel->SetActif(true);
    return nouveau;
}

bool TServicesApplication::Enlever(IServiceVantrel* AServiceVantrel) {
    if (!Etat().ListesCreees || !AServiceVantrel)
        return false;
    bool enleve = false;
    for (auto& listesDeclenchement : Etat().Listes)
        for (auto& liste : listesDeclenchement)
            if (RetirerDe(liste, AServiceVantrel)) {
                enleve = true;
                break;
            }
    return enleve;
}

bool TServicesApplication::Invoquer(TypeDeclenchementServiceVantrel ADeclenchement) {
    VerifierDeclenchement(ADeclenchement);
    const TypeDeclenchementServiceVantrel declenchement = Effectif(ADeclenchement);
    CreerListes();
    bool resultat = true;
    for (int priorite = 0; priorite < cNbPriorites; ++priorite) {
        // A snapshot: services may register or remove services, themselves included, meanwhile.
        const TListeServices instantane = Etat().Listes[declenchement][priorite];
        for (const TRef<IServiceVantrel>& service : instantane) {
            try {
                if (service->GetActif() && service->Entrer()) {
                    bool fait;
                    try {
                        fait = service->Traiter();
                    } catch (...) {
                        service->Sortir();
                        throw;
                    }
                    service->Sortir();
                    resultat = resultat && fait;
                }
            } catch (const std::exception&) {
                // Ignored: the service stays registered and is called again next pass.
            }
        }
    }
    return resultat;
}

void TServicesApplication::Arreter(TypeDeclenchementServiceVantrel ADeclenchement) {
    VerifierDeclenchement(ADeclenchement);
    Etat().ArretEnCours[ADeclenchement] = true;
    if (!Etat().ListesCreees)
        return;
    for (auto& liste : Etat().Listes[ADeclenchement]) {
        // Emptied first: deactivation may register or remove services.
        TListeServices services = std::move(liste);
        liste.clear();
        for (const TRef<IServiceVantrel>& service : services) {
            try {
                service->SetActif(false);
            } catch (const std::exception&) {
                // One failing service does not keep the others active.
            }
        }
    }
}

bool TServicesApplication::GetArretEnCours(TypeDeclenchementServiceVantrel ADeclenchement) {
    VerifierDeclenchement(ADeclenchement);
    return Etat().ArretEnCours[ADeclenchement];
}

bool TServicesApplication::BouclePrincipaleActive() {
    return Etat().BouclePrincipaleActive;
}

void TServicesApplication::SetBouclePrincipaleActive(bool AValeur) {
    Etat().BouclePrincipaleActive = AValeur;
}

void TServicesApplication::Finaliser() {
    if (!Etat().ListesCreees)
        return;
    // Taken out first: freeing a service may call back into the registry.
    std::vector<TListeServices> liberees;
    for (auto& listesDeclenchement : Etat().Listes)
        for (auto& liste : listesDeclenchement) {
            liberees.push_back(std::move(liste));
            liste.clear();
        }
    Etat().ListesCreees = false;
    liberees.clear();
}

// ---------------------------------------------------------------------------------------------

bool TConditionAttenteBouclePrincipale::EstAtteinte(bool, bool AVerificationDemandee) {
    if (!AVerificationDemandee)
        return false;
    return !TServicesApplication::Invoquer(dsiBouclePrincApp);
}

// ---------------------------------------------------------------------------------------------
// TAttenteApplicationConsole

TAttenteApplicationConsole::TAttenteApplicationConsole(bool ALiberationAutomatique)
    : TAttenteBloquante(ALiberationAutomatique) {
    TFileTravauxThreadPrincipal::InstallerCrochetReveil(this, [this] { Reveiller(); });
}

TAttenteApplicationConsole::~TAttenteApplicationConsole() {
    try {
        TServicesApplication::Arreter(dsiIdle);
    } catch (...) {
    }
    TFileTravauxThreadPrincipal::RetirerCrochetReveil(this);
}

void TAttenteApplicationConsole::EvaluerAttente(bool& AAttendre, bool& AVerifier) {
    const bool fait = TServicesApplication::Invoquer(dsiIdle);
    AVerifier = fait;
    // Work other threads queued for the main thread runs here too (there is no loop to run
    // it); when some ran, more may have come: look again before blocking.
    AAttendre = !TFileTravauxThreadPrincipal::ExecuterTravaux() && fait;
}

// ---------------------------------------------------------------------------------------------
// TAttenteApplicationVcl

namespace {

IApplicationBoucle* ApplicationRequise(IApplicationBoucle* AApplication) {
    if (!AApplication)
        throw Exception("Aucune boucle d'application pour l'attente du thread principal.");
    return AApplication;
}

} // namespace

TAttenteApplicationVcl::TAttenteApplicationVcl(IApplicationBoucle* AApplication, bool ALiberationAutomatique)
    : TImplementeAttente(ALiberationAutomatique), FApplication(ApplicationRequise(AApplication)) {
    // Its ticks do nothing: they only end the loop's block so that the wait looks again.
    FTimer = FApplication->CreerMinuterie([] {});
}

TAttenteApplicationVcl::~TAttenteApplicationVcl() = default;

void TAttenteApplicationVcl::Reveiller() {
    TFileTravauxThreadPrincipal::Reveiller();
}

void TAttenteApplicationVcl::DemanderAjustement() {
    if (TFileTravauxThreadPrincipal::EstThreadPrincipal()) {
        AjusterMinuterie();
        return;
    }
    // The timer belongs to the loop's thread.
    TRef<TAttenteApplicationVcl> moi(this);
    TFileTravauxThreadPrincipal::MettreEnFile([moi] { moi->AjusterMinuterie(); });
}

void TAttenteApplicationVcl::ActiverReveilSurInactiviteLongue() {
    if (FCompteurActivationsReveilSurInactiviteLongue.fetch_add(1, std::memory_order_relaxed) == 0)
        DemanderAjustement();
}

void TAttenteApplicationVcl::DesactiverReveilSurInactiviteLongue() {
    if (FCompteurActivationsReveilSurInactiviteLongue.fetch_sub(1, std::memory_order_relaxed) == 1)
        DemanderAjustement();
}

void TAttenteApplicationVcl::AjusterMinuterie() {
    int64_t intervalle;
    if (FApplication->Terminated())
        intervalle = 0;
    else if (FCompteurActivationsReveilSurInactiviteLongue.load(std::memory_order_relaxed) <= 0 ||
             (FDelaiMaxAvantVerif != 0 && FDelaiMaxAvantVerif <= DelaiReveilSurInactiviteLongue))
        intervalle = FDelaiMaxAvantVerif;
    else
        intervalle = DelaiReveilSurInactiviteLongue;
    intervalle = std::clamp<int64_t>(intervalle, 0, std::numeric_limits<uint32_t>::max());
    FTimer->DefinirIntervalle(static_cast<uint32_t>(intervalle));
}

void TAttenteApplicationVcl::Attendre(IConditionFinDAttente* ACondition, int64_t ADelaiMaxAvantVerif) {
    if (!ACondition)
        return;
    const int64_t ancienDelai = FDelaiMaxAvantVerif;
    if (ADelaiMaxAvantVerif != 0 && (FDelaiMaxAvantVerif == 0 || FDelaiMaxAvantVerif > ADelaiMaxAvantVerif))
        FDelaiMaxAvantVerif = ADelaiMaxAvantVerif;
    // On every exit: counter, period and timer restored.
    struct TRestauration {
        TAttenteApplicationVcl& Attente;
        int64_t AncienDelai;
        ~TRestauration() {
            --Attente.FCompteurAttentesEnCours;
            Attente.FDelaiMaxAvantVerif = AncienDelai;
            try {
                Attente.AjusterMinuterie();
            } catch (...) {
            }
        }
    };
    ++FCompteurAttentesEnCours;
    TRestauration restauration{*this, ancienDelai};
    AjusterMinuterie();
    while (!ACondition->EstAtteinte(FApplication->Terminated(), false))
        FApplication->HandleMessage(ACondition);
}

// ---------------------------------------------------------------------------------------------
// TThreadTraitementLong

TThreadTraitementLong::TThreadTraitementLong(std::string ANom, std::function<void()> ATravail,
                                             int64_t ADelaiMaxAttenteFin)
    : FNom(std::move(ANom)), FDelaiMaxAttenteFin(ADelaiMaxAttenteFin), FEtat(std::make_shared<TEtat>()) {
    FThread = std::thread([etat = FEtat, nom = FNom, travail = std::move(ATravail)]() mutable {
        plateforme::NommerThread(nom);
        std::exception_ptr exception;
        try {
            if (travail)
                travail();
        } catch (...) {
            exception = std::current_exception();
        }
        // What the job holds is released before its end is seen.
        try {
            travail = nullptr;
        } catch (...) {
        }
        {
            std::lock_guard verrou(etat->Mutex);
            etat->Exception = exception;
            etat->Termine = true;
        }
        etat->Condition.notify_all();
        TFileTravauxThreadPrincipal::Reveiller();
    });
}

TThreadTraitementLong::~TThreadTraitementLong() {
    if (!FThread.joinable())
        return;
    if (AttendreFin(FDelaiMaxAttenteFin)) {
        FThread.join();
        return;
    }
    // >>> The only trace of this unit: a secondary thread abandoned at the end of its service.
    TTraceSimple::FormatterEtTracer(
        "ServicesApplication",
        "Le thread secondaire « %s » ne s'est pas terminé en %d ms : il est abandonné.",
        {FNom, FDelaiMaxAttenteFin}, 1);
    FThread.detach();
}

bool TThreadTraitementLong::Termine() const {
    std::lock_guard verrou(FEtat->Mutex);
    return FEtat->Termine;
}

bool TThreadTraitementLong::AttendreFin(int64_t ADelaiMs) const {
    std::unique_lock verrou(FEtat->Mutex);
    if (ADelaiMs < 0) {
        FEtat->Condition.wait(verrou, [&] { return FEtat->Termine; });
        return true;
    }
    return FEtat->Condition.wait_for(verrou, std::chrono::milliseconds(ADelaiMs),
                                     [&] { return FEtat->Termine; });
}

std::exception_ptr TThreadTraitementLong::ExceptionFatale() const {
    std::lock_guard verrou(FEtat->Mutex);
    return FEtat->Exception;
}

// ---------------------------------------------------------------------------------------------
// TServiceTraitementLongBloquantThreadSecondaire

TServiceTraitementLongBloquantThreadSecondaire::~TServiceTraitementLongBloquantThreadSecondaire() = default;

void TServiceTraitementLongBloquantThreadSecondaire::SetActif(bool AActif) {
    if (!AActif)
        FThread.reset();
}

bool TServiceTraitementLongBloquantThreadSecondaire::Entrer() {
    if (FNiveauEntree != 0)
        return false;
    FNiveauEntree = 1;
    return true;
}

bool TServiceTraitementLongBloquantThreadSecondaire::Traiter() {
    if (!FThread || !FThread->Termine())
        return true;
    TServicesApplication::Enlever(this);
    FThread->AttendreFin(DelaiAttenteInfini); // already ended: returns at once
    try {
        TraiterResultat();
    } catch (...) {
        FThread.reset();
        throw;
    }
    FThread.reset();
    ApresTraitement();
    return true;
}

void TServiceTraitementLongBloquantThreadSecondaire::AjouterAuxServicesApplication() {
    TServicesApplication::Ajouter(this, dsiIdle, psiIndifferent, true);
}

} // namespace qv
