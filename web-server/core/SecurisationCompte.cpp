#include "web-server/core/SecurisationCompte.h"

#include "CommunProduits/base/Aleatoire.h"
#include "CommunProduits/base/AleatoireCodes.h"
#include "CommunProduits/base/Chaines.h"
#include "CommunProduits/base/Attente.h"
#include "CommunProduits/base/Format.h"
#include "CommunProduits/base/ParametresFormat.h"
#include "CommunProduits/base/ServicesApplication.h"
#include "CommunProduits/security/CertificatsRessources.h"
#include "CommunProduits/security/Chiffrement.h"
#include "platform/crypto/Crypto.h"
#include "web-server/core/TachePlanifiee.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace qv {

namespace {
// The platform's code of a signature that does not verify.
constexpr unsigned long CCodeSignatureInvalide = 0x80090006;
} // namespace

bool ValeurEnClairNonVide(const TValeurOffusquee& AValeur, std::string& AClair) {
    AClair.clear();
    if (AValeur.ValeurOffusquee.Longueur() == 0)
        return false;
    AClair = AValeur.ValeurEnClair();
    return !AClair.empty();
}

std::string LibelleGenreSourceConnexion(TypeGenreSourceConnexion AGenre) {
    switch (AGenre) {
    case GSC_ClientLourd:
        return "Logiciel Client";
    case GSC_ApplicationMobile:
        return "Application mobile";
    case GSC_Navigateur:
        return "Navigateur";
    }
    return {};
}

bool TUtilitaireMotDePasse::VerifContrainte(int32_t ATailleMin, TypeOptionsGenerationMotDePasse AOptions,
                                             std::string_view AMotDePasse, std::string_view ALogin,
                                             std::string_view ANom) {
    TypesPwdChar obligatoires;
    if (AOptions.Contient(OGMDP_AvecAuMoinsUneLettre))
        obligatoires.Inclure(tcLet);
    if (AOptions.Contient(OGMDP_AvecAuMoinsUnChiffre))
        obligatoires.Inclure(tcNum);
    if (AOptions.Contient(OGMDP_AvecAuMoinsUnCaractereSpecial))
        obligatoires.Inclure(tcSpe);
    if (AOptions.Contient(OGMDP_AvecMelangeMinusculeMajuscule)) {
        obligatoires.Inclure(tcMin);
        obligatoires.Inclure(tcMaj);
    }
    std::vector<std::string> interdites;
    if (AOptions.Contient(OGMDP_AvecControleIdentifiantDifferent)) {
        if (!ALogin.empty())
            interdites.emplace_back(ALogin);
        if (!ANom.empty())
            interdites.emplace_back(ANom);
    }
    TypesPwdChar manquants;
    bool tropCourt = false, repetitions = false, chaines = false;
    return TCustomCodage::VerifierString(AMotDePasse, ATailleMin, false, obligatoires, interdites,
                                         COccurencesSansLimite, manquants, tropCourt, repetitions, chaines);
}

// ---- Records ----

TypeInfosSecurisationCompte TypeInfosSecurisationCompte::Create(const TypeMotDePasseOffusque& AIdentifiantSysteme) {
    TypeInfosSecurisationCompte r;
    const TypeMotDePasseOffusque vide = TypeMotDePasseOffusque::Create("");
    r.FLogin = TypeLoginOffusque::Create("");
    r.FMotDePassePersonnalise = vide;
    r.FCodePIN = vide;
    r.FCodeReinitPIN = vide;
    r.FIdentifiantSysteme = AIdentifiantSysteme;
    r.FLibelleSysteme = vide;
    r.FLibelleSaisi = vide;
    r.FJetonReconnexionDoubleAuth = vide;
    r.FAvecEnregistrementSource = true;
    return r;
}

TypeInfosSecurisationCompte TypeInfosSecurisationCompte::CreatePourAffectationMode(TypeModeGestionDoubleAuthentification AMode) {
    TypeInfosSecurisationCompte r = Create(TypeMotDePasseOffusque::Create(""));
    r.FAvecEnregistrementSource = false;
    r.AjouterAction(AIHMSC_ChoixStrategie);
    r.FModeChoisi = AMode;
    return r;
}

