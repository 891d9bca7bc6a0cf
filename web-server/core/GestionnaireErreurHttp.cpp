#include "web-server/core/GestionnaireErreurHttp.h"

#include "CommunProduits/base/ApplicationBoucle.h"
#include "CommunProduits/base/Chaines.h"
#include "CommunProduits/base/Format.h"
#include "web-server/core/TexteHttp.h"

namespace qv {

using http::FormaterOuTel;
using http::Html;

TGestionnaireErreurHttp::TGestionnaireErreurHttp(TRef<IInformationApplication> AInformationApplication)
    : FInformationApplication(std::move(AInformationApplication)) {}

std::string TGestionnaireErreurHttp::ConstruirePageErreur(uint16_t AStatut, const std::string& ARacine,
                                                          const std::string& ADetail) {
    if (!TFileTravauxThreadPrincipal::EstThreadPrincipal())
        return {};
    const std::string produit = FInformationApplication ? FInformationApplication->GetNomProduit() : std::string();
    const std::string code =
        FInformationApplication ? NomProduitVantrel(FInformationApplication->GetProduit()) : std::string();
    std::string m;
    switch (AStatut) {
    case 401:
    case 402:
    case 403:
    case 405:
    case 406:
        m = ChargerChaine(SPageIndisponible);
        break;
    case 404:
        m = ChargerChaine(SPageInexistante);
        break;
    case 500:
        m = Html(Formater(ChargerChaine(SErreurServeur), {produit}));
        break;
    case 503:
        m = ChargerChaine(SServiceIndisponible);
        break;
    default:
        return {};
    }
    m += "<br/>" + Formater(ChargerChaine(SErreurNumero), {static_cast<int>(AStatut)});

    const std::string s = GetSousTitre();
    const bool n = EstExcluDesMoteurs();
    const std::string t = GetTitre(s);
    const std::string r = ARacine.empty() ? std::string() : (ARacine.front() == '/' ? ARacine : "/" + ARacine);
    const std::string a = r + "/images/pageserreur/" + code + "-anim-erreur.json";
    const std::string l = GetLangue();
    const std::string d = GetFormatDescription();
    const std::string c = GetCouleurTheme();
    const std::string icones = GetDossierIcones();

    std::string h;
    auto ligne = [&h](const std::string& ATexte) { h += ATexte + "\r\n"; };
    ligne("<base target=\"_blank\">");
    ligne("<link rel=\"schema.DC\" href=\"http://purl.org/dc/elements/1.1/\">");
    if (!t.empty()) {
        const std::string x = Html(FormaterOuTel(t, {produit, s}));
        ligne("<title>" + x + "</title>");
        ligne("<meta name=\"DC.title\" content=\"" + x + "\">");
    }
    if (!d.empty()) {
        const std::string description = Html(FormaterOuTel(d, {"", s, ""}));
        ligne("<meta name=\"description\" content=\"" + description + "\">");
        ligne("<meta name=\"DC.description\" content=\"" + description + "\">");
    }
    if (!s.empty())
        ligne("<meta name=\"DC.creator\" content=\"" + Html(s) + "\">");
    if (!produit.empty())
        ligne("<meta name=\"DC.publisher\" content=\"" + Html(produit) + "\">");
    ligne(std::string("<meta name=\"robots\" content=\"") + (n ? "noindex" : "index") + "\">");
    ligne("<link rel=\"apple-touch-icon\" sizes=\"180x180\" href=\"./images/apple-touch-icon.png\">");
    ligne("<link rel=\"icon\" type=\"image/png\" sizes=\"32x32\" href=\"./" + icones + "/favicon-32x32.png\">");
    ligne("<link rel=\"icon\" type=\"image/png\" sizes=\"16x16\" href=\"./" + icones + "/favicon-16x16.png\">");
    ligne("<link rel=\"manifest\" href=\"./images/manifest.json\">");
    ligne("<link rel=\"mask-icon\" href=\"./images/favicon.svg\">");
    ligne("<meta name=\"apple-mobile-web-app-title\" content=\"" + Html(produit) + "\">");
    ligne("<meta name=\"application-name\" content=\"" + Html(produit) + "\">");
    ligne("<meta name=\"theme-color\" content=\"" + Html(c) + "\">");

    std::string page;
    auto p = [&page](const std::string& ATexte) { page += ATexte + "\r\n"; };
    p("<!DOCTYPE html>");
    p("<html lang=\"" + Html(l) + "\">");
    p("<head>");
    page += h;
    p("<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">");
    p("<style>" + GetStyle(r) + "</style>");
    p("<link rel=\"stylesheet\" href=\"" + Html(r) + "/PageErreur.css\" type=\"text/css\">");
    p("</head>");
    p("<body>");
    p("<main class=\"erreur-" + code + "\">");
    p("<header>");
    p("<h1>" + Html(t) + "</h1>");
    if (!s.empty())
        p("<h2><span>" + Html(s) + "</span></h2>");
    p("</header>");
    p("<div class=\"content\">");
    p("<div class=\"img-container\">");
    p("<lottie-player aria-hidden=\"true\" id=\"player\" class=\"player\" src=\"" + Html(a) +
      "\" autoplay loop></lottie-player>");
    p("</div>");
    p("<div class=\"message-container\">");
    p("<div class=\"details\">");
    p("<h3 tabindex=\"0\">" + m + "</h3>");
    if (!ADetail.empty())
        p("<p tabindex=\"0\">" + ADetail + "</p>");
    p("</div>");
    p("</div>");
    p("</div>");
    p("</main>");
    p("</body>");
    p("<script src=\"" + Html(r) + "/lottie-player.js\"></script>");
    p("</html>");
    return page;
}

} // namespace qv
