#include "web-server/sessions/TraitementRequeteAdministrationADistance.h"

#include "CommunProduits/base/Chaines.h"
#include "CommunProduits/base/OptionsDynamiques.h"
#include "CommunProduits/base/Traductions.h"
#include "web-server/core/EchangeConnexionHttp.h"
#include "web-server/core/GenerationPageHtml.h"
#include "web-server/project/ConteneurProjetsHttp.h"

namespace qv {

TTraitementRequeteAdministrationADistance::TTraitementRequeteAdministrationADistance(
    std::string ATitre, std::string AProjet, std::string AEspace, TConteneurProjetsHttp& AConteneur,
    bool AGestionUpload, bool ADesactiverDelegationsAuthentification)
    : FTitre(std::move(ATitre)), FProjet(std::move(AProjet)), FEspace(std::move(AEspace)), FConteneur(AConteneur),
      FGestionUpload(AGestionUpload), FDesactiverDelegationsAuthentification(ADesactiverDelegationsAuthentification) {}

std::unique_ptr<TJSONObject> TTraitementRequeteAdministrationADistance::Options() {
    auto options = std::make_unique<TJSONObject>();
    if (OptionsLibrairies.debug)
        options->AjouterBooleen("modeOptimise", true);
    options->AjouterBooleen("gestionUpload", FGestionUpload);
    if (FDesactiverDelegationsAuthentification)
        options->AjouterBooleen("desactiverDelegationsAuthentification", true);
    return options;
}

std::string TTraitementRequeteAdministrationADistance::ConstruirePage(const std::string& AProfil) {
    if (OptionsLibrairies.debug)
        TConteneurProjetsHttp::GererActualisationProjetSelonOptionsDyn(FConteneur, FProjet, FEspace);
    const std::string langue = ChargerChaine(SCodeLangueDefaut);
    std::string page = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";
    page += TGenerationPageHtml::GetDoctype();
    page += "<html lang=\"" + langue + "\">\r\n";
    page += " <head>\r\n";
    page += " <title>" + EchapperTexteXml(FTitre, false) + "</title>\r\n";
    page += " <meta http-equiv=\"X-UA-Compatible\" content=\"IE=edge\">\r\n";
    page += FConteneur.ConstruireHtmlCss(FEspace);
    page += FConteneur.ConstruireHtmlJs(FEspace, false, langue, {});

    std::unique_ptr<TJSONObject> options = Options();
    if (!AProfil.empty()) {
        std::string profil;
        for (char c : AProfil)
            c == '\'' ? profil += "\\'" : profil += c;
        options->AjouterChaine("profilConnexion", EchapperTexteXml(profil, true));
    }
    const std::string appel = "Main(" + options->ToJSON() + ");";
    std::string erreurs = FConteneur.ConstruireScriptJSErreursProjet();
    if (!erreurs.empty())
        erreurs += "\r\n";
    page += " <script>\r\n(function(){\r\n" + erreurs + "window.addEventListener(\"load\", () => {" + appel +
            "});\r\n}())\r\n </script>\r\n";
    page += " </head>\r\n";
    page += TGenerationPageHtml::GetBodyHebergement();
    page += "</html>\r\n";
    return page;
}

void TTraitementRequeteAdministrationADistance::TraiterRequete(TEchangeConnexionHttp& AEchange) {
    AEchange.SetTypeMime("text/html; charset=utf-8");
    AEchange.SetTexteReponse(ConstruirePage(AEchange.GetParametreRequete("profil")));
}

} // namespace qv
