#pragma once
// Account security of one signed-in user: which securing steps the login must go through
// (personalise the password, choose a double-authentication strategy, enter or define a PIN, name
// the new device), the checks of what the browser submits for them, the failure counters, the
// recording of the choices through the data server and the notices sent to the account holder.
//
// TGestionSecurisationCompteServeur holds the rules common to every account; a subclass per base
// supplies the account's data through its protected virtual operations. Main thread only: one
// manager per web session, used by that session's requests one at a time.
//
// Wrong PINs and wrong reset codes are throttled: every third consecutive failure sends the
// account holder a notice and refuses further checks for a delay that doubles with each series
// (one minute, then two, up to an hour), checks refused meanwhile without consulting the secret.
#include "CommunProduits/base/DateHeure.h"
#include "CommunProduits/base/InfoType.h"
#include "CommunProduits/base/ObjetInterfacable.h"
#include "CommunProduits/base/Offuscation.h"
#include "CommunProduits/communication/CallbacksStatutOperation.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

// ---- Messages ----

inline constexpr const char* SIdentifiantSystemeObligatoire = "L'identifiant système doit être renseigné !";
inline constexpr const char* SErreurInattendueSecurisationCompte =
    "Erreur inattendue dans la gestion de la sécurisation de compte (%d).\r\nVeuillez réessayer.";
inline constexpr const char* SVerificationsDoubleAuthEchouees = "Les vérifications de double-authentification ont échoué.";
inline constexpr const char* SAppelerAffecterCodePIN = "il convient d'appeler AffecterCodePIN";
inline constexpr const char* SMotDePasseNonConforme = "Ce mot de passe ne satisfait pas les contraintes de sécurité";
inline constexpr const char* SIdentifiantDejaAttribue = "Cet identifiant est déjà attribué !";
inline constexpr const char* SMotDePasseActuelIncorrect = "Le mot de passe actuel est incorrect.";
// Answer to a reset-code check refused while the checks are suspended after repeated failures.
inline constexpr const char* SEssaisSuspendus =
    "Trop de saisies erronées : veuillez réessayer dans quelques minutes.";

// Notices to the account holder.
inline constexpr const char* STitreOperationsCompte = "Opérations sur votre compte %s";
inline constexpr const char* STitreConnexionAppareilNonEnregistre =
    "Connexion à votre compte %s depuis un appareil non enregistré";
inline constexpr const char* STitreSecurisationCompte = "Sécurisation de votre compte";
inline constexpr const char* STitreEchecsCodePIN = "Echecs de saisie du code PIN associé à votre compte %s";
inline constexpr const char* STitreEchecsReinitCodePIN =
    "Échecs de réinitialisation du code PIN associé à votre compte %s";
inline constexpr const char* SCorpsOperationsCompte = "Le %s à %s, des opérations ont été effectuées sur votre compte.";
inline constexpr const char* SCorpsChangementImpose =
    "Le %s à %s, suite à une modification de la politique de sécurité de l'établissement par votre "
    "administrateur, la politique de sécurité de votre compte a été modifiée.";
inline constexpr const char* SCorpsEchecsCodePIN =
    "Le %s à %s, le code PIN a été saisi %d fois consécutives de manière erronée.";
inline constexpr const char* SCorpsEchecsReinitCodePIN =
    "Le %s à %s, le code de réinitialisation du code PIN a été saisi %d fois consécutives de manière erronée.";
inline constexpr const char* SConseilSecurisation =
    "Si vous n'êtes pas à l'origine de cette action, nous vous conseillons de modifier au plus vite vos "
    "identifiants et de prévenir votre administrateur.";
inline constexpr const char* SLignePersonnalisationMotDePasse = "- personnalisation de votre mot de passe";
inline constexpr const char* SLigneSansSecurisation =
    "- choix de ne pas sécuriser toute connexion depuis un appareil \"non reconnu\"";
inline constexpr const char* SLigneSansSecurisationParDefaut =
    "- choix par défaut de ne pas sécuriser toute connexion depuis un appareil non enregistré. Vous pouvez "
    "modifier ces préférences depuis la sécurisation de votre compte.";
inline constexpr const char* SLigneSecurisationNotification =
    "- sécurisation par envoi d'une notification lors de toute connexion depuis un appareil non enregistré";
inline constexpr const char* SLigneSecurisationCodePIN =
    "- sécurisation par la saisie d'un code PIN lors de toute connexion depuis un appareil non enregistré";
