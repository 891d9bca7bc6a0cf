// The account-protection commands of the browser: what each page accepts, the checks before a
// change, the wait for the data server's confirmation and the answer built after it.
#include "web-server/sessions/ContratServiceSecurisationCompte.h"

#include "CommunProduits/security/EmpreintesSecrets.h"
#include "web-server/core/tests/SecurisationCompteEssai.h"
#include "web-server/sessions/SecurisationCompteSessionHttp.h"
#include "web-server/sessions/UtilitaireHttpSecurisationCompte.h"
#include "web-server/sessions/UtilitairesWeb.h"
#include "web-server/sessions/JSONUtilitaire.h"
#include "web-server/sessions/tests/BouclageSessionsEssai.h"

#include <gtest/gtest.h>

using namespace qv;
using namespace qv::essai;
using namespace qv::essai_securisation;
using namespace qv::plateforme;

namespace {

constexpr uint32_t CCompte = 7;

class ContratSecurisationCompte : public SessionSeuleEssai<TSessionEssai, 9> {
protected:
    void SetUp() override {
        SessionSeuleEssai::SetUp();
        Requete.Entete(HttpEnteteUserAgent,
                       "Mozilla/5.0 (X11; Linux x86_64; rv:120.0) Gecko/20100101 Firefox/120.0");
        Echange = Requete.Creer();
        Session->ObjetsParClasse().EnregistrerObjet(new TSecuriteSessionHttp(*Session, *Echange, "", {}), true);
        TypeCompteSecuriseZK c;
        c.Nom = "Martin Dupont";
        c.Login = TypeLoginOffusque::Create("mdupont");
        c.EmpreinteMotDePasse = CalculerEmpreinteSecret("Ancien-Mdp-1", 1000);
        c.EmpreinteCodePIN = CalculerEmpreinteSecret("4821", 1000);
        c.EtatMotDePasse.DateModification = 46000;
        c.Mode = MGDA_SaisieCodePIN;
        Comptes->Comptes[CCompte] = c;
        Acces->Politique.ModesDoubleAuthentification = {MGDA_Inactive, MGDA_SaisieCodePIN};
        Acces->Grace = 100000;
    }
    void TearDown() override {
        Echange = nullptr;
        SessionSeuleEssai::TearDown();
    }
    void EnregistrerGestion() {
        TypeCreationGestionSecurisationCompte c;
        c.GenreIndividu = GIAU_Professeur;
        c.LibelleCompte = "Halvane";
        c.AccesBase = Acces;
        c.Source.FGenreSourceConnexion = GSC_Navigateur;
        c.Source.FIdentifiantSysteme = TypeMotDePasseOffusque::Create("id-nouveau");
        c.Modification = Modif;
        Gestion = Creer<TGestionSecurisationCompteServeurBaseZK>(std::move(c), Comptes, CCompte, false);
        Session->Extensions().Ajouter<IGestionSecurisationCompteServeur>(
            TRef<IGestionSecurisationCompteServeur>(Gestion.Get()));
    }
    std::string Chiffre(const std::string& ATexte) { return Session->Securite()->ChiffrerAES(ATexte); }
    // The request's data: "action" and the members given as JSON text.
    std::unique_ptr<TParametresHttpRequeteCP> Requete_(int64_t AAction, const std::string& AMembres = "") {
        Enveloppe = TParametresAppelFonction::Lire(
            R"({"session":9,"no":"","id":"SecurisationCompte","dataSec":{"data":{"action":)" + std::to_string(AAction) +
                (AMembres.empty() ? "" : "," + AMembres) + "}}}",
            32);
        return std::make_unique<TParametresHttpRequeteCP>(Session, Enveloppe.get(), Horloge.Compteur);
    }
    std::string Traiter(bool APreferences, TParametresHttpRequeteCP& AParametres, bool ADroitMDP = true,
                        bool ADroitLogin = true) {
        Contrat = Creer<TContratServiceGestionSecurisationCompte>(APreferences);
        try {
            Contrat->TraiterCommande(*Echange, AParametres, ADroitMDP, ADroitLogin, Controleur);
        } catch (const std::exception& e) {
            return e.what();
        }
        return "";
    }
    static std::string Reponse(TParametresHttpRequeteCP& AParametres) { return TexteJson(AParametres.JSONReponse()); }
    static std::string Signature(TParametresHttpRequeteCP& AParametres) {
        return TexteJson(AParametres.JSONSignatureReponse());
    }

