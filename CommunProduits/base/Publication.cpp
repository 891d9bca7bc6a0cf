#include "CommunProduits/base/Publication.h"

#include "CommunProduits/base/Exceptions.h"

#include <algorithm>
#include <utility>

namespace qv {

// ---- TNoeudEvenement ----

TNoeudEvenement::TNoeudEvenement(std::string AContenu, TNoeudEvenement* AParent)
    : FContenu(std::move(AContenu)), FParent(AParent), FNiveau(AParent ? AParent->FNiveau + 1 : 0),
      FHashContenu(CalculerHash(FContenu)) {}

int32_t TNoeudEvenement::CalculerHash(std::string_view AContenu) noexcept {
    // Unsigned arithmetic: long elements wrap instead of overflowing.
    const size_t n = AContenu.size();
    uint32_t h = static_cast<uint32_t>(n) << 24;
    if (n >= 1)
        h += static_cast<uint8_t>(AContenu[n - 1]);
    if (n >= 2)
        h += 256u * static_cast<uint8_t>(AContenu[n - 2]);
    if (n >= 3)
        h += 65536u * static_cast<uint8_t>(AContenu[n - 3]);
    return static_cast<int32_t>(h);
}

TNoeudEvenement* TNoeudEvenement::ChercherSuffixe(std::string_view AContenu, int32_t AHash) const noexcept {
    for (const auto& s : FSuffixes)
        if (s->FHashContenu == AHash && s->FContenu == AContenu)
            return s.get();
    return nullptr;
}

bool TNoeudEvenement::EstInutile() const noexcept {
    return FNbDesactivations == 0 && FCallbacks.empty() && FCallbacksUneFois.empty() && FSuffixes.empty();
}

// ---- TPublisher ----

namespace {

void VerifierCallback(const TypeCallbackNotification& ACallback) {
    if (!ACallback.Code)
        throw EArgumentException("Argument non valide");
}

bool AjouterSansDoublon(std::vector<TypeCallbackNotification>& AListe,
                        const TypeCallbackNotification& ACallback) {
    if (std::find(AListe.begin(), AListe.end(), ACallback) != AListe.end())
        return false;
    AListe.push_back(ACallback);
    return true;
}

} // namespace

TPublisher::TPublisher() : FRacine(std::make_unique<TNoeudEvenement>(std::string(), nullptr)) {}

TPublisher::~TPublisher() = default;

TNoeudEvenement* TPublisher::Chercher(TypeChemin AEvenement, bool AArretSurDesactive) const noexcept {
    TNoeudEvenement* n = FRacine.get();
    for (;;) {
        if (AArretSurDesactive && n->FNbDesactivations != 0)
            return nullptr;
        if (static_cast<size_t>(n->FNiveau) >= AEvenement.size())
            return n;
        const std::string& element = AEvenement[static_cast<size_t>(n->FNiveau)];
        TNoeudEvenement* suivant = n->ChercherSuffixe(element, TNoeudEvenement::CalculerHash(element));
        if (!suivant)
            return n;
        n = suivant;
    }
}

TNoeudEvenement& TPublisher::ChercherOuCreer(TypeChemin AEvenement) {
    TNoeudEvenement* n = FRacine.get();
    for (const std::string& element : AEvenement) {
        TNoeudEvenement* suivant = n->ChercherSuffixe(element, TNoeudEvenement::CalculerHash(element));
        if (!suivant) {
            n->FSuffixes.push_back(std::make_unique<TNoeudEvenement>(element, n));
            suivant = n->FSuffixes.back().get();
        }
        n = suivant;
    }
    return *n;
}

void TPublisher::Elaguer(TNoeudEvenement* ANoeud) {
    if (FNotificationsEnCours > 0) {
        FElagageDiffere = true;
        return;
    }
    while (ANoeud->FParent && ANoeud->EstInutile()) {
        TNoeudEvenement* parent = ANoeud->FParent;
        auto& freres = parent->FSuffixes;
        freres.erase(
            std::find_if(freres.begin(), freres.end(), [&](const auto& s) { return s.get() == ANoeud; }));
        ANoeud = parent;
    }
}

void TPublisher::ElaguerSousArbre(TNoeudEvenement& ANoeud) {
    for (auto& s : ANoeud.FSuffixes)
        ElaguerSousArbre(*s);
    std::erase_if(ANoeud.FSuffixes, [](const auto& s) { return s->EstInutile(); });
}

bool TPublisher::Abonner(const TypeCallbackNotification& ACallback, TypeChemin AEvenement) {
    VerifierCallback(ACallback);
    return AjouterSansDoublon(ChercherOuCreer(AEvenement).FCallbacks, ACallback);
}

bool TPublisher::AbonnerATout(const TypeCallbackNotification& ACallback) {
    return Abonner(ACallback, TypeChemin());
}

bool TPublisher::AbonnerUneFois(const TypeCallbackNotification& ACallback, TypeChemin AEvenement) {
    VerifierCallback(ACallback);
    return AjouterSansDoublon(ChercherOuCreer(AEvenement).FCallbacksUneFois, ACallback);
}

bool TPublisher::Desabonner(const TypeCallbackNotification& ACallback, TypeChemin AEvenement) {
    TNoeudEvenement* n = Chercher(AEvenement, false);
    const size_t retires = std::erase(n->FCallbacks, ACallback) + std::erase(n->FCallbacksUneFois, ACallback);
    Elaguer(n);
    return retires > 0;
}

void TPublisher::ActivationEvenement(TypeChemin AEvenement, bool AVal) {
    TNoeudEvenement& n = ChercherOuCreer(AEvenement);
    if (!AVal)
        ++n.FNbDesactivations;
    else if (n.FNbDesactivations > 0)
        --n.FNbDesactivations;
    Elaguer(&n);
}

void TPublisher::Notifier(TypeChemin AEvenement, void* AArg) {
    TNoeudEvenement* noeud = Chercher(AEvenement, true);
    if (!noeud)
        return;
    // Every list is copied before the first call: what the callbacks change counts from the next
    // notification. The one-shots are taken out at once, so that one may subscribe again from its call.
    struct TEtape {
        TNoeudEvenement* Noeud;
        std::vector<TypeCallbackNotification> Permanents;
        std::vector<TypeCallbackNotification> UneFois;
    };
    std::vector<TEtape> etapes;
    etapes.reserve(8);
    for (TNoeudEvenement* n = noeud; n; n = n->FParent)
        etapes.push_back({n, n->FCallbacks, std::exchange(n->FCallbacksUneFois, {})});

    struct TFinNotification {
        TPublisher& Hub;
        ~TFinNotification() {
            if (--Hub.FNotificationsEnCours == 0 && Hub.FElagageDiffere) {
                Hub.FElagageDiffere = false;
                ElaguerSousArbre(*Hub.FRacine);
            }
        }
    };
    ++FNotificationsEnCours;
    TFinNotification fin{*this};

    for (TEtape& e : etapes) {
        const TypeChemin suite = AEvenement.subspan(static_cast<size_t>(e.Noeud->FNiveau));
        for (const TypeCallbackNotification& c : e.Permanents)
            c.Code(c.Objet, *this, suite, AArg);
        for (const TypeCallbackNotification& c : e.UneFois)
            c.Code(c.Objet, *this, suite, AArg);
    }
}

// ---- TPublisherStd ----

void TPublisherStd::InhiberEvenementsBase() {
    ActivationEvenement({CEvenementAPI}, false);
}

void TPublisherStd::DesinhiberEvenementsBase() {
    ActivationEvenement({CEvenementAPI}, true);
}

} // namespace qv
