#pragma once
// Subscriptions by role: components that follow a remote peer holding a role (the data server,
// say) register here once; they are told when such a peer connects or disconnects, and at once on
// registration when one is already connected.
#include "CommunProduits/communication/Interlocuteurs.h"

#include <functional>

namespace qv {

struct IAbonneNotifCS : virtual IInterface {
    QV_INTERFACE("{9EBF77CE-566D-4DBE-A72A-B71C1D6E817A}");
    virtual void SurChangementConnexion(bool AConnecte, IInterlocuteur* AInterlocuteur) = 0;
};

struct IAbonneurInterlocuteur : virtual IInterface {
    QV_INTERFACE("{C924189C-4050-48A0-B7B9-8EBADDCF437F}");
    virtual void Abonner(uint32_t ARoleServeur, uint32_t ARoleRelais, IAbonneNotifCS* AAbonne) = 0;
    virtual void Desabonner(uint32_t ARoleServeur, IAbonneNotifCS* AAbonne) = 0;
    // Stops listening and tells every subscriber it is disconnected.
    virtual void Detacher() = 0;
};

// The connected peer holding ARoleServeur: the published one, failing it one connected to the
// published peer holding ARoleRelais. Null when none.
using TRechercheInterlocuteurConnecte =
    std::function<TRef<IInterlocuteur>(uint32_t ARoleServeur, uint32_t ARoleRelais)>;

struct TypeAbonnesParRole {
    uint32_t RoleServeur = 0;
    std::vector<TRef<IAbonneNotifCS>> Abonnes;
};

class TAbonneurInterlocuteur : public TImplemente<TObjetInterfacable, IAbonneurInterlocuteur> {
public:
    // Listens to AInterlocuteur's connections. ARecherche: null looks among the peers connected
    // to AInterlocuteur, then among those connected to the one holding ARoleRelais.
    explicit TAbonneurInterlocuteur(TInterlocuteur& AInterlocuteur, TRechercheInterlocuteurConnecte ARecherche = {});

    void Abonner(uint32_t ARoleServeur, uint32_t ARoleRelais, IAbonneNotifCS* AAbonne) override;
    void Desabonner(uint32_t ARoleServeur, IAbonneNotifCS* AAbonne) override;
    void Detacher() override;

    const std::vector<TypeAbonnesParRole>& GetAbonnements() const noexcept { return FAbonnements; }
    bool EstAttache() const noexcept { return static_cast<bool>(FInterlocuteur); }

protected:
    ~TAbonneurInterlocuteur() override;

private:
    class TAbonne;
    void ChangementConnexion(bool AConnecte, IInterlocuteur* AInterlocuteur);

    TRef<TInterlocuteur> FInterlocuteur;
    TRef<IAbonneInterlocuteur> FAbonne;
    std::vector<TypeAbonnesParRole> FAbonnements;
    TRechercheInterlocuteurConnecte FRecherche;
};

// Base of the subscribers: remembers the last connected peer so that a disconnection told without
// a peer is still handled for it.
class TAbonneNotifCS : public TImplemente<TObjetInterfacable, IAbonneNotifCS> {
public:
    using TImplemente::TImplemente;
    void SurChangementConnexion(bool AConnecte, IInterlocuteur* AInterlocuteur) override;
    IInterlocuteur* GetInterlocuteur() const noexcept { return FInterlocuteur.Get(); }

protected:
    ~TAbonneNotifCS() override = default;
    virtual void TraiterChangementConnexion(bool AConnecte, IInterlocuteur* AInterlocuteur) = 0;

private:
    TRef<IInterlocuteur> FInterlocuteur;
};

} // namespace qv
