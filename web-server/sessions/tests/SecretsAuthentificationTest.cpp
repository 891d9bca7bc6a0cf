#include "web-server/sessions/SecretsAuthentification.h"

#include "CommunProduits/base/Chaines.h"
#include "CommunProduits/security/Chiffreur.h"
#include "CommunProduits/security/Hachage.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

using namespace qv;

namespace {

std::string Clair(const TValeurOffusquee& AValeur) {
    return ValeurEnClairOuVide(AValeur);
}

TypeMotDePasseOffusque Mdp(std::string_view ATexte) {
    return TypeMotDePasseOffusque::Create(ATexte);
}

// A password typed in a form compared without regard to case and accents.
TypeMotDePasseOffusque MdpSansCasse(std::string_view ATexte) {
    TypeMotDePasseOffusque r = Mdp(ATexte);
    r.ModeComparaison = COptionsRecherche;
    return r;
}

class TFournisseurEssai : public TImplemente<TObjetInterfacable, IFournisseurChiffreurs> {
public:
    TRef<IChiffreur> Normal = CreerChiffreurAES(std::vector<uint8_t>(16, 1), std::vector<uint8_t>(16, 2));
    TRef<IChiffreur> Sensible = CreerChiffreurAES(std::vector<uint8_t>(32, 3), std::vector<uint8_t>(16, 4));
    TRef<IChiffreur> GetChiffreurNormal(bool) override { return Normal; }
    TRef<IChiffreur> GetChiffreurSensible(bool) override { return Sensible; }
};

} // namespace

// The values the users base and the data server compute too.
TEST(SecretsAuthentification, EmpreintesConnues) {
    EXPECT_EQ(Clair(CalculerEmpreinteMotDePasse(Mdp("Secret1"), Mdp("{SEL}"), false)),
              "24D19909860F4D8EE7FB2EB7764F1260900F5ABC97B6E17E49CA8017033FC3B4");
    EXPECT_EQ(Clair(AleaConversion(42, Mdp("Secret1"))), "498DAB15402248CA923C9EAF552D83A8");
    const std::string attendue = "36F37B0DD960E37E9D8DB3DC0025F1967A24111E53024BB69F370EB421F9B3F9";
    for (const char* login : {"eleve", "\u00C9l\u00E8ve", "ELEVE", "  El\u00E8Ve "})
        EXPECT_EQ(OctetsVersHexa(CalculerEmpreinteEmpreinteLogin(TypeLoginOffusque::Create(login))), attendue) << login;
    EXPECT_NE(OctetsVersHexa(CalculerEmpreinteEmpreinteLogin(TypeLoginOffusque::Create("eleves"))), attendue);
    EXPECT_TRUE(CalculerEmpreinteEmpreinteLogin(TypeLoginOffusque::Create("")).empty());
    // The managers' scrambled forms give back the plain digests.
    EXPECT_EQ(DesoffusquerOctets(EmpreinteLoginOffusquee(TypeLoginOffusque::Create("\u00C9L\u00C8VE"))),
              EmpreinteLogin(TypeLoginOffusque::Create("eleve")));
}

TEST(SecretsAuthentification, NouvelAleaAleatoireAuFormatGuid) {
    std::set<std::string> vus;
    for (int i = 0; i < 20; ++i) {
        const std::string a = Clair(NouvelAlea());
        ASSERT_EQ(a.size(), 38u);
        EXPECT_EQ(a.front(), '{');
        EXPECT_EQ(a.back(), '}');
        for (size_t p : {9u, 14u, 19u, 24u})
            EXPECT_EQ(a[p], '-');
        EXPECT_EQ(a.find_first_of("abcdef"), std::string::npos);
        vus.insert(a);
    }
    EXPECT_EQ(vus.size(), 20u);
}

