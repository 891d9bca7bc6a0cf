// The message, accessibility, tabs and window-naming pages over loopback with curl.
#include "web-server/project/PagesEspacesHttp.h"

#include "ServeurPagesEssai.h"
#include "CommunProduits/base/DictionnaireExtensions.h"
#include "CommunProduits/base/FichiersTexte.h"
#include "CommunProduits/base/Format.h"
#include "web-server/core/LiensVantrel.h"
#include "web-server/project/ConteneurProjetsHttp.h"
#include "web-server/project/OngletsHttp.h"

#include <gtest/gtest.h>

#include <map>

using namespace qv;
using namespace qv::essai;

namespace {

// A project that serves a few files of the test by URL.
class TProjetModeles : public TProjetHttp {
public:
    explicit TProjetModeles(std::map<std::string, std::string> AFichiers)
        : TProjetHttp(TFichiersVirtuelsProjetHttp{}), FFichiers(std::move(AFichiers)) {}
    void Construire(TypeListe<std::string>*) override {}
    bool ProjetValide() override { return true; }
    bool ExisteRessourceDUrl(const std::string& AUrl, std::string&) override { return FFichiers.contains(AUrl); }
    std::unique_ptr<TFlux> GetRessourceDUrl(const std::string& AUrl) override {
        const auto f = FFichiers.find(AUrl);
        if (f == FFichiers.end())
            return nullptr;
        auto r = std::make_unique<TFluxMemoireTexte>();
        r->Ecrire(f->second.data(), f->second.size());
        r->SetPosition(0);
        return r;
    }

private:
    std::map<std::string, std::string> FFichiers;
};

class TAccessibiliteEssai : public TTraitementRequeteAccessibilite {
public:
    using TTraitementRequeteAccessibilite::TTraitementRequeteAccessibilite;
    std::string GetEnteteHtml(const std::string& AFormatTitre) override {
        return "  <title>" + Formater(AFormatTitre, {"Produit", "Enseignants"}) + "</title>\r\n";
    }
    std::string GetCorpsHtml(uint32_t AEspace) override {
        return "<body data-espace=\"" + std::to_string(AEspace) + "\">" +
               ConstruireDeclaration("Espace\\html\\accessibilite.html", true, "https://ent.essai/", "Espace Enseignants") +
               "</body>";
    }
};

class PagesEspaces : public ::testing::Test {
protected:
    void SetUp() override {
        Info = Creer<TInformationApplication>("KALENDRA", pvKalendra, GAI_ServeurHttp, TypeVersion{2026, 1}, 0, FRANCE,
                                              meAucun);
        TSingletonDictionnaireExtensions::AjouterExtension(IInformationApplication::IID, Info.Get());
        Conteneur.AjouterProjet(
            "Essai",
            std::make_unique<TProjetModeles>(std::map<std::string, std::string>{
                {"Espace\\html\\patience.html", "\xEF\xBB\xBF<p>%CONTENU%</p><i>%CONTENU%</i>"},
                {"Mobile\\html\\patience.html", "<m>%CONTENU%</m>"},
                {"Espace\\html\\deconnexion.html", "<d>%CONTENU%</d>"},
                {"Espace\\html\\accessibilite.html", "<a href=\"$Schema\">$Nom</a> $Url $Plan|$Contact|$url"},
            }),
            false);
        Serveur.Aiguilleur->AjouterLien(GRH_Get, "message.html", Creer<TTraitementRequeteMessage>(&Conteneur));
        Serveur.Aiguilleur->AjouterLien(GRH_Get, "sansprojet.html", Creer<TTraitementRequeteMessage>(nullptr));
        Serveur.Aiguilleur->AjouterLien(GRH_Get, "accessibilite.html",
                                        Creer<TAccessibiliteEssai>([this] { return BaseChargee; }, &Conteneur));
        Serveur.Aiguilleur->AjouterLien(GRH_Get, "onglets.csv", Creer<TTraitementRequeteOnglets>());
        Serveur.Aiguilleur->AjouterLien(GRH_Get, "framejeton", Creer<TTraitementtRequetePourUtilisationJeton>());
        Serveur.Demarrer();
    }
    void TearDown() override {
        TSingletonDictionnaireExtensions::SupprimerExtension(IInformationApplication::IID);
        TOngletHttp::DefinirOnglets({});
        for (uint8_t e = 0; e < CNombreHttpEspaces; ++e)
            TOngletHttp::DefinirDeclarationsEspace(static_cast<TypeHttpEspace>(e), {});
    }
    std::string Page(const std::string& AChemin, const char* AStatut = "HTTP/1.1 200") {
        const std::string r = Serveur.Curl(Serveur.Url(AChemin));
        EXPECT_EQ(Statut(r), AStatut) << AChemin;
        Derniere = r;
        return Corps(r);
    }

