#pragma once
// Several annex-data managers as one: each writes its data after the previous one's and reads back
// exactly what it wrote; their transactions begin in order and end in reverse order.
#include "CommunProduits/data/Interlocuteur.h"

#include <vector>

namespace qv {

class TGestionDonneesAnnexesComposee : public TImplemente<TObjetSerialisable, IGestionDonneesAnnexes> {
    QV_CLASSE_SERIALISABLE(TGestionDonneesAnnexesComposee, TObjetSerialisable)
    explicit TGestionDonneesAnnexesComposee(bool ALiberationAutomatique = true) noexcept
        : TImplemente(ALiberationAutomatique) {}
    explicit TGestionDonneesAnnexesComposee(std::vector<TRef<IGestionDonneesAnnexes>> AGestions)
        : TImplemente(true), FGestions(std::move(AGestions)) {}

    const std::vector<TRef<IGestionDonneesAnnexes>>& GetGestions() const noexcept { return FGestions; }
    void EcrireDonneesAnnexes(IFormatter& AFormateur, uint32_t AAutorisations) override;
    TRef<ITransactionBackendServices> CreerTransaction(IFormatter& AFormateur, uint32_t AAutorisations) override;
    // The count, then each component with its class.
    void SerialiserTout(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) override;
    void DeserialiserTout(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) override;

private:
    std::vector<TRef<IGestionDonneesAnnexes>> FGestions;
};

class TTransactionBackendServicesComposee : public TImplemente<TObjetInterfacable, ITransactionBackendServices> {
public:
    explicit TTransactionBackendServicesComposee(std::vector<TRef<ITransactionBackendServices>> ATransactions)
        : TImplemente(true), FTransactions(std::move(ATransactions)) {}
    // A component that fails to begin ends the ones begun before it (False, reverse order).
    void Debuter(IJournalInvocationsServices* AJournal) override;
    void Terminer(bool ASucces) override;

private:
    std::vector<TRef<ITransactionBackendServices>> FTransactions;
};

// The assigned ones in order: none gives null, one gives itself, several a composite.
TRef<IGestionDonneesAnnexes> ComposerGestionsDonneesAnnexes(const std::vector<TRef<IGestionDonneesAnnexes>>& AGestions);
TRef<ITransactionBackendServices>
ComposerTransactionsBackend(const std::vector<TRef<ITransactionBackendServices>>& ATransactions);

void DeclarerClassesDonneesAnnexes();

} // namespace qv
