#include "CommunProduits/base/InformationApplication.h"

#include "CommunProduits/base/Chaines.h"
#include "CommunProduits/base/Chemins.h"
#include "CommunProduits/base/FichiersTexte.h"
#include "CommunProduits/base/Format.h"
#include "CommunProduits/base/LigneDeCommande.h"
#include "CommunProduits/base/Registre.h"
#include "platform/fichiers/FichiersSysteme.h"

#include <array>
#include <cstdlib>
#include <string_view>

namespace qv {

namespace {

// Resource texts of the kinds' names.
constexpr const char* SMonoposte = "Monoposte";
constexpr const char* SClient = "Client";
constexpr const char* SServeur = "Serveur";
constexpr const char* SRelais = "Relais";
constexpr const char* SControleur = "Contrôleur";
constexpr const char* SServiceWeb = "Service web";
constexpr const char* SAdministrationServeur = "Administration Serveur";
constexpr const char* SAdministrationRelais = "Administration Relais";
constexpr const char* SAdministrationControleur = "Administration Contrôleur";
constexpr const char* SSurveillant = "Surveillant";
constexpr const char* SApplication = "Application";
constexpr const char* SExtensionZez = ".zez";
constexpr const char* SExtensionData = ".data";
constexpr const char* SAdministrationCollee = "Administration %s%s";
constexpr const char* SAdministrationEspacee = "Administration %s %s";

constexpr std::array<std::string_view, 17> CDossiersGenres = {
    "MONOPOSTE",        "CLIENT",           "SERVEUR",         "RELAIS",
    "PONTREL",          "CONTROLEUR",       "SERVICEWEB",      "ADMINSERVEUR",
    "ADMINRELAIS",      "ADMINSERVEURHTTP", "ADMINCONTROLEUR", "ADMINSERVICEWEB",
    "TESSAREL",         "INDEFINI",         "SURVEILLANT",     "ADMINCLIENTECHANGEDATA",
    "CLIENTECHANGEDATA"};

constexpr std::array<std::string_view, 3> CEnvironnements = {"production", "staging", "development"};

constexpr std::string_view CPrefixeDistribution = "PAYSDISTRIBUTION=";

char MajusculeAscii(char c) noexcept {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

} // namespace

std::string CheminProgramme() {
    std::string chemin;
    if (plateforme::CheminExecutable(chemin).Reussi() && !chemin.empty())
        return chemin;
    return TLigneDeCommande::ParamStr(0);
}

std::string NomApplicationSelonGenre(TypeGenreApplicationVantrel AGenre, const std::string& N) {
    auto espace = [&](const char* AMot) { return std::string(AMot) + " " + N; };
    switch (AGenre) {
    case GAI_Monoposte:
        return N + " " + SMonoposte;
    case GAI_Client:
        return espace(SClient);
    case GAI_ServeurDonnees:
        return espace(SServeur);
    case GAI_Relais:
        return espace(SRelais);
    case GAI_ServeurHttp:
        return N + SExtensionZez;
    case GAI_Controleur:
        return espace(SControleur);
    case GAI_ServiceWeb:
        return espace(SServiceWeb);
    case GAI_AdminServeurDonnees:
        return espace(SAdministrationServeur);
    case GAI_AdminRelais:
        return espace(SAdministrationRelais);
    case GAI_AdminServeurHttp:
        return Formater(SAdministrationCollee, {N, SExtensionZez});
    case GAI_AdminControleur:
        return espace(SAdministrationControleur);
    case GAI_AdminServiceWeb:
        return Formater(SAdministrationEspacee, {SServiceWeb, N});
    case GAI_Tessarel:
    case GAI_Indefini:
        return espace(SApplication);
    case GAI_Surveillant:
        return espace(SSurveillant);
    case GAI_AdminClientEchangeData:
        return Formater(SAdministrationCollee, {N, SExtensionData});
    case GAI_ClientEchangeData:
        return N + SExtensionData;
    }
    return N;
}

std::string NomDossierGenreApplication(TypeGenreApplicationVantrel AGenre) {
    return AGenre < CDossiersGenres.size() ? std::string(CDossiersGenres[AGenre]) : std::string();
}

std::string TexteEnvironnementDeploiement(uint8_t AEnvironnement) {
    return AEnvironnement < CEnvironnements.size() ? std::string(CEnvironnements[AEnvironnement])
                                                   : std::string();
}

uint8_t EnvironnementDeploiementDeTexte(const std::string& ATexte) {
    for (size_t i = 0; i < CEnvironnements.size(); ++i)
        if (EgalSansCasseAscii(ATexte, CEnvironnements[i]))
            return static_cast<uint8_t>(i);
    return edProduction;
}

std::string TextePlateforme(uint8_t APlateforme) {
    switch (APlateforme) {
    case 0:
        return "32bit";
    case 1:
    case 2:
        return "64bit";
    default:
        return {};
    }
}

int32_t AnneeVersionDeProduit(TypeProduitVantrel AProduit, uint32_t AVersionMajeure) {
    const auto v = static_cast<int32_t>(AVersionMajeure > INT32_MAX ? INT32_MAX : AVersionMajeure);
    switch (AProduit) {
    case pvOrvelle:
    case pvBrunelle:
    case pvCastane:
    case pvKalendra:
        // Before the numbers became years: 5 to 10 were the editions of 2005 to 2010, then 110 and
        // 120 those of 2011 and 2012; three of the products then numbered 24 to 28 for 2013 to 2017.
        if (v >= 5 && v <= 10)
            return v + 2000;
        if (v == 110)
            return 2011;
        if (v == 120)
            return 2012;
        if (AProduit != pvCastane && v >= 24 && v <= 28)
            return v + 1989;
        return v;
    default:
        return v;
    }
}

// ---------------------------------------------------------------------------------------------

TInformationApplication::TInformationApplication(std::string ANomDossierProduit, TypeProduitVantrel AProduit,
                                                 TypeGenreApplicationVantrel AGenre, TypeVersion AVersion,
                                                 uint8_t APlateforme, TypePaysDistribution APays,
                                                 TypeModeEnvironnement AModeEnvironnement)
    : FNomDossierProduit(std::move(ANomDossierProduit)), FProduit(AProduit), FGenre(AGenre),
      FVersion(std::move(AVersion)), FPlateforme(APlateforme), FPaysDistribution(APays),
      FModeEnvironnement(AModeEnvironnement) {
    if (FGenre == GAI_Indefini) {
        FNomProduit = FNomDossierProduit;
        FNomApplication = FNomDossierProduit;
    } else {
        FNomProduit = NomAffichageProduitVantrel(FProduit);
        FNomApplication = NomApplicationSelonGenre(FGenre, FNomProduit);
        FNomDossierApplication = NomDossierGenreApplication(FGenre);
    }
    FNomProduitAnnee = FNomProduit;
    if (!FVersion.Numeros.empty()) {
        FAnneeEdition = AnneeVersionTexte(FVersion.Numeros[0]);
        FNomProduitAnnee += " " + FAnneeEdition;
    }
    DeterminerEnvironnement();
}

TInformationApplication::TInformationApplication(std::string ANomDossierProduit, TypeProduitVantrel AProduit,
                                                 TypeGenreApplicationVantrel AGenre,
                                                 TypePaysDistribution APays,
                                                 TypeModeEnvironnement AModeEnvironnement)
    : TInformationApplication(std::move(ANomDossierProduit), AProduit, AGenre, VersionExecutable(),
                              PlateformeExecutable(), APays, AModeEnvironnement) {}

void TInformationApplication::DeterminerEnvironnement() {
    std::string texte;
    if (TLigneDeCommande::ValeurParam("env", texte) && !texte.empty()) {
        FEnvironnement = EnvironnementDeploiementDeTexte(texte);
        return;
    }
    FEnvironnement = edProduction;
    if (FModeEnvironnement == meRegistre) {
        if (LireChaineRegistre(TypeRacineRegistre::Utilisateur, CCleEnvironnementDeploiement,
                               CheminProgramme(), texte))
            FEnvironnement = EnvironnementDeploiementDeTexte(texte);
    } else if (FModeEnvironnement == meVariableEnvironnement) {
        if (const char* v = std::getenv(CVariableEnvironnement))
            FEnvironnement = EnvironnementDeploiementDeTexte(v);
    }
}

void TInformationApplication::SetEnvironnement(uint8_t AEnvironnement) {
    if (AEnvironnement == FEnvironnement)
        return;
    FEnvironnement = AEnvironnement;
    if (FModeEnvironnement != meRegistre ||
        !OuvrirCleRegistreEcriture(TypeRacineRegistre::Utilisateur, CCleEnvironnementDeploiement))
        return;
    EcrireChaineRegistre(TypeRacineRegistre::Utilisateur, CCleEnvironnementDeploiement, CheminProgramme(),
                         TexteEnvironnementDeploiement(AEnvironnement));
}

std::string TInformationApplication::FormaterNom(int32_t ANombreNumeros, uint8_t AOptions) {
    return FormaterNomVersion(FVersion, ANombreNumeros, AOptions);
}

std::string TInformationApplication::FormaterNomVersion(const TypeVersion& AVersion, int32_t ANombreNumeros,
                                                        uint8_t AOptions) {
    return FormaterNomComplet(AVersion, ANombreNumeros, AOptions, FProduit, FGenre);
}

std::string TInformationApplication::FormaterNomComplet(const TypeVersion& AVersion, int32_t ANombreNumeros,
                                                        uint8_t AOptions, TypeProduitVantrel AProduit,
                                                        TypeGenreApplicationVantrel AGenre) {
    std::string r;
    if (AOptions & CFormatSansNom)
        r.clear();
    else if (AOptions & CFormatAvecGenre) {
        if (AProduit != FProduit)
            r = NomApplicationSelonGenre(AGenre, NomAffichageProduitVantrel(AProduit));
        else if (AGenre == FGenre)
            r = FNomApplication;
        else
            r = NomApplicationSelonGenre(AGenre, FNomProduit);
    } else
        r = AProduit == FProduit ? FNomProduit : NomAffichageProduitVantrel(AProduit);

    if (ANombreNumeros != 0) {
        int32_t annee = AnneeVersionProduit(AProduit, AVersion.VersionMajeure(), 0);
        if (annee <= 2000)
            r += " - " + TypeVersion(AVersion, ANombreNumeros, false).EnChaine(".", 0);
        else {
            r += " " + std::to_string(annee);
            // With a year, every number after the first is written; none: nothing to join.
            if (ANombreNumeros > 1 && AVersion.Numeros.size() > 1)
                r += "." + AVersion.EnChaine(".", 1);
        }
    }
    if (AOptions & CFormatAvecPlateforme)
        r += " (" + TextePlateforme(FPlateforme) + ")";
    return r;
}

int32_t TInformationApplication::AnneeVersionProduit(TypeProduitVantrel AProduit, uint32_t AVersionMajeure,
                                                     int32_t ADecalage) {
    return ADecalage + AnneeVersionDeProduit(AProduit, AVersionMajeure);
}

int32_t TInformationApplication::AnneeVersion(uint32_t AVersionMajeure) {
    return AnneeVersionProduit(FProduit, AVersionMajeure, 0);
}

std::string TInformationApplication::AnneeVersionTexte(uint32_t AVersionMajeure) {
    return std::to_string(AnneeVersion(AVersionMajeure));
}

TypePaysDistribution TInformationApplication::LirePaysDistribution(const std::string& AFichier,
                                                                   TypePaysDistribution APaysDefaut,
                                                                   bool& APaysParDefaut) {
    APaysParDefaut = true;
    std::string contenu;
    try {
        TFichierTexte f(AFichier, TypeOuvertureFichier::Existant, TypeAccesFichier::Lecture);
        f.LireContenu(contenu, TEncodage::UTF8());
    } catch (const std::exception&) {
        return APaysDefaut;
    }
    std::string texte(Rogner(contenu));
    for (char& c : texte)
        c = MajusculeAscii(c);
    if (texte.size() <= CPrefixeDistribution.size() || !texte.starts_with(CPrefixeDistribution))
        return APaysDefaut;
    std::string_view pays = std::string_view(texte).substr(CPrefixeDistribution.size());
    for (int p = 0; p < CNombrePaysDistribution; ++p)
        if (pays == NomPaysDistribution(static_cast<TypePaysDistribution>(p))) {
            APaysParDefaut = false;
            return static_cast<TypePaysDistribution>(p);
        }
    return APaysDefaut;
}

std::string TInformationApplication::FichierDistribution() {
    return ChangerExtension(CheminProgramme(), ".distrib");
}

// ---------------------------------------------------------------------------------------------

TInformationApplicationCommuneVantrel::TInformationApplicationCommuneVantrel(
    TypeProduitVantrel AProduit, TypeGenreApplicationVantrel AGenre, bool ALireFichierDistribution,
    TypePaysDistribution APaysDefaut, TypeModeEnvironnement AModeEnvironnement)
    : TInformationApplication(NomProduitVantrel(AProduit), AProduit, AGenre, APaysDefaut,
                              AModeEnvironnement) {
    if (ALireFichierDistribution) {
        bool parDefaut = true;
        TypePaysDistribution pays = LirePaysDistribution(FichierDistribution(), APaysDefaut, parDefaut);
        DefinirPays(pays, parDefaut);
    }
}

} // namespace qv
