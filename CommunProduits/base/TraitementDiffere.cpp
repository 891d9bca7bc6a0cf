#include "CommunProduits/base/TraitementDiffere.h"

#include "CommunProduits/base/ApplicationBoucle.h"
#include "CommunProduits/base/Exceptions.h"
#include "CommunProduits/base/ServicesApplication.h"

namespace qv {

namespace {

constexpr uint32_t cIntervalleReveilMs = 500;

} // namespace

bool TTraitementDiffereMenu::Executer() {
    try {
        if (FElement->SurClic)
            FElement->SurClic(FEmetteur);
        return true;
    } catch (...) {
        return false;
    }
}

TTraitementDiffereNotifyEvent::TTraitementDiffereNotifyEvent(TSurClic ASurClic, IInterface* AEmetteur,
                                                             bool ALibererEmetteur)
    : FSurClic(std::move(ASurClic)), FEmetteur(AEmetteur) {
    if (ALibererEmetteur)
        FEmetteurDetenu = AEmetteur;
}

bool TTraitementDiffereNotifyEvent::Executer() {
    bool resultat = true;
    try {
        if (FSurClic)
            FSurClic(FEmetteur);
    } catch (...) {
        resultat = false;
    }
    if (FEmetteurDetenu) {
        FEmetteur = nullptr;
        FEmetteurDetenu = nullptr;
    }
    return resultat;
}

bool TTraitementDiffereCallback::Executer() {
    try {
        if (FMethode)
            FMethode();
        return true;
    } catch (...) {
        return false;
    }
}

// One loop service per list. The re-entry guard is the manager's, shared by both services, so a
// running item keeps both lists out of nested turns of the loop.
class TGestionTraitementDiffere::TService final : public TImplemente<TObjetInterfacable, IServiceVantrel> {
public:
    TService(TGestionTraitementDiffere* AGestion, bool ABouclePrincipale)
        : FGestion(AGestion), FBouclePrincipale(ABouclePrincipale) {}