TypeInfosSecurisationCompte TypeInfosSecurisationCompte::CreatePourAffectationCodePin(const TypeMotDePasseOffusque& ACodePIN) {
    TypeInfosSecurisationCompte r = Create(TypeMotDePasseOffusque::Create(""));
    r.FAvecEnregistrementSource = false;
    r.AffecterCodePIN(ACodePIN, AIHMSC_ChoixCodePIZezSource);
    return r;
}

void TypeInfosSecurisationCompte::AffecterValeursSystemes(TypeGenreSourceConnexion AGenre,
                                                          const TypeMotDePasseOffusque& AIdentifiant,
                                                          const TypeMotDePasseOffusque& ALibelle) {
    FGenreSourceConnexion = AGenre;
    FIdentifiantSysteme = AIdentifiant;
    FLibelleSysteme = ALibelle;
}

void TypeInfosSecurisationCompte::AffecterLibelleSaisi(const TypeMotDePasseOffusque& ALibelle) {
    std::string clair;
    if (ValeurEnClairNonVide(ALibelle, clair))
        FLibelleSaisi = ALibelle;
}

void TypeInfosSecurisationCompte::AffecterCodePIN(const TypeMotDePasseOffusque& ACode,
                                                  TypeActionIHMSecurisationCompte AAction) {
    std::string clair;
    if (ValeurEnClairNonVide(ACode, clair) && LongueurUtf16(clair) > 3) {
        FCodePIN = ACode;
        AjouterAction(AAction);
    }
}

void TypeInfosSecurisationCompte::AffecterCodeReinitPIN(const TypeMotDePasseOffusque& ACode) {
    std::string clair;
    if (ValeurEnClairNonVide(ACode, clair) && LongueurUtf16(clair) > 3)
        FCodeReinitPIN = ACode;
}

void TypeInfosSecurisationCompte::AffecterEmail(std::string_view AEmail) {
    const size_t arobase = AEmail.find('@');
    if (arobase == std::string_view::npos) {
        FEmailOcculte.clear();
        return;
    }
    // Two characters, not two bytes.
    std::string_view avant = AEmail.substr(0, arobase);
    size_t fin = 0;
    for (int n = 0; n < 2 && fin < avant.size(); ++n) {
        ++fin;
        while (fin < avant.size() && (static_cast<unsigned char>(avant[fin]) & 0xC0) == 0x80)
            ++fin;
    }
    FEmailOcculte = std::string(avant.substr(0, fin)) + "***" + std::string(AEmail.substr(arobase));
}

TypeInfosIHMSecurisationCompte TypeInfosIHMSecurisationCompte::Create(const TypeMotDePasseOffusque& AIdentifiantSysteme) {
    TypeInfosIHMSecurisationCompte r;
    r.Infos = TypeInfosSecurisationCompte::Create(AIdentifiantSysteme);
    return r;
}

// ---- The manager ----

THorlogeSecurisationCompte THorlogeSecurisationCompte::Systeme() {
    return {[] { return DateHeureLocaleActuelle(); }, [] { return LireCompteurMillisecondes(); }};
}

bool TGestionSecurisationCompteServeur::TEchecs::Compter(int64_t AMaintenant) noexcept {
    if (++Echecs % CEchecsAvantSuspension != 0)
        return false;
    ++Series;
    const int64_t delai = std::min<int64_t>(CPremiereSuspensionMs << std::min(Series - 1, 16), CSuspensionMaxMs);
    SuspenduJusquA = AMaintenant + delai;
    return true;
}