    TRequeteEssai Requete;
    TPtrEchangeConnexion Echange;
    std::unique_ptr<TParametresAppelFonction> Enveloppe;
    TRef<TAccesBaseEssai> Acces = Creer<TAccesBaseEssai>();
    TRef<TModificationEssai> Modif = Creer<TModificationEssai>();
    TRef<TComptesEssai> Comptes = Creer<TComptesEssai>();
    TRef<TGestionSecurisationCompteServeurBaseZK> Gestion;
    TRef<TContratServiceGestionSecurisationCompte> Contrat;
    TControleurMotDePasseHttp Controleur = [](TParametresHttpRequeteCP& AParametres, bool, TypeMotDePasseOffusque& ANouveau) {
        const std::string mdp = TexteMembre(*AParametres.JSONParametres(), "nouveauMDP");
        ANouveau = TypeMotDePasseOffusque::Create(mdp);
        return mdp.size() >= 8;
    };
};

TEST_F(ContratSecurisationCompte, CommandsRefusedOutsideTheirPage) {
    auto p = Requete_(0);
    EXPECT_EQ(Traiter(false, *p), "Pas de gestion de sécurisation de compte");
    EnregistrerGestion();
    for (const char* action : {"12", "-1", "\"x\""}) {
        Enveloppe = TParametresAppelFonction::Lire(
            std::string(R"({"session":9,"no":"","id":"S","dataSec":{"data":{"action":)") + action + "}}}", 32);
        TParametresHttpRequeteCP r(Session, Enveloppe.get(), 0);
        EXPECT_EQ(Traiter(true, r), "Action non définie") << action;
    }
    auto login = Requete_(csch_ModifierLogin);
    EXPECT_EQ(Traiter(false, *login), "csch_ModifierLogin non géré dans cette requête");
    auto dialogue = Requete_(csch_EnregistrerChoixUtilisateur);
    EXPECT_EQ(Traiter(true, *dialogue), "csch_EnregistrerChoixUtilisateur non géré dans cette requête");
    auto mdp = Requete_(csch_AffecterMotDePassePersonnalise, R"("nouveauMDP":"Nouveau-mdp")");
    EXPECT_EQ(Traiter(true, *mdp, false), "csch_AffecterMotDePassePersonnalise sans DroitSaisieMDP");
    EXPECT_EQ(Echange->GetTraitementEnCours(), nullptr);
}

TEST_F(ContratSecurisationCompte, PINCheckCountsForTheBlacklist) {
    EnregistrerGestion();
    auto bon = Requete_(csch_VerifierPIN, R"("codePin":")" + Chiffre("4821") + "\"");
    EXPECT_EQ(Traiter(false, *bon), "");
    EXPECT_EQ(Reponse(*bon), R"({"result":true})");
    EXPECT_EQ(Enveloppe->EvenementAcces, E_A_VerificationCodePinAccepte);
    auto mauvais = Requete_(csch_VerifierPIN, R"("codePin":")" + Chiffre("1111") + "\"");
    EXPECT_EQ(Traiter(true, *mauvais), "");
    EXPECT_EQ(Reponse(*mauvais), R"({"result":false})");
    EXPECT_EQ(Enveloppe->EvenementAcces, E_A_VerificationCodePinEchec);
}