    TRef<TInformationApplication> Info;
    TConteneurProjetsHttp Conteneur;
    bool BaseChargee = true;
    TServeurPagesEssai Serveur;
    std::string Derniere;
};

} // namespace

TEST_F(PagesEspaces, MessageParGenre) {
    struct Cas {
        const char* query;
        std::string page;
    };
    const std::string patience = "Veuillez patienter.";
    const Cas cas[] = {
        {"", "<p>" + patience + "</p><i>" + patience + "</i>"},
        {"?G=autre", "<p>" + patience + "</p><i>" + patience + "</i>"},
        {"?G=PatiencePDF", "<p>Génération PDF en cours ...<br><br>" + patience + "</p><i>Génération PDF en cours ...<br><br>" +
                               patience + "</i>"},
        {"?G=patiencepdf_mobile", "<m>Génération PDF en cours ...<br><br>" + patience + "</m>"},
        {"?G=deconnexionent", "<d>Veuillez fermer votre navigateur pour que la déconnexion soit effective.</d>"},
        // The phone template of the logout page is missing: an empty page.
        {"?G=deconnexionent_mobile", ""},
        {"?G=patiencepartenaire", "<p>Ouverture du site en cours ...<br><br>" + patience +
                                      "</p><i>Ouverture du site en cours ...<br><br>" + patience + "</i>"},
    };
    for (const Cas& c : cas)
        EXPECT_EQ(Page(std::string("/message.html") + c.query), c.page) << c.query;
    EXPECT_EQ(Page("/sansprojet.html?G=patiencepdf"), "");
}

TEST_F(PagesEspaces, Accessibilite) {
    const std::string p = Page("/accessibilite.html?espace=3");
    EXPECT_EQ(EnteteReponse(Derniere, "Content-Type"), "text/html; charset=UTF-8");
    const std::string tete = "<!DOCTYPE html>\r\n<html lang=\"fr\">\r\n <head>\r\n"
                             "  <title>Déclaration accessibilité - Produit - Enseignants</title>\r\n </head>\r\n"
                             " <style>\r\n"
                             "  body {color: #51596C; background-color: #FFFFFF; font-family: 'Montserrat' }\r\n"
                             "  main {max-width: 1140px; margin-right: auto; margin-left: auto;}\r\n"
                             "  h1, h2, h3 { color: #343a40;}\r\n"
                             "  a {display: inline-flex;}\r\n"
                             "  .icon_lien_externe {mask: url(\"data:image/svg+xml;utf8,<svg ";
    ASSERT_EQ(p.substr(0, tete.size()), tete);
    const std::string finStyle = "mask-size: contain; width: 16px; height: 16px; background-color: currentColor; "
                                 "margin-left: 0.2rem}\r\n </style>\r\n";
    const size_t corps = p.find(finStyle);
    ASSERT_NE(corps, std::string::npos);
    const std::string lien = [&](const char* APage) { return LienRedirectionApplication(Info.Get(), APage, "fr", "1"); }
        ("schema-accessibilite");
    EXPECT_EQ(p.substr(corps + finStyle.size()),
              "<body data-espace=\"3\"><a href=\"" + lien + "\">" + Info->GetNomProduit() + " Espace Enseignants</a> https://ent.essai/ " +
                  LienRedirectionApplication(Info.Get(), "plan-action-accessibilite", "fr", "1") + "|" +
                  LienRedirectionApplication(Info.Get(), "contact-accessibilite", "fr", "1") + "|$url</body>");
    EXPECT_NE(lien.find("page=schema-accessibilite"), std::string::npos);
    EXPECT_EQ(Info->GetNomProduit(), "Kalendra");

    // A space that is no number reads as 0; without a base, 404.
    for (const char* q : {"?espace=x", "?espace=-1", ""})
        EXPECT_NE(Page(std::string("/accessibilite.html") + q).find("<body data-espace=\"0\">"), std::string::npos) << q;
    BaseChargee = false;
    EXPECT_EQ(Page("/accessibilite.html?espace=3", "HTTP/1.1 404").find("data-espace"), std::string::npos);
}

