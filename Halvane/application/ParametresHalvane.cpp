#include "Halvane/application/ParametresHalvane.h"

#include "CommunProduits/base/Exceptions.h"
#include "platform/fichiers/EcritureAtomique.h"
#include "web-server/sessions/SessionServicesHttp.h"

#include <unistd.h>

#include <charconv>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace qv {

namespace {

constexpr size_t CTailleMaxFichierParametres = size_t{8} << 20;

bool LireFichierTexte(const std::string& AChemin, std::string& ATexte, bool& ATropGrand) {
    std::ifstream f(AChemin, std::ios::binary);
    if (!f)
        return false;
    ATexte.clear();
    char tampon[65536];
    while (f.read(tampon, sizeof tampon) || f.gcount() > 0) {
        ATexte.append(tampon, static_cast<size_t>(f.gcount()));
        if (ATexte.size() > CTailleMaxFichierParametres) {
            ATropGrand = true;
            return true;
        }
    }
    return true;
}

int32_t VersionNoeud(const TNoeudXml& ANoeud) {
    const std::string texte = ANoeud.Attribut("VERSION");
    int32_t v = 0;
    const auto [fin, erreur] = std::from_chars(texte.data(), texte.data() + texte.size(), v);
    return erreur == std::errc() && fin == texte.data() + texte.size() ? v : 1;
}

// The element's text in the section: found says whether the element is there.
std::string TexteSection(const TNoeudXml& ASection, const std::string& ANom, bool& ATrouve) {
    ATrouve = false;
    if (!ASection)
        return {};
    const TNoeudXml e = ASection.Element(ANom);
    if (!e)
        return {};
    ATrouve = true;
    return e.Texte();
}

} // namespace

TPersistanceParametresFichier::TPersistanceParametresFichier(std::string AFichier, std::string_view AModele,
                                                             TypeNiveauDossierSpecial ANiveau, TypeVersion AVersion)
    : FFichier(std::move(AFichier)), FNiveau(ANiveau), FVersion(AVersion) {
    if (!ChargerDocument(FModele, AModele))
        throw Exception("Document de paramètres par défaut invalide");
    LireFichier();
}

bool TPersistanceParametresFichier::ChargerDocument(TDocumentXml& ADocument, std::string_view AOctets) {
    ADocument.Options().ProfondeurMaximale = 32;
    if (!ADocument.Charger(AOctets).Reussi)
        return false;
    const TNoeudXml racine = ADocument.Racine();
    if (!racine || racine.Nom() != "ROOT") {
        ADocument.CreerRacine("ROOT");
        return false;
    }
    return true;
}

void TPersistanceParametresFichier::LireFichier() {
    std::string texte;
    bool tropGrand = false;
    if (!LireFichierTexte(FFichier, texte, tropGrand)) {
        FDocument.CreerRacine("ROOT");
        return;
    }
    if (!tropGrand && ChargerDocument(FDocument, texte))
        return;
    // Kept aside for whoever wants to know what it held; the server starts on the defaults.
    std::error_code e;
    std::filesystem::rename(FFichier, FFichier + ".corrompu", e);
    FDocument.CreerRacine("ROOT");
    FCorrompu = true;
}

void TPersistanceParametresFichier::EcrireFichier() {
    std::error_code e;
    const std::filesystem::path dossier = std::filesystem::path(FFichier).parent_path();
    if (!dossier.empty())
        std::filesystem::create_directories(dossier, e);
    const plateforme::TResultatSysteme r =
        plateforme::EcrireFichierAtomiquement(FFichier, FDocument.Enregistrer(true), 0600);
    if (!r.Reussi())
        throw EInOutError("Impossible d'écrire le fichier de paramètres " + FFichier + " (" + r.Fonction + " : " +
                          std::strerror(r.Code) + ")");
}

bool TPersistanceParametresFichier::AtteindreNoeud(const std::string& ANom, TNoeudXml& ANoeud, bool& ADepuisModele,
                                                   int32_t& AVersion) {
    ANoeud = FDocument.Racine() ? FDocument.Racine().Element(ANom) : TNoeudXml();
    ADepuisModele = !ANoeud;
    if (!ANoeud && FModele.Racine())
        ANoeud = FModele.Racine().Element(ANom);
    if (!ANoeud)
        return false;
    AVersion = VersionNoeud(ANoeud);
    return true;
}

TNoeudXml TPersistanceParametresFichier::AjouterNoeud(const std::string& ANom, int32_t AVersion, bool ARecreer) {
    if (!FDocument.Racine())
        FDocument.CreerRacine("ROOT");
    TNoeudXml n = FDocument.Racine().Element(ANom);
    if (n && ARecreer) {
        n.Supprimer();
        n = {};
    }
    if (!n)
        n = FDocument.Racine().AjouterElement(ANom);
    if (AVersion != 0)
        n.DefinirAttribut("VERSION", std::to_string(AVersion));
    return n;
}

