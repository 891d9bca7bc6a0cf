#pragma once
// Account security of the administrative accounts, those of the users base. The manager reads the
// account from the users base each time it needs it (a change made meanwhile by the data server is
// seen at once); every change goes the other way, to the data server, through the users base's
// remote service IServiceSecurisationCompteBU, which acts on the user of the session carrying the
// call.
#include "CommunProduits/communication/CallbacksStatutOperation.h"
#include "users/GestionBaseUtilisateurs.h"
#include "web-server/core/SecurisationCompte.h"
#include "web-server/core/SecurisationCompteBaseZK.h"

namespace qv {

// ---- Remote services of the users base (answered by the data server) ----

// The security policy of one kind of individual.
struct IServicePolitiqueSecurite : virtual IInterface {
    QV_INTERFACE("{AAA18F8B-3357-494D-8C4F-84F3627B1B9B}");
    virtual void CreerPolitiqueSecurite(TypeGenreIndividuAuthentifiable AGenreIndividu, int32_t ATailleMinMotDePasse,
                                        TypeOptionsGenerationMotDePasse AOptionsGenerationMotDePasse,
                                        bool AAutoriserReInitialisationMotDePasse,
                                        int32_t ANombreJoursDureeMaximumMotDePasse,
                                        TypePolitiqueChangementMotDePassePerime APolitiqueChangementMotDePassePerime,
                                        bool AAutoriseChoixStrategieDoubleAuth,
                                        TypeModesGestionDoubleAuthentification AModesDoubleAuthentification,
                                        bool AAutoriserReInitialisationCodePIN, bool AActiverEnvoiCodePINParSMS) = 0;
    virtual void ModifierOptionsGenerationMotDePasse(TypeGenreIndividuAuthentifiable AGenreIndividu,
                                                     TypeOptionsGenerationMotDePasse AOptions) = 0;
    virtual void ModifierTailleMinMotDePasse(TypeGenreIndividuAuthentifiable AGenreIndividu, int32_t ATaille) = 0;
    virtual void ModifierDureeMaximumMotDePasse(TypeGenreIndividuAuthentifiable AGenreIndividu, int32_t ANombreJours) = 0;
    virtual void SetPolitiqueChangementMotDePassePerime(TypeGenreIndividuAuthentifiable AGenreIndividu,
                                                        TypePolitiqueChangementMotDePassePerime APolitique) = 0;
    virtual void AutoriserReInitialisationMotDePasse(TypeGenreIndividuAuthentifiable AGenreIndividu, bool AAutoriser) = 0;
    virtual void ActiverEnvoiCodePINParSMS(TypeGenreIndividuAuthentifiable AGenreIndividu, bool AActiver) = 0;
    virtual void AutoriseChoixStrategieDoubleAuth(TypeGenreIndividuAuthentifiable AGenreIndividu, bool AAutorise) = 0;
    virtual void AffecterModesDoubleAuthentification(TypeGenreIndividuAuthentifiable AGenreIndividu,
                                                     TypeModesGestionDoubleAuthentification AModes) = 0;
    virtual void AutoriserReInitialisationCodePIN(TypeGenreIndividuAuthentifiable AGenreIndividu, bool AAutoriser) = 0;
    virtual void ReInitialiserParDefaut(TypeGenreIndividuAuthentifiable AGenreIndividu) = 0;
};

// The account-protection commands of the account of the users-base session carrying the call.
struct IServiceSecurisationCompteBU : virtual IInterface {
    QV_INTERFACE("{78B9211F-ABCD-12E7-8073-A905C9E84389}");
    virtual void EnregistrerChoixUtilisateur(ICallbackStatutOperation* ACallback,
                                             const TypeInfosSecurisationCompte& AInfosSecurisationCompte) = 0;
    virtual void SupprimerSourceConnexionConnue(ICallbackStatutOperation* ACallback, uint32_t ANumeroSourceConnexion) = 0;
    virtual void AffecterMotDePassePersonnalise(ICallbackStatutOperation* ACallback,
                                                const TypeMotDePasseOffusque& AMotDePasse) = 0;
    virtual void ModifierLogin(ICallbackStatutOperation* ACallback, const TypeLoginOffusque& ALogin) = 0;
    virtual void RenommerSourceConnexionConnue(ICallbackStatutOperation* ACallback, TypeGenreSourceConnexion AGenreSource,
                                               const TypeChaineChiffree& AIdentifiantSysteme,
                                               const TypeChaineChiffree& ALibelleSaisi) = 0;
    virtual void ModificationMotDePassePINSurDemandeSAV(bool AChangementMotDePasse, IInterface* ACallbackSetMotDePasseInitial,
                                                        bool AChangementCodePIN, IInterface* ACallbackSetCodePINInitial,
                                                        bool ASuppressionSourcesConnexion,
                                                        IInterface* ACallbackSuppressionSourcesConnexion,
                                                        ICallbackStatutOperation* ACallbackAttente) = 0;
    virtual void MettreAJourDateDerniereConnexion(uint32_t ANumeroSourceConnexion) = 0;
    virtual void DemanderReinitialisationCodePIN() = 0;
    virtual void VerifierCodeReinitialisationPIN(const TypeMotDePasseOffusque& ACodeReinit,
                                                 ICallbackVerifierCodeReinitialisationPIN* ACallback) = 0;
    virtual void CreerNotificationApplicative(const std::string& ATitre, const std::string& AMessage,
                                              bool AAnalyseSecurite) = 0;
    virtual void AffecterDatePremierSignalementMDPExpire() = 0;
};

// ---- The manager and its changes ----

// Forwards each change to IServiceSecurisationCompteBU of the users base, looked up anew on each
// call; identifiers and names travel encrypted with the users base's cipher.
class TModificationSecurisationCompteServeurBaseUTIAsync
    : public TImplemente<TObjetInterfacable, IModificationSecurisationCompteServeurBase> {
public:
    explicit TModificationSecurisationCompteServeurBaseUTIAsync(TRef<IGestionBaseUtilisateurs> AGestion)
        : FGestion(std::move(AGestion)) {}

    void EnregistrerChoixUtilisateur(ICallbackStatutOperation* ACallback, const TypeInfosSecurisationCompte& AInfos) override;
    void SupprimerSourceConnexionConnue(ICallbackStatutOperation* ACallback, uint32_t ANumeroSource) override;
    void AffecterMotDePassePersonnalise(ICallbackStatutOperation* ACallback, const TypeMotDePasseOffusque& AMotDePasse) override;
    void ModifierLogin(ICallbackStatutOperation* ACallback, const TypeLoginOffusque& ALogin) override;
    void RenommerSourceConnexionConnue(ICallbackStatutOperation* ACallback, TypeGenreSourceConnexion AGenre,
                                       const TypeMotDePasseOffusque& AIdentifiantSysteme,
                                       const TypeMotDePasseOffusque& ALibelleSaisi) override;
    void MettreAJourDateDerniereConnexion(uint32_t ANumeroSource) override;
    void CreerNotificationApplicative(const std::string& ATitre, const std::string& AMessage, bool AAnalyseSecurite) override;
    void DemanderReinitialisationCodePIN() override;
    void VerifierCodeReinitialisationPIN(const TypeMotDePasseOffusque& ACode,
                                         ICallbackVerifierCodeReinitialisationPIN* ACallback) override;
    void ModificationMotDePassePINSurDemandeSAV(bool AChangementMotDePasse, IInterface* ACallbackMotDePasse,
                                                bool AChangementCodePIN, IInterface* ACallbackCodePIN,
                                                bool ASuppressionSources, IInterface* ACallbackSources,
                                                ICallbackStatutOperation* ACallbackAttente) override;
    void AffecterDatePremierSignalementMDPExpire() override;

private:
    TBaseXiUTI& Base();
    TRef<IServiceSecurisationCompteBU> Service();

    TRef<IGestionBaseUtilisateurs> FGestion;
};

// What the users base gives every manager: the policy of the kind, the default strategy.
class TAccesBaseSecurisationCompteUTI : public TImplemente<TObjetInterfacable, IAccesBaseSecurisationCompte> {
public:
    TAccesBaseSecurisationCompteUTI(TRef<IGestionBaseUtilisateurs> AGestion, int32_t ADelaiGraceMotDePasseExpire)
        : FGestion(std::move(AGestion)), FDelaiGrace(ADelaiGraceMotDePasseExpire) {}
    TypePolitiqueSecurite GetPolitiqueSecurite(TypeGenreIndividuAuthentifiable AGenre) override;
    bool StrategieInactiveParDefaut() override { return FGestion->GetInactiveParDefaut(); }
    int32_t DelaiGraceMotDePasseExpire() override { return FDelaiGrace; }

private:
    TRef<IGestionBaseUtilisateurs> FGestion;
    int32_t FDelaiGrace;
};

struct TypeCreationGestionSecurisationCompteBaseUTI {
    TypeContexteAuthSecurisationCompte Contexte = CSC_Vantrel;
    TRef<IGestionBaseUtilisateurs> GestionBase;
    TypeIdentifiantsSourceConnexion Source;
    uint32_t IdentUtilisateur = 0;
    bool BaseClient = false;
    TRef<IModificationSecurisationCompteServeurBase> Modification;
    // The site allows PIN resets by e-mail.
    bool ReinitialisationCodePINPossible = false;
    TRef<IAnalyseurFrequenceAppareilInconnu> Analyseur;
    int32_t DelaiGraceMotDePasseExpire = 0;
    THorlogeSecurisationCompte Horloge = THorlogeSecurisationCompte::Systeme();
    std::function<bool()> ArretApplicationEnCours;
};

class TGestionSecurisationCompteServeurBaseUTI : public TGestionSecurisationCompteServeur {
public:
    // Exception SCompteIntrouvable when the users base holds no such user.
    explicit TGestionSecurisationCompteServeurBaseUTI(TypeCreationGestionSecurisationCompteBaseUTI ACreation);

