#pragma once
// The registry of the user sessions of the process: creates a session of each kind with its
// identity and fillers, keeps the open sessions by identity and the frozen ones by a digest of
// their reconnection token, decides which session is current (and switches it for impersonation
// sections), closes sessions when their client goes, thaws a frozen session when its client comes
// back with its token, purges old frozen sessions and answers the monitoring questions. Main
// thread only.
#include "CommunProduits/base/DossierSpecial.h"
#include "CommunProduits/base/InformationApplication.h"
#include "CommunProduits/communication/GestionDeconnexions.h"
#include "CommunProduits/data/Interlocuteur.h"
#include "web-server/core/TachePlanifiee.h"
#include "web-server/sessions/NotifieursSessionsUtilisateurs.h"
#include "web-server/sessions/RemplisseurSessionUtilisateur.h"
#include "web-server/sessions/SessionUtilisateur.h"

#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace qv {

struct ITraceurSessionsUtilisateurs;

// --- Current session ---------------------------------------------------------------------------

struct IAccesseurLectureSessionCourante : virtual IInterface {
    QV_INTERFACE("{E5B1C2D3-8A47-4F60-9B1E-7C3D5A2F8E41}");
    virtual TRef<ISessionUtilisateur> GetSessionCourante() = 0;
};

struct IAccesseurModificationSessionCourante : virtual IInterface {
    QV_INTERFACE("{212ED293-A281-4E8F-B336-3F102D3BCBAE}");
    virtual TRef<ISessionUtilisateur> GetSessionCourante() = 0;
    virtual void SetSessionCourante(ISessionUtilisateur* ASession) = 0;
};

class TGestionSessionCourante
    : public TImplemente<TObjetInterfacable, IAccesseurLectureSessionCourante, IAccesseurModificationSessionCourante> {
public:
    TRef<ISessionUtilisateur> GetSessionCourante() override { return FSession; }
    void SetSessionCourante(ISessionUtilisateur* ASession) override { FSession = ASession; }

private:
    TRef<ISessionUtilisateur> FSession;
};

TRef<IAccesseurLectureSessionCourante> CreerGestionSessionCourante();

// --- Information objects of the kinds of session ---------------------------------------------

class TInformationsSessionApplicative : public TImplemente<TObjetInterfacable, IInformationsSessionApplicative> {
public:
    TInformationsSessionApplicative(TypeProduitVantrel AProduit, TypeGenreApplicationVantrel AGenre, TypeVersion AVersion)
        : FProduit(AProduit), FGenre(AGenre), FVersion(std::move(AVersion)) {}
    TypeProduitVantrel GetGenreProduit() override { return FProduit; }
    TypeGenreApplicationVantrel GetGenreApplication() override { return FGenre; }
    TypeVersion GetVersion() override { return FVersion; }

private:
    TypeProduitVantrel FProduit;
    TypeGenreApplicationVantrel FGenre;
    TypeVersion FVersion;
};

class TInformationsSessionClientExecutable
    : public TImplemente<TObjetInterfacable, IInformationsSessionClientExecutable> {
public:
    TInformationsSessionClientExecutable(TypeProduitVantrel AProduit, TypeGenreApplicationVantrel AGenre,
                                         TypeVersion AVersion, uint8_t AModeLogin, std::string ANomPoste,
                                         bool AConnexionDirecte, const TGuid& APasserelle)
        : FProduit(AProduit), FGenre(AGenre), FVersion(std::move(AVersion)), FModeLogin(AModeLogin),
          FNomPoste(std::move(ANomPoste)), FConnexionDirecte(AConnexionDirecte), FPasserelle(APasserelle) {}
    TypeProduitVantrel GetGenreProduit() override { return FProduit; }
    TypeGenreApplicationVantrel GetGenreApplication() override { return FGenre; }
    TypeVersion GetVersion() override { return FVersion; }
    uint8_t GetModeLogin() override { return FModeLogin; }
    std::string GetNomPoste() override { return FNomPoste; }
    bool GetConnexionDirecte() override { return FConnexionDirecte; }
    TGuid GetIdentifiantPasserelle() override { return FPasserelle; }

private:
    TypeProduitVantrel FProduit;
    TypeGenreApplicationVantrel FGenre;
    TypeVersion FVersion;
    uint8_t FModeLogin;
    std::string FNomPoste;
    bool FConnexionDirecte;
    TGuid FPasserelle;
};

class TInformationsSessionClientHttp : public TImplemente<TObjetInterfacable, IInformationsSessionClientHttp> {
public:
    explicit TInformationsSessionClientHttp(std::string ANomEspace) : FNomEspace(std::move(ANomEspace)) {}
    std::string GetNomEspace() override { return FNomEspace; }

private:
    std::string FNomEspace;
};