void TPersistanceParametresFichier::ReInitialiserDocument() {
    FDocument.CreerRacine("ROOT");
}

std::string LireTexteParametre(IPersistanceParametresApplicatif& APersistance, const std::string& ASection,
                               const std::string& ANom, const std::string& ADefaut) {
    TNoeudXml section;
    bool depuisModele = false;
    int32_t version = 0;
    if (!APersistance.AtteindreNoeud(ASection, section, depuisModele, version))
        return ADefaut;
    bool trouve = false;
    std::string texte = TexteSection(section, ANom, trouve);
    return trouve ? texte : ADefaut;
}

int64_t LireEntierParametre(IPersistanceParametresApplicatif& APersistance, const std::string& ASection,
                            const std::string& ANom, int64_t ADefaut, int64_t AMin, int64_t AMax) {
    const std::string texte = LireTexteParametre(APersistance, ASection, ANom);
    int64_t v = 0;
    const auto [fin, erreur] = std::from_chars(texte.data(), texte.data() + texte.size(), v);
    if (texte.empty() || erreur != std::errc() || fin != texte.data() + texte.size() || v < AMin || v > AMax)
        return ADefaut;
    return v;
}

TNoeudXml SectionPropre(IPersistanceParametresApplicatif& APersistance, const std::string& ASection) {
    TNoeudXml noeud;
    bool depuisModele = false;
    int32_t version = 1;
    const bool existe = APersistance.AtteindreNoeud(ASection, noeud, depuisModele, version);
    TNoeudXml propre = APersistance.AjouterNoeud(ASection, existe ? version : 1, false);
    if (existe && depuisModele)
        for (const TNoeudXml& e : noeud.Elements())
            propre.AjouterCopie(e);
    return propre;
}

bool LireBooleenParametre(IPersistanceParametresApplicatif& APersistance, const std::string& ASection,
                          const std::string& ANom, bool ADefaut) {
    return LireEntierParametre(APersistance, ASection, ANom, ADefaut ? 1 : 0, 0, 1) != 0;
}

namespace {

void EcrireValeurSection(IPersistanceParametresApplicatif& APersistance, const char* ASection, const char* ANom,
                         const std::string& AValeur) {
    TNoeudXml propre = SectionPropre(APersistance, ASection);
    if (TNoeudXml ancien = propre.Element(ANom))
        ancien.Supprimer();
    propre.AjouterElement(ANom).AjouterTexte(AValeur);
    APersistance.EcrireFichier();
}

} // namespace

TParametresPublicationHalvane::TParametresPublicationHalvane(TRef<IPersistanceParametresApplicatif> APersistance,
                                                             std::optional<uint16_t> APortImpose)
    : FPersistance(std::move(APersistance)), FPortImpose(APortImpose) {}

void TParametresPublicationHalvane::Ecrire(const char* ANom, const std::string& AValeur) {
    EcrireValeurSection(*FPersistance, CSectionPublicationServeurHttp, ANom, AValeur);
}

void TParametresPublicationHalvane::SetPortEcoute(uint16_t APort) {
    FPortImpose.reset();
    Ecrire("PORTECOUTE", std::to_string(APort));
}
void TParametresPublicationHalvane::SetSecurise(bool ASecurise) { Ecrire("SECURISE", ASecurise ? "1" : "0"); }
void TParametresPublicationHalvane::SetAdresseEcoute(const std::string& AAdresse) { Ecrire("ADRESSEECOUTE", AAdresse); }
void TParametresPublicationHalvane::SetRacine(const std::string& ARacine) { Ecrire("RACINE", ARacine); }
void TParametresPublicationHalvane::SetAdressePublique(const std::string& AAdresse) {
    Ecrire("ADRESSEPUBLIQUE", AAdresse);
}
bool TParametresPublicationHalvane::GetOption() {
    return LireBooleenParametre(*FPersistance, CSectionPublicationServeurHttp, "OPTION", false);
}
void TParametresPublicationHalvane::SetOption(bool AOption) { Ecrire("OPTION", AOption ? "1" : "0"); }

std::string TParametresPublicationHalvane::GetAdressePublique() {
    return LireTexteParametre(*FPersistance, CSectionPublicationServeurHttp, "ADRESSEPUBLIQUE");
}

