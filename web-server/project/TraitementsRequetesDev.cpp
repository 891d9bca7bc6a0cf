#include "web-server/project/TraitementsRequetesDev.h"

#include "CommunProduits/base/Chaines.h"
#include "CommunProduits/base/DictionnaireExtensions.h"
#include "CommunProduits/base/InformationApplication.h"
#include "CommunProduits/base/OptionsDynamiques.h"
#include "web-server/core/EchangeConnexionHttp.h"
#include "web-server/core/GenerationPageHtml.h"
#include "web-server/project/ConteneurProjetsHttp.h"
#include "web-server/project/FichiersVirtuelsProjetHttp.h"
#include "web-server/project/OptionsFichiersInternet.h"
#include "web-server/project/OutilListeFichiersPontrel.h"
#include "web-server/project/ProjetHttpDebug.h"

#include <charconv>

namespace qv {

namespace {

constexpr const char* CFinLigne = "\r\n";
constexpr const char* CProjetTestsMocha = "testsmocha";
constexpr const char* CRepertoireSourceParDefaut = "C:\\Projets\\Produits\\KALENDRA_2026\\";

// The report-only policy and the first lines shared by the HTML pages.
std::string DebutPage(TEchangeConnexionHttp& AEchange, std::string& ANonce) {
    ANonce = TGenerationPageHtml::CreateCSPNonce();
    AEchange.SetPolitiqueSecuriteContenu(
        true, TGenerationPageHtml::GetCSPEspaces(ANonce, "", "", "data:", "'none'", "./LogRapportCSP"));
    return std::string("<!DOCTYPE html>") + CFinLigne + "<html lang=\"fr\">" + CFinLigne + "<head id=\"head\">" + CFinLigne;
}

bool LireEntier(const std::string& ATexte, int64_t& AValeur) {
    const std::string_view t = Rogner(ATexte);
    const auto [fin, ec] = std::from_chars(t.data(), t.data() + t.size(), AValeur);
    return !t.empty() && ec == std::errc() && fin == t.data() + t.size();
}

bool LireBooleen(const std::string& ATexte) {
    if (EgalSansCasseAscii(Rogner(ATexte), "true"))
        return true;
    int64_t n = 0;
    return LireEntier(ATexte, n) && n != 0;
}

} // namespace

bool TFiltreRequeteDemoGraphique::EstConcernePar(TEchangeConnexionHttp&, const std::string& AUrl) {
    const std::string u = MinusculesAscii(AUrl);
    return u == "/demo.graphique" || u == "/mobile.demo.graphique";
}

bool TFiltreRequeteTestsMocha::EstConcernePar(TEchangeConnexionHttp&, const std::string& AUrl) {
    const std::string u = MinusculesAscii(AUrl);
    return u == "/testsmocha" || u == "/mobile.testsmocha";
}

void TTraitementRequeteDemoGraphique::TraiterRequete(TEchangeConnexionHttp& AEchange) {
    const std::string l = MinusculesAscii(AEchange.GetCheminRelatif());
    if (!OptionsLibrairies.debug && !OptionsCommunProduitsFichiersInternet.ActiverDemoGraphique) {
        AEchange.RepondreNonTrouve();
        return;
    }
    const bool mobile = l != "/demo.graphique";
    const std::string espace = mobile ? "DemoGraphique_Mobile" : "DemoGraphique";
    if (OptionsLibrairies.debug && FConteneur)
        TConteneurProjetsHttp::GererActualisationProjetSelonOptionsDyn(*FConteneur, FIdentifiantProjet, espace);
    if (!FConteneur || !FConteneur->GetEspace(espace)) {
        AEchange.RepondreNonTrouve();
        return;
    }
    std::string nonce;
    std::string t = DebutPage(AEchange, nonce);
    const TRef<IInformationApplication> application = TSingletonDictionnaireExtensions::Get<IInformationApplication>(true);
    t += TGenerationPageHtml::GetEntete(application.Get(), "", "", "", "", "", "", mobile, false, true);
    t += FConteneur->ConstruireHtmlCss(espace);
    t += FConteneur->ConstruireHtmlJs(espace, true, "fr", nonce);
    t += CFinLigne;
    t += TGenerationPageHtml::GetScriptEspaces(nullptr, 0, nonce, FConteneur->ConstruireScriptJSErreursProjet(),
                                               nullptr, false);
    t += std::string(CFinLigne) + "</head>" + CFinLigne;
    t += TGenerationPageHtml::GetBodyEspaces("", mobile);
    t += std::string("</html>") + CFinLigne;
    AEchange.SetTexteReponse(std::move(t));
}

void TTraitementRequeteTestsMocha::TraiterRequete(TEchangeConnexionHttp& AEchange) {
    const std::string espace =
        MinusculesAscii(AEchange.GetCheminRelatif()) == "/mobile.testsmocha" ? "TestMocha_Mobile" : "TestMocha";
    if (!FConteneur) {
        AEchange.RepondreNonTrouve();
        return;
    }
    if (FConteneur->ExisteProjet(CProjetTestsMocha, false))
        FConteneur->ActualiserProjet(CProjetTestsMocha, espace, false);
    else {
        TFichiersVirtuelsProjetHttp virtuels{Creer<TImplFichierVirtuelTraductions>(FCreateBloc, false)};
        FConteneur->AjouterProjet(CProjetTestsMocha,
                                  std::make_unique<TProjetHttpDebug>(FFichierDeclaration, std::move(virtuels), nullptr,
                                                                     false, false),
                                  true);
    }
    TEspaceHttp* e = FConteneur->GetEspace(espace);
    if (!e) {
        AEchange.RepondreNonTrouve();
        return;
    }
    e->SetAvecRegroupementJS(false);
    e->SetAvecRegroupementCss(false);
    if (AEchange.GetParametreRequete("off") == "1") {
        TypeParametresOffuscation p;
        p.ActiverOffuscateurJs = p.ActiverOffuscateurCss = p.SupprimerCommentaires = p.SupprimerCaracteresInutile =
            p.SupprimerAssert = p.SupprimerZonesDebug = true;
        p.SupprimerRequireRessource = false;
        e->SetParametresOffuscation(p);
    }
    std::string nonce;
    std::string t = DebutPage(AEchange, nonce);
    t += FConteneur->ConstruireHtmlCss(espace);
    t += FConteneur->ConstruireHtmlJs(espace, true, "fr", nonce);
    t += CFinLigne;
    t += "<script nonce=\"" + nonce + "\">QV.estTestMocha = true;</script>";
    t += std::string(CFinLigne) + "</head>" + CFinLigne + "<body></body>" + CFinLigne + "</html>" + CFinLigne;
    AEchange.SetTexteReponse(std::move(t));
}

uint8_t NiveauAvertissementDeTexte(const std::string& ATexte) {
    const std::string t = MinusculesAscii(Rogner(ATexte));
    if (t == "w" || t == "warning")
        return 0;
    if (t == "e" || t == "error")
        return 1;
    if (t == "o" || t == "off")
        return 255;
    int64_t n = 0;
    return LireEntier(t, n) ? static_cast<uint8_t>(n & 0xFF) : 0;
}

void TTraitementRequeteListeFichiersHttp::TraiterRequete(TEchangeConnexionHttp& AEchange) {
    int64_t numero = 0;
    if (!LireEntier(AEchange.GetParametreRequete("Espace"), numero) || numero < 0 || numero > UINT32_MAX)
        numero = 0;
    // Every level is read from the request, the last two as well: the build file needs one for each.
    TNiveauxAvertissementCompilateurJS niveaux{};
    for (size_t i = 0; i < niveaux.size(); ++i)
        niveaux[i] = NiveauAvertissementDeTexte(AEchange.GetParametreRequete(C_GroupesAvertissementCompilateurJS[i]));
    std::string source = AEchange.GetParametreRequete("baseDir");
    if (Rogner(source).empty())
        source = CRepertoireSourceParDefaut;
    const auto* projet = FConteneur ? dynamic_cast<const TProjetHttpDebug*>(FConteneur->GetProjet("espaces")) : nullptr;
    if (!projet) {
        AEchange.SetTexteReponse("");
        return;
    }
    const TFichiersEspace f = ConstruireFichiersEspace(projet, static_cast<uint32_t>(numero));
    AEchange.SetTexteReponse(LireBooleen(AEchange.GetParametreRequete("Ant"))
                                 ? f.SerialiserXML(niveaux, source, "output/file.js", 1, "./compiler.jar")
                                 : f.SerialiserChaine());
}

void InstallerRoutesDeveloppement(TAiguilleurHttp& AAiguilleur, TConteneurProjetsHttp* AConteneur,
                                  const std::string& ADossierProgramme, TFonctionCreationBlocTraduction ACreateBloc) {
    AAiguilleur.AjouterFiltre(std::make_unique<TFiltreRequeteDemoGraphique>(GRH_Get),
                              Creer<TTraitementRequeteDemoGraphique>(AConteneur, "WebEspaces"));
    if (!OptionsLibrairies.debug)
        return;
    const std::string dossier = ADossierProgramme.empty() || ADossierProgramme.back() == '/' ? ADossierProgramme
                                                                                            : ADossierProgramme + "/";
    AAiguilleur.AjouterFiltre(std::make_unique<TFiltreRequeteTestsMocha>(GRH_Get),
                              Creer<TTraitementRequeteTestsMocha>(AConteneur,
                                                                  dossier + "wwwroot/espace/declaration/testsMocha.xml",
                                                                  dossier + "../../../../../../../", std::move(ACreateBloc)));
    AAiguilleur.AjouterLien(GRH_Get, "/listefichiers.txt", Creer<TTraitementRequeteListeFichiersHttp>(AConteneur));
}

} // namespace qv
