#pragma once
// What the login and preferences requests of the web spaces say about account protection: the
// authentication context of a browser session, the browser named as a connection device, the
// account-protection part of a successful login's answer and of the preferences page.
#include "web-server/core/SecurisationCompte.h"
#include "web-server/sessions/DispatchRequetesAjax.h"

#include <string>

namespace qv {

class TEchangeConnexionHttp;
class TSessionHttp;

inline constexpr const char* SMessageMdpInitial =
    "Lors d'une première connexion, vous devez impérativement personnaliser votre mot de passe";
inline constexpr const char* SMessageMdpForce =
    "A la demande de l'administrateur, vous devez impérativement personnaliser votre mot de passe";
inline constexpr const char* SMessageMdpExpire =
    "Suite à l'expiration de votre mot de passe, vous devez impérativement changer celui-ci.";

class TUtilitaireHttpSecurisationCompteCP {
public:
    static TypeContexteAuthSecurisationCompte GetContexteAuthSecurisationCompte(TSessionHttp& ASession);
    // Names the browser: its identifier ("identifiantNav", a new one when absent or unreadable,
    // then sent back), its system and its browser; sets the session's device identifier and
    // description.
    static void TraiterIdentifiantSysteme(TEchangeConnexionHttp& AEchange, TParametresHttpRequeteCP& AParametres);
    // AEmail: the connected user's address, for the masked form of a PIN reset.
    static void ConstruireSecurisationAuthentification(TParametresHttpRequeteCP& AParametres,
                                                       TypeModeGestionDoubleAuthentification AModeParDefaut,
                                                       const std::string& AEmail);
    static void ConstruirePreferencesSecurisation(TParametresHttpRequeteCP& AParametres);
};

} // namespace qv
