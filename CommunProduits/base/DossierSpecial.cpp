#include "CommunProduits/base/DossierSpecial.h"

#include "CommunProduits/base/Chemins.h"
#include "CommunProduits/base/DictionnaireExtensions.h"
#include "CommunProduits/base/Fichiers.h"
#include "CommunProduits/base/Format.h"
#include "CommunProduits/base/LigneDeCommande.h"
#include "CommunProduits/base/Registre.h"
#include "CommunProduits/base/ServiceVantrel.h"
#include "platform/dossiers/DossiersSysteme.h"

namespace qv {

namespace {

constexpr const char* CDossierSociete = "Vantrel";
constexpr const char* CDossierToutesVersions = "TOUTES VERSIONS";
constexpr const char* SDossierVersion = "VERSION %s";
constexpr const char* SDossierVersionAnnee = "VERSION %s (%s)";

std::string SansSeparateurFinal(std::string AChemin) {
    while (AChemin.size() > 1 && AChemin.back() == '/')
        AChemin.pop_back();
    return AChemin;
}

std::string AvecSeparateurFinal(std::string AChemin) {
    if (AChemin.empty() || AChemin.back() != '/')
        AChemin += '/';
    return AChemin;
}

// The running program's folder, without final "/".
std::string DossierProgramme() {
    std::string chemin = CheminProgramme();
    size_t p = chemin.rfind('/');
    if (p == std::string::npos)
        return ".";
    return p == 0 ? "/" : chemin.substr(0, p);
}

// A name from outside (a command-line value) made one folder name that stays where it is put.
std::string NomDossierSur(const std::string& ANom) {
    std::string r = TFile::ReplaceIllegalChars(ANom, U'_');
    if (r == "." || r == "..")
        r = "_";
    return r;
}

// An override counts only when it names an absolute folder.
std::string Surcharge(const std::string& ANom) {
    std::string valeur;
    if (!LireChaineRegistre(TypeRacineRegistre::Machine, CCleSurchargeRepertoires, ANom, valeur) ||
        valeur.empty() || valeur[0] != '/')
        return {};
    return SansSeparateurFinal(valeur);
}

std::string RacineDonneesCommunes() {
    std::string communes, documents;
    LireSurcharges(communes, documents);
    return communes.empty() ? DossierDonneesCommunesSysteme() : communes;
}

} // namespace

// ---------------------------------------------------------------------------------------------

std::string DossierDonneesCommunesSysteme() {
    return TSingletonServiceNTVantrel::EstLance() ? plateforme::DossierEtatService()
                                                  : plateforme::DossierDonneesUtilisateur();
}

std::string DossierDocumentsSysteme() {
    return plateforme::DossierDocumentsUtilisateur();
}

void EnregistrerSurcharges(ISurchargeRepertoiresWindows& ASurcharges) {
    if (!OuvrirCleRegistreEcriture(TypeRacineRegistre::Machine, CCleSurchargeRepertoires))
        return;
    for (const std::string& cle : ASurcharges.Cles())
        EcrireChaineRegistre(TypeRacineRegistre::Machine, CCleSurchargeRepertoires, cle,
                             ASurcharges.Surcharge(cle));
}

void LireSurcharges(std::string& ADonneesCommunes, std::string& ADocuments) {
    ADonneesCommunes = Surcharge(DossierProgramme());
    if (ADonneesCommunes.empty())
        ADonneesCommunes = Surcharge(CSurchargeDonneesCommunes);
    ADocuments = Surcharge(CSurchargeDocuments);
}

TRef<IDossierSpecial> ObtenirDossierSpecial(bool AAutoriserNil) {
    return TSingletonDictionnaireExtensions::Get<IDossierSpecial>(AAutoriserNil);
}

std::string DossierInterneApplications(const std::string& ANomExecutable) {
    std::string nom = ANomExecutable.empty() ? CheminProgramme() : ANomExecutable;
    size_t debutNom = nom.rfind('/');
    debutNom = debutNom == std::string::npos ? 0 : debutNom + 1;
    size_t point = nom.rfind('.');
    if (point != std::string::npos && point > debutNom)
        nom.resize(point);
    std::string dossier;
    for (char c : nom)
        if (c == '/')
            dossier += '#';
        else if (c != ':')
            dossier += c;
    std::string racine = RacineDonneesCommunes();
    if (racine.empty())
        racine = DossierProgramme();
    return AvecSeparateurFinal(SansSeparateurFinal(racine) + "/" + CDossierSociete +
                               "/_Interne/Applications/" + dossier);
}

// ---------------------------------------------------------------------------------------------

TDossierSpecial::TDossierSpecial(TRef<IInformationApplication> AInformationApplication,
                                 TRef<IContexteExecution> AContexte,
                                 TRef<ISurchargeRepertoiresWindows> ASurcharges)
    : FInformationApplication(std::move(AInformationApplication)) {
    if (ASurcharges)
        EnregistrerSurcharges(*ASurcharges);
    LireSurcharges(FDossierDonneesCommunes, FDossierDocuments);
    if (FDossierDonneesCommunes.empty())
        FDossierDonneesCommunes = DossierDonneesCommunesSysteme();
    if (FDossierDocuments.empty())
        FDossierDocuments = DossierDocumentsSysteme();
    if (AContexte)
        FDossierDonnees = DossierContexte(AContexte.Get());
}

std::string TDossierSpecial::Dossier(uint8_t ARacine, TypeNiveauDossierSpecial ANiveau, uint8_t AOptions,
                                     const std::string& ASousDossier) {
    std::string application =
        FInformationApplication ? FInformationApplication->GetNomDossierApplication() : "";
    return DossierApplication(application, ARacine, ANiveau, AOptions, ASousDossier);
}

std::string TDossierSpecial::DossierApplication(const std::string& ANomApplication, uint8_t ARacine,
                                                TypeNiveauDossierSpecial ANiveau, uint8_t AOptions,
                                                const std::string& ASousDossier) {
    std::string base;
    switch (ARacine) {
    case CRacineDonneesCommunes:
        base = FDossierDonneesCommunes;
        break;
    case CRacineDocuments:
        base = FDossierDocuments;
        break;
    case CRacineTemporaire:
        base = SansSeparateurFinal(DossierTemporaireSysteme());
        break;
    default:
        break;
    }

    IInformationApplication* info = FInformationApplication.Get();
    std::string r;
    auto ajouter = [&r](const std::string& ANom) {
        if (!ANom.empty())
            r += (r.empty() || r.back() != '/' ? "/" : "") + ANom;
    };
    if (!base.empty()) {
        r = base;
        ajouter(CDossierSociete);
        if (ANiveau >= NDS_Produit && info)
            ajouter(info->GetNomDossierProduit());
        if (ANiveau >= NDS_Application)
            ajouter(ANomApplication);
        if (ANiveau == NDS_ApplicationCommun)
            ajouter(CDossierToutesVersions);
        else if (ANiveau == NDS_AppliVersionnee) {
            TypeVersion version = info ? info->GetVersion() : TypeVersion();
            std::string v = VersionPrincipale(version).EnChaine("-", 0);
            std::string annee = info ? info->GetAnneeEdition() : "";
            ajouter(!annee.empty() && annee != std::to_string(version.VersionMajeure())
                        ? Formater(SDossierVersionAnnee, {v, annee})
                        : Formater(SDossierVersion, {v}));
        }
    } else
        r = DossierProgramme();

    if ((AOptions & CDossierAvecPays) && info)
        ajouter(NomDossierPaysDistribution(info->GetPaysDistribution()));
    if (!ASousDossier.empty())
        r = TPath::MakeDansDossier(AvecSeparateurFinal(r), ASousDossier);
    std::string instance;
    if (TLigneDeCommande::ValeurParam("instance", instance))
        ajouter(NomDossierSur(instance));
    r = AvecSeparateurFinal(r);
    if (AOptions & CDossierCreer)
        TDirectory::CreateDirectory(r);
    return r;
}

std::string TDossierSpecial::DossierContexte(IContexteExecution* AContexte) {
    static constexpr const char* CDossiersContextes[] = {"Serveurs", "Plannings", "Installations"};
    uint8_t indicateur = AContexte->GetIndicateur();
    if (indicateur < 3)
        return AvecSeparateurFinal(
            Dossier(CRacineDonneesCommunes, NDS_AppliVersionnee, CDossierCreer | CDossierAvecPays, {}) +
            CDossiersContextes[indicateur] + "/" + NomDossierSur(AContexte->GetNom()));
    if (indicateur == 3)
        return Dossier(CRacineDonneesCommunes, NDS_AppliVersionnee, CDossierCreer, {});
    return {};
}

std::string TDossierSpecial::DossierDonnees() {
    if (FDossierDonnees.empty()) {
        if (!FInformationApplication || FInformationApplication->GetProduit() == pvVeillane)
            FDossierDonnees = Dossier(CRacineDonneesCommunes, NDS_Application, CDossierCreer, {});
        else
            FDossierDonnees =
                Dossier(CRacineDonneesCommunes, NDS_AppliVersionnee, CDossierCreer | CDossierAvecPays, {});
    }
    return FDossierDonnees;
}

bool TDossierSpecial::SetDossierDonnees(const std::string& ADossier) {
    FDossierDonnees = ADossier;
    TDirectory::CreateDirectory(ADossier);
    return TDirectory::Exists(ADossier);
}

} // namespace qv
