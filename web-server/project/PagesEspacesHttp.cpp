#include "web-server/project/PagesEspacesHttp.h"

#include "CommunProduits/base/DictionnaireExtensions.h"
#include "CommunProduits/base/EncodageTexte.h"
#include "CommunProduits/base/FichiersTexte.h"
#include "CommunProduits/base/Format.h"
#include "CommunProduits/base/TypesMime.h"
#include "web-server/core/EchangeConnexionHttp.h"
#include "web-server/core/GenerationPageHtml.h"
#include "web-server/core/LiensVantrel.h"
#include "web-server/core/TexteHttp.h"
#include "web-server/project/ConteneurProjetsHttp.h"
#include "web-server/project/OngletsHttp.h"

#include <exception>

namespace qv {

namespace {

constexpr const char* CCrLf = "\r\n";

// The file of the project at that URL in space 0, as UTF-8 text; empty without container or file.
std::string LireModele(TConteneurProjetsHttp* AConteneur, const std::string& AUrl, bool& ALu) {
    ALu = false;
    if (!AConteneur)
        return {};
    std::unique_ptr<TFlux> flux = AConteneur->GetStreamDUrl(0u, AUrl);
    if (!flux)
        return {};
    std::string texte;
    LireTexteFlux(*flux, texte, TEncodage::UTF8());
    ALu = true;
    return texte;
}

// A field of the tabs table: quotes inside are doubled so that a label never ends its field.
std::string ChampCsv(const std::string& ATexte) {
    return "\"" + http::RemplacerTout(ATexte, "\"", "\"\"") + "\"";
}

} // namespace

// ---- Message page ----

TypeGenreMessageHttp TTraitementRequeteMessage::GenreDeParametre(const std::string& AParametre) {
    const std::string g = http::MinusculesAscii(AParametre);
    if (g == "patiencepdf")
        return TypeGenreMessageHttp::PatiencePdf;
    if (g == "patiencepdf_mobile")
        return TypeGenreMessageHttp::PatiencePdfMobile;
    if (g == "deconnexionent")
        return TypeGenreMessageHttp::DeconnexionEnt;
    if (g == "deconnexionent_mobile")
        return TypeGenreMessageHttp::DeconnexionEntMobile;
    if (g == "patiencepartenaire")
        return TypeGenreMessageHttp::PatiencePartenaire;
    return TypeGenreMessageHttp::Patience;
}

std::string TTraitementRequeteMessage::FichierModele(TypeGenreMessageHttp AGenre) {
    switch (AGenre) {
    case TypeGenreMessageHttp::PatiencePdfMobile:
        return "Mobile\\html\\patience.html";
    case TypeGenreMessageHttp::DeconnexionEnt:
        return "Espace\\html\\deconnexion.html";
    case TypeGenreMessageHttp::DeconnexionEntMobile:
        return "Mobile\\html\\deconnexion.html";
    default:
        return "Espace\\html\\patience.html";
    }
}

std::string TTraitementRequeteMessage::Contenu(TypeGenreMessageHttp AGenre) {
    switch (AGenre) {
    case TypeGenreMessageHttp::PatiencePdf:
    case TypeGenreMessageHttp::PatiencePdfMobile:
        return ChargerChaine(SGenerationPdfEnCours) + "<br><br>" + ChargerChaine(SVeuillezPatienter);
    case TypeGenreMessageHttp::DeconnexionEnt:
    case TypeGenreMessageHttp::DeconnexionEntMobile:
        return ChargerChaine(SFermerNavigateurDeconnexion);
    case TypeGenreMessageHttp::PatiencePartenaire:
        return ChargerChaine(SOuvertureSiteEnCours) + "<br><br>" + ChargerChaine(SVeuillezPatienter);
    default:
        return ChargerChaine(SVeuillezPatienter);
    }
}

void TTraitementRequeteMessage::TraiterRequete(TEchangeConnexionHttp& AEchange) {
    std::string page;
    try {
        const TypeGenreMessageHttp genre = GenreDeParametre(AEchange.GetParametreRequete("G"));
        bool lu = false;
        page = LireModele(FConteneur, FichierModele(genre), lu);
        if (lu)
            page = http::RemplacerTout(page, "%CONTENU%", Contenu(genre));
    } catch (const std::exception&) {
        page.clear();
    }
    AEchange.SetTexteReponse(std::move(page));
}

// ---- Accessibility page ----

TTraitementRequeteAccessibilite::TTraitementRequeteAccessibilite(std::function<bool()> ABaseChargee,
                                                                 TConteneurProjetsHttp* AConteneur)
    : FBaseChargee(std::move(ABaseChargee)), FConteneur(AConteneur),
      FInformationApplication(TSingletonDictionnaireExtensions::Get<IInformationApplication>(true)) {}

std::string TTraitementRequeteAccessibilite::EnteteEtStyle() {
    std::string t = TGenerationPageHtml::GetDoctype();
    t += "<html lang=\"" + ChargerChaine(SCodeLangueDefaut) + "\">" + CCrLf;
    t += std::string(" <head>") + CCrLf;
    t += GetEnteteHtml(ChargerChaine(STitreDeclarationAccessibilite));
    t += std::string(" </head>") + CCrLf;
    t += std::string(" <style>") + CCrLf;
    for (const char* ligne : {
             "  body {color: #51596C; background-color: #FFFFFF; font-family: 'Montserrat' }",
             "  main {max-width: 1140px; margin-right: auto; margin-left: auto;}",
             "  h1, h2, h3 { color: #343a40;}",
             "  a {display: inline-flex;}",
             "  .icon_lien_externe {mask: url(\"data:image/svg+xml;utf8,<svg xmlns='http://www.w3.org/2000/svg' "
             "viewBox='0 0 24 24'><path d='M14 3h7v7h-2V6.41l-9.29 9.3-1.42-1.42L17.59 5H14z'/>"
             "<path d='M19 19H5V5h6V3H5a2 2 0 0 0-2 2v14a2 2 0 0 0 2 2h14a2 2 0 0 0 2-2v-6h-2z'/>"
             "<path d='M7 17h5v-2H7z'/></svg>\") no-repeat center; "
             "mask-size: contain; width: 16px; height: 16px; background-color: currentColor; margin-left: 0.2rem}",
         })
        t += std::string(ligne) + CCrLf;
    t += std::string(" </style>") + CCrLf;
    return t;
}

void TTraitementRequeteAccessibilite::TraiterRequete(TEchangeConnexionHttp& AEchange) {
    if (!FBaseChargee || !FBaseChargee()) {
        AEchange.RepondreNonTrouve();
        return;
    }
    uint32_t espace = 0;
    const std::string p = http::MinusculesAscii(AEchange.GetParametreRequete("espace"));
    try {
        size_t fin = 0;
        const unsigned long v = std::stoul(p, &fin, 10);
        espace = fin == p.size() && p.find('-') == std::string::npos && v <= UINT32_MAX ? static_cast<uint32_t>(v) : 0;
    } catch (const std::exception&) {
        espace = 0;
    }
    AEchange.SetTypeMime("text/html");
    AEchange.SetTexteReponse(EnteteEtStyle() + GetCorpsHtml(espace));
}

std::string TTraitementRequeteAccessibilite::ConstruireDeclaration(const std::string& AUrlModele, bool AFlagLiens,
                                                                   const std::string& AUrl, const std::string& AEspace) {
    bool lu = false;
    std::string page = LireModele(FConteneur, AUrlModele, lu);
    if (!lu)
        return page;
    const std::string langue = ChargerChaine(SCodeLangueDefaut);
    const std::string flag = AFlagLiens ? "1" : "";
    auto lien = [&](const char* APage) {
        return FInformationApplication ? LienRedirectionApplication(FInformationApplication.Get(), APage, langue, flag)
                                       : std::string();
    };
    page = http::RemplacerTout(page, "$Schema", lien("schema-accessibilite"));
    page = http::RemplacerTout(page, "$Plan", lien("plan-action-accessibilite"));
    page = http::RemplacerTout(page, "$Contact", lien("contact-accessibilite"));
    page = http::RemplacerTout(page, "$Url", AUrl);
    page = http::RemplacerTout(
        page, "$Nom",
        Formater("%s %s", {FInformationApplication ? FInformationApplication->GetNomProduit() : std::string(), AEspace}));
    return page;
}

// ---- Tabs table ----

std::string TTraitementRequeteOnglets::TexteCsv() {
    static constexpr TypeHttpEspace CEspaces[] = {
        TypeHttpEspace::HttpEspace_Enseignants, TypeHttpEspace::HttpEspace_Etudiants,
        TypeHttpEspace::HttpEspace_Invites,     TypeHttpEspace::HttpMobile_Enseignants,
        TypeHttpEspace::HttpMobile_Etudiants,   TypeHttpEspace::HttpEspace_Secretariat,
        TypeHttpEspace::HttpEspace_Appariteur,  TypeHttpEspace::HttpMobile_Appariteur,
        TypeHttpEspace::HttpEspace_Parents,     TypeHttpEspace::HttpEspace_Entreprise,
        TypeHttpEspace::HttpMobile_Parents,     TypeHttpEspace::HttpMobile_Entreprise,
    };
    std::string t = "\xEF\xBB\xBF";
    for (TypeHttpEspace espace : CEspaces) {
        const std::vector<TypeDeclarationOnglet> declarations = TOngletHttp::GetDeclarationsOngletsDEspace(espace);
        const std::string n = THttpEspace::ToStr(espace);
        auto ligne = [&](const std::string& ALibelle, const std::string& ACode) {
            t += ChampCsv(ALibelle) + ";" + ChampCsv(ACode) + ";" + ChampCsv(n) + CCrLf;
        };
        for (size_t i = 0; i < declarations.size(); ++i) {
            const TypeDeclarationOnglet& d = declarations[i];
            // A tab that opens a sub-list is not listed itself; the last one always is.
            if (i + 1 < declarations.size() && TOngletHttp::OngletPere(declarations[i + 1].Onglet) == d.Onglet)
                continue;
            const std::string l = TOngletHttp::GetLibelleOngletDEspace(espace, d.Onglet);
            if (TOngletHttp::OngletDansChemin(d.Onglet, "HORVA") && !THttpEspace::EstUnEspaceMobile(espace)) {
                ligne(l + " (" + "Grille)", d.Onglet + "." + "HORVA_GRILLE");
                ligne(l + " (" + "Liste)", d.Onglet + "." + "HORVA_LISTE");
                ligne(l + " (" + "Planning)", d.Onglet + "." + "HORVA_PLANNING");
                if (TOngletHttp::EstOngletRessource(d.Onglet))
                    ligne(l + " (" + "Planning Général)", d.Onglet + "." + "HORVA_PLANNINGGENERAL");
            } else {
                ligne(l, d.Onglet);
            }
        }
    }
    return t;
}

void TTraitementRequeteOnglets::TraiterRequete(TEchangeConnexionHttp& AEchange) {
    AEchange.SetTexteReponse(TexteCsv());
    AEchange.SetTypeMime(TTypesMIME::C_TexteCsv());
}

// ---- Window-naming page ----

void TTraitementtRequetePourUtilisationJeton::TraiterRequete(TEchangeConnexionHttp& AEchange) {
    AEchange.SetTexteReponse(CPageJeton);
}

} // namespace qv