void TParametresPublicationHalvane::GetInfos(bool& ASecurise, uint16_t& APortEcoute, std::string& AAdresseEcoute,
                                             std::string& ARacine, std::string& AAdressePublique,
                                             std::string& ANomMachine) {
    IPersistanceParametresApplicatif& p = *FPersistance;
    ASecurise = LireBooleenParametre(p, CSectionPublicationServeurHttp, "SECURISE", false);
    APortEcoute = FPortImpose ? *FPortImpose
                              : static_cast<uint16_t>(
                                    LireEntierParametre(p, CSectionPublicationServeurHttp, "PORTECOUTE", 21280, 0, 65535));
    AAdresseEcoute = LireTexteParametre(p, CSectionPublicationServeurHttp, "ADRESSEECOUTE", "127.0.0.1");
    ARacine = LireTexteParametre(p, CSectionPublicationServeurHttp, "RACINE");
    AAdressePublique = GetAdressePublique();
    char nom[256] = {};
    ANomMachine = ::gethostname(nom, sizeof nom - 1) == 0 ? nom : "";
}

TParametresServiceWebAdminHalvane::TParametresServiceWebAdminHalvane(TRef<IPersistanceParametresApplicatif> APersistance,
                                                                     std::optional<uint16_t> APortImpose)
    : FPersistance(std::move(APersistance)), FPortImpose(APortImpose) {}

bool TParametresServiceWebAdminHalvane::GetSecurise() {
    return LireBooleenParametre(*FPersistance, CSectionServiceWebAdmin, "SECURISE", false);
}
uint16_t TParametresServiceWebAdminHalvane::GetPortTcp() {
    if (FPortImpose)
        return *FPortImpose;
    return static_cast<uint16_t>(LireEntierParametre(*FPersistance, CSectionServiceWebAdmin, "PORTTCP", 21281, 0, 65535));
}
std::string TParametresServiceWebAdminHalvane::GetRacineUrl() {
    return LireTexteParametre(*FPersistance, CSectionServiceWebAdmin, "RACINEURL");
}
std::string TParametresServiceWebAdminHalvane::GetAdresseEcoute() {
    return LireTexteParametre(*FPersistance, CSectionServiceWebAdmin, "ADRESSE", "127.0.0.1");
}

TypeParametresConnexionServeur LireParametresConnexionServeur(IPersistanceParametresApplicatif& APersistance) {
    TypeParametresConnexionServeur r;
    r.Adresse = LireTexteParametre(APersistance, CSectionConnexionServeur, "ADRESSE", "127.0.0.1");
    r.Port = static_cast<uint16_t>(LireEntierParametre(APersistance, CSectionConnexionServeur, "PORT", 21201, 1, 65535));
    r.DelaiRelanceMs =
        static_cast<uint32_t>(LireEntierParametre(APersistance, CSectionConnexionServeur, "DELAIRELANCE", 10000, 500, 3600000));
    return r;
}

TypeParametresSessionsHalvane LireParametresSessions(IPersistanceParametresApplicatif& APersistance) {
    const TParametresSessionsHttp defaut;
    TypeParametresSessionsHalvane r{defaut.CleDonneesConnexion, defaut.VecteurDonneesConnexion};
    const std::string cle = LireTexteParametre(APersistance, CSectionSessionsHttp, "CLEDONNEESCONNEXION");
    if (cle.size() == r.CleDonneesConnexion.size())
        r.CleDonneesConnexion = cle;
    const std::string vecteur = LireTexteParametre(APersistance, CSectionSessionsHttp, "VECTEURDONNEESCONNEXION");
    if (vecteur.size() == r.VecteurDonneesConnexion.size())
        r.VecteurDonneesConnexion = vecteur;
    return r;
}

bool TStockagePolitiqueRapportErreurHalvane::GetActiveAuto() {
    TNoeudXml section;
    bool depuisModele = false;
    int32_t version = 0;
    if (!FPersistance->AtteindreNoeud(CSectionRapportErreur, section, depuisModele, version))
        return false;
    const TNoeudXml e = section.Element(CElementPolitiqueRapportErreur);
    return e && e.Attribut("ActiveAuto") == "1";
}

void TStockagePolitiqueRapportErreurHalvane::SetActiveAuto(bool AValeur) {
    TNoeudXml propre = SectionPropre(*FPersistance, CSectionRapportErreur);
    TNoeudXml e = propre.Element(CElementPolitiqueRapportErreur);
    if (!e)
        e = propre.AjouterElement(CElementPolitiqueRapportErreur);
    e.DefinirAttribut("ActiveAuto", AValeur ? "1" : "0");
    FPersistance->EcrireFichier();
}

std::string LireUrlRapportErreur(IPersistanceParametresApplicatif& APersistance) {
    return LireTexteParametre(APersistance, CSectionRapportErreur, "URL");
}

} // namespace qv
