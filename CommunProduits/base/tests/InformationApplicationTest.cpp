#include "CommunProduits/base/InformationApplication.h"
#include "CommunProduits/base/Registre.h"
#include "DossiersEssai.h"

#include <gtest/gtest.h>

using namespace qv;
using namespace qv::essai;

namespace {

using R = TypeRacineRegistre;

TRef<TInformationApplication> Information(TypeGenreApplicationVantrel AGenre,
                                          TypeVersion AVersion = {2026, 0, 1},
                                          TypeModeEnvironnement AMode = meAucun, uint8_t APlateforme = 1,
                                          TypeProduitVantrel AProduit = pvKalendra) {
    return Creer<TInformationApplication>("KALENDRA", AProduit, AGenre, std::move(AVersion), APlateforme,
                                          FRANCE, AMode);
}

std::string EnvironnementRegistre() {
    std::string valeur;
    LireChaineRegistre(R::Utilisateur, CCleEnvironnementDeploiement, CheminProgramme(), valeur);
    return valeur;
}

} // namespace

TEST(InformationApplication, NomsEtDossiersDesGenres) {
    struct Cas {
        TypeGenreApplicationVantrel genre;
        const char* nom;
        const char* dossier;
    } cas[] = {
        {GAI_Monoposte, "N Monoposte", "MONOPOSTE"},
        {GAI_Client, "Client N", "CLIENT"},
        {GAI_ServeurDonnees, "Serveur N", "SERVEUR"},
        {GAI_Relais, "Relais N", "RELAIS"},
        {GAI_ServeurHttp, "N.zez", "PONTREL"},
        {GAI_Controleur, "Contrôleur N", "CONTROLEUR"},
        {GAI_ServiceWeb, "Service web N", "SERVICEWEB"},
        {GAI_AdminServeurDonnees, "Administration Serveur N", "ADMINSERVEUR"},
        {GAI_AdminRelais, "Administration Relais N", "ADMINRELAIS"},
        {GAI_AdminServeurHttp, "Administration N.zez", "ADMINSERVEURHTTP"},
        {GAI_AdminControleur, "Administration Contrôleur N", "ADMINCONTROLEUR"},
        {GAI_AdminServiceWeb, "Administration Service web N", "ADMINSERVICEWEB"},
        {GAI_Tessarel, "Application N", "TESSAREL"},
        {GAI_Indefini, "Application N", "INDEFINI"},
        {GAI_Surveillant, "Surveillant N", "SURVEILLANT"},
        {GAI_AdminClientEchangeData, "Administration N.data", "ADMINCLIENTECHANGEDATA"},
        {GAI_ClientEchangeData, "N.data", "CLIENTECHANGEDATA"},
        {static_cast<TypeGenreApplicationVantrel>(17), "N", ""},
    };
    for (const auto& c : cas) {
        EXPECT_EQ(NomApplicationSelonGenre(c.genre, "N"), c.nom) << int(c.genre);
        EXPECT_EQ(NomDossierGenreApplication(c.genre), c.dossier) << int(c.genre);
    }
}

TEST(InformationApplication, ServeurHttpEtFormatsDeNom) {
    auto info = Information(GAI_ServeurHttp);
    EXPECT_EQ(info->GetNomProduit(), "Kalendra");
    EXPECT_EQ(info->GetNomApplication(), "Kalendra.zez");
    EXPECT_EQ(info->GetNomProduitAnnee(), "Kalendra 2026");
    EXPECT_EQ(info->GetAnneeEdition(), "2026");
    EXPECT_EQ(info->GetNomDossierProduit(), "KALENDRA");
    EXPECT_EQ(info->GetNomDossierApplication(), "PONTREL");
    EXPECT_EQ(info->GetPlateforme(), 1);
    struct Cas {
        int32_t numeros;
        uint8_t options;
        const char* attendu;
    } cas[] = {
        // With a year, every number after the first is written, however many are asked above 1.
        {2, CFormatAvecGenre | CFormatAvecPlateforme, "Kalendra.zez 2026.0.1 (64bit)"},
        {1, CFormatAvecGenre, "Kalendra.zez 2026"},
        {0, 0, "Kalendra"},
        {3, 0, "Kalendra 2026.0.1"},
        {1, CFormatSansNom, " 2026"},
    };
    for (const auto& c : cas)
        EXPECT_EQ(info->FormaterNom(c.numeros, c.options), c.attendu) << c.attendu;

    // Another kind of the same product, another product (with its own display name).
    EXPECT_EQ(info->FormaterNomComplet({2025, 3}, 2, CFormatAvecGenre, pvKalendra, GAI_AdminServeurHttp),
              "Administration Kalendra.zez 2025.3");
    EXPECT_EQ(info->FormaterNomComplet({2025}, 2, CFormatAvecGenre, pvBrunelle, GAI_Client),
              "Client Brunelle Campus 2025");
    EXPECT_EQ(info->FormaterNomComplet({2025}, 0, 0, pvBrunelle, GAI_Client), "Brunelle Campus");
    // An old version without a year: the numbers asked, after " - ".
    EXPECT_EQ(info->FormaterNomVersion({3, 1, 4}, 2, 0), "Kalendra - 3.1");
    EXPECT_EQ(Information(GAI_Client, {2026}, meAucun, 0)->FormaterNom(1, CFormatAvecPlateforme),
              "Kalendra 2026 (32bit)");
}

