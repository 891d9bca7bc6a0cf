// The stored users base through its manager: the profiles file written and read back, the stream
// form, and damaged files and streams refused.
#include "users/ZezBaseUTI.h"

#include "BaseUtilisateursEssai.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace qv;
using namespace essai_uti;
namespace fs = std::filesystem;

namespace {

class ZezBaseUTI : public ::testing::Test {
protected:
    fs::path Dossier = fs::temp_directory_path() / ("zezuti-" + std::to_string(getpid()) + "-" +
                                                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::vector<std::string> Messages;

    void SetUp() override {
        DeclarerClasses_CommunProduitsBase();
        DeclarerClasses_CommunProduitsData();
        DeclarerClassesFormatBase_Data();
        fs::create_directories(Dossier);
    }
    void TearDown() override { fs::remove_all(Dossier); }

    // The files carry the application's version: a version 0 file is of no known format.
    static TRef<IInformationApplication> Application() {
        return TRef<IInformationApplication>(Creer<TInformationApplication>("HALVANE", pvKalendra, GAI_ServeurHttp,
                                                                            TypeVersion{2026, 1, 0, 0}, 0, FRANCE,
                                                                            meAucun)
                                                 .Get());
    }

    TRef<TGestionBaseUtilisateurs> Gestion(const std::string& AFichier = "profils.xprofils") {
        TypeCreationGestionBaseUtilisateurs c;
        c.InformationApplication = Application();
        c.Instanciateur = Creer<TInstanciateurBaseUTIClient>(c.InformationApplication, essai_fichier_zez::SourceCles());
        c.Dossier = AFichier.empty() ? std::string() : Dossier.string();
        c.NomFichier = AFichier;
        c.AfficherMessage = [this](const std::string& m) { Messages.push_back(m); };
        c.Maintenant = [] { return EncoderDate(2026, 12, 17) + (13 * 3600 + 4 * 60 + 5) / 86400.0; };
        return Creer<TGestionBaseUtilisateurs>(std::move(c));
    }

    // Two accounts (one with a PIN), a device, a group and its member, a policy, a notice.
    static void Remplir(TBaseXiUTI& B) {
        const uint32_t ana = CreerUtilisateur(B, "Ana", "ana", "Secret-1", "ana@exemple.fr");
        CreerUtilisateur(B, "Bob", "bob", "Secret-2");
        TypeUtilisateur u;
        const uint32_t n = B.Utilisateurs()->ChercherNumeroParIdent(ana);
        B.Utilisateurs()->LireArticle(n, &u);
        u.GestionDoubleAuthentification.Mode = MGDA_NotificationSeulement;
        u.GestionDoubleAuthentification.AffecterCodePIN(*B.GetFournisseurChiffreurs(),
                                                        B.EnChaineChiffreeSensible("4321"), true);
        u.SecretAuthentification.ForcerPersonnalisation();
        B.Utilisateurs()->Modifier(n, &u);
        CreerSource(B, ana, GSC_Navigateur, "id-nav", "Firefox", "Portable");
        TypeGroupeUtilisateurs g{0, "Direction"};
        B.Groupes()->Creer(&g);
        TypeAffectationUtilisateur a{0, ana, g.Ident};
        B.Affectations()->Creer(&a);
        TypePolitiqueSecurite p;
        p.TailleMinMotDePasse = 12;
        p.OptionsGenerationMotDePasse = {OGMDP_AvecAuMoinsUnChiffre, OGMDP_AvecControleIdentifiantDifferent};
        p.DureeMaximumMotDePasse = 90;
        p.ModesDoubleAuthentification = {MGDA_Inactive, MGDA_NotificationSeulement};
        p.AutoriserReInitialisationCodePIN = true;
        B.PolitiquesSecurite()->AffecterPolitique(GIAU_Administratif, p);
        B.CreerNotificationApplicative(ana, 3, "Titre é", "Message", 46000, 46100);
        B.Utilisateurs()->UtilisateurDistingue = ana;
        B.Utilisateurs()->UtilisateursReserves = {ana, 77};
    }

    // The base as text: secrets in clear or checked, references by Ident.
    static std::vector<std::string> Contenu(TBaseXiUTI& B) {
        std::vector<std::string> r;
        IFournisseurChiffreurs& f = *B.GetFournisseurChiffreurs();
        for (uint32_t n : B.Utilisateurs()->NumerosDansOrdreIdent()) {
            TypeUtilisateur u;
            B.Utilisateurs()->LireArticle(n, &u);
            const TypeSecretAuthentification& s = u.SecretAuthentification;
            const TypeGestionDoubleAuthentification& d = u.GestionDoubleAuthentification;
            r.push_back("U" + std::to_string(u.Ident) + " " + u.Nom + " <" + u.Email + "> " +
                        ValeurEnClairOuVide(s.Login) + " statut " + std::to_string(s.StatutMDP_) + " mdp1 " +
                        std::to_string(s.VerifierMotDePasse(TypeMotDePasseOffusque::Create("Secret-1"))) + " mdp2 " +
                        std::to_string(s.VerifierMotDePasse(TypeMotDePasseOffusque::Create("Secret-2"))) + " initial " +
                        ValeurEnClairOuVide(s.MotDePasseInitial_) + " coherent " +
                        std::to_string(const_cast<TypeSecretAuthentification&>(s).VerifierCoherenceEmpreinteLogin(false)) +
                        " pin " + std::to_string(d.Mode) + " " +
                        std::to_string(d.VerifierCodePIN(f, B.EnChaineChiffreeSensible("4321"))) + " " +
                        std::to_string(d.Temporaire_));
        }
        for (uint32_t n : B.SourcesConnexionConnues()->NumerosDansOrdreIdent()) {
            TypeSourceConnexionConnue s;
            B.SourcesConnexionConnues()->LireArticle(n, &s);
            r.push_back("S" + std::to_string(s.Ident) + " u" + std::to_string(s.NumeroUtilisateur) + " g" +
                        std::to_string(s.Genre) + " " + B.EnChaineEnClair(s.IdentifiantSysteme) + " " +
                        B.EnChaineEnClair(s.LibelleSysteme) + " " + B.EnChaineEnClair(s.LibelleSaisi));
        }
        for (uint32_t n : B.Groupes()->NumerosDansOrdreIdent()) {
            TypeGroupeUtilisateurs g;
            B.Groupes()->LireArticle(n, &g);
            r.push_back("G" + std::to_string(g.Ident) + " " + g.Nom);
        }
        for (uint32_t n : B.Affectations()->NumerosDansOrdreIdent()) {
            TypeAffectationUtilisateur a;
            B.Affectations()->LireArticle(n, &a);
            r.push_back("A" + std::to_string(a.Utilisateur) + ">" + std::to_string(a.Groupe));
        }
        try {
            const TypePolitiqueSecurite p = B.PolitiquesSecurite()->GetPolitiqueDeGenreIndividu(GIAU_Administratif);
            r.push_back("P " + std::to_string(p.TailleMinMotDePasse) + " " +
                        std::to_string(p.OptionsGenerationMotDePasse.Contient(OGMDP_AvecAuMoinsUnChiffre)) +
                        std::to_string(p.OptionsGenerationMotDePasse.Contient(OGMDP_AvecAuMoinsUneLettre)) +
                        std::to_string(p.OptionsGenerationMotDePasse.Contient(OGMDP_AvecControleIdentifiantDifferent)) +
                        " " + std::to_string(p.DureeMaximumMotDePasse) + " " +
                        std::to_string(p.ModesDoubleAuthentification.Contient(MGDA_NotificationSeulement)) +
                        std::to_string(p.ModesDoubleAuthentification.Contient(MGDA_PasEncoreChoisi)) + " " +
                        std::to_string(p.AutoriserReInitialisationCodePIN));
        } catch (const std::exception& e) {
            r.push_back(e.what());
        }
        for (uint32_t u : {1u, 2u})
            for (const TypeNotificationApplicativeUtilisateur& n : B.NotificationsApplicativesDe(u))
                r.push_back("N u" + std::to_string(u) + " " + std::to_string(n.GenreNotifApp) + " " + n.Titre + " " +
                            n.Message + " " + std::to_string(n.Lu));
        r.push_back("distingue " + std::to_string(B.Utilisateurs()->UtilisateurDistingue));
        std::string reserves = "reserves";
        for (uint32_t i : B.Utilisateurs()->UtilisateursReserves)
            reserves += " " + std::to_string(i);
        r.push_back(reserves);
        return r;
    }
};

TEST_F(ZezBaseUTI, ProfilesFileWrittenAndReadBack) {
    std::vector<std::string> attendu;
    {
        TRef<TGestionBaseUtilisateurs> g = Gestion();
        g->CreerBases();
        ASSERT_EQ(g->OuvrirFichier(false, false, false), 4) << (Messages.empty() ? "" : Messages[0]);
        EXPECT_EQ(g->GetZezBaseUtilisateurs()->ModeOuvertureCourant(), GOF_LectureEcriture);
        ASSERT_NE(g->GetFluxFichier(), nullptr);
        Remplir(*g->GetBaseUtilisateurs());
        attendu = Contenu(*g->GetBaseUtilisateurs());
        ASSERT_TRUE(g->Enregistrer());
        g->LibererBases();
    }
    ASSERT_EQ(attendu.size(), 9u);
    EXPECT_EQ(attendu[0], "U1 Ana <ana@exemple.fr> ana statut 2 mdp1 1 mdp2 0 initial Secret-1 coherent 1 pin " + std::to_string(MGDA_SaisieCodePIN) + " 1 1");
    // The secrets never reach the file in clear.
    std::ifstream f(Dossier / "profils.xprofils", std::ios::binary);
    const std::string octets((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    for (const char* secret : {"Secret-1", "id-nav", "Firefox", "Portable"})
        EXPECT_EQ(octets.find(secret), std::string::npos) << secret;

    TRef<TGestionBaseUtilisateurs> relu = Gestion();
    relu->CreerBases();
    EXPECT_EQ(relu->OuvrirFichier(true, false, false), 1) << (Messages.empty() ? "" : Messages[0]);
    EXPECT_EQ(Contenu(*relu->GetBaseUtilisateurs()), attendu);
    EXPECT_TRUE(Messages.empty()) << Messages[0];
}

TEST_F(ZezBaseUTI, StreamFormReadBackWhateverTheTrailingBlocks) {
    TRef<TGestionBaseUtilisateurs> source = Gestion("");
    source->CreerBases();
    Remplir(*source->GetBaseUtilisateurs());
    TFluxMemoire flux;
    source->EcrireDansFlux(flux);
    // The three trailing blocks: 27 integers that readers skip.
    std::vector<uint8_t> octets = flux.Copier();
    ASSERT_GT(octets.size(), 27u * 4);
    for (size_t i = octets.size() - 27 * 4; i < octets.size(); ++i)
        octets[i] = static_cast<uint8_t>(i * 31);
    octets.push_back(0xEE); // what follows the form stays unread

    TRef<TGestionBaseUtilisateurs> cible = Gestion("");
    cible->CreerBases();
    TFluxMemoire lecture(std::move(octets));
    cible->LireDepuisFlux(lecture);
    EXPECT_EQ(Contenu(*cible->GetBaseUtilisateurs()), Contenu(*source->GetBaseUtilisateurs()));
    EXPECT_EQ(lecture.Restants(), 1u);
}

TEST_F(ZezBaseUTI, DamagedStreamsRefused) {
    TRef<TGestionBaseUtilisateurs> source = Gestion("");
    source->CreerBases();
    Remplir(*source->GetBaseUtilisateurs());
    TFluxMemoire flux;
    source->EcrireDansFlux(flux);
    const std::vector<uint8_t> sain = flux.Copier();
    uint32_t taille = 0;
    std::memcpy(&taille, sain.data(), 4);

    struct TCas {
        const char* Nom;
        std::function<void(std::vector<uint8_t>&)> Abimer;
    };
    for (const TCas& c : std::vector<TCas>{
             {"vide", [](std::vector<uint8_t>& o) { o.clear(); }},
             {"longueur au-delà du flux", [](std::vector<uint8_t>& o) { o[3] = 0x7F; }},
             {"contenu coupé", [taille](std::vector<uint8_t>& o) { o.resize(4 + taille / 2); }},
             {"contenu brouillé", [taille](std::vector<uint8_t>& o) {
                  for (uint32_t i = 4; i < 4 + taille; i += 7)
                      o[i] ^= 0x5A;
              }},
             {"blocs finaux coupés", [](std::vector<uint8_t>& o) { o.resize(o.size() - 5); }},
         }) {
        SCOPED_TRACE(c.Nom);
        std::vector<uint8_t> octets = sain;
        c.Abimer(octets);
        TRef<TGestionBaseUtilisateurs> cible = Gestion("");
        cible->CreerBases();
        TFluxMemoire lecture(std::move(octets));
        EXPECT_ANY_THROW(cible->LireDepuisFlux(lecture));
    }
}

TEST_F(ZezBaseUTI, DamagedProfilesFileKeptAsideAndReplaced) {
    {
        std::ofstream f(Dossier / "profils.xprofils", std::ios::binary);
        f << std::string(300, 'x');
    }
    TRef<TGestionBaseUtilisateurs> g = Gestion();
    g->CreerBases();
    EXPECT_EQ(g->OuvrirFichier(false, false, false), 2);
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_EQ(Messages[0].rfind("Lecture de la base utilisateurs profils.xprofils impossible (", 0), 0u) << Messages[0];
    EXPECT_TRUE(fs::exists(Dossier / "20261217130405.xprofils"));
    // The new file is a users base that reads back.
    Remplir(*g->GetBaseUtilisateurs());
    const std::vector<std::string> attendu = Contenu(*g->GetBaseUtilisateurs());
    ASSERT_TRUE(g->Enregistrer());
    g->LibererBases();
    g->CreerBases();
    EXPECT_EQ(g->OuvrirFichier(false, false, false), 1);
    EXPECT_EQ(Contenu(*g->GetBaseUtilisateurs()), attendu);
}

TEST_F(ZezBaseUTI, FileHeldByAnotherManager) {
    TRef<TGestionBaseUtilisateurs> premier = Gestion();
    premier->CreerBases();
    ASSERT_EQ(premier->OuvrirFichier(false, false, false), 4);
    Remplir(*premier->GetBaseUtilisateurs());
    ASSERT_TRUE(premier->Enregistrer());

    TRef<TGestionBaseUtilisateurs> second = Gestion();
    second->CreerBases();
    EXPECT_EQ(second->OuvrirFichier(false, false, false), 3);
    EXPECT_EQ(Messages, std::vector<std::string>{"Le fichier profils.xprofils est en cours d'utilisation."});
    EXPECT_EQ(second->GetZezBaseUtilisateurs()->ModeOuvertureCourant(), GOF_Aucun);
    // The holder's file is left whole: once it lets go, the file opens with its content.
    const std::vector<std::string> attendu = Contenu(*premier->GetBaseUtilisateurs());
    premier->LibererBases();
    second->LibererBases();
    second->CreerBases();
    EXPECT_EQ(second->OuvrirFichier(false, false, false), 1);
    EXPECT_EQ(Contenu(*second->GetBaseUtilisateurs()), attendu);
}

} // namespace