TEST_F(ContratSecurisationCompte, PINLengthAndOldPINOnThePreferences) {
    EnregistrerGestion();
    auto court = Requete_(csch_AffecterCodePIN, R"("codePin":")" + Chiffre("123") + "\"");
    EXPECT_EQ(Traiter(true, *court), "Longueur de code PIN invalide");
    // The account's strategy is the PIN: the old one is asked first.
    auto sansAncien = Requete_(csch_AffecterCodePIN, R"("codePin":")" + Chiffre("12345") + "\"");
    EXPECT_EQ(Traiter(true, *sansAncien), "Ancien code PIN non verifié");
    auto mode = Requete_(csch_AffecterModeDoubleAuthentification, R"("mode":1)");
    EXPECT_EQ(Traiter(true, *mode), "Ancien code PIN non verifié");
    auto horsEnum = Requete_(csch_AffecterModeDoubleAuthentification, R"("mode":4)");
    EXPECT_EQ(Traiter(true, *horsEnum), "mode non trouvé");
    EXPECT_TRUE(Modif->Choix.empty());

    auto accepte = Requete_(csch_AffecterCodePIN, R"("codePin":")" + Chiffre("12345") + R"(","ancienCodePin":")" +
                                                      Chiffre("4821") + "\"");
    EXPECT_EQ(Traiter(true, *accepte), "");
    ASSERT_EQ(Modif->Choix.size(), 1u);
    EXPECT_EQ(ValeurEnClairOuVide(Modif->Choix[0].FCodePIN), "12345");
    // The exchange waits for the confirmation; the journal names the command.
    ASSERT_NE(Echange->GetTraitementEnCours(), nullptr);
    EXPECT_TRUE(Echange->GetTraitementEnCours()->EstEnAttente());
    EXPECT_TRUE(Saisie->Contient(R"({"message":"TContratServiceGestionSecurisationCompte","action":"csch_AffecterCodePIN","session":9})"));
    Modif->Callback->SignalerSucces();
    EXPECT_FALSE(Echange->GetTraitementEnCours()->EstEnAttente());
    EXPECT_TRUE(Contrat->FinaliserCommande(*Echange, *accepte));
    EXPECT_TRUE(Saisie->Contient(R"("message":"  -> TContratServiceGestionSecurisationCompte","action":"csch_AffecterCodePIN")"));

    // Another strategy asks no old PIN; a fixed-length session refuses five characters.
    Comptes->Comptes[CCompte].Mode = MGDA_Inactive;
    Echange = Requete.Creer();
    auto libre = Requete_(csch_AffecterModeDoubleAuthentification, R"("mode":1)");
    EXPECT_EQ(Traiter(true, *libre), "");
    InfosSecurisationCompteSession(*Session).CodePINFixe = true;
    auto fixe = Requete_(csch_AffecterCodePIN, R"("codePin":")" + Chiffre("12345") + "\"");
    EXPECT_EQ(Traiter(true, *fixe), "Longueur de code PIN invalide");
}

TEST_F(ContratSecurisationCompte, RenamingWithoutNameChangesNothing) {
    EnregistrerGestion();
    const std::string id = Chiffre(TypeMotDePasseOffusque::Create("id-connu").EnHexa());
    auto sansGenre = Requete_(csch_RenommerSourceConnexionConnue, R"("identifiantSysteme":")" + id + R"(","libelleSaisi":"x")");
    EXPECT_EQ(Traiter(true, *sansGenre), "identifiantSysteme ou genreSource non trouvé");
    auto vide = Requete_(csch_RenommerSourceConnexionConnue,
                         R"("identifiantSysteme":")" + id + R"(","genreSource":2,"libelleSaisi":"")");
    EXPECT_EQ(Traiter(true, *vide), "");
    EXPECT_EQ(Reponse(*vide), "{}");
    EXPECT_EQ(Echange->GetTraitementEnCours(), nullptr);
    // The manager's refusal is shown to the user.
    auto inconnu = Requete_(csch_SupprimerSourceConnexionConnue, R"("identifiantSysteme":")" + id + R"(","genreSource":2)");
    EXPECT_EQ(MessageLeve<EExceptionRequeteHttpAvecMessage>(
                  [&] { Contrat->TraiterCommande(*Echange, *inconnu, true, true, Controleur); }),
              "Source de connexion inconnue");
}

TEST_F(ContratSecurisationCompte, DemonstrationSessionChangesNothing) {
    EnregistrerGestion();
    InfosSecurisationCompteSession(*Session).ModeDemo = true;
    auto p = Requete_(csch_AffecterModeDoubleAuthentification, R"("mode":1,"ancienCodePin":")" + Chiffre("4821") + "\"");
    EXPECT_EQ(Traiter(true, *p), "");
    EXPECT_EQ(Signature(*p),
              R"({"Erreur":true,"MessageErreur":"Dans cette version de démonstration, aucune saisie n'est prise en compte."})");
    EXPECT_TRUE(Modif->Choix.empty());
    // A users base out of reach refuses as well.
    InfosSecurisationCompteSession(*Session).ModeDemo = false;
    InfosSecurisationCompteSession(*Session).AvecProxyUTI = true;
    auto proxy = Requete_(csch_AffecterModeDoubleAuthentification, R"("mode":1,"ancienCodePin":")" + Chiffre("4821") + "\"");
    EXPECT_EQ(Traiter(true, *proxy), "Proxy UTI non accessible, la saisie est refusée");
}

