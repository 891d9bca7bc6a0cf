#pragma once
// The server's settings: one XML document (root "ROOT") in the data folder, read over the default
// document compiled into the program. A section the file lacks is read from the default one, so a
// fresh machine runs with no set-up: unprivileged ports on the loopback address, the data server
// looked for on this machine. The readers never raise on a bad value: they keep the default.
#include "CommunProduits/base/PersistanceParametres.h"
#include "web-server/administration/ServiceRapportErreur.h"
#include "web-server/core/InterfacesServeurHttp.h"
#include "web-server/project/AdministrationADistanceHttp.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qv {

// The default settings document, compiled in.
extern const std::string_view CParametresDefautHalvane;

inline constexpr const char* CFichierParametresHalvane = "Halvane.xml";
inline constexpr const char* CSectionServiceWebAdmin = "SERVICEWEBADMIN";
inline constexpr const char* CSectionPublicationServeurHttp = "PUBLICATIONSERVEURHTTP";
inline constexpr const char* CSectionConnexionServeur = "CONNEXIONSERVEUR";
inline constexpr const char* CSectionSessionsHttp = "SESSIONSHTTP";
inline constexpr const char* CSectionRapportErreur = "RAPPORTERREUR";
inline constexpr const char* CElementPolitiqueRapportErreur = "TypeParamRapportErreur";

// A settings store kept in one file, written whole through a temporary file and a rename. A file
// that cannot be read as a settings document is set aside (".corrompu") and the store starts
// empty, marked corrupt until EffacerCorruption.
class TPersistanceParametresFichier : public TImplemente<TObjetInterfacable, IPersistanceParametresApplicatif> {
public:
    // AModele: the default document (raises when it is not one: a build fault).
    TPersistanceParametresFichier(std::string AFichier, std::string_view AModele,
                                  TypeNiveauDossierSpecial ANiveau = NDS_Application, TypeVersion AVersion = {});

    TDocumentXml& GetDocument() override { return FDocument; }
    TypeVersion GetVersion() override { return FVersion; }
    bool GetCorrompu() override { return FCorrompu; }
    // Raises EInOutError when the file cannot be written.
    void EcrireFichier() override;
    void LireFichier() override;
    TNoeudXml GetNodeRoot() override { return FDocument.Racine(); }
    bool AtteindreNoeud(const std::string& ANom, TNoeudXml& ANoeud, bool& ADepuisModele, int32_t& AVersion) override;
    TNoeudXml AjouterNoeud(const std::string& ANom, int32_t AVersion, bool ARecreer) override;
    void ReInitialiserDocument() override;
    void EffacerCorruption() override { FCorrompu = false; }
    TypeNiveauDossierSpecial GetNiveauDossierSpecial() override { return FNiveau; }

    const std::string& Fichier() const noexcept { return FFichier; }
    // Reads a settings document from bytes as the file would be; false when they are not one.
    static bool ChargerDocument(TDocumentXml& ADocument, std::string_view AOctets);

private:
    std::string FFichier;
    TDocumentXml FDocument;
    TDocumentXml FModele;
    TypeNiveauDossierSpecial FNiveau;
    TypeVersion FVersion;
    bool FCorrompu = false;
};

// A value of a section, the application's own document first, then the default one.
std::string LireTexteParametre(IPersistanceParametresApplicatif& APersistance, const std::string& ASection,
                               const std::string& ANom, const std::string& ADefaut = {});
// Decimal in [AMin, AMax]; ADefaut otherwise.
int64_t LireEntierParametre(IPersistanceParametresApplicatif& APersistance, const std::string& ASection,
                            const std::string& ANom, int64_t ADefaut, int64_t AMin, int64_t AMax);
// The application's own section (made from the default one, with its values, when it has none).
TNoeudXml SectionPropre(IPersistanceParametresApplicatif& APersistance, const std::string& ASection);
bool LireBooleenParametre(IPersistanceParametresApplicatif& APersistance, const std::string& ASection,
                          const std::string& ANom, bool ADefaut);

// The publication of the spaces as the store keeps it (section "PUBLICATIONSERVEURHTTP"); each
// change is saved at once. A port given on the command line replaces the stored one for this run
// only.
class TParametresPublicationHalvane : public TImplemente<TObjetInterfacable, IParametresPublicationServeurHttp> {
public:
    TParametresPublicationHalvane(TRef<IPersistanceParametresApplicatif> APersistance,
                                  std::optional<uint16_t> APortImpose = std::nullopt);

    void SetPortEcoute(uint16_t APort) override;
    void SetSecurise(bool ASecurise) override;
    void SetAdresseEcoute(const std::string& AAdresse) override;
    void SetRacine(const std::string& ARacine) override;
    void SetAdressePublique(const std::string& AAdresse) override;
    bool GetOption() override;
    void SetOption(bool AOption) override;
    TRef<IInterface> GetComplement() override { return {}; }
    void GetInfos(bool& ASecurise, uint16_t& APortEcoute, std::string& AAdresseEcoute, std::string& ARacine,
                  std::string& AAdressePublique, std::string& ANomMachine) override;
    std::string GetAdressePublique() override;

private:
    void Ecrire(const char* ANom, const std::string& AValeur);

    TRef<IPersistanceParametresApplicatif> FPersistance;
    std::optional<uint16_t> FPortImpose;
};

// The administration web service (section "SERVICEWEBADMIN"): its address, port and root.
class TParametresServiceWebAdminHalvane : public TImplemente<TObjetInterfacable, IGestionParametresServiceWebAdmin> {
public:
    TParametresServiceWebAdminHalvane(TRef<IPersistanceParametresApplicatif> APersistance,
                                      std::optional<uint16_t> APortImpose = std::nullopt);
    bool GetSecurise() override;
    uint16_t GetPortTcp() override;
    std::string GetRacineUrl() override;
    std::string GetAdresseEcoute();

private:
    TRef<IPersistanceParametresApplicatif> FPersistance;
    std::optional<uint16_t> FPortImpose;
};

// Where the data server is looked for and how often the link tries again.
struct TypeParametresConnexionServeur {
    std::string Adresse;
    uint16_t Port = 21201;
    uint32_t DelaiRelanceMs = 10000;
};
TypeParametresConnexionServeur LireParametresConnexionServeur(IPersistanceParametresApplicatif& APersistance);

// The key and vector of the connection data of the web sessions (16 characters each); a stored
// value of another length keeps the default.
struct TypeParametresSessionsHalvane {
    std::string CleDonneesConnexion;
    std::string VecteurDonneesConnexion;
};
TypeParametresSessionsHalvane LireParametresSessions(IPersistanceParametresApplicatif& APersistance);

// Whether error reports go out by themselves: attribute "ActiveAuto" of the element
// "TypeParamRapportErreur" of section "RAPPORTERREUR", off when absent; saved at once.
class TStockagePolitiqueRapportErreurHalvane
    : public TImplemente<TObjetInterfacable, IStockagePolitiqueRapportErreur> {
public:
    explicit TStockagePolitiqueRapportErreurHalvane(TRef<IPersistanceParametresApplicatif> APersistance)
        : FPersistance(std::move(APersistance)) {}
    bool GetActiveAuto() override;
    void SetActiveAuto(bool AValeur) override;

private:
    TRef<IPersistanceParametresApplicatif> FPersistance;
};

// The address error reports are sent to; empty: none is sent.
std::string LireUrlRapportErreur(IPersistanceParametresApplicatif& APersistance);

} // namespace qv
