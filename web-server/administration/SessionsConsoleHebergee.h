#pragma once
// Mirrors the user sessions of a hosted console: while a peer with the hosted-console role is
// connected to the server's interlocutor, every session it announces is opened in the user
// sessions manager and closed when it announces its end.
#include "CommunProduits/communication/Interlocuteurs.h"
#include "web-server/sessions/GestionSessionsUtilisateurs.h"

#include <vector>

namespace qv {

// The role bit of a hosted console.
inline constexpr uint32_t CRoleConsoleHebergee = 8;

struct INotifCPSessionConsoleHeb : virtual IInterface {
    QV_INTERFACE("{827A8320-C32F-4147-898D-FDFF5645CF1D}");
    virtual void CreationSessionUtilisateur(const TypeIdSession& AIdSession, uint32_t AIdUtilisateur) = 0;
    virtual void FermetureSessionUtilisateur(const TypeIdSession& AIdSession) = 0;
};
QV_SERVICE_INVOCABLE(INotifCPSessionConsoleHeb, QV_METHODE(CreationSessionUtilisateur, "AIdSession", "AIdUtilisateur"),
                     QV_METHODE(FermetureSessionUtilisateur, "AIdSession"));

// Owned by the application (not self-freeing); subscribed to the interlocutor for its whole life.
class TSynchronisationSessionsConsoleHeb : public TImplemente<TObjetInterfacable, INotifCPSessionConsoleHeb> {
public:
    TSynchronisationSessionsConsoleHeb(TRef<TInterlocuteur> AInterlocuteur, TRef<IGestionSessionsUtilisateurs> AGestion);
    ~TSynchronisationSessionsConsoleHeb() override;

    void CreationSessionUtilisateur(const TypeIdSession& AIdSession, uint32_t AIdUtilisateur) override;
    void FermetureSessionUtilisateur(const TypeIdSession& AIdSession) override;

    // The console peers subscribed to, in order of connection.
    const std::vector<TRef<TInterlocuteur>>& GetConsoles() const noexcept { return FConsoles; }

private:
    class TAbonne;
    void SurConnexion(IInterlocuteur* AInterlocuteur);
    void SurDeconnexion(IInterlocuteur* AInterlocuteur);
    static TInterlocuteur* CommeConsole(IInterlocuteur* AInterlocuteur);
    void Desabonner(TInterlocuteur& AConsole);

    TRef<TInterlocuteur> FInterlocuteur;
    // Every connected console stays subscribed until it disconnects, so that none keeps a
    // subscription to this object once it is gone.
    std::vector<TRef<TInterlocuteur>> FConsoles;
    TRef<IGestionSessionsUtilisateurs> FGestion;
    TRef<IAbonneInterlocuteur> FAbonne;
};

// The proxy class of INotifCPSessionConsoleHeb; once per process.
void DeclarerClassesSessionsConsoleHebergee();

} // namespace qv
