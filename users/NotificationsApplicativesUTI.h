#pragma once
// The users base's applicative notifications as the browser sessions read them: a view over the
// base's notices and targets (numbered by their Idents), registered in the base; marking a target
// read goes to the data server through IServiceNotificationApplicativeAsync.
#include "web-server/sessions/NotificationsApplicativesUTI.h"

#include <cstdint>
#include <vector>

namespace qv {

class TBaseXiUTI;

class TNotificationsApplicativesBaseUTI final : public TSourceNotificationsApplicativesUTI {
public:
    explicit TNotificationsApplicativesBaseUTI(TBaseXiUTI& ABase) : FBase(ABase) {}

    std::vector<uint32_t> CiblesDeUtilisateur(uint32_t ANumeroUtilisateur) override;
    bool LireNotificationDeCible(uint32_t ANumeroCible, TypeNotificationApplicativeUTI& ANotification) override;
    bool MarquerCiblesLues(const std::vector<uint32_t>& ANumerosCibles) override;

private:
    TBaseXiUTI& FBase;
};

} // namespace qv
