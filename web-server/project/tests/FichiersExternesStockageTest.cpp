#include "web-server/project/FichiersExternesStockage.h"

#include "CommunProduits/base/CompresseurZip.h"
#include "CommunProduits/security/Hachage.h"
#include "fuzz/GestionSansRsa.h"
#include "web-server/project/tests/FichiersExternesEssai.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace qv;
using namespace essai_fichiers_externes;
namespace fs = std::filesystem;

namespace {

using Octets = std::vector<uint8_t>;

size_t NombreEntrees(const std::string& ADossier) {
    return static_cast<size_t>(std::distance(fs::directory_iterator(ADossier), fs::directory_iterator()));
}

TRef<IGestionChiffrementAsymCertificatBasNiveau> Gestion() {
    return TRef<IGestionChiffrementAsymCertificatBasNiveau>(Creer<essai::TGestionSansRsa>().Get());
}

TypeCompteRenduActionFichierExterne CodeLeve(const std::function<void()>& AAction) {
    try {
        AAction();
    } catch (const std::exception& e) {
        TypeCompteRenduActionFichierExterne code = CRFEX_OK;
        EXPECT_TRUE(EstErreurFichierExterne(e, &code)) << e.what();
        return code;
    }
    ADD_FAILURE() << "nothing raised";
    return CRFEX_OK;
}

// ---- Content accessors ----

class AccesseursContenu : public ::testing::Test {
protected:
    TDossierTemporaire D;
    TRef<IAccesseurContenuFichier> Clair{Creer<TAccesseurContenuFichier>().Get()};
    TRef<IAccesseurContenuFichier> Chiffre{Creer<TAccesseurContenuFichierChiffree>(Gestion(), Clair).Get()};
};

TEST_F(AccesseursContenu, ClairEcritLitEtVerifie) {
    const std::string f = D.Nom("a.txt");
    const Octets contenu = Texte("bonjour");
    Clair->EcrireTout(f, contenu, true);
    EXPECT_EQ(Lire(f), "bonjour") << "compression ignored";
    EXPECT_EQ(Clair->LireTout(f), contenu);
    int64_t taille = 0;
    Octets md5;
    TDateTime date = 0;
    Clair->GetInformations(f, taille, md5, date);
    EXPECT_EQ(taille, 7);
    EXPECT_EQ(md5, HacherMD5(contenu));
    EXPECT_GT(date, 0);
    Octets lu;
    EXPECT_TRUE(Clair->LireSiConforme(f, 7, HacherMD5(contenu), lu, date));
    EXPECT_EQ(lu, contenu);
    EXPECT_FALSE(Clair->LireSiConforme(f, 8, HacherMD5(contenu), lu, date));
    EXPECT_TRUE(lu.empty());
    EXPECT_FALSE(Clair->LireSiConforme(f, 7, HacherMD5(Texte("autre")), lu, date));
    EXPECT_THROW(Clair->LireTout(D.Nom("absent")), std::exception);
}

TEST_F(AccesseursContenu, FichierVideJamaisConformeEnClairMaisConformeChiffre) {
    const std::string clair = D.Nom("vide"), chiffre = D.Nom("vide.chiffre");
    Clair->EcrireTout(clair, {}, false);
    Chiffre->EcrireTout(chiffre, {}, false);
    Octets lu{1};
    TDateTime date = 0;
    EXPECT_FALSE(Clair->LireSiConforme(clair, 0, HacherMD5(Octets()), lu, date));
    EXPECT_TRUE(Chiffre->LireSiConforme(chiffre, 0, HacherMD5(Octets()), lu, date));
    EXPECT_TRUE(lu.empty());
}

TEST_F(AccesseursContenu, ChiffreEcritLeFormatSecuriseEtRenseigneSansDechiffrer) {
    const std::string f = D.Nom("s.bin");
    const Octets contenu(20000, 'x');
    Chiffre->EcrireTout(f, contenu, true);
    const std::string disque = Lire(f);
    EXPECT_EQ(disque.substr(0, 4), "FSFB");
    EXPECT_LT(disque.size(), contenu.size()) << "compressed";
    EXPECT_EQ(disque.find(std::string(100, 'x')), std::string::npos);
    EXPECT_EQ(Chiffre->LireTout(f), contenu);
    int64_t taille = 0;
    Octets md5;
    TDateTime date = 0;
    Chiffre->GetInformations(f, taille, md5, date);
    EXPECT_EQ(taille, 20000) << "the plain size, not the size on disk";
    EXPECT_EQ(md5, HacherMD5(contenu));
    Octets lu;
    EXPECT_TRUE(Chiffre->LireSiConforme(f, 20000, HacherMD5(contenu), lu, date));
    EXPECT_EQ(lu, contenu);
    EXPECT_FALSE(Chiffre->LireSiConforme(f, 19999, HacherMD5(contenu), lu, date));
    EXPECT_TRUE(lu.empty());
    // Uncompressed when not asked.
    Chiffre->EcrireTout(f, contenu, false);
    EXPECT_GT(Lire(f).size(), contenu.size());
    EXPECT_EQ(Chiffre->LireTout(f), contenu);
}

TEST_F(AccesseursContenu, FichierClairSousUnGenreChiffreResteLisible) {
    const std::string f = D.Nom("ancien.txt");
    Ecrire(f, "écrit avant le chiffrement");
    const Octets attendu = Texte("écrit avant le chiffrement");
    EXPECT_EQ(Chiffre->LireTout(f), attendu);
    int64_t taille = 0;
    Octets md5;
    TDateTime date = 0;
    Chiffre->GetInformations(f, taille, md5, date);
    EXPECT_EQ(taille, static_cast<int64_t>(attendu.size()));
    Octets lu;
    EXPECT_TRUE(Chiffre->LireSiConforme(f, taille, HacherMD5(attendu), lu, date));
    // A new write takes the enciphered form.
    Chiffre->EcrireTout(f, attendu, false);
    EXPECT_EQ(Lire(f).substr(0, 4), "FSFB");
    EXPECT_EQ(Chiffre->LireTout(f), attendu);
}

TEST_F(AccesseursContenu, RemplacementAtomiqueSansTemporaireRestant) {
    const std::string f = D.Nom("r.txt");
    Ecrire(f, "ancien contenu");
    Clair->EcrireTout(f, Texte("neuf"), false);
    EXPECT_EQ(Lire(f), "neuf");
    Chiffre->EcrireTout(f, Texte("neuf chiffré"), true);
    EXPECT_EQ(NombreEntrees(D.Nom()), 1u);
    // A folder that does not exist: refused, nothing created.
    EXPECT_THROW(Clair->EcrireTout(D.Nom("absent/x.txt"), Texte("x"), false), std::exception);
    EXPECT_EQ(NombreEntrees(D.Nom()), 1u);
}

// ---- Physical store ----

class StockageFichiersExternes : public ::testing::Test {
protected:
    TDossierTemporaire D;
    TRef<TInstanciateurEssai> Instanciateur = Creer<TInstanciateurEssai>(D.Nom());
    TRef<TGestionFichierPhysiqueFichierExterneNativeWindows> Stockage =
        Creer<TGestionFichierPhysiqueFichierExterneNativeWindows>(
            Gestion(), TRef<IInstanciateurConfigurationFichierExterne>(Instanciateur.Get()), false);