namespace {

constexpr TypeActionsIHMSecurisationCompte CActionsDoubleAuth{AIHMSC_ChoixStrategie, AIHMSC_SaisieCodePIZezSource,
                                                              AIHMSC_ReinitCodePIZezSource,
                                                              AIHMSC_SaisieSourcePourNotifSeulement};
constexpr TypeActionsIHMSecurisationCompte CActionsSourceNonEnregistree{
    AIHMSC_SaisieCodePIZezSource, AIHMSC_ReinitCodePIZezSource, AIHMSC_SaisieSourcePourNotifSeulement};

bool AuMoinsUne(const TypeActionsIHMSecurisationCompte& A, const TypeActionsIHMSecurisationCompte& AParmi) {
    for (size_t i = 0; i < A.FOctets.size(); ++i)
        if (A.FOctets[i] & AParmi.FOctets[i])
            return true;
    return false;
}

// The only allowed mode, or false when there are none or several.
bool ModeUnique(const TypeModesGestionDoubleAuthentification& AModes, TypeModeGestionDoubleAuthentification& AMode) {
    int n = 0;
    for (auto m : {MGDA_PasEncoreChoisi, MGDA_Inactive, MGDA_NotificationSeulement, MGDA_SaisieCodePIN})
        if (AModes.Contient(m)) {
            AMode = m;
            ++n;
        }
    return n == 1;
}

[[noreturn]] void ErreurInattendue(int32_t ACode) {
    throw Exception(Formater(SErreurInattendueSecurisationCompte, {ACode}));
}

} // namespace

TGestionSecurisationCompteServeur::TGestionSecurisationCompteServeur(TypeCreationGestionSecurisationCompte ACreation)
    : FCreation(std::move(ACreation)) {
    if (!FCreation.AccesBase || !FCreation.Modification)
        throw EArgumentException("Accès à la base et interface de modification obligatoires");
    if (!FCreation.Horloge.Maintenant || !FCreation.Horloge.Compteur)
        FCreation.Horloge = THorlogeSecurisationCompte::Systeme();
    if (!FCreation.ArretApplicationEnCours)
        FCreation.ArretApplicationEnCours = [] {
            return TServicesApplication::GetArretEnCours(dsiIdle) || TServicesApplication::GetArretEnCours(dsiBouclePrincApp);
        };
}

TypeInfosIHMSecurisationCompte TGestionSecurisationCompteServeur::ConstruireInfosIHM(const std::string& AEmail) {
    TypeInfosIHMSecurisationCompte r = TypeInfosIHMSecurisationCompte::Create(FCreation.Source.FIdentifiantSysteme);
    TypeInfosSecurisationCompte& infos = r.Infos;
    const TypePolitiqueSecurite politique = Politique();
    if (FCreation.Contexte != CSC_DelegationAuthentification) {
        TypeRaisonPersonnalisationMotDePasse raison = RPMDP_MdpInitial;
        if (DoitPersonnaliserMotDePasse(raison)) {
            infos.AjouterAction(AIHMSC_PersonnalisationMotDePasse);
            infos.FRaisonPersoMDP = raison;
            r.TailleMinMotDePasse = politique.TailleMinMotDePasse;
            r.OptionsMotDePasse = politique.OptionsGenerationMotDePasse;
            GetNomEtLogin(infos.FNom, infos.FLogin);
        }
    }
    bool jetonReconnu = false;
    if (FCreation.DoubleAuthentificationGeree) {
        const TypeModeGestionDoubleAuthentification actuel = GetModeActuel();
        const TypeModesGestionDoubleAuthentification modes = politique.ModesDoubleAuthentification;
        r.ModesPossibles = modes;
        infos.FReInitCodePINPossible =
            politique.AutoriserReInitialisationCodePIN && FCreation.Options[1] != 0 && !AEmail.empty();
        TypeModeGestionDoubleAuthentification unique = MGDA_PasEncoreChoisi;
        const bool seul = ModeUnique(modes, unique);
        std::string libelle;
        const bool inconnue = EstSourceNonReconnue(libelle);
        if (!inconnue || (jetonReconnu = JetonReconnexionValide())) {
            if (modes.Contient(actuel)) {
                infos.FModeChoisi = actuel;
            } else {
                infos.FChangementStrategieImpose = true;
                infos.AffecterLibelleSaisi(TypeMotDePasseOffusque::Create(libelle));
                if (seul && (unique == MGDA_Inactive || unique == MGDA_NotificationSeulement))
                    infos.FModeChoisi = unique;
                else
                    infos.AjouterAction(AIHMSC_ChoixStrategie);
            }
        } else if (modes.Contient(actuel)) {
            infos.FModeChoisi = actuel;
            if (actuel == MGDA_NotificationSeulement) {
                infos.AjouterAction(AIHMSC_SaisieSourcePourNotifSeulement);
            } else if (actuel == MGDA_SaisieCodePIN) {
                infos.AjouterAction(AIHMSC_SaisieCodePIZezSource);
                infos.AffecterEmail(AEmail);
            }
        } else if (actuel == MGDA_PasEncoreChoisi && FCreation.AccesBase->StrategieInactiveParDefaut() &&
                   modes.Contient(MGDA_Inactive)) {
            infos.FModeChoisi = MGDA_Inactive;
            infos.FAvecEnregistrementSource = false;
        } else if (seul) {
            infos.FModeChoisi = unique;
            if (unique == MGDA_Inactive) {
                infos.FAvecEnregistrementSource = false;
                infos.FChangementStrategieImpose = true;
            } else if (unique == MGDA_NotificationSeulement) {
                infos.AjouterAction(AIHMSC_SaisieSourcePourNotifSeulement);
                infos.FChangementStrategieImpose = true;
            } else if (unique == MGDA_SaisieCodePIN) {
                if (CodePINRenseigne()) {
                    infos.AjouterAction(AIHMSC_SaisieCodePIZezSource);
                    infos.AffecterEmail(AEmail);
                } else {
                    infos.AjouterAction(AIHMSC_ChoixStrategie);
                }
            }
        } else {
            infos.AjouterAction(AIHMSC_ChoixStrategie);
        }
    }
    CompleterInfosIHM(r);
    FActionsDemandees = infos.FActions;
    if (infos.AuMoinsUneActionEstNecessaire()) {
        const TypesContexteBaseClient contextes = GetContextesBaseClient();
        if (!contextes.EstVide()) {
            r.ContextesBaseClient = contextes;
            FDefiPosteEmploye = NouveauDefi();
            r.DefiPosteEmploye = FDefiPosteEmploye;
        }
    }
    if (infos.ActionAFaire(AIHMSC_SaisieCodePIZezSource) || infos.ActionAFaire(AIHMSC_SaisieSourcePourNotifSeulement) ||
        jetonReconnu) {
        FJetonReconnexion = TypeMotDePasseOffusque::Create(TQVFactoryGUID::CreateGUID());
        infos.FJetonReconnexionDoubleAuth = FJetonReconnexion;
    }
    return r;
}

