#include "web-server/project/FichiersExternesTable.h"

#include "CommunProduits/base/Chaines.h"
#include "CommunProduits/security/Hachage.h"
#include "fuzz/GestionSansRsa.h"
#include "CommunProduits/data/LectureBase.h"
#include "web-server/project/FichiersExternesLectureBase.h"
#include "web-server/project/FichiersExternesStockage.h"

#include "CommunProduits/data/tests/FichierZezBaseEssai.h"
#include "CommunProduits/data/tests/ZezBaseTransEssai.h"
#include "web-server/project/tests/FichiersExternesEssai.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace qv;
using namespace essai_fichiers_externes;
namespace fs = std::filesystem;

namespace {

using Octets = std::vector<uint8_t>;

TRef<TGestionFichierPhysiqueFichierExterneNativeWindows> CreerStockage(const std::string& ARacine) {
    return Creer<TGestionFichierPhysiqueFichierExterneNativeWindows>(
        TRef<IGestionChiffrementAsymCertificatBasNiveau>(Creer<essai::TGestionSansRsa>().Get()),
        TRef<IInstanciateurConfigurationFichierExterne>(Creer<TInstanciateurEssai>(ARacine).Get()), false);
}

TypeFichierExterne Fichier(uint32_t AGenre, const std::string& AChemin, const Octets& AContenu = {}) {
    TypeFichierExterne f;
    f.Genre = AGenre;
    f.CheminRelatif_ = AChemin;
    f.Taille = static_cast<int64_t>(AContenu.size());
    if (!AContenu.empty())
        f.Checksum = HacherMD5(AContenu);
    return f;
}

class TableFichiersExternes : public ::testing::Test {
protected:
    TDossierTemporaire D;
    std::unique_ptr<TBaseXiFichiers> Base = CreerBaseXi<TBaseXiFichiers>(1);
    TXiFichierExterne& T = *Base->Fichiers;
    TRef<TGestionFichierPhysiqueFichierExterneNativeWindows> Stockage = CreerStockage(D.Nom());

