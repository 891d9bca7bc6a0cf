#include "web-server/administration/SessionsConsoleHebergee.h"

#include "CommunProduits/communication/InvocateursMultiplesCS.h"
#include "CommunProduits/communication/ProxyGenerique.h"

#include <algorithm>
#include <utility>

namespace qv {

class TSynchronisationSessionsConsoleHeb::TAbonne : public TAbonneInterlocuteurVide {
public:
    explicit TAbonne(TSynchronisationSessionsConsoleHeb& ASynchro) : TAbonneInterlocuteurVide(true), FSynchro(ASynchro) {}
    void SurConnexion(IInterlocuteur* AInterlocuteur) override { FSynchro.SurConnexion(AInterlocuteur); }
    void SurDeconnexion(IInterlocuteur* AInterlocuteur) override { FSynchro.SurDeconnexion(AInterlocuteur); }

private:
    TSynchronisationSessionsConsoleHeb& FSynchro;
};

TSynchronisationSessionsConsoleHeb::TSynchronisationSessionsConsoleHeb(TRef<TInterlocuteur> AInterlocuteur,
                                                                       TRef<IGestionSessionsUtilisateurs> AGestion)
    : TImplemente(false), FInterlocuteur(std::move(AInterlocuteur)), FGestion(std::move(AGestion)) {
    FAbonne = TRef<IAbonneInterlocuteur>(Creer<TAbonne>(*this).Get());
    FInterlocuteur->AjouterAbonne(FAbonne.Get());
}

TSynchronisationSessionsConsoleHeb::~TSynchronisationSessionsConsoleHeb() {
    FInterlocuteur->RetirerAbonne(FAbonne.Get());
    for (const TRef<TInterlocuteur>& console : std::exchange(FConsoles, {}))
        Desabonner(*console);
}

TInterlocuteur* TSynchronisationSessionsConsoleHeb::CommeConsole(IInterlocuteur* AInterlocuteur) {
    auto* pair = dynamic_cast<TInterlocuteur*>(AInterlocuteur);
    return pair && (pair->GetRoles() & CRoleConsoleHebergee) ? pair : nullptr;
}

void TSynchronisationSessionsConsoleHeb::Desabonner(TInterlocuteur& AConsole) {
    GetInvocateurInterface<INotifCPSessionConsoleHeb>(*AConsole.GetGestionnaireInvocateursMultiples())
        ->Desabonner(static_cast<INotifCPSessionConsoleHeb*>(this));
}

void TSynchronisationSessionsConsoleHeb::SurConnexion(IInterlocuteur* AInterlocuteur) {
    TInterlocuteur* console = CommeConsole(AInterlocuteur);
    if (!console || std::find(FConsoles.begin(), FConsoles.end(), TRef<TInterlocuteur>(console)) != FConsoles.end())
        return;
    GetInvocateurInterface<INotifCPSessionConsoleHeb>(*console->GetGestionnaireInvocateursMultiples())
        ->Abonner(static_cast<INotifCPSessionConsoleHeb*>(this));
    FConsoles.emplace_back(console);
}

void TSynchronisationSessionsConsoleHeb::SurDeconnexion(IInterlocuteur* AInterlocuteur) {
    TInterlocuteur* console = CommeConsole(AInterlocuteur);
    if (!console)
        return;
    Desabonner(*console);
    std::erase(FConsoles, TRef<TInterlocuteur>(console));
}

void TSynchronisationSessionsConsoleHeb::CreationSessionUtilisateur(const TypeIdSession& AIdSession,
                                                                    uint32_t AIdUtilisateur) {
    TypeInfosConnexionSession infos;
    infos.StatutDemande = 3;
    infos.IdentUtilisateur = AIdUtilisateur;
    FGestion->CreerSessionClientHttp({AIdSession, -1}, TGuid{}, nullptr, infos, false, std::string());
}

void TSynchronisationSessionsConsoleHeb::FermetureSessionUtilisateur(const TypeIdSession& AIdSession) {
    FGestion->FermerSessionsClient(AIdSession, nullptr);
}

namespace {
class TProxyNotifConsoleHeb : public TProxyAppelant<INotifCPSessionConsoleHeb> {
public:
    using TProxyAppelant::TProxyAppelant;
    void CreationSessionUtilisateur(const TypeIdSession& AIdSession, uint32_t AIdUtilisateur) override {
        Appeler<&INotifCPSessionConsoleHeb::CreationSessionUtilisateur>(AIdSession, AIdUtilisateur);
    }
    void FermetureSessionUtilisateur(const TypeIdSession& AIdSession) override {
        Appeler<&INotifCPSessionConsoleHeb::FermetureSessionUtilisateur>(AIdSession);
    }
};
} // namespace

void DeclarerClassesSessionsConsoleHebergee() {
    DeclarerProxyAppelant<INotifCPSessionConsoleHeb, TProxyNotifConsoleHeb>();
}

} // namespace qv
