#include "web-server/administration/ServiceRapportErreur.h"

#include "CommunProduits/base/Attente.h"
#include "CommunProduits/base/Chaines.h"
#include "CommunProduits/security/ClientHttp.h"
#include "CommunProduits/security/UrlDecomposee.h"

#include <thread>

namespace qv {

namespace {

void Element(std::string& ADocument, const char* ANom, std::string_view AValeur) {
    ADocument += "<";
    ADocument += ANom;
    ADocument += ">";
    ADocument += EchapperTexteXml(AValeur, false);
    ADocument += "</";
    ADocument += ANom;
    ADocument += ">";
}

} // namespace

std::string DocumentRapportErreur(const TInfosRapportErreur& I) {
    std::string d = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><RapportErreur>";
    Element(d, "Produit", I.NomProduit);
    Element(d, "Composant", I.NomComposant);
    Element(d, "Pays", I.Pays);
    Element(d, "Plateforme", std::to_string(I.Plateforme));
    Element(d, "Version", I.Version);
    Element(d, "Machine", I.Machine);
    Element(d, "SystemeExploitation", I.SystemeExploitation);
    Element(d, "Administrateur", I.Administrateur ? "1" : "0");
    Element(d, "Debug", I.Debug ? "1" : "0");
    Element(d, "Adresse", I.Adresse);
    Element(d, "ClassName", I.NomClasse);
    Element(d, "CauseTechnique", I.CauseTechnique);
    Element(d, "Commentaire", I.Commentaire);
    Element(d, "FormatDecimal", I.FormatDecimal);
    Element(d, "DateMachine", I.DateMachine);
    Element(d, "AffichageCourant", I.AffichageCourant);
    Element(d, "FichesOuvertes", I.FichesOuvertes);
    Element(d, "Moniteurs", I.Moniteurs);
    Element(d, "TQui", I.TQui);
    Element(d, "ModeConnexion", I.ModeConnexion);
    Element(d, "DisqueDistant", I.DisqueDistant ? "1" : "0");
    d += "</RapportErreur>";
    return d;
}

TServiceRapportErreur::TServiceRapportErreur(TSessionClientsHttp& ASessions, std::string AUrl)
    : FSessions(ASessions), FUrl(std::move(AUrl)) {}

void TServiceRapportErreur::Envoyer(const TInfosRapportErreur& AInfos) {
    if (FUrl.empty())
        return;
    TypeUrlDecomposee url;
    if (!url.TrySetUrlComplete(FUrl))
        return;
    const std::string document = DocumentRapportErreur(AInfos);
    // A report never holds up the caller; each step of the post is bounded by its time-outs.
    std::lock_guard verrou(FMutex);
    FEnvois.emplace_back([&sessions = FSessions, url, document] {
        try {
            TClientHttp client(sessions, url.NomServeur, url.PortTcp);
            TRequeteHttp requete(client, Creer<TAttenteBloquante>(), "POST", url.ParamUrl + url.ExtraInfo, url.Https,
                                 true);
            requete.AffecterTimeOuts(10000, 10000, 30000, 30000);
            requete.Executer(std::span(reinterpret_cast<const uint8_t*>(document.data()), document.size()),
                             "Content-Type: text/xml; charset=utf-8\r\n");
        } catch (...) {
            // A report that cannot be sent is lost: reporting must never fail the program.
        }
    });
}

TServiceRapportErreur::~TServiceRapportErreur() {
    for (std::thread& t : FEnvois)
        t.join();
}

} // namespace qv