    std::string Principal(const std::string& ARelatif) { return D.Nom("principale/" + ARelatif); }
    std::vector<uint8_t> LireContenu(uint32_t ANumero, uint32_t AGenre, const std::string& AChemin, const Octets& AContenu,
                                     bool ASansVerification = false, bool AAvecEtat = false) {
        TDateTime date = 0;
        return Stockage->LireContenu(ANumero, AGenre, AChemin, static_cast<int64_t>(AContenu.size()), HacherMD5(AContenu),
                                     ASansVerification, AAvecEtat, date);
    }
    void SetUp() override { Stockage->Initialiser(D.Nom("base.zz")); }
};

TEST_F(StockageFichiersExternes, InitialiserRedemandeLaConfiguration) {
    EXPECT_EQ(Instanciateur->Instanciations, 1);
    EXPECT_EQ(Instanciateur->Derniere->CheminBase, D.Nom("base.zz"));
    Stockage->Initialiser("/autre.zz");
    EXPECT_EQ(Instanciateur->Instanciations, 2);
    EXPECT_EQ(Instanciateur->Derniere->Initialisations, 1);
    EXPECT_EQ(Stockage->GetRepertoireGenre(GPhoto), Principal("PHOTO"));
    EXPECT_EQ(Stockage->GetRepertoiresGenrePossibles(GPhoto),
              (std::vector<std::string>{D.Nom("ancienne/PHOTO"), Principal("PHOTO")}));
    EXPECT_FALSE(Stockage->ConfigurationHebergee());
}

TEST_F(StockageFichiersExternes, EcritLitEtVerifieTailleEtMD5) {
    const Octets contenu = Texte("contenu du document");
    Stockage->EcrireContenu(5, GDocs, "Eleves\\2024\\bulletin.pdf", contenu);
    EXPECT_EQ(Lire(Principal("DOCS/Eleves/2024/bulletin.pdf")), "contenu du document");
    EXPECT_EQ(LireContenu(5, GDocs, "Eleves\\2024\\bulletin.pdf", contenu), contenu);
    EXPECT_EQ(Stockage->GetEtatFichier(5, GDocs, "Eleves\\2024\\bulletin.pdf", 19, HacherMD5(contenu)), 3);
    EXPECT_EQ(Stockage->GetEtatFichier(5, GDocs, "Eleves\\2024\\bulletin.pdf", 18, HacherMD5(contenu)), 1);
    EXPECT_EQ(Stockage->GetEtatFichier(5, GDocs, "absent.pdf", 19, HacherMD5(contenu)), 0);
    EXPECT_GT(Stockage->GetDateModification(5, GDocs, "Eleves\\2024\\bulletin.pdf"), 0);
    EXPECT_EQ(Stockage->GetDateModification(5, GDocs, "absent.pdf"), 0);
    EXPECT_EQ(Stockage->GetCheminFichierPhysique(5, GDocs, "Eleves\\2024\\bulletin.pdf", true),
              "DOCS\\Eleves\\2024\\bulletin.pdf");
}

TEST_F(StockageFichiersExternes, LectureSelonVerificationEtEtat) {
    const Octets contenu = Texte("v1");
    Stockage->EcrireContenu(1, GDocs, "a.txt", contenu);
    const Octets autre = Texte("autre");
    // Missing file, then a mismatch without tolerance.
    EXPECT_EQ(CodeLeve([&] { LireContenu(1, GDocs, "b.txt", contenu); }), CRFEX_FichierInexistant);
    try {
        LireContenu(1, GDocs, "b.txt", contenu);
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Le fichier externe n'existe pas dans la base (b.txt)");
    }
    EXPECT_EQ(CodeLeve([&] { LireContenu(1, GDocs, "a.txt", autre); }), CRFEX_FichierDesynchroniseBase);
    // No check at all: the date is left as it was.
    TDateTime date = 42;
    EXPECT_EQ(Stockage->LireContenu(1, GDocs, "a.txt", 99, {}, true, false, date), contenu);
    EXPECT_EQ(date, 42);
    // Checked but tolerated: the mismatching file comes back, with its date.
    EXPECT_EQ(Stockage->LireContenu(1, GDocs, "a.txt", 99, {}, true, true, date), contenu);
    EXPECT_NE(date, 42);
    // A file that cannot be read: a folder in its place.
    fs::create_directories(Principal("DOCS/dossier.txt"));
    EXPECT_EQ(CodeLeve([&] { LireContenu(1, GDocs, "dossier.txt", contenu); }), CRFEX_ErreurCopieFlux);
}

TEST_F(StockageFichiersExternes, NomDuplAtteintLeFichierSansDupl) {
    Ecrire(Principal("DOCS/x.pdf"), "X");
    const Octets x = Texte("X");
    EXPECT_EQ(LireContenu(3, GDocs, "x_dupl.pdf", x), x);
    EXPECT_EQ(LireContenu(3, GDocs, "x_dupl_dupl.pdf", x), x);
    EXPECT_EQ(Stockage->GetEtatFichier(3, GDocs, "x_dupl.pdf", 1, HacherMD5(x)), 3);
    Stockage->EcrireContenu(3, GDocs, "x_dupl.pdf", Texte("Y"));
    EXPECT_EQ(Lire(Principal("DOCS/x.pdf")), "Y");
    EXPECT_FALSE(fs::exists(Principal("DOCS/x_dupl.pdf")));
    EXPECT_TRUE(Stockage->SupprimerFichier(3, GDocs, "x_dupl.pdf"));
    EXPECT_FALSE(fs::exists(Principal("DOCS/x.pdf")));
    EXPECT_FALSE(Stockage->SupprimerFichier(3, GDocs, "x_dupl.pdf"));
}

TEST_F(StockageFichiersExternes, RacineAlternativeTrouveeEtRemplacee) {
    Ecrire(D.Nom("ancienne/PHOTO/p.jpg"), "ancienne");
    const Octets ancienne = Texte("ancienne");
    EXPECT_EQ(LireContenu(2, GPhoto, "p.jpg", ancienne), ancienne);
    std::string complet;
    EXPECT_TRUE(Stockage->GetCheminCompletSiExiste(GPhoto, "p.jpg", complet));
    EXPECT_EQ(complet, D.Nom("ancienne/PHOTO/p.jpg"));
    Stockage->EcrireContenu(2, GPhoto, "p.jpg", Texte("nouvelle"));
    EXPECT_EQ(Lire(D.Nom("ancienne/PHOTO/p.jpg")), "nouvelle");
    EXPECT_FALSE(fs::exists(Principal("PHOTO/p.jpg")));
    // Found nowhere: written under the main kind folder.
    Stockage->EcrireContenu(9, GPhoto, "q.jpg", Texte("q"));
    EXPECT_EQ(Lire(Principal("PHOTO/q.jpg")), "q");
    Octets lu;
    EXPECT_TRUE(Stockage->LireContenuParChemin(GPhoto, "q.jpg", lu, complet));
    EXPECT_EQ(lu, Texte("q"));
    EXPECT_FALSE(Stockage->LireContenuParChemin(GPhoto, "r.jpg", lu, complet));
    EXPECT_TRUE(lu.empty());
}

TEST_F(StockageFichiersExternes, CheminsHorsDeLeurDossierRefuses) {
    Ecrire(D.Nom("secret.txt"), "hors du magasin");
    for (const std::string relatif : {"..\\..\\secret.txt", "../../secret.txt", "/etc/passwd", "a\\..\\..\\..\\secret.txt"}) {
        SCOPED_TRACE(relatif);
        EXPECT_FALSE(Stockage->FichierExiste(0, GDocs, relatif));
        EXPECT_EQ(Stockage->GetEtatFichier(0, GDocs, relatif, 0, {}), 0);
        EXPECT_FALSE(Stockage->SupprimerFichier(0, GDocs, relatif));
        EXPECT_THROW(LireContenu(0, GDocs, relatif, {}), EArgumentException);
        EXPECT_THROW(Stockage->EcrireContenu(0, GDocs, relatif, Texte("x")), EArgumentException);
        EXPECT_THROW(Stockage->RenommerFichier(GDocs, "a.txt", relatif), EArgumentException);
    }
    EXPECT_EQ(Lire(D.Nom("secret.txt")), "hors du magasin");
    EXPECT_EQ(NombreEntrees(D.Nom()), 1u) << "nothing written anywhere";
}

TEST_F(StockageFichiersExternes, PremierEmplacementNoteGagne) {
    Ecrire(Principal("DOCS/ancien/a.pdf"), "A");
    Stockage->NoterModificationEmplacement(7, GDocs, "ancien\\a.pdf");
    Stockage->NoterModificationEmplacement(7, GPhoto, "autre.pdf");
    EXPECT_TRUE(Stockage->ModificationsEmplacementEnAttente());
    EXPECT_EQ(LireContenu(7, GCopie, "nouveau\\b.pdf", Texte("A")), Texte("A"));
    EXPECT_EQ(Stockage->GetCheminFichierPhysique(7, GCopie, "nouveau\\b.pdf", true), "DOCS\\ancien\\a.pdf");
    EXPECT_EQ(Stockage->GetCheminFichierPhysique(7, GCopie, "nouveau\\b.pdf", false), "ancien\\a.pdf");
    const TypeModificationsEmplacement m = Stockage->ExtraireModificationsEmplacement();
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].first, 7u);
    EXPECT_EQ(m[0].second.AncienCheminRacine, Principal("DOCS"));
    EXPECT_EQ(m[0].second.AncienCheminSousRepertoire, "DOCS");
    EXPECT_FALSE(Stockage->ModificationsEmplacementEnAttente());
    EXPECT_EQ(Stockage->GetCheminFichierPhysique(7, GCopie, "nouveau\\b.pdf", true), "COPIE\\nouveau\\b.pdf");
}