    void SetUp() override {
        T.SetGestionFichierPhysique(TRef<IGestionFichierPhysiqueFichierExterne>(Stockage.Get()));
        T.InitialiserGestionFichierPhysique(D.Nom("base.zz"));
    }
    uint32_t Ajouter(uint32_t AGenre, const std::string& AChemin, const Octets& AContenu = {}) {
        TypeFichierExterne f = Fichier(AGenre, AChemin, AContenu);
        return T.Creer(f);
    }
    // An article and its file.
    uint32_t AjouterAvecFichier(uint32_t AGenre, const std::string& AChemin, const std::string& AContenu) {
        const uint32_t n = Ajouter(AGenre, AChemin, Texte(AContenu));
        T.EcrireContenuFichier(n, T.GetArticle(n), Texte(AContenu));
        return n;
    }
    std::string Principal(const std::string& ARelatif) { return D.Nom("principale/" + ARelatif); }
};

TEST_F(TableFichiersExternes, RechercheParGenreEtChemin) {
    const uint32_t b = Ajouter(GDocs, "b.pdf");
    const uint32_t a = Ajouter(GDocs, "Sous\\a.pdf");
    const uint32_t p = Ajouter(GPhoto, "a.pdf");
    EXPECT_EQ(T.ChercherNumero(GDocs, "Sous\\a.pdf"), a);
    EXPECT_EQ(T.ChercherNumero(GDocs, "sous\\a.pdf"), a) << "the table's ordinary text comparison";
    EXPECT_TRUE(T.Existe(GPhoto, "a.pdf"));
    EXPECT_FALSE(T.Existe(GCopie, "a.pdf"));
    uint32_t n = 0;
    EXPECT_TRUE(T.TrouverNumero(GDocs, "b.pdf", n));
    EXPECT_EQ(n, b);
    EXPECT_EQ(T.GetNumerosDuGenre(GDocs), (std::vector<uint32_t>{b, a}));
    EXPECT_EQ(T.GetRang(b), 1);
    EXPECT_EQ(T.GetRang(a), 2);
    EXPECT_EQ(T.GetRang(p), 3);
    EXPECT_EQ(T.GetRang(99), 0);
    EXPECT_EQ(T.GetNomFichier(a), "a.pdf");
    EXPECT_EQ(T.GetGenre(p), GPhoto);
    EXPECT_EQ(T.GetGenre(99), 0u);
    EXPECT_TRUE(T.GetChecksum(99).empty());
    TypeFichierExterne double_ = Fichier(GDocs, "b.pdf");
    EXPECT_THROW(T.Creer(double_), std::exception) << "the kind-and-path key is unique";
}

TEST_F(TableFichiersExternes, CheminRelatifDisponible) {
    Ajouter(GDocs, "Docs\\pris.txt");
    const struct {
        const char* Chemin;
        bool Disponible;
    } cas[] = {
        {"Docs\\com1.txt", false},  {"Docs\\com10.txt", true}, {"Docs\\console.txt", true}, {"Docs\\aux", false},
        {"AUX.tar.gz", true},       {"nul", false},            {"Docs/LPT9.doc", false},    {"x:prn.txt", false},
        {"Docs\\pris.txt", false},  {"Docs\\libre.txt", true},
    };
    for (const auto& c : cas)
        EXPECT_EQ(T.CheminRelatifDisponible(c.Chemin, GDocs, false), c.Disponible) << c.Chemin;
    EXPECT_TRUE(T.CheminRelatifDisponible("Docs\\pris.txt", GPhoto, false)) << "another kind";
    EXPECT_THROW(T.CheminRelatifDisponible("a<b.txt", GDocs, false), EArgumentException);
    EXPECT_THROW(T.CheminRelatifDisponible(std::string("a\x01.txt"), GDocs, false), EArgumentException);
    // A file already on disk.
    fs::create_directories(Principal("DOCS"));
    std::ofstream(Principal("DOCS/disque.txt")) << "x";
    EXPECT_TRUE(T.CheminRelatifDisponible("disque.txt", GDocs, false));
    EXPECT_FALSE(T.CheminRelatifDisponible("disque.txt", GDocs, true));
}

TEST_F(TableFichiersExternes, RenommageAvecSoulignes) {
    Ajouter(GDocs, "Docs\\a.pdf");
    Ajouter(GDocs, "Docs\\_a.pdf");
    const uint32_t n = Ajouter(GDocs, "autre.pdf");
    T.ModifierCheminRelatif(n, "Docs\\a.pdf", true);
    EXPECT_EQ(T.GetArticle(n).CheminRelatif_, "Docs\\__a.pdf");
    const uint32_t m = Ajouter(GDocs, "encore.pdf");
    EXPECT_THROW(T.ModifierCheminRelatif(m, "Docs\\a.pdf", false), std::exception) << "no free name sought";
    EXPECT_THROW(T.ModifierCheminRelatif(99, "x.pdf", true), EResultat);
    EXPECT_THROW(T.ModifierGenre(99, GCopie, true), EResultat);
}

TEST_F(TableFichiersExternes, ModificationsEmplacementJusquALApplication) {
    const uint32_t n = AjouterAvecFichier(GDocs, "a.pdf", "contenu A");
    const uint32_t supprime = AjouterAvecFichier(GDocs, "s.pdf", "contenu S");
    T.ModifierGenre(n, GCopie, true);
    T.ModifierCheminRelatif(n, "Classe\\b.pdf", true);
    T.ModifierCheminRelatif(supprime, "s2.pdf", true);
    // The file has not moved: every access still finds it where it is.
    EXPECT_TRUE(T.ModificationsEmplacementEnAttente());
    EXPECT_EQ(T.GetCheminFichierPhysique(n, true), "DOCS\\a.pdf");
    EXPECT_EQ(T.LireContenuFichier(n, false), Texte("contenu A"));
    EXPECT_TRUE(T.FichierPhysiqueSynchronise(n));
    T.Supprimer(supprime);
    EXPECT_TRUE(T.AppliquerModificationsEmplacement(false).empty()) << "the deleted article's change is dropped";
    EXPECT_FALSE(T.ModificationsEmplacementEnAttente());
    EXPECT_EQ(Lire(Principal("COPIE/Classe/b.pdf")), "contenu A");
    EXPECT_FALSE(fs::exists(Principal("DOCS/a.pdf")));
    EXPECT_TRUE(fs::exists(Principal("DOCS/s.pdf"))) << "a deleted article's file is not moved";
    EXPECT_EQ(T.GetCheminFichierPhysique(n, true), "COPIE\\Classe\\b.pdf");
    EXPECT_EQ(T.LireContenuFichier(n, false), Texte("contenu A"));
}

TEST_F(TableFichiersExternes, ModifierGenreSansDeplacementNeNoteRien) {
    const uint32_t n = Ajouter(GDocs, "a.pdf");
    T.ModifierGenre(n, GCopie, false);
    EXPECT_FALSE(T.ModificationsEmplacementEnAttente());
    EXPECT_EQ(T.GetGenre(n), GCopie);
}

TEST_F(TableFichiersExternes, ContenuModifieEtCorrespond) {
    const Octets contenu = Texte("abc");
    const uint32_t n = Ajouter(GDocs, "a.txt", contenu);
    const struct {
        TypeFichierExterne Fichier;
        uint32_t Numero;
        bool Modifie;
    } cas[] = {
        {Fichier(GDocs, "a.txt", contenu), n, false},
        {Fichier(GDocs, "a.txt", Texte("abd")), n, true},
        {Fichier(GDocs, "a.txt"), n, false},  // no size: nothing to compare
        {Fichier(GDocs, "a.txt"), 99, true}, // an absent article counts as changed
    };
    for (const auto& c : cas)
        EXPECT_EQ(T.ContenuModifie(c.Numero, c.Fichier), c.Modifie);
    EXPECT_TRUE(T.CheminRelatifModifie(n, Fichier(GDocs, "b.txt")));
    EXPECT_FALSE(T.CheminRelatifModifie(n, Fichier(GDocs, "A.TXT")));
    EXPECT_FALSE(T.CheminRelatifModifie(99, Fichier(GDocs, "b.txt")));
    EXPECT_TRUE(TXiFichierExterne::ContenuCorrespond(contenu, Fichier(GDocs, "x", contenu)));
    EXPECT_FALSE(TXiFichierExterne::ContenuCorrespond(Texte("abd"), Fichier(GDocs, "x", contenu)));
}

TEST_F(TableFichiersExternes, LectureEcritureParLaTable) {
    const uint32_t n = AjouterAvecFichier(GSecret, "s.txt", "secret");
    EXPECT_EQ(T.LireContenuFichier(n, false), Texte("secret"));
    EXPECT_EQ(Lire(Principal("SECRET/s.txt")).substr(0, 4), "FSFB");
    TDateTime date = 0;
    std::string chemin;
    EXPECT_EQ(T.LireContenuFichierAvecDate(n, false, date, chemin), Texte("secret"));
    EXPECT_EQ(chemin, "s.txt");
    EXPECT_GT(date, 0);
    EXPECT_EQ(T.GetEtatFichierPhysique(n), 3);
    EXPECT_TRUE(T.EstASynchroniser(AjouterAvecFichier(GDocs, "d.txt", "d")));
    EXPECT_FALSE(T.EstASynchroniser(n));
    EXPECT_TRUE(T.ExisteGenreASynchroniser());
    bool egal = false;
    EXPECT_TRUE(T.CheminFichierPhysiqueEgal(n, "s.txt", egal));
    EXPECT_TRUE(egal);
    // An article whose size and digest are unknown: computed from the file.
    const uint32_t m = Ajouter(GDocs, "sans.txt");
    T.EcrireContenuParChemin(GDocs, "sans.txt", Texte("1234"));
    EXPECT_THROW(T.LireContenuFichier(m, false), EResultat) << "size 0 does not match";
    int64_t taille = 0;
    Octets empreinte;
    T.CalculerTailleEtChecksum(m, taille, empreinte);
    EXPECT_EQ(taille, 4);
    EXPECT_EQ(empreinte, HacherMD5(Texte("1234")));
    // An absent article.
    try {
        T.LireContenuFichier(99, false);
        FAIL();
    } catch (const std::exception& e) {
        TypeCompteRenduActionFichierExterne code = CRFEX_OK;
        EXPECT_TRUE(EstErreurFichierExterne(e, &code));
        EXPECT_EQ(code, CRFEX_ArticleInexistant);
    }
    EXPECT_FALSE(T.SupprimerFichierPhysique(99));
    EXPECT_TRUE(T.SupprimerFichierPhysique(n));
    EXPECT_FALSE(T.FichierPhysiqueExiste(n));
    EXPECT_EQ(T.GetEtatFichierPhysique(n), 0);
}

TEST_F(TableFichiersExternes, PurgeDesGenresASynchroniser) {
    AjouterAvecFichier(GDocs, "garde.txt", "g");
    AjouterAvecFichier(GPhoto, "photo.jpg", "p");
    const uint32_t n = AjouterAvecFichier(GDocs, "orphelin.txt", "o");
    std::ofstream(Principal("PHOTO/inconnue.jpg")) << "i";
    T.Supprimer(n);
    T.SupprimerFichiersObsoletes();
    EXPECT_TRUE(fs::exists(Principal("DOCS/garde.txt")));
    EXPECT_FALSE(fs::exists(Principal("DOCS/orphelin.txt")));
    EXPECT_TRUE(fs::exists(Principal("PHOTO/inconnue.jpg"))) << "kind not marked for the purge";
}

TEST_F(TableFichiersExternes, SansStockageNiControleur) {
    std::unique_ptr<TBaseXiFichiers> base = CreerBaseXi<TBaseXiFichiers>(2);
    TXiFichierExterne& t = *base->Fichiers;
    TypeFichierExterne f = Fichier(GDocs, "a.txt");
    const uint32_t n = t.Creer(f);
    EXPECT_FALSE(t.ModificationFichierPhysiqueAutorisee());
    EXPECT_EQ(t.GetDateModificationFichierPhysique(n), 0);
    t.InitialiserGestionFichierPhysique("/x.zz");
    EXPECT_THROW(t.LireContenuFichier(n, false), Exception);
    t.SetControleurModificationFichierPhysique(TRef<IControleurModificationFichierPhysique>(
        Creer<TControleurModificationFichierPhysique>(base.get()).Get()));
    EXPECT_TRUE(t.ModificationFichierPhysiqueAutorisee());
}

// Notes the entries it is given.
class TJournalEvenementsEssai : public TImplemente<TObjetInterfacable, IAdminJournalEvenement> {
public:
    std::vector<std::string> Entrees;
    void AjouterEvenement(const std::vector<std::string>& ACategories, int32_t AStatut, const std::string& AMessage) override {
        Entrees.push_back(ACategories.at(0) + " " + std::to_string(AStatut) + " " + AMessage);
    }
};

TEST_F(TableFichiersExternes, ConversionEcritSesMessagesAuJournalDeLaBase) {
    const uint32_t present = AjouterAvecFichier(GDocs, "a.pdf", "A");
    const uint32_t absent = Ajouter(GDocs, "perdu.pdf");
    TUtilitaireConversionFichiersExternes conversion(&T, Base.get());
    conversion.ModifierGenre(present, GCopie, true);
    conversion.ModifierCheminRelatif(absent, "retrouve.pdf", true);
    // Without a journal the moves are made all the same.
    conversion.AppliquerModifFichierExterneSurConversion(false);
    EXPECT_EQ(Lire(Principal("COPIE/a.pdf")), "A");

    TRef<TJournalEvenementsEssai> journal = Creer<TJournalEvenementsEssai>();
    Base->GetExtensions()->Ajouter(TRef<IAdminJournalEvenement>(journal.Get()));
    conversion.ModifierCheminRelatif(absent, "encore.pdf", true);
    conversion.ModifierGenre(present, GDocs, true);
    conversion.AppliquerModifFichierExterneSurConversion(false);
    EXPECT_EQ(Lire(Principal("DOCS/a.pdf")), "A");
    EXPECT_EQ(journal->Entrees, (std::vector<std::string>{"BASE 2 Le fichier externe n'existe pas dans la base (" +
                                                          Principal("DOCS/retrouve.pdf") + ")"}));
}

// ---- Stored layouts ----

// Counts the calls of the stored table's hooks.
class TServiceFichierExterneEssai : public TImplemente<TObjetInterfacable, IServiceFichierExterne> {
public:
    int RollBacks = 0;
    int Suppressions = 0;
    void RollBack() override { ++RollBacks; }
    void SupprimerRollBackInformations() override { ++Suppressions; }
};

class TZezBaseFichiers : public TZezBaseTrans {
public:
    using TZezBaseTrans::TZezBaseTrans;
    TZezXi* Table = nullptr;
    // As the product registers it: the layout by the base's version, then the store told the base's file.
    void DeclarerParametresBase() override {
        const bool avant2025 = TypeVersion(GetVersion(), 1, true) < TypeVersion{2025};
        Table = DeclarerZezXi(avant2025 ? &FabriqueZezXi<TZezFichierExterneCPAvant2025> : &FabriqueZezXi<TZezFichierExterneCP>,
                              &TXiFichierExterne::InfoClasse(), CNomStockageFichierExterne, {}, 64, 0, false, SD_Normale);
        GetBaseXi()->GetXi<TXiFichierExterne>()->InitialiserGestionFichierPhysique(NomFichier());
    }
};

TRef<IInformationApplication> Programme(const TypeVersion& AVersion) {
    return TRef<IInformationApplication>(
        Creer<TInformationApplication>("KALENDRA", pvKalendra, GAI_ServeurHttp, AVersion, 0, FRANCE, meAucun).Get());
}

// A base of the external-file table stored by a program of version AVersion, with a store over ARacine.
struct TEnsembleFichiers {
    std::unique_ptr<TBaseXiFichiers> BaseXi;
    TRef<essai_fichier_zez::TPersonnalisationFichier> Personnalisation = Creer<essai_fichier_zez::TPersonnalisationFichier>();
    TRef<TZezBaseFichiers> Base;
    TRef<essai_trans::TInterlocuteurEssai> Interlocuteur = Creer<essai_trans::TInterlocuteurEssai>(essai_trans::CListePrincipale);
    TRef<TServiceFichierExterneEssai> Service = Creer<TServiceFichierExterneEssai>();
    TRef<TGestionFichierPhysiqueFichierExterneNativeWindows> Stockage;

