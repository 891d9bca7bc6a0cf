#include "web-server/sessions/ContratServiceSecurisationCompte.h"

#include "CommunProduits/base/Chaines.h"
#include "CommunProduits/base/Format.h"
#include "CommunProduits/base/ObjetJSON.h"
#include "web-server/core/EchangeConnexionHttp.h"
#include "web-server/sessions/EnveloppeEchange.h"
#include "web-server/sessions/SecurisationCompteSessionHttp.h"
#include "web-server/sessions/SessionHttp.h"
#include "web-server/sessions/SessionSecuriteHttp.h"

#include <array>

namespace qv {

using plateforme::TBooleenJson;
using plateforme::TChaineJson;
using plateforme::TObjetJson;

namespace {

constexpr std::array<const char*, CNombreCommandesSecurisationCompteHttp> CNomsCommandes = {
    "csch_VerifierPIN",
    "csch_VerifierMotDePassePersonnalise",
    "csch_LibellesSourceConnexionDejaConnus",
    "csch_EnregistrerChoixUtilisateur",
    "csch_AffecterModeDoubleAuthentification",
    "csch_AffecterCodePIN",
    "csch_RenommerSourceConnexionConnue",
    "csch_SupprimerSourceConnexionConnue",
    "csch_AffecterMotDePassePersonnalise",
    "csch_ModifierLogin",
    "csch_DemandeReinitialisationPIN",
    "csch_VerifierCodeReinitialisationPIN"};

// An enumeration value read from the parameters; false when absent or out of its range.
bool LireOrdinal(const TObjetJson* AObjet, std::string_view ANom, int64_t AMax, int64_t& AValeur) {
    return AObjet && EntierMembre(*AObjet, ANom, AValeur) && AValeur >= 0 && AValeur <= AMax;
}

void Journaliser(TSessionHttp& ASession, const char* AJournal, const TJSONObject& ALigne) {
    const TRef<IListeJournauxHttp>& journaux = ASession.ListeJournaux();
    if (TRef<IAdministrationJournal> j = journaux ? journaux->GetJournal(AJournal) : TRef<IAdministrationJournal>())
        j->TracerJSON(std::make_unique<TJSONObject>(ALigne));
}

void ReponseBooleen(TParametresHttpRequeteCP& AParametres, const char* ANom, bool AValeur) {
    AParametres.JSONReponse().Ajouter(ANom, std::make_unique<TBooleenJson>(AValeur));
}

// Trimmed of spaces and control characters at both ends.
std::string Rogne(std::string_view ATexte) {
    return std::string(Rogner(ATexte));
}

// The characters of a UTF-8 text.
size_t NombreCaracteres(std::string_view ATexte) {
    size_t n = 0;
    for (char c : ATexte)
        n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

// A PIN of four characters exactly when the session demands it, else of four at least.
bool LongueurPINValide(bool ACodePINFixe, const TypeMotDePasseOffusque& ACode) {
    const size_t n = NombreCaracteres(ValeurEnClairOuVide(ACode));
    return ACodePINFixe ? n == 4 : n >= 4;
}

// The first ACaracteres characters of a UTF-8 text.
std::string Couper(const std::string& ATexte, size_t ACaracteres) {
    size_t n = 0;
    for (size_t i = 0; i < ATexte.size(); ++i)
        if ((static_cast<unsigned char>(ATexte[i]) & 0xC0) != 0x80 && n++ == ACaracteres)
            return ATexte.substr(0, i);
    return ATexte;
}

// A command refused after its wait was set up leaves its exchange free to answer at once.
void RetirerAttente(TEchangeConnexionHttp& AEchange) {
    TRef<ICallbackStatutCommandeAsynchrone> callback;
    if (!AEchange.Extensions().TryGet(callback))
        return;
    AEchange.Extensions().SupprimerExtension(ICallbackStatutCommandeAsynchrone::IID);
    if (AEchange.GetTraitementEnCours() == dynamic_cast<IConditionAttenteEchangeServeurHttp*>(callback.Get()))
        AEchange.SetTraitementEnCours({});
}

} // namespace

std::string NomCommandeSecurisationCompteHttp(int64_t ACommande) {
    return ACommande >= 0 && ACommande < CNombreCommandesSecurisationCompteHttp ? CNomsCommandes[ACommande] : "";
}

// ---- Call-backs ----

void TCallbackStatutCommandeAsynchrone::SignalerSucces() {
    FTerminee = true;
    FSucces = true;
    MarquerTermine();
}

void TCallbackStatutCommandeAsynchrone::SignalerCodeEchec(int32_t, const std::string& AErreur) {
    FTerminee = true;
    FMessageErreur = AErreur;
    MarquerTermine();
}

void TCallbackVerifierCodeReinitialisationPIN_Contrat::SurVerificationTerminee(bool AResultat) {
    TSessionHttp* session = FSession ? FSession->Get() : nullptr;
    if (!session) {
        FGestion->SurVerificationTerminee(AResultat);
        return;
    }
    std::unique_ptr<TBackupImpersonnalisationSessionHttp> sauvegarde = session->EntrerContexteSession(true);
    try {
        FGestion->SurVerificationTerminee(AResultat);
    } catch (...) {
        session->SortirContexteSession(std::move(sauvegarde));
        throw;
    }
    session->SortirContexteSession(std::move(sauvegarde));
}

bool TCallbackVerifierCodeReinitialisationPIN_Contrat::EstEnAttente() {
    TSessionHttp* session = FSession ? FSession->Get() : nullptr;
    return session && GestionSecurisationCompteSession(*session) && !FGestion->GetVerificationCodeReinitialisationTerminee();
}

// ---- The contract ----

struct TContratServiceGestionSecurisationCompte::TContexte {
    TEchangeConnexionHttp& Echange;
    TParametresHttpRequeteCP& Parametres;
    TSessionHttp& Session;
    TRef<IGestionSecurisationCompteServeur> Gestion;
    bool DroitSaisieMDP;
    bool DroitSaisieIdentifiant;
    const TControleurMotDePasseHttp* Controleur;