TEST_F(ContratSecurisationCompte, DialogueValidatedWhenTheBaseConfirms) {
    EnregistrerGestion();
    // Unknown device, strategy PIN: the PIN is asked.
    auto mauvais = Requete_(csch_EnregistrerChoixUtilisateur, R"("codePin":")" + Chiffre("1111") + "\"");
    EXPECT_EQ(Traiter(false, *mauvais), "Echec de l'authentification, veuillez réessayer. (Erreur \"4\")");
    auto sansNom = Requete_(csch_EnregistrerChoixUtilisateur,
                            R"("codePin":")" + Chiffre("4821") + R"(","avecIdentification":true)");
    EXPECT_EQ(Traiter(false, *sansNom), "Libelle Saisie non trouvé");

    // The device must be named before the dialogue can register it.
    EXPECT_EQ(Traiter(false, *Requete_(csch_EnregistrerChoixUtilisateur, R"("codePin":")" + Chiffre("4821") + "\"")),
              "L'identifiant système doit être renseigné !");
    // A command refused after its wait was set up leaves the exchange free.
    EXPECT_EQ(Echange->GetTraitementEnCours(), nullptr);
    InfosSecurisationCompteSession(*Session).IdentifiantAppareil = TypeMotDePasseOffusque::Create("id-nouveau|Linux_base|Firefox");
    InfosSecurisationCompteSession(*Session).DescriptionAppareil = TypeMotDePasseOffusque::Create("Firefox - Linux_base - 192.0.2.7");
    auto p = Requete_(csch_EnregistrerChoixUtilisateur,
                      R"("codePin":")" + Chiffre("4821") +
                          R"(","avecIdentification":true,"strIdentification":"  Poste du bureau avec un nom bien trop long pour tenir  ")");
    EXPECT_EQ(Traiter(false, *p), "");
    ASSERT_EQ(Modif->Choix.size(), 1u);
    const TypeInfosSecurisationCompte& choix = Modif->Choix[0];
    EXPECT_TRUE(choix.FAvecEnregistrementSource);
    EXPECT_EQ(ValeurEnClairOuVide(choix.FLibelleSaisi), "Poste du bureau avec un nom bi");
    EXPECT_EQ(ValeurEnClairOuVide(choix.FLibelleSysteme), "Firefox - Linux_base - 192.0.2.7");
    EXPECT_EQ(choix.FGenreSourceConnexion, GSC_Navigateur);
    EXPECT_EQ(ValeurEnClairOuVide(choix.FIdentifiantSysteme), "id-nouveau|Linux_base|Firefox");
    EXPECT_EQ(TexteJson(p->JSONParametresZEZ()), R"({"validation_doubleauth":true})");
    EXPECT_FALSE(Gestion->GetSecurisationValidee());
    // Not confirmed in time: the dialogue stays open.
    EXPECT_FALSE(Contrat->FinaliserCommande(*Echange, *p));
    EXPECT_EQ(Signature(*p), R"({"Erreur":true,"MessageErreur":"La validation a échoué"})");
    EXPECT_TRUE(Saisie->Contient(R"("message":"  -> [ECHEC TContratServiceGestionSecurisationCompte] Expiration saisie","action":"csch_EnregistrerChoixUtilisateur","error":true,"expiration":true,"session":9)"));
    EXPECT_FALSE(Gestion->GetSecurisationValidee());
    // Refused by the data server: an error without message, the reason in "ErreursSaisie".
    Modif->Callback->SignalerEchec("base verrouillée");
    auto p2 = Requete_(csch_EnregistrerChoixUtilisateur);
    EXPECT_FALSE(Contrat->FinaliserCommande(*Echange, *p2));
    EXPECT_EQ(Signature(*p2), R"({"Erreur":true})");
    EXPECT_TRUE(Erreurs->Contient(R"("messageException":"base verrouillée")"));
    // Confirmed: the login may open its space.
    Echange = Requete.Creer();
    auto p3 = Requete_(csch_EnregistrerChoixUtilisateur, R"("codePin":")" + Chiffre("4821") + R"(","avecIdentification":false)");
    EXPECT_EQ(Traiter(false, *p3), "");
    EXPECT_FALSE(Modif->Choix.back().FAvecEnregistrementSource);
    Modif->Callback->SignalerSucces();
    EXPECT_TRUE(Contrat->FinaliserCommande(*Echange, *p3));
    EXPECT_TRUE(Gestion->GetSecurisationValidee());
}

