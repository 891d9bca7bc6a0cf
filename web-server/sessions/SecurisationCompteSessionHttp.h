#pragma once
// What account protection reads and writes of a browser session beyond TSessionHttp: the
// demonstration flag, the fixed PIN length, the users-base proxy and its reachability, and the
// connecting device as account protection names it. Kept among the session's objects by class,
// created on first use; the spaces set the flags when they open the session.
#include "CommunProduits/base/Offuscation.h"
#include "web-server/core/SecurisationCompte.h"

#include <functional>
#include <string>

namespace qv {

class TSessionHttp;
class TEchangeConnexionHttp;
class TParametresHttpRequeteCP;

class TInfosSecurisationCompteSessionHttp {
public:
    bool ModeDemo = false;
    // The session demands PINs of exactly four characters.
    bool CodePINFixe = false;
    // The session reaches its users base through the users-base proxy, reachable while this says so.
    bool AvecProxyUTI = false;
    std::function<bool()> ProxyUTIAccessible;
    // "<identifier>|<system>|<browser>" and "<browser> - <system> - <address>", scrambled.
    TypeMotDePasseOffusque IdentifiantAppareil;
    TypeMotDePasseOffusque DescriptionAppareil;
    // The application delegates the authentication of the session's space (for its mobile
    // application's logins).
    bool DelegationAuthentificationEspace = false;

    bool ProxyUTIInaccessible() const { return AvecProxyUTI && !(ProxyUTIAccessible && ProxyUTIAccessible()); }
};

// The session's object, created empty when absent.
TInfosSecurisationCompteSessionHttp& InfosSecurisationCompteSession(TSessionHttp& ASession);
// The device identifier: the one account protection set, else the one the session read at its
// opening (the mobile application's).
TypeMotDePasseOffusque IdentifiantAppareilSession(TSessionHttp& ASession);
// The login's manager registered in the session's extensions; null when none.
TRef<IGestionSecurisationCompteServeur> GestionSecurisationCompteSession(TSessionHttp& ASession);

// The session's AES decipherment of a text member of the request's parameters; empty when absent,
// empty or undecipherable.
std::string TexteDechiffreParametre(TParametresHttpRequeteCP& AParametres, std::string_view ANom);

} // namespace qv
