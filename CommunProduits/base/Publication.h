#pragma once
// In-process event hub. Events are named by paths of strings (a table key, then the operation...); a
// subscriber registers a method on a path and is called for every event whose path starts with it,
// most specific subscribers first, with the rest of the event's path:
//
//   class TVue {
//   public:
//       void Changement(TPublisher& AEmetteur, std::span<const std::string> ASuite, void* AArg);
//   };
//   hub.Abonner(CallbackMethode<&TVue::Changement>(&vue), {"T1"});
//   hub.Notifier({"T1", CEvenementApresCreation});   // vue gets {"ApresCreation"}
//
// Parts of the event tree can be switched off; switching off nests. One thread at a time; callbacks
// run synchronously in the notifying thread.
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace qv {

// Standard event keys, shared with the publishers of the data bases and of their settings.
inline constexpr const char* CEvenementXICS = "XICS";
inline constexpr const char* CEvenementPARAMBASE = "PARAMBASE";
// The path of the base events.
inline constexpr const char* CEvenementAPI = "API";
inline constexpr const char* CEvenementParametreUtilisateur = "ParametreUtilisateur";
inline constexpr const char* CEvenementNotifGenerique = "NotifGenerique";
inline constexpr const char* CEvenementAvantCreation = "AvantCreation";
inline constexpr const char* CEvenementApresCreation = "ApresCreation";
inline constexpr const char* CEvenementAvantModification = "AvantModification";
inline constexpr const char* CEvenementApresModification = "ApresModification";
inline constexpr const char* CEvenementAvantSuppression = "AvantSuppression";
inline constexpr const char* CEvenementApresSuppression = "ApresSuppression";

class TPublisher;

// AEvenement: the part of the event's path below the subscriber's node. AArg: the notifier's
// argument, shared by every callback in turn (a callback may answer through it).
using TypeFonctionNotification = void (*)(void* AObjet, TPublisher& ASender,
                                          std::span<const std::string> AEvenement, void* AArg);

// A method callback: the same callback when both the code and the object are the same.
struct TypeCallbackNotification {
    TypeFonctionNotification Code = nullptr;
    void* Objet = nullptr;
    friend bool operator==(const TypeCallbackNotification&, const TypeCallbackNotification&) = default;
};

namespace detail {
template <class M> struct ClasseDeMethode;
template <class C> struct ClasseDeMethode<void (C::*)(TPublisher&, std::span<const std::string>, void*)> {
    using Type = C;
};
} // namespace detail

// The callback of AObjet's method AMethode (void (C::*)(TPublisher&, std::span<const std::string>, void*)).
template <auto AMethode>
TypeCallbackNotification
CallbackMethode(typename detail::ClasseDeMethode<decltype(AMethode)>::Type* AObjet) noexcept {
    using C = typename detail::ClasseDeMethode<decltype(AMethode)>::Type;
    return {[](void* o, TPublisher& s, std::span<const std::string> e, void* a) {
                (static_cast<C*>(o)->*AMethode)(s, e, a);
            },
            AObjet};
}

// One node of the event tree: it stands for the first FNiveau elements of a path.
class TNoeudEvenement {
public:
    TNoeudEvenement(std::string AContenu, TNoeudEvenement* AParent);
    TNoeudEvenement(const TNoeudEvenement&) = delete;
    TNoeudEvenement& operator=(const TNoeudEvenement&) = delete;

    const std::string& Contenu() const noexcept { return FContenu; }
    int32_t NbDesactivations() const noexcept { return FNbDesactivations; }
    const TNoeudEvenement* Parent() const noexcept { return FParent; }
    int32_t Niveau() const noexcept { return FNiveau; }
    int32_t HashContenu() const noexcept { return FHashContenu; }
    size_t NombreSuffixes() const noexcept { return FSuffixes.size(); }
    const TNoeudEvenement& Suffixe(size_t AIndice) const { return *FSuffixes.at(AIndice); }
    const std::vector<TypeCallbackNotification>& Callbacks() const noexcept { return FCallbacks; }
    const std::vector<TypeCallbackNotification>& CallbacksUneFois() const noexcept {
        return FCallbacksUneFois;
    }

    // The quick key of a path element: length × 2^24 + the last byte + 256 × the one before + 65536 ×
    // the one before that (those that exist).
    static int32_t CalculerHash(std::string_view AContenu) noexcept;

private:
    friend class TPublisher;

    TNoeudEvenement* ChercherSuffixe(std::string_view AContenu, int32_t AHash) const noexcept;
    // Nothing left to keep it: no deactivation, no callback, no child.
    bool EstInutile() const noexcept;

    std::string FContenu;
    int32_t FNbDesactivations = 0;
    TNoeudEvenement* FParent;
    int32_t FNiveau;
    int32_t FHashContenu;
    std::vector<std::unique_ptr<TNoeudEvenement>> FSuffixes;
    std::vector<TypeCallbackNotification> FCallbacks;
    std::vector<TypeCallbackNotification> FCallbacksUneFois;
};

class TPublisher {
public:
    using TypeChemin = std::span<const std::string>;

    TPublisher();
    virtual ~TPublisher();
    TPublisher(const TPublisher&) = delete;
    TPublisher& operator=(const TPublisher&) = delete;

    // Adds the callback on the node of the path (created as needed; the root for an empty path).
    // False, and no change, when it was there already. EArgumentException for a callback without code.
    bool Abonner(const TypeCallbackNotification& ACallback, TypeChemin AEvenement);
    // The same at the root: the callback gets every event.
    bool AbonnerATout(const TypeCallbackNotification& ACallback);
    // Removes every occurrence of the callback, permanent or one-shot, from the deepest existing node
    // along the path (deactivations do not stop the walk). True when something was removed.
    bool Desabonner(const TypeCallbackNotification& ACallback, TypeChemin AEvenement);
    // Calls the subscribers of the deepest existing node along the path, then those of each ancestor up
    // to the root, each with the path below its node. Nothing at all when a node met on the way is
    // deactivated. Subscriptions made or removed by the callbacks count from the next notification.
    void Notifier(TypeChemin AEvenement, void* AArg = nullptr);
    // AVal False deactivates the node of the exact path (created as needed), True reactivates it; the
    // node is active again when each deactivation was matched. A reactivation with no deactivation in
    // force changes nothing.
    void ActivationEvenement(TypeChemin AEvenement, bool AVal);

    // Braced paths: Notifier({"T1", "ApresCreation"}).
    bool Abonner(const TypeCallbackNotification& ACallback, std::initializer_list<std::string> AEvenement) {
        return Abonner(ACallback, Chemin(AEvenement));
    }
    bool Desabonner(const TypeCallbackNotification& ACallback,
                    std::initializer_list<std::string> AEvenement) {
        return Desabonner(ACallback, Chemin(AEvenement));
    }
    void Notifier(std::initializer_list<std::string> AEvenement, void* AArg = nullptr) {
        Notifier(Chemin(AEvenement), AArg);
    }
    void ActivationEvenement(std::initializer_list<std::string> AEvenement, bool AVal) {
        ActivationEvenement(Chemin(AEvenement), AVal);
    }

    const TNoeudEvenement& Racine() const noexcept { return *FRacine; }

protected:
    // One-shot subscription: called by the next notification that reaches the node, then removed.
    // False when it is waiting there already.
    bool AbonnerUneFois(const TypeCallbackNotification& ACallback, TypeChemin AEvenement);

private:
    static TypeChemin Chemin(std::initializer_list<std::string> AEvenement) noexcept {
        return {AEvenement.begin(), AEvenement.size()};
    }
    // Null when AArretSurDesactive and a deactivated node is met.
    TNoeudEvenement* Chercher(TypeChemin AEvenement, bool AArretSurDesactive) const noexcept;
    TNoeudEvenement& ChercherOuCreer(TypeChemin AEvenement);
    // Removes the node and its ancestors while they are useless; deferred while a notification runs,
    // whose nodes must outlive its callbacks.
    void Elaguer(TNoeudEvenement* ANoeud);
    static void ElaguerSousArbre(TNoeudEvenement& ANoeud);

    std::unique_ptr<TNoeudEvenement> FRacine;
    int32_t FNotificationsEnCours = 0;
    bool FElagageDiffere = false;
};

// The hub of the data bases and of their settings (derived in their subsystems): display inhibition
// and programming-interface blocking counters, and switching of the base events.
class TPublisherStd : public TPublisher {
public:
    TPublisherStd() = default;

    bool GetInhibitionAffichage() const noexcept { return FCompteurInhibationAffichage > 0; }
    bool GetBlocageApi() const noexcept { return FCompteurBlocageApi > 0; }

    // Switches the events under "API" off, and back on; descendants add their own.
    virtual void InhiberEvenementsBase();
    virtual void DesinhiberEvenementsBase();

protected:
    int32_t FCompteurInhibationAffichage = 0;
    int32_t FCompteurBlocageApi = 0;
};

} // namespace qv
