#include "users/SecurisationCompteBaseUTI.h"

#include "BaseUtilisateursEssai.h"
#include "platform/clienthttp/tests/PuitsSmtpEssai.h"
#include "users/ServiceSecurisationCompteBU.h"

#include <openssl/evp.h>

#include <gtest/gtest.h>

#include <regex>

using namespace qv;
using namespace essai_uti;

namespace {

constexpr TDateTime CMaintenant = 46000.5;

template <class F> std::string MessageLeve(F&& AAppel) {
    try {
        AAppel();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "rien";
}

class TVerificationEssai : public TImplemente<TObjetInterfacable, ICallbackVerifierCodeReinitialisationPIN> {
public:
    std::vector<bool> Resultats;
    void SurErreur(const std::string&) override {}
    void SurVerificationTerminee(bool AResultat) override { Resultats.push_back(AResultat); }
};

class SecurisationCompteBaseUTI : public ::testing::Test {
protected:
    TDateTime Maintenant = CMaintenant;
    TRef<TGestionBaseUtilisateurs> Gestion;
    TBaseXiUTI* Base = nullptr;
    TRef<TInterlocuteurEssai> Pair = Creer<TInterlocuteurEssai>();
    TRef<TServiceSecurisationCompteBU> Service;
    std::vector<std::array<std::string, 3>> Courriels;
    uint32_t Ana = 0;
    uint32_t Bob = 0;

    void SetUp() override {
        TypeCreationGestionBaseUtilisateurs c;
        c.InformationApplication = InformationApplication();
        c.Instanciateur = Creer<TInstanciateurEssai>();
        Gestion = Creer<TGestionBaseUtilisateurs>(std::move(c));
        Gestion->CreerBases();
        Base = Gestion->GetBaseUtilisateurs();
        TSetupBaseXi::SetInterlocuteur(*Base, Pair.Get(), nullptr);
        TypePolitiqueSecurite p;
        p.ModesDoubleAuthentification = {MGDA_Inactive, MGDA_NotificationSeulement, MGDA_SaisieCodePIN};
        p.AutoriserReInitialisationCodePIN = true;
        Base->PolitiquesSecurite()->AffecterPolitique(GIAU_Administratif, p);
        Ana = CreerUtilisateur(*Base, "Ana", "ana", "secret-1", "ana.durand@exemple.fr");
        Bob = CreerUtilisateur(*Base, "Bob", "bob", "secret-2");
        TServiceSecurisationCompteBU::TypeCreation s;
        s.Base = Base;
        s.IdentUtilisateur = Ana;
        s.NomProduit = "Halvane";
        s.EnvoiCourriel = [this](const std::string& d, const std::string& o, const std::string& b) {
            Courriels.push_back({d, o, b});
        };
        s.Maintenant = [this] { return Maintenant; };
        Service = Creer<TServiceSecurisationCompteBU>(std::move(s));
        Pair->Liste.Recenser(IServiceSecurisationCompteBU::IID, static_cast<IServiceSecurisationCompteBU*>(Service.Get()));
    }

    TRef<TGestionSecurisationCompteServeurBaseUTI> Manager(uint32_t AUtilisateur, std::string AIdentifiant,
                                                           std::vector<std::string> AAnciens = {}) {
        TypeCreationGestionSecurisationCompteBaseUTI c;
        c.GestionBase = Gestion;
        c.Source.FGenreSourceConnexion = GSC_Navigateur;
        c.Source.FIdentifiantSysteme = TypeMotDePasseOffusque::Create(AIdentifiant);
        for (const std::string& a : AAnciens)
            c.Source.FAnciensIdentifiantsSysteme.push_back(TypeMotDePasseOffusque::Create(a));
        c.IdentUtilisateur = AUtilisateur;
        c.Modification = Creer<TModificationSecurisationCompteServeurBaseUTIAsync>(Gestion);
        c.ReinitialisationCodePINPossible = true;
        return Creer<TGestionSecurisationCompteServeurBaseUTI>(std::move(c));
    }
    void ChoisirPIN(const std::string& APIN) {
        TypeUtilisateur u;
        Base->Utilisateurs()->LireUtilisateur(Ana, u);
        IFournisseurChiffreurs& f = *Base->GetFournisseurChiffreurs();
        u.GestionDoubleAuthentification.AffecterCodePIN(f, TypeChaineChiffreeSensible::Create(APIN, f), false);
        Base->Utilisateurs()->Modifier(Base->Utilisateurs()->ChercherNumeroParIdent(Ana), &u);
    }
    TypeSourceConnexionConnue Source(uint32_t AIdent) {
        TypeSourceConnexionConnue s;
        Base->SourcesConnexionConnues()->LireSource(Base->SourcesConnexionConnues()->ChercherNumeroParIdent(AIdent), s);
        return s;
    }
    std::string Clair(const TypeChaineChiffree& A) { return A.EnClair(*Base->GetFournisseurChiffreurs()); }
    std::string CodeDuCourriel() {
        std::smatch m;
        const std::string& corps = Courriels.back()[2];
        return std::regex_search(corps, m, std::regex(" : ([A-Z0-9]{8})")) ? m[1].str() : std::string();
    }
};

TEST_F(SecurisationCompteBaseUTI, UnknownAccountOrPolicyIsRefused) {
    EXPECT_EQ(MessageLeve([&] { Manager(999, "nav"); }), SCompteIntrouvable);
    EXPECT_EQ(MessageLeve([&] { Base->PolitiquesSecurite()->GetPolitiqueDeGenreIndividu(GIAU_Eleve); }),
              "Aucune politique de sécurité pour ce genre d'individu (4)");
}

TEST_F(SecurisationCompteBaseUTI, DeviceKnownByAFormerIdentifierGivesItsNameAndDate) {
    ChoisirPIN("2468");
    const uint32_t source = CreerSource(*Base, Ana, GSC_Navigateur, "ancien-id", "Firefox - Linux", "Bureau");
    CreerSource(*Base, Bob, GSC_Navigateur, "nouvel-id", "Firefox - Linux", "Chez Bob");
    // Unknown everywhere: the PIN is asked.
    TypeInfosIHMSecurisationCompte inconnu = Manager(Ana, "autre-id")->ConstruireInfosIHM("ana.durand@exemple.fr");
    EXPECT_TRUE(inconnu.Infos.ActionAFaire(AIHMSC_SaisieCodePIZezSource));
    EXPECT_EQ(inconnu.Infos.FEmailOcculte, "an***@exemple.fr");
    EXPECT_EQ(Source(source).DateDerniereConnexion, 40000);
    // Known by its former identifier: no PIN, its last connection recorded through the service; the
    // initial password still has to be personalised.
    TypeInfosIHMSecurisationCompte connu = Manager(Ana, "nouvel-id", {"x", "ancien-id"})->ConstruireInfosIHM("");
    EXPECT_FALSE(connu.Infos.ActionAFaire(AIHMSC_SaisieCodePIZezSource));
    EXPECT_TRUE(connu.Infos.ActionAFaire(AIHMSC_PersonnalisationMotDePasse));
    EXPECT_EQ(connu.Infos.FRaisonPersoMDP, RPMDP_MdpInitial);
    EXPECT_EQ(connu.Infos.FModeChoisi, MGDA_SaisieCodePIN);
    EXPECT_EQ(Source(source).DateDerniereConnexion, CMaintenant);
}

TEST_F(SecurisationCompteBaseUTI, PINCheckedAgainstTheStoredFingerprint) {
    TRef<TGestionSecurisationCompteServeurBaseUTI> g = Manager(Ana, "nav");
    EXPECT_FALSE(g->VerifierCodePIN(TypeMotDePasseOffusque::Create("2468")));
    // Set through the manager, the change goes to the users base by its remote service.
    auto cb = Creer<TCallbackAvecAttente>();
    g->AffecterCodePIN(cb.Get(), TypeMotDePasseOffusque::Create("1357"));
    EXPECT_TRUE(cb->EstUnSucces()) << cb->Erreur();
    EXPECT_TRUE(g->VerifierCodePIN(TypeMotDePasseOffusque::Create("1357")));
    EXPECT_FALSE(g->VerifierCodePIN(TypeMotDePasseOffusque::Create("1358")));
    EXPECT_TRUE(g->GetInfosSaisiePreferences().CodePINRenseigne);
}

TEST_F(SecurisationCompteBaseUTI, DevicesRenamedAndDeletedOnlyByTheirKind) {
    const uint32_t source = CreerSource(*Base, Ana, GSC_Navigateur, "nav-1", "Firefox - Linux", "Bureau");
    CreerSource(*Base, Ana, GSC_ApplicationMobile, "mob-1", "Android", "Téléphone");
    CreerSource(*Base, Bob, GSC_Navigateur, "nav-2", "Chrome - Windows", "Chez Bob");
    TRef<TGestionSecurisationCompteServeurBaseUTI> g = Manager(Ana, "nav-1");
    const TypeInfosSaisiePreferencesSecurisationCompte prefs = g->GetInfosSaisiePreferences();
    ASSERT_EQ(prefs.SourcesConnexionsConnues.size(), 2u);
    EXPECT_EQ(ValeurEnClairOuVide(prefs.SourcesConnexionsConnues[0].LibelleSaisi), "Bureau");
    EXPECT_EQ(ValeurEnClairOuVide(prefs.SourcesConnexionsConnues[1].IdentifiantSysteme), "mob-1");
    EXPECT_TRUE(g->LibelleSourceDejaConnu(TypeMotDePasseOffusque::Create("Firefox - Linux"),
                                          TypeMotDePasseOffusque::Create("Bureau")));
    EXPECT_FALSE(g->LibelleSourceDejaConnu(TypeMotDePasseOffusque::Create("Firefox - Linux"),
                                           TypeMotDePasseOffusque::Create("Salon")));

    auto cb = Creer<TCallbackAvecAttente>();
    const auto nav1 = TypeMotDePasseOffusque::Create("nav-1");
    EXPECT_EQ(MessageLeve([&] {
                  g->RenommerSourceConnexionConnue(cb.Get(), GSC_ApplicationMobile, nav1,
                                                   TypeMotDePasseOffusque::Create("Salon"));
              }),
              "Source de connexion inconnue");
    EXPECT_EQ(MessageLeve([&] { g->SupprimerSourceConnexionConnue(cb.Get(), GSC_ClientLourd, nav1); }),
              "Source de connexion inconnue");
    // Another account's device is unknown to this one.
    EXPECT_EQ(MessageLeve([&] {
                  g->SupprimerSourceConnexionConnue(cb.Get(), GSC_Navigateur, TypeMotDePasseOffusque::Create("nav-2"));
              }),
              "Source de connexion inconnue");
    EXPECT_FALSE(cb->EstFait());

    g->RenommerSourceConnexionConnue(cb.Get(), GSC_Navigateur, nav1, TypeMotDePasseOffusque::Create("Salon"));
    EXPECT_TRUE(cb->EstUnSucces()) << cb->Erreur();
    EXPECT_EQ(Clair(Source(source).LibelleSaisi), "Salon");
    auto cb2 = Creer<TCallbackAvecAttente>();
    g->SupprimerSourceConnexionConnue(cb2.Get(), GSC_Navigateur, nav1);
    EXPECT_TRUE(cb2->EstUnSucces()) << cb2->Erreur();
    EXPECT_EQ(Base->SourcesConnexionConnues()->SourcesDeUtilisateur(Ana).size(), 1u);
}

TEST_F(SecurisationCompteBaseUTI, LoginChangesAndReservedAccounts) {
    TRef<TGestionSecurisationCompteServeurBaseUTI> g = Manager(Ana, "nav");
    EXPECT_TRUE(g->GetInfosSaisiePreferences().LoginModifiable);
    auto cb = Creer<TCallbackAvecAttente>();
    EXPECT_EQ(MessageLeve([&] { g->ModifierLogin(cb.Get(), TypeLoginOffusque::Create("BOB")); }),
              "Cet identifiant est déjà attribué !");
    EXPECT_EQ(MessageLeve([&] { g->ModifierLogin(cb.Get(), TypeLoginOffusque::Create("ana")); }),
              "Vous avez spécifié le même identifiant !");
    g->ModifierLogin(cb.Get(), TypeLoginOffusque::Create("ana.durand"));
    EXPECT_TRUE(cb->EstUnSucces()) << cb->Erreur();
    EXPECT_EQ(Base->Utilisateurs()->UtilisateurDeLogin(TypeLoginOffusque::Create("Ana.Durand")), Ana);
    EXPECT_EQ(Base->Utilisateurs()->UtilisateurDeLogin(TypeLoginOffusque::Create("ana")), 0u);
    // The distinguished user and the reserved ones keep their login.
    Base->Utilisateurs()->UtilisateurDistingue = Ana;
    Base->Utilisateurs()->UtilisateursReserves = {Bob};
    EXPECT_FALSE(g->GetInfosSaisiePreferences().LoginModifiable);
    EXPECT_FALSE(Manager(Bob, "nav")->GetInfosSaisiePreferences().LoginModifiable);
    EXPECT_EQ(g->GetClefAnalyseur(), "UTI-" + std::to_string(Ana));
}

TEST_F(SecurisationCompteBaseUTI, ReconnectionTokenRecognisedOnce) {
    TDateTime maintenant = CMaintenant;
    TMemorisationJetonReconnexionAutoDoubleAuth jetons([&] { return maintenant; });
    const auto jeton = TypeMotDePasseOffusque::Create("jeton-1");
    jetons.AjouterJeton("7", jeton);
    jetons.AjouterJeton("7", TypeMotDePasseOffusque::Create("jeton-2"));
    EXPECT_FALSE(jetons.EstUnJetonConnu("8", jeton));
    EXPECT_FALSE(jetons.EstUnJetonConnu("7", TypeMotDePasseOffusque::Create("jeton-3")));
    EXPECT_TRUE(jetons.EstUnJetonConnu("7", jeton));
    EXPECT_FALSE(jetons.EstUnJetonConnu("7", jeton));
    EXPECT_EQ(jetons.Nombre(), 1u);
    // Past its validity a token is purged unused.
    maintenant += TMemorisationJetonReconnexionAutoDoubleAuth::CDureeValiditeJours + 1;
    EXPECT_FALSE(jetons.EstUnJetonConnu("7", TypeMotDePasseOffusque::Create("jeton-2")));
    EXPECT_EQ(jetons.Nombre(), 0u);
}

TEST_F(SecurisationCompteBaseUTI, ResetCodeMailedServesOnceAndWrongEntriesVoidIt) {
    auto verifier = [&](const std::string& ACode) {
        auto v = Creer<TVerificationEssai>();
        Service->VerifierCodeReinitialisationPIN(TypeMotDePasseOffusque::Create(ACode), v.Get());
        return v->Resultats.size() == 1 && v->Resultats[0];
    };
    // Without a pending code nothing passes.
    EXPECT_FALSE(verifier("ABCDEFGH"));
    Manager(Ana, "nav")->DemanderReinitialisationCodePIN();
    ASSERT_EQ(Courriels.size(), 1u);
    EXPECT_EQ(Courriels[0][0], "ana.durand@exemple.fr");
    EXPECT_EQ(Courriels[0][1], "Halvane - réinitialisation de votre code PIN");
    std::string code = CodeDuCourriel();
    ASSERT_EQ(code.size(), 8u);
    // A reset the code did not allow is refused.
    TypeInfosSecurisationCompte reinit = TypeInfosSecurisationCompte::Create(TypeMotDePasseOffusque::Create("nav"));
    reinit.FAvecEnregistrementSource = false;
    reinit.AffecterCodePIN(TypeMotDePasseOffusque::Create("9753"), AIHMSC_ReinitCodePIZezSource);
    auto refuse = Creer<TCallbackAvecAttente>();
    Service->EnregistrerChoixUtilisateur(refuse.Get(), reinit);
    EXPECT_EQ(refuse->Erreur(), SReinitialisationNonAutorisee);
    // Right code, any case: accepted once, then consumed.
    std::string minuscules = code;
    for (char& c : minuscules)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_TRUE(verifier(minuscules));
    EXPECT_FALSE(verifier(code));
    auto accepte = Creer<TCallbackAvecAttente>();
    Service->EnregistrerChoixUtilisateur(accepte.Get(), reinit);
    EXPECT_TRUE(accepte->EstUnSucces()) << accepte->Erreur();
    EXPECT_TRUE(Manager(Ana, "nav")->VerifierCodePIN(TypeMotDePasseOffusque::Create("9753")));
    // One reset per verified code.
    auto encore = Creer<TCallbackAvecAttente>();
    Service->EnregistrerChoixUtilisateur(encore.Get(), reinit);
    EXPECT_TRUE(encore->EstUnEchec());

    // Three wrong entries void the code: the right one no longer passes.
    Service->DemanderReinitialisationCodePIN();
    code = CodeDuCourriel();
    EXPECT_FALSE(verifier("AAAAAAAA"));
    EXPECT_FALSE(verifier("BBBBBBBB"));
    EXPECT_FALSE(verifier("CCCCCCCC"));
    EXPECT_FALSE(verifier(code));
    // Past fifteen minutes the code is refused.
    Service->DemanderReinitialisationCodePIN();
    code = CodeDuCourriel();
    Maintenant += 16.0 / (24 * 60);
    EXPECT_FALSE(verifier(code));
    // An account without an address gets no code.
    TServiceSecurisationCompteBU::TypeCreation s;
    s.Base = Base;
    s.IdentUtilisateur = Bob;
    EXPECT_EQ(MessageLeve([&] { Creer<TServiceSecurisationCompteBU>(s)->DemanderReinitialisationCodePIN(); }),
              SAucuneAdresseCourriel);
}

TEST_F(SecurisationCompteBaseUTI, ResetCodeTravelsByMailToTheAccountHolder) {
    essai_smtp::TPuitsSmtp puits;
    plateforme::TParametresSmtp smtp;
    smtp.Port = puits.Port();
    smtp.Expediteur = "serveur@exemple.fr";
    TServiceSecurisationCompteBU::TypeCreation s;
    s.Base = Base;
    s.IdentUtilisateur = Ana;
    s.NomProduit = "Halvane";
    s.EnvoiCourriel = EnvoiCourrielSmtp(smtp);
    s.Maintenant = [this] { return Maintenant; };
    TRef<TServiceSecurisationCompteBU> service = Creer<TServiceSecurisationCompteBU>(std::move(s));
    service->DemanderReinitialisationCodePIN();
    const auto recus = puits.Recus();
    ASSERT_EQ(recus.size(), 1u);
    EXPECT_EQ(recus[0].Pour, std::vector<std::string>{"<ana.durand@exemple.fr>"});
    // The holder reads the code in the mail's body and types it.
    const std::string& donnees = recus[0].Donnees;
    std::string corps;
    for (char c : donnees.substr(donnees.find("\r\n\r\n") + 4))
        if (c != '\r' && c != '\n')
            corps += c;
    std::string texte(corps.size(), '\0');
    const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(texte.data()),
                                  reinterpret_cast<const unsigned char*>(corps.data()), static_cast<int>(corps.size()));
    ASSERT_GT(n, 0);
    std::smatch m;
    ASSERT_TRUE(std::regex_search(texte, m, std::regex(" : ([A-Z0-9]{8})"))) << texte;
    auto v = Creer<TVerificationEssai>();
    service->VerifierCodeReinitialisationPIN(TypeMotDePasseOffusque::Create(m[1].str()), v.Get());
    EXPECT_EQ(v->Resultats, std::vector<bool>{true});
    // A mail the server refuses is reported, and the code it carried opens nothing.
    puits.RefuserDestinataires = true;
    EXPECT_THROW(service->DemanderReinitialisationCodePIN(), Exception);
    auto w = Creer<TVerificationEssai>();
    service->VerifierCodeReinitialisationPIN(TypeMotDePasseOffusque::Create(m[1].str()), w.Get());
    EXPECT_EQ(w->Resultats, std::vector<bool>{false});
}

TEST_F(SecurisationCompteBaseUTI, RegisteredChoicesReachTheBase) {
    TRef<TGestionSecurisationCompteServeurBaseUTI> g = Manager(Ana, "nav-9");
    TypeInfosSecurisationCompte infos = TypeInfosSecurisationCompte::Create(TypeMotDePasseOffusque::Create("nav-9"));
    infos.AffecterValeursSystemes(GSC_Navigateur, TypeMotDePasseOffusque::Create("nav-9"),
                                  TypeMotDePasseOffusque::Create("Firefox - Linux - 127.0.0.1"));
    infos.AffecterLibelleSaisi(TypeMotDePasseOffusque::Create("Portable"));
    infos.AjouterAction(AIHMSC_ChoixStrategie);
    infos.FModeChoisi = MGDA_NotificationSeulement;
    infos.FMotDePassePersonnalise = TypeMotDePasseOffusque::Create("Nouveau-mdp-7");
    auto cb = Creer<TCallbackAvecAttente>();
    Service->EnregistrerChoixUtilisateur(cb.Get(), infos);
    EXPECT_TRUE(cb->EstUnSucces()) << cb->Erreur();
    TypeUtilisateur u;
    Base->Utilisateurs()->LireUtilisateur(Ana, u);
    EXPECT_EQ(u.GestionDoubleAuthentification.Mode, MGDA_NotificationSeulement);
    EXPECT_TRUE(u.SecretAuthentification.VerifierMotDePasse(TypeMotDePasseOffusque::Create("Nouveau-mdp-7")));
    EXPECT_TRUE(u.SecretAuthentification.EstUnMotDePassePersonnalise());
    const std::vector<uint32_t> sources = Base->SourcesConnexionConnues()->SourcesDeUtilisateur(Ana);
    ASSERT_EQ(sources.size(), 1u);
    TypeSourceConnexionConnue s;
    Base->SourcesConnexionConnues()->LireSource(sources[0], s);
    EXPECT_EQ(Clair(s.IdentifiantSysteme), "nav-9");
    EXPECT_EQ(Clair(s.LibelleSaisi), "Portable");
    EXPECT_EQ(s.DatePremiereConnexion, CMaintenant);
    // Now known: the next login from it has nothing to do.
    EXPECT_FALSE(Manager(Ana, "nav-9")->ConstruireInfosIHM("").Infos.AuMoinsUneActionEstNecessaire());
}

TEST_F(SecurisationCompteBaseUTI, ServiceBesideTheBaseServesAsTheManagersChanges) {
    // Without the remote hop: the service applied to the base is the manager's changes itself.
    TypeCreationGestionSecurisationCompteBaseUTI c;
    c.GestionBase = Gestion;
    c.Source.FGenreSourceConnexion = GSC_Navigateur;
    c.Source.FIdentifiantSysteme = TypeMotDePasseOffusque::Create("nav");
    c.IdentUtilisateur = Ana;
    c.Modification = Service;
    TSetupBaseXi::SetInterlocuteur(*Base, nullptr, nullptr);
    TRef<TGestionSecurisationCompteServeurBaseUTI> g = Creer<TGestionSecurisationCompteServeurBaseUTI>(std::move(c));
    auto cb = Creer<TCallbackAvecAttente>();
    g->AffecterMotDePassePersonnalise(cb.Get(), TypeMotDePasseOffusque::Create("Autre-mdp-12"));
    EXPECT_TRUE(cb->EstUnSucces()) << cb->Erreur();
    std::string message;
    EXPECT_TRUE(g->VerifierMotDePasseActuel(TypeMotDePasseOffusque::Create("Autre-mdp-12"), message));
    EXPECT_FALSE(g->VerifierMotDePasseActuel(TypeMotDePasseOffusque::Create("secret-1"), message));
    EXPECT_EQ(message, SMotDePasseActuelIncorrect);
    // Its notices reach the service, which keeps them for the account holder.
    ASSERT_FALSE(Service->Notifications().empty());
    EXPECT_NE(Service->Notifications().back().Message.find("personnalisation de votre mot de passe"), std::string::npos);
}

TEST_F(SecurisationCompteBaseUTI, NoticesReachTheUsersNotificationCentre) {
    Maintenant = 46001.5;
    Service->CreerNotificationApplicative("Sécurisation de votre compte", "Le 1er, un appareil a été enregistré.", true);
    Base->CreerNotificationApplicative(Bob, 7, "Pour Bob", "Autre", 46000);
    const std::vector<TypeNotificationApplicativeUtilisateur> notices = Base->NotificationsApplicativesDe(Ana);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].Titre, "Sécurisation de votre compte");
    EXPECT_EQ(notices[0].Message, "Le 1er, un appareil a été enregistré.");
    EXPECT_EQ(notices[0].DateCreation, 46001.5);
    EXPECT_FALSE(notices[0].Lu);
    // Stored enciphered.
    TypeNotificationApplicativeCP brut;
    Base->NotificationsApplicatives()->LireArticle(Base->NotificationsApplicatives()->GetNumerosArticles().front(), &brut);
    const std::string octets(reinterpret_cast<const char*>(brut.Titre.FValeurChiffree.Donnees()), static_cast<size_t>(brut.Titre.FValeurChiffree.Longueur()));
    EXPECT_EQ(octets.find("Sécurisation"), std::string::npos);

    // The user marks his own notice read; another user's target is refused.
    const uint32_t deBob = Base->CiblesNotificationsApplicatives()->CiblesDeUtilisateur(Bob).front();
    TRef<TServiceNotificationApplicative> s = Creer<TServiceNotificationApplicative>(*Base, Ana);
    TRef<IResultat> r = s->MarquerLuTableauCible({notices[0].NumeroCible, deBob, 999}, true, OOT_ContinuerSiErreur);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->GetMessage(), "Notification inconnue (" + std::to_string(deBob) + ")");
    EXPECT_EQ(r->NombreResultats(), 1);
    EXPECT_TRUE(Base->NotificationsApplicativesDe(Ana)[0].Lu);
    EXPECT_FALSE(Base->NotificationsApplicativesDe(Bob)[0].Lu);
    EXPECT_THROW(s->MarquerLuTableauCible({deBob}, true, OOT_AnnulerSiErreur), Exception);
    EXPECT_FALSE(s->MarquerLuTableauCible({notices[0].NumeroCible}, false, OOT_AnnulerSiErreur));
    EXPECT_FALSE(Base->NotificationsApplicativesDe(Ana)[0].Lu);
}