TEST_F(StockageFichiersExternes, DeplacementsAppliquesMessagesPourLesEchecs) {
    Ecrire(Principal("DOCS/a.pdf"), "A");
    Ecrire(Principal("DOCS/c.pdf"), "C");
    Ecrire(Principal("COPIE/sous/c2.pdf"), "cible existante");
    auto modif = [&](uint32_t ANumero, const std::string& AAncien, uint32_t AGenre, const std::string& ANouveau) {
        return TypeApplicationModifEmplacementFichierPhysique{AAncien, Principal("DOCS"), "DOCS", ANumero, AGenre, ANouveau};
    };
    const std::vector<std::string> messages = Stockage->AppliquerModificationsEmplacement(
        false, {modif(1, "a.pdf", GCopie, "sous\\a2.pdf"), modif(2, "absent.pdf", GCopie, "b.pdf"),
                modif(3, "c.pdf", GCopie, "sous\\c2.pdf"), modif(4, "d.pdf", GDocs, "d.pdf")});
    EXPECT_EQ(Lire(Principal("COPIE/sous/a2.pdf")), "A");
    EXPECT_FALSE(fs::exists(Principal("DOCS/a.pdf")));
    EXPECT_EQ(Lire(Principal("COPIE/sous/c2.pdf")), "C") << "the file at the target gave way";
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0], "Le fichier externe n'existe pas dans la base (" + Principal("DOCS/absent.pdf") + ")");
    EXPECT_EQ(messages[1], "Le fichier externe n'existe pas dans la base (" + Principal("DOCS/d.pdf") + ")");
}