// Convertir: the status, the emptiness and which typed passwords are accepted.
TEST(SecretsAuthentification, ConversionDesAnciennesFormes) {
    struct Cas {
        const char* Nom;
        TypeMotDePasseOffusque MotDePasse;
        bool Personnalise;
        TypeStatutMotDePasse Statut;
        bool Vide;
        std::vector<std::string> Acceptes;
        std::vector<std::string> Refuses;
    };
    const std::vector<Cas> cas{
        {"exact", Mdp("S\u00E9cret1"), true, SMDP_Personnalise, false, {"S\u00E9cret1"}, {"s\u00E9cret1", "Secret1"}},
        {"sans casse", MdpSansCasse("S\u00E9cret1"), true, SMDP_PersonnaliseProjete, false,
         {"S\u00E9cret1", "SECRET1", "secret1"}, {"secret2", ""}},
        {"personnalise vide", Mdp(""), true, SMDP_Initial, true, {""}, {"x"}},
        {"initial", Mdp("Init9"), false, SMDP_Initial, false, {"Init9"}, {"init9", ""}},
    };
    for (const Cas& c : cas) {
        TypeSecretAuthentification s;
        s.Convertir(TypeLoginOffusque::Create("dupont"), c.MotDePasse, c.Personnalise, 42);
        EXPECT_EQ(s.StatutMDP_, c.Statut) << c.Nom;
        EXPECT_EQ(s.EstUnMotDePasseVide(), c.Vide) << c.Nom;
        EXPECT_EQ(s.Alea_.ValeurEnClair(), Clair(AleaConversion(42, c.MotDePasse))) << c.Nom;
        EXPECT_TRUE(s.VerifierCoherenceEmpreinteLogin(false)) << c.Nom;
        for (const std::string& m : c.Acceptes)
            EXPECT_TRUE(s.VerifierMotDePasse(Mdp(m))) << c.Nom << " " << m;
        for (const std::string& m : c.Refuses)
            EXPECT_FALSE(s.VerifierMotDePasse(Mdp(m))) << c.Nom << " " << m;
    }
}

TEST(SecretsAuthentification, PersonnalisationEtExport) {
    TypeSecretAuthentification s;
    s.SurNouvelUtilisateurAvecMotDePasse(TypeLoginOffusque::Create("martin"), Mdp("Bienvenue2"));
    EXPECT_TRUE(s.EstUnMotDePasseInitial());
    EXPECT_EQ(s.StrMotDePasseExport(false, true), "Bienvenue2");
    EXPECT_EQ(s.StrMotDePasseExport(true, true), "Non publiable");
    EXPECT_EQ(s.StrMotDePasseExport(true, false), "");
    EXPECT_TRUE(s.VerifierMotDePasse(Mdp("Bienvenue2")));
    const std::string premierAlea = Clair(s.GetAlea());

    s.DateSignalementMDPExpire_ = 45000;
    s.AffecterMotDePassePersonnalise(Mdp("Choisi#7"));
    EXPECT_EQ(s.StatutMDP_, SMDP_Personnalise);
    EXPECT_EQ(Clair(s.MotDePasseInitial_), CMotDePasseInitialMasque);
    EXPECT_EQ(s.DateSignalementMDPExpire_, 0);
    EXPECT_NE(Clair(s.GetAlea()), premierAlea);
    EXPECT_EQ(Clair(s.GetEmpreinteMotDePasse()),
              Clair(CalculerEmpreinteMotDePasse(Mdp("Choisi#7"), s.GetAlea(), false)));
    EXPECT_EQ(s.StrMotDePasseExport(false, true), "Non publiable");
    EXPECT_EQ(s.StrMotDePasseExport(false, false), "");
    EXPECT_TRUE(s.VerifierMotDePasse(Mdp("Choisi#7")));
    EXPECT_FALSE(s.VerifierMotDePasse(Mdp("Bienvenue2")));
    EXPECT_FALSE(s.VerifierMotDePasse(Mdp("choisi#7")));
    EXPECT_EQ(s.Login.ValeurEnClair(), "martin");

    s.ForcerPersonnalisation();
    EXPECT_TRUE(s.EstUnMotDePassePersoAChanger());
    EXPECT_TRUE(s.VerifierMotDePasse(Mdp("Choisi#7")));
}

// A record without any fingerprint accepts no password through the fingerprint path.
TEST(SecretsAuthentification, EmpreinteVideNeCorrespondARien) {
    TypeSecretAuthentification s;
    s.StatutMDP_ = SMDP_Personnalise;
    EXPECT_FALSE(s.VerifierMotDePasse(Mdp("")));
    EXPECT_FALSE(s.VerifierAvecEmpreinteMotDePasse(Mdp("")));
    EXPECT_FALSE(s.VerifierAvecEmpreinteMotDePasse(TypeMotDePasseOffusque{}));
}