    uint32_t IdentUtilisateur() const noexcept { return FIdentUtilisateur; }
    // "<users base's name>-<Ident>": the key under which the unknown-device analyser counts.
    std::string GetClefAnalyseur();

protected:
    ~TGestionSecurisationCompteServeurBaseUTI() override;

    bool DoitPersonnaliserMotDePasse(TypeRaisonPersonnalisationMotDePasse& ARaison) override;
    TypeModeGestionDoubleAuthentification GetModeActuel() override;
    bool EstSourceNonReconnue(std::string& ALibelle) override;
    bool JetonReconnexionValide() override;
    bool CodePINRenseigne() override;
    void GetNomEtLogin(std::string& ANom, TypeLoginOffusque& ALogin) override;
    TypesContexteBaseClient GetContextesBaseClient() override;
    void MemoriserJetonReconnexion() override;
    bool EstLoginModifiable() override;
    std::string GetIdentiteNotification() override { return GetClefAnalyseur(); }
    bool VerifierCodePINStocke(const TypeMotDePasseOffusque& ACode) override;
    bool ControlerMotDePasse(const TypeMotDePasseOffusque& AMotDePasse) override;
    // ALibelleSysteme: the device's system label; ALibelle: the name the user gave it.
    bool LibellesSourceDejaConnus(const TypeMotDePasseOffusque& ALibelleSysteme,
                                  const TypeMotDePasseOffusque& ALibelle) override;
    TypeInfosSaisiePreferencesSecurisationCompte InfosSaisiePreferences() override;
    void SupprimerSource(ICallbackStatutOperation* ACallback, TypeGenreSourceConnexion AGenre,
                         const TypeMotDePasseOffusque& AIdentifiant) override;
    void RenommerSource(ICallbackStatutOperation* ACallback, TypeGenreSourceConnexion AGenre,
                        const TypeMotDePasseOffusque& AIdentifiant, const TypeMotDePasseOffusque& ALibelle) override;
    void ControlerNouveauLogin(const TypeLoginOffusque& ALogin) override;

private:
    TBaseXiUTI& Base();
    TypeUtilisateur Utilisateur();
    IFournisseurChiffreurs& Fournisseur();
    // SSourceConnexionInconnue when the user has no such device.
    uint32_t SourceConnue(TypeGenreSourceConnexion AGenre, const TypeMotDePasseOffusque& AIdentifiant);

    TRef<IGestionBaseUtilisateurs> FGestionBase;
    uint32_t FIdentUtilisateur = 0;
    bool FBaseClient = false;
};

} // namespace qv