TEST_F(StockageFichiersExternes, DeplacementSurPlaceNeSupprimeRien) {
    Ecrire(Principal("DOCS/a.pdf"), "A");
    EXPECT_TRUE(Stockage
                    ->AppliquerModificationsEmplacement(
                        false, {{"a.pdf", Principal("DOCS"), "DOCS", 1, GDocs, "a.pdf"}})
                    .empty());
    EXPECT_EQ(Lire(Principal("DOCS/a.pdf")), "A");
}

TEST_F(StockageFichiersExternes, SansRenommerLaRacineSeulsSousDossierEtNomChangent) {
    // A file that lies under another root than the configured one stays under that root.
    Ecrire(D.Nom("autre_racine/DOCS/a.pdf"), "A");
    const std::vector<std::string> messages = Stockage->AppliquerModificationsEmplacement(
        true, {{"a.pdf", D.Nom("autre_racine/DOCS"), "DOCS", 1, GCopie, "b.pdf"}});
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(Lire(D.Nom("autre_racine/COPIE/b.pdf")), "A");
}

TEST_F(StockageFichiersExternes, RenommageRefuseUneCibleExistante) {
    Ecrire(Principal("DOCS/a.txt"), "A");
    Ecrire(Principal("DOCS/b.txt"), "B");
    EXPECT_FALSE(Stockage->RenommerFichier(GDocs, "a.txt", "b.txt"));
    EXPECT_EQ(Lire(Principal("DOCS/b.txt")), "B");
    EXPECT_TRUE(Stockage->RenommerFichier(GDocs, "a.txt", "sous\\c.txt"));
    EXPECT_EQ(Lire(Principal("DOCS/sous/c.txt")), "A");
}

