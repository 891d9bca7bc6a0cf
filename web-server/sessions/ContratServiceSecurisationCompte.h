#pragma once
// The account-protection commands the browser sends, one per request: from the security dialogue
// of a login (before the space opens) and from the account-protection preferences of a connected
// user. Each command that changes the account parks its exchange until the users base or the data
// server confirms it, or 60 s pass; FinaliserCommande then builds the answer.
//
// One contract per request; what the second pass needs travels in the exchange's extensions and
// in the request's parameters for the data server.
#include "CommunProduits/data/ReferenceIndirecte.h"
#include "web-server/core/ConditionsAttenteEchangeHttp.h"
#include "web-server/core/ErreursRequeteHttp.h"
#include "web-server/core/SecurisationCompte.h"
#include "web-server/sessions/DispatchRequetesAjax.h"
#include "web-server/sessions/SecretsAuthentification.h"

#include <functional>
#include <string>

namespace qv {

class TEchangeConnexionHttp;
class TSessionHttp;

inline constexpr int64_t CDelaiCommandeSecurisationCompte = 60000;

inline constexpr const char* SPasDeGestionSecurisationCompte = "Pas de gestion de sécurisation de compte";
inline constexpr const char* SActionNonDefinie = "Action non définie";
inline constexpr const char* SCommandeNonGeree = "%s non géré dans cette requête";
inline constexpr const char* SModeNonTrouve = "mode non trouvé";
inline constexpr const char* SLongueurCodePINInvalide = "Longueur de code PIN invalide";
inline constexpr const char* SIdentifiantSystemeNonTrouve = "identifiantSysteme ou genreSource non trouvé";
inline constexpr const char* SMotDePasseIncorrect = "Le mot de passe est incorrect";
inline constexpr const char* SAncienCodePINNonVerifie = "Ancien code PIN non verifié";
inline constexpr const char* SSaisieDemo = "Dans cette version de démonstration, aucune saisie n'est prise en compte.";
inline constexpr const char* SProxyUTINonAccessible = "Proxy UTI non accessible, la saisie est refusée";
inline constexpr const char* SLibelleSaisieNonTrouve = "Libelle Saisie non trouvé";
inline constexpr const char* SEchecAuthentificationConsultation =
    "Echec de l'authentification.\r\nVous avez été mis en mode consultation pendant l'authentification, veuillez "
    "réessayer";
inline constexpr const char* SEchecAuthentificationNumero = "Echec de l'authentification, veuillez réessayer. (Erreur \"%d\")";
inline constexpr const char* SCallbackManquant = "LAbonneFinTraitSrv/Callback manquant";
inline constexpr const char* SValidationEchouee = "La validation a échoué";

enum TypeCommandeSecurisationCompteHttp : uint8_t {
    csch_VerifierPIN,
    csch_VerifierMotDePassePersonnalise,
    csch_LibellesSourceConnexionDejaConnus,
    csch_EnregistrerChoixUtilisateur,
    csch_AffecterModeDoubleAuthentification,
    csch_AffecterCodePIN,
    csch_RenommerSourceConnexionConnue,
    csch_SupprimerSourceConnexionConnue,
    csch_AffecterMotDePassePersonnalise,
    csch_ModifierLogin,
    csch_DemandeReinitialisationPIN,
    csch_VerifierCodeReinitialisationPIN
};
inline constexpr int CNombreCommandesSecurisationCompteHttp = 12;
// The enumeration name; empty outside it.
std::string NomCommandeSecurisationCompteHttp(int64_t ACommande);

// A change refused in a demonstration session.
QV_DECLARER_EXCEPTION_HTTP(EExceptionDemo, EExceptionRequeteHttpAvecMessage);

struct ICallbackStatutCommandeAsynchrone : ICallbackStatutOperation {
    QV_INTERFACE("{E155B6C3-0EEB-441A-8C89-13B440129A11}");
    virtual bool GetOperationTerminee() = 0;
    virtual bool GetTermineAvecSucces() = 0;
    virtual std::string GetMessageErreur() = 0;
};

// The wait of a command that changes the account: ends with the confirmation.
class TCallbackStatutCommandeAsynchrone
    : public TImplemente<TConditionAttenteEchangeConnexionHttp, ICallbackStatutCommandeAsynchrone> {
public:
    TCallbackStatutCommandeAsynchrone(TEchangeServeurHttp* AEchange,
                                      TLectureCompteurMillisecondes ACompteur = LireCompteurMillisecondes)
        : TImplemente(AEchange, CDelaiCommandeSecurisationCompte, ACompteur) {}

    void SignalerSucces() override;
    void SignalerEchec(const std::string& AErreur) override { SignalerCodeEchec(1, AErreur); }
    void SignalerCodeEchec(int32_t ACode, const std::string& AErreur) override;
    bool EstEnAttente() override { return !FTerminee; }
    bool GetOperationTerminee() override { return FTerminee; }
    bool GetTermineAvecSucces() override { return FSucces; }
    std::string GetMessageErreur() override { return FMessageErreur; }

protected:
    ~TCallbackStatutCommandeAsynchrone() override = default;

private:
    bool FTerminee = false;
    bool FSucces = false;
    std::string FMessageErreur;
};

// The wait of a PIN-reset code check: the answer goes to the login's manager, inside the
// session's context while the session lives.
class TCallbackVerifierCodeReinitialisationPIN_Contrat
    : public TImplemente<TConditionAttenteEchangeConnexionHttp, ICallbackVerifierCodeReinitialisationPIN> {
public:
    TCallbackVerifierCodeReinitialisationPIN_Contrat(TEchangeServeurHttp* AEchange,
                                                     TRef<IGestionSecurisationCompteServeur> AGestion,
                                                     TRef<IReferenceIndirecte<TSessionHttp>> ASession,
                                                     TLectureCompteurMillisecondes ACompteur = LireCompteurMillisecondes)
        : TImplemente(AEchange, CDelaiCommandeSecurisationCompte, ACompteur), FGestion(std::move(AGestion)),
          FSession(std::move(ASession)) {}

    void SurErreur(const std::string& AErreur) override { FGestion->SurErreur(AErreur); }
    void SurVerificationTerminee(bool AResultat) override;
    bool EstEnAttente() override;

protected:
    ~TCallbackVerifierCodeReinitialisationPIN_Contrat() override = default;

private:
    TRef<IGestionSecurisationCompteServeur> FGestion;
    TRef<IReferenceIndirecte<TSessionHttp>> FSession;
};

// (the request; forced; out the new password): true when the password the request carries
// ("nouveauMDP", with "ancienMDP" checked unless forced) is acceptable; writes its own error
// members into the answer otherwise.
using TControleurMotDePasseHttp =
    std::function<bool(TParametresHttpRequeteCP& AParametres, bool AForce, TypeMotDePasseOffusque& ANouveau)>;

struct IContratServiceGestionSecurisationCompte : virtual IInterface {
    QV_INTERFACE("{BECF52E8-F605-49A4-98EE-1758D5B78EEE}");
    virtual void TraiterCommande(TEchangeConnexionHttp& AEchange, TParametresHttpRequeteCP& AParametres,
                                 bool ADroitSaisieMDP, bool ADroitSaisieIdentifiant,
                                 const TControleurMotDePasseHttp& AControleurMotDePasse) = 0;
    // After the exchange's wait: the answer; true when the command succeeded.
    virtual bool FinaliserCommande(TEchangeConnexionHttp& AEchange, TParametresHttpRequeteCP& AParametres) = 0;
};

class TContratServiceGestionSecurisationCompte
    : public TImplemente<TObjetInterfacable, IContratServiceGestionSecurisationCompte> {
public:
    explicit TContratServiceGestionSecurisationCompte(bool APourPreferences) : FPourPreferences(APourPreferences) {}

    void TraiterCommande(TEchangeConnexionHttp& AEchange, TParametresHttpRequeteCP& AParametres, bool ADroitSaisieMDP,
                         bool ADroitSaisieIdentifiant, const TControleurMotDePasseHttp& AControleurMotDePasse) override;
    bool FinaliserCommande(TEchangeConnexionHttp& AEchange, TParametresHttpRequeteCP& AParametres) override;

    // The command accepted on that page.
    static bool CommandeAcceptee(bool APourPreferences, TypeCommandeSecurisationCompteHttp ACommande);

private:
    struct TContexte;
    void Executer(TContexte& AContexte, TypeCommandeSecurisationCompteHttp ACommande);
    bool VerifierPIN(TContexte& AContexte, const TypeMotDePasseOffusque& ACode);
    void VerifierAncienPIN(TContexte& AContexte);
    ICallbackStatutOperation* DebuterCommandeAsynchrone(TContexte& AContexte, TypeCommandeSecurisationCompteHttp ACommande);
    void ValiderDialogue(TContexte& AContexte);

    bool FPourPreferences;
};

} // namespace qv
