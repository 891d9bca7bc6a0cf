#pragma once
// Small pages of the spaces server outside the web client's own files: the waiting and farewell
// page ("message.html"), the base of the accessibility declaration ("accessibilite.html"), the
// table of the client's tabs per space ("onglets.csv", development only) and the page that names
// the browser window ("framejeton").
#include "CommunProduits/base/InformationApplication.h"
#include "CommunProduits/base/Traductions.h"
#include "web-server/core/TraitementRequeteHttp.h"

#include <cstdint>
#include <functional>
#include <string>

namespace qv {

class TConteneurProjetsHttp;

QV_CHAINE_RESSOURCE(PagesEspacesHttp, SVeuillezPatienter, "Veuillez patienter.");
QV_CHAINE_RESSOURCE(PagesEspacesHttp, SGenerationPdfEnCours, "Génération PDF en cours ...");
QV_CHAINE_RESSOURCE(PagesEspacesHttp, SFermerNavigateurDeconnexion,
                    "Veuillez fermer votre navigateur pour que la déconnexion soit effective.");
QV_CHAINE_RESSOURCE(PagesEspacesHttp, SOuvertureSiteEnCours, "Ouverture du site en cours ...");
QV_CHAINE_RESSOURCE(PagesEspacesHttp, STitreDeclarationAccessibilite, "Déclaration accessibilité - %0:s - %1:s");

// The kinds of message page, by the request parameter "G".
enum class TypeGenreMessageHttp : uint8_t {
    Patience,
    PatiencePdf,
    PatiencePdfMobile,
    DeconnexionEnt,
    DeconnexionEntMobile,
    PatiencePartenaire,
};

class TTraitementRequeteMessage : public TTraitementRequeteHttp {
public:
    // AConteneur may be null (the page is then empty).
    explicit TTraitementRequeteMessage(TConteneurProjetsHttp* AConteneur) : FConteneur(AConteneur) {}

    // By the parameter lower-cased; any other value is the plain waiting page.
    static TypeGenreMessageHttp GenreDeParametre(const std::string& AParametre);
    // The template's file URL in the project and the text put in place of "%CONTENU%".
    static std::string FichierModele(TypeGenreMessageHttp AGenre);
    static std::string Contenu(TypeGenreMessageHttp AGenre);

protected:
    void TraiterRequete(TEchangeConnexionHttp& AEchange) override;

private:
    TConteneurProjetsHttp* FConteneur;
};

class TTraitementRequeteAccessibilite : public TTraitementRequeteHttp {
public:
    // ABaseChargee: whether the product base is loaded. AConteneur may be null.
    TTraitementRequeteAccessibilite(std::function<bool()> ABaseChargee, TConteneurProjetsHttp* AConteneur);

    // The head's content for the title format (arguments: the product's name, the space's).
    virtual std::string GetEnteteHtml(const std::string& AFormatTitre) = 0;
    virtual std::string GetCorpsHtml(uint32_t AEspace) = 0;

    // The page's head: doctype, html element, head, style.
    std::string EnteteEtStyle();
    // The declaration template of the project (space 0) with its links and names put in; empty
    // without template.
    std::string ConstruireDeclaration(const std::string& AUrlModele, bool AFlagLiens, const std::string& AUrl,
                                      const std::string& AEspace);

protected:
    void TraiterRequete(TEchangeConnexionHttp& AEchange) override;

    std::function<bool()> FBaseChargee;
    TConteneurProjetsHttp* FConteneur;
    TRef<IInformationApplication> FInformationApplication;
};

class TTraitementRequeteOnglets : public TTraitementRequeteHttp {
public:
    // The byte-order mark, then per space one line or more per listed tab: "label";"code";"space".
    static std::string TexteCsv();

protected:
    void TraiterRequete(TEchangeConnexionHttp& AEchange) override;
};

inline constexpr const char* CPageJeton =
    "<html><head><script>var GJeton;</script><body bgcolor=\"#FFFFFF\" onload=\"GJeton = window.name; if "
    "(GJeton != 'espace') window.name='espaceent';\"></body></html>";

class TTraitementtRequetePourUtilisationJeton : public TTraitementRequeteHttp {
protected:
    void TraiterRequete(TEchangeConnexionHttp& AEchange) override;
};

} // namespace qv