TEST_F(StockageFichiersExternes, PurgeDesFichiersObsoletes) {
    for (const char* f : {"garde.txt", "x.pdf", "vieux.txt", "sous/garde2.txt", "sous/vieux2.txt", "vide/vieux3.txt"})
        Ecrire(Principal(std::string("DOCS/") + f), f);
    Stockage->SupprimerFichiersObsoletes(GDocs, {"garde.txt", "sous\\garde2.txt", "x_dupl.pdf"});
    EXPECT_TRUE(fs::exists(Principal("DOCS/garde.txt")));
    EXPECT_TRUE(fs::exists(Principal("DOCS/sous/garde2.txt")));
    EXPECT_TRUE(fs::exists(Principal("DOCS/x.pdf"))) << "read by the article x_dupl.pdf";
    EXPECT_FALSE(fs::exists(Principal("DOCS/vieux.txt")));
    EXPECT_FALSE(fs::exists(Principal("DOCS/sous/vieux2.txt")));
    EXPECT_FALSE(fs::exists(Principal("DOCS/vide"))) << "emptied folder removed";
    EXPECT_EQ(Stockage->GetFichiersRepertoireGenre(GDocs), (std::vector<std::string>{"garde.txt", "x.pdf"}));
    Stockage->SupprimerRepertoiresGenres({GDocs, GPhoto});
    EXPECT_FALSE(fs::exists(Principal("DOCS")));
}