TEST_F(PagesEspaces, TableDesOnglets) {
    TOngletHttp::DefinirOnglets({{"ACCUEIL", "", false},
                                 {"NOTES", "", false},
                                 {"NOTES_SAISIE", "NOTES", false},
                                 {"HORVA", "", false},
                                 {"HORVA_SALLE", "HORVA", true},
                                 {"CDT", "", false}});
    TOngletHttp::DefinirDeclarationsEspace(TypeHttpEspace::HttpEspace_Enseignants,
                                           {{"ACCUEIL", "Accueil", true, false},
                                            {"NOTES", "Notes", true, false},
                                            {"NOTES_SAISIE", "Saisie", true, true},
                                            {"HORVA", "Emploi du temps", true, false},
                                            {"HORVA_SALLE", "Salles", true, false}});
    TOngletHttp::DefinirDeclarationsEspace(TypeHttpEspace::HttpEspace_Etudiants, {{"HORVA", "Mon emploi du temps", true, false}});
    TOngletHttp::DefinirDeclarationsEspace(TypeHttpEspace::HttpMobile_Enseignants, {{"HORVA", "EDT", true, false}});
    // A space outside the table is never listed.
    TOngletHttp::DefinirDeclarationsEspace(TypeHttpEspace::HttpEspace_Accueil, {{"ACCUEIL", "Accueil", true, false}});
    // Declarations that end with a parent tab list it.
    TOngletHttp::DefinirDeclarationsEspace(TypeHttpEspace::HttpEspace_Parents,
                                           {{"NOTES_SAISIE", "Saisie", true, false}, {"NOTES", "Notes", true, false}});
    TOngletHttp::DefinirDeclarationsEspace(TypeHttpEspace::HttpMobile_Entreprise, {{"CDT", "Cahier \"de\" textes", true, false}});

    const std::string p = Page("/onglets.csv");
    EXPECT_EQ(EnteteReponse(Derniere, "Content-Type"), "text/csv; charset=UTF-8");
    EXPECT_EQ(p, "\xEF\xBB\xBF"
                 "\"Accueil\";\"ACCUEIL\";\"HttpEspace_Enseignants\"\r\n"
                 "\"Saisie\";\"NOTES_SAISIE\";\"HttpEspace_Enseignants\"\r\n"
                 "\"Salles (Grille)\";\"HORVA_SALLE.HORVA_GRILLE\";\"HttpEspace_Enseignants\"\r\n"
                 "\"Salles (Liste)\";\"HORVA_SALLE.HORVA_LISTE\";\"HttpEspace_Enseignants\"\r\n"
                 "\"Salles (Planning)\";\"HORVA_SALLE.HORVA_PLANNING\";\"HttpEspace_Enseignants\"\r\n"
                 "\"Salles (Planning Général)\";\"HORVA_SALLE.HORVA_PLANNINGGENERAL\";\"HttpEspace_Enseignants\"\r\n"
                 "\"Mon emploi du temps (Grille)\";\"HORVA.HORVA_GRILLE\";\"HttpEspace_Etudiants\"\r\n"
                 "\"Mon emploi du temps (Liste)\";\"HORVA.HORVA_LISTE\";\"HttpEspace_Etudiants\"\r\n"
                 "\"Mon emploi du temps (Planning)\";\"HORVA.HORVA_PLANNING\";\"HttpEspace_Etudiants\"\r\n"
                 "\"EDT\";\"HORVA\";\"HttpMobile_Enseignants\"\r\n"
                 "\"Saisie\";\"NOTES_SAISIE\";\"HttpEspace_Parents\"\r\n"
                 "\"Notes\";\"NOTES\";\"HttpEspace_Parents\"\r\n"
                 "\"Cahier \"\"de\"\" textes\";\"CDT\";\"HttpMobile_Entreprise\"\r\n");
}

TEST_F(PagesEspaces, PageJeton) {
    EXPECT_EQ(Page("/framejeton"),
              "<html><head><script>var GJeton;</script><body bgcolor=\"#FFFFFF\" onload=\"GJeton = window.name; if "
              "(GJeton != 'espace') window.name='espaceent';\"></body></html>");
}

TEST(OngletsHttp, EspacesEtChemins) {
    EXPECT_EQ(THttpEspace::ToStr(TypeHttpEspace::HttpEspace_PanneauInformations), "HttpEspace_PanneauInformations");
    EXPECT_EQ(THttpEspace::ToStr(static_cast<TypeHttpEspace>(17)), "");
    int mobiles = 0;
    for (uint8_t e = 0; e < CNombreHttpEspaces; ++e)
        mobiles += THttpEspace::EstUnEspaceMobile(static_cast<TypeHttpEspace>(e));
    EXPECT_EQ(mobiles, 7);
    // A loop in the tree ends the walk.
    TOngletHttp::DefinirOnglets({{"A", "B", false}, {"B", "A", false}, {"C", "A", false}});
    EXPECT_TRUE(TOngletHttp::OngletDansChemin("C", "B"));
    EXPECT_FALSE(TOngletHttp::OngletDansChemin("C", "Z"));
    EXPECT_EQ(TOngletHttp::OngletPere("C"), "A");
    TOngletHttp::DefinirOnglets({});
}