TEST(InformationApplication, GenreIndefiniGardeSonNom) {
    auto info =
        Creer<TInformationApplication>("X", pvKalendra, GAI_Indefini, TypeVersion{}, 1, ITALIE, meAucun);
    EXPECT_EQ(info->GetNomProduit(), "X");
    EXPECT_EQ(info->GetNomApplication(), "X");
    EXPECT_EQ(info->GetNomDossierApplication(), "");
    EXPECT_EQ(info->GetNomProduitAnnee(), "X"); // no version, no year
    EXPECT_EQ(info->GetAnneeEdition(), "");
    EXPECT_EQ(info->GetPaysDistribution(), ITALIE);
}

TEST(InformationApplication, AnneesDesVersions) {
    struct Cas {
        TypeProduitVantrel produit;
        uint32_t majeure;
        int32_t annee;
    } cas[] = {
        {pvKalendra, 2026, 2026}, {pvKalendra, 5, 2005},   {pvKalendra, 10, 2010}, {pvKalendra, 110, 2011},
        {pvKalendra, 120, 2012},  {pvKalendra, 24, 2013},  {pvKalendra, 28, 2017}, {pvKalendra, 29, 29},
        {pvKalendra, 4, 4},       {pvCastane, 24, 24},     {pvCastane, 7, 2007},   {pvTessarel, 7, 7},
        {pvOrvelle, 26, 2015},    {pvBrunelle, 110, 2011},
    };
    auto info = Information(GAI_Client);
    for (const auto& c : cas) {
        EXPECT_EQ(info->AnneeVersionProduit(c.produit, c.majeure, 0), c.annee)
            << int(c.produit) << " " << c.majeure;
        EXPECT_EQ(info->AnneeVersionProduit(c.produit, c.majeure, 3), c.annee + 3);
    }
    EXPECT_EQ(info->AnneeVersion(26), 2015);
    EXPECT_EQ(info->AnneeVersionTexte(26), "2015");
}

TEST(InformationApplication, PaysDuFichierDeDistribution) {
    TEnvironnementDossiers dossiers;
    struct Cas {
        const char* contenu;
        TypePaysDistribution pays;
        bool parDefaut;
    } cas[] = {
        {"  paysdistribution=belgique \r\n", BELGIQUE, false},
        {"\xEF\xBB\xBFPAYSDISTRIBUTION=PAYSBAS", PAYSBAS, false},
        {"PaysDistribution=USA", USA, false},
        {"BELGIQUE", SUISSE, true},
        {"PAYSDISTRIBUTION = BELGIQUE", SUISSE, true},
        {"PAYSDISTRIBUTION=", SUISSE, true},
        {"PAYSDISTRIBUTION=ESPAGNE", SUISSE, true},
        {"", SUISSE, true},
    };
    for (const auto& c : cas) {
        EcrireFichier(dossiers / "p.distrib", c.contenu);
        bool parDefaut = !c.parDefaut;
        EXPECT_EQ(TInformationApplication::LirePaysDistribution(dossiers / "p.distrib", SUISSE, parDefaut),
                  c.pays)
            << c.contenu;
        EXPECT_EQ(parDefaut, c.parDefaut) << c.contenu;
    }
    bool parDefaut = false;
    EXPECT_EQ(TInformationApplication::LirePaysDistribution(dossiers / "absent.distrib", MAROC, parDefaut),
              MAROC);
    EXPECT_TRUE(parDefaut);
    EXPECT_EQ(TInformationApplication::FichierDistribution(), CheminProgramme() + ".distrib");
}

TEST(InformationApplication, CreationCommune) {
    TEnvironnementDossiers dossiers;
    // No distribution file lies next to the test program.
    auto lu = Creer<TInformationApplicationCommuneVantrel>(pvKalendra, GAI_ServeurHttp, true, FRANCE,
                                                           meVariableEnvironnement);
    EXPECT_EQ(lu->GetNomDossierProduit(), "KALENDRA");
    EXPECT_EQ(lu->GetNomApplication(), "Kalendra.zez");
    EXPECT_EQ(lu->GetVersion(), VersionExecutable());
    EXPECT_EQ(lu->GetPlateforme(), PlateformeExecutable());
    EXPECT_EQ(lu->GetPaysDistribution(), FRANCE);
    EXPECT_TRUE(lu->GetPaysParDefaut());
    auto nonLu = Creer<TInformationApplicationCommuneVantrel>(pvKalendra, GAI_Client, false, CANADA, meAucun);
    EXPECT_EQ(nonLu->GetPaysDistribution(), CANADA);
    EXPECT_FALSE(nonLu->GetPaysParDefaut());
    EXPECT_EQ(nonLu->GetProduit(), pvKalendra);
    EXPECT_EQ(nonLu->GetGenreApplication(), GAI_Client);
}