    TEnsembleFichiers(const TypeVersion& AVersion, const std::string& ARacine) {
        DeclarerClasses_CommunProduitsBase();
        DeclarerClasses_CommunProduitsData();
        DeclarerClassesFormatBase_Data();
        BaseXi = CreerBaseXi<TBaseXiFichiers>(1);
        BaseXi->GetChiffreurBase()->SetGestionSecret(
            TGestionSecretChiffrementSymetrique::Creer(essai_fichier_zez::SourceCles(), 0).Get());
        Stockage = CreerStockage(ARacine);
        BaseXi->Fichiers->SetGestionFichierPhysique(TRef<IGestionFichierPhysiqueFichierExterne>(Stockage.Get()));
        Interlocuteur->Proxies.Recenser(IServiceFichierExterne::IID, Service->CommeInterface());
        Base = Creer<TZezBaseFichiers>(1, BaseXi.get(), 0, Personnalisation, Programme(AVersion));
        Base->SetVersion(AVersion, true);
        Base->SetInterlocuteur(Interlocuteur.Get());
    }
    ~TEnsembleFichiers() {
        Base->Detruire();
        Base = nullptr;
        BaseXi.reset();
    }
    Octets EnFlux() {
        auto cible = TFichierReseau::CreerSurFlux(new TFluxMemoire(), true);
        EXPECT_FALSE(Base->Fichier()->Ecrire(&cible->Formateur(), 0, 0, false, false, false, nullptr, false));
        return static_cast<TFluxMemoire&>(cible->Formateur().GetFlux()).Copier();
    }
};

bool Contient(const Octets& AOctets, const Octets& AMotif) {
    return std::search(AOctets.begin(), AOctets.end(), AMotif.begin(), AMotif.end()) != AOctets.end();
}

TEST(StockageTableFichiersExternes, DispositionActuelleEtAvant2025) {
    TDossierTemporaire d;
    const Octets md5 = HacherMD5(Texte("contenu"));
    for (const TypeVersion& version : {TypeVersion{2025, 1, 0, 0}, TypeVersion{2024, 1, 0, 0}}) {
        SCOPED_TRACE(version.EnChaine(".", 0));
        const bool avant2025 = version.Numeros[0] < 2025;
        TEnsembleFichiers source(version, d.Nom());
        ASSERT_NE(source.Base->Table, nullptr);
        EXPECT_EQ(dynamic_cast<TZezFichierExterneCPAvant2025*>(source.Base->Table) != nullptr, avant2025);
        TypeFichierExterne f = Fichier(GDocs, "Sous\\é.pdf", Texte("contenu"));
        source.BaseXi->Fichiers->Creer(f);
        const Octets flux = source.EnFlux();
        EXPECT_EQ(Contient(flux, OctetsVersHexaUtf8(md5)), avant2025) << "the digest as text before 2025";
        EXPECT_EQ(Contient(flux, md5), !avant2025);

        TEnsembleFichiers cible(version, d.Nom());
        TFluxMemoire fluxBase(flux), fluxParametres;
        ASSERT_TRUE(LireBaseDepuisFluxRecus(*cible.Base, 1, fluxBase, d.Nom("lue.zz"), fluxParametres, 2, nullptr));
        TXiFichierExterne& t = *cible.BaseXi->Fichiers;
        const uint32_t n = t.ChercherNumero(GDocs, "Sous\\é.pdf");
        ASSERT_NE(n, 0u);
        EXPECT_EQ(t.GetChecksum(n), md5);
        EXPECT_EQ(t.GetArticle(n).Taille, 7);
        // A received stream: no roll-back; the undo information is forgotten after the current layout only.
        EXPECT_EQ(cible.Service->RollBacks, 0);
        EXPECT_EQ(cible.Service->Suppressions, avant2025 ? 0 : 1);
    }
}

TEST(StockageTableFichiersExternes, DeplacementsEnAttenteAppliquesApresLecture) {
    TDossierTemporaire d;
    const TypeVersion version{2025, 1, 0, 0};
    TEnsembleFichiers source(version, d.Nom());
    TypeFichierExterne f = Fichier(GCopie, "Classe\\b.pdf", Texte("B"));
    const uint32_t n = source.BaseXi->Fichiers->Creer(f);
    const Octets flux = source.EnFlux();

    TEnsembleFichiers cible(version, d.Nom());
    cible.Stockage->Initialiser(d.Nom("lue.zz"));
    // A conversion noted that the file of article n still lies at its old place.
    fs::create_directories(d.Nom("principale/DOCS"));
    std::ofstream(d.Nom("principale/DOCS/a.pdf")) << "B";
    cible.Stockage->NoterModificationEmplacement(n, GDocs, "a.pdf");
    TFluxMemoire fluxBase(flux), fluxParametres;
    ASSERT_TRUE(LireBaseDepuisFluxRecus(*cible.Base, 1, fluxBase, d.Nom("lue.zz"), fluxParametres, 2, nullptr));
    EXPECT_FALSE(cible.Stockage->ModificationsEmplacementEnAttente());
    EXPECT_EQ(Lire(d.Nom("principale/COPIE/Classe/b.pdf")), "B");
    EXPECT_FALSE(fs::exists(d.Nom("principale/DOCS/a.pdf")));
    EXPECT_EQ(cible.Service->Suppressions, 1);
}

TEST(StockageTableFichiersExternes, BaseLueDeSonFichierDefaitLesTransactionsInachevees) {
    TDossierTemporaire d;
    const TypeVersion version{2025, 1, 0, 0};
    const std::string nom = d.Nom("base.zz");
    {
        TEnsembleFichiers source(version, d.Nom());
        TypeFichierExterne f = Fichier(GDocs, "a.pdf", Texte("A"));
        source.BaseXi->Fichiers->Creer(f);
        source.Base->Fichier()->SetNomFichier(nom, true);
        ASSERT_FALSE(source.Base->Fichier()->Creer(GOF_LectureEcriture));
        ASSERT_FALSE(source.Base->Fichier()->Ecrire(nullptr, 0, 0, false, false, false, nullptr, false));
        source.Base->Fichier()->Fermer();
    }
    TEnsembleFichiers cible(version, d.Nom());
    TLectureZezBase lecture(*cible.Base);
    lecture.LireBaseDepuisFichiers({nom});
    EXPECT_NE(cible.BaseXi->Fichiers->ChercherNumero(GDocs, "a.pdf"), 0u);
    EXPECT_EQ(cible.Service->RollBacks, 1) << "same version: the unfinished file operations are undone";
    EXPECT_EQ(cible.Service->Suppressions, 1);
    cible.Base->Fichier()->Fermer();
}

} // namespace
