#include "web-server/project/PageDiagnostic.h"

#include "CommunProduits/base/Chronometre.h"
#include "CommunProduits/base/Format.h"
#include "CommunProduits/security/DroitsWindows.h"
#include "CommunProduits/security/UrlDecomposee.h"
#include "platform/boucle/Horloge.h"
#include "web-server/core/EchangeConnexionHttp.h"
#include "web-server/core/GenerationPageHtml.h"
#include "web-server/core/TexteHttp.h"

#include <chrono>
#include <exception>
#include <memory>

namespace qv {

namespace {

std::string ZeroUn(bool A) {
    return A ? "1" : "0";
}

// "dd/mm/yy hh:nn" in local time.
std::string DateHeureLocale() {
    const int64_t utc =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    const int64_t local = utc + plateforme::DecalageLocalALInstantUtc(utc);
    int64_t jour = local / 86400, seconde = local % 86400;
    if (seconde < 0) {
        seconde += 86400;
        --jour;
    }
    const auto d = std::chrono::year_month_day(std::chrono::sys_days(std::chrono::days(jour)));
    return Formater("%.2d/%.2d/%.2d %.2d:%.2d",
                    {static_cast<unsigned>(d.day()), static_cast<unsigned>(d.month()),
                     static_cast<int>(d.year()) % 100, static_cast<int>(seconde / 3600),
                     static_cast<int>(seconde % 3600 / 60)});
}

std::string Joindre(const std::vector<std::string>& AListe, const std::string& ASeparateur) {
    std::string r;
    for (size_t i = 0; i < AListe.size(); ++i)
        r += (i ? ASeparateur : std::string()) + AListe[i];
    return r;
}

std::string NomModePremiereConnexion(TypeModePremiereConnexion AMode) {
    switch (AMode) {
    case TypeModePremiereConnexion::mpcChercherParIdentite:
        return "ChercherParIdentite";
    case TypeModePremiereConnexion::mpcChercherParIdProduit:
        return "ChercherParIdProduit";
    case TypeModePremiereConnexion::mpcDoubleAuth:
        return "DoubleAuth";
    case TypeModePremiereConnexion::mpcRefuserAcces:
        return "RefuserAcces";
    }
    return {};
}

} // namespace

TTraitementRequeteTest::TTraitementRequeteTest(TypeSourcesPageDiagnostic ASources, TConteneurProjetsHttp* AConteneur,
                                               TSessionClientsHttp& ASessionClients, TRef<IAttente> AAttente,
                                               TRef<IInformationApplication> AInformationApplication,
                                               TypeAdressesTestDiagnostic AAdresses)
    : FSources(std::move(ASources)), FConteneur(AConteneur), FSessionClients(ASessionClients),
      FAttente(std::move(AAttente)), FInformationApplication(std::move(AInformationApplication)),
      FAdresses(std::move(AAdresses)) {}

std::string TTraitementRequeteTest::Ligne(const std::string& ATitre, const std::string& AValeur) {
    return "<tr><td class=\"Titre\">" + ATitre + "</td><td>" + AValeur + "</td></tr>";
}

std::string TTraitementRequeteTest::Section(const std::string& ATitre) {
    return "<tr><th colspan=\"2\">" + ATitre + "</th></tr>";
}

std::string TTraitementRequeteTest::Lien(const std::string& AUrl) {
    return "<a href=\"" + AUrl + "\" target=\"_blank\">" + AUrl + "</a>";
}

bool TTraitementRequeteTest::VerifierRequete(TEchangeConnexionHttp& AEchange) {
    if (!TTraitementRequeteHttp::VerifierRequete(AEchange))
        return false;
    const bool base = FSources.BaseChargee && FSources.BaseChargee();
    if (!base || (FSources.EtatModeExclusif && FSources.EtatModeExclusif() == 2)) {
        AEchange.RepondreErreurServeur();
        return false;
    }
    return true;
}

void TTraitementRequeteTest::TraiterRequete(TEchangeConnexionHttp& AEchange) {
    const bool detail = AEchange.GetParametreRequete("detail") == "1";
    int32_t timeOut = 0;
    try {
        timeOut = std::stoi(AEchange.GetParametreRequete("timeout"));
    } catch (const std::exception&) {
        timeOut = 0;
    }
    const std::optional<TypeDelegationCasDiagnostic> cas =
        FSources.DelegationCas ? FSources.DelegationCas() : std::optional<TypeDelegationCasDiagnostic>();
    const uint8_t modeAcces = FSources.ModeAcces ? FSources.ModeAcces() : 0;
    const std::string acces = modeAcces == 1   ? ChargerChaine(SAccesModification)
                              : modeAcces == 2 ? ChargerChaine(SAccesConsultation)
                                               : std::string();

    std::string t = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>"
                    "<!DOCTYPE html><html><head><title></title>"
                    "<meta http-equiv=\"X-UA-Compatible\" content=\"IE=edge\" />"
                    "<style type=\"text/css\">"
                    "body { font-family: Arial, Helvetica, sans-serif; }"
                    "table { border-collapse:collapse; border-spacing: 0; border-style:solid; border-width: 2px; "
                    "padding: 5px; }"
                    "th { background-color:#F0F0F0; border-spacing: 0; border-style:solid; border-width: 2px; "
                    "padding: 5px; }"
                    "td { border-spacing: 0; border-style:solid; border-width: 2px; padding: 5px; }"
                    ".Titre { background-color:#E0E0E0; border-spacing: 0; border-style:solid; border-width: 2px; "
                    "padding: 5px; width: 200px;}"
                    "</style></head><body><table>";
    t += Section(".ZEZ");
    t += Ligne("Version", FInformationApplication
                              ? TypeVersion(FInformationApplication->GetVersion(), 4, true).EnChaine(".", 0)
                              : std::string());
    t += Ligne("Windows", InfoOSEnChaine());
    t += Ligne("Date", DateHeureLocale());
    t += Ligne("Accès", acces);
    if (detail) {
        t += Ligne("Accès journaux", ZeroUn(FSources.AutoriserLogADistance && FSources.AutoriserLogADistance()));
        t += Ligne("Durée max requête", FSources.RequeteLaPlusLongue ? FSources.RequeteLaPlusLongue() : std::string());
        t += Ligne("Nombre de saisies sans réponse serveur",
                   std::to_string(FSources.NombreSaisiesSansReponse ? FSources.NombreSaisiesSansReponse() : 0));
        // The server draws nothing: it holds no graphics object of the system.
        t += Ligne("Handle GDI", "0");
        t += PartiePublication();

        const TypeInfoProxyHttp proxy = TypeInfoProxyHttp::GetConfigProxyParDefaut();
        std::string genre = std::to_string(proxy.GenreConfig) + " : ";
        if (proxy.GenreConfig == CAccesSansProxy)
            genre += "NO PROXY";
        else if (proxy.GenreConfig == CAccesProxyNomme)
            genre += "NAMED PROXY";
        else if (proxy.GenreConfig == 0)
            genre += "DEFAULT PROXY";
        t += Section("Paramètres PROXY");
        t += Ligne("Genre config", genre);
        t += Ligne("Serveur Proxy", proxy.ServeurProxy);
        t += Ligne("Pas De Proxy Pour", proxy.PasDeProxyPour);

        t += PartieCas(cas);

        t += Section("TEST Internet");
        t += TesterUrl(FAdresses.SiteHttp, timeOut, false);
        t += TesterUrl(FAdresses.SiteEditeur, timeOut, false);
        t += TesterUrl(FAdresses.ModelesCas, timeOut, false);
        t += PartieTestCas(cas ? cas->Parametres : TypeParamAuthCas{}, timeOut == 0 ? 10000 : timeOut);

        t += Section("Base de données");
        t += Ligne("Nombre fichiers externes",
                   std::to_string(FSources.NombreFichiersExternes ? FSources.NombreFichiersExternes() : 0));
        t += PartieLangue();
        t += PartieAideContextuelle();
    }
    t += Section("Navigateur");
    t += Ligne("User agent", "<script>document.writeln (navigator.userAgent)</script>");
    t += "</table></body></html>";
    AEchange.SetTexteReponse(std::move(t));
}

std::string TTraitementRequeteTest::PartieCas(const std::optional<TypeDelegationCasDiagnostic>& ADelegation) {
    const TypeParamAuthCas c = ADelegation ? ADelegation->Parametres : TypeParamAuthCas{};
    const std::string s = ADelegation ? ADelegation->UrlService : std::string();
    const bool actif = ADelegation && ADelegation->AvecParametresActifs && ADelegation->Actif;
    std::string t = Section("Paramètres CAS");
    t += Ligne("Activé", ZeroUn(actif));
    std::string adresses = "<div>" + s + "</div>";
    if (c.ConfigStandard)
        adresses += Lien(c.UrlServeurCas) + "<br/>&nbsp;<br/>&nbsp;";
    else
        adresses += "&nbsp;<br/>" + Lien(c.UrlLoginCas) + "<br/>" + Lien(c.UrlValidationCas);
    t += Ligne("URL de service<br/>URL serveur CAS<br/>URL login CAS<br/>URL validation CAS", adresses);
    t += Ligne("Authentification directe<br/>Accès invité",
               ZeroUn(c.LoginDirect) + "<br/>" + ZeroUn(c.AccesInviteSansCAS));
    t += Ligne("Modèle configuration CAS",
               std::to_string(c.IDModeleConfig) + (c.ModelePersonnalisee ? " (personnalisée)" : ""));
    t += Ligne("Définition de l'identifiant",
               ZeroUn(c.UtiliserAttributLogin) + "<br/>" +
                   (!c.NomsAttributs.Login.empty() ? "Utiliser l'attribut CAS : " + c.NomsAttributs.Login
                                                   : std::string("Utiliser l'identifiant utilisateur CAS (Subject)")));
    t += Ligne("Mode première connexion", NomModePremiereConnexion(c.ModePremiereConnexion));
    const TypeNomsAttributsCas& n = c.NomsAttributs;
    t += Ligne("Nom<br/>Prénom<br/>Date de naissance<br/>Code Postal<br/>Profil",
               n.Nom + "<br/>" + n.Prenom + "<br/>" + n.DateNaissance + "<br/>" + n.CodePostal + "<br/>" + n.Profil +
                   "<br/>");
    const TypeFiltresCategoriesCas& f = c.FiltresCategories;
    std::string filtres;
    for (const auto* liste : {&f.Enseignants, &f.Etudiants, &f.Parents, &f.Secretariat, &f.Appariteurs, &f.Entreprises})
        filtres += Joindre(*liste, ";") + "<br/>";
    t += Ligne("Enseignants<br/>Etudiants<br/>Parents<br/>Sécretariat<br/>Appariteurs<br/>Entreprise", filtres);
    std::string espaces;
    if (ADelegation && ADelegation->AvecParametresActifs)
        for (uint8_t e : ADelegation->EspacesAutorises)
            espaces += (FSources.NomEspace ? FSources.NomEspace(e) : std::to_string(e)) + "<br/>";
    t += Ligne("Espaces autorisés pour la délégation", espaces);
    return t;
}

std::string TTraitementRequeteTest::PartiePublication() {
    const TypeParametresPublicationDiagnostic p =
        FSources.ParametresPublication ? FSources.ParametresPublication() : TypeParametresPublicationDiagnostic{};
    std::string t = Section("Paramètres publication");
    t += Ligne("IP", Joindre(p.AdressesIPv4, ", "));
    t += Ligne("Port", std::to_string(p.PortEcoute));
    t += Ligne("Nom machine", p.NomMachine);
    t += Ligne("Protocole", p.Securise ? "https" : "http");
    t += Ligne("Racine", p.Racine);
    t += Ligne("Adresse publique", p.AdressePublique);
    return t;
}

std::string TTraitementRequeteTest::PartieLangue() {
    std::string t = Section("Langue");
    t += Ligne("IdLangue", ChargerChaine(SIdLangueDefaut));
    t += Ligne("CodeLangueIso639_1", ChargerChaine(SCodeLangueDefaut));
    t += Ligne("CodeLangueIso639_2", ChargerChaine(SCodeLangue3Defaut));
    t += Ligne("CodeLangueIet", ChargerChaine(SCultureDefaut));
    return t;
}

std::string TTraitementRequeteTest::PartieAideContextuelle() {
    const uint8_t environnement = FInformationApplication ? FInformationApplication->GetEnvironnement() : 255;
    static const char* const CNoms[] = {"Production", "Pre Production", "Developpement"};
    const bool connu = environnement <= 2;
    const std::string url = connu ? FAdresses.AideContextuelle[environnement] : std::string();
    std::string t = Section("Aide Contextuelle");
    t += Ligne("Environnement", connu ? CNoms[environnement] : "");
    t += Ligne("URL", url);
    t += TesterUrl(url, 0, false);
    return t;
}

std::string TTraitementRequeteTest::PartieTestCas(const TypeParamAuthCas& AParametres, int32_t ATimeOut) {
    const std::string adressePublique =
        FSources.ParametresPublication ? FSources.ParametresPublication().AdressePublique : std::string();
    const std::string methode = AParametres.ConfigStandard ? std::string() : AParametres.GetMethodeValidation();
    std::string chemin;
    bool post = false;
    if (methode.empty() || http::EgalSansCasse(methode, "samlValidate")) {
        chemin = "/samlValidate?TARGET=";
        post = true;
    } else if (http::EgalSansCasse(methode, "serviceValidate")) {
        chemin = "/serviceValidate?service=";
    } else if (http::EgalSansCasse(methode, "proxyValidate")) {
        chemin = "/proxyValidate?service=";
    }
    const std::string url = AParametres.GetUrlValidServeurCas(adressePublique, chemin, CTicketServiceFactice);
    if (url.empty())
        return {};
    return Section("TEST CAS") + TesterUrl(url, ATimeOut, post);
}

std::string TTraitementRequeteTest::CorpsRequeteSaml() {
    return Formater("<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\">"
                    "<SOAP-ENV:Header/><SOAP-ENV:Body>"
                    "<samlp:Request xmlns:samlp=\"urn:oasis:names:tc:SAML:1.0:protocol\" MajorVersion=\"1\" "
                    "MinorVersion=\"1\" RequestID=\"%s\" IssueInstant=\"%s\">"
                    "<samlp:AssertionArtifact>%s</samlp:AssertionArtifact>"
                    "</samlp:Request></SOAP-ENV:Body></SOAP-ENV:Envelope>",
                    {CIdRequeteSamlFactice, CInstantRequeteSamlFactice, CArtefactSamlFactice});
}

std::string TTraitementRequeteTest::TesterUrl(const std::string& AUrl, int32_t ATimeOut, bool APost) {
    std::string r = "<tr><td class=\"Titre\">" + AUrl + "</td>";
    TypeUrlDecomposee u;
    if (AUrl.empty() || !u.TrySetUrlComplete(AUrl) || u.NomServeur.empty())
        return r + "<td></td></tr>";
    std::unique_ptr<TClientHttp> client;
    std::unique_ptr<TRequeteHttp> requete;
    try {
        client = std::make_unique<TClientHttp>(FSessionClients, u.NomServeur, u.PortTcp);
        requete = std::make_unique<TRequeteHttp>(*client, FAttente, APost ? "POST" : "GET", u.ParamUrl + u.ExtraInfo,
                                                 u.Https, false, "HTTP/1.1");
        if (ATimeOut > 0)
            requete->AffecterTimeOuts(ATimeOut, ATimeOut, ATimeOut, ATimeOut);
    } catch (const std::exception&) {
        return r + "<td></td></tr>";
    }
    TChronometre chrono("TesterUrl");
    chrono.Start();
    try {
        if (APost) {
            const std::string corps = CorpsRequeteSaml();
            requete->Executer(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(corps.data()), corps.size()),
                              "Content-Type: application/xml; charset=\"utf-8\"\r\n");
        } else {
            requete->Executer();
        }
        chrono.Stop();
        r += "<td>" + requete->StatutReponse() + " (" + chrono.TraceDebug() + ")</td>";
    } catch (const std::exception& e) {
        chrono.Stop();
        r += "<td>" + std::string(e.what()) + " (" + chrono.TraceDebug() + ")</td>";
    }
    return r + "</tr>";
}

} // namespace qv
