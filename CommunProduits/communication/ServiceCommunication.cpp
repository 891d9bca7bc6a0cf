#include "CommunProduits/communication/ServiceCommunication.h"

#include <atomic>
#include <chrono>

namespace qv {

namespace {

std::atomic<bool> GArretEnCours{false};

// Waits for the end of an activation or a deactivation and collects the error texts meanwhile.
class TConditionActivation : public TImplemente<TObjetInterfacable, IAbonneCommunication> {
public:
    explicit TConditionActivation(bool AActivation) : FActivation(AActivation) {}
    bool Satisfaite = false;
    std::vector<std::string> Erreurs;

    void TraiterActivation() override {
        if (FActivation)
            Satisfaite = true;
    }
    void TraiterDesactivation() override {
        if (Satisfaite)
            return;
        if (FActivation && Erreurs.empty())
            Erreurs.push_back(SEchecOuvertureCanal);
        Satisfaite = true;
    }
    void TraiterErreur(TCanalCommunication, const std::string& AMessage, TypeGraviteErreurCommunication) override {
        if (FActivation && !Satisfaite)
            Erreurs.push_back(AMessage);
    }
    void TraiterOuvertureCanal(TCanalCommunication, const std::string&) override {}
    void TraiterFermetureCanal(TCanalCommunication) override {}
    void TraiterEnvoiDonnees(TCanalCommunication, int32_t) override {}
    void TraiterReceptionDonnees(TCanalCommunication, std::vector<uint8_t>&) override {}
    void TraiterTrace(const std::string&) override {}

private:
    bool FActivation;
};

std::string Joindre(const std::vector<std::string>& ATextes) {
    std::string r;
    for (const std::string& t : ATextes)
        r += (r.empty() ? "" : "\r\n") + t;
    return r;
}

} // namespace

// The communication thread's subscriber: every event becomes an action on the service's stack.
class TServiceCommunication::TProxyAbonne : public TImplemente<TObjetInterfacable, IAbonneCommunication> {
public:
    explicit TProxyAbonne(TServiceCommunication& AService) : FService(AService) {}
    void TraiterActivation() override {
        FService.EmpilerAction([](IAbonneCommunication& A) { A.TraiterActivation(); });
    }
    void TraiterDesactivation() override {
        FService.EmpilerAction([](IAbonneCommunication& A) { A.TraiterDesactivation(); });
    }
    void TraiterOuvertureCanal(TCanalCommunication ACanal, const std::string& ANom) override {
        FService.EmpilerAction([ACanal, ANom](IAbonneCommunication& A) { A.TraiterOuvertureCanal(ACanal, ANom); });
    }
    void TraiterFermetureCanal(TCanalCommunication ACanal) override {
        FService.EmpilerAction([ACanal](IAbonneCommunication& A) { A.TraiterFermetureCanal(ACanal); });
    }
    void TraiterEnvoiDonnees(TCanalCommunication ACanal, int32_t AId) override {
        FService.EmpilerAction([ACanal, AId](IAbonneCommunication& A) { A.TraiterEnvoiDonnees(ACanal, AId); });
    }
    void TraiterReceptionDonnees(TCanalCommunication ACanal, std::vector<uint8_t>& ADonnees) override {
        auto donnees = std::make_shared<std::vector<uint8_t>>(std::move(ADonnees));
        ADonnees.clear();
        FService.EmpilerAction(
            [ACanal, donnees](IAbonneCommunication& A) { A.TraiterReceptionDonnees(ACanal, *donnees); });
    }
    void TraiterErreur(TCanalCommunication ACanal, const std::string& AMessage,
                       TypeGraviteErreurCommunication AGravite) override {
        FService.EmpilerAction(
            [ACanal, AMessage, AGravite](IAbonneCommunication& A) { A.TraiterErreur(ACanal, AMessage, AGravite); });
    }
    void TraiterTrace(const std::string& ATrace) override {
        FService.EmpilerAction([ATrace](IAbonneCommunication& A) { A.TraiterTrace(ATrace); });
    }

private:
    TServiceCommunication& FService;
};

// The service's own handlers of the events, on the service thread.
class TServiceCommunication::TDelegue : public TImplemente<TObjetInterfacable, IAbonneCommunication> {
public:
    explicit TDelegue(TServiceCommunication& AService) : S(AService) {}
    void TraiterActivation() override { S.SurActivation(); }
    void TraiterDesactivation() override { S.TerminerArret(); }
    void TraiterOuvertureCanal(TCanalCommunication ACanal, const std::string& ANom) override {
        S.FAbonnes->PourChacun([&](IAbonneCommunication& A) { A.TraiterOuvertureCanal(ACanal, ANom); });
    }
    void TraiterFermetureCanal(TCanalCommunication ACanal) override {
        S.FAbonnes->PourChacun([&](IAbonneCommunication& A) { A.TraiterFermetureCanal(ACanal); });
    }
    void TraiterEnvoiDonnees(TCanalCommunication ACanal, int32_t AId) override {
        S.FAbonnes->PourChacun([&](IAbonneCommunication& A) { A.TraiterEnvoiDonnees(ACanal, AId); });
    }
    void TraiterReceptionDonnees(TCanalCommunication ACanal, std::vector<uint8_t>& ADonnees) override {
        S.FAbonnes->PourChacun([&](IAbonneCommunication& A) {
            if (!ADonnees.empty())
                A.TraiterReceptionDonnees(ACanal, ADonnees);
        });
    }
    void TraiterErreur(TCanalCommunication ACanal, const std::string& AMessage,
                       TypeGraviteErreurCommunication AGravite) override {
        S.FAbonnes->PourChacun([&](IAbonneCommunication& A) { A.TraiterErreur(ACanal, AMessage, AGravite); });
    }
    void TraiterTrace(const std::string& ATrace) override {
        S.FAbonnes->PourChacun([&](IAbonneCommunication& A) { A.TraiterTrace(ATrace); });
    }

private:
    TServiceCommunication& S;
};

void TServiceCommunication::DefinirArretEnCours(bool AArret) noexcept {
    GArretEnCours = AArret;
}

TServiceCommunication::TServiceCommunication(bool ASurveillerInactivite)
    : FSurveillerInactivite(ASurveillerInactivite), FDelegue(Creer<TDelegue>(*this).Get()) {}

TServiceCommunication::~TServiceCommunication() = default;

void TServiceCommunication::Desactiver() noexcept {
    try {
        DefinirActivation(false);
    } catch (...) {
    }
}

TRef<IAbonneCommunication> TServiceCommunication::CreerProxyAbonne() {
    return TRef<IAbonneCommunication>(Creer<TProxyAbonne>(*this).Get());
}

void TServiceCommunication::DefinirReveil(std::function<void()> AReveil) {
    std::lock_guard v(FSectionCritique);
    FReveilExterne = std::move(AReveil);
}

void TServiceCommunication::Demarrer() {
    if (GArretEnCours || TServicesApplication::GetArretEnCours(dsiIdle))
        throw Exception(SArretApplicationEnCours);
}

void TServiceCommunication::DemanderExecutionDemandesDifferees(TypeOptionExecutionDemandeDiffereeService AOption) {
    std::function<void()> reveil;
    {
        std::lock_guard v(FSectionCritique);
        (AOption == oedExecuterAvantTraitements ? FExecutionAvantDemandee : FExecutionApresDemandee) = true;
        reveil = FReveilExterne;
    }
    FReveil.notify_all();
    if (reveil)
        reveil();
}

int32_t TServiceCommunication::NouvelIdEchange() {
    if (FCompteurIdEchange >= 2147483647u)
        FCompteurIdEchange = 0;
    return int32_t(++FCompteurIdEchange);
}

void TServiceCommunication::EmpilerAction(TAction AAction) {
    bool etaitVide;
    std::function<void()> reveil;
    {
        std::lock_guard v(FSectionCritique);
        etaitVide = FPileActionsExterne.empty();
        FPileActionsExterne.push_back(std::move(AAction));
        FActionEmpilee = true;
        if (etaitVide)
            reveil = FReveilExterne;
    }
    // Woken after the lock is released: the consumer drains the whole stack.
    if (etaitVide)
        FReveil.notify_all();
    if (reveil)
        reveil();
}

bool TServiceCommunication::ActionEmpilee() {
    std::lock_guard v(FSectionCritique);
    return FActionEmpilee;
}

bool TServiceCommunication::ATravail() {
    std::lock_guard v(FSectionCritique);
    return FExecutionAvantDemandee || FExecutionApresDemandee || !FPileActionsInterne.empty() || FActionEmpilee;
}

void TServiceCommunication::Pomper(int32_t AAttenteMs) {
    {
        std::unique_lock v(FSectionCritique);
        FReveil.wait_for(v, std::chrono::milliseconds(AAttenteMs), [this] {
            return FActionEmpilee || FExecutionAvantDemandee || FExecutionApresDemandee;
        });
    }
    Executer();
}

bool TServiceCommunication::Executer() {
    bool avant, apres;
    {
        std::lock_guard v(FSectionCritique);
        avant = std::exchange(FExecutionAvantDemandee, false);
    }
    if (avant)
        FAbonnesDemandesDifferees->PourChacun(
            [](IAbonneServiceAvecDemandesDifferees& A) { A.ExecuterDemandesDifferees(oedExecuterAvantTraitements); });
    TraiterActions();
    {
        std::lock_guard v(FSectionCritique);
        apres = std::exchange(FExecutionApresDemandee, false);
    }
    if (apres)
        FAbonnesDemandesDifferees->PourChacun(
            [](IAbonneServiceAvecDemandesDifferees& A) { A.ExecuterDemandesDifferees(oedExecuterApresTraitements); });
    if (FSurveillerInactivite && FActive)
        FAbonnesDemandesDifferees->PourChacun([](IAbonneServiceAvecDemandesDifferees& A) { A.VerifierInactivite(); });
    return !ATravail();
}

void TServiceCommunication::TraiterActions() {
    {
        std::lock_guard v(FSectionCritique);
        for (TAction& a : FPileActionsExterne)
            FPileActionsInterne.push_back(std::move(a));
        FPileActionsExterne.clear();
        FActionEmpilee = false;
    }
    while (!FPileActionsInterne.empty()) {
        TAction action = std::move(FPileActionsInterne.front());
        FPileActionsInterne.erase(FPileActionsInterne.begin());
        action(*FDelegue);
    }
}

void TServiceCommunication::SurActivation() {
    FActive = true;
    FAbonnes->PourChacun([](IAbonneCommunication& A) { A.TraiterActivation(); });
}

void TServiceCommunication::TerminerArret() {
    if (FActive) {
        FActive = false;
        FAbonnes->PourChacun([](IAbonneCommunication& A) { A.TraiterDesactivation(); });
    }
}

void TServiceCommunication::DefinirActivation(bool AActiver) {
    if (AActiver ? FActive : (!FActive && !ArretEnCours()))
        return;
    auto condition = Creer<TConditionActivation>(AActiver);
    FAbonnes->Abonner(condition.Get());
    struct TDesabonnement {
        TListeAbonnes<IAbonneCommunication>& L;
        IAbonneCommunication* C;
        ~TDesabonnement() { L.Desabonner(C); }
    } desabonnement{*FAbonnes, condition.Get()};
    if (AActiver) {
        Demarrer();
        while (!condition->Satisfaite) {
            if (GArretEnCours || TServicesApplication::GetArretEnCours(dsiIdle)) {
                condition->Erreurs.push_back(SArretApplicationEnCours);
                break;
            }
            Pomper(1000);
        }
        if (!condition->Erreurs.empty())
            throw Exception(Joindre(condition->Erreurs));
        return;
    }
    Arreter(false);
    const auto echeance = std::chrono::steady_clock::now() + std::chrono::milliseconds(3000);
    while (!condition->Satisfaite && (FActive || ArretEnCours()) && std::chrono::steady_clock::now() < echeance)
        Pomper(100);
    if (!condition->Satisfaite && (FActive || ArretEnCours())) {
        Arreter(true);
        while (!condition->Satisfaite && (FActive || ArretEnCours()))
            Pomper(1000);
    }
}

// --- Over an attach point ------------------------------------------------------------------------

TServiceCommPointDAttache::TServiceCommPointDAttache(IPointDAttacheCanauxCommunication* APointDAttache,
                                                     bool AEncapsuler)
    : TServiceCommunication(APointDAttache->SurveillerInactivite()), FPointDAttache(APointDAttache),
      FEncapsuler(AEncapsuler) {}

TServiceCommPointDAttache::~TServiceCommPointDAttache() {
    Desactiver();
    if (FThread) {
        FThread->DemanderArret(true);
        FThread->Attendre();
        FThread.reset();
    }
}

void TServiceCommPointDAttache::Demarrer() {
    TServiceCommunication::Demarrer();
    if (FThread)
        return;
    FThread = std::make_unique<TThreadCommunication>(FPointDAttache.Get(), CreerProxyAbonne().Get(), FEncapsuler);
    FThread->Demarrer();
}

void TServiceCommPointDAttache::Arreter(bool AForcerFermeture) {
    if (FThread)
        FThread->DemanderArret(AForcerFermeture);
}

void TServiceCommPointDAttache::EnvoyerDonnees(TCanalCommunication ACanal, std::vector<uint8_t>& ADonnees,
                                               int32_t AIdEchange) {
    if (FThread)
        FThread->DemanderEnvoiDonnees(ACanal, std::move(ADonnees), AIdEchange);
    ADonnees.clear();
}

void TServiceCommPointDAttache::FermerCanal(TCanalCommunication ACanal, const std::string& ARaison,
                                            TypeGraviteErreurCommunication AGravite) {
    if (FThread)
        FThread->DemanderFermetureCanal(ACanal, ARaison, AGravite);
}

void TServiceCommPointDAttache::TraiterActions() {
    TServiceCommunication::TraiterActions();
    if (FThread && FThread->Termine() && !ActionEmpilee())
        TerminerArret();
}

void TServiceCommPointDAttache::TerminerArret() {
    bool fin = false;
    if (FThread) {
        std::unique_ptr<TThreadCommunication> thread = std::move(FThread);
        if (std::exception_ptr e = thread->Attendre()) {
            try {
                std::rethrow_exception(e);
            } catch (const std::exception& x) {
                const std::string message = x.what();
                FAbonnes->PourChacun(
                    [&](IAbonneCommunication& A) { A.TraiterErreur(cCanalInvalide, message, gecPonctuelle); });
            }
        }
        thread.reset();
        fin = true;
    }
    if (fin && !EstActive())
        // A thread that ended before activating still tells its end.
        FAbonnes->PourChacun([](IAbonneCommunication& A) { A.TraiterDesactivation(); });
    TServiceCommunication::TerminerArret();
}

} // namespace qv