TEST_F(ContratSecurisationCompte, NothingPendingIsRefused) {
    Comptes->Comptes[CCompte].Sources.push_back(
        {{GSC_Navigateur, TypeMotDePasseOffusque::Create("id-nouveau"), {}, TypeMotDePasseOffusque::Create("Bureau"), 0, 0}, 3});
    EnregistrerGestion();
    auto p = Requete_(csch_EnregistrerChoixUtilisateur);
    EXPECT_EQ(Traiter(false, *p), "Echec de l'authentification, veuillez réessayer. (Erreur \"1\")");
    Session->SetEtatModeExclusif(emeh_ModeExclusif);
    EXPECT_EQ(Traiter(false, *p),
              "Echec de l'authentification.\r\nVous avez été mis en mode consultation pendant l'authentification, "
              "veuillez réessayer");
}

TEST_F(ContratSecurisationCompte, ResetCodeCheckWaitsForTheBase) {
    EnregistrerGestion();
    auto demande = Requete_(csch_DemandeReinitialisationPIN);
    EXPECT_EQ(Traiter(false, *demande), "");
    EXPECT_EQ(Reponse(*demande), R"({"ok":true})");
    auto p = Requete_(csch_VerifierCodeReinitialisationPIN, R"("codePin":")" + Chiffre("ABCD2345") + "\"");
    EXPECT_EQ(Traiter(false, *p), "");
    EXPECT_EQ(Modif->CodeReinit, "ABCD2345");
    ASSERT_NE(Echange->GetTraitementEnCours(), nullptr);
    EXPECT_TRUE(Echange->GetTraitementEnCours()->EstEnAttente());
    Modif->CallbackReinit->SurVerificationTerminee(true);
    EXPECT_FALSE(Echange->GetTraitementEnCours()->EstEnAttente());
    EXPECT_TRUE(Contrat->FinaliserCommande(*Echange, *p));
    EXPECT_EQ(Reponse(*p), R"({"result":true})");
    EXPECT_EQ(Enveloppe->EvenementAcces, E_A_VerificationCodePinAccepte);
    // An exchange without any call-back cannot be finished.
    Echange = Requete.Creer();
    EXPECT_EQ(MessageLeve([&] { Contrat->FinaliserCommande(*Echange, *p); }), "LAbonneFinTraitSrv/Callback manquant");
}

// ---- The HTTP utilities of account protection ----

TEST_F(ContratSecurisationCompte, BrowserNamedByItsIdentifierSystemAndBrowser) {
    // No identifier, or one that does not read: a new one, sent back.
    for (const char* membres : {"", R"("identifiantNav":"zz")", R"("identifiantNav":"0011")"}) {
        SCOPED_TRACE(membres);
        auto p = Requete_(0, membres);
        TUtilitaireHttpSecurisationCompteCP::TraiterIdentifiantSysteme(*Echange, *p);
        const std::string nouveau = TexteMembre(p->JSONReponse(), "identifiantNav");
        ASSERT_FALSE(nouveau.empty());
        EXPECT_EQ(ValeurEnClairOuVide(IdentifiantAppareilSession(*Session)),
                  ValeurEnClairOuVide(TypeMotDePasseOffusque::Create(nouveau + "|Linux_base|Firefox")));
    }
    // A valid identifier is kept and not sent back.
    const std::string garde = TypeMotDePasseOffusque::Create("{1B4E28BA-2FA1-11D2-883F-0016D3CCA427}").EnHexa();
    auto p = Requete_(0, R"("identifiantNav":")" + garde + "\"");
    TUtilitaireHttpSecurisationCompteCP::TraiterIdentifiantSysteme(*Echange, *p);
    EXPECT_EQ(TexteJson(p->JSONReponse()), "{}");
    EXPECT_EQ(ValeurEnClairOuVide(IdentifiantAppareilSession(*Session)), garde + "|Linux_base|Firefox");
    EXPECT_EQ(ValeurEnClairOuVide(InfosSecurisationCompteSession(*Session).DescriptionAppareil),
              "Firefox - Linux_base - 192.0.2.7");
}

