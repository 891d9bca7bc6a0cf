#include "CommunProduits/communication/DonneesAnnexes.h"

#include "CommunProduits/base/Flux.h"

namespace qv {

namespace {
template <class I> TRef<I> Composer(const std::vector<TRef<I>>& AElements, auto ACreer) {
    std::vector<TRef<I>> presents;
    for (const auto& e : AElements)
        if (e)
            presents.push_back(e);
    if (presents.empty())
        return {};
    if (presents.size() == 1)
        return presents[0];
    return ACreer(std::move(presents));
}
} // namespace

TRef<IGestionDonneesAnnexes> ComposerGestionsDonneesAnnexes(const std::vector<TRef<IGestionDonneesAnnexes>>& AGestions) {
    return Composer(AGestions, [](std::vector<TRef<IGestionDonneesAnnexes>> APresents) {
        return TRef<IGestionDonneesAnnexes>(Creer<TGestionDonneesAnnexesComposee>(std::move(APresents)).Get());
    });
}

TRef<ITransactionBackendServices>
ComposerTransactionsBackend(const std::vector<TRef<ITransactionBackendServices>>& ATransactions) {
    return Composer(ATransactions, [](std::vector<TRef<ITransactionBackendServices>> APresents) {
        return TRef<ITransactionBackendServices>(
            Creer<TTransactionBackendServicesComposee>(std::move(APresents)).Get());
    });
}

void TGestionDonneesAnnexesComposee::EcrireDonneesAnnexes(IFormatter& AFormateur, uint32_t AAutorisations) {
    for (auto& g : FGestions)
        g->EcrireDonneesAnnexes(AFormateur, AAutorisations);
}

TRef<ITransactionBackendServices> TGestionDonneesAnnexesComposee::CreerTransaction(IFormatter& AFormateur,
                                                                                   uint32_t AAutorisations) {
    std::vector<TRef<ITransactionBackendServices>> transactions;
    for (auto& g : FGestions)
        transactions.push_back(g->CreerTransaction(AFormateur, AAutorisations));
    return ComposerTransactionsBackend(transactions);
}

void TGestionDonneesAnnexesComposee::SerialiserTout(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) {
    TObjetSerialisable::SerialiserTout(AFormateur, AFormat);
    AFormateur.EcrireInteger(static_cast<int32_t>(FGestions.size()));
    for (auto& g : FGestions)
        AFormateur.EcrireObjet(static_cast<IInterface*>(g.Get()), AFormat);
}

void TGestionDonneesAnnexesComposee::DeserialiserTout(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) {
    TObjetSerialisable::DeserialiserTout(AFormateur, AFormat);
    int32_t n = AFormateur.LireInteger();
    // Each component takes at least its class name's length: the count cannot exceed the bytes.
    if (n < 0 || n > AFormateur.GetFlux().OctetsRestants() / 4)
        throw EReadError(SErreurLectureFlux);
    FGestions.clear();
    for (int32_t k = 0; k < n; ++k)
        FGestions.push_back(LireObjet<IGestionDonneesAnnexes>(AFormateur, AFormat));
}

void TTransactionBackendServicesComposee::Debuter(IJournalInvocationsServices* AJournal) {
    for (size_t k = 0; k < FTransactions.size(); ++k) {
        try {
            FTransactions[k]->Debuter(AJournal);
        } catch (...) {
            for (size_t j = k; j-- > 0;)
                FTransactions[j]->Terminer(false);
            throw;
        }
    }
}

void TTransactionBackendServicesComposee::Terminer(bool ASucces) {
    for (size_t k = FTransactions.size(); k-- > 0;)
        FTransactions[k]->Terminer(ASucces);
}

void DeclarerClassesDonneesAnnexes() {
    TGestionDonneesAnnexesComposee::DeclarerMetaInfoClasse();
}

} // namespace qv