class TInformationsSessionApi : public TImplemente<TObjetInterfacable, IInformationsSessionApi> {
public:
    explicit TInformationsSessionApi(TypeProduitVantrel AProduit) : FProduit(AProduit) {}
    TypeProduitVantrel GetGenreProduit() override { return FProduit; }

private:
    TypeProduitVantrel FProduit;
};

// The rights of a REST caller, among the associated objects of its session.
struct IDroitsApi : virtual IInterface {
    QV_INTERFACE("{4F8B2E6D-9C13-4A70-B5D2-61E0A7C38F94}");
    virtual bool ADroit(const std::string& ADroit) = 0;
};

class TDroitsApi : public TImplemente<TObjetInterfacable, IDroitsApi> {
public:
    explicit TDroitsApi(std::set<std::string> ADroits) : FDroits(std::move(ADroits)) {}
    bool ADroit(const std::string& ADroit) override { return FDroits.count(ADroit) != 0; }

private:
    std::set<std::string> FDroits;
};

// --- Monitoring records ----------------------------------------------------------------------

struct TypeDecompteSurveillanceSessions {
    std::string Produit;
    std::string Espace;
    bool ClientLourd = false;
    int32_t Nombre = 0;
};

struct TypeAffichageSession {
    TGuid IdSession;
    TGuid IdInterlocuteur;
    uint32_t IdentUtilisateur = 0;
    bool ConnexionDirecte = false;
    TGuid IdentifiantPasserelle;
    double HeureCreation = 0;
    std::string NomPoste;
    std::string NomEspace;
    TypeProduitVantrel GenreProduit{};
    TypeGenreApplicationVantrel GenreApplication{};
    std::string StrVersion;
    uint8_t Statut = 0;
    uint8_t GetGenreIndividuGUC = 0;
    std::string StrIdentite;
};

struct TypeNombreClientsConnectes {
    int32_t NbClients = 0;
    int32_t NbServeursHttp = 0;
    int32_t NbServicesWeb = 0;
    int32_t NbClientsEchangeData = 0;
    int32_t NbRelais = 0;
    int32_t NbServeursDonnees = 0;
};

inline constexpr uint32_t CFiltreAffichageClients = 1;
inline constexpr uint32_t CFiltreAffichageHttp = 2;

// "Administratif", "Enseignant", "Vie Scolaire", "???".
std::string TexteModeDeLogin(uint8_t AMode);

// The key of the frozen sessions: SHA-256 of the SHA-256 of the token's braced upper-case text.
std::vector<uint8_t> EmpreinteSimpleJeton(const TGuid& AJeton);
std::vector<uint8_t> EmpreinteJetonReconnexion(const TGuid& AJeton);

// --- The manager -------------------------------------------------------------------------------