bool TGestionSecurisationCompteServeur::VerifierCodePIN(const TypeMotDePasseOffusque& ACode) {
    const int64_t maintenant = FCreation.Horloge.Compteur();
    // While suspended the stored PIN is not consulted: guessing goes no faster than the delays.
    const bool resultat = !FEchecsPIN.Suspendu(maintenant) && VerifierCodePINStocke(ACode);
    if (FAbonne)
        FAbonne->SurVerificationCodePIN(resultat);
    if (resultat) {
        FEchecsPIN.Echecs = 0;
    } else if (!FEchecsPIN.Suspendu(maintenant) && FEchecsPIN.Compter(maintenant) && !FSecurisationValidee) {
        EnvoyerNoticeEchecs(STitreEchecsCodePIN, SCorpsEchecsCodePIN, FEchecsPIN.Echecs);
    }
    return resultat;
}

void TGestionSecurisationCompteServeur::VerifierCodeReinitialisationPIN(const TypeMotDePasseOffusque& ACode) {
    FResultatReinitRecu = false;
    FVerificationReinitTerminee = false;
    FMessageErreurReinit.clear();
    if (FEchecsReinit.Suspendu(FCreation.Horloge.Compteur())) {
        FResultatReinit = false;
        FResultatReinitRecu = true;
        FVerificationReinitTerminee = true;
        FMessageErreurReinit = SEssaisSuspendus;
        if (FAbonne)
            FAbonne->SurVerificationCodeReinitialisation(false);
        return;
    }
    FCreation.Modification->VerifierCodeReinitialisationPIN(ACode, this);
}

void TGestionSecurisationCompteServeur::SurVerificationTerminee(bool AResultat) {
    FResultatReinit = AResultat;
    FResultatReinitRecu = true;
    FVerificationReinitTerminee = true;
    if (FAbonne)
        FAbonne->SurVerificationCodeReinitialisation(AResultat);
    if (AResultat)
        FEchecsReinit.Echecs = 0;
    else if (FEchecsReinit.Compter(FCreation.Horloge.Compteur()))
        EnvoyerNoticeEchecs(STitreEchecsReinitCodePIN, SCorpsEchecsReinitCodePIN, FEchecsReinit.Echecs);
}

