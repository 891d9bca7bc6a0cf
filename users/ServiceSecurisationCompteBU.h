#pragma once
// The users base's side of account protection: the commands of IServiceSecurisationCompteBU and
// IServicePolitiqueSecurite applied to the users base that holds the account. The same object is
// also an IModificationSecurisationCompteServeurBase: where the manager runs beside the users base
// it takes this object as its changes directly, without the remote hop that
// TModificationSecurisationCompteServeurBaseUTIAsync makes.
//
// PIN-reset codes: drawn from the secure random source, mailed to the account holder, kept only as
// a salted SHA-256 fingerprint with a 15-minute expiry. A code serves once: its successful check
// consumes it and allows exactly one PIN reset; three wrong entries void it, so that guessing
// needs a new mail each time.
#include "platform/clienthttp/CourrielSmtp.h"
#include "users/SecurisationCompteBaseUTI.h"

#include <functional>
#include <string>
#include <vector>

namespace qv {

inline constexpr const char* SObjetCodeReinitialisationPIN = "%s - réinitialisation de votre code PIN";
inline constexpr const char* SCorpsCodeReinitialisationPIN =
    "Bonjour,\r\n\r\nVoici le code de réinitialisation de votre code PIN : %s\r\n\r\nCe code expire quinze "
    "minutes après son émission. Si vous n'êtes pas à l'origine de cette demande ne prenez pas en compte le "
    "contenu de cet e-mail.";
inline constexpr const char* SAucuneAdresseCourriel = "Aucune adresse e-mail n'est associée à votre compte";
inline constexpr const char* SReinitialisationNonAutorisee = "La réinitialisation du code PIN n'a pas été vérifiée";
inline constexpr const char* SOperationNonDisponible = "Opération non disponible";

// Sends one mail; raises when it cannot be handed over.
using TEnvoiCourrielCompte =
    std::function<void(const std::string& ADestinataire, const std::string& AObjet, const std::string& ACorps)>;

// Mails through an SMTP server; a mail the server does not accept raises with the reason.
TEnvoiCourrielCompte EnvoiCourrielSmtp(plateforme::TParametresSmtp AParametres);

struct TypeNotificationApplicative {
    std::string Titre;
    std::string Message;
    bool AnalyseSecurite = false;
};

// The applicative notices of the users base, as the notification centre changes them.
struct IServiceNotificationApplicativeAsync : virtual IInterface {
    QV_INTERFACE("{2F6C8D14-7B39-4E5A-9C02-D4A1E8B7F356}");
    // Marks the targets read or unread; with OOT_ContinuerSiErreur an unknown target does not stop
    // the others. The collector of the failures, null when there was none.
    virtual TRef<IResultat> MarquerLuTableauCible(const std::vector<uint32_t>& ANumerosCibles, bool AEstLu,
                                                  TypeOptionOperationTableau AOption) = 0;
};

class TServiceNotificationApplicative : public TImplemente<TObjetInterfacable, IServiceNotificationApplicativeAsync> {
public:
    // AUtilisateur: the user of the session carrying the calls; other users' targets are refused.
    TServiceNotificationApplicative(TBaseXiUTI& ABase, uint32_t AUtilisateur) : FBase(ABase), FUtilisateur(AUtilisateur) {}
    TRef<IResultat> MarquerLuTableauCible(const std::vector<uint32_t>& ANumerosCibles, bool AEstLu,
                                          TypeOptionOperationTableau AOption) override;

private:
    TBaseXiUTI& FBase;
    uint32_t FUtilisateur;
};

inline constexpr const char* SCibleNotificationInconnue = "Notification inconnue (%d)";
// The kind of the notices of account protection.
inline constexpr uint8_t CGenreNotifAppSecurisationCompte = 0;

class TServiceSecurisationCompteBU
    : public TImplemente<TObjetInterfacable, IServiceSecurisationCompteBU, IModificationSecurisationCompteServeurBase,
                         IServicePolitiqueSecurite> {
public:
    static constexpr int32_t CLongueurCodeReinit = 8;
    static constexpr int32_t CEssaisCodeReinit = 3;
    static constexpr double CDureeCodeReinitJours = 15.0 / (24 * 60);

    struct TypeCreation {
        TBaseXiUTI* Base = nullptr;
        uint32_t IdentUtilisateur = 0;
        std::string NomProduit;
        TEnvoiCourrielCompte EnvoiCourriel;
        std::function<void(const TypeNotificationApplicative&)> Notification;
        std::function<TDateTime()> Maintenant;
    };
    explicit TServiceSecurisationCompteBU(TypeCreation ACreation);

    // ---- Account commands ----
    void EnregistrerChoixUtilisateur(ICallbackStatutOperation* ACallback, const TypeInfosSecurisationCompte& AInfos) override;
    void SupprimerSourceConnexionConnue(ICallbackStatutOperation* ACallback, uint32_t ANumeroSource) override;
    void AffecterMotDePassePersonnalise(ICallbackStatutOperation* ACallback, const TypeMotDePasseOffusque& AMotDePasse) override;
    void ModifierLogin(ICallbackStatutOperation* ACallback, const TypeLoginOffusque& ALogin) override;
    void RenommerSourceConnexionConnue(ICallbackStatutOperation* ACallback, TypeGenreSourceConnexion AGenre,
                                       const TypeChaineChiffree& AIdentifiantSysteme,
                                       const TypeChaineChiffree& ALibelleSaisi) override;
    void RenommerSourceConnexionConnue(ICallbackStatutOperation* ACallback, TypeGenreSourceConnexion AGenre,
                                       const TypeMotDePasseOffusque& AIdentifiantSysteme,
                                       const TypeMotDePasseOffusque& ALibelleSaisi) override;
    // Answers SOperationNonDisponible through the waiting call-back: support-requested changes
    // are made by the data server's support tools.
    void ModificationMotDePassePINSurDemandeSAV(bool AChangementMotDePasse, IInterface* ACallbackMotDePasse,
                                                bool AChangementCodePIN, IInterface* ACallbackCodePIN,
                                                bool ASuppressionSources, IInterface* ACallbackSources,
                                                ICallbackStatutOperation* ACallbackAttente) override;
    void MettreAJourDateDerniereConnexion(uint32_t ANumeroSource) override;
    // Exception SAucuneAdresseCourriel when the account has no address.
    void DemanderReinitialisationCodePIN() override;
    void VerifierCodeReinitialisationPIN(const TypeMotDePasseOffusque& ACode,
                                         ICallbackVerifierCodeReinitialisationPIN* ACallback) override;
    void CreerNotificationApplicative(const std::string& ATitre, const std::string& AMessage, bool AAnalyseSecurite) override;
    void AffecterDatePremierSignalementMDPExpire() override;

    // ---- Security policy ----
    void CreerPolitiqueSecurite(TypeGenreIndividuAuthentifiable AGenreIndividu, int32_t ATailleMinMotDePasse,
                                TypeOptionsGenerationMotDePasse AOptionsGenerationMotDePasse,
                                bool AAutoriserReInitialisationMotDePasse, int32_t ANombreJoursDureeMaximumMotDePasse,
                                TypePolitiqueChangementMotDePassePerime APolitiqueChangementMotDePassePerime,
                                bool AAutoriseChoixStrategieDoubleAuth,
                                TypeModesGestionDoubleAuthentification AModesDoubleAuthentification,
                                bool AAutoriserReInitialisationCodePIN, bool AActiverEnvoiCodePINParSMS) override;
    void ModifierOptionsGenerationMotDePasse(TypeGenreIndividuAuthentifiable AGenreIndividu,
                                             TypeOptionsGenerationMotDePasse AOptions) override;
    void ModifierTailleMinMotDePasse(TypeGenreIndividuAuthentifiable AGenreIndividu, int32_t ATaille) override;
    void ModifierDureeMaximumMotDePasse(TypeGenreIndividuAuthentifiable AGenreIndividu, int32_t ANombreJours) override;
    void SetPolitiqueChangementMotDePassePerime(TypeGenreIndividuAuthentifiable AGenreIndividu,
                                                TypePolitiqueChangementMotDePassePerime APolitique) override;
    void AutoriserReInitialisationMotDePasse(TypeGenreIndividuAuthentifiable, bool) override {}
    void ActiverEnvoiCodePINParSMS(TypeGenreIndividuAuthentifiable, bool) override {}
    void AutoriseChoixStrategieDoubleAuth(TypeGenreIndividuAuthentifiable, bool) override {}
    void AffecterModesDoubleAuthentification(TypeGenreIndividuAuthentifiable AGenreIndividu,
                                             TypeModesGestionDoubleAuthentification AModes) override;
    void AutoriserReInitialisationCodePIN(TypeGenreIndividuAuthentifiable AGenreIndividu, bool AAutoriser) override;
    // The policy a new base gives the kind.
    void ReInitialiserParDefaut(TypeGenreIndividuAuthentifiable AGenreIndividu) override;

    const std::vector<TypeNotificationApplicative>& Notifications() const noexcept { return FNotifications; }

private:
    TypeUtilisateur Utilisateur();
    void EcrireUtilisateur(const TypeUtilisateur& AUtilisateur);
    IFournisseurChiffreurs& Fournisseur();
    // The article number of the user's device of that Ident; SSourceConnexionInconnue otherwise.
    uint32_t SourceDeUtilisateur(uint32_t AIdentSource);
    void ModifierPolitique(TypeGenreIndividuAuthentifiable AGenre, const std::function<void(TypePolitiqueSecurite&)>& AChangement);
    // Runs a change and answers the call-back: success, or the failure's message.
    void Executer(ICallbackStatutOperation* ACallback, const std::function<void()>& AChangement);

    TypeCreation FCreation;
    std::vector<TypeNotificationApplicative> FNotifications;
    // The pending reset code: salt and SHA-256 of salt + code.
    std::vector<uint8_t> FSelCodeReinit;
    std::vector<uint8_t> FEmpreinteCodeReinit;
    TDateTime FExpirationCodeReinit = 0;
    int32_t FEssaisCodeReinit = 0;
    bool FReinitialisationAutorisee = false;
};

} // namespace qv
