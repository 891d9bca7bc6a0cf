#pragma once
// The three POST routes through which the web client talks to its session: "/appelfonction/"
// (one request of the page), "/appelpolling/" (the long poll) and "/appeldeconnexion/" (the page
// is left), with the checks made before and after the session map, and the utility of named
// checks ("BLACKLISTAGE", "SESSIONSACTIVES") the treatments of the web spaces share.
#include "web-server/core/TraitementRequeteHttp.h"
#include "web-server/sessions/SessionServicesHttp.h"

#include <functional>
#include <map>
#include <string>

namespace qv {

class TGestionnaireSessionsHttp;

class TUtilitaireTraitementRequeteHttpSession : public TObjetInterfacable {
public:
    // The blacklist may be null (no client is then refused).
    TUtilitaireTraitementRequeteHttpSession(TGestionnaireSessionsHttp& AGestionnaire,
                                            TRef<IBlackListServeurHttp> ABlackList);
    // Runs the check registered under that name; an unknown name refuses.
    bool Verifier(const std::string& ANom, TEchangeConnexionHttp& AEchange);
    // False when the blacklist refuses the client, whose answer is then set.
    virtual bool VerifierBlacklistage(TEchangeConnexionHttp& AEchange);
    virtual std::string GetPageErreur(const std::string& ATitre, const std::string& AMessage,
                                      TEchangeConnexionHttp& AEchange);
    TGestionnaireSessionsHttp& GetGestionnaireSessions() const noexcept { return *FGestionnaire; }
    const TRef<IBlackListServeurHttp>& GetBlackList() const noexcept { return FBlackList; }

protected:
    ~TUtilitaireTraitementRequeteHttpSession() override = default;
    virtual void DeclarerVerifications();
    void DeclarerVerification(const std::string& ANom, std::function<bool(TEchangeConnexionHttp&)> AVerification) {
        FVerifications[ANom] = std::move(AVerification);
    }

private:
    TGestionnaireSessionsHttp* FGestionnaire;
    TRef<IBlackListServeurHttp> FBlackList;
    std::map<std::string, std::function<bool(TEchangeConnexionHttp&)>> FVerifications;
    bool FDeclarees = false;
};

// Accepts the POST requests whose path, lower-cased, begins with its prefix.
class TFiltreRequeteSession : public TFiltreTraitementRequeteHttp {
public:
    explicit TFiltreRequeteSession(std::string APrefixe)
        : TFiltreTraitementRequeteHttp(GRH_Post), FPrefixe(std::move(APrefixe)) {}
    bool EstConcernePar(TEchangeConnexionHttp& AEchangeConnexion, const std::string& AUriChemin) override;

private:
    std::string FPrefixe;
};

class TFiltreRequeteAppelFonction : public TFiltreRequeteSession {
public:
    TFiltreRequeteAppelFonction() : TFiltreRequeteSession("/appelfonction/") {}
};
class TFiltreRequeteAppelPolling : public TFiltreRequeteSession {
public:
    TFiltreRequeteAppelPolling() : TFiltreRequeteSession("/appelpolling/") {}
};
class TFiltreRequeteAppelDeconnexion : public TFiltreRequeteSession {
public:
    TFiltreRequeteAppelDeconnexion() : TFiltreRequeteSession("/appeldeconnexion/") {}
};

class TTraitementRequeteHttpSession : public TTraitementRequeteHttp {
public:
    explicit TTraitementRequeteHttpSession(TRef<TUtilitaireTraitementRequeteHttpSession> AUtilitaire)
        : FUtilitaire(std::move(AUtilitaire)), FGestionnaireSessions(&FUtilitaire->GetGestionnaireSessions()) {}

protected:
    TRef<TUtilitaireTraitementRequeteHttpSession> FUtilitaire;
    TGestionnaireSessionsHttp* FGestionnaireSessions;
};

class TTraitementRequeteAppelFonction : public TTraitementRequeteHttpSession {
public:
    using TTraitementRequeteHttpSession::TTraitementRequeteHttpSession;
    bool VerifierPost(TEchangeConnexionHttp& AEchange) override;

protected:
    bool VerifierRequete(TEchangeConnexionHttp& AEchange) override;
    void TraiterRequete(TEchangeConnexionHttp& AEchange) override;
};

class TTraitementRequeteAppelPolling : public TTraitementRequeteAppelFonction {
public:
    using TTraitementRequeteAppelFonction::TTraitementRequeteAppelFonction;

protected:
    bool VerifierRequete(TEchangeConnexionHttp& AEchange) override;
    void TraiterRequete(TEchangeConnexionHttp& AEchange) override;
};

class TTraitementRequeteAppelDeconnexion : public TTraitementRequeteHttpSession {
public:
    using TTraitementRequeteHttpSession::TTraitementRequeteHttpSession;

protected:
    bool VerifierRequete(TEchangeConnexionHttp& AEchange) override;
    void TraiterRequete(TEchangeConnexionHttp& AEchange) override;
};

// Registers the three routes on the router, in this order, sharing one utility; the poll only
// when asked (the web spaces ask).
void EnregistrerRoutesSessions(TAiguilleurHttp& AAiguilleur, TRef<TUtilitaireTraitementRequeteHttpSession> AUtilitaire,
                               bool AAvecPolling, const TypeBlocsIp& ABlocsAutorises);

} // namespace qv