TEST(SecretsAuthentification, ControleNouveauLogin) {
    TypeSecretAuthentification s;
    s.SurNouvelUtilisateurAvecMotDePasse(TypeLoginOffusque::Create("Durand"), Mdp("Passe4"));
    struct Cas {
        const char* Login;
        bool Controler;
        bool Attendu;
        std::string Message;
    };
    const std::vector<Cas> cas{
        {"DURAND", true, false, SMemeIdentifiant},
        {"DURAND", false, true, ""},
        {"x", true, false, "Le nouvel identifiant doit avoir au minimum 2 caract\u00E8res."},
        {"", false, false, "Le nouvel identifiant doit avoir au minimum 2 caract\u00E8res."},
        {"passe4", true, false, SIdentifiantEgalMotDePasse},
        {"dupuis", true, true, ""},
    };
    for (const Cas& c : cas) {
        std::string message = "ancien";
        EXPECT_EQ(s.ControlerNouveauLogin(TypeLoginOffusque::Create(c.Login), c.Controler, message), c.Attendu)
            << c.Login;
        EXPECT_EQ(message, c.Message) << c.Login;
    }
    // Once personalised, the password no longer forbids a login.
    s.AffecterMotDePassePersonnalise(Mdp("passe4"));
    std::string message;
    EXPECT_TRUE(s.ControlerNouveauLogin(TypeLoginOffusque::Create("passe4"), true, message));
}

TEST(SecretsAuthentification, CoherenceEmpreinteLogin) {
    TypeSecretAuthentification s;
    s.SurNouvelUtilisateurAvecMotDePasse(TypeLoginOffusque::Create("ancien"), Mdp("x1y2"));
    s.Login = TypeLoginOffusque::Create("nouveau");
    const std::vector<uint8_t> perimee = s.EmpreinteEmpreinteLogin;
    EXPECT_FALSE(s.VerifierCoherenceEmpreinteLogin(false));
    EXPECT_EQ(s.EmpreinteEmpreinteLogin, perimee);
    EXPECT_FALSE(s.VerifierCoherenceEmpreinteLogin(true));
    EXPECT_EQ(s.EmpreinteEmpreinteLogin, CalculerEmpreinteEmpreinteLogin(TypeLoginOffusque::Create("NOUVEAU")));
    EXPECT_TRUE(s.VerifierCoherenceEmpreinteLogin(false));
}

TEST(SecretsAuthentification, DepuisLesFormesStockeesAnciennes) {
    TypeZezSecretAuthentificationAvantEmpreinteEmpreinteLogin ancien;
    ancien.StatutMDP = SMDP_ForcerModif;
    ancien.Alea = Mdp("{A}");
    ancien.EmpreinteNumerique = CalculerEmpreinteMotDePasse(Mdp("Vieux1"), ancien.Alea, false);
    ancien.DateModif = 40000;
    ancien.DateSignalementMDPExpire = 41000;
    ancien.MotDePasseInitial = Mdp(CMotDePasseInitialMasque);
    ancien.Login = TypeLoginOffusque::Create("leroy");
    const TypeSecretAuthentification s =
        TypeSecretAuthentification::CreateDepuisZezSecretAuthentificationAvantEmpreinteEmpreinteLogin(ancien);
    EXPECT_EQ(s.StatutMDP_, SMDP_ForcerModif);
    EXPECT_EQ(s.DateModif_, 40000);
    EXPECT_EQ(s.DateSignalementMDPExpire_, 41000);
    EXPECT_EQ(s.EmpreinteEmpreinteLogin, CalculerEmpreinteEmpreinteLogin(ancien.Login));
    EXPECT_TRUE(s.VerifierMotDePasse(Mdp("Vieux1")));

    TypeZezSecretAuthentificationAvantExpirationMDP plusAncien{SMDP_Personnalise, ancien.EmpreinteNumerique,
                                                               ancien.Alea, 39000, ancien.MotDePasseInitial,
                                                               ancien.Login};
    const TypeSecretAuthentification t =
        TypeSecretAuthentification::CreateDepuisZezSecretAuthentificationAvantExpirationMDP(plusAncien);
    EXPECT_EQ(t.DateSignalementMDPExpire_, 0);
    EXPECT_EQ(t.EmpreinteEmpreinteLogin, s.EmpreinteEmpreinteLogin);
    EXPECT_TRUE(t.VerifierMotDePasse(Mdp("Vieux1")));

    const TypeInfosPourVerifLoginEtMotDePasse infos = TypeInfosPourVerifLoginEtMotDePasse::Depuis(t);
    EXPECT_FALSE(infos.EstProjete);
    EXPECT_FALSE(infos.MdpVide);
    EXPECT_EQ(Clair(infos.EmpreinteMotDePasse), Clair(ancien.EmpreinteNumerique));
}