    bool GetActif() override { return true; }
    void SetActif(bool) override {}
    bool Traiter() override { return FGestion ? FGestion->Passe(FBouclePrincipale) : true; }
    bool Entrer() override {
        if (!FGestion || FGestion->FReentrance != 0)
            return false;
        FGestion->FReentrance = 1;
        return true;
    }
    void Sortir() override {
        if (FGestion)
            --FGestion->FReentrance;
    }
    void Detacher() { FGestion = nullptr; }

private:
    TGestionTraitementDiffere* FGestion; // not counted: the manager owns the service
    bool FBouclePrincipale;
};

TGestionTraitementDiffere::TGestionTraitementDiffere(TDemandeQuitter ADemandeQuitter)
    : FDemandeQuitter(std::move(ADemandeQuitter)) {
    if (!FDemandeQuitter)
        FDemandeQuitter = [] {
            IApplicationBoucle* boucle = ApplicationBoucle();
            return boucle != nullptr && boucle->Terminated();
        };
    if (IApplicationBoucle* boucle = ApplicationBoucle())
        // The tick does nothing: it only wakes the loop, which then makes a new idle pass.
        FMinuterie = boucle->CreerMinuterie([] {});
    FServiceInactivite = Creer<TService>(this, false);
    FServiceBoucle = Creer<TService>(this, true);
    TServicesApplication::Ajouter(FServiceInactivite.Get(), dsiIdle, psiEnPremier, true);
    TServicesApplication::Ajouter(FServiceBoucle.Get(), dsiBouclePrincApp, psiEnPremier, true);
}

TGestionTraitementDiffere::~TGestionTraitementDiffere() {
    try {
        Arreter();
    } catch (...) {
        // A destructor must not throw; the services are detached below in every case.
    }
    for (auto* service : {&FServiceInactivite, &FServiceBoucle})
        if (*service)
            static_cast<TService*>(service->Get())->Detacher();
}

void TGestionTraitementDiffere::EnregistrerMenu(TElementMenu* AMenu) {
    try {
        for (TElementMenu* element : AMenu->Elements) {
            AjouterMenuItem(element);
            EnregistrerMenu(element);
        }
    } catch (const Exception&) {
        // A name taken ends this level only.
    }
}

void TGestionTraitementDiffere::AjouterMenu(TElementMenu* AMenu) {
    if (AMenu)
        EnregistrerMenu(AMenu);
}

void TGestionTraitementDiffere::AjouterMenuItem(TElementMenu* AElement) {
    if (!FMenus.emplace(AElement->Nom(), AElement).second)
        throw EListError("Doublons non autorisés");
}

bool TGestionTraitementDiffere::AjouterNotifyEvent(TSurClic ASurClic, IInterface* AEmetteur, bool ALibererEmetteur,
                                                   bool ABouclePrincipale) {
    return AjouterTraitement(
        Creer<TTraitementDiffereNotifyEvent>(std::move(ASurClic), AEmetteur, ALibererEmetteur).Get(),
        ABouclePrincipale);
}

bool TGestionTraitementDiffere::ExecuterMenuItem(const std::string& ANom, IInterface* AEmetteur, bool AImmediat,
                                                 bool ABouclePrincipale) {
    auto it = FMenus.find(ANom);
    if (it == FMenus.end() || !it->second->SurClic || !it->second->Actif)
        return false;
    TElementMenu* element = it->second;
    IInterface* emetteur = AEmetteur ? AEmetteur : static_cast<IInterface*>(element);
    if (!AImmediat)
        return AjouterTraitement(Creer<TTraitementDiffereMenu>(element, emetteur).Get(), ABouclePrincipale);
    try {
        element->SurClic(emetteur);
        return true;
    } catch (...) {
        return false;
    }
}

bool TGestionTraitementDiffere::AjouterTraitement(ITraitementDiffere* ATraitement, bool ABouclePrincipale) {
    (ABouclePrincipale ? FListeBoucle : FListeInactivite).emplace_back(ATraitement);
    ActiverMinuterie(true);
    return true;
}

bool TGestionTraitementDiffere::AjouterCallback(std::function<void()> AMethode, bool ABouclePrincipale) {
    return AjouterTraitement(Creer<TTraitementDiffereCallback>(std::move(AMethode)).Get(), ABouclePrincipale);
}

bool TGestionTraitementDiffere::TraitementsEnAttente() {
    return !FListeInactivite.empty() || !FListeBoucle.empty();
}

bool TGestionTraitementDiffere::TraitementEnAttente(const std::string& ANom) {
    for (const TListe* liste : {&FListeBoucle, &FListeInactivite})
        for (const auto& traitement : *liste)
            if (traitement->GetNom() == ANom)
                return true;
    return false;
}

void TGestionTraitementDiffere::Arreter() {
    for (auto* service : {&FServiceInactivite, &FServiceBoucle})
        if (*service) {
            TServicesApplication::Enlever(service->Get());
            static_cast<TService*>(service->Get())->Detacher();
            *service = nullptr;
        }
    // Released unrun; moved out first, since a release may post again.
    TListe inactivite = std::move(FListeInactivite);
    TListe boucle = std::move(FListeBoucle);
    FListeInactivite.clear();
    FListeBoucle.clear();
    inactivite.clear();
    boucle.clear();
    ActiverMinuterie(TraitementsEnAttente());
}

void TGestionTraitementDiffere::ActiverMinuterie(bool AActive) {
    FMinuterieActive = AActive;
    if (FMinuterie && FMinuterie->Intervalle() != (AActive ? cIntervalleReveilMs : 0))
        FMinuterie->DefinirIntervalle(AActive ? cIntervalleReveilMs : 0);
}

namespace {

void Retirer(std::deque<TRef<ITraitementDiffere>>& AListe, ITraitementDiffere* ATraitement) {
    for (auto it = AListe.begin(); it != AListe.end(); ++it)
        if (it->Get() == ATraitement) {
            AListe.erase(it);
            return;
        }
}

} // namespace

bool TGestionTraitementDiffere::Passe(bool ABouclePrincipale) {
    // Keeps the manager alive if an item lets its last reference go.
    TRef<IGestionTraitementDiffere> garde(this);
    TListe& liste = ABouclePrincipale ? FListeBoucle : FListeInactivite;
    struct TFinDePasse {
        TGestionTraitementDiffere* Gestion;
        ~TFinDePasse() { Gestion->ActiverMinuterie(Gestion->TraitementsEnAttente()); }
    } finDePasse{this};

    if (liste.empty())
        return true;
    const bool quitter = FDemandeQuitter();
    // A copy: items leave the list during the scan.
    const TListe copie = liste;
    TRef<ITraitementDiffere> choisi;
    for (const auto& traitement : copie) {
        uint8_t etat;
        try {
            etat = traitement->GetEtat(quitter);
        } catch (...) {
            Retirer(liste, traitement.Get());
            if (!traitement->GererException(false, std::current_exception()))
                throw;
            continue;
        }
        if (etat == etdExecuter) {
            choisi = traitement;
            break;
        }
        if (etat == etdAbandonner)
            Retirer(liste, traitement.Get());
    }
    if (!choisi)
        return true;

    Retirer(liste, choisi.Get());
    const bool reentrance = choisi->AutoriseReentrance();
    const int32_t sauvegarde = FReentrance;
    if (reentrance)
        FReentrance = 0;
    try {
        choisi->Executer();
    } catch (const EAbort&) {
    } catch (...) {
        try {
            choisi->GererException(true, std::current_exception());
        } catch (...) {
        }
    }
    if (reentrance)
        FReentrance = sauvegarde;
    return (ABouclePrincipale ? FListeBoucle : FListeInactivite).empty();
}

} // namespace qv