inline constexpr const char* SLigneModificationCodePIN = "- modification de votre code PIN";
inline constexpr const char* SLigneReinitialisationCodePIN = "- réinitialisation de votre code PIN";
inline constexpr const char* SLigneNouvelAppareil = "- enregistrement d'un nouvel appareil de type \"%s\" nommé \"%s\"";
inline constexpr const char* SLigneAppareilNonEnregistre = "- l'appareil de type \"%s\" (%s) n'a pas été enregistré";
inline constexpr const char* SLigneModificationLogin = "- modification de votre login";

// The public certificate of the support staff, carried by the program.
inline constexpr const char* CRessourceCertificatEmploye = "CER_CERTIFICATPUBEMPLOYE";

// The clear text of a scrambled value; false for a value never assigned or holding the empty text.
bool ValeurEnClairNonVide(const TValeurOffusquee& AValeur, std::string& AClair);

// ---- Vocabulary ----

enum TypeContexteAuthSecurisationCompte : uint8_t {
    CSC_Vantrel,
    CSC_DelegationAuthentification,
    CSC_ConnexionViaToken,
    CSC_DemoHttp,
    CSC_ConnexionParCookie
};

enum TypeModeGestionDoubleAuthentification : uint8_t {
    MGDA_PasEncoreChoisi,
    MGDA_Inactive,
    MGDA_NotificationSeulement,
    MGDA_SaisieCodePIN
};
using TypeModesGestionDoubleAuthentification = TEnsemble<TypeModeGestionDoubleAuthentification, 0, 7>;

enum TypeActionIHMSecurisationCompte : uint8_t {
    AIHMSC_PersonnalisationMotDePasse,
    AIHMSC_ChoixStrategie,
    AIHMSC_ChoixCodePIZezSource,
    AIHMSC_SaisieCodePIZezSource,
    AIHMSC_ReinitCodePIZezSource,
    AIHMSC_SaisieSourcePourNotifSeulement
};
// Bit k for the value of ordinal k; ordinals above 7 are ignored.
using TypeActionsIHMSecurisationCompte = TEnsemble<TypeActionIHMSecurisationCompte, 0, 7>;

enum TypeGenreSourceConnexion : uint8_t { GSC_ClientLourd, GSC_ApplicationMobile, GSC_Navigateur };
// "Logiciel Client", "Application mobile", "Navigateur"; empty for any other value.
std::string LibelleGenreSourceConnexion(TypeGenreSourceConnexion AGenre);

enum TypeContexteBaseClient : uint8_t { CBC_BaseClient, CBC_AuthentificationParTokenSAV };
using TypesContexteBaseClient = TEnsemble<TypeContexteBaseClient, 0, 7>;

enum TypeRaisonPersonnalisationMotDePasse : uint8_t { RPMDP_MdpInitial, RPMDP_ForcerPersonnalisation, RPMDP_Expiration };

enum TypeOptionGenerationMotDePasse : uint8_t {
    OGMDP_AvecAuMoinsUneLettre,
    OGMDP_AvecAuMoinsUnChiffre,
    OGMDP_AvecAuMoinsUnCaractereSpecial,
    OGMDP_AvecMelangeMinusculeMajuscule,
    OGMDP_AvecControleIdentifiantDifferent
};
using TypeOptionsGenerationMotDePasse = TEnsemble<TypeOptionGenerationMotDePasse, 0, 7>;

enum TypePolitiqueChangementMotDePassePerime : uint8_t { PCMPP_Aucune, PCMPP_SUPPRIME, PCMPP_ForcerChangement };

enum TypeGenreIndividuAuthentifiable : uint8_t {
    GIAU_Indefini,
    GIAU_Administratif,
    GIAU_Professeur,
    GIAU_Personnel,
    GIAU_Eleve,
    GIAU_Responsable,
    GIAU_MaitreDeStage,
    GIAU_Contact,
    GIAU_Appariteur,
    GIAU_InspecteurPedagogique
};

// The security policy of one kind of user, as far as account security reads it.
struct TypePolitiqueSecurite {
    int32_t TailleMinMotDePasse = 8;
    TypeOptionsGenerationMotDePasse OptionsGenerationMotDePasse;
    // Days; 0 or less: passwords never expire.
    int32_t DureeMaximumMotDePasse = 0;
    TypePolitiqueChangementMotDePassePerime PolitiqueChangementMotDePassePerime = PCMPP_Aucune;
    TypeModesGestionDoubleAuthentification ModesDoubleAuthentification;
    bool AutoriserReInitialisationCodePIN = false;
};