TEST_F(ContratSecurisationCompte, AuthenticationContexts) {
    EXPECT_EQ(TUtilitaireHttpSecurisationCompteCP::GetContexteAuthSecurisationCompte(*Session), CSC_Vantrel);
    InfosSecurisationCompteSession(*Session).ModeDemo = true;
    EXPECT_EQ(TUtilitaireHttpSecurisationCompteCP::GetContexteAuthSecurisationCompte(*Session), CSC_DemoHttp);
}

TEST_F(ContratSecurisationCompte, LoginAnswerAnnouncesThePendingSteps) {
    TRef<TAccesBaseEssai> acces = Acces;
    Extensions.Ajouter<IAccesBaseSecurisationCompte>(TRef<IAccesBaseSecurisationCompte>(acces.Get()));
    Comptes->Comptes[CCompte].EtatMotDePasse.Initial = true;
    Acces->Politique.AutoriserReInitialisationCodePIN = true;
    Acces->Politique.TailleMinMotDePasse = 12;
    Acces->Politique.OptionsGenerationMotDePasse = {OGMDP_AvecAuMoinsUnChiffre, OGMDP_AvecControleIdentifiantDifferent};
    EnregistrerGestion();
    auto p = Requete_(0);
    TUtilitaireHttpSecurisationCompteCP::ConstruireSecurisationAuthentification(*p, MGDA_Inactive, "martin.dupont@exemple.fr");
    EXPECT_EQ(TexteJson(p->JSONReponse()),
              R"({"modeSecurisationParDefaut":1,"actionsDoubleAuth":{"_T":26,"V":"[0,3]"},"modesPossibles":{"_T":26,"V":"[1,3]"},)"
              R"("reglesSaisieMDP":{"min":12,"max":32,"regles":{"_T":26,"V":"[1,4]"}},)"
              R"("messageForcerModificationMdp":"Lors d'une première connexion, vous devez impérativement personnaliser votre mot de passe"})");
    EXPECT_FALSE(Gestion->GetSecurisationValidee());
    // With the reset allowed by the site the masked address comes too.
    Modif = Creer<TModificationEssai>();
    TypeCreationGestionSecurisationCompte c;
    c.GenreIndividu = GIAU_Professeur;
    c.AccesBase = Acces;
    c.Source.FGenreSourceConnexion = GSC_Navigateur;
    c.Source.FIdentifiantSysteme = TypeMotDePasseOffusque::Create("id-nouveau");
    c.Options[1] = 1;
    c.Modification = Modif;
    Session->Extensions().SupprimerExtension(IGestionSecurisationCompteServeur::IID);
    Gestion = Creer<TGestionSecurisationCompteServeurBaseZK>(std::move(c), Comptes, CCompte, false);
    Session->Extensions().Ajouter<IGestionSecurisationCompteServeur>(TRef<IGestionSecurisationCompteServeur>(Gestion.Get()));
    auto q = Requete_(0);
    TUtilitaireHttpSecurisationCompteCP::ConstruireSecurisationAuthentification(*q, MGDA_Inactive, "martin.dupont@exemple.fr");
    EXPECT_NE(TexteJson(q->JSONReponse()).find(R"("avecReinitPIN":true,"emailOcculte":"ma***@exemple.fr")"), std::string::npos)
        << TexteJson(q->JSONReponse());
    // A login on a client base is valid at once, announcing only the default strategy.
    Session->Extensions().SupprimerExtension(IGestionSecurisationCompteServeur::IID);
    TypeCreationGestionSecurisationCompte cb;
    cb.GenreIndividu = GIAU_Professeur;
    cb.AccesBase = Acces;
    cb.Source.FIdentifiantSysteme = TypeMotDePasseOffusque::Create("id-nouveau");
    cb.Modification = Modif;
    Gestion = Creer<TGestionSecurisationCompteServeurBaseZK>(std::move(cb), Comptes, CCompte, true);
    Session->Extensions().Ajouter<IGestionSecurisationCompteServeur>(TRef<IGestionSecurisationCompteServeur>(Gestion.Get()));
    auto r = Requete_(0);
    TUtilitaireHttpSecurisationCompteCP::ConstruireSecurisationAuthentification(*r, MGDA_SaisieCodePIN, "");
    EXPECT_EQ(TexteJson(r->JSONReponse()), R"({"modeSecurisationParDefaut":3})");
    EXPECT_TRUE(Gestion->GetSecurisationValidee());
    Extensions.SupprimerExtension(IAccesBaseSecurisationCompte::IID);
}

TEST_F(ContratSecurisationCompte, PreferencesListTheDevicesForTheContract) {
    Comptes->Comptes[CCompte].Sources.push_back({{GSC_Navigateur, TypeMotDePasseOffusque::Create("id-connu"),
                                                  TypeMotDePasseOffusque::Create("Chrome - Windows"),
                                                  TypeMotDePasseOffusque::Create("Portable"), 46000, EncoderDate(2026, 12, 1)},
                                                 31});
    EnregistrerGestion();
    auto p = Requete_(0);
    TUtilitaireHttpSecurisationCompteCP::ConstruirePreferencesSecurisation(*p);
    const TObjetJson* securisation = ObjetMembre(p->JSONReponse(), "securisation");
    ASSERT_NE(securisation, nullptr) << TexteJson(p->JSONReponse());
    EXPECT_EQ(securisation->Trouver("nonEditable"), nullptr);
    EXPECT_EQ(TexteJson(*securisation->Trouver("modesPossibles")), R"({"_T":26,"V":"[1,3]"})");
    TTableauJson* liste = nullptr;
    ASSERT_TRUE(TJSONUtilitaire::GetListeElements(const_cast<TObjetJson*>(securisation), "listeSourcesConnexions", liste));
    ASSERT_TRUE(liste && liste->Nombre() == 1);
    const TObjetJson& appareil = static_cast<const TObjetJson&>(liste->Element(0));
    EXPECT_EQ(TexteMembre(appareil, "L"), "Portable");
    EXPECT_EQ(TexteMembre(appareil, "libelleSysteme"), "Chrome - Windows");
    // The identifier goes back as it came: the contract renames the device with it.
    const std::string identifiant = TexteMembre(appareil, "identifiantSysteme");
    auto renommer = Requete_(csch_RenommerSourceConnexionConnue,
                             R"("identifiantSysteme":")" + identifiant + R"(","genreSource":2,"libelleSaisi":"Salon")");
    EXPECT_EQ(Traiter(true, *renommer), "");
    EXPECT_EQ(Modif->Appels, (std::vector<std::string>{"Renommer 2 id-connu Salon"}));
    // A temporary consultation shows the list without changes; a policy without strategies, nothing.
    Comptes->Comptes[CCompte].ConsultationTemporaire = true;
    auto q = Requete_(0);
    TUtilitaireHttpSecurisationCompteCP::ConstruirePreferencesSecurisation(*q);
    EXPECT_NE(TexteJson(q->JSONReponse()).find(R"("securisation":{"nonEditable":true)"), std::string::npos);
    Acces->Politique.ModesDoubleAuthentification = {};
    auto r = Requete_(0);
    TUtilitaireHttpSecurisationCompteCP::ConstruirePreferencesSecurisation(*r);
    EXPECT_EQ(TexteJson(r->JSONReponse()), "{}");
}

TEST_F(ContratSecurisationCompte, ApplicationTokenEncipheredUnderThePasswordFingerprint) {
    TObjetJson donnees;
    donnees.Ajouter("demandeConnexionAuto", std::make_unique<TBooleenJson>(true));
    Session->DecoderParametresConnexion(donnees, "", "", "");
    TypeSecretAuthentification secret;
    secret.SurNouvelUtilisateurAvecMotDePasse(TypeLoginOffusque::Create("mdupont"), TypeMotDePasseOffusque::Create("Mdp-1"));
    auto p = Requete_(0);
    std::string uuid, mobile, automatique;
    TUtilitaireHttpDiversCP::CreationJetonAppli(*p, secret, uuid, mobile, automatique);
    EXPECT_EQ(automatique, "jeton-auto");
    EXPECT_TRUE(mobile.empty());
    const std::string chiffre = TexteMembre(p->JSONReponse(), "jetonConnexionAuto");
    ASSERT_FALSE(chiffre.empty());
    EXPECT_EQ(TCryptageHttp::DecrypterDonnees(chiffre, ValeurEnClairOuVide(secret.GetEmpreinteMotDePasse()),
                                              Parametres.VecteurDonneesConnexion, false, TCryptageHttp::AvecAES, false),
              "jeton-auto");
    EXPECT_EQ(TCryptageHttp::DecrypterDonnees(chiffre, std::string(64, 'A'), Parametres.VecteurDonneesConnexion, false,
                                              TCryptageHttp::AvecAES, false)
                  .find("jeton-auto"),
              std::string::npos);
}

} // namespace