TEST(SecretsAuthentification, IdentifiantsDuService) {
    TypeLoginOffusque login1, login2;
    TypeMotDePasseOffusque empreinte1, empreinte2;
    GenererLoginEtEmpreinteService(login1, empreinte1);
    GenererLoginEtEmpreinteService(login2, empreinte2);
    EXPECT_EQ(LongueurUtf16(Clair(login1)), 15);
    EXPECT_EQ(Clair(empreinte1).size(), 64u);
    EXPECT_NE(Clair(login1), Clair(login2));
    EXPECT_NE(Clair(empreinte1), Clair(empreinte2));
}

TEST(SecretsAuthentification, CodePIN) {
    TRef<TFournisseurEssai> f = Creer<TFournisseurEssai>();
    const auto pin = [&](std::string_view ACode) { return TypeChaineChiffreeSensible::Create(ACode, *f); };
    TypeGestionDoubleAuthentification g;
    EXPECT_FALSE(g.VerifierCodePIN(*f, pin("")));
    EXPECT_FALSE(g.VerifierCodePIN(*f, pin("1234")));

    g.AffecterCodePIN(*f, pin("123"), true);
    EXPECT_EQ(g.Mode, MGDA_PasEncoreChoisi);
    EXPECT_TRUE(g.Alea_.EstVide());
    EXPECT_TRUE(g.EmpreinteCodePIN.EstVide());

    g.DateModif_ = 44000;
    g.AffecterCodePIN(*f, pin("4729"), true);
    EXPECT_EQ(g.Mode, MGDA_SaisieCodePIN);
    EXPECT_TRUE(g.Temporaire_);
    EXPECT_EQ(g.DateModif_, 44000);
    const std::string alea = g.Alea_.EnClair(*f);
    EXPECT_EQ(alea.size(), static_cast<size_t>(CTailleAleaCodePIN));
    EXPECT_EQ(g.EmpreinteCodePIN.EnClair(*f),
              OctetsVersHexa(HacherChaineSHA256(alea + "4729")));
    EXPECT_TRUE(g.VerifierCodePIN(*f, pin("4729")));
    for (const char* autre : {"4728", "47290", "", "0000"})
        EXPECT_FALSE(g.VerifierCodePIN(*f, pin(autre))) << autre;

    // A stored copy reads back to a record that checks the same PIN.
    const TypeZezGestionDoubleAuthentification stocke = TypeZezGestionDoubleAuthentification::Depuis(g);
    EXPECT_EQ(stocke.Mode, MGDA_SaisieCodePIN);
    EXPECT_TRUE(stocke.Temporaire);
    EXPECT_EQ(stocke.EmpreinteCodePIN.FValeurChiffree.Longueur(), g.EmpreinteCodePIN.FValeurChiffree.Longueur());
}

TEST(SecretsAuthentification, GenerationCodePIN) {
    std::set<std::string> vus;
    for (int i = 0; i < 50; ++i) {
        const std::string c = TypeGestionDoubleAuthentification::GenererCodePIN(6);
        ASSERT_EQ(c.size(), 6u);
        EXPECT_EQ(c.find_first_not_of("23456789"), std::string::npos) << c;
        vus.insert(c);
    }
    EXPECT_GT(vus.size(), 40u);
    EXPECT_EQ(TypeGestionDoubleAuthentification::GenererCodePIN(0), "");
}