struct IGestionSessionsUtilisateurs : virtual IInterface {
    QV_INTERFACE("{59D87A08-083F-4770-AC2B-2CB3ED9982C1}");
    virtual TRef<IAccesseurLectureSessionCourante> GetAccesseurSessionCourante() = 0;
    virtual TRef<ISessionUtilisateur> GetSession(const TypeIdSession& AIdSession) = 0;
    virtual bool ExisteSession(const TypeIdSession& AIdSession, bool AAvecGelees) = 0;
    virtual void AjouterInstanciateurQui(IInstanciateurQui* AInstanciateur) = 0;
    virtual void AjouterRemplisseur(IRemplisseurSessionUtilisateur* ARemplisseur) = 0;
    virtual void ViderSessions() = 0;
    virtual void CreerSessionApplicative() = 0;
    virtual TRef<ISessionUtilisateur> CreerSessionClientExecutable(
        TypeProduitVantrel AProduit, TypeGenreApplicationVantrel AGenreApplication, const TypeVersion& AVersion,
        const std::string& ANomPoste, bool AConnexionDirecte, const TGuid& APasserelle, bool ALocale,
        const TypeContexteRestaurationSession& AContexte, const TGuid& AJeton, const TGuid& AIdInterlocuteur,
        IInterlocuteur* AInterlocuteur, const TypeInfosConnexionSession& AInfos, uint8_t AModeLogin,
        bool ARendreCourante, int32_t AValeurAdditionnelle) = 0;
    virtual TRef<ISessionUtilisateur> CreerSessionClientHttp(const TypeContexteRestaurationSession& AContexte,
                                                             const TGuid& AIdInterlocuteur,
                                                             IInterlocuteur* AInterlocuteur,
                                                             const TypeInfosConnexionSession& AInfos,
                                                             bool ARendreCourante, const std::string& ANomEspace) = 0;
    virtual TRef<ISessionUtilisateur> CreerSessionApi(const TypeContexteRestaurationSession& AContexte,
                                                      uint8_t AGenreUtilisateur, uint32_t AIdentUtilisateur,
                                                      const std::set<std::string>& ADroitsApi) = 0;
    virtual TRef<ISessionUtilisateur> DupliquerSession(ISessionUtilisateur* ASession) = 0;
    virtual TRef<ISessionUtilisateur> DupliquerSessionCourante() = 0;
    virtual void FermerSessionCourante() = 0;
    virtual std::vector<TypeIdSession> FermerSessionsInterlocuteur(const TGuid& AIdInterlocuteur,
                                                                   IInterlocuteur* AInterlocuteur,
                                                                   const std::vector<TRef<IActionSurSession>>& AActions,
                                                                   bool ADefinitive) = 0;
    virtual void FermerSessionsHttp() = 0;
    virtual void FermerSessionsClient(const TypeIdSession& AIdSession, IInterlocuteur* AInterlocuteur) = 0;
    virtual void FermerSessionsApi(const TypeIdSession& AIdSession) = 0;
    virtual TRef<ISessionUtilisateur> BasculerSurSession(const TypeIdSession& AIdSession, bool AObligatoire) = 0;
    virtual void SetSessionCourante(ISessionUtilisateur* ASession, int32_t ANiveau) = 0;
    virtual void PartagerJeton(const TGuid& AAncien, const TGuid& ANouveau, IInterlocuteur* AInterlocuteur,
                               const TypeIdSession& AIdSession) = 0;
    virtual TypeContexteRestaurationSession GetContexteRestauration() = 0;
    virtual void RestaurerContexte(const TypeContexteRestaurationSession& AContexte) = 0;
    virtual void ReprendreRemplissageSessions() = 0;
    virtual void PurgerSessionsGelees(bool AAnciennesSeulement) = 0;
    virtual void ArreterGestionSessions() = 0;
    virtual TRef<ISessionUtilisateur> ChercherSession(TypeGenreSession AGenre, TypeProduitVantrel AProduit,
                                                      TypeGenreApplicationVantrel AGenreApplication,
                                                      uint8_t AGenreQui, uint32_t AIdentQui) = 0;
    virtual TypeNombreClientsConnectes CompterClientsParGenre() = 0;
    virtual std::vector<TRef<ISessionUtilisateur>> GetSessions(const std::set<TypeGenreSession>& AGenres) = 0;
    virtual std::vector<TypeAffichageSession> GetAffichageSessions(uint32_t AFiltres) = 0;
    virtual std::vector<TypeDecompteSurveillanceSessions> GetDecompteSurveillance() = 0;
    virtual void ReinitialiserCachesSessions() = 0;
    // ADigest: the single SHA-256 of the token's text (EmpreinteSimpleJeton).
    virtual TRef<ISessionUtilisateur> TrouverSessionGelee(const std::vector<uint8_t>& ADigest) = 0;
    virtual TRef<ISessionUtilisateur> DegelerSession(const TGuid& AJeton, const TGuid& AIdInterlocuteur,
                                                     IInterlocuteur* AInterlocuteur, const TGuid& ANouveauJeton,
                                                     const TypeInfosConnexionSession& AInfos) = 0;
};

class TGestionSessionsUtilisateurs;

class TTacheAutoPurgeVieillesSessionsGelees : public TTachePlanifiee {
public:
    // Every 30 s, first 4 min after creation, on its own timer of the main loop.
    explicit TTacheAutoPurgeVieillesSessionsGelees(TGestionSessionsUtilisateurs* AGestion);
    void Executer() override;
    void Detacher() noexcept { FGestion = nullptr; }

protected:
    ~TTacheAutoPurgeVieillesSessionsGelees() override = default;

private:
    TGestionSessionsUtilisateurs* FGestion;
};

class TGestionSessionsUtilisateurs : public TImplemente<TObjetInterfacable, IGestionSessionsUtilisateurs> {
public:
    // ADureeGel in ms (0: no session is frozen). ANotifieurEvents, AGestionDeconnexions and
    // ADossierSpecial may be null; without ADossierSpecial no tracer.
    TGestionSessionsUtilisateurs(TRef<IInformationApplication> AInformationApplication,
                                 TRef<IAccesseurLectureSessionCourante> AAccesseur,
                                 TRef<INotifieurChangementSession> ANotifieur,
                                 TRef<INotifieurEventImpactantSession> ANotifieurEvents, int64_t ADureeGel,
                                 TRef<IGestionDeconnexions> AGestionDeconnexions,
                                 TRef<IDossierSpecial> ADossierSpecial, bool ATracesSessionsUtilisateurs = false);