TEST_F(StockageFichiersExternes, GenreChiffreEcritChiffreEtCompresse) {
    const Octets contenu(5000, 'z');
    Stockage->EcrireContenu(4, GSecret, "s.bin", contenu);
    const std::string disque = Lire(Principal("SECRET/s.bin"));
    EXPECT_EQ(disque.substr(0, 4), "FSFB");
    EXPECT_LT(disque.size(), contenu.size());
    EXPECT_EQ(LireContenu(4, GSecret, "s.bin", contenu), contenu);
    EXPECT_EQ(Stockage->GetEtatFichier(4, GSecret, "s.bin", 5000, HacherMD5(contenu)), 3);
}

TEST_F(StockageFichiersExternes, ExtracteursSelonLeGenre) {
    TRef<IExtracteurItemPersistancePhysique> extracteur;
    std::vector<TRef<IModificateurNomFichier>> modificateurs;
    Stockage->CreerExtracteur(GSecret, "lot", "", "", extracteur, modificateurs);
    const Octets contenu(3000, 'e');
    extracteur->ExtraireDepuisOctets(contenu, "dossier\\item.bin");
    const std::string chiffre = Lire(Principal("SECRET/lot/dossier/item.bin"));
    EXPECT_EQ(chiffre.substr(0, 4), "FSFB");
    EXPECT_LT(chiffre.size(), contenu.size()) << "always compressed";
    EXPECT_EQ(LireContenu(0, GSecret, "lot\\dossier\\item.bin", contenu), contenu);
    EXPECT_THROW(extracteur->ExtraireDepuisOctets(contenu, "..\\..\\hors.bin"), std::exception);
    Stockage->CreerExtracteur(GDocs, "lot", "", "", extracteur, modificateurs);
    extracteur->ExtraireDepuisOctets(contenu, "item.bin");
    EXPECT_EQ(Lire(Principal("DOCS/lot/item.bin")), std::string(3000, 'e'));
}