void TGestionSecurisationCompteServeur::SurErreur(const std::string& AMessage) {
    FMessageErreurReinit = AMessage;
    FVerificationReinitTerminee = true;
}

void TGestionSecurisationCompteServeur::VerifierSaisies(const TypeInfosSecurisationCompte& AInfos) {
    const TypeActionsIHMSecurisationCompte& saisies = AInfos.FActions;
    const bool doubleAuth = FCreation.DoubleAuthentificationGeree;
    if (doubleAuth && !AInfos.FChangementStrategieImpose && AuMoinsUne(FActionsDemandees, CActionsDoubleAuth)) {
        std::string libelle;
        if (!EstSourceNonReconnue(libelle))
            ErreurInattendue(100);
    }
    if (FActionsDemandees.Contient(AIHMSC_PersonnalisationMotDePasse)) {
        TypeRaisonPersonnalisationMotDePasse raison = RPMDP_MdpInitial;
        if (!DoitPersonnaliserMotDePasse(raison))
            ErreurInattendue(101);
    }
    if (!doubleAuth)
        return;
    const TypeModeGestionDoubleAuthentification mode = AInfos.FModeChoisi;
    bool ok = Politique().ModesDoubleAuthentification.Contient(mode);
    if (FActionsDemandees.Contient(AIHMSC_ChoixStrategie)) {
        ok = ok && mode != MGDA_PasEncoreChoisi &&
             (mode != MGDA_NotificationSeulement || saisies.Contient(AIHMSC_SaisieSourcePourNotifSeulement)) &&
             (mode != MGDA_SaisieCodePIN || saisies.Contient(AIHMSC_ChoixCodePIZezSource));
    } else {
        if (FActionsDemandees.Contient(AIHMSC_SaisieCodePIZezSource))
            ok = ok && (saisies.Contient(AIHMSC_SaisieCodePIZezSource) || saisies.Contient(AIHMSC_ReinitCodePIZezSource));
        if (FActionsDemandees.Contient(AIHMSC_SaisieSourcePourNotifSeulement))
            ok = ok && saisies.Contient(AIHMSC_SaisieSourcePourNotifSeulement);
    }
    if (ok && saisies.Contient(AIHMSC_SaisieCodePIZezSource))
        ok = VerifierCodePIN(AInfos.FCodePIN);
    if (ok && saisies.Contient(AIHMSC_ReinitCodePIZezSource))
        ok = FResultatReinitRecu && FResultatReinit;
    if (!ok)
        throw Exception(SVerificationsDoubleAuthEchouees);
}

void TGestionSecurisationCompteServeur::DateEtHeure(std::string& ADate, std::string& AHeure) {
    const TDateTime maintenant = FCreation.Horloge.Maintenant();
    ADate = FormaterDate(ParametresFormat().FormatDateCourte, maintenant);
    const int32_t minutes = static_cast<int32_t>(std::floor(HeureDuJour(maintenant) * 1440.0 + 1e-6));
    AHeure = Formater("%.2d:%.2d", {minutes / 60 % 24, minutes % 60});
}

std::string TGestionSecurisationCompteServeur::EnTete(std::string_view AModele) {
    std::string date, heure;
    DateEtHeure(date, heure);
    return Formater(AModele, {date, heure});
}

void TGestionSecurisationCompteServeur::EnvoyerNotice(const std::string& ATitre, std::string ACorps, bool AAvecConseil) {
    if (ACorps.empty())
        return;
    if (AAvecConseil)
        ACorps += std::string("\r\n\r\n") + SConseilSecurisation;
    FCreation.Modification->CreerNotificationApplicative(ATitre, ACorps, false);
}

void TGestionSecurisationCompteServeur::EnvoyerNoticeEchecs(const char* ATitre, const char* ACorps, int32_t AEchecs) {
    std::string date, heure;
    DateEtHeure(date, heure);
    EnvoyerNotice(Formater(ATitre, {FCreation.LibelleCompte}), Formater(ACorps, {date, heure, AEchecs}), true);
}

