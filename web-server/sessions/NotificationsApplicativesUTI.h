#pragma once
// What a browser session reads of the applicative notifications of the users base: the targets
// addressed to its user, each target's notification, the marking of targets read, and the changes
// of targets. The users library implements it and registers it among the users base's objects; the
// sessions reach it through the base they are given.
#include "CommunProduits/base/DateHeure.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qv {

class TBaseXi;

// A target: one applicative notification addressed to one user of the users base.
struct TypeNotificationCibleAppliUTI {
    uint32_t NumeroCible = 0;
    uint32_t NumeroUtilisateur = 0;
};

// The notification of a target as its user sees it: title and message in clear.
struct TypeNotificationApplicativeUTI {
    uint8_t Genre = 0;
    std::string Titre;
    std::string Message;
    TDateTime DateCreation = 0;
    TDateTime DateExpiration = 0;
    bool Lu = false;
};

class TSourceNotificationsApplicativesUTI {
public:
    // Targets added or changed, or about to be deleted (ASuppressionCible: still readable).
    using TSurCiblesModifiees =
        std::function<void(const std::vector<TypeNotificationCibleAppliUTI>& ATab, bool ASuppressionCible)>;

    virtual ~TSourceNotificationsApplicativesUTI() = default;

    // The numbers of the targets addressed to that user of the users base.
    virtual std::vector<uint32_t> CiblesDeUtilisateur(uint32_t ANumeroUtilisateur) = 0;
    // False when the target or its notification is missing.
    virtual bool LireNotificationDeCible(uint32_t ANumeroCible, TypeNotificationApplicativeUTI& ANotification) = 0;
    // Asks the data server to mark the targets read, going on past a target in error; false when
    // the users base's peer does not offer the service.
    virtual bool MarquerCiblesLues(const std::vector<uint32_t>& ANumerosCibles) = 0;

    // The subscription lasts as long as the handle the subscriber keeps; a source freed first
    // simply calls no more.
    [[nodiscard]] std::shared_ptr<void> Abonner(TSurCiblesModifiees AHandler);
    // Tells every subscriber; a subscriber that drops its handle meanwhile is not called again.
    void SignalerCiblesModifiees(const std::vector<TypeNotificationCibleAppliUTI>& ATab, bool ASuppressionCible);

    // The source registered in that base, none without.
    static TSourceNotificationsApplicativesUTI* DeBase(const TBaseXi* ABase);

private:
    std::vector<std::weak_ptr<TSurCiblesModifiees>> FAbonnes;
};

} // namespace qv
