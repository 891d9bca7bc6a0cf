#include "web-server/sessions/SecurisationCompteSessionHttp.h"

#include "web-server/sessions/DispatchRequetesAjax.h"
#include "web-server/sessions/EnveloppeEchange.h"
#include "web-server/sessions/SecretsAuthentification.h"
#include "web-server/sessions/SessionHttp.h"
#include "web-server/sessions/SessionSecuriteHttp.h"

namespace qv {

TInfosSecurisationCompteSessionHttp& InfosSecurisationCompteSession(TSessionHttp& ASession) {
    TInfosSecurisationCompteSessionHttp* infos = ASession.ObjetsParClasse().Get_<TInfosSecurisationCompteSessionHttp>(true);
    if (!infos) {
        infos = new TInfosSecurisationCompteSessionHttp();
        ASession.ObjetsParClasse().EnregistrerObjet(infos, true);
    }
    return *infos;
}

TypeMotDePasseOffusque IdentifiantAppareilSession(TSessionHttp& ASession) {
    const TypeMotDePasseOffusque& propre = InfosSecurisationCompteSession(ASession).IdentifiantAppareil;
    if (!ValeurEnClairOuVide(propre).empty())
        return propre;
    // The session's holder stays unassigned until a mobile application names itself.
    std::string identifiant;
    try {
        identifiant = ASession.IdentifiantAppareil();
    } catch (const Exception&) {
    }
    return TypeMotDePasseOffusque::Create(identifiant);
}

TRef<IGestionSecurisationCompteServeur> GestionSecurisationCompteSession(TSessionHttp& ASession) {
    TRef<IGestionSecurisationCompteServeur> gestion;
    ASession.Extensions().TryGet(gestion);
    return gestion;
}

std::string TexteDechiffreParametre(TParametresHttpRequeteCP& AParametres, std::string_view ANom) {
    const plateforme::TObjetJson* json = AParametres.JSONParametres();
    const std::string chiffre = json ? TexteMembre(*json, ANom) : std::string();
    TSecuriteSessionHttp* securite = AParametres.Session() ? AParametres.Session()->Securite() : nullptr;
    if (chiffre.empty() || !securite)
        return {};
    return securite->DechiffrerAES(chiffre);
}

} // namespace qv