std::string TGestionSecurisationCompteServeur::LigneAppareil(const TypeInfosSecurisationCompte& AInfos) {
    std::string texte;
    const std::string genre = LibelleGenreSourceConnexion(AInfos.FGenreSourceConnexion);
    if (AInfos.FAvecEnregistrementSource) {
        ValeurEnClairNonVide(AInfos.FLibelleSaisi, texte);
        return Formater(SLigneNouvelAppareil, {genre, texte});
    }
    ValeurEnClairNonVide(AInfos.FLibelleSysteme, texte);
    return Formater(SLigneAppareilNonEnregistre, {genre, texte});
}

void TGestionSecurisationCompteServeur::Enregistrer(ICallbackStatutOperation* ACallback, TypeInfosSecurisationCompte AInfos,
                                                    bool AChoixUtilisateur) {
    const bool doubleAuth = FCreation.DoubleAuthentificationGeree;
    std::string identifiant;
    if (AChoixUtilisateur && doubleAuth && !ValeurEnClairNonVide(AInfos.FIdentifiantSysteme, identifiant))
        throw Exception(SIdentifiantSystemeObligatoire);
    if (!FSecurisationValidee)
        VerifierSaisies(AInfos);
    const TypeModeGestionDoubleAuthentification stocke = GetModeActuel();
    if (doubleAuth && stocke == MGDA_PasEncoreChoisi)
        AInfos.AjouterAction(AIHMSC_ChoixStrategie);
    FCreation.Modification->EnregistrerChoixUtilisateur(ACallback, AInfos);

    const TypeActionsIHMSecurisationCompte& actions = AInfos.FActions;
    const bool impose = AInfos.FChangementStrategieImpose;
    std::string titre = Formater(STitreOperationsCompte, {FCreation.LibelleCompte});
    std::string corps = EnTete(impose ? SCorpsChangementImpose : SCorpsOperationsCompte);
    std::vector<std::string> lignes;
    bool sourceNonEnregistree = false;
    const TypeModeGestionDoubleAuthentification mode = AInfos.FModeChoisi;
    if (AChoixUtilisateur) {
        if (actions.Contient(AIHMSC_PersonnalisationMotDePasse))
            lignes.emplace_back(SLignePersonnalisationMotDePasse);
        if (mode == stocke) {
            if (AuMoinsUne(actions, CActionsSourceNonEnregistree)) {
                titre = Formater(STitreConnexionAppareilNonEnregistre, {FCreation.LibelleCompte});
                if (actions.Contient(AIHMSC_ReinitCodePIZezSource))
                    lignes.emplace_back(SLigneReinitialisationCodePIN);
                lignes.push_back(LigneAppareil(AInfos));
                sourceNonEnregistree = true;
            }
            if (actions.EstVide())
                corps.clear();
        } else {
            if (mode == MGDA_NotificationSeulement) {
                lignes.emplace_back(SLigneSecurisationNotification);
            } else if (mode == MGDA_SaisieCodePIN) {
                lignes.emplace_back(SLigneSecurisationCodePIN);
            } else if (mode == MGDA_Inactive) {
                const TypePolitiqueSecurite politique = Politique();
                if (!(politique.ModesDoubleAuthentification == TypeModesGestionDoubleAuthentification{MGDA_Inactive}))
                    lignes.emplace_back(stocke == MGDA_PasEncoreChoisi && FCreation.AccesBase->StrategieInactiveParDefaut()
                                            ? SLigneSansSecurisationParDefaut
                                            : SLigneSansSecurisation);
            }
            if (!impose && mode != MGDA_Inactive)
                lignes.push_back(LigneAppareil(AInfos));
        }
    } else if (actions.Contient(AIHMSC_ChoixStrategie)) {
        if (mode == MGDA_Inactive)
            lignes.emplace_back(SLigneSansSecurisation);
        else if (mode == MGDA_NotificationSeulement)
            lignes.emplace_back(SLigneSecurisationNotification);
    } else if (actions.Contient(AIHMSC_ChoixCodePIZezSource)) {
        lignes.emplace_back(stocke == MGDA_SaisieCodePIN ? SLigneModificationCodePIN : SLigneSecurisationCodePIN);
    }
    if (!corps.empty())
        for (const std::string& l : lignes)
            corps += "\r\n  " + l;
    EnvoyerNotice(titre, corps, !impose);

    if (sourceNonEnregistree && FCreation.Analyseur) {
        std::string message;
        if (FCreation.Analyseur->Analyser(GetIdentiteNotification(), AInfos, message) && !message.empty())
            FCreation.Modification->CreerNotificationApplicative(STitreSecurisationCompte, message, true);
    }
}

