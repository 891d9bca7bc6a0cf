#include "web-server/sessions/UtilitaireHttpSecurisationCompte.h"

#include "CommunProduits/base/AleatoireCodes.h"
#include "CommunProduits/base/Format.h"
#include "web-server/core/EchangeConnexionHttp.h"
#include "web-server/core/UserAgent.h"
#include "web-server/sessions/EnveloppeEchange.h"
#include "web-server/sessions/JSONUtilitaire.h"
#include "web-server/sessions/SecretsAuthentification.h"
#include "web-server/sessions/SecurisationCompteSessionHttp.h"
#include "web-server/sessions/SessionHttp.h"
#include "web-server/sessions/SessionSecuriteHttp.h"
#include "web-server/sessions/UtilitairesWeb.h"

namespace qv {

using plateforme::TBooleenJson;
using plateforme::TChaineJson;
using plateforme::TNombreJson;
using plateforme::TObjetJson;

namespace {

template <class E, int AMin, int AMax> TypeEnsemble<uint32_t> Ordinaux(const TEnsemble<E, AMin, AMax>& AEnsemble) {
    TypeEnsemble<uint32_t> r;
    for (int o = 0; o <= 7; ++o)
        if (AEnsemble.Contient(static_cast<E>(o)))
            r.Ajouter(static_cast<uint32_t>(o));
    return r;
}

} // namespace

TypeContexteAuthSecurisationCompte TUtilitaireHttpSecurisationCompteCP::GetContexteAuthSecurisationCompte(TSessionHttp& ASession) {
    const TInfosSecurisationCompteSessionHttp& infos = InfosSecurisationCompteSession(ASession);
    if (infos.ModeDemo)
        return CSC_DemoHttp;
    if (!ASession.JetonSAV().empty())
        return CSC_ConnexionViaToken;
    if ((ASession.EnConnexionAppliMobile() || ASession.DemandeConnexionAppliMobileJeton()) &&
        infos.DelegationAuthentificationEspace)
        return CSC_DelegationAuthentification;
    if (ASession.EstConnexionDepuisENT() || ASession.EstConnexionParCookie())
        return CSC_DelegationAuthentification;
    return CSC_Vantrel;
}

void TUtilitaireHttpSecurisationCompteCP::TraiterIdentifiantSysteme(TEchangeConnexionHttp& AEchange,
                                                                    TParametresHttpRequeteCP& AParametres) {
    TSessionHttp& session = *AParametres.Session();
    TSecuriteSessionHttp* securite = session.Securite();
    const TypeUserAgent agent = securite ? securite->UserAgent() : TypeUserAgent{};
    const std::string systeme = TUtilitaireUserAgent::GetNomSysteme(agent.NomSysteme);
    const std::string navigateur = TUtilitaireUserAgent::GetNomNavigateur(agent.NomNavigateur);
    const TObjetJson* json = AParametres.JSONParametres();
    std::string hexa = json ? TexteMembre(*json, "identifiantNav") : std::string();
    if (!hexa.empty()) {
        try {
            if (ValeurEnClairOuVide(TypeMotDePasseOffusque::CreateHexa(hexa)).empty())
                hexa.clear();
        } catch (const Exception&) {
            hexa.clear();
        }
    }
    if (hexa.empty()) {
        hexa = TypeMotDePasseOffusque::Create(TQVFactoryGUID::CreateGUID()).EnHexa();
        AParametres.JSONReponse().Ajouter("identifiantNav", std::make_unique<TChaineJson>(hexa));
    }
    TInfosSecurisationCompteSessionHttp& infos = InfosSecurisationCompteSession(session);
    infos.IdentifiantAppareil = TypeMotDePasseOffusque::Create(Formater("%s|%s|%s", {hexa, systeme, navigateur}));
    infos.DescriptionAppareil =
        TypeMotDePasseOffusque::Create(Formater("%s - %s - %s", {navigateur, systeme, AEchange.GetAdresseClient()}));
}

void TUtilitaireHttpSecurisationCompteCP::ConstruireSecurisationAuthentification(
    TParametresHttpRequeteCP& AParametres, TypeModeGestionDoubleAuthentification AModeParDefaut, const std::string& AEmail) {
    TSessionHttp& session = *AParametres.Session();
    TRef<IGestionSecurisationCompteServeur> gestion = GestionSecurisationCompteSession(session);
    if (!gestion)
        return;
    TObjetJson& reponse = AParametres.JSONReponse();
    reponse.Ajouter("modeSecurisationParDefaut", std::make_unique<TNombreJson>(static_cast<int64_t>(AModeParDefaut)));
    TypeInfosIHMSecurisationCompte ihm = gestion->ConstruireInfosIHM(AEmail);
    TypeInfosSecurisationCompte& infos = ihm.Infos;
    if (!infos.AuMoinsUneActionEstNecessaire() && !infos.FChangementStrategieImpose) {
        gestion->SetSecurisationValidee(true);
        return;
    }
    // Client bases, demonstrations and support tokens skip account protection.
    if (!ihm.ContextesBaseClient.EstVide() || gestion->EstEnModeDemo()) {
        infos.ViderActions();
        gestion->SetSecurisationValidee(true);
        return;
    }
    TObjetJson* r = &reponse;
    TJSONUtilitaire::AddPair(r, "actionsDoubleAuth", TJSONUtilitaire::CreerEnsembleNombre(Ordinaux(infos.FActions)));
    TJSONUtilitaire::AddPair(r, "modesPossibles", TJSONUtilitaire::CreerEnsembleNombre(Ordinaux(ihm.ModesPossibles)));
    if (infos.FChangementStrategieImpose) {
        reponse.Ajouter("changementStrategieImpose", std::make_unique<TBooleenJson>(true));
        const std::string libelle = ValeurEnClairOuVide(infos.FLibelleSaisi);
        if (!libelle.empty())
            reponse.Ajouter("libelleSaisieExistant", std::make_unique<TChaineJson>(libelle));
    }
    if (infos.FReInitCodePINPossible && infos.ActionAFaire(AIHMSC_SaisieCodePIZezSource)) {
        reponse.Ajouter("avecReinitPIN", std::make_unique<TBooleenJson>(true));
        reponse.Ajouter("emailOcculte", std::make_unique<TChaineJson>(infos.FEmailOcculte));
    }
    if (infos.ActionAFaire(AIHMSC_PersonnalisationMotDePasse)) {
        TUtilitaireHttpDiversCP::ConstruireJSONReglesSaisieMotDePasse(AParametres);
        const char* message = infos.FRaisonPersoMDP == RPMDP_MdpInitial       ? SMessageMdpInitial
                              : infos.FRaisonPersoMDP == RPMDP_ForcerPersonnalisation ? SMessageMdpForce
                                                                                       : SMessageMdpExpire;
        reponse.Ajouter("messageForcerModificationMdp", std::make_unique<TChaineJson>(message));
    }
}

void TUtilitaireHttpSecurisationCompteCP::ConstruirePreferencesSecurisation(TParametresHttpRequeteCP& AParametres) {
    TSessionHttp& session = *AParametres.Session();
    TRef<IGestionSecurisationCompteServeur> gestion = GestionSecurisationCompteSession(session);
    if (!gestion || gestion->EstEnModeDemo())
        return;
    const TypeInfosSaisiePreferencesSecurisationCompte prefs = gestion->GetInfosSaisiePreferences();
    if (prefs.ModesPossibles.EstVide())
        return;
    auto securisation = std::make_unique<TObjetJson>();
    if (prefs.ConsultationTemporaire || !prefs.ContextesBaseClient.EstVide() ||
        InfosSecurisationCompteSession(session).ProxyUTIInaccessible())
        securisation->Ajouter("nonEditable", std::make_unique<TBooleenJson>(true));
    TJSONUtilitaire::AddPair(securisation.get(), "modesPossibles",
                             TJSONUtilitaire::CreerEnsembleNombre(Ordinaux(prefs.ModesPossibles)));
    securisation->Ajouter("mode", std::make_unique<TNombreJson>(static_cast<int64_t>(prefs.ModeChoisi)));
    TSecuriteSessionHttp* securite = session.Securite();
    plateforme::TTableauJson* liste = TJSONUtilitaire::CreerListeElements(securisation.get(), "listeSourcesConnexions");
    for (const TypeAffSourceConnexionConnue& s : prefs.SourcesConnexionsConnues) {
        std::unique_ptr<TObjetJson> element =
            TJSONUtilitaire::CreerObjet(static_cast<int32_t>(s.Genre), ValeurEnClairOuVide(s.LibelleSaisi), -1);
        element->Ajouter("libelleSysteme", std::make_unique<TChaineJson>(ValeurEnClairOuVide(s.LibelleSysteme)));
        TJSONUtilitaire::SetDateTime(element.get(), "dateDerniereConnexion", s.DateDerniereConnexion, true);
        element->Ajouter("identifiantSysteme",
                         std::make_unique<TChaineJson>(securite ? securite->ChiffrerAES(s.IdentifiantSysteme.EnHexa())
                                                                : std::string()));
        liste->Ajouter(std::move(element));
    }
    AParametres.JSONReponse().Ajouter("securisation", std::move(securisation));
}

} // namespace qv