TEST(InformationApplication, EnvironnementALaCreation) {
    TEnvironnementDossiers dossiers;
    EcrireChaineRegistre(R::Utilisateur, CCleEnvironnementDeploiement, CheminProgramme(), "Development");
    dossiers.Definir(CVariableEnvironnement, "STAGING");
    struct Cas {
        std::vector<std::string> arguments;
        TypeModeEnvironnement mode;
        uint8_t attendu;
    } cas[] = {
        {{}, meAucun, edProduction},
        {{}, meRegistre, edDevelopment},
        {{}, meVariableEnvironnement, edStaging},
        // The switch wins whatever the mode; an unknown word is production.
        {{"-env", "STAGING"}, meAucun, edStaging},
        {{"-env", "staging"}, meRegistre, edStaging},
        {{"-env", "test"}, meVariableEnvironnement, edProduction},
        {{"-env", "production"}, meRegistre, edProduction},
        // A switch without a value is no switch.
        {{"-env"}, meRegistre, edDevelopment},
    };
    for (const auto& c : cas) {
        TLigneDeCommandeEssai ligne(c.arguments);
        EXPECT_EQ(Information(GAI_Client, {2026}, c.mode)->GetEnvironnement(), c.attendu)
            << int(c.mode) << " " << (c.arguments.empty() ? "" : c.arguments.back());
    }
    dossiers.Definir(CVariableEnvironnement, "inconnu");
    EXPECT_EQ(Information(GAI_Client, {2026}, meVariableEnvironnement)->GetEnvironnement(), edProduction);
    EcrireChaineRegistre(R::Utilisateur, CCleEnvironnementDeploiement, CheminProgramme(), "n'importe quoi");
    EXPECT_EQ(Information(GAI_Client, {2026}, meRegistre)->GetEnvironnement(), edProduction);
}

TEST(InformationApplication, EnvironnementModifie) {
    TEnvironnementDossiers dossiers;
    auto registre = Information(GAI_Client, {2026}, meRegistre);
    EXPECT_TRUE(registre->EnvironnementModifiable());
    registre->SetEnvironnement(edStaging);
    EXPECT_EQ(registre->GetEnvironnement(), edStaging);
    EXPECT_EQ(EnvironnementRegistre(), "staging");
    // Read back by the next program.
    EXPECT_EQ(Information(GAI_Client, {2026}, meRegistre)->GetEnvironnement(), edStaging);

    // Unchanged: nothing written (the value changed behind its back stays).
    EcrireChaineRegistre(R::Utilisateur, CCleEnvironnementDeploiement, CheminProgramme(), "development");
    registre->SetEnvironnement(edStaging);
    EXPECT_EQ(EnvironnementRegistre(), "development");

    // The variable is only read; without a source nothing is written either.
    for (auto mode : {meVariableEnvironnement, meAucun}) {
        auto info = Information(GAI_Client, {2026}, mode);
        EXPECT_EQ(info->EnvironnementModifiable(), mode != meAucun);
        info->SetEnvironnement(edProduction == info->GetEnvironnement() ? edStaging : edProduction);
        EXPECT_EQ(EnvironnementRegistre(), "development");
    }

    // A user tree that cannot be opened: the value is kept in memory only, and nothing raises.
    EcrireFichier(dossiers / "config/vantrel/registre.xml", "pas du XML");
    EXPECT_NO_THROW(registre->SetEnvironnement(edProduction));
    EXPECT_EQ(registre->GetEnvironnement(), edProduction);
    EXPECT_EQ(LireFichier(dossiers / "config/vantrel/registre.xml"), "pas du XML");
}

TEST(InformationApplication, TextesDesValeurs) {
    EXPECT_EQ(TextePlateforme(0), "32bit");
    EXPECT_EQ(TextePlateforme(1), "64bit");
    EXPECT_EQ(TextePlateforme(2), "64bit");
    EXPECT_EQ(TextePlateforme(3), "");
    EXPECT_EQ(TexteEnvironnementDeploiement(edDevelopment), "development");
    EXPECT_EQ(EnvironnementDeploiementDeTexte("DEVELOPMENT"), edDevelopment);
    EXPECT_EQ(EnvironnementDeploiementDeTexte(" staging"), edProduction);
    EXPECT_EQ(NomDossierPaysDistribution(PAYSBAS), "NL");
    EXPECT_EQ(NomDossierPaysDistribution(ANGLETERRE), "GB");
    EXPECT_EQ(NomProduitVantrel(pvAucun), "");
    EXPECT_EQ(NomProduitVantrel(static_cast<TypeProduitVantrel>(18)), "");
}
