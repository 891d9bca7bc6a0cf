#pragma once
// The low-level client of the update service: the update settings of this program and the
// description it gives the service, the requests forwarded to the service once it said it is
// ready, the versions it announces and the stop it asks for an update. The service is reached as a
// peer (its services bound when it connects, unbound when it goes); the scheduled update follows
// the settings and the available version.
#include "CommunProduits/base/InfoType.h"
#include "CommunProduits/base/InformationApplication.h"
#include "CommunProduits/base/ModulesRessources.h"
#include "CommunProduits/base/PersistanceParametres.h"
#include "CommunProduits/base/Version.h"
#include "CommunProduits/communication/InvocateursMultiples.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qv {

enum TypeOptionSvcMaj : uint8_t { osmMajAutomatique, osmMajHeureFixe, osmDerniereVersion };
using TypeOptionsSvcMaj = TEnsemble<TypeOptionSvcMaj, osmMajAutomatique, osmDerniereVersion>;

struct TypeParamClientSvcMaj {
    TypeOptionsSvcMaj OptionsMaj;
    int32_t HeureMaj = 0;
    bool MajDemarrage = false;
    bool operator==(const TypeParamClientSvcMaj&) const = default;
};

struct TypeInfoMajSvcMaj {
    uint32_t IdProcessus = 0;
    std::string NomProduit;
    std::string NomComposant;
    std::string PaysDistrib;
    std::string NomCommercial;
    std::string NomExecutable;
    std::string LigneDeCommande;
    std::string CheminDemarrage;
    std::string NomServiceNT;
    TypeVersion Version;
    TypeOptionsSvcMaj OptionsMaj;
    int32_t HeureMaj = 0;
};

// The update service's operations this client calls.
struct IServiceSvcMaj : virtual IInterface {
    QV_INTERFACE("{44F0177D-9EA7-4DDC-902B-84F9A4D52C33}");
    virtual void ChangerOptionsMaj(uint32_t AIdProcessus, TypeOptionsSvcMaj AOptionsMaj, int32_t AHeureMaj) = 0;
    virtual int32_t ChercherDerniereVersion(uint32_t AIdProcessus, bool AForcerInterrogation, TypeVersion& AVersion) = 0;
    virtual bool VersionDisponible(uint32_t AIdProcessus, const TypeVersion& AVersion) = 0;
    virtual void TelechargerVersion(uint32_t AIdProcessus, const TypeVersion& AVersion) = 0;
    virtual int32_t NombreAutresClientsDeMemeExecutable(uint32_t AIdProcessus) = 0;
    virtual void InstallerVersion(uint32_t AIdProcessus, const TypeVersion& AVersion) = 0;
    virtual void ValiderParametresWinhttp() = 0;
    virtual bool ServiceTelechargementAccessible() = 0;
    virtual bool DroitDEcrireDans(const std::string& ACheminUnc) = 0;
    virtual std::string GetJournal(const std::vector<std::string>& ACategories, int32_t AIndiceJournal) = 0;
    virtual bool InstallerVersionAEchoue(uint32_t AIdProcessus, const TypeVersion& AVersion, int32_t AIntervalle) = 0;
    virtual void ChercherDerniereVersionEx(uint32_t AIdProcessus, bool AForcerInterrogation, TypeVersion& AVersion) = 0;
};

// Offered by the newer services only.
struct IServiceSvcMajMajeure : virtual IInterface {
    QV_INTERFACE("{D179921C-2953-4D32-8E20-D160B605DCD0}");
    virtual std::string LaVersionEstInstallee(const std::vector<std::string>& AIDsProduit,
                                              const std::string& AMeilleurIDProduit, const std::string& AIDComposante,
                                              const std::string& AIDPaysDistribution, const TypeVersion& AVersion) = 0;
    virtual std::string InstallerVersionMajeure(uint32_t AIdProcessus, const std::string& AMeilleurIDProduit,
                                                const std::string& ANomCommercial, const TypeVersion& AVersion) = 0;
};

// What the service calls back.
struct INotifClientSvcMaj : virtual IInterface {
    QV_INTERFACE("{92180DCB-98DC-4A13-8AEB-40A137DC2289}");
    virtual void PretAServir() = 0;
    virtual void NouvelleVersionDisponible(const TypeVersion& AVersion) = 0;
    virtual void ProgressionTelechargement(int32_t ATelecharge, int32_t ATailleTotale) = 0;
};

struct IServiceClientSvcMaj : virtual IInterface {
    QV_INTERFACE("{3EC83DB8-3C0A-48DB-9B3C-A7CC4DCE44B1}");
    virtual TypeInfoMajSvcMaj GetInfoMaj() = 0;
    virtual bool ArretPossiblePourMaj(std::string& ARaisonRefus) = 0;
    virtual void ArretPourMaj(bool& ARelancer) = 0;
};