TEST_F(SecurisationCompteBaseUTI, PolicyServiceChangesTheKindsPolicy) {
    IServicePolitiqueSecurite& p = *Service;
    p.CreerPolitiqueSecurite(GIAU_Professeur, 10, {OGMDP_AvecAuMoinsUnChiffre}, true, 90, PCMPP_ForcerChangement, true,
                             {MGDA_SaisieCodePIN}, false, false);
    p.ModifierTailleMinMotDePasse(GIAU_Professeur, 12);
    p.AutoriserReInitialisationCodePIN(GIAU_Professeur, true);
    const TypePolitiqueSecurite r = Base->PolitiquesSecurite()->GetPolitiqueDeGenreIndividu(GIAU_Professeur);
    EXPECT_EQ(r.TailleMinMotDePasse, 12);
    EXPECT_EQ(r.DureeMaximumMotDePasse, 90);
    EXPECT_TRUE(r.OptionsGenerationMotDePasse.Contient(OGMDP_AvecAuMoinsUnChiffre));
    EXPECT_TRUE(r.AutoriserReInitialisationCodePIN);
    EXPECT_TRUE(r.ModesDoubleAuthentification.Contient(MGDA_SaisieCodePIN));
    EXPECT_EQ(MessageLeve([&] { p.ModifierTailleMinMotDePasse(GIAU_Eleve, 3); }),
              "Aucune politique de sécurité pour ce genre d'individu (4)");
    p.ReInitialiserParDefaut(GIAU_Professeur);
    EXPECT_EQ(Base->PolitiquesSecurite()->GetPolitiqueDeGenreIndividu(GIAU_Professeur).TailleMinMotDePasse, 8);
}

} // namespace