    const TObjetJson* Json() const { return Parametres.JSONParametres(); }
    std::string Texte(std::string_view ANom) const { return Json() ? TexteMembre(*Json(), ANom) : std::string(); }
    bool Present(std::string_view ANom) const { return Json() && Json()->Trouver(ANom); }
    bool Booleen(std::string_view ANom) const { return Json() && BooleenMembre(*Json(), ANom); }
    TypeMotDePasseOffusque Dechiffre(std::string_view ANom) const {
        return TypeMotDePasseOffusque::Create(TexteDechiffreParametre(Parametres, ANom));
    }
    TInfosSecurisationCompteSessionHttp& Infos() const { return InfosSecurisationCompteSession(Session); }
    void Evenement(TypeEvenementAccesSurSite AEvenement) const {
        if (TParametresAppelFonction* enveloppe = Parametres.ParametresAppelFonction())
            enveloppe->EvenementAcces = AEvenement;
    }
    void RecalculerCleBlacklist() const {
        if (TSecuriteSessionHttp* securite = Session.Securite())
            securite->ModifierIPClientAvecLogin(Echange);
    }
    void ParametreServeur(const char* ANom) const {
        Parametres.JSONParametresZEZ().Retirer(ANom);
        Parametres.JSONParametresZEZ().Ajouter(ANom, std::make_unique<TBooleenJson>(true));
    }
};

bool TContratServiceGestionSecurisationCompte::CommandeAcceptee(bool APourPreferences,
                                                                TypeCommandeSecurisationCompteHttp ACommande) {
    switch (ACommande) {
    case csch_VerifierPIN:
        return true;
    case csch_AffecterModeDoubleAuthentification:
    case csch_AffecterCodePIN:
    case csch_RenommerSourceConnexionConnue:
    case csch_SupprimerSourceConnexionConnue:
    case csch_AffecterMotDePassePersonnalise:
    case csch_ModifierLogin:
        return APourPreferences;
    case csch_VerifierMotDePassePersonnalise:
    case csch_LibellesSourceConnexionDejaConnus:
    case csch_EnregistrerChoixUtilisateur:
    case csch_DemandeReinitialisationPIN:
    case csch_VerifierCodeReinitialisationPIN:
        return !APourPreferences;
    }
    return false;
}

bool TContratServiceGestionSecurisationCompte::VerifierPIN(TContexte& AContexte, const TypeMotDePasseOffusque& ACode) {
    const bool correct = AContexte.Gestion->VerifierCodePIN(ACode);
    AContexte.RecalculerCleBlacklist();
    AContexte.Evenement(correct ? E_A_VerificationCodePinAccepte : E_A_VerificationCodePinEchec);
    return correct;
}

void TContratServiceGestionSecurisationCompte::VerifierAncienPIN(TContexte& AContexte) {
    if (!FPourPreferences || AContexte.Gestion->GetInfosSaisiePreferences().ModeChoisi != MGDA_SaisieCodePIN)
        return;
    const TypeMotDePasseOffusque ancien = AContexte.Dechiffre("ancienCodePin");
    if (ValeurEnClairOuVide(ancien).empty() || !VerifierPIN(AContexte, ancien))
        throw EExceptionRequeteHttp(SAncienCodePINNonVerifie);
}

ICallbackStatutOperation*
TContratServiceGestionSecurisationCompte::DebuterCommandeAsynchrone(TContexte& AContexte,
                                                                    TypeCommandeSecurisationCompteHttp ACommande) {
    if (AContexte.Infos().ModeDemo)
        throw EExceptionDemo(SSaisieDemo);
    if (AContexte.Infos().ProxyUTIInaccessible())
        throw EExceptionRequeteHttp(SProxyUTINonAccessible);
    auto callback = Creer<TCallbackStatutCommandeAsynchrone>(&AContexte.Echange);
    AContexte.Echange.Extensions().Ajouter<ICallbackStatutCommandeAsynchrone>(
        TRef<ICallbackStatutCommandeAsynchrone>(callback.Get()));
    AContexte.Echange.SetTraitementEnCours(TRef<IConditionAttenteEchangeServeurHttp>(callback.Get()));
    TJSONObject ligne;
    ligne.AjouterChaine("message", "TContratServiceGestionSecurisationCompte")
        .AjouterChaine("action", NomCommandeSecurisationCompteHttp(ACommande))
        .AjouterEntier("session", AContexte.Session.GetNumero());
    Journaliser(AContexte.Session, "Saisie", ligne);
    return callback.Get();
}

void TContratServiceGestionSecurisationCompte::ValiderDialogue(TContexte& AContexte) {
    auto refus = [](int32_t ANumero) {
        throw EExceptionRequeteHttpAvecMessage(Formater(SEchecAuthentificationNumero, {ANumero}));
    };
    TypeInfosIHMSecurisationCompte ihm = AContexte.Gestion->ConstruireInfosIHM("");
    TypeInfosSecurisationCompte& reponse = ihm.Infos;
    if (!reponse.AuMoinsUneActionEstNecessaire())
        AContexte.Gestion->SetSecurisationValidee(true);
    if (!reponse.AuMoinsUneActionEstNecessaire() && !reponse.FChangementStrategieImpose) {
        if (AContexte.Session.EstModeExclusif())
            throw EExceptionRequeteHttpAvecMessage(SEchecAuthentificationConsultation);
        refus(1);
    }
    const bool choix = reponse.ActionAFaire(AIHMSC_ChoixStrategie);
    bool pin = reponse.ActionAFaire(AIHMSC_SaisieCodePIZezSource);
    bool appareil = pin || reponse.ActionAFaire(AIHMSC_SaisieSourcePourNotifSeulement);
    if (reponse.ActionAFaire(AIHMSC_PersonnalisationMotDePasse)) {
        TypeMotDePasseOffusque nouveau;
        if (!*AContexte.Controleur || !(*AContexte.Controleur)(AContexte.Parametres, true, nouveau))
            refus(2);
        reponse.FMotDePassePersonnalise = nouveau;
        AContexte.ParametreServeur("avec_persoMDP");
    }
    if (choix) {
        int64_t mode = 0;
        if (!LireOrdinal(AContexte.Json(), "mode", MGDA_SaisieCodePIN, mode))
            refus(3);
        reponse.FModeChoisi = static_cast<TypeModeGestionDoubleAuthentification>(mode);
        if (mode == MGDA_NotificationSeulement)
            reponse.AjouterAction(AIHMSC_SaisieSourcePourNotifSeulement);
        if (mode == MGDA_SaisieCodePIN)
            pin = true;
        if (mode == MGDA_NotificationSeulement || mode == MGDA_SaisieCodePIN)
            appareil = true;
    }
    auto longueurValide = [&](const TypeMotDePasseOffusque& ACode) {
        return LongueurPINValide(AContexte.Infos().CodePINFixe, ACode);
    };
    if (pin) {
        const TypeMotDePasseOffusque code = AContexte.Dechiffre("codePin");
        if (AContexte.Booleen("reinitPIN_OK")) {
            if (!longueurValide(code))
                refus(6);
            reponse.AffecterCodePIN(code, AIHMSC_ReinitCodePIZezSource);
            reponse.SupprimerAction(AIHMSC_SaisieCodePIZezSource);
            reponse.AffecterCodeReinitPIN(AContexte.Dechiffre("codePINVerifReinit"));
        } else {
            bool verifie = false;
            if (reponse.ActionAFaire(AIHMSC_SaisieCodePIZezSource))
                verifie = VerifierPIN(AContexte, code);
            if (!verifie && !choix)
                refus(4);
            if (choix && !longueurValide(code))
                refus(5);
            reponse.AffecterCodePIN(code, choix ? AIHMSC_ChoixCodePIZezSource : AIHMSC_SaisieCodePIZezSource);
        }
    }
    if (appareil) {
        if (AContexte.Booleen("avecIdentification")) {
            if (!AContexte.Present("strIdentification"))
                throw EExceptionRequeteHttp(SLibelleSaisieNonTrouve);
            const std::string nom = Couper(Rogne(AContexte.Texte("strIdentification")), 30);
            if (!nom.empty()) {
                reponse.FAvecEnregistrementSource = true;
                reponse.AffecterLibelleSaisi(TypeMotDePasseOffusque::Create(nom));
            }
        } else {
            reponse.FAvecEnregistrementSource = false;
        }
        reponse.AffecterValeursSystemes(AContexte.Session.GetGenreSourceConnexion(),
                                        IdentifiantAppareilSession(AContexte.Session),
                                        AContexte.Infos().DescriptionAppareil);
    }
    AContexte.ParametreServeur("validation_doubleauth");
    ICallbackStatutOperation* callback = DebuterCommandeAsynchrone(AContexte, csch_EnregistrerChoixUtilisateur);
    AContexte.Gestion->EnregistrerChoixUtilisateur(callback, reponse);
}

void TContratServiceGestionSecurisationCompte::Executer(TContexte& AContexte, TypeCommandeSecurisationCompteHttp ACommande) {
    IGestionSecurisationCompteServeur& gestion = *AContexte.Gestion;
    auto identifiantEtGenre = [&](TypeGenreSourceConnexion& AGenre, TypeMotDePasseOffusque& AIdentifiant) {
        int64_t genre = 0;
        if (!AContexte.Present("identifiantSysteme") || !LireOrdinal(AContexte.Json(), "genreSource", GSC_Navigateur, genre))
            throw EExceptionRequeteHttp(SIdentifiantSystemeNonTrouve);
        AGenre = static_cast<TypeGenreSourceConnexion>(genre);
        AIdentifiant = TypeMotDePasseOffusque::CreateHexa(TexteDechiffreParametre(AContexte.Parametres, "identifiantSysteme"));
    };
    switch (ACommande) {
    case csch_VerifierPIN:
        ReponseBooleen(AContexte.Parametres, "result", VerifierPIN(AContexte, AContexte.Dechiffre("codePin")));
        break;
    case csch_VerifierMotDePassePersonnalise: {
        if (!AContexte.DroitSaisieMDP)
            throw EExceptionSecuriteHttp("csch_VerifierMotDePassePersonnalise sans DroitSaisieMDP");
        TypeMotDePasseOffusque nouveau;
        if (*AContexte.Controleur && (*AContexte.Controleur)(AContexte.Parametres, true, nouveau))
            ReponseBooleen(AContexte.Parametres, "result", true);
        break;
    }
    case csch_LibellesSourceConnexionDejaConnus:
        ReponseBooleen(AContexte.Parametres, "dejaConnu",
                       gestion.LibelleSourceDejaConnu(AContexte.Infos().DescriptionAppareil,
                                                      TypeMotDePasseOffusque::Create(Rogne(AContexte.Texte("libelle")))));
        break;
    case csch_EnregistrerChoixUtilisateur:
        ValiderDialogue(AContexte);
        break;
    case csch_AffecterModeDoubleAuthentification: {
        int64_t mode = 0;
        if (!LireOrdinal(AContexte.Json(), "mode", MGDA_SaisieCodePIN, mode))
            throw EExceptionRequeteHttp(SModeNonTrouve);
        VerifierAncienPIN(AContexte);
        gestion.AffecterModeDoubleAuthentification(DebuterCommandeAsynchrone(AContexte, ACommande),
                                                   static_cast<TypeModeGestionDoubleAuthentification>(mode));
        break;
    }
    case csch_AffecterCodePIN: {
        const TypeMotDePasseOffusque code = AContexte.Dechiffre("codePin");
        if (!LongueurPINValide(AContexte.Infos().CodePINFixe, code))
            throw EExceptionRequeteHttp(SLongueurCodePINInvalide);
        VerifierAncienPIN(AContexte);
        gestion.AffecterCodePIN(DebuterCommandeAsynchrone(AContexte, ACommande), code);
        break;
    }
    case csch_RenommerSourceConnexionConnue: {
        if (!AContexte.Present("libelleSaisi"))
            throw EExceptionRequeteHttp(SIdentifiantSystemeNonTrouve);
        TypeGenreSourceConnexion genre = GSC_Navigateur;
        TypeMotDePasseOffusque identifiant;
        identifiantEtGenre(genre, identifiant);
        const std::string libelle = AContexte.Texte("libelleSaisi");
        if (libelle.empty())
            break;
        gestion.RenommerSourceConnexionConnue(DebuterCommandeAsynchrone(AContexte, ACommande), genre, identifiant,
                                              TypeMotDePasseOffusque::Create(libelle));
        break;
    }
    case csch_SupprimerSourceConnexionConnue: {
        TypeGenreSourceConnexion genre = GSC_Navigateur;
        TypeMotDePasseOffusque identifiant;
        identifiantEtGenre(genre, identifiant);
        gestion.SupprimerSourceConnexionConnue(DebuterCommandeAsynchrone(AContexte, ACommande), genre, identifiant);
        break;
    }
    case csch_AffecterMotDePassePersonnalise: {
        if (!AContexte.DroitSaisieMDP)
            throw EExceptionSecuriteHttp("csch_AffecterMotDePassePersonnalise sans DroitSaisieMDP");
        TypeMotDePasseOffusque nouveau;
        if (*AContexte.Controleur && (*AContexte.Controleur)(AContexte.Parametres, false, nouveau)) {
            gestion.AffecterMotDePassePersonnalise(DebuterCommandeAsynchrone(AContexte, ACommande), nouveau);
            AContexte.ParametreServeur("avec_persoMDP");
        }
        break;
    }
    case csch_ModifierLogin: {
        if (!AContexte.DroitSaisieIdentifiant)
            throw EExceptionSecuriteHttp("csch_ModifierLogin sans DroitSaisieIdentifiant");
        std::string message;
        if (!gestion.VerifierMotDePasseActuel(AContexte.Dechiffre("ancienMDP"), message)) {
            AContexte.Parametres.JSONReponse().Ajouter("messageErreur", std::make_unique<TChaineJson>(SMotDePasseIncorrect));
            break;
        }
        const TypeLoginOffusque login = TypeLoginOffusque::Create(TexteDechiffreParametre(AContexte.Parametres, "identifiant"));
        // The manager refuses a login that may not be taken before anything is sent.
        try {
            gestion.ModifierLogin(DebuterCommandeAsynchrone(AContexte, ACommande), login);
        } catch (const EExceptionRequeteHttp&) {
            throw;
        } catch (const Exception& e) {
            RetirerAttente(AContexte.Echange);
            AContexte.Parametres.JSONReponse().Ajouter("messageErreur", std::make_unique<TChaineJson>(e.what()));
        }
        break;
    }
    case csch_DemandeReinitialisationPIN:
        gestion.DemanderReinitialisationCodePIN();
        ReponseBooleen(AContexte.Parametres, "ok", true);
        break;
    case csch_VerifierCodeReinitialisationPIN: {
        auto callback = Creer<TCallbackVerifierCodeReinitialisationPIN_Contrat>(&AContexte.Echange, AContexte.Gestion,
                                                                                 AContexte.Session.ReferenceIndirecte());
        AContexte.Echange.Extensions().Ajouter<ICallbackVerifierCodeReinitialisationPIN>(
            TRef<ICallbackVerifierCodeReinitialisationPIN>(callback.Get()));
        AContexte.Echange.SetTraitementEnCours(TRef<IConditionAttenteEchangeServeurHttp>(callback.Get()));
        gestion.VerifierCodeReinitialisationPIN(AContexte.Dechiffre("codePin"));
        TJSONObject ligne;
        ligne.AjouterChaine("message", "TContratServiceGestionSecurisationCompte")
            .AjouterChaine("action", NomCommandeSecurisationCompteHttp(ACommande))
            .AjouterEntier("session", AContexte.Session.GetNumero());
        Journaliser(AContexte.Session, "Saisie", ligne);
        break;
    }
    }
}

void TContratServiceGestionSecurisationCompte::TraiterCommande(TEchangeConnexionHttp& AEchange,
                                                               TParametresHttpRequeteCP& AParametres,
                                                               bool ADroitSaisieMDP, bool ADroitSaisieIdentifiant,
                                                               const TControleurMotDePasseHttp& AControleurMotDePasse) {
    TSessionHttp& session = *AParametres.Session();
    TContexte contexte{AEchange,         AParametres,           session, GestionSecurisationCompteSession(session),
                       ADroitSaisieMDP, ADroitSaisieIdentifiant, &AControleurMotDePasse};
    if (!contexte.Gestion)
        throw Exception(SPasDeGestionSecurisationCompte);
    int64_t action = 0;
    if (!LireOrdinal(contexte.Json(), "action", CNombreCommandesSecurisationCompteHttp - 1, action))
        throw EExceptionRequeteHttp(SActionNonDefinie);
    const auto commande = static_cast<TypeCommandeSecurisationCompteHttp>(action);
    if (!CommandeAcceptee(FPourPreferences, commande))
        throw EExceptionRequeteHttp(Formater(SCommandeNonGeree, {NomCommandeSecurisationCompteHttp(action)}));
    const bool messageAffiche = commande >= csch_AffecterModeDoubleAuthentification && commande <= csch_DemandeReinitialisationPIN;
    try {
        Executer(contexte, commande);
    } catch (const EExceptionDemo& e) {
        AParametres.CreerReponseErreur(e.what());
    } catch (const EExceptionRequeteHttp&) {
        RetirerAttente(AEchange);
        throw;
    } catch (const Exception& e) {
        RetirerAttente(AEchange);
        if (messageAffiche)
            throw EExceptionRequeteHttpAvecMessage(e.what());
        throw;
    }
}

bool TContratServiceGestionSecurisationCompte::FinaliserCommande(TEchangeConnexionHttp& AEchange,
                                                                 TParametresHttpRequeteCP& AParametres) {
    TSessionHttp& session = *AParametres.Session();
    TRef<IGestionSecurisationCompteServeur> gestion = GestionSecurisationCompteSession(session);
    if (!gestion)
        throw Exception(SPasDeGestionSecurisationCompte);
    bool termine = false;
    bool succes = false;
    std::string texte;
    TRef<ICallbackStatutCommandeAsynchrone> commande;
    TRef<ICallbackVerifierCodeReinitialisationPIN> verification;
    if (AEchange.Extensions().TryGet(commande)) {
        termine = commande->GetOperationTerminee();
        succes = commande->GetTermineAvecSucces();
        texte = commande->GetMessageErreur();
        if (termine && succes && !gestion->GetSecurisationValidee() &&
            BooleenMembre(AParametres.JSONParametresZEZ(), "validation_doubleauth"))
            gestion->SetSecurisationValidee(true);
    } else if (AEchange.Extensions().TryGet(verification)) {
        termine = gestion->GetVerificationCodeReinitialisationTerminee();
        texte = gestion->GetMessageErreurVerificationCodeReinitialisation();
        if (termine) {
            if (TSecuriteSessionHttp* securite = session.Securite())
                securite->ModifierIPClientAvecLogin(AEchange);
            const bool correct = gestion->GetResultatVerificationCodeReinitialisation();
            if (correct)
                ReponseBooleen(AParametres, "result", true);
            if (TParametresAppelFonction* enveloppe = AParametres.ParametresAppelFonction())
                enveloppe->EvenementAcces = correct ? E_A_VerificationCodePinAccepte : E_A_VerificationCodePinEchec;
        }
        succes = termine;
    } else {
        throw EExceptionRequeteHttp(SCallbackManquant);
    }
    int64_t action = -1;
    LireOrdinal(AParametres.JSONParametres(), "action", CNombreCommandesSecurisationCompteHttp - 1, action);
    const std::string nomAction = NomCommandeSecurisationCompteHttp(action);
    TJSONObject ligne;
    ligne.AjouterBooleen("reponse", true);
    if (!termine) {
        AParametres.CreerReponseErreur(SValidationEchouee);
        ligne.AjouterChaine("message", "  -> [ECHEC TContratServiceGestionSecurisationCompte] Expiration saisie")
            .AjouterChaine("action", nomAction)
            .AjouterBooleen("error", true)
            .AjouterBooleen("expiration", true)
            .AjouterEntier("session", session.GetNumero());
        Journaliser(session, "Saisie", ligne);
        return false;
    }
    if (succes) {
        ligne.AjouterChaine("message", "  -> TContratServiceGestionSecurisationCompte")
            .AjouterChaine("action", nomAction)
            .AjouterEntier("session", session.GetNumero());
        Journaliser(session, "Saisie", ligne);
        return true;
    }
    AParametres.CreerReponseErreur("");
    ligne.AjouterChaine("message", "[TContratServiceGestionSecurisationCompte] Erreur remontée par le serveur")
        .AjouterChaine("action", nomAction)
        .AjouterEntier("session", session.GetNumero())
        .AjouterChaine("messageException", texte);
    Journaliser(session, "ErreursSaisie", ligne);
    return false;
}

} // namespace qv
