#pragma once
// The two application-wide notifiers around user sessions: what the manager does to sessions
// (created, made current, closed, dropped), broadcast to whoever subscribed; and, the other way,
// what the bases tell the manager without holding it (the base was loaded, impersonation
// sections). Subscribers are called synchronously, in subscription order. Main thread only.
#include "web-server/sessions/SessionUtilisateur.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

namespace qv {

enum TypeEventImpactantSession : uint8_t { EIS_ChargementBase = 0 };

// The level handed back to leave a section; CNiveauSansBascule when entering switched nothing.
struct TypeContexteImpersonnalisation {
    int32_t NiveauImpersonnalisation = 0;
};
inline constexpr int32_t CNiveauSansBascule = std::numeric_limits<int32_t>::max();

struct INotifSession : virtual IInterface {
    QV_INTERFACE("{B735F2A3-1154-4141-B0E6-FF63AF2F78BD}");
    virtual void NouvelleSession(ISessionUtilisateur* ASession) = 0;
    // ASession may be null.
    virtual void ChangementSessionCourante(ISessionUtilisateur* ASession, int32_t ANiveauImpersonnalisation) = 0;
    virtual void FermetureSession(ISessionUtilisateur* ASession) = 0;
    virtual void SuppressionSession(ISessionUtilisateur* ASession) = 0;
};

struct INotifImpactSessionsUtilisateur : virtual IInterface {
    QV_INTERFACE("{37417EDD-CA17-4BDB-8828-6AA4A11216F2}");
    virtual void SurEvenementImpactantSessions(TypeEventImpactantSession AEvenement) = 0;
    virtual void EntrerSectionImpersonnalisationEnTantQueApp(TypeContexteImpersonnalisation& AContexte) = 0;
    virtual void EntrerSectionImpersonnalisationEnTantQueClientLocale(TypeContexteImpersonnalisation& AContexte,
                                                                      bool ATolererAbsenceSession) = 0;
    virtual void SortirSectionImpersonnalisation(const TypeContexteImpersonnalisation& AContexte) = 0;
    virtual void BasculerSurLaSessionApplicative() = 0;
};

// Calls every subscriber of an interface, in order of subscription, on a copy of the list (a
// subscriber may leave while it is called).
template <class I> class TInvocateurInterfaces {
public:
    // False when already subscribed.
    bool Abonner(I* AAbonne) {
        for (const auto& a : FAbonnes)
            if (a.Get() == AAbonne)
                return false;
        FAbonnes.emplace_back(AAbonne);
        return true;
    }
    bool Desabonner(I* AAbonne) {
        auto it = std::find_if(FAbonnes.begin(), FAbonnes.end(), [&](const TRef<I>& a) { return a.Get() == AAbonne; });
        if (it == FAbonnes.end())
            return false;
        FAbonnes.erase(it);
        return true;
    }
    size_t NombreAbonnes() const noexcept { return FAbonnes.size(); }
    template <class F> void Invoquer(F&& AAppel) {
        for (const TRef<I>& a : std::vector<TRef<I>>(FAbonnes))
            AAppel(*a);
    }

private:
    std::vector<TRef<I>> FAbonnes;
};

struct INotifieurChangementSession : virtual IInterface {
    QV_INTERFACE("{7F00CF3C-C63D-4367-BB73-D198B3503666}");
    virtual TInvocateurInterfaces<INotifSession>& GetInvocateurNotifSession() = 0;
};

struct INotifieurEventImpactantSession : virtual IInterface {
    QV_INTERFACE("{BD42DB71-76A4-49D6-A729-2EAE90E3CF8D}");
    virtual TInvocateurInterfaces<INotifImpactSessionsUtilisateur>& GetInvocateurNotifImpact() = 0;
};

class TNotifieurChangementSession : public TImplemente<TObjetInterfacable, INotifieurChangementSession> {
public:
    TInvocateurInterfaces<INotifSession>& GetInvocateurNotifSession() override { return FInvocateur; }

private:
    TInvocateurInterfaces<INotifSession> FInvocateur;
};

class TNotifieurEventImpactantSession : public TImplemente<TObjetInterfacable, INotifieurEventImpactantSession> {
public:
    TInvocateurInterfaces<INotifImpactSessionsUtilisateur>& GetInvocateurNotifImpact() override { return FInvocateur; }

private:
    TInvocateurInterfaces<INotifImpactSessionsUtilisateur> FInvocateur;
};

} // namespace qv
