#include "CommunProduits/data/NotificationsBaseXi.h"

#include "CommunProduits/base/JournalException.h"
#include "CommunProduits/data/BaseXi.h"

namespace qv {

namespace {

constexpr std::string_view CNomsOperations[] = {
    CEvenementNotifGenerique,    CEvenementAvantCreation,     CEvenementApresCreation,
    CEvenementAvantModification, CEvenementApresModification, CEvenementAvantSuppression,
    CEvenementApresSuppression,
};

void TracerExceptionAbonne(std::string_view AContexte) noexcept {
    try {
        throw;
    } catch (const std::exception& E) {
        JournaliserExceptionGlobale(E, AContexte);
    } catch (...) {
        JournaliserMessageGlobal(AContexte, "exception d'un abonné");
    }
}

} // namespace

std::string_view NomOperation(TypeOperation AOperation) noexcept {
    return AOperation < std::size(CNomsOperations) ? CNomsOperations[AOperation] : std::string_view();
}

// ---- TPublisherParametresBase ----

std::vector<std::string> TPublisherParametresBase::CheminParametreBase(std::string_view ANomClasseBloc,
                                                                       TypeOperation AOperation,
                                                                       std::string_view ANomParametre) {
    std::vector<std::string> chemin{CEvenementPARAMBASE, std::string(ANomClasseBloc)};
    if (AOperation != cNotifGenerique) {
        chemin.emplace_back(NomOperation(AOperation));
        if (!ANomParametre.empty())
            chemin.emplace_back(ANomParametre);
    }
    return chemin;
}

void TPublisherParametresBase::InhiberEvenementsBase() {
    TPublisherStd::InhiberEvenementsBase();
    ActivationEvenement({CEvenementPARAMBASE}, false);
}

void TPublisherParametresBase::DesinhiberEvenementsBase() {
    ActivationEvenement({CEvenementPARAMBASE}, true);
    TPublisherStd::DesinhiberEvenementsBase();
}

void TPublisherParametresBase::NotifierParametreBase(const TObjetInterfacable& ABloc,
                                                     TypeOperation AOperation, std::string_view ANomParametre,
                                                     void* AArgument) {
    const std::vector<std::string> chemin = CheminParametreBase(ABloc.NomClasse(), AOperation, ANomParametre);
    Notifier(TypeChemin(chemin), AArgument);
}

bool TPublisherParametresBase::GestionAbonnementParametreBase(bool AAbonner,
                                                              const TypeCallbackNotification& ACallback,
                                                              const TObjetInterfacable& ABloc,
                                                              std::string_view ANomParametre,
                                                              TypeOperation AOperation) {
    const std::vector<std::string> chemin = CheminParametreBase(ABloc.NomClasse(), AOperation, ANomParametre);
    return AAbonner ? Abonner(ACallback, TypeChemin(chemin)) : Desabonner(ACallback, TypeChemin(chemin));
}

// ---- TPublisherBaseXi ----

TPublisherBaseXi::TPublisherBaseXi(TBaseXi* ABase) : FBase(ABase) {}

TPublisherBaseXi::~TPublisherBaseXi() = default;

bool TPublisherBaseXi::AbonnerXi(const TypeCallbackNotificationXi& ACallback, TXiClientServeur_* ATable) {
    std::vector<TypeCallbackNotificationXi>& liste = FAbonnes[ATable];
    for (const TypeCallbackNotificationXi& c : liste)
        if (c == ACallback)
            return false;
    liste.push_back(ACallback);
    return true;
}

bool TPublisherBaseXi::DesabonnerXi(const TypeCallbackNotificationXi& ACallback, TXiClientServeur_* ATable) {
    auto it = FAbonnes.find(ATable);
    if (it == FAbonnes.end())
        return false;
    std::vector<TypeCallbackNotificationXi>& liste = it->second;
    for (auto c = liste.begin(); c != liste.end(); ++c)
        if (*c == ACallback) {
            liste.erase(c);
            if (liste.empty())
                FAbonnes.erase(it);
            return true;
        }
    return false;
}

void TPublisherBaseXi::NotifierXi(TXiClientServeur_* ATable, TypeOperation AOperation,
                                  std::span<const uint32_t> ANumeros,
                                  std::span<const void* const> AContenus) {
    if (FCompteurSuspension != 0 || FAbonnes.empty() || EvenementsSuspendus())
        return;
    const bool abonnesTable = ATable && FAbonnes.count(ATable) != 0;
    const bool abonnesTous = FAbonnes.count(nullptr) != 0;
    if (!abonnesTable && !abonnesTous)
        return;
    // Copies: a subscriber may change what the caller's arrays point into.
    TypeOperationXi propre;
    TypeOperationXi& op = FOperationPrise ? propre : FOperation;
    struct TRendre {
        TypeOperationXi& Op;
        bool& Prise;
        const bool Garde;
        ~TRendre() {
            if (Garde) {
                Op.Numeros.clear();
                Op.Contenus.clear();
                Prise = false;
            }
        }
    } rendre{op, FOperationPrise, &op == &FOperation};
    FOperationPrise = true;
    op.Operation = AOperation;
    op.Table = ATable;
    op.Numeros.assign(ANumeros.begin(), ANumeros.end());
    op.Contenus.assign(AContenus.begin(), AContenus.end());
    if (abonnesTable)
        NotifierListe(ATable, op);
    NotifierListe(nullptr, op);
}

void TPublisherBaseXi::NotifierListe(TXiClientServeur_* ACle, const TypeOperationXi& AOperation) {
    auto it = FAbonnes.find(ACle);
    if (it == FAbonnes.end())
        return;
    // Callbacks may (un)subscribe: the positions 0..n-1 of the list as it is when each one's turn
    // comes; the list is looked up again each time since it may have gone.
    const size_t n = it->second.size();
    for (size_t i = 0; i < n; ++i) {
        if (i > 0) {
            it = FAbonnes.find(ACle);
            if (it == FAbonnes.end())
                return;
        }
        if (i >= it->second.size())
            continue;
        const TypeCallbackNotificationXi c = it->second[i];
        try {
            c.Code(c.Objet, AOperation);
        } catch (const Exception& E) {
            JournaliserExceptionGlobale(E, "NotifierXi");
        }
    }
}

bool TPublisherBaseXi::EvenementsSuspendus() {
    return FBase && FBase->DrapeauBaseTrans();
}

void TPublisherBaseXi::InhiberEvenementsBase() {
    TPublisherParametresBase::InhiberEvenementsBase();
    // "XICS" is switched off once for the outermost suspension and on again at its end, so that
    // nested suspensions leave no deactivation behind.
    if (FCompteurSuspension++ == 0)
        ActivationEvenement({CEvenementXICS}, false);
}

void TPublisherBaseXi::DesinhiberEvenementsBase() {
    // A resumption without suspension must not leave the counter below 0 (silent for good).
    if (FCompteurSuspension > 0 && --FCompteurSuspension == 0)
        ActivationEvenement({CEvenementXICS}, true);
    TPublisherParametresBase::DesinhiberEvenementsBase();
}

void TPublisherBaseXi::NotifierParametreBase(const TObjetInterfacable& ABloc, TypeOperation AOperation,
                                             std::string_view ANomParametre, void* AArgument) {
    if (EvenementsSuspendus())
        return;
    try {
        TPublisherParametresBase::NotifierParametreBase(ABloc, AOperation, ANomParametre, AArgument);
    } catch (...) {
        TracerExceptionAbonne("NotifierParametreBase");
    }
}

} // namespace qv