void TGestionSecurisationCompteServeur::SetSecurisationValidee(bool AValidee) {
    FSecurisationValidee = AValidee;
    if (AValidee) {
        FActionsDemandees = {};
        FEchecsPIN.Vider();
        FEchecsReinit.Vider();
    }
}

void TGestionSecurisationCompteServeur::AffecterModeDoubleAuthentification(ICallbackStatutOperation* ACallback,
                                                                           TypeModeGestionDoubleAuthentification AMode) {
    if (AMode == MGDA_SaisieCodePIN)
        throw Exception(SAppelerAffecterCodePIN);
    Enregistrer(ACallback, TypeInfosSecurisationCompte::CreatePourAffectationMode(AMode), false);
}

void TGestionSecurisationCompteServeur::AffecterCodePIN(ICallbackStatutOperation* ACallback,
                                                        const TypeMotDePasseOffusque& ACodePIN) {
    TypeInfosSecurisationCompte infos = TypeInfosSecurisationCompte::CreatePourAffectationCodePin(ACodePIN);
    // The chosen mode is the PIN one, which the policy must allow.
    infos.FModeChoisi = MGDA_SaisieCodePIN;
    Enregistrer(ACallback, infos, false);
}

bool TGestionSecurisationCompteServeur::ControlerMotDePasseActuel(const TypeMotDePasseOffusque& AMotDePasse,
                                                                  std::string& AMessage) {
    AMessage.clear();
    if (ControlerMotDePasse(AMotDePasse))
        return true;
    AMessage = SMotDePasseActuelIncorrect;
    return false;
}

TypesContexteBaseClient TGestionSecurisationCompteServeur::GetContextesBaseClient() {
    std::string identifiant;
    if (FCreation.Contexte == CSC_ConnexionViaToken && !ValeurEnClairNonVide(FCreation.Source.FIdentifiantSysteme, identifiant))
        return {CBC_AuthentificationParTokenSAV};
    return {};
}

TypeInfosSaisiePreferencesSecurisationCompte TGestionSecurisationCompteServeur::InfosSaisiePreferences() {
    const TypePolitiqueSecurite politique = Politique();
    TypeInfosSaisiePreferencesSecurisationCompte r;
    r.ModesPossibles = politique.ModesDoubleAuthentification;
    r.ModeChoisi = GetModeActuel();
    r.CodePINRenseigne = CodePINRenseigne();
    r.DelegationAuthentification = FCreation.Contexte == CSC_DelegationAuthentification;
    r.ContextesBaseClient = GetContextesBaseClient();
    r.ConsultationTemporaire = EstConsultationTemporaire();
    r.LoginModifiable = EstLoginModifiable();
    r.TailleMinMotDePasse = politique.TailleMinMotDePasse;
    r.OptionsGenerationMotDePasse = politique.OptionsGenerationMotDePasse;
    GetNomEtLogin(r.Nom, r.Login);
    return r;
}

void TGestionSecurisationCompteServeur::AffecterMotDePassePersonnalise(ICallbackStatutOperation* ACallback,
                                                                       const TypeMotDePasseOffusque& AMotDePasse) {
    const TypePolitiqueSecurite politique = Politique();
    std::string nom;
    TypeLoginOffusque login;
    GetNomEtLogin(nom, login);
    std::string clair, loginClair;
    ValeurEnClairNonVide(AMotDePasse, clair);
    ValeurEnClairNonVide(login, loginClair);
    const bool conforme = TUtilitaireMotDePasse::VerifContrainte(
        politique.TailleMinMotDePasse, politique.OptionsGenerationMotDePasse, clair, loginClair, nom);
    plateforme::EffacerMemoire(clair.data(), clair.size());
    if (!conforme)
        throw Exception(SMotDePasseNonConforme);
    FCreation.Modification->AffecterMotDePassePersonnalise(ACallback, AMotDePasse);
    EnvoyerNotice(Formater(STitreOperationsCompte, {FCreation.LibelleCompte}),
                  EnTete(SCorpsOperationsCompte) + "\r\n  " + SLignePersonnalisationMotDePasse, true);
}

