#pragma once
// The change notifications of a base. Each base owns one TPublisherBaseXi:
// - table notifications: the stored tables announce every creation, modification and deletion
//   twice, before and after, to the callbacks subscribed to that table, then to those subscribed
//   to all tables;
// - base-parameter events: parameter blocks publish their changes on the event tree under
//   "PARAMBASE" / block class / operation / parameter name.
// Both are synchronous and both are silent while the base's changes are provisional (a simulation,
// a working copy) and while the publisher is suspended (a reading).
//
//   class TCache { public: void Changement(const TypeOperationXi& AOp); };
//   publisher.AbonnerXi(CallbackNotificationXi<&TCache::Changement>(&cache), tableEleves);
#include "CommunProduits/base/ObjetInterfacable.h"
#include "CommunProduits/base/Publication.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace qv {

class TBaseXi;
class TXiClientServeur_;

enum TypeOperation : uint8_t {
    cNotifGenerique = 0,
    cNotifAvantCreation = 1,
    cNotifApresCreation = 2,
    cNotifAvantModification = 3,
    cNotifApresModification = 4,
    cNotifAvantSuppression = 5,
    cNotifApresSuppression = 6,
};

// "NotifGenerique", "AvantCreation"...; empty for a value out of the enumeration.
std::string_view NomOperation(TypeOperation AOperation) noexcept;

// What a table subscriber receives:
//   AvantCreation      Numeros {0}           Contenus {the new record, not yet added}
//   ApresCreation      Numeros {new number}  Contenus {}
//   AvantModification  Numeros {number}      Contenus {the new record, not yet written}
//   ApresModification  Numeros {number}      Contenus {}
//   AvantSuppression   Numeros {to delete, in the caller's order}
//   ApresSuppression   Numeros {deleted}
// The "before" notifications come while the table still holds the former state.
struct TypeOperationXi {
    TypeOperation Operation = cNotifGenerique;
    TXiClientServeur_* Table = nullptr;
    std::vector<uint32_t> Numeros;
    std::vector<const void*> Contenus;
};

using TypeFonctionNotificationXi = void (*)(void* AObjet, const TypeOperationXi& AOperation);

// A procedure bound to an object; the same callback when code and object are the same.
struct TypeCallbackNotificationXi {
    TypeFonctionNotificationXi Code = nullptr;
    void* Objet = nullptr;
    friend bool operator==(const TypeCallbackNotificationXi&, const TypeCallbackNotificationXi&) = default;
};

namespace detail {
template <class M> struct ClasseDeMethodeXi;
template <class C> struct ClasseDeMethodeXi<void (C::*)(const TypeOperationXi&)> { using Type = C; };
} // namespace detail

// The callback of AObjet's method AMethode (void (C::*)(const TypeOperationXi&)).
template <auto AMethode>
TypeCallbackNotificationXi
CallbackNotificationXi(typename detail::ClasseDeMethodeXi<decltype(AMethode)>::Type* AObjet) noexcept {
    using C = typename detail::ClasseDeMethodeXi<decltype(AMethode)>::Type;
    return {[](void* o, const TypeOperationXi& op) { (static_cast<C*>(o)->*AMethode)(op); }, AObjet};
}

// Publishes the changes of parameter blocks on the event tree.
class TPublisherParametresBase : public TPublisherStd {
public:
    // The path of a block's event: "PARAMBASE", the block's class name, then, unless the operation
    // is cNotifGenerique, the operation's name and, when one is given, the parameter's name.
    static std::vector<std::string> CheminParametreBase(std::string_view ANomClasseBloc,
                                                        TypeOperation AOperation,
                                                        std::string_view ANomParametre);

    virtual bool EvenementsSuspendus() = 0;
    // Also switches "PARAMBASE" off and back on.
    void InhiberEvenementsBase() override;
    void DesinhiberEvenementsBase() override;
    // Publishes AArgument on the block's event path (most specific subscribers first). ABloc: the
    // block, or an object kept in it whose class name stands for the block.
    virtual void NotifierParametreBase(const TObjetInterfacable& ABloc, TypeOperation AOperation,
                                       std::string_view ANomParametre, void* AArgument);
    // Subscribes (AAbonner) or unsubscribes the callback on the block's event path; the
    // publisher's answer.
    bool GestionAbonnementParametreBase(bool AAbonner, const TypeCallbackNotification& ACallback,
                                        const TObjetInterfacable& ABloc, std::string_view ANomParametre,
                                        TypeOperation AOperation);
};

class TPublisherBaseXi : public TPublisherParametresBase {
public:
    explicit TPublisherBaseXi(TBaseXi* ABase);
    ~TPublisherBaseXi() override;

    TBaseXi* Base() const noexcept { return FBase; }

    // ATable null: all tables. False, and no change, when the callback is in that list already.
    bool AbonnerXi(const TypeCallbackNotificationXi& ACallback, TXiClientServeur_* ATable);
    bool AbonnerATousXi(const TypeCallbackNotificationXi& ACallback) { return AbonnerXi(ACallback, nullptr); }
    // False when the callback is not in that list. A list left empty goes with its table's entry.
    bool DesabonnerXi(const TypeCallbackNotificationXi& ACallback, TXiClientServeur_* ATable);
    bool DesabonnerDeTousXi(const TypeCallbackNotificationXi& ACallback) {
        return DesabonnerXi(ACallback, nullptr);
    }
    bool AUnAbonnement(TXiClientServeur_* ATable) const { return FAbonnes.count(ATable) != 0; }

    // Called by the stored tables around each change. The table's subscribers in subscription
    // order, then those of all tables. A subscriber that raises a program exception is traced and
    // the others are still called; any other exception ends the notification and passes through.
    void NotifierXi(TXiClientServeur_* ATable, TypeOperation AOperation, std::span<const uint32_t> ANumeros,
                    std::span<const void* const> AContenus);

    // The base's changes are provisional; false without base or transaction access.
    bool EvenementsSuspendus() override;
    // Nested: each suspension must be matched by one resumption.
    void InhiberEvenementsBase() override;
    void DesinhiberEvenementsBase() override;
    int32_t CompteurSuspension() const noexcept { return FCompteurSuspension; }
    // Silent while suspended by the base; a subscriber's exception is traced, never raised.
    void NotifierParametreBase(const TObjetInterfacable& ABloc, TypeOperation AOperation,
                               std::string_view ANomParametre, void* AArgument) override;

private:
    void NotifierListe(TXiClientServeur_* ACle, const TypeOperationXi& AOperation);

    TBaseXi* FBase;
    int32_t FCompteurSuspension = 0;
    // Key null: all tables. An entry exists only while its list is not empty.
    std::unordered_map<TXiClientServeur_*, std::vector<TypeCallbackNotificationXi>> FAbonnes;
    // The operation handed to the subscribers, kept from one change to the next so that its arrays
    // keep their storage; a change announced from within a subscriber gets one of its own.
    TypeOperationXi FOperation;
    bool FOperationPrise = false;
};

} // namespace qv
