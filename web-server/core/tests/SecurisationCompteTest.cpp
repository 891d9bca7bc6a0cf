#include "web-server/core/SecurisationCompte.h"
#include "web-server/core/SecurisationCompteBaseZK.h"

#include "CommunProduits/base/Chaines.h"
#include "CommunProduits/base/ParametresFormat.h"
#include "CommunProduits/security/CertificatsRessources.h"
#include "CommunProduits/security/EmpreintesSecrets.h"
#include "CommunProduits/security/tests/PkiEssai.h"
#include "web-server/core/tests/SecurisationCompteEssai.h"

#include <gtest/gtest.h>

#include <map>

namespace qv {
namespace {

using namespace essai_securisation;

const std::string CConseil = "\r\n\r\nSi vous n'êtes pas à l'origine de cette action, nous vous conseillons de modifier "
                             "au plus vite vos identifiants et de prévenir votre administrateur.";
const std::string CEchecDoubleAuth = "Les vérifications de double-authentification ont échoué.";

TypeMotDePasseOffusque M(std::string_view ATexte) {
    return TypeMotDePasseOffusque::Create(ATexte);
}

class TAnalyseurEssai final : public TImplemente<TObjetInterfacable, IAnalyseurFrequenceAppareilInconnu> {
public:
    std::vector<std::string> Cles;
    std::string Reponse = "Trois appareils inconnus en une semaine : vérifiez vos appareils.";
    bool Analyser(const std::string& ACle, const TypeInfosSecurisationCompte&, std::string& AMessage) override {
        Cles.push_back(ACle);
        AMessage = Reponse;
        return !Reponse.empty();
    }
};

class TAbonneEssai final : public TImplemente<TObjetInterfacable, IAbonneVerificationsSecurisationCompte> {
public:
    std::vector<bool> PIN, Reinit;
    void SurVerificationCodePIN(bool A) override { PIN.push_back(A); }
    void SurVerificationCodeReinitialisation(bool A) override { Reinit.push_back(A); }
};

constexpr uint32_t CNumeroCompte = 7;
const char* const CPIN = "4821";
const char* const CEmail = "martin.dupont@exemple.fr";

// One account of the product base, a browser connecting from a device the account does not know,
// and clocks that only the test moves: 14 March 2026 at 09:05.
struct TSecurisation : ::testing::Test {
    TDateTime Maintenant = EncoderDate(2026, 3, 14) + (9 * 60 + 5) / 1440.0;
    int64_t Compteur = 5000000;
    TRef<TAccesBaseEssai> Acces = Creer<TAccesBaseEssai>();
    TRef<TModificationEssai> Modif = Creer<TModificationEssai>();
    TRef<TComptesEssai> Comptes = Creer<TComptesEssai>();
    TRef<TAnalyseurEssai> Analyseur = Creer<TAnalyseurEssai>();
    TypeIdentifiantsSourceConnexion Source;
    TypeContexteAuthSecurisationCompte Contexte = CSC_Vantrel;
    std::string FormatDate;
    bool Arret = false;

    TSecurisation() {
        FormatDate = ParametresFormat().FormatDateCourte;
        ParametresFormat().FormatDateCourte = "dd/mm/yyyy";
        TUtilitaireDate::DefinirSeparateurDate(U'/');
        Source.FGenreSourceConnexion = GSC_Navigateur;
        Source.FIdentifiantSysteme = M("id-nouveau");
        Source.FLibelleSysteme = M("Firefox - Linux");
        Source.FJetonReconnexionDoubleAuth = M("");
        TypeCompteSecuriseZK c;
        c.Nom = "Martin Dupont";
        c.Login = TypeLoginOffusque::Create("mdupont");
        c.EmpreinteMotDePasse = CalculerEmpreinteSecret("Ancien-Mdp-1", 1000);
        c.EmpreinteCodePIN = CalculerEmpreinteSecret(CPIN, 1000);
        c.EtatMotDePasse.DateModification = Maintenant - 10;
        c.Mode = MGDA_SaisieCodePIN;
        c.Sources.push_back(
            {{GSC_Navigateur, M("id-connu"), M("Chrome - Windows"), M("Portable"), Maintenant - 100, Maintenant - 1}, 31});
        Comptes->Comptes[CNumeroCompte] = c;
        Acces->Politique.ModesDoubleAuthentification = {MGDA_SaisieCodePIN};
        Acces->Politique.TailleMinMotDePasse = 10;
        Acces->Politique.AutoriserReInitialisationCodePIN = true;
        Acces->Politique.OptionsGenerationMotDePasse = {OGMDP_AvecAuMoinsUnChiffre, OGMDP_AvecControleIdentifiantDifferent};
    }
    ~TSecurisation() override { ParametresFormat().FormatDateCourte = FormatDate; }

    TypeCompteSecuriseZK& Compte() { return Comptes->Comptes[CNumeroCompte]; }

    TRef<TGestionSecurisationCompteServeurBaseZK> Gestion(uint8_t AOptionReinit = 1, bool ABaseClient = false) {
        TypeCreationGestionSecurisationCompte c;
        c.GenreIndividu = GIAU_Professeur;
        c.LibelleCompte = "Halvane Essai";
        c.AccesBase = Acces;
        c.Contexte = Contexte;
        c.Source = Source;
        c.Options[1] = AOptionReinit;
        c.Analyseur = Analyseur;
        c.Modification = Modif;
        c.Horloge = {[this] { return Maintenant; }, [this] { return Compteur; }};
        c.ArretApplicationEnCours = [this] { return Arret; };
        return Creer<TGestionSecurisationCompteServeurBaseZK>(std::move(c), Comptes, CNumeroCompte, ABaseClient);
    }