class TUtilitaireMotDePasse {
public:
    // Length counted in UTF-16 units; a letter, a digit, a character that is neither, both cases as
    // the options ask; with OGMDP_AvecControleIdentifiantDifferent the password may not equal the
    // login or the name (case ignored).
    static bool VerifContrainte(int32_t ATailleMin, TypeOptionsGenerationMotDePasse AOptions,
                                std::string_view AMotDePasse, std::string_view ALogin, std::string_view ANom);
};

// What the login dialogue is asked (the steps offered) and what it answers.
struct TypeInfosSecurisationCompte {
    TypeLoginOffusque FLogin;
    std::string FNom;
    std::string FEmailOcculte;
    TypeActionsIHMSecurisationCompte FActions;
    TypeRaisonPersonnalisationMotDePasse FRaisonPersoMDP = RPMDP_MdpInitial;
    bool FReInitCodePINPossible = false;
    TypeMotDePasseOffusque FMotDePassePersonnalise;
    TypeModeGestionDoubleAuthentification FModeChoisi = MGDA_PasEncoreChoisi;
    TypeMotDePasseOffusque FCodePIN;
    TypeMotDePasseOffusque FCodeReinitPIN;
    TypeGenreSourceConnexion FGenreSourceConnexion = GSC_ClientLourd;
    TypeMotDePasseOffusque FIdentifiantSysteme;
    TypeMotDePasseOffusque FLibelleSysteme;
    TypeMotDePasseOffusque FLibelleSaisi;
    bool FAvecEnregistrementSource = false;
    bool FChangementStrategieImpose = false;
    TypeMotDePasseOffusque FJetonReconnexionDoubleAuth;

    // Everything empty or false but the identifier and FAvecEnregistrementSource (true); the
    // secrets hold empty values.
    static TypeInfosSecurisationCompte Create(const TypeMotDePasseOffusque& AIdentifiantSysteme);
    static TypeInfosSecurisationCompte CreatePourAffectationMode(TypeModeGestionDoubleAuthentification AMode);
    static TypeInfosSecurisationCompte CreatePourAffectationCodePin(const TypeMotDePasseOffusque& ACodePIN);

    void AjouterAction(TypeActionIHMSecurisationCompte AAction) { FActions.Inclure(AAction); }
    void SupprimerAction(TypeActionIHMSecurisationCompte AAction) { FActions.Exclure(AAction); }
    void ViderActions() { FActions = {}; }
    bool ActionAFaire(TypeActionIHMSecurisationCompte AAction) const { return FActions.Contient(AAction); }
    bool AuMoinsUneActionEstNecessaire() const { return !FActions.EstVide(); }
    void AffecterValeursSystemes(TypeGenreSourceConnexion AGenre, const TypeMotDePasseOffusque& AIdentifiant,
                                 const TypeMotDePasseOffusque& ALibelle);
    // Only a non-empty name.
    void AffecterLibelleSaisi(const TypeMotDePasseOffusque& ALibelle);
    // Only a code of more than 3 characters, which also adds the action.
    void AffecterCodePIN(const TypeMotDePasseOffusque& ACode, TypeActionIHMSecurisationCompte AAction);
    void AffecterCodeReinitPIN(const TypeMotDePasseOffusque& ACode);
    // The first two characters before the first "@", "***", then the rest from that "@"; empty
    // without "@".
    void AffecterEmail(std::string_view AEmail);
};

struct TypeInfosIHMSecurisationCompte {
    TypeInfosSecurisationCompte Infos;
    TypeModesGestionDoubleAuthentification ModesPossibles;
    int32_t TailleMinMotDePasse = 0;
    TypeOptionsGenerationMotDePasse OptionsMotDePasse;
    TypesContexteBaseClient ContextesBaseClient;
    std::vector<uint8_t> DefiPosteEmploye;

    static TypeInfosIHMSecurisationCompte Create(const TypeMotDePasseOffusque& AIdentifiantSysteme);
};

struct TypeAffSourceConnexionConnue {
    TypeGenreSourceConnexion Genre = GSC_Navigateur;
    TypeMotDePasseOffusque IdentifiantSysteme;
    TypeMotDePasseOffusque LibelleSysteme;
    TypeMotDePasseOffusque LibelleSaisi;
    TDateTime DatePremiereConnexion = 0;
    TDateTime DateDerniereConnexion = 0;
};