    TRef<IAccesseurLectureSessionCourante> GetAccesseurSessionCourante() override { return FAccesseur; }
    TRef<ISessionUtilisateur> GetSession(const TypeIdSession& AIdSession) override;
    bool ExisteSession(const TypeIdSession& AIdSession, bool AAvecGelees) override;
    void AjouterInstanciateurQui(IInstanciateurQui* AInstanciateur) override { FInstanciateursQui.emplace_back(AInstanciateur); }
    void AjouterRemplisseur(IRemplisseurSessionUtilisateur* ARemplisseur) override { FRemplisseurs.emplace_back(ARemplisseur); }
    void ViderSessions() override;
    void CreerSessionApplicative() override;
    TRef<ISessionUtilisateur> CreerSessionClientExecutable(
        TypeProduitVantrel AProduit, TypeGenreApplicationVantrel AGenreApplication, const TypeVersion& AVersion,
        const std::string& ANomPoste, bool AConnexionDirecte, const TGuid& APasserelle, bool ALocale,
        const TypeContexteRestaurationSession& AContexte, const TGuid& AJeton, const TGuid& AIdInterlocuteur,
        IInterlocuteur* AInterlocuteur, const TypeInfosConnexionSession& AInfos, uint8_t AModeLogin,
        bool ARendreCourante, int32_t AValeurAdditionnelle) override;
    TRef<ISessionUtilisateur> CreerSessionClientHttp(const TypeContexteRestaurationSession& AContexte,
                                                     const TGuid& AIdInterlocuteur, IInterlocuteur* AInterlocuteur,
                                                     const TypeInfosConnexionSession& AInfos, bool ARendreCourante,
                                                     const std::string& ANomEspace) override;
    TRef<ISessionUtilisateur> CreerSessionApi(const TypeContexteRestaurationSession& AContexte,
                                              uint8_t AGenreUtilisateur, uint32_t AIdentUtilisateur,
                                              const std::set<std::string>& ADroitsApi) override;
    TRef<ISessionUtilisateur> DupliquerSession(ISessionUtilisateur* ASession) override;
    TRef<ISessionUtilisateur> DupliquerSessionCourante() override;
    void FermerSessionCourante() override;
    std::vector<TypeIdSession> FermerSessionsInterlocuteur(const TGuid& AIdInterlocuteur,
                                                           IInterlocuteur* AInterlocuteur,
                                                           const std::vector<TRef<IActionSurSession>>& AActions,
                                                           bool ADefinitive) override;
    void FermerSessionsHttp() override;
    void FermerSessionsClient(const TypeIdSession& AIdSession, IInterlocuteur* AInterlocuteur) override;
    void FermerSessionsApi(const TypeIdSession& AIdSession) override;
    TRef<ISessionUtilisateur> BasculerSurSession(const TypeIdSession& AIdSession, bool AObligatoire) override;
    void SetSessionCourante(ISessionUtilisateur* ASession, int32_t ANiveau) override;
    void PartagerJeton(const TGuid& AAncien, const TGuid& ANouveau, IInterlocuteur* AInterlocuteur,
                       const TypeIdSession& AIdSession) override;
    TypeContexteRestaurationSession GetContexteRestauration() override;
    void RestaurerContexte(const TypeContexteRestaurationSession& AContexte) override;
    void ReprendreRemplissageSessions() override;
    void PurgerSessionsGelees(bool AAnciennesSeulement) override;
    void ArreterGestionSessions() override;
    TRef<ISessionUtilisateur> ChercherSession(TypeGenreSession AGenre, TypeProduitVantrel AProduit,
                                              TypeGenreApplicationVantrel AGenreApplication, uint8_t AGenreQui,
                                              uint32_t AIdentQui) override;
    TypeNombreClientsConnectes CompterClientsParGenre() override;
    std::vector<TRef<ISessionUtilisateur>> GetSessions(const std::set<TypeGenreSession>& AGenres) override;
    std::vector<TypeAffichageSession> GetAffichageSessions(uint32_t AFiltres) override;
    std::vector<TypeDecompteSurveillanceSessions> GetDecompteSurveillance() override;
    void ReinitialiserCachesSessions() override;
    TRef<ISessionUtilisateur> TrouverSessionGelee(const std::vector<uint8_t>& ADigest) override;
    TRef<ISessionUtilisateur> DegelerSession(const TGuid& AJeton, const TGuid& AIdInterlocuteur,
                                             IInterlocuteur* AInterlocuteur, const TGuid& ANouveauJeton,
                                             const TypeInfosConnexionSession& AInfos) override;

