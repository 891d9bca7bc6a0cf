#include "web-server/sessions/SessionRoutesHttp.h"

#include "CommunProduits/base/Chaines.h"
#include "web-server/core/EchangeConnexionHttp.h"
#include "web-server/core/GenerationPageHtml.h"
#include "web-server/sessions/SessionErreur.h"
#include "web-server/sessions/SessionGestionnaireHttp.h"

#include <algorithm>

namespace qv {

TUtilitaireTraitementRequeteHttpSession::TUtilitaireTraitementRequeteHttpSession(TGestionnaireSessionsHttp& AGestionnaire,
                                                                                 TRef<IBlackListServeurHttp> ABlackList)
    : FGestionnaire(&AGestionnaire), FBlackList(std::move(ABlackList)) {}

void TUtilitaireTraitementRequeteHttpSession::DeclarerVerifications() {
    DeclarerVerification("BLACKLISTAGE", [this](TEchangeConnexionHttp& e) { return VerifierBlacklistage(e); });
    DeclarerVerification("SESSIONSACTIVES", [this](TEchangeConnexionHttp&) { return FGestionnaire->EstActif(); });
}

bool TUtilitaireTraitementRequeteHttpSession::Verifier(const std::string& ANom, TEchangeConnexionHttp& AEchange) {
    if (!FDeclarees) {
        FDeclarees = true;
        DeclarerVerifications();
    }
    const auto i = FVerifications.find(ANom);
    return i != FVerifications.end() && i->second(AEchange);
}

bool TUtilitaireTraitementRequeteHttpSession::VerifierBlacklistage(TEchangeConnexionHttp& AEchange) {
    if (!FBlackList || !FBlackList->EstBloque(AEchange))
        return true;
    TSuiviConnexionHttp& suivi = AEchange.GetSuiviConnexion();
    suivi.Erreur = "en blacklist";
    const TypeGenreRequeteHttp genre = GenreRequeteHttp(AEchange.GetVerbe());
    if (genre == GRH_Post || genre == GRH_Put) {
        const bool authentification = suivi.NomAppel == "Identification" || suivi.NomAppel == "Authentification";
        AEchange.SetTypeMime("application/json");
        AEchange.SetTexteReponse(
            TSessionErreur::RenvoyerErreur(authentification ? HttpErreurRequete_MaxAuth : HttpErreurRequete_BlackList));
    } else {
        AEchange.SetTypeMime("text/html");
        AEchange.SetTexteReponse(
            GetPageErreur("Le site n'est pas disponible.", "Votre adresse IP est provisoirement suspendue!", AEchange));
    }
    return false;
}

std::string TUtilitaireTraitementRequeteHttpSession::GetPageErreur(const std::string& ATitre, const std::string& AMessage,
                                                                   TEchangeConnexionHttp& AEchange) {
    return TGenerationPageHtml::GetPageErreur(ATitre, AMessage, "", AEchange.GetRacine(), AEchange.GetServiceErreur().Get(),
                                              false);
}

bool TFiltreRequeteSession::EstConcernePar(TEchangeConnexionHttp&, const std::string& AUriChemin) {
    std::string bas = AUriChemin.substr(0, FPrefixe.size());
    std::transform(bas.begin(), bas.end(), bas.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return bas == FPrefixe;
}

bool TTraitementRequeteAppelFonction::VerifierPost(TEchangeConnexionHttp& AEchange) {
    return FGestionnaireSessions->NumeroSessionDeUrl(AEchange);
}

bool TTraitementRequeteAppelFonction::VerifierRequete(TEchangeConnexionHttp& AEchange) {
    if (!TTraitementRequeteHttpSession::VerifierRequete(AEchange))
        return false;
    if (FUtilitaire->Verifier("SESSIONSACTIVES", AEchange))
        return true;
    AEchange.SetTypeMime("application/json");
    AEchange.SetTexteReponse(TSessionErreur::RenvoyerErreur(HttpErreurRequete_Publication));
    return false;
}

namespace {

void RepondreJson(TEchangeConnexionHttp& AEchange, std::string ATexte) {
    if (!ATexte.empty())
        AEchange.SetTypeMime("application/json");
    AEchange.SetTexteReponse(std::move(ATexte));
}

} // namespace

void TTraitementRequeteAppelFonction::TraiterRequete(TEchangeConnexionHttp& AEchange) {
    RepondreJson(AEchange, FGestionnaireSessions->AppelFonction(AEchange));
    // A client this very request put in quarantine (a failed login) gets the blacklist's answer.
    if (!AEchange.TraitementEnCoursNonTermine())
        FUtilitaire->Verifier("BLACKLISTAGE", AEchange);
}

bool TTraitementRequeteAppelPolling::VerifierRequete(TEchangeConnexionHttp& AEchange) {
    // A poll coming back after its wait was checked when it arrived.
    if (AEchange.GetTraitementEnCours())
        return true;
    return TTraitementRequeteAppelFonction::VerifierRequete(AEchange);
}

void TTraitementRequeteAppelPolling::TraiterRequete(TEchangeConnexionHttp& AEchange) {
    RepondreJson(AEchange, FGestionnaireSessions->AppelPolling(AEchange));
    if (!AEchange.TraitementEnCoursNonTermine())
        FUtilitaire->Verifier("BLACKLISTAGE", AEchange);
}

bool TTraitementRequeteAppelDeconnexion::VerifierRequete(TEchangeConnexionHttp& AEchange) {
    return TTraitementRequeteHttpSession::VerifierRequete(AEchange) && FUtilitaire->Verifier("SESSIONSACTIVES", AEchange);
}

void TTraitementRequeteAppelDeconnexion::TraiterRequete(TEchangeConnexionHttp& AEchange) {
    if (!FGestionnaireSessions->Parametres().DesactiverDeconnexionSurFermetureNav)
        FGestionnaireSessions->DeconnecterSessionDeJSON(AEchange);
}

void EnregistrerRoutesSessions(TAiguilleurHttp& AAiguilleur, TRef<TUtilitaireTraitementRequeteHttpSession> AUtilitaire,
                               bool AAvecPolling, const TypeBlocsIp& ABlocsAutorises) {
    auto ajouter = [&](std::unique_ptr<TFiltreTraitementRequeteHttp> AFiltre, TRef<TTraitementRequeteHttpSession> ATraitement) {
        ATraitement->SetBlocsIpAutorises(ABlocsAutorises);
        AAiguilleur.AjouterFiltre(std::move(AFiltre), ATraitement);
    };
    ajouter(std::make_unique<TFiltreRequeteAppelFonction>(), Creer<TTraitementRequeteAppelFonction>(AUtilitaire));
    if (AAvecPolling)
        ajouter(std::make_unique<TFiltreRequeteAppelPolling>(), Creer<TTraitementRequeteAppelPolling>(AUtilitaire));
    ajouter(std::make_unique<TFiltreRequeteAppelDeconnexion>(), Creer<TTraitementRequeteAppelDeconnexion>(AUtilitaire));
}

} // namespace qv