struct TypeInfosSaisiePreferencesSecurisationCompte {
    std::vector<TypeAffSourceConnexionConnue> SourcesConnexionsConnues;
    TypeModesGestionDoubleAuthentification ModesPossibles;
    TypeModeGestionDoubleAuthentification ModeChoisi = MGDA_PasEncoreChoisi;
    bool CodePINRenseigne = false;
    bool DelegationAuthentification = false;
    TypesContexteBaseClient ContextesBaseClient;
    bool ConsultationTemporaire = false;
    bool LoginModifiable = false;
    int32_t TailleMinMotDePasse = 0;
    TypeOptionsGenerationMotDePasse OptionsGenerationMotDePasse;
    std::string Nom;
    TypeLoginOffusque Login;
};

// How the connecting device identifies itself.
struct TypeIdentifiantsSourceConnexion {
    TypeGenreSourceConnexion FGenreSourceConnexion = GSC_Navigateur;
    TypeMotDePasseOffusque FIdentifiantSysteme;
    std::vector<TypeMotDePasseOffusque> FAnciensIdentifiantsSysteme;
    TypeMotDePasseOffusque FLibelleSysteme;
    // The reconnection token the device presented; empty for none.
    TypeMotDePasseOffusque FJetonReconnexionDoubleAuth;
};

// ---- Interfaces ----

struct ICallbackVerifierCodeReinitialisationPIN : virtual IInterface {
    QV_INTERFACE("{755B2317-491C-4BC5-AB40-B439A79153F6}");
    virtual void SurErreur(const std::string& AErreur) = 0;
    virtual void SurVerificationTerminee(bool AResultat) = 0;
};

// The account's changes, carried to the data server, which also mails the notices of
// CreerNotificationApplicative to the account holder. Failures come back through the call-backs.
struct IModificationSecurisationCompteServeurBase : virtual IInterface {
    QV_INTERFACE("{3C2B7F4E-95D1-4E0B-A7C6-1F8D2E6B4A90}");
    virtual void EnregistrerChoixUtilisateur(ICallbackStatutOperation* ACallback,
                                             const TypeInfosSecurisationCompte& AInfos) = 0;
    virtual void SupprimerSourceConnexionConnue(ICallbackStatutOperation* ACallback, uint32_t ANumeroSource) = 0;
    virtual void AffecterMotDePassePersonnalise(ICallbackStatutOperation* ACallback,
                                                const TypeMotDePasseOffusque& AMotDePasse) = 0;
    virtual void ModifierLogin(ICallbackStatutOperation* ACallback, const TypeLoginOffusque& ALogin) = 0;
    virtual void RenommerSourceConnexionConnue(ICallbackStatutOperation* ACallback, TypeGenreSourceConnexion AGenre,
                                               const TypeMotDePasseOffusque& AIdentifiantSysteme,
                                               const TypeMotDePasseOffusque& ALibelleSaisi) = 0;
    virtual void MettreAJourDateDerniereConnexion(uint32_t ANumeroSource) = 0;
    virtual void CreerNotificationApplicative(const std::string& ATitre, const std::string& AMessage,
                                              bool AAnalyseSecurite) = 0;
    virtual void DemanderReinitialisationCodePIN() = 0;
    virtual void VerifierCodeReinitialisationPIN(const TypeMotDePasseOffusque& ACode,
                                                 ICallbackVerifierCodeReinitialisationPIN* ACallback) = 0;
    virtual void ModificationMotDePassePINSurDemandeSAV(bool AChangementMotDePasse, IInterface* ACallbackMotDePasse,
                                                        bool AChangementCodePIN, IInterface* ACallbackCodePIN,
                                                        bool ASuppressionSources, IInterface* ACallbackSources,
                                                        ICallbackStatutOperation* ACallbackAttente) = 0;
    virtual void AffecterDatePremierSignalementMDPExpire() = 0;
};

// What the account's base gives every manager.
struct IAccesBaseSecurisationCompte : virtual IInterface {
    QV_INTERFACE("{8E41D0A3-6B2C-4F7E-9D15-C3A7B9E0F264}");
    virtual TypePolitiqueSecurite GetPolitiqueSecurite(TypeGenreIndividuAuthentifiable AGenre) = 0;
    // Accounts that never chose a strategy get MGDA_Inactive when the policy allows it.
    virtual bool StrategieInactiveParDefaut() = 0;
    // The option DelaiGraceMotDePasseExpire: days between the first warning of an expired password
    // and the obligation to change it.
    virtual int32_t DelaiGraceMotDePasseExpire() = 0;
};

