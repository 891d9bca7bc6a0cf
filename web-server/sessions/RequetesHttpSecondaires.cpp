#include "web-server/sessions/RequetesHttpSecondaires.h"

#include "CommunProduits/base/Attente.h"
#include "CommunProduits/base/Exceptions.h"
#include "CommunProduits/security/ClientHttp.h"
#include "CommunProduits/security/UrlDecomposee.h"
#include "web-server/core/EchangeConnexionHttp.h"

namespace qv {

TThreadRequeteHttp::TThreadRequeteHttp(TSessionClientsHttp& ASessionsHttp, std::string AUrl, std::string AMethode,
                                       std::string AEntetes, std::vector<uint8_t> ARequete,
                                       const std::vector<std::string>& AEntetesReponsesSouhaitees,
                                       int32_t AnResolveTimeout, int32_t AnConnectTimeout, int32_t AnSendTimeout,
                                       int32_t AnReceiveTimeout)
    : FSessionsHttp(ASessionsHttp), FUrl(std::move(AUrl)), FMethode(std::move(AMethode)),
      FEntetes(std::move(AEntetes)), FRequete(std::move(ARequete)), FnResolveTimeout(AnResolveTimeout),
      FnConnectTimeout(AnConnectTimeout), FnSendTimeout(AnSendTimeout), FnReceiveTimeout(AnReceiveTimeout) {
    for (const std::string& nom : AEntetesReponsesSouhaitees)
        FEntetesReponse.push_back({nom, {}});
}

void TThreadRequeteHttp::Execute() {
    TypeUrlDecomposee url;
    url.SetUrlComplete(FUrl);
    TClientHttp client(FSessionsHttp, url.NomServeur, url.PortTcp);
    TRequeteHttp requete(client, Creer<TAttenteBloquante>(), FMethode, url.ParamUrl + url.ExtraInfo, url.Https, false,
                         "HTTP/1.1");
    requete.AffecterTimeOuts(FnResolveTimeout, FnConnectTimeout, FnSendTimeout, FnReceiveTimeout);
    std::string entetes = FEntetes;
    if (const std::string auth = url.AuthentificationBasique(); !auth.empty()) {
        if (!entetes.empty())
            entetes += "\r\n";
        entetes += auth;
    }
    requete.Executer(FRequete, entetes);
    FReponse = requete.Reponse();
    FTypeMimeReponse = requete.TypeMimeReponse();
    FSetCookieReponse = requete.SetCookie();
    FStatutReponse = requete.StatutReponse();
    FStrStatutReponse = requete.StrStatutReponse();
    for (TypeEnteteReponse& e : FEntetesReponse)
        e.Valeur = requete.GetEnteteHttpParNom(e.Nom);
}

void TServiceRequeteHttpThreadSecondaire::LancerRequeteHttp(
    TSessionClientsHttp& ASessionsHttp, std::string AUrl, std::string AMethode, std::string AEntetes,
    std::vector<uint8_t> ARequete, const std::vector<std::string>& AEntetesReponsesSouhaitees, int32_t AnResolveTimeout,
    int32_t AnConnectTimeout, int32_t AnSendTimeout, int32_t AnReceiveTimeout) {
    if (FThread)
        throw Exception("Une requête HTTP est déjà en cours pour ce service.");
    auto requete = std::make_shared<TThreadRequeteHttp>(ASessionsHttp, std::move(AUrl), std::move(AMethode),
                                                        std::move(AEntetes), std::move(ARequete),
                                                        AEntetesReponsesSouhaitees, AnResolveTimeout, AnConnectTimeout,
                                                        AnSendTimeout, AnReceiveTimeout);
    FRequete = requete;
    // The job keeps its own reference: a thread left running past the stop limit outlives us.
    FThread = std::make_unique<TThreadTraitementLong>("RequeteHttp", [requete] { requete->Execute(); });
    AjouterAuxServicesApplication();
}

void TServiceRequeteHttpThreadSecondaire::TraiterResultat() {
    const std::shared_ptr<TThreadRequeteHttp> r = std::move(FRequete);
    TraiterResultat(r->Reponse(), r->StatutReponse(), r->StrStatutReponse(), r->TypeMimeReponse(),
                    r->EntetesReponse(), FThread->ExceptionFatale());
}

void TServiceRequeteHttpThreadSecondaire::TraiterResultat(const std::vector<uint8_t>& AReponse,
                                                          const std::string& AStatut, const std::string& AStrStatut,
                                                          const std::string& ATypeMime,
                                                          const TypeEntetesReponse& AEntetes,
                                                          std::exception_ptr AException) {
    if (!AException && (AStatut.size() != 3 || AStatut[0] != '2'))
        AException = std::make_exception_ptr(Exception(AStrStatut));
    GererFinRequeteHttp(AReponse, ATypeMime, AEntetes, std::move(AException));
}

void TServiceRequeteHttpThreadSecondaire::GererFinRequeteHttp(const std::vector<uint8_t>&, const std::string&,
                                                              const TypeEntetesReponse&, std::exception_ptr) {}

bool TExploitationReponseAccesSiteServeur::GetReponse(std::string& AUrl, std::string& ATitre, std::string& AMessage) {
    AUrl = FUrl;
    ATitre = FTitre;
    AMessage = FMessage;
    return !FUrl.empty() || !FTitre.empty() || !FMessage.empty();
}

TConditionAttenteEchangeExploitationReponseAccesSiteServeur::TConditionAttenteEchangeExploitationReponseAccesSiteServeur(
    TEchangeConnexionHttp* AEchange, TLectureCompteurMillisecondes ACompteur)
    : TConditionAttenteEchangeConnexionHttp(AEchange, cDelaiAttenteEchangeHttpDefaut, ACompteur),
      FEchangeConnexion(AEchange) {}

bool TConditionAttenteEchangeExploitationReponseAccesSiteServeur::EstEnAttente() {
    if (FEchangeTermine || !FEchangeConnexion)
        return false;
    TRef<IExploitationReponseAccesSiteServeur> exploitation;
    if (!FEchangeConnexion->Extensions().TryGet(exploitation) || !exploitation)
        return false;
    std::string url, titre, message;
    return !exploitation->GetReponse(url, titre, message);
}

} // namespace qv
