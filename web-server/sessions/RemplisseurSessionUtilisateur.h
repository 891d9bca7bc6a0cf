#pragma once
// The plug-ins that give a user session its identity (one instantiator builds it) and its
// extensions (every filler that accepts the session adds its own, at once or once what it needs,
// typically the loaded base, is there), and the pair serving the anonymous server administrator.
#include "web-server/sessions/SessionUtilisateur.h"

#include <memory>

namespace qv {

struct IInstanciateurQui : virtual IInterface {
    QV_INTERFACE("{0727C338-B8C5-47A7-9479-DD38626040C3}");
    // AReserve is always null.
    virtual bool AccepteSession(TypeGenreSession AGenre, const TypeContexteRestaurationSession& AContexte,
                                IInterface* AReserve, uint8_t AGenreUtilisateur, uint32_t AIdentUtilisateur) = 0;
    // Ownership passes to the session.
    virtual std::unique_ptr<TQui> CreerQui(TypeGenreSession AGenre, const TypeContexteRestaurationSession& AContexte,
                                           IInterface* AReserve, uint8_t AGenreUtilisateur, uint32_t AIdentUtilisateur,
                                           int32_t AValeurAdditionnelle) = 0;
};

struct IRemplisseurSessionUtilisateur : virtual IInterface {
    QV_INTERFACE("{FB978C08-984B-40D0-9800-9D06A2F2F4EE}");
    virtual bool Accepte(ISessionUtilisateur* ASession) = 0;
    virtual bool PeutRemplir(ISessionUtilisateur* ASession) = 0;
    virtual void Remplir(ISessionUtilisateur* ASession) = 0;
};

// The server-administration rights: the n-th operation reads bit n of the value.
struct IDroitAdministrationServeur : virtual IInterface {
    QV_INTERFACE("{25E3ADB4-351E-461F-A611-ECC3B2520674}");
    virtual uint8_t GetValeur() = 0;
    virtual bool Droit0() = 0;
    virtual bool Droit1() = 0;
    virtual bool Droit2() = 0;
    virtual bool Droit3() = 0;
    virtual bool Droit4() = 0;
};

class TDroitAdministrationServeur : public TImplemente<TObjetInterfacable, IDroitAdministrationServeur> {
public:
    explicit TDroitAdministrationServeur(uint8_t AValeur) noexcept : FValeur(AValeur) {}
    uint8_t GetValeur() override { return FValeur; }
    bool Droit0() override { return Bit(0); }
    bool Droit1() override { return Bit(1); }
    bool Droit2() override { return Bit(2); }
    bool Droit3() override { return Bit(3); }
    bool Droit4() override { return Bit(4); }

private:
    bool Bit(int ARang) const noexcept { return (FValeur >> ARang) & 1u; }
    uint8_t FValeur;
};

// The anonymous server administrator is the users-base user -2.
inline constexpr uint32_t CIdentAdminServeurAnonyme = static_cast<uint32_t>(-2);
// The rights it gets: the fourth (bit 3) alone.
inline constexpr uint8_t CDroitsAdminServeurAnonyme = 8;

class TInstanciateurQuiAdminServeurAnonyme : public TImplemente<TObjetInterfacable, IInstanciateurQui> {
public:
    bool AccepteSession(TypeGenreSession AGenre, const TypeContexteRestaurationSession&, IInterface*,
                        uint8_t AGenreUtilisateur, uint32_t AIdentUtilisateur) override;
    std::unique_ptr<TQui> CreerQui(TypeGenreSession, const TypeContexteRestaurationSession&, IInterface*, uint8_t,
                                   uint32_t AIdentUtilisateur, int32_t) override;
};

class TRemplisseurSessionAdminServeurAnonyme : public TImplemente<TObjetInterfacable, IRemplisseurSessionUtilisateur> {
public:
    bool Accepte(ISessionUtilisateur* ASession) override;
    bool PeutRemplir(ISessionUtilisateur*) override { return true; }
    void Remplir(ISessionUtilisateur* ASession) override;
};

} // namespace qv