// How close a scheduled update is: two hours, then five minutes before its time.
enum TypeNatureDelaiAvantMaj : uint8_t { ndmDelaiLong, ndmDelaiCourt };

// What the subscribers of the update client are told: the service asked the process to stop for
// an update; an update is scheduled in ANbSecondesAvantMaj seconds; the announced one is cancelled.
struct IAbonneClientSvcMaj : virtual IInterface {
    QV_INTERFACE("{CC45B503-9B47-4A66-A91B-C60F3A3BB02F}");
    virtual void SurArretPourMaj() = 0;
    virtual void SurMajProgrammee(TypeProduitVantrel AProduit, TypeGenreApplicationVantrel AGenreApp,
                                  const TypeVersion& AVersion, int32_t ANbSecondesAvantMaj,
                                  TypeNatureDelaiAvantMaj ANatureDelai) = 0;
    virtual void SurMajAnnulee() = 0;
};

// The next fixed-time update: armed and cancelled by the update client, announced to AAbonne.
struct INotificateurMajProgrammee : virtual IInterface {
    QV_INTERFACE("{0B5E2C94-7A16-4F3D-9E81-C2D7A04B63F8}");
    // Where the announces go (the client's subscribers).
    virtual void DefinirAbonne(TRef<IAbonneClientSvcMaj> AAbonne) = 0;
    // AHeureMaj: minutes after local midnight.
    virtual void SetProchaineMaj(uint8_t AProduit, uint8_t AGenreApplication, const TypeVersion& AVersion,
                                 int32_t AHeureMaj) = 0;
    virtual void AnnulerMaj() = 0;
    // Whether an update is within two hours (or less than three minutes past); AVersion is emptied
    // first, the other out parameters are set only on True.
    virtual bool MajProgrammee(TypeProduitVantrel& AProduit, TypeGenreApplicationVantrel& AGenreApp,
                               TypeVersion& AVersion, int32_t& ANbSecondesAvantMaj,
                               TypeNatureDelaiAvantMaj& ANatureDelai) = 0;
};

QV_CHAINE_RESSOURCE(ClientBasNiveauSvcMaj, SConnexionSvcMajNonEtablie,
                    "La connexion avec le service de mise à jour n'est pas établie.");
QV_CHAINE_RESSOURCE(ClientBasNiveauSvcMaj, SSvcMajObsolete,
                    "Le service de mise à jour est obsolète et ne permet pas des mises à jour majeures.");
QV_CHAINE_RESSOURCE(ClientBasNiveauSvcMaj, SSvcMajEcritureImpossible,
                    "Le service de mise à jour ne parvient pas à écrire dans le dossier %s.");

inline constexpr const char* CNoeudParamClientSvcMaj = "TypeParamClientSvcMajV1";

// The name of an application kind as the update service knows it ("zez" for the HTTP server).
std::string NomComposantSvcMaj(TypeGenreApplicationVantrel AGenre);
// "" for platform 0, "_win64" for 1, "_osx64" for 2.
std::string SuffixePlateformeSvcMaj(uint8_t APlateforme);

// A program started as the local copy of an executable on a remote disk: that executable and the
// command line of its first start.
struct TypeCopieDistanteSvcMaj {
    std::string Executable;
    std::string LigneDeCommande;
};
// This process's, when it is such a copy.
std::optional<TypeCopieDistanteSvcMaj> CopieDistanteDuProcessus();