    // The impersonation sections, reached through INotifImpactSessionsUtilisateur.
    int32_t EntrerSectionEnTantQueApp();
    int32_t EntrerSectionEnTantQueClientLocale(bool ATolererAbsenceSession);
    void SortirSection(int32_t ANiveau);
    void BasculerSurLaSessionApplicative();

    // The machine's fully qualified name (read at construction); a client of that name is "localhost".
    void SetNomHoteLocal(std::string ANom) { FNomHoteLocal = std::move(ANom); }
    ITraceurSessionsUtilisateurs* Traceur() const noexcept { return FTraceur.Get(); }
    size_t NombreSessionsOuvertes() const noexcept { return FSessionsOuvertes.size(); }
    size_t NombreSessionsGelees() const noexcept { return FSessionsGelees.size(); }
    // The monotonic counter of the purge (a test drives its own).
    void SetCompteur(int64_t (*ACompteur)()) { FCompteur = ACompteur; }
    TTacheAutoPurgeVieillesSessionsGelees* TachePurge() const noexcept { return FTachePurge.Get(); }

protected:
    ~TGestionSessionsUtilisateurs() override;

private:
    TRef<ISessionUtilisateur> InstancierSession(TypeGenreSession AGenre, const TypeContexteRestaurationSession& AContexte,
                                                const TGuid& AJeton, const TGuid& AIdInterlocuteur,
                                                const TypeInfosConnexionSession& AInfos,
                                                std::vector<TRef<IInterface>> AObjetsAssocies,
                                                int32_t AValeurAdditionnelle);
    void EnregistrerSession(ISessionUtilisateur* ASession);
    TRef<ISessionUtilisateur> CreerEtEnregistrerSession(TypeGenreSession AGenre,
                                                        const TypeContexteRestaurationSession& AContexte,
                                                        const TGuid& AJeton, const TGuid& AIdInterlocuteur,
                                                        IInterlocuteur* AInterlocuteur,
                                                        const TypeInfosConnexionSession& AInfos, bool ALocale,
                                                        bool ARendreCourante, int32_t AValeurAdditionnelle);
    void FermerSession(ISessionUtilisateur* ASession, bool ADefinitive);
    void FermerSessionInterlocuteur(ISessionUtilisateur* ASession, const TGuid& AIdInterlocuteur,
                                    IInterlocuteur* AInterlocuteur, bool ADefinitive);
    TRef<ISessionUtilisateur> SessionCourante() const { return FAccesseur->GetSessionCourante(); }
    TRef<ISessionUtilisateur> SessionApplicative() const;
    int32_t NbOuvertes() const { return static_cast<int32_t>(FSessionsOuvertes.size()); }
    int32_t NbGelees() const { return static_cast<int32_t>(FSessionsGelees.size()); }
    template <class F> void PourNotifies(F&& AAppel) {
        if (FNotifieur)
            FNotifieur->GetInvocateurNotifSession().Invoquer(AAppel);
    }
    bool EstClientDistant(ISessionUtilisateur* ASession);
    std::map<std::vector<uint8_t>, TRef<ISessionUtilisateur>>::iterator ChercherGelee(const std::vector<uint8_t>& ACle);

    TRef<IInformationApplication> FInformationApplication;
    TRef<IAccesseurLectureSessionCourante> FAccesseur;
    TRef<INotifieurChangementSession> FNotifieur;
    TRef<INotifieurEventImpactantSession> FNotifieurEvents;
    TRef<IGestionDeconnexions> FGestionDeconnexions;
    std::vector<TRef<IInstanciateurQui>> FInstanciateursQui;
    std::vector<TRef<IRemplisseurSessionUtilisateur>> FRemplisseurs;
    std::map<TGuid, TRef<ISessionUtilisateur>> FSessionsOuvertes;
    std::map<std::vector<uint8_t>, TRef<ISessionUtilisateur>> FSessionsGelees;
    TRef<INotifImpactSessionsUtilisateur> FAbonneEvents;
    TRef<IAbonneDeconnexions> FAbonneDeconnexions;
    TypeIdSession FIdSessionLocale;
    TRef<ISessionUtilisateur> FSessionAFermer;
    std::string FNomHoteLocal;
    int64_t FDureeGel;
    TRef<ITraceurSessionsUtilisateurs> FTraceur;
    TRef<TTacheAutoPurgeVieillesSessionsGelees> FTachePurge;
    int64_t (*FCompteur)();
};

} // namespace qv