// Told the result of every PIN and reset-code check.
struct IAbonneVerificationsSecurisationCompte : virtual IInterface {
    QV_INTERFACE("{B5F2A916-0C4D-4E83-8A7B-6D1E9F3C2A58}");
    virtual void SurVerificationCodePIN(bool AResultat) = 0;
    virtual void SurVerificationCodeReinitialisation(bool AResultat) = 0;
};

// The hook towards the user interface after a connection from an unregistered device: a text for
// a second notice, or false.
struct IAnalyseurFrequenceAppareilInconnu : virtual IInterface {
    QV_INTERFACE("{30447237-B4CA-45F3-808C-EBE96968FF6B}");
    virtual bool Analyser(const std::string& ACle, const TypeInfosSecurisationCompte& AInfos, std::string& AMessage) = 0;
};

struct IGestionSecurisationCompteServeur : virtual IInterface {
    QV_INTERFACE("{59EB816C-3A10-4683-80D3-A209BC038500}");
    virtual TypeInfosIHMSecurisationCompte ConstruireInfosIHM(const std::string& AEmail) = 0;
    virtual void AffecterAbonne(IAbonneVerificationsSecurisationCompte* AAbonne) = 0;
    virtual void DemanderReinitialisationCodePIN() = 0;
    virtual bool VerifierCodePIN(const TypeMotDePasseOffusque& ACode) = 0;
    virtual void VerifierCodeReinitialisationPIN(const TypeMotDePasseOffusque& ACode) = 0;
    virtual void SurVerificationTerminee(bool AResultat) = 0;
    virtual void SurErreur(const std::string& AMessage) = 0;
    virtual bool VerifierMotDePasse(const TypeMotDePasseOffusque& AMotDePasse) = 0;
    virtual bool LibelleSourceDejaConnu(const TypeMotDePasseOffusque& AIdentifiant,
                                        const TypeMotDePasseOffusque& ALibelle) = 0;
    virtual void EnregistrerChoixUtilisateur(ICallbackStatutOperation* ACallback,
                                             const TypeInfosSecurisationCompte& AInfos) = 0;
    virtual void VerifierSaisies(const TypeInfosSecurisationCompte& AInfos) = 0;
    virtual void VerifierSignatureDefiPosteEmploye(const std::vector<uint8_t>& ASignature) = 0;
    virtual bool GetSecurisationValidee() = 0;
    virtual void SetSecurisationValidee(bool AValidee) = 0;
    virtual bool EstEnModeDemo() = 0;
    virtual bool GetResultatVerificationCodeReinitialisation() = 0;
    virtual bool GetVerificationCodeReinitialisationTerminee() = 0;
    virtual bool GetResultatVerificationCodeReinitialisationRecu() = 0;
    virtual std::string GetMessageErreurVerificationCodeReinitialisation() = 0;
    virtual void AffecterModeDoubleAuthentification(ICallbackStatutOperation* ACallback,
                                                    TypeModeGestionDoubleAuthentification AMode) = 0;
    virtual void AffecterCodePIN(ICallbackStatutOperation* ACallback, const TypeMotDePasseOffusque& ACodePIN) = 0;
    virtual TypeInfosSaisiePreferencesSecurisationCompte GetInfosSaisiePreferences() = 0;
    virtual void RenommerSourceConnexionConnue(ICallbackStatutOperation* ACallback, TypeGenreSourceConnexion AGenre,
                                               const TypeMotDePasseOffusque& AIdentifiant,
                                               const TypeMotDePasseOffusque& ALibelleSaisi) = 0;
    virtual void SupprimerSourceConnexionConnue(ICallbackStatutOperation* ACallback, TypeGenreSourceConnexion AGenre,
                                                const TypeMotDePasseOffusque& AIdentifiant) = 0;
    virtual bool VerifierMotDePassePersonnalise(const TypeMotDePasseOffusque& AMotDePasse) = 0;
    virtual void AffecterMotDePassePersonnalise(ICallbackStatutOperation* ACallback,
                                                const TypeMotDePasseOffusque& AMotDePasse) = 0;
    virtual bool VerifierMotDePasseActuel(const TypeMotDePasseOffusque& AMotDePasse, std::string& AMessage) = 0;
    virtual void ModifierLogin(ICallbackStatutOperation* ACallback, const TypeLoginOffusque& ALogin) = 0;
    virtual std::vector<uint8_t> GetDefiPosteEmploye() = 0;
    virtual void ModificationMotDePassePINSurDemandeSAV(bool AChangementMotDePasse, IInterface* ACallbackMotDePasse,
                                                        bool AChangementCodePIN, IInterface* ACallbackCodePIN,
                                                        bool ASuppressionSources, IInterface* ACallbackSources,
                                                        ICallbackStatutOperation* ACallbackAttente) = 0;
    virtual void EffacerJetonReconnexionDoubleAuth() = 0;
};