void TGestionSecurisationCompteServeur::ModifierLogin(ICallbackStatutOperation* ACallback, const TypeLoginOffusque& ALogin) {
    ControlerNouveauLogin(ALogin);
    FCreation.Modification->ModifierLogin(ACallback, ALogin);
    EnvoyerNotice(Formater(STitreOperationsCompte, {FCreation.LibelleCompte}),
                  EnTete(SCorpsOperationsCompte) + "\r\n  " + SLigneModificationLogin, true);
}

std::vector<uint8_t> TGestionSecurisationCompteServeur::NouveauDefi() {
    const std::optional<TGuid> guid = TGuid::TryParse(TQVFactoryGUID::CreateGUID());
    std::vector<uint8_t> defi(16);
    if (guid)
        guid->VersOctets(defi.data());
    else
        TirerOctetsSurs(defi.data(), defi.size());
    return defi;
}

std::vector<uint8_t> TGestionSecurisationCompteServeur::GetDefiPosteEmploye() {
    if (FDefiPosteEmploye.empty())
        FDefiPosteEmploye = NouveauDefi();
    return FDefiPosteEmploye;
}

void TGestionSecurisationCompteServeur::VerifierSignatureDefiPosteEmploye(const std::vector<uint8_t>& ASignature) {
    // Without a challenge of ours, any signature the staff once made would do.
    if (FDefiPosteEmploye.empty())
        throw CreerExceptionChiffrement(SVerificationSignatureEchouee, CCodeSignatureInvalide,
                                        "VerifierSignatureDefiPosteEmploye");
    TRef<ICertificat> certificat = ChargerCertificatPublicEnRessource(CRessourceCertificatEmploye);
    certificat->VerifierSignature(FDefiPosteEmploye, ASignature, CAlgoSHA256);
}

void TGestionSecurisationCompteServeur::ModificationMotDePassePINSurDemandeSAV(
    bool AChangementMotDePasse, IInterface* ACallbackMotDePasse, bool AChangementCodePIN, IInterface* ACallbackCodePIN,
    bool ASuppressionSources, IInterface* ACallbackSources, ICallbackStatutOperation* ACallbackAttente) {
    FCreation.Modification->ModificationMotDePassePINSurDemandeSAV(AChangementMotDePasse, ACallbackMotDePasse,
                                                                   AChangementCodePIN, ACallbackCodePIN,
                                                                   ASuppressionSources, ACallbackSources, ACallbackAttente);
}

bool TGestionSecurisationCompteServeur::PersonnalisationMotDePasseNecessaire(const TypeEtatMotDePasse& AEtat,
                                                                             TypeRaisonPersonnalisationMotDePasse& ARaison) {
    if (AEtat.Initial) {
        ARaison = RPMDP_MdpInitial;
        return true;
    }
    if (AEtat.PersonnalisationForcee) {
        ARaison = RPMDP_ForcerPersonnalisation;
        return true;
    }
    const TypePolitiqueSecurite politique = Politique();
    if (politique.PolitiqueChangementMotDePassePerime != PCMPP_ForcerChangement || politique.DureeMaximumMotDePasse <= 0)
        return false;
    const TDateTime maintenant = FCreation.Horloge.Maintenant();
    if (maintenant - AEtat.DateModification <= politique.DureeMaximumMotDePasse)
        return false;
    if (AEtat.DatePremierSignalementExpire == CDateAucune) {
        FCreation.Modification->AffecterDatePremierSignalementMDPExpire();
        return false;
    }
    if (maintenant - AEtat.DatePremierSignalementExpire > FCreation.AccesBase->DelaiGraceMotDePasseExpire()) {
        ARaison = RPMDP_Expiration;
        return true;
    }
    return false;
}

void TGestionSecurisationCompteServeur::TerminerSecurisation() noexcept {
    try {
        if (!FSecurisationValidee || FCreation.ArretApplicationEnCours())
            return;
        MemoriserJetonReconnexion();
    } catch (...) {
        // A destructor reports nothing: the device only asks for its second factor again.
    }
}

} // namespace qv