    // The browser's answer from the new device, named "Poste du bureau".
    TypeInfosSecurisationCompte Reponse(TypeModeGestionDoubleAuthentification AMode) {
        TypeInfosSecurisationCompte r = TypeInfosSecurisationCompte::Create(M("id-nouveau"));
        r.AffecterValeursSystemes(GSC_Navigateur, M("id-nouveau"), M("Firefox - Linux"));
        r.AffecterLibelleSaisi(M("Poste du bureau"));
        r.FModeChoisi = AMode;
        return r;
    }
    TypeInfosSecurisationCompte ReponsePIN(std::string_view ACode) {
        TypeInfosSecurisationCompte r = Reponse(MGDA_SaisieCodePIN);
        r.AffecterCodePIN(M(ACode), AIHMSC_SaisieCodePIZezSource);
        return r;
    }
};

const std::string CLigneNouvelAppareil = "\r\n  - enregistrement d'un nouvel appareil de type \"Navigateur\" nommé \"Poste du bureau\"";
const std::string CEnTete = "Le 14/03/2026 à 09:05, des opérations ont été effectuées sur votre compte.";

TEST_F(TSecurisation, DialogueCodePINAvecSaisiesErroneesSuspensionPuisAppareilEnregistre) {
    TRef<TGestionSecurisationCompteServeurBaseZK> g = Gestion();
    TRef<TAbonneEssai> abonne = Creer<TAbonneEssai>();
    g->AffecterAbonne(abonne.Get());
    const TypeInfosIHMSecurisationCompte ihm = g->ConstruireInfosIHM(CEmail);
    EXPECT_EQ(ihm.Infos.FActions, TypeActionsIHMSecurisationCompte{AIHMSC_SaisieCodePIZezSource});
    EXPECT_EQ(ihm.Infos.FEmailOcculte, "ma***@exemple.fr");
    EXPECT_TRUE(ihm.Infos.FReInitCodePINPossible);
    EXPECT_FALSE(Gestion(0)->ConstruireInfosIHM(CEmail).Infos.FReInitCodePINPossible);
    EXPECT_EQ(ihm.ModesPossibles, TypeModesGestionDoubleAuthentification{MGDA_SaisieCodePIN});
    EXPECT_EQ(Acces->GenreDemande, GIAU_Professeur);
    const std::string jeton = ihm.Infos.FJetonReconnexionDoubleAuth.ValeurEnClair();
    EXPECT_TRUE(TGuid::TryParse(jeton).has_value()) << jeton;
    EXPECT_TRUE(ihm.DefiPosteEmploye.empty());

    for (int i = 1; i <= 3; ++i) {
        EXPECT_EQ(MessageLeve([&] { g->EnregistrerChoixUtilisateur(nullptr, ReponsePIN("0000")); }), CEchecDoubleAuth);
        EXPECT_EQ(g->EchecsCodePIN(), i);
        EXPECT_EQ(Modif->Notices.size(), i == 3 ? 1u : 0u);
    }
    ASSERT_EQ(Modif->Notices.size(), 1u);
    EXPECT_EQ(Modif->Notices[0].Titre, "Echecs de saisie du code PIN associé à votre compte Halvane Essai");
    EXPECT_EQ(Modif->Notices[0].Message,
              "Le 14/03/2026 à 09:05, le code PIN a été saisi 3 fois consécutives de manière erronée." + CConseil);
    EXPECT_FALSE(Modif->Notices[0].AnalyseSecurite);
    EXPECT_TRUE(Modif->Choix.empty());

    // Suspended for a minute: even the right PIN is refused, and the refusals are not counted.
    Compteur += 59999;
    EXPECT_FALSE(g->VerifierCodePIN(M(CPIN)));
    EXPECT_EQ(MessageLeve([&] { g->EnregistrerChoixUtilisateur(nullptr, ReponsePIN(CPIN)); }), CEchecDoubleAuth);
    EXPECT_EQ(g->EchecsCodePIN(), 3);
    Compteur += 1;
    g->EnregistrerChoixUtilisateur(nullptr, ReponsePIN(CPIN));
    EXPECT_EQ(g->EchecsCodePIN(), 0);
    EXPECT_EQ(abonne->PIN, (std::vector<bool>{false, false, false, false, false, true}));

    ASSERT_EQ(Modif->Choix.size(), 1u);
    EXPECT_TRUE(Modif->Choix[0].ActionAFaire(AIHMSC_SaisieCodePIZezSource));
    EXPECT_FALSE(Modif->Choix[0].ActionAFaire(AIHMSC_ChoixStrategie));
    ASSERT_EQ(Modif->Notices.size(), 3u);
    EXPECT_EQ(Modif->Notices[1].Titre, "Connexion à votre compte Halvane Essai depuis un appareil non enregistré");
    EXPECT_EQ(Modif->Notices[1].Message, CEnTete + CLigneNouvelAppareil + CConseil);
    EXPECT_FALSE(Modif->Notices[1].AnalyseSecurite);
    EXPECT_EQ(Modif->Notices[2].Titre, "Sécurisation de votre compte");
    EXPECT_EQ(Modif->Notices[2].Message, Analyseur->Reponse);
    EXPECT_TRUE(Modif->Notices[2].AnalyseSecurite);
    EXPECT_EQ(Analyseur->Cles, std::vector<std::string>{"Halvane Essai-7"});
}

TEST_F(TSecurisation, SuspensionsQuiDoublentEtValidation) {
    TRef<TGestionSecurisationCompteServeurBaseZK> g = Gestion();
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(g->VerifierCodePIN(M("1111")));
    Compteur += 60000;
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(g->VerifierCodePIN(M("2222")));
    ASSERT_EQ(Modif->Notices.size(), 2u);
    EXPECT_EQ(Modif->Notices[1].Message,
              "Le 14/03/2026 à 09:05, le code PIN a été saisi 6 fois consécutives de manière erronée." + CConseil);
    // The second series suspends for two minutes.
    Compteur += 119999;
    EXPECT_FALSE(g->VerifierCodePIN(M(CPIN)));
    Compteur += 1;
    EXPECT_TRUE(g->VerifierCodePIN(M(CPIN)));

    // Validation clears the counters; later failures send no notice but are still throttled.
    EXPECT_FALSE(g->VerifierCodePIN(M("3333")));
    g->SetSecurisationValidee(true);
    EXPECT_EQ(g->EchecsCodePIN(), 0);
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(g->VerifierCodePIN(M("4444")));
    EXPECT_EQ(Modif->Notices.size(), 2u);
    EXPECT_FALSE(g->VerifierCodePIN(M(CPIN)));
    Compteur += 60000;
    EXPECT_TRUE(g->VerifierCodePIN(M(CPIN)));
}

TEST_F(TSecurisation, CodeDeReinitialisationExpireRefusePuisSuspendu) {
    TRef<TGestionSecurisationCompteServeurBaseZK> g = Gestion();
    TRef<TAbonneEssai> abonne = Creer<TAbonneEssai>();
    g->AffecterAbonne(abonne.Get());
    g->ConstruireInfosIHM(CEmail);
    g->DemanderReinitialisationCodePIN();
    TypeInfosSecurisationCompte reponse = Reponse(MGDA_SaisieCodePIN);
    reponse.AjouterAction(AIHMSC_ReinitCodePIZezSource);
    reponse.AffecterCodeReinitPIN(M("918273"));
    reponse.AffecterCodePIN(M("7777"), AIHMSC_ChoixCodePIZezSource);
    // No reset-code check has succeeded yet.
    EXPECT_EQ(MessageLeve([&] { g->EnregistrerChoixUtilisateur(nullptr, reponse); }), CEchecDoubleAuth);

    // The data server answers that the code expired: three times in a row.
    for (int i = 1; i <= 3; ++i) {
        g->VerifierCodeReinitialisationPIN(M("918273"));
        EXPECT_EQ(Modif->CodeReinit, "918273");
        EXPECT_FALSE(g->GetVerificationCodeReinitialisationTerminee());
        EXPECT_FALSE(g->GetResultatVerificationCodeReinitialisationRecu());
        ASSERT_EQ(Modif->CallbackReinit, static_cast<ICallbackVerifierCodeReinitialisationPIN*>(g.Get()));
        Modif->CallbackReinit->SurVerificationTerminee(false);
        EXPECT_TRUE(g->GetVerificationCodeReinitialisationTerminee());
        EXPECT_TRUE(g->GetResultatVerificationCodeReinitialisationRecu());
        EXPECT_FALSE(g->GetResultatVerificationCodeReinitialisation());
    }
    ASSERT_EQ(Modif->Notices.size(), 1u);
    EXPECT_EQ(Modif->Notices[0].Titre, "Échecs de réinitialisation du code PIN associé à votre compte Halvane Essai");
    EXPECT_EQ(Modif->Notices[0].Message,
              "Le 14/03/2026 à 09:05, le code de réinitialisation du code PIN a été saisi 3 fois consécutives de "
              "manière erronée." +
                  CConseil);

    // Suspended: the check ends at once, refused, without reaching the data server.
    const size_t appels = Modif->Appels.size();
    g->VerifierCodeReinitialisationPIN(M("918273"));
    EXPECT_EQ(Modif->Appels.size(), appels);
    EXPECT_TRUE(g->GetVerificationCodeReinitialisationTerminee());
    EXPECT_FALSE(g->GetResultatVerificationCodeReinitialisation());
    EXPECT_EQ(g->GetMessageErreurVerificationCodeReinitialisation(),
              "Trop de saisies erronées : veuillez réessayer dans quelques minutes.");

    // An error of the data server ends the check with its message.
    Compteur += 60000;
    g->VerifierCodeReinitialisationPIN(M("102938"));
    EXPECT_EQ(g->GetMessageErreurVerificationCodeReinitialisation(), "");
    Modif->CallbackReinit->SurErreur("Serveur de données injoignable");
    EXPECT_TRUE(g->GetVerificationCodeReinitialisationTerminee());
    EXPECT_FALSE(g->GetResultatVerificationCodeReinitialisationRecu());
    EXPECT_EQ(g->GetMessageErreurVerificationCodeReinitialisation(), "Serveur de données injoignable");

    g->VerifierCodeReinitialisationPIN(M("102938"));
    Modif->CallbackReinit->SurVerificationTerminee(true);
    EXPECT_EQ(g->EchecsCodeReinitialisation(), 0);
    EXPECT_EQ(abonne->Reinit, (std::vector<bool>{false, false, false, false, true}));
    g->EnregistrerChoixUtilisateur(nullptr, reponse);
    ASSERT_EQ(Modif->Notices.size(), 3u);
    EXPECT_EQ(Modif->Notices[1].Titre, "Connexion à votre compte Halvane Essai depuis un appareil non enregistré");
    EXPECT_EQ(Modif->Notices[1].Message,
              CEnTete + "\r\n  - réinitialisation de votre code PIN" + CLigneNouvelAppareil + CConseil);
    EXPECT_EQ(std::count(Modif->Appels.begin(), Modif->Appels.end(), "DemanderReinit"), 1);
}

struct TCasOffre {
    const char* Nom;
    TypeModesGestionDoubleAuthentification Modes;
    TypeModeGestionDoubleAuthentification Actuel;
    bool AppareilConnu;
    bool AvecPIN;
    bool InactiveParDefaut;
    TypeActionsIHMSecurisationCompte Actions;
    TypeModeGestionDoubleAuthentification Choisi;
    bool Impose;
    bool Enregistrement;
};

TEST_F(TSecurisation, EtapesOffertesSelonPolitiqueModeEtAppareil) {
    const TypeModesGestionDoubleAuthentification tous{MGDA_Inactive, MGDA_NotificationSeulement, MGDA_SaisieCodePIN};
    const TCasOffre cas[] = {
        {"pin connu du compte", {MGDA_SaisieCodePIN}, MGDA_SaisieCodePIN, false, true, false,
         {AIHMSC_SaisieCodePIZezSource}, MGDA_SaisieCodePIN, false, true},
        {"notification", {MGDA_NotificationSeulement}, MGDA_NotificationSeulement, false, true, false,
         {AIHMSC_SaisieSourcePourNotifSeulement}, MGDA_NotificationSeulement, false, true},
        {"inactive par defaut", tous, MGDA_PasEncoreChoisi, false, true, true, {}, MGDA_Inactive, false, false},
        {"notification seule imposee", {MGDA_NotificationSeulement}, MGDA_PasEncoreChoisi, false, true, false,
         {AIHMSC_SaisieSourcePourNotifSeulement}, MGDA_NotificationSeulement, true, true},
        {"inactive seule imposee", {MGDA_Inactive}, MGDA_NotificationSeulement, false, true, false, {}, MGDA_Inactive,
         true, false},
        {"pin seul sans pin", {MGDA_SaisieCodePIN}, MGDA_PasEncoreChoisi, false, false, false, {AIHMSC_ChoixStrategie},
         MGDA_SaisieCodePIN, false, true},
        {"pin seul avec pin", {MGDA_SaisieCodePIN}, MGDA_Inactive, false, true, false, {AIHMSC_SaisieCodePIZezSource},
         MGDA_SaisieCodePIN, false, true},
        {"plusieurs modes", {MGDA_Inactive, MGDA_SaisieCodePIN}, MGDA_NotificationSeulement, false, true, false,
         {AIHMSC_ChoixStrategie}, MGDA_PasEncoreChoisi, false, true},
        {"connu pin seul", {MGDA_SaisieCodePIN}, MGDA_NotificationSeulement, true, true, false, {AIHMSC_ChoixStrategie},
         MGDA_PasEncoreChoisi, true, true},
        {"connu notification seule", {MGDA_NotificationSeulement}, MGDA_SaisieCodePIN, true, true, false, {},
         MGDA_NotificationSeulement, true, true},
        {"connu plusieurs", {MGDA_Inactive, MGDA_NotificationSeulement}, MGDA_SaisieCodePIN, true, true, false,
         {AIHMSC_ChoixStrategie}, MGDA_PasEncoreChoisi, true, true},
        {"connu permis", {MGDA_SaisieCodePIN}, MGDA_SaisieCodePIN, true, true, false, {}, MGDA_SaisieCodePIN, false, true},
    };
    for (const TCasOffre& c : cas) {
        SCOPED_TRACE(c.Nom);
        Acces->Politique.ModesDoubleAuthentification = c.Modes;
        Acces->InactiveParDefaut = c.InactiveParDefaut;
        Compte().Mode = c.Actuel;
        Compte().EmpreinteCodePIN = c.AvecPIN ? CalculerEmpreinteSecret(CPIN, 1000) : std::vector<uint8_t>{};
        Source.FIdentifiantSysteme = M(c.AppareilConnu ? "id-connu" : "id-nouveau");
        Modif->Sources.clear();
        const TypeInfosIHMSecurisationCompte ihm = Gestion()->ConstruireInfosIHM(CEmail);
        EXPECT_EQ(ihm.Infos.FActions, c.Actions);
        EXPECT_EQ(ihm.Infos.FModeChoisi, c.Choisi);
        EXPECT_EQ(ihm.Infos.FChangementStrategieImpose, c.Impose);
        EXPECT_EQ(ihm.Infos.FAvecEnregistrementSource, c.Enregistrement);
        EXPECT_EQ(ihm.ModesPossibles, c.Modes);
        // A known device has its last connection dated; an imposed change carries its name over.
        EXPECT_EQ(Modif->Sources, c.AppareilConnu ? std::vector<uint32_t>{31} : std::vector<uint32_t>{});
        std::string libelle;
        ValeurEnClairNonVide(ihm.Infos.FLibelleSaisi, libelle);
        EXPECT_EQ(libelle, c.AppareilConnu && c.Impose ? "Portable" : "");
        const bool jeton = c.Actions.Contient(AIHMSC_SaisieCodePIZezSource) ||
                           c.Actions.Contient(AIHMSC_SaisieSourcePourNotifSeulement);
        std::string texteJeton;
        EXPECT_EQ(ValeurEnClairNonVide(ihm.Infos.FJetonReconnexionDoubleAuth, texteJeton), jeton);
    }
}

TEST_F(TSecurisation, PersonnalisationDuMotDePasseEtExpiration) {
    Compte().EtatMotDePasse.Initial = true;
    TypeInfosIHMSecurisationCompte ihm = Gestion()->ConstruireInfosIHM("");
    EXPECT_TRUE(ihm.Infos.ActionAFaire(AIHMSC_PersonnalisationMotDePasse));
    EXPECT_EQ(ihm.Infos.FRaisonPersoMDP, RPMDP_MdpInitial);
    EXPECT_EQ(ihm.TailleMinMotDePasse, 10);
    EXPECT_EQ(ihm.OptionsMotDePasse, Acces->Politique.OptionsGenerationMotDePasse);
    EXPECT_EQ(ihm.Infos.FNom, "Martin Dupont");
    EXPECT_EQ(ihm.Infos.FLogin.ValeurEnClair(), "mdupont");
    EXPECT_FALSE(ihm.Infos.FReInitCodePINPossible); // no e-mail

    Contexte = CSC_DelegationAuthentification;
    EXPECT_FALSE(Gestion()->ConstruireInfosIHM("").Infos.ActionAFaire(AIHMSC_PersonnalisationMotDePasse));
    Contexte = CSC_Vantrel;

    Compte().EtatMotDePasse = {false, true, Maintenant - 1, CDateAucune};
    ihm = Gestion()->ConstruireInfosIHM("");
    EXPECT_EQ(ihm.Infos.FRaisonPersoMDP, RPMDP_ForcerPersonnalisation);

    // Expiry after 90 days, then 15 days of grace from the first warning.
    Acces->Politique.PolitiqueChangementMotDePassePerime = PCMPP_ForcerChangement;
    Acces->Politique.DureeMaximumMotDePasse = 90;
    Compte().EtatMotDePasse = {false, false, Maintenant - 90, CDateAucune};
    EXPECT_FALSE(Gestion()->ConstruireInfosIHM("").Infos.ActionAFaire(AIHMSC_PersonnalisationMotDePasse));
    EXPECT_TRUE(Modif->Appels.empty());
    Maintenant += 1;
    EXPECT_FALSE(Gestion()->ConstruireInfosIHM("").Infos.ActionAFaire(AIHMSC_PersonnalisationMotDePasse));
    EXPECT_EQ(Modif->Appels, std::vector<std::string>{"PremierSignalement"});
    Compte().EtatMotDePasse.DatePremierSignalementExpire = Maintenant;
    Maintenant += 15;
    EXPECT_FALSE(Gestion()->ConstruireInfosIHM("").Infos.ActionAFaire(AIHMSC_PersonnalisationMotDePasse));
    Maintenant += 0.01;
    ihm = Gestion()->ConstruireInfosIHM("");
    EXPECT_TRUE(ihm.Infos.ActionAFaire(AIHMSC_PersonnalisationMotDePasse));
    EXPECT_EQ(ihm.Infos.FRaisonPersoMDP, RPMDP_Expiration);
    EXPECT_EQ(Modif->Appels.size(), 1u);
    Acces->Politique.PolitiqueChangementMotDePassePerime = PCMPP_Aucune;
    EXPECT_FALSE(Gestion()->ConstruireInfosIHM("").Infos.ActionAFaire(AIHMSC_PersonnalisationMotDePasse));
}

TEST_F(TSecurisation, ReponsesRefusees) {
    struct TCas {
        const char* Nom;
        std::function<void()> Preparer;   // before the offer
        std::function<void()> Changer;    // between the offer and the answer
        std::function<TypeInfosSecurisationCompte()> Repondre;
        std::string Message;
    };
    const auto choixOffert = [&] {
        Acces->Politique.ModesDoubleAuthentification = {MGDA_Inactive, MGDA_NotificationSeulement, MGDA_SaisieCodePIN};
        Compte().Mode = MGDA_PasEncoreChoisi;
    };
    const TCas cas[] = {
        {"appareil devenu connu", [] {},
         [&] { Compte().Sources.push_back({{GSC_Navigateur, M("id-nouveau"), M("x"), M("y"), 0, 0}, 32}); },
         [&] { return ReponsePIN(CPIN); },
         "Erreur inattendue dans la gestion de la sécurisation de compte (100).\r\nVeuillez réessayer."},
        {"mot de passe deja personnalise", [&] { Compte().EtatMotDePasse.Initial = true; },
         [&] { Compte().EtatMotDePasse.Initial = false; }, [&] { return ReponsePIN(CPIN); },
         "Erreur inattendue dans la gestion de la sécurisation de compte (101).\r\nVeuillez réessayer."},
        {"pin choisi sans code", choixOffert, [] {}, [&] { return Reponse(MGDA_SaisieCodePIN); }, CEchecDoubleAuth},
        {"pas encore choisi", choixOffert, [] {}, [&] { return Reponse(MGDA_PasEncoreChoisi); }, CEchecDoubleAuth},
        {"notification sans etape", choixOffert, [] {}, [&] { return Reponse(MGDA_NotificationSeulement); },
         CEchecDoubleAuth},
        {"mode non permis", [] {}, [] {},
         [&] {
             TypeInfosSecurisationCompte r = ReponsePIN(CPIN);
             r.FModeChoisi = MGDA_Inactive;
             return r;
         },
         CEchecDoubleAuth},
        {"pin demande non saisi", [] {}, [] {}, [&] { return Reponse(MGDA_SaisieCodePIN); }, CEchecDoubleAuth},
        {"notification demandee non saisie",
         [&] {
             Acces->Politique.ModesDoubleAuthentification = {MGDA_NotificationSeulement};
             Compte().Mode = MGDA_NotificationSeulement;
         },
         [] {}, [&] { return Reponse(MGDA_NotificationSeulement); }, CEchecDoubleAuth},
        {"identifiant systeme vide", [] {}, [] {},
         [&] {
             TypeInfosSecurisationCompte r = ReponsePIN(CPIN);
             r.FIdentifiantSysteme = M("");
             return r;
         },
         "L'identifiant système doit être renseigné !"},
    };
    const TypeCompteSecuriseZK compte = Compte();
    const TypePolitiqueSecurite politique = Acces->Politique;
    for (const TCas& c : cas) {
        SCOPED_TRACE(c.Nom);
        Compte() = compte;
        Acces->Politique = politique;
        c.Preparer();
        TRef<TGestionSecurisationCompteServeurBaseZK> g = Gestion();
        g->ConstruireInfosIHM(CEmail);
        c.Changer();
        EXPECT_EQ(MessageLeve([&] { g->EnregistrerChoixUtilisateur(nullptr, c.Repondre()); }), c.Message);
        EXPECT_TRUE(Modif->Choix.empty());
        EXPECT_TRUE(Modif->Notices.empty());
    }
}

TEST_F(TSecurisation, NoticesDUnChangementDeStrategie) {
    struct TCas {
        const char* Nom;
        TypeModesGestionDoubleAuthentification Modes;
        TypeModeGestionDoubleAuthentification Actuel;
        bool InactiveParDefaut;
        TypeModeGestionDoubleAuthentification Reponse;
        bool MotDePasse;
        std::string Message;
    };
    const TypeModesGestionDoubleAuthentification tous{MGDA_Inactive, MGDA_NotificationSeulement, MGDA_SaisieCodePIN};
    const std::string l4 = "\r\n  - sécurisation par envoi d'une notification lors de toute connexion depuis un appareil "
                           "non enregistré";
    const std::string impose = "Le 14/03/2026 à 09:05, suite à une modification de la politique de sécurité de "
                               "l'établissement par votre administrateur, la politique de sécurité de votre compte a "
                               "été modifiée.";
    const TCas cas[] = {
        {"notification choisie", tous, MGDA_PasEncoreChoisi, false, MGDA_NotificationSeulement, false,
         CEnTete + l4 + CLigneNouvelAppareil + CConseil},
        {"pin choisi avec mot de passe", tous, MGDA_PasEncoreChoisi, false, MGDA_SaisieCodePIN, true,
         CEnTete + "\r\n  - personnalisation de votre mot de passe\r\n  - sécurisation par la saisie d'un code PIN lors "
                   "de toute connexion depuis un appareil non enregistré" +
             CLigneNouvelAppareil + CConseil},
        {"inactive par defaut", tous, MGDA_PasEncoreChoisi, true, MGDA_Inactive, false,
         CEnTete + "\r\n  - choix par défaut de ne pas sécuriser toute connexion depuis un appareil non enregistré. "
                   "Vous pouvez modifier ces préférences depuis la sécurisation de votre compte." +
             CConseil},
        {"inactive choisie", tous, MGDA_NotificationSeulement, true, MGDA_Inactive, false,
         CEnTete + "\r\n  - choix de ne pas sécuriser toute connexion depuis un appareil \"non reconnu\"" + CConseil},
        {"notification seule imposee", {MGDA_NotificationSeulement}, MGDA_PasEncoreChoisi, false,
         MGDA_NotificationSeulement, false, impose + l4},
        {"inactive seule imposee", {MGDA_Inactive}, MGDA_SaisieCodePIN, false, MGDA_Inactive, false, impose},
    };
    for (const TCas& c : cas) {
        SCOPED_TRACE(c.Nom);
        Acces->Politique.ModesDoubleAuthentification = c.Modes;
        Acces->InactiveParDefaut = c.InactiveParDefaut;
        Compte().Mode = c.Actuel;
        Compte().EtatMotDePasse.Initial = c.MotDePasse;
        Modif->Notices.clear();
        Modif->Choix.clear();
        TRef<TGestionSecurisationCompteServeurBaseZK> g = Gestion();
        const TypeInfosIHMSecurisationCompte ihm = g->ConstruireInfosIHM(CEmail);
        TypeInfosSecurisationCompte r = Reponse(c.Reponse);
        r.FActions = ihm.Infos.FActions;
        r.FChangementStrategieImpose = ihm.Infos.FChangementStrategieImpose;
        r.FAvecEnregistrementSource = ihm.Infos.FAvecEnregistrementSource;
        if (c.Reponse == MGDA_NotificationSeulement)
            r.AjouterAction(AIHMSC_SaisieSourcePourNotifSeulement);
        if (c.Reponse == MGDA_SaisieCodePIN)
            r.AffecterCodePIN(M("7531"), AIHMSC_ChoixCodePIZezSource);
        if (c.MotDePasse)
            r.FMotDePassePersonnalise = M("Nouveau-Mdp-2");
        g->EnregistrerChoixUtilisateur(nullptr, r);
        ASSERT_EQ(Modif->Notices.size(), 1u);
        EXPECT_EQ(Modif->Notices[0].Titre, "Opérations sur votre compte Halvane Essai");
        EXPECT_EQ(Modif->Notices[0].Message, c.Message);
        // An account without a mode records the strategy choice in any case.
        ASSERT_EQ(Modif->Choix.size(), 1u);
        EXPECT_EQ(Modif->Choix[0].ActionAFaire(AIHMSC_ChoixStrategie),
                  c.Actuel == MGDA_PasEncoreChoisi || ihm.Infos.ActionAFaire(AIHMSC_ChoixStrategie));
        // Only a connection from an unregistered device under the same mode asks the analyser.
        EXPECT_TRUE(Analyseur->Cles.empty());
    }
}

TEST_F(TSecurisation, NotificationDUnAppareilNonEnregistre) {
    Acces->Politique.ModesDoubleAuthentification = {MGDA_NotificationSeulement};
    Compte().Mode = MGDA_NotificationSeulement;
    Analyseur->Reponse.clear();
    TRef<TGestionSecurisationCompteServeurBaseZK> g = Gestion();
    ASSERT_EQ(g->ConstruireInfosIHM(CEmail).Infos.FActions,
              TypeActionsIHMSecurisationCompte{AIHMSC_SaisieSourcePourNotifSeulement});
    TypeInfosSecurisationCompte r = Reponse(MGDA_NotificationSeulement);
    r.AjouterAction(AIHMSC_SaisieSourcePourNotifSeulement);
    r.FAvecEnregistrementSource = false;
    g->EnregistrerChoixUtilisateur(nullptr, r);
    // The analyser had nothing to say: one notice only.
    ASSERT_EQ(Modif->Notices.size(), 1u);
    EXPECT_EQ(Modif->Notices[0].Titre, "Connexion à votre compte Halvane Essai depuis un appareil non enregistré");
    EXPECT_EQ(Modif->Notices[0].Message,
              CEnTete + "\r\n  - l'appareil de type \"Navigateur\" (Firefox - Linux) n'a pas été enregistré" + CConseil);
    EXPECT_EQ(Analyseur->Cles.size(), 1u);
}

TEST_F(TSecurisation, ReponseSansEtapeNEnvoiePasDeNotice) {
    Source.FIdentifiantSysteme = M("id-connu");
    TRef<TGestionSecurisationCompteServeurBaseZK> g = Gestion();
    ASSERT_FALSE(g->ConstruireInfosIHM(CEmail).Infos.AuMoinsUneActionEstNecessaire());
    TypeInfosSecurisationCompte r = Reponse(MGDA_SaisieCodePIN);
    r.FIdentifiantSysteme = M("id-connu");
    g->EnregistrerChoixUtilisateur(nullptr, r);
    EXPECT_EQ(Modif->Choix.size(), 1u);
    EXPECT_TRUE(Modif->Notices.empty());
}

TEST_F(TSecurisation, AffectationDuModeEtDuCodePIN) {
    TRef<TGestionSecurisationCompteServeurBaseZK> g = Gestion();
    EXPECT_EQ(MessageLeve([&] { g->AffecterModeDoubleAuthentification(nullptr, MGDA_SaisieCodePIN); }),
              "il convient d'appeler AffecterCodePIN");
    // Before the securing is validated the policy still decides.
    EXPECT_EQ(MessageLeve([&] { g->AffecterModeDoubleAuthentification(nullptr, MGDA_Inactive); }), CEchecDoubleAuth);

    Acces->Politique.ModesDoubleAuthentification = {MGDA_Inactive, MGDA_NotificationSeulement, MGDA_SaisieCodePIN};
    g->SetSecurisationValidee(true);
    g->AffecterModeDoubleAuthentification(nullptr, MGDA_Inactive);
    g->AffecterModeDoubleAuthentification(nullptr, MGDA_NotificationSeulement);
    g->AffecterCodePIN(nullptr, M("1357"));
    Compte().Mode = MGDA_NotificationSeulement;
    g->AffecterCodePIN(nullptr, M("2468"));
    ASSERT_EQ(Modif->Notices.size(), 4u);
    const std::string lignes[] = {
        "- choix de ne pas sécuriser toute connexion depuis un appareil \"non reconnu\"",
        "- sécurisation par envoi d'une notification lors de toute connexion depuis un appareil non enregistré",
        "- modification de votre code PIN",
        "- sécurisation par la saisie d'un code PIN lors de toute connexion depuis un appareil non enregistré"};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(Modif->Notices[i].Titre, "Opérations sur votre compte Halvane Essai");
        EXPECT_EQ(Modif->Notices[i].Message, CEnTete + "\r\n  " + lignes[i] + CConseil);
    }
    ASSERT_EQ(Modif->Choix.size(), 4u);
    EXPECT_EQ(Modif->Choix[0].FModeChoisi, MGDA_Inactive);
    EXPECT_FALSE(Modif->Choix[0].FAvecEnregistrementSource);
    EXPECT_EQ(Modif->Choix[2].FCodePIN.ValeurEnClair(), "1357");
    EXPECT_TRUE(Modif->Choix[2].ActionAFaire(AIHMSC_ChoixCodePIZezSource));
    EXPECT_EQ(Modif->Choix[2].FModeChoisi, MGDA_SaisieCodePIN);
    // A code of three characters is no code: nothing to record but the notice's header.
    g->AffecterCodePIN(nullptr, M("123"));
    ASSERT_EQ(Modif->Choix.size(), 5u);
    EXPECT_TRUE(Modif->Choix[4].FActions.EstVide());
    EXPECT_EQ(Modif->Notices.back().Message, CEnTete + CConseil);
}

TEST_F(TSecurisation, MotDePassePersonnaliseEtLogin) {
    TRef<TGestionSecurisationCompteServeurBaseZK> g = Gestion();
    Compte().Nom = "Dupont 19 Martin";
    for (const char* refuse : {"court1", "sanschiffreaucun", "dupont 19 martin"}) {
        SCOPED_TRACE(refuse);
        EXPECT_EQ(MessageLeve([&] { g->AffecterMotDePassePersonnalise(nullptr, M(refuse)); }),
                  "Ce mot de passe ne satisfait pas les contraintes de sécurité");
    }
    Compte().Login = TypeLoginOffusque::Create("mdupont1234");
    EXPECT_EQ(MessageLeve([&] { g->AffecterMotDePassePersonnalise(nullptr, M("MDUPONT1234")); }),
              "Ce mot de passe ne satisfait pas les contraintes de sécurité");
    EXPECT_TRUE(Modif->Appels.empty());
    g->AffecterMotDePassePersonnalise(nullptr, M("longue phrase 2026"));
    EXPECT_EQ(Modif->Appels, std::vector<std::string>{"MotDePasse longue phrase 2026"});
    ASSERT_EQ(Modif->Notices.size(), 1u);
    EXPECT_EQ(Modif->Notices[0].Message, CEnTete + "\r\n  - personnalisation de votre mot de passe" + CConseil);

    TypeCompteSecuriseZK autre;
    autre.Login = TypeLoginOffusque::Create("jmartin");
    Comptes->Comptes[8] = autre;
    EXPECT_EQ(MessageLeve([&] { g->ModifierLogin(nullptr, TypeLoginOffusque::Create("JMartin")); }),
              "Cet identifiant est déjà attribué !");
    g->ModifierLogin(nullptr, TypeLoginOffusque::Create("martin.d"));
    EXPECT_EQ(Modif->Appels.back(), "Login martin.d");
    ASSERT_EQ(Modif->Notices.size(), 2u);
    EXPECT_EQ(Modif->Notices[1].Message, CEnTete + "\r\n  - modification de votre login" + CConseil);

    EXPECT_TRUE(g->VerifierMotDePasse(M("Ancien-Mdp-1")));
    EXPECT_FALSE(g->VerifierMotDePassePersonnalise(M("ancien-mdp-1")));
    std::string message;
    EXPECT_FALSE(g->VerifierMotDePasseActuel(M("faux"), message));
    EXPECT_EQ(message, "Le mot de passe actuel est incorrect.");
    EXPECT_TRUE(g->VerifierMotDePasseActuel(M("Ancien-Mdp-1"), message));
    EXPECT_EQ(message, "");
}

TEST_F(TSecurisation, PreferencesEtAppareilsConnus) {
    Acces->Politique.ModesDoubleAuthentification = {MGDA_Inactive, MGDA_SaisieCodePIN};
    TRef<TGestionSecurisationCompteServeurBaseZK> g = Gestion();
    const TypeInfosSaisiePreferencesSecurisationCompte p = g->GetInfosSaisiePreferences();
    EXPECT_EQ(p.ModesPossibles, Acces->Politique.ModesDoubleAuthentification);
    EXPECT_EQ(p.ModeChoisi, MGDA_SaisieCodePIN);
    EXPECT_TRUE(p.CodePINRenseigne);
    EXPECT_FALSE(p.DelegationAuthentification);
    EXPECT_TRUE(p.LoginModifiable);
    EXPECT_EQ(p.Nom, "Martin Dupont");
    EXPECT_EQ(p.TailleMinMotDePasse, 10);
    ASSERT_EQ(p.SourcesConnexionsConnues.size(), 1u);
    EXPECT_EQ(p.SourcesConnexionsConnues[0].LibelleSaisi.ValeurEnClair(), "Portable");

    EXPECT_TRUE(g->LibelleSourceDejaConnu(M("id-nouveau"), M("Portable")));
    EXPECT_FALSE(g->LibelleSourceDejaConnu(M("id-connu"), M("Portable")));
    EXPECT_FALSE(g->LibelleSourceDejaConnu(M("id-nouveau"), M("portable")));

    g->RenommerSourceConnexionConnue(nullptr, GSC_Navigateur, M("id-connu"), M("Tablette"));
    g->SupprimerSourceConnexionConnue(nullptr, GSC_Navigateur, M("id-connu"));
    EXPECT_EQ(Modif->Appels, (std::vector<std::string>{"Renommer 2 id-connu Tablette", "SupprimerSource 31"}));
    EXPECT_EQ(MessageLeve([&] { g->SupprimerSourceConnexionConnue(nullptr, GSC_ApplicationMobile, M("id-connu")); }),
              "Source de connexion inconnue");
    EXPECT_EQ(MessageLeve([&] { g->RenommerSourceConnexionConnue(nullptr, GSC_Navigateur, M("id-autre"), M("x")); }),
              "Source de connexion inconnue");

    g->ModificationMotDePassePINSurDemandeSAV(true, nullptr, false, nullptr, true, nullptr, nullptr);
    EXPECT_EQ(Modif->Appels.back(), "SAV 101");
    EXPECT_FALSE(g->EstEnModeDemo());

    Comptes->Comptes.erase(CNumeroCompte);
    EXPECT_EQ(MessageLeve([&] { g->GetInfosSaisiePreferences(); }), "Ce compte n'existe plus.");
    EXPECT_EQ(MessageLeve([&] { Gestion(); }), "Ce compte n'existe plus.");
}

TEST_F(TSecurisation, AncienIdentifiantReconnu) {
    Source.FAnciensIdentifiantsSysteme = {M("id-perime"), M("id-connu")};
    TRef<TGestionSecurisationCompteServeurBaseZK> g = Gestion();
    EXPECT_FALSE(g->ConstruireInfosIHM(CEmail).Infos.AuMoinsUneActionEstNecessaire());
    EXPECT_EQ(Modif->Sources, std::vector<uint32_t>{31});
}

TEST_F(TSecurisation, JetonDeReconnexionMemoriseUneFois) {
    std::string jeton;
    {
        TRef<TGestionSecurisationCompteServeurBaseZK> g = Gestion();
        jeton = g->ConstruireInfosIHM(CEmail).Infos.FJetonReconnexionDoubleAuth.ValeurEnClair();
        g->EnregistrerChoixUtilisateur(nullptr, ReponsePIN(CPIN));
        g->SetSecurisationValidee(true);
    }
    ASSERT_EQ(Comptes->Jetons[CNumeroCompte].size(), 1u);
    // Only the digest is kept.
    EXPECT_EQ(Comptes->Jetons[CNumeroCompte][0], EmpreinteJetonReconnexion(M(jeton)));

    // The device comes back with its token: no PIN, and a new token replaces the used one.
    Source.FJetonReconnexionDoubleAuth = M(jeton);
    std::string nouveau;
    {
        TRef<TGestionSecurisationCompteServeurBaseZK> g = Gestion();
        const TypeInfosIHMSecurisationCompte ihm = g->ConstruireInfosIHM(CEmail);
        EXPECT_FALSE(ihm.Infos.AuMoinsUneActionEstNecessaire());
        EXPECT_EQ(ihm.Infos.FModeChoisi, MGDA_SaisieCodePIN);
        nouveau = ihm.Infos.FJetonReconnexionDoubleAuth.ValeurEnClair();
        EXPECT_NE(nouveau, jeton);
        EXPECT_TRUE(Comptes->Jetons[CNumeroCompte].empty());
        // Not validated: nothing remembered.
    }
    EXPECT_TRUE(Comptes->Jetons[CNumeroCompte].empty());
    TRef<TGestionSecurisationCompteServeurBaseZK> g = Gestion();
    EXPECT_EQ(g->ConstruireInfosIHM(CEmail).Infos.FActions, TypeActionsIHMSecurisationCompte{AIHMSC_SaisieCodePIZezSource});
    g->SetSecurisationValidee(true);
    g->EffacerJetonReconnexionDoubleAuth();
    g = nullptr;
    EXPECT_TRUE(Comptes->Jetons[CNumeroCompte].empty());
    // Nor while the application stops.
    g = Gestion();
    g->ConstruireInfosIHM(CEmail);
    g->SetSecurisationValidee(true);
    Arret = true;
    g = nullptr;
    EXPECT_TRUE(Comptes->Jetons[CNumeroCompte].empty());
}

TEST_F(TSecurisation, DefiDuPosteEmploye) {
    const auto& pki = essai::Pki();
    DefinirRessourcesCertificats(TPaquetRessources::DepuisOctets(TPaquetRessources::Empaqueter({
        {CGenreRcData, "CER_CERTIFICATPUBEMPLOYE", 0, pki.SignatureSeule->Der()},
    })));
    ViderCacheCertificatsEnRessource();
    TRef<ICertificat> employe = CreerCertificat(pki.SignatureSeule);
    TRef<ICertificat> autre = CreerCertificat(pki.ClientSeul);

    // A support-token login without a device identifier gets a challenge with its steps.
    Contexte = CSC_ConnexionViaToken;
    Source.FIdentifiantSysteme = M("");
    TRef<TGestionSecurisationCompteServeurBaseZK> g = Gestion(1, true);
    const auto refusee = [&](const std::vector<uint8_t>& ASignature) {
        const std::string m = MessageLeve<EExceptionChiffrement>([&] { g->VerifierSignatureDefiPosteEmploye(ASignature); });
        return m.rfind("La vérification de la signature a échoué (", 0) == 0 && m.find("0x80090006") != std::string::npos;
    };
    // No challenge issued yet: nothing is accepted, not even the staff's signature of no bytes.
    EXPECT_TRUE(refusee(employe->Signer(std::vector<uint8_t>{}, CAlgoSHA256)));
    const TypeInfosIHMSecurisationCompte ihm = g->ConstruireInfosIHM(CEmail);
    EXPECT_EQ(ihm.ContextesBaseClient, (TypesContexteBaseClient{CBC_BaseClient, CBC_AuthentificationParTokenSAV}));
    ASSERT_EQ(ihm.DefiPosteEmploye.size(), 16u);
    EXPECT_EQ(g->GetDefiPosteEmploye(), ihm.DefiPosteEmploye);

    g->VerifierSignatureDefiPosteEmploye(employe->Signer(ihm.DefiPosteEmploye, CAlgoSHA256));
    EXPECT_FALSE(g->GetSecurisationValidee());
    const std::vector<uint8_t> ancien = ihm.DefiPosteEmploye;
    const std::vector<uint8_t> nouveau = g->ConstruireInfosIHM(CEmail).DefiPosteEmploye;
    EXPECT_NE(nouveau, ancien);
    std::vector<uint8_t> abimee = employe->Signer(nouveau, CAlgoSHA256);
    abimee[10] ^= 1;
    for (const std::vector<uint8_t>& signature :
         {employe->Signer(ancien, CAlgoSHA256), autre->Signer(nouveau, CAlgoSHA256), abimee, std::vector<uint8_t>{}})
        EXPECT_TRUE(refusee(signature));
    g->VerifierSignatureDefiPosteEmploye(employe->Signer(nouveau, CAlgoSHA256));

    // A known device has no step to show: no challenge, no client contexts.
    Source.FIdentifiantSysteme = M("id-connu");
    const TypeInfosIHMSecurisationCompte sansEtape = Gestion(1, true)->ConstruireInfosIHM(CEmail);
    EXPECT_FALSE(sansEtape.Infos.AuMoinsUneActionEstNecessaire());
    EXPECT_TRUE(sansEtape.DefiPosteEmploye.empty());
    EXPECT_TRUE(sansEtape.ContextesBaseClient.EstVide());
    DefinirRessourcesCertificats({});
    ViderCacheCertificatsEnRessource();
}

TEST(InfosSecurisationCompte, CodesCourrielEtGenres) {
    TypeInfosSecurisationCompte i = TypeInfosSecurisationCompte::Create(M("id"));
    EXPECT_TRUE(i.FAvecEnregistrementSource);
    EXPECT_EQ(i.FCodePIN.ValeurEnClair(), "");
    i.AffecterCodePIN(M("123"), AIHMSC_SaisieCodePIZezSource);
    EXPECT_FALSE(i.AuMoinsUneActionEstNecessaire());
    EXPECT_EQ(i.FCodePIN.ValeurEnClair(), "");
    i.AffecterCodePIN(M("1234"), AIHMSC_SaisieCodePIZezSource);
    EXPECT_TRUE(i.ActionAFaire(AIHMSC_SaisieCodePIZezSource));
    EXPECT_EQ(i.FCodePIN.ValeurEnClair(), "1234");
    i.AffecterCodeReinitPIN(M("12"));
    EXPECT_EQ(i.FCodeReinitPIN.ValeurEnClair(), "");
    i.AjouterAction(static_cast<TypeActionIHMSecurisationCompte>(8));
    EXPECT_FALSE(i.ActionAFaire(static_cast<TypeActionIHMSecurisationCompte>(8)));
    i.AffecterLibelleSaisi(M(""));
    EXPECT_EQ(i.FLibelleSaisi.ValeurEnClair(), "");

    const std::pair<const char*, const char*> courriels[] = {
        {"a@b.fr", "a***@b.fr"}, {"élodie@b.fr", "él***@b.fr"}, {"sans-arobase", ""}, {"jo@x@y", "jo***@x@y"}};
    for (const auto& [adresse, occulte] : courriels) {
        i.AffecterEmail(adresse);
        EXPECT_EQ(i.FEmailOcculte, occulte) << adresse;
    }
    EXPECT_EQ(LibelleGenreSourceConnexion(GSC_ClientLourd), "Logiciel Client");
    EXPECT_EQ(LibelleGenreSourceConnexion(GSC_ApplicationMobile), "Application mobile");
    EXPECT_EQ(LibelleGenreSourceConnexion(GSC_Navigateur), "Navigateur");
    EXPECT_EQ(LibelleGenreSourceConnexion(static_cast<TypeGenreSourceConnexion>(3)), "");
}

} // namespace
} // namespace qv
