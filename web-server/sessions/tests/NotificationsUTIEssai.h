#pragma once
// A users base for the sessions' tests: a base without tables whose applicative notifications come
// from a source the test fills, and which records the targets marked read.
#include "CommunProduits/base/Exceptions.h"
#include "CommunProduits/data/BaseXi.h"
#include "web-server/sessions/NotificationsApplicativesUTI.h"

#include <map>
#include <memory>
#include <vector>

namespace qv::essai {

class TBaseVideEssai : public TBaseXi {
public:
    using TBaseXi::TBaseXi;

protected:
    void CreerTables() override {}
};

class TSourceNotificationsEssai : public TSourceNotificationsApplicativesUTI {
public:
    struct TCible {
        uint32_t Utilisateur = 0;
        TypeNotificationApplicativeUTI Notification;
    };
    std::map<uint32_t, TCible> Cibles;
    std::vector<std::vector<uint32_t>> Marquees;
    bool ServiceAccessible = true;
    bool Illisible = false;

    std::vector<uint32_t> CiblesDeUtilisateur(uint32_t ANumeroUtilisateur) override {
        std::vector<uint32_t> r;
        for (const auto& [n, c] : Cibles)
            if (c.Utilisateur == ANumeroUtilisateur)
                r.push_back(n);
        return r;
    }
    bool LireNotificationDeCible(uint32_t ANumeroCible, TypeNotificationApplicativeUTI& ANotification) override {
        if (Illisible)
            throw Exception("notification illisible");
        auto it = Cibles.find(ANumeroCible);
        if (it == Cibles.end())
            return false;
        ANotification = it->second.Notification;
        return true;
    }
    bool MarquerCiblesLues(const std::vector<uint32_t>& ANumerosCibles) override {
        if (!ServiceAccessible)
            return false;
        Marquees.push_back(ANumerosCibles);
        return true;
    }
};

// A base and its source, the source owned by the base.
struct TBaseUTIEssai {
    std::unique_ptr<TBaseVideEssai> Base = CreerBaseXi<TBaseVideEssai>(31);
    TSourceNotificationsEssai* Source = [this] {
        auto* s = new TSourceNotificationsEssai;
        Base->EnregistrerObjet<TSourceNotificationsApplicativesUTI>(s, true);
        return s;
    }();
};

} // namespace qv::essai