// ---- The manager ----

// The clocks of a manager: the local date-time written in notices and the monotonic millisecond
// counter of the suspensions. Tests give their own.
struct THorlogeSecurisationCompte {
    std::function<TDateTime()> Maintenant;
    std::function<int64_t()> Compteur;
    static THorlogeSecurisationCompte Systeme();
};

// How a password stands, for the expiry rule.
struct TypeEtatMotDePasse {
    bool Initial = false;
    bool PersonnalisationForcee = false;
    TDateTime DateModification = 0;
    // CDateAucune while the expiry was never reported.
    TDateTime DatePremierSignalementExpire = CDateAucune;
};

struct TypeCreationGestionSecurisationCompte {
    TypeGenreIndividuAuthentifiable GenreIndividu = GIAU_Indefini;
    // Shown in the notices ("votre compte %s").
    std::string LibelleCompte;
    TRef<IAccesBaseSecurisationCompte> AccesBase;
    TypeContexteAuthSecurisationCompte Contexte = CSC_Vantrel;
    TypeIdentifiantsSourceConnexion Source;
    // The first is not read here; the second allows PIN resets by e-mail.
    uint8_t Options[2] = {0, 0};
    bool DoubleAuthentificationGeree = true;
    TRef<IAnalyseurFrequenceAppareilInconnu> Analyseur;
    TRef<IModificationSecurisationCompteServeurBase> Modification;
    THorlogeSecurisationCompte Horloge = THorlogeSecurisationCompte::Systeme();
    // Whether the application is stopping; by default, whether its services are being stopped.
    std::function<bool()> ArretApplicationEnCours;
};