TEST_F(StockageFichiersExternes, ArchivageDepuisLeDisque) {
    class TCompresseurNoteur : public TCompresseurZip {
    public:
        std::vector<std::string> Ajouts;
        void Ouvrir(const std::string&, bool) override {}
        bool AjouterFichier(const std::string& ANom, const TypeInformationsArchiveStream& AInfos,
                            ITransformateurNomFichierAAjouter*) override {
            Ajouts.push_back(ANom + " <" + AInfos.BaseDirectory + ">");
            return true;
        }
        bool AjouterFichierDepuisStream(const std::string& ANom, TFlux& AFlux, const TypeInformationsArchiveStream&,
                                        ITransformateurNomFichierAAjouter*) override {
            std::string contenu(static_cast<size_t>(AFlux.OctetsRestants()), '\0');
            AFlux.LireExactement(contenu.data(), contenu.size());
            Ajouts.push_back(ANom + " = " + contenu);
            return true;
        }
    } compresseur;
    // An empty list touches nothing, not even the configuration.
    TRef<TInstanciateurEssai> instanciateur = Creer<TInstanciateurEssai>(D.Nom());
    TRef<TGestionFichierPhysiqueFichierExterneNativeWindows> neuf = Creer<TGestionFichierPhysiqueFichierExterneNativeWindows>(
        Gestion(), TRef<IInstanciateurConfigurationFichierExterne>(instanciateur.Get()), false);
    EXPECT_EQ(neuf->ArchiverRepertoires(GDocs, {}, nullptr, compresseur, true), 0);
    EXPECT_EQ(instanciateur->Instanciations, 0);

    Ecrire(Principal("PHOTO/a.jpg"), "a");
    Ecrire(D.Nom("ancienne/PHOTO/b.jpg"), "b");
    Stockage->EcrireContenu(0, GSecret, "s.txt", Texte("clair"));
    EXPECT_EQ(Stockage->ArchiverRepertoires(GPhoto, {"a.jpg", "b.jpg", "absent.jpg", "..\\..\\x"}, nullptr, compresseur,
                                            true),
              2);
    EXPECT_TRUE(Stockage->ArchiverFichierDepuisDisque(0, GSecret, "s.txt", nullptr, compresseur, true));
    EXPECT_EQ(compresseur.Ajouts,
              (std::vector<std::string>{Principal("PHOTO/a.jpg") + " <" + D.Nom("principale") + ">",
                                        D.Nom("ancienne/PHOTO/b.jpg") + " <" + D.Nom("ancienne") + ">",
                                        Principal("SECRET/s.txt") + " = clair"}));
}

} // namespace

namespace {

TEST_F(StockageFichiersExternes, ArchivageDeContenusDonnes) {
    class TCompresseurNoteur : public TCompresseurZip {
    public:
        std::vector<std::string> Ajouts;
        void Ouvrir(const std::string&, bool) override {}
        bool AjouterFichier(const std::string&, const TypeInformationsArchiveStream&,
                            ITransformateurNomFichierAAjouter*) override {
            return false;
        }
        bool AjouterFichierDepuisStream(const std::string& ANom, TFlux& AFlux, const TypeInformationsArchiveStream& AInfos,
                                        ITransformateurNomFichierAAjouter*) override {
            std::string contenu(static_cast<size_t>(AFlux.OctetsRestants()), '\0');
            AFlux.LireExactement(contenu.data(), contenu.size());
            Ajouts.push_back(ANom + " <" + AInfos.BaseDirectory + "> = " + contenu);
            return true;
        }
    } compresseur;
    TFluxMemoire flux(Texte("donné"));
    EXPECT_TRUE(Stockage->ArchiverFichier(0, GDocs, "Sous\\a.pdf", flux, compresseur, true, ""));
    flux.SetPosition(0);
    EXPECT_TRUE(Stockage->ArchiverFichier(0, GDocs, "Sous\\a.pdf", flux, compresseur, false, "impose.pdf"));
    EXPECT_EQ(compresseur.Ajouts,
              (std::vector<std::string>{Principal("DOCS/Sous/a.pdf") + " <" + D.Nom("principale") + "> = donné",
                                        Principal("DOCS/Sous/impose.pdf") + " <> = donné"}));
}

} // namespace