class TClientBasNiveauSvcMaj
    : public TImplemente<TObjetInterfacable, INotifClientSvcMaj, IServiceClientSvcMaj> {
public:
    // The settings: ADefauts unless the store holds some (then written back when it did not).
    // AExecutable and ALigneDeCommande describe this program to the service; ANotificateur may be
    // null, otherwise it announces to this client's subscribers.
    TClientBasNiveauSvcMaj(TRef<IInformationApplication> AInformationApplication,
                           TRef<IPersistanceParametresApplicatif> APersistance, TypeParamClientSvcMaj ADefauts,
                           bool ALanceEnModeMaj, std::string AExecutable, std::string ALigneDeCommande,
                           TRef<INotificateurMajProgrammee> ANotificateur,
                           std::optional<TypeCopieDistanteSvcMaj> ACopieDistante = std::nullopt);

    // ---- The service as a peer ----
    // Its services bound at its connection (the major-update one may be missing: an older service).
    void SurConnexionService(TRef<IServiceSvcMaj> AService, TRef<IServiceSvcMajMajeure> AServiceMajeure);
    void SurDeconnexionService();

    // ---- INotifClientSvcMaj ----
    void PretAServir() override { FPret = true; }
    void NouvelleVersionDisponible(const TypeVersion& AVersion) override { SurNouvelleVersionDisponible(AVersion); }
    void ProgressionTelechargement(int32_t, int32_t) override {}

    // ---- IServiceClientSvcMaj ----
    TypeInfoMajSvcMaj GetInfoMaj() override;
    bool ArretPossiblePourMaj(std::string& ARaisonRefus) override;
    void ArretPourMaj(bool& ARelancer) override;

    // ---- The client's operations ----
    TRef<IInformationApplication> GetInformationApplication() const { return FInformationApplication; }
    const TypeParamClientSvcMaj& GetParametres() const noexcept { return FParametres; }
    void SetParametres(const TypeParamClientSvcMaj& AParametres);
    bool EstPret() const noexcept { return FPret; }
    bool EstLanceEnModeMaj() const noexcept { return FLanceEnModeMaj; }
    const TypeVersion& GetVersionDisponible() const noexcept { return FVersionDisponible; }
    bool GetVersionDisponibleConfirmee() const noexcept { return FVersionConfirmee; }
    void SetVersionDisponible(const TypeVersion& AVersion);
    bool GetNotificationsActives() const noexcept { return FNotificationsActives; }
    void SetNotificationsActives(bool AActives);
    bool GetArretPourMajDemande() const noexcept { return FArretPourMajDemande; }
    // The subscribers, called in their order of subscription.
    void Abonner(TRef<IAbonneClientSvcMaj> AAbonne);
    void Desabonner(TRef<IAbonneClientSvcMaj> AAbonne);
    // The notifier's answer; False without a notifier.
    bool MajProgrammee(TypeProduitVantrel& AProduit, TypeGenreApplicationVantrel& AGenreApp, TypeVersion& AVersion,
                       int32_t& ANbSecondesAvantMaj, TypeNatureDelaiAvantMaj& ANatureDelai);

    // The requests to the service: EAbort SConnexionSvcMajNonEtablie while it is not ready.
    TypeVersion ChercherDerniereVersion(bool AForcer);
    bool VersionDisponible(const TypeVersion& AVersion);
    void TelechargerVersion(const TypeVersion& AVersion);
    int32_t NombreAutresClientsDeMemeExecutable();
    // Refused with SSvcMajEcritureImpossible when the service cannot write into the executable's folder.
    void InstallerVersion(const TypeVersion& AVersion);
    bool ServiceTelechargementAccessible();
    // The service takes the outgoing HTTP configuration again.
    void ValiderParametresWinhttp();
    bool DroitDEcrireDans(const std::string& AChemin);
    std::string GetJournal(const std::vector<std::string>& ACategories, int32_t AIndiceJournal);
    bool InstallerVersionAEchoue(const TypeVersion& AVersion, int32_t AIntervalle);
    // EAbort SSvcMajObsolete without the major-update service.
    std::string LaVersionEstInstallee(const TypeVersion& AVersion);
    std::string InstallerVersionMajeure(const TypeVersion& AVersion);
    bool ArretPossible() { std::string r; return ArretPossible(false, r); }
    // The accepted product identifiers and the best one.
    const std::vector<std::string>& IdentifiantsProduit() const noexcept { return FIdentifiantsProduit; }
    const std::string& MeilleurIdentifiantProduit() const noexcept { return FMeilleurIdentifiantProduit; }

protected:
    virtual void SurNouvelleVersionDisponible(const TypeVersion& AVersion);
    // True with an empty reason here; a client without user interface may refuse.
    virtual bool ArretPossible(bool ADuService, std::string& ARaison);

private:
    IServiceSvcMaj& Service();
    IServiceSvcMajMajeure& ServiceMajeure();
    // Whether the effective options or time changed.
    bool ActualiserOptionsEffectives();
    void Reprogrammer();
    void LireParametres();
    void EcrireParametres();

    TRef<IInformationApplication> FInformationApplication;
    TRef<IPersistanceParametresApplicatif> FPersistance;
    TRef<INotificateurMajProgrammee> FNotificateur;
    TypeParamClientSvcMaj FParametres;
    bool FLanceEnModeMaj;
    std::optional<TypeCopieDistanteSvcMaj> FCopieDistante;
    TypeInfoMajSvcMaj FInfo;
    std::vector<std::string> FIdentifiantsProduit;
    std::string FMeilleurIdentifiantProduit;
    std::string FDossierExecutable;
    TRef<IServiceSvcMaj> FService;
    TRef<IServiceSvcMajMajeure> FServiceMajeure;
    bool FPret = false;
    bool FArretPourMajDemande = false;
    TypeVersion FVersionDisponible;
    bool FVersionConfirmee = false;
    bool FNotificationsActives = false;
    TRef<IInvocateurMultipleInterface> FAbonnes;
};

} // namespace qv