class TGestionSecurisationCompteServeur
    : public TImplemente<TObjetInterfacable, IGestionSecurisationCompteServeur, ICallbackVerifierCodeReinitialisationPIN> {
public:
    // Consecutive failures that send a notice and suspend the checks.
    static constexpr int32_t CEchecsAvantSuspension = 3;
    static constexpr int64_t CPremiereSuspensionMs = 60000;
    static constexpr int64_t CSuspensionMaxMs = 3600000;

    explicit TGestionSecurisationCompteServeur(TypeCreationGestionSecurisationCompte ACreation);

    TypeInfosIHMSecurisationCompte ConstruireInfosIHM(const std::string& AEmail) override;
    void AffecterAbonne(IAbonneVerificationsSecurisationCompte* AAbonne) override { FAbonne = AAbonne; }
    void DemanderReinitialisationCodePIN() override { FCreation.Modification->DemanderReinitialisationCodePIN(); }
    bool VerifierCodePIN(const TypeMotDePasseOffusque& ACode) override;
    // Not forwarded while the checks are suspended: the check then ends at once, refused, with
    // SEssaisSuspendus as its error message.
    void VerifierCodeReinitialisationPIN(const TypeMotDePasseOffusque& ACode) override;
    void SurVerificationTerminee(bool AResultat) override;
    void SurErreur(const std::string& AMessage) override;
    bool VerifierMotDePasse(const TypeMotDePasseOffusque& AMotDePasse) override {
        return ControlerMotDePasse(AMotDePasse);
    }
    bool LibelleSourceDejaConnu(const TypeMotDePasseOffusque& AIdentifiant,
                                const TypeMotDePasseOffusque& ALibelle) override {
        return LibellesSourceDejaConnus(AIdentifiant, ALibelle);
    }
    void EnregistrerChoixUtilisateur(ICallbackStatutOperation* ACallback, const TypeInfosSecurisationCompte& AInfos) override {
        Enregistrer(ACallback, AInfos, true);
    }
    void VerifierSaisies(const TypeInfosSecurisationCompte& AInfos) override;
    // EExceptionChiffrement SVerificationSignatureEchouee for a bad signature and when no challenge
    // was issued.
    void VerifierSignatureDefiPosteEmploye(const std::vector<uint8_t>& ASignature) override;
    bool GetSecurisationValidee() override { return FSecurisationValidee; }
    void SetSecurisationValidee(bool AValidee) override;
    bool EstEnModeDemo() override { return FCreation.Contexte == CSC_DemoHttp; }
    bool GetResultatVerificationCodeReinitialisation() override { return FResultatReinit; }
    bool GetVerificationCodeReinitialisationTerminee() override { return FVerificationReinitTerminee; }
    bool GetResultatVerificationCodeReinitialisationRecu() override { return FResultatReinitRecu; }
    std::string GetMessageErreurVerificationCodeReinitialisation() override { return FMessageErreurReinit; }
    void AffecterModeDoubleAuthentification(ICallbackStatutOperation* ACallback,
                                            TypeModeGestionDoubleAuthentification AMode) override;
    void AffecterCodePIN(ICallbackStatutOperation* ACallback, const TypeMotDePasseOffusque& ACodePIN) override;
    TypeInfosSaisiePreferencesSecurisationCompte GetInfosSaisiePreferences() override { return InfosSaisiePreferences(); }
    void RenommerSourceConnexionConnue(ICallbackStatutOperation* ACallback, TypeGenreSourceConnexion AGenre,
                                       const TypeMotDePasseOffusque& AIdentifiant,
                                       const TypeMotDePasseOffusque& ALibelleSaisi) override {
        RenommerSource(ACallback, AGenre, AIdentifiant, ALibelleSaisi);
    }
    void SupprimerSourceConnexionConnue(ICallbackStatutOperation* ACallback, TypeGenreSourceConnexion AGenre,
                                        const TypeMotDePasseOffusque& AIdentifiant) override {
        SupprimerSource(ACallback, AGenre, AIdentifiant);
    }
    bool VerifierMotDePassePersonnalise(const TypeMotDePasseOffusque& AMotDePasse) override {
        return ControlerMotDePasse(AMotDePasse);
    }
    void AffecterMotDePassePersonnalise(ICallbackStatutOperation* ACallback,
                                        const TypeMotDePasseOffusque& AMotDePasse) override;
    bool VerifierMotDePasseActuel(const TypeMotDePasseOffusque& AMotDePasse, std::string& AMessage) override {
        return ControlerMotDePasseActuel(AMotDePasse, AMessage);
    }
    void ModifierLogin(ICallbackStatutOperation* ACallback, const TypeLoginOffusque& ALogin) override;
    // Drawn at the first request when none was issued.
    std::vector<uint8_t> GetDefiPosteEmploye() override;
    void ModificationMotDePassePINSurDemandeSAV(bool AChangementMotDePasse, IInterface* ACallbackMotDePasse,
                                                bool AChangementCodePIN, IInterface* ACallbackCodePIN,
                                                bool ASuppressionSources, IInterface* ACallbackSources,
                                                ICallbackStatutOperation* ACallbackAttente) override;
    void EffacerJetonReconnexionDoubleAuth() override { FJetonReconnexion = {}; }

    // The consecutive failures counted so far (tests, traces).
    int32_t EchecsCodePIN() const noexcept { return FEchecsPIN.Echecs; }
    int32_t EchecsCodeReinitialisation() const noexcept { return FEchecsReinit.Echecs; }

    // The password expiry rule that subclasses apply in DoitPersonnaliserMotDePasse. When the
    // password has expired for the first time, the first warning is recorded through the
    // modification interface and no personalisation is required yet.
    bool PersonnalisationMotDePasseNecessaire(const TypeEtatMotDePasse& AEtat, TypeRaisonPersonnalisationMotDePasse& ARaison);

protected:
    ~TGestionSecurisationCompteServeur() override = default;

    // ---- The account's data, supplied by the subclass ----
    virtual bool DoitPersonnaliserMotDePasse(TypeRaisonPersonnalisationMotDePasse& ARaison) = 0;
    virtual TypeModeGestionDoubleAuthentification GetModeActuel() = 0;
    virtual bool EstSourceNonReconnue(std::string& ALibelle) = 0;
    virtual bool JetonReconnexionValide() = 0;
    virtual bool CodePINRenseigne() = 0;
    virtual void GetNomEtLogin(std::string& ANom, TypeLoginOffusque& ALogin) = 0;
    virtual void CompleterInfosIHM(TypeInfosIHMSecurisationCompte&) {}
    virtual TypesContexteBaseClient GetContextesBaseClient();
    virtual void MemoriserJetonReconnexion() = 0;
    virtual bool EstConsultationTemporaire() { return false; }
    virtual bool EstLoginModifiable() { return true; }
    virtual std::string GetIdentiteNotification() = 0;
    virtual bool VerifierCodePINStocke(const TypeMotDePasseOffusque& ACode) = 0;
    virtual bool ControlerMotDePasse(const TypeMotDePasseOffusque& AMotDePasse) = 0;
    virtual bool LibellesSourceDejaConnus(const TypeMotDePasseOffusque& AIdentifiant,
                                          const TypeMotDePasseOffusque& ALibelle) = 0;
    virtual TypeInfosSaisiePreferencesSecurisationCompte InfosSaisiePreferences();
    virtual void SupprimerSource(ICallbackStatutOperation* ACallback, TypeGenreSourceConnexion AGenre,
                                 const TypeMotDePasseOffusque& AIdentifiant) = 0;
    virtual void RenommerSource(ICallbackStatutOperation* ACallback, TypeGenreSourceConnexion AGenre,
                                const TypeMotDePasseOffusque& AIdentifiant, const TypeMotDePasseOffusque& ALibelle) = 0;
    // The account's password, SMotDePasseActuelIncorrect as the message when it does not match.
    virtual bool ControlerMotDePasseActuel(const TypeMotDePasseOffusque& AMotDePasse, std::string& AMessage);
    // Raises (SIdentifiantDejaAttribue or the base's own text) for a login that may not be taken.
    virtual void ControlerNouveauLogin(const TypeLoginOffusque& ALogin) = 0;

    // A concrete subclass calls it from its destructor, while its own part still exists: a validated
    // securing remembers its reconnection token unless the application is stopping.
    void TerminerSecurisation() noexcept;

    const TypeCreationGestionSecurisationCompte& Creation() const noexcept { return FCreation; }
    TypePolitiqueSecurite Politique() { return FCreation.AccesBase->GetPolitiqueSecurite(FCreation.GenreIndividu); }
    IModificationSecurisationCompteServeurBase& Modification() { return *FCreation.Modification; }
    // The token issued to the device; empty until issued.
    const TypeMotDePasseOffusque& JetonReconnexion() const noexcept { return FJetonReconnexion; }

private:
    // Consecutive failures of one kind of check and the suspension they bring.
    struct TEchecs {
        int32_t Echecs = 0;
        int32_t Series = 0;
        int64_t SuspenduJusquA = 0;
        bool Suspendu(int64_t AMaintenant) const noexcept { return Series > 0 && AMaintenant < SuspenduJusquA; }
        // True when this failure ends a series: the caller sends the notice.
        bool Compter(int64_t AMaintenant) noexcept;
        void Vider() noexcept { *this = {}; }
    };

    void Enregistrer(ICallbackStatutOperation* ACallback, TypeInfosSecurisationCompte AInfos, bool AChoixUtilisateur);
    // The present date ("ddddd") and time ("t") as the notices write them.
    void DateEtHeure(std::string& ADate, std::string& AHeure);
    std::string EnTete(std::string_view AModele);
    void EnvoyerNotice(const std::string& ATitre, std::string ACorps, bool AAvecConseil);
    void EnvoyerNoticeEchecs(const char* ATitre, const char* ACorps, int32_t AEchecs);
    static std::string LigneAppareil(const TypeInfosSecurisationCompte& AInfos);
    std::vector<uint8_t> NouveauDefi();

    TypeCreationGestionSecurisationCompte FCreation;
    TypeMotDePasseOffusque FJetonReconnexion;
    std::vector<uint8_t> FDefiPosteEmploye;
    TRef<IAbonneVerificationsSecurisationCompte> FAbonne;
    bool FSecurisationValidee = false;
    TypeActionsIHMSecurisationCompte FActionsDemandees;
    TEchecs FEchecsPIN;
    TEchecs FEchecsReinit;
    bool FResultatReinit = false;
    bool FResultatReinitRecu = false;
    bool FVerificationReinitTerminee = false;
    std::string FMessageErreurReinit;
};

} // namespace qv
