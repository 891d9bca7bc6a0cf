#include "CommunProduits/communication/AbonneurInterlocuteur.h"

#include <algorithm>

namespace qv {

namespace {

uint32_t RolesDe(IInterlocuteur* AInterlocuteur) {
    auto* i = dynamic_cast<TInterlocuteur*>(AInterlocuteur);
    return i ? i->GetRoles() : 0;
}

// The first peer among AInterlocuteur itself and those connected to it whose roles hold ARole.
TRef<TInterlocuteur> InterlocuteurDeRole(TInterlocuteur& AInterlocuteur, uint32_t ARole) {
    if ((AInterlocuteur.GetRoles() & ARole) == ARole && ARole != 0)
        return TRef<TInterlocuteur>(&AInterlocuteur);
    for (const TRef<TInterlocuteur>& p : AInterlocuteur.GetInterlocuteursConnectes())
        if ((p->GetRoles() & ARole) == ARole && ARole != 0)
            return p;
    return {};
}

} // namespace

// Of the peer's events, only connections and disconnections matter here.
class TAbonneurInterlocuteur::TAbonne : public TAbonneInterlocuteurVide {
public:
    explicit TAbonne(TAbonneurInterlocuteur& AAbonneur) : TAbonneInterlocuteurVide(true), FAbonneur(&AAbonneur) {}
    void SurConnexion(IInterlocuteur* AInterlocuteur) override {
        if (FAbonneur)
            FAbonneur->ChangementConnexion(true, AInterlocuteur);
    }
    void SurDeconnexion(IInterlocuteur* AInterlocuteur) override {
        if (FAbonneur)
            FAbonneur->ChangementConnexion(false, AInterlocuteur);
    }
    // The subscriber's owner, cleared when it detaches (not counted: it owns this listener).
    TAbonneurInterlocuteur* FAbonneur;
};

TAbonneurInterlocuteur::TAbonneurInterlocuteur(TInterlocuteur& AInterlocuteur, TRechercheInterlocuteurConnecte ARecherche)
    : TImplemente(true), FInterlocuteur(&AInterlocuteur), FRecherche(std::move(ARecherche)) {
    auto abonne = Creer<TAbonne>(*this);
    FAbonne = TRef<IAbonneInterlocuteur>(abonne.Get());
    FInterlocuteur->AjouterAbonne(FAbonne.Get(), false);
    if (!FRecherche) {
        TInterlocuteur* publie = FInterlocuteur.Get();
        FRecherche = [publie](uint32_t ARoleServeur, uint32_t ARoleRelais) -> TRef<IInterlocuteur> {
            TRef<TInterlocuteur> p = InterlocuteurDeRole(*publie, ARoleServeur);
            if (!p && ARoleRelais != 0)
                if (TRef<TInterlocuteur> relais = InterlocuteurDeRole(*publie, ARoleRelais))
                    if (relais.Get() != publie)
                        p = InterlocuteurDeRole(*relais, ARoleServeur);
            return TRef<IInterlocuteur>(static_cast<IInterlocuteur*>(p.Get()));
        };
    }
}

TAbonneurInterlocuteur::~TAbonneurInterlocuteur() {
    if (FInterlocuteur) {
        try {
            Detacher();
        } catch (...) {
            // A subscriber that raises while the owner goes must not stop its destruction.
        }
    }
    if (auto* a = dynamic_cast<TAbonne*>(FAbonne.Get()))
        a->FAbonneur = nullptr;
}

void TAbonneurInterlocuteur::Abonner(uint32_t ARoleServeur, uint32_t ARoleRelais, IAbonneNotifCS* AAbonne) {
    TRef<IAbonneNotifCS> abonne(AAbonne);
    auto it = std::find_if(FAbonnements.begin(), FAbonnements.end(),
                           [&](const TypeAbonnesParRole& r) { return r.RoleServeur == ARoleServeur; });
    if (it != FAbonnements.end())
        it->Abonnes.push_back(abonne);
    else
        FAbonnements.push_back({ARoleServeur, {abonne}});
    if (!FInterlocuteur || !FRecherche || !abonne)
        return;
    if (TRef<IInterlocuteur> connecte = FRecherche(ARoleServeur, ARoleRelais))
        abonne->SurChangementConnexion(true, connecte.Get());
}

void TAbonneurInterlocuteur::Desabonner(uint32_t ARoleServeur, IAbonneNotifCS* AAbonne) {
    auto it = std::find_if(FAbonnements.begin(), FAbonnements.end(),
                           [&](const TypeAbonnesParRole& r) { return r.RoleServeur == ARoleServeur; });
    if (it == FAbonnements.end())
        return;
    auto a = std::find_if(it->Abonnes.begin(), it->Abonnes.end(),
                          [&](const TRef<IAbonneNotifCS>& x) { return x.Get() == AAbonne; });
    if (a != it->Abonnes.end())
        it->Abonnes.erase(a);
}

void TAbonneurInterlocuteur::Detacher() {
    if (FInterlocuteur) {
        FInterlocuteur->RetirerAbonne(FAbonne.Get());
        FInterlocuteur = {};
    }
    // Taken out first: a subscriber told here may subscribe or unsubscribe again.
    std::vector<TypeAbonnesParRole> abonnements = std::move(FAbonnements);
    FAbonnements.clear();
    for (const TypeAbonnesParRole& r : abonnements)
        for (const TRef<IAbonneNotifCS>& a : r.Abonnes)
            a->SurChangementConnexion(false, nullptr);
}

void TAbonneurInterlocuteur::ChangementConnexion(bool AConnecte, IInterlocuteur* AInterlocuteur) {
    TRef<TAbonneurInterlocuteur> garde(this);
    const uint32_t roles = RolesDe(AInterlocuteur);
    // A copy: subscribers may change the subscriptions while they are told.
    std::vector<TypeAbonnesParRole> abonnements = FAbonnements;
    for (const TypeAbonnesParRole& r : abonnements)
        if ((r.RoleServeur & roles) == r.RoleServeur)
            for (const TRef<IAbonneNotifCS>& a : r.Abonnes)
                a->SurChangementConnexion(AConnecte, AInterlocuteur);
}

void TAbonneNotifCS::SurChangementConnexion(bool AConnecte, IInterlocuteur* AInterlocuteur) {
    if (AConnecte) {
        TraiterChangementConnexion(true, AInterlocuteur);
        FInterlocuteur = TRef<IInterlocuteur>(AInterlocuteur);
        return;
    }
    TRef<IInterlocuteur> interlocuteur = AInterlocuteur ? TRef<IInterlocuteur>(AInterlocuteur) : FInterlocuteur;
    if (!interlocuteur)
        return;
    TraiterChangementConnexion(false, interlocuteur.Get());
    FInterlocuteur = {};
}

} // namespace qv
