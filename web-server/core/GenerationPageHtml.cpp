#include "web-server/core/GenerationPageHtml.h"

#include "CommunProduits/base/AleatoireCodes.h"
#include "CommunProduits/base/Chaines.h"
#include "CommunProduits/base/Format.h"
#include "CommunProduits/base/ObjetJSON.h"
#include "web-server/core/EchangeConnexionHttp.h"
#include "web-server/core/TexteHttp.h"

#include <charconv>

namespace qv {

using http::FormaterOuTel;
using http::Html;

namespace {

constexpr const char* CFinLigne = "\r\n";

bool LireIdLangue(std::string_view ATexte, TypeIdLangue& AValeur) {
    unsigned v = 0;
    const auto [fin, err] = std::from_chars(ATexte.data(), ATexte.data() + ATexte.size(), v);
    if (ATexte.empty() || err != std::errc() || fin != ATexte.data() + ATexte.size() || v > 0xFFFF)
        return false;
    AValeur = static_cast<TypeIdLangue>(v);
    return true;
}

std::string NomApplication(IInformationApplication* AApplication) {
    return AApplication ? AApplication->GetNomApplication() : std::string();
}

} // namespace

uint16_t TGenerationPageHtml::IdLangueDefaut() {
    TypeIdLangue l = 0;
    return LireIdLangue(ChargerChaine(SIdLangueDefaut), l) ? l : 0;
}

std::string TGenerationPageHtml::GetDoctype() {
    return std::string("<!DOCTYPE html>") + CFinLigne;
}

std::string TGenerationPageHtml::GetEntete(IInformationApplication* AApplication, const std::string& ATitle,
                                           const std::string& ANomEtablissement, const std::string& AVilleEtablissement,
                                           const std::string& ANomEspace, const std::string& AMetaDescription,
                                           const std::string& ACouleurTheme, bool APourMobiles, bool AEstiOS,
                                           bool ABloquerReferencement) {
    const std::string application = NomApplication(AApplication);
    std::string r;
    auto ligne = [&r](const std::string& ATexte) { r += ATexte + CFinLigne; };
    ligne(" <base target=\"_blank\">");
    ligne(" <title>" + Html(FormaterOuTel(ATitle, {application, ANomEtablissement})) + "</title>");
    if (!AMetaDescription.empty())
        ligne(" <meta name=\"description\" content=\"" +
              Html(FormaterOuTel(AMetaDescription, {ANomEspace, ANomEtablissement, AVilleEtablissement})) + "\">");
    if (!AVilleEtablissement.empty())
        ligne(" <meta name=\"geo.placename\" content=\"" + Html(AVilleEtablissement) + "\">");
    if (ABloquerReferencement)
        ligne(" <meta name=\"robots\" content=\"noindex\">");
    if (APourMobiles) {
        ligne(AEstiOS ? " <meta name=\"viewport\" content=\"initial-scale=1.0, maximum-scale=1.0, width=device-width\">"
                      : " <meta name=\"viewport\" content=\"initial-scale=1.0, width=device-width\">");
        ligne(" <meta name=\"apple-mobile-web-app-capable\" content=\"yes\">");
        ligne(" <meta name=\"mobile-web-app-capable\" content=\"yes\">");
    } else {
        ligne(" <meta name=\"viewport\" content=\"initial-scale=1.0, width=device-width\">");
    }
    ligne(" <link rel=\"apple-touch-icon\" sizes=\"180x180\" href=\"./images/apple-touch-icon.png\">");
    ligne(" <link rel=\"icon\" type=\"image/png\" href=\"./images/favicon-32x32.png\" sizes=\"32x32\">");
    ligne(" <link rel=\"icon\" type=\"image/png\" href=\"./images/favicon-16x16.png\" sizes=\"16x16\">");
    ligne(" <link rel=\"manifest\" href=\"./images/manifest.json\">");
    ligne(" <link rel=\"mask-icon\" href=\"./images/favicon.svg\">");
    if (!application.empty()) {
        ligne(" <meta name=\"apple-mobile-web-app-title\" content=\"" + Html(application) + "\">");
        ligne(" <meta name=\"application-name\" content=\"" + Html(application) + "\">");
    }
    if (!ACouleurTheme.empty())
        ligne(" <meta name=\"theme-color\" content=\"" + Html(ACouleurTheme) + "\">");
    return r;
}

std::string TGenerationPageHtml::GetPrefixeDeclarationTraductions(uint32_t ANumeroEspace, const std::string& ACRC32) {
    return "E_" + std::to_string(ANumeroEspace) + "_C_" + ACRC32 + "_L_" + ChargerChaine(SIdLangueDefaut);
}

std::string TGenerationPageHtml::GetDeclarationFichierJs(uint32_t ANumeroEspace, const std::string& ACRC32,
                                                         const std::string& Url) {
    return "<script src=\"" + GetPrefixeDeclarationTraductions(ANumeroEspace, ACRC32) + "/" + Url + "\"></script>";
}

std::string TGenerationPageHtml::GetDeclarationFichierCss(uint32_t ANumeroEspace, const std::string& ACRC32,
                                                          const std::string& Url, const std::string& AMedia) {
    return "<link rel=\"stylesheet\" type=\"text/css\" href=\"" + GetPrefixeDeclarationTraductions(ANumeroEspace, ACRC32) +
           "/" + Url + "\"" + (AMedia.empty() ? std::string() : " media=\"" + AMedia + "\"") + ">";
}

std::string TGenerationPageHtml::CreateCSPNonce() {
    return TQVFactoryGUID::CreateGUIDHexa();
}

std::string TGenerationPageHtml::GetCSPEspaces(const std::string& AScriptSrcNonce, const std::string& AScriptSrcSupp,
                                               const std::string& AConnectSRC, const std::string& AMediaSRC,
                                               const std::string& AFrameAncestor, const std::string& AUrlReportUri) {
    std::string r = "default-src 'self';";
    r += std::string(http::Rogner("script-src 'self' 'nonce-" + AScriptSrcNonce + "' " + AScriptSrcSupp)) + ";";
    r += "script-src-attr 'unsafe-inline';";
    r += "style-src 'self' 'unsafe-inline';";
    if (!AConnectSRC.empty())
        r += "connect-src 'self' " + AConnectSRC + ";";
    r += "img-src * data: blob:;";
    if (!AMediaSRC.empty())
        r += "media-src " + AMediaSRC + ";";
    r += "base-uri 'self';";
    r += "form-action 'self';";
    if (!AFrameAncestor.empty())
        r += "frame-ancestors " + AFrameAncestor + ";";
    if (!AUrlReportUri.empty())
        r += "report-uri " + AUrlReportUri + ";";
    return r;
}

std::string TGenerationPageHtml::GetScriptEspaces(const TJSONObject* AJSONParams, uint32_t ANumeroSession,
                                                  const std::string& ACSPNonce, const std::string& AScriptJS,
                                                  IActivationFonctionnalite* AActivationFonctionnalite,
                                                  bool AAvecRedimensionnementCadre) {
    std::string r = " <script nonce=\"" + ACSPNonce + "\">";
    r += std::string("(function(){") + CFinLigne;
    if (!AScriptJS.empty())
        r += AScriptJS + CFinLigne;
    r += std::string("QV.identLogClientleger = \"LogClientLeger\";") + CFinLigne;
    r += "QV.msgTitreErreurPage= \"" + ChargerChaine(SErreurChargementPage) + "\";" + CFinLigne;
    r += "QV.msgMessageErreurPage = \"" + ChargerChaine(SNavigateurNonSupporte) + "\";" + CFinLigne;
    if (AAvecRedimensionnementCadre)
        r += std::string("try{parent.document.getElementById(\"Cadres\").rows=\"0,*,0\";}catch(e){}") + CFinLigne;
    if (AActivationFonctionnalite && AActivationFonctionnalite->EstActive("DesactiverDOMPurify"))
        r += std::string("QV.DOMPurifyDisabled=true;") + CFinLigne;
    r += "window.addEventListener(\"load\", () => {try{Start (" + (AJSONParams ? AJSONParams->ToJSON() : "{}") +
         ");} catch (e) {QV.sendLogFailStart (" + std::to_string(ANumeroSession) + ", e)}});" + CFinLigne;
    r += std::string("}())") + CFinLigne + "</script>";
    return r;
}

std::string TGenerationPageHtml::GetBodyEspaces(const std::string& AHtml, bool APourEspaceMobile) {
    return Formater(" <body id=\"id_body\" class=\"%s\">\r\n  <noscript>%s</noscript>\r\n  <div id=\"div\" "
                    "data-role=\"page\"></div>\r\n  %s </body>\r\n",
                    {APourEspaceMobile ? "EspaceMobileVantrel" : "EspaceVantrel", ChargerChaine(SJavaScriptNonActive),
                     AHtml});
}

std::string TGenerationPageHtml::GetBodyHebergement() {
    return Formater(" <body class=\"%s\">\r\n  <noscript>%s</noscript>\r\n  <div id=\"div\"></div>\r\n  <div "
                    "id=\"bloquer\" class=\"BloquerInterface NePasImprimer\" style=\"display:none;\">\r\n   <table "
                    "class=\"Table\" role=\"presentation\"><tr><td></td></tr></table>\r\n  </div>\r\n </body>\r\n",
                    {"EspaceVantrel", ChargerChaine(SJavaScriptNonActive)});
}

std::string TGenerationPageHtml::GetPageErreur(const std::string& ATitre, const std::string& AMessage,
                                               const std::string& ANomEtablissement, const std::string& APrefixe,
                                               IInformationApplication* AApplication, bool AReinitialiserCadres) {
    const std::string racine = !APrefixe.empty() && APrefixe.front() == '/' ? APrefixe : "/" + APrefixe;
    const std::string code = AApplication ? NomProduitVantrel(AApplication->GetProduit()) : std::string();
    const std::string images = racine + "/images/pageserreur/";
    const std::string animation = images + code + "-anim-erreur.json";
    std::string r;
    auto ligne = [&r](const std::string& ATexte) { r += ATexte + CFinLigne; };
    ligne("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>");
    r += GetDoctype();
    ligne("");
    ligne("<html lang=\"" + ChargerChaine(SCodeLangueDefaut) + "\">");
    ligne("<head>");
    ligne("<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">");
    ligne("<style>");
    // The application's own product; the page's style sheet styles the others of the family.
    ligne("main.erreur-" + code + " {--color-theme: #2d4f8b; background-image: url(\"" + images + code +
          "-fond.svg\");}");
    ligne("main.erreur-" + code + " h2:before { background-image: url(\"" + images + code + "-logo.svg\"); }");
    ligne("</style>");
    ligne("<link rel=\"stylesheet\" href=\"" + racine + "/PageErreur.css\" type=\"text/css\"> ");
    if (AReinitialiserCadres)
        ligne("<script>parent.document.getElementById(\"Cadres\").rows=\"0,*,0\"</script>");
    ligne("</head>");
    ligne("<body>");
    ligne("<main class=\"erreur-" + code + "\">");
    ligne("<header>");
    ligne("<h1></h1>");
    if (!ANomEtablissement.empty())
        ligne("<h2><span>" + Html(ANomEtablissement) + "</span></h2>");
    ligne("</header>");
    ligne("<div class=\"content\">");
    ligne("<div class=\"img-container\">");
    ligne("<lottie-player aria-hidden=\"true\" id=\"player\" class=\"player\" src=\"" + animation +
          "\" autoplay loop></lottie-player>");
    ligne("</div>");
    ligne("<div class=\"message-container\">");
    ligne("<div class=\"details\">");
    ligne("<h3>" + ATitre + "</h3>");
    if (!AMessage.empty())
        ligne("<p>" + AMessage + "</p>");
    for (int i = 0; i < 3; ++i)
        ligne("</div>");
    ligne("</main>");
    ligne("</body>");
    ligne("<script src=\"" + racine + "/lottie-player.js\"></script>");
    r += "</html>";
    return r;
}

// ---- Language of a request ----

TChangementLangueHttp::TChangementLangueHttp() {
    for (const TypeDefinitionLangue& d : DefinitionsLangues())
        FLangues.insert(d.IdLangue);
}

bool TChangementLangueHttp::AppliquerLangueRequete(TEchangeConnexionHttp& AEchange,
                                                   std::vector<TypeIdLangue>& ALanguesPrecedentes) {
    ALanguesPrecedentes = LanguesPrefereesAvecRepli();
    AEchange.SetLangue(TGenerationPageHtml::IdLangueDefaut());
    if (FLangues.size() < 2)
        return false;
    std::string valeur;
    bool supprimer = false;
    bool choisie = false;
    if (AEchange.GetCookie(CNomCookieLangue, valeur)) {
        TypeIdLangue langue = 0;
        if (LireIdLangue(valeur, langue) && FLangues.count(langue)) {
            try {
                DefinirLanguesPrefereesThread(std::vector<TypeIdLangue>{langue});
                AEchange.SetLangue(langue);
                choisie = true;
            } catch (const Exception&) {
                DefinirLanguesPrefereesThread(ALanguesPrecedentes);
                supprimer = true;
            }
        } else {
            supprimer = true;
        }
    }
    if (supprimer)
        AEchange.SetCookie(CCookieLangueSupprime);
    return choisie;
}

void TChangementLangueHttp::RestaurerLangue(const std::vector<TypeIdLangue>& ALangues) {
    DefinirLanguesPrefereesThread(ALangues);
}

} // namespace qv
