#include "CommunProduits/data/EcritureBase.h"

#include "CommunProduits/data/PersonnalisationsUtilisateurs.h"
#include "CommunProduits/data/ZezParametresBase.h"

#include "CommunProduits/data/tests/FichierZezBaseEssai.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace qv;
using namespace essai_zez;
using namespace essai_fichier_zez;
namespace fs = std::filesystem;

namespace {

// ---- Fixtures ----

// What the test files are told to do, and what they saw.
struct TConsignesFichier {
    bool EchecEcriture = false;
    bool RefusSuppression = false;
    bool EchecReouverture = false;
    std::vector<std::string> Ecritures; // "binaire avant apres" per write
};
TConsignesFichier& Consignes() {
    static TConsignesFichier c;
    return c;
}

// The base file that stores the block "GRILLE", with the failures it is told to have.
class TFichierEssai : public TFichierParametres {
public:
    using TFichierParametres::TFichierParametres;
    TRef<IResultat> Ecrire(IFormatter* ACible, uint8_t AModeCle, double ADate, bool ABinaire, bool AAvant,
                           bool AApres, IProgression* AProgression, bool AReessayer) override {
        Consignes().Ecritures.push_back(std::to_string(ABinaire) + std::to_string(AAvant) +
                                        std::to_string(AApres));
        if (Consignes().EchecEcriture)
            throw std::runtime_error("disque plein");
        return TFichierZezBase::Ecrire(ACible, AModeCle, ADate, ABinaire, AAvant, AApres, AProgression,
                                       AReessayer);
    }
    bool Supprimer() override { return !Consignes().RefusSuppression && TFichierZezBase::Supprimer(); }
    void Rouvrir(bool AAutorise) override {
        if (Consignes().EchecReouverture)
            throw EExceptionEcritureFichier(TRef<IResultat>(qv::Creer<TErreur>("perdu").Get()));
        TFichierZezBase::Rouvrir(AAutorise);
    }
};

// A stored base whose writing hooks note what they saw.
class TZezBaseEcriture : public TZezBaseParametres {
public:
    using TZezBaseParametres::TZezBaseParametres;

    bool ParametresUtilisateur = false;
    bool EchecInfosUtilisateur = false;
    int32_t InfoLue = 0;
    std::vector<std::string> Journal;
    uint32_t EtatsAuControle = 0;
    TRef<IResultat> ResultatControle;

    void PreparerEcriture(bool AVersFormateur) override {
        Journal.push_back(std::string("PreparerEcriture ") + (AVersFormateur ? "formateur" : "fichier"));
    }
    TRef<IResultat> ControlerBase(int32_t AMoment) override {
        Journal.push_back("ControlerBase " + std::to_string(AMoment));
        EtatsAuControle = GetEtats();
        return ResultatControle;
    }
    bool AvecParametresUtilisateur(bool) override { return ParametresUtilisateur; }
    TRef<IResultat> EcrireInfosUtilisateur(IFormatter& F) override {
        TZezBaseParametres::EcrireInfosUtilisateur(F);
        if (EchecInfosUtilisateur)
            throw std::runtime_error("illisible");
        F.EcrireInteger(77);
        return {};
    }
    void LireInfosUtilisateur(IFormatter& F) override { InfoLue = F.LireInteger(); }
    void TerminerInitialisation() override { Journal.push_back("TerminerInitialisation"); }
    void SurEchecLecture() override { Journal.push_back("SurEchecLecture"); }
};

struct TEnsemble : TEnsembleFichierDe<TZezBaseEcriture> {
    explicit TEnsemble(TRef<ISessionDeTravail> ASession = {})
        : TEnsembleFichierDe(FabriqueParametres<TFichierEssai>(), std::move(ASession)) {}
    void Remplir() {
        const uint32_t g1 = CreerGroupe("Bleus");
        CreerGroupe("Verts");
        CreerMembre("Ana", "s1", g1);
        CreerMembre("Cyd", "s3", 0);
        Base->Bloc->Nombre = 42;
        Base->Bloc->Texte = "réglé";
    }
};

// The writing of such a base.
class TEcritureEssai : public TEcritureZezBase {
public:
    explicit TEcritureEssai(TZezBaseEcriture& ABase) : TEcritureZezBase(ABase), Crochets(ABase) {}
    TZezBaseEcriture& Crochets;
};

bool Existe(const std::string& ANom) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(ANom, ec));
}

std::string FichierUtilisateur(const std::string& ABase, uint32_t AUtilisateur) {
    return TGestionnaireFluxPersonnalisationsUtilisateur::NomFichier(ABase, 3, AUtilisateur, 1,
                                                                     CExtensionFluxUtilisateur);
}

class EcritureBase : public ::testing::Test {
protected:
    void SetUp() override { Consignes() = {}; }
    void TearDown() override { Consignes() = {}; }

    // A filled base with its own file named ANom, open for writing.
    void Ouvrir(TEnsemble& E, TEcritureEssai& W, const std::string& ANom) {
        E.Remplir();
        E.Fichier().SetNomFichier(ANom, true);
        E.Base->SetNomFichier(E.Fichier().GetNomFichier());
        ASSERT_FALSE(E.Fichier().Creer(GOF_LectureEcriture));
        ASSERT_FALSE(W.EcrireBaseFichier(nullptr, 0, 0));
    }

    TDossierEssai Dossier;
};

// ---- Writing ----

TEST_F(EcritureBase, EcritureDuFichierPropreEtatsEvenementsEtSession) {
    TRef<TSessionEssai> session = Creer<TSessionEssai>();
    TEnsemble e(session);
    TEcritureEssai w(*e.Base);
    Ouvrir(e, w, Dossier.Nom("base.zz"));
    TEcouteur ecouteur;
    ecouteur.Abonner(*e.Base);
    session->Ouverte = true;
    e.Base->AjouterEtat(CEtatCommandesRejouees);
    e.Base->SetVersionEcriture({2020, 1});
    w.Crochets.Journal.clear();
    TRef<TProgressionEssai> progression = Creer<TProgressionEssai>();
    TRef<IResultat> observe = Creer<TErreur>("rien");
    w.Base().SetObservateurResultats(
        ObservateurResultats([&](const TRef<IResultat>& R) { observe = R; }).Get());

    EXPECT_FALSE(w.EcrireBase(nullptr, 0, 0, 0, progression.Get()));

    EXPECT_EQ(w.Crochets.Journal, (std::vector<std::string>{"PreparerEcriture fichier", "ControlerBase 12"}));
    EXPECT_TRUE(w.Crochets.EtatsAuControle & (1u << CEtatEcriture));
    EXPECT_TRUE(w.Crochets.EtatsAuControle & (1u << CEtatEcritureFichierPropre));
    EXPECT_FALSE(w.Crochets.EtatsAuControle & (1u << CEtatCommandesRejouees));
    EXPECT_FALSE(e.Base->EtatPresent(CEtatEcriture));
    EXPECT_FALSE(e.Base->EtatPresent(CEtatEcritureFichierPropre));
    EXPECT_EQ(e.Base->VersionEcriture(), e.Base->GetVersion());
    EXPECT_EQ(ecouteur.Evenements,
              (std::vector<TypeEvenementZezBase>{evt_AvantEcritureBase, evt_ReussiteEcritureBase}));
    EXPECT_FALSE(session->Ouverte) << "the work session ends with the write";
    EXPECT_EQ(progression->Max, static_cast<int32_t>(e.Base->ZezXis().size()) + 1);
    EXPECT_GE(progression->Valeur, 1);
    EXPECT_EQ(observe.Get(), nullptr) << "the debugging observer got the (empty) result";

    // Bit 2 keeps the session; bit 3 skips the control; a formatter is not the own file.
    session->Ouverte = true;
    w.Crochets.Journal.clear();
    TFluxMemoire flux;
    EXPECT_FALSE(w.EcrireBaseDansFlux(flux, COptionEcritureGarderSession | COptionEcritureSansControle, 0, 0,
                                      nullptr));
    EXPECT_TRUE(session->Ouverte);
    EXPECT_EQ(w.Crochets.Journal, std::vector<std::string>{"PreparerEcriture formateur"});
    EXPECT_GT(flux.GetTaille(), 0);
}

TEST_F(EcritureBase, OptionsTransmisesAuFichier) {
    TEnsemble e;
    TEcritureEssai w(*e.Base);
    Ouvrir(e, w, Dossier.Nom("base.zz"));
    struct Cas {
        uint8_t Notification;
        const char* Attendu; // binaire, avant, apres
    };
    for (const Cas& c : {Cas{0, "000"}, Cas{1, "010"}, Cas{2, "001"}}) {
        SCOPED_TRACE(c.Notification);
        Consignes().Ecritures.clear();
        EXPECT_FALSE(w.EcrireBaseFichier(nullptr, 0, c.Notification));
        EXPECT_EQ(Consignes().Ecritures, std::vector<std::string>{c.Attendu});
    }
    Consignes().Ecritures.clear();
    TFluxMemoire flux;
    EXPECT_FALSE(w.EcrireBaseDansFlux(flux, COptionEcritureCibleBinaire | COptionEcritureNotifierAvant, 0, 0,
                                      nullptr));
    EXPECT_EQ(Consignes().Ecritures, std::vector<std::string>{"110"});
}

TEST_F(EcritureBase, CopieArchiveEnleveLEtat10MemePoseParLAppelant) {
    TEnsemble e;
    TEcritureEssai w(*e.Base);
    Ouvrir(e, w, Dossier.Nom("base.zz"));
    for (bool posePar : {false, true}) {
        SCOPED_TRACE(posePar);
        if (posePar)
            e.Base->AjouterEtat(CEtatCopieArchive);
        TFluxMemoire flux;
        EXPECT_FALSE(w.EcrireBaseDansFlux(flux, COptionEcritureCopieArchive, 0, 0, nullptr));
        EXPECT_TRUE(w.Crochets.EtatsAuControle & (1u << CEtatCopieArchive));
        EXPECT_FALSE(e.Base->EtatPresent(CEtatCopieArchive));
    }
}

TEST_F(EcritureBase, EchecDEcritureLeveAvecLeResultatRassemble) {
    TEnsemble e;
    TEcritureEssai w(*e.Base);
    Ouvrir(e, w, Dossier.Nom("base.zz"));
    const Octets avant = LireOctets(e.Base->NomFichier());
    TEcouteur ecouteur;
    ecouteur.Abonner(*e.Base);
    TRef<IResultat> observe;
    w.Base().SetObservateurResultats(
        ObservateurResultats([&](const TRef<IResultat>& R) { observe = R; }).Get());
    w.Crochets.ResultatControle = Creer<TErreur>("contrôle en échec");
    Consignes().EchecEcriture = true;
    try {
        w.EcrireBase(nullptr, COptionEcritureCopieArchive, 0, 0, nullptr);
        ADD_FAILURE() << "no exception";
    } catch (EExceptionEcritureFichier& x) {
        const auto m = Messages(x.GetResultat());
        ASSERT_FALSE(m.empty());
        EXPECT_EQ(m[0], STitreErreurEcritureBase);
        EXPECT_TRUE(Contient(m, "contrôle en échec"));
        EXPECT_TRUE(Contient(m, "disque plein"));
        EXPECT_EQ(observe.Get(), x.GetResultat().Get());
    }
    EXPECT_EQ(ecouteur.Evenements,
              (std::vector<TypeEvenementZezBase>{evt_AvantEcritureBase, evt_EchecEcritureBase}));
    for (int32_t etat : {CEtatEcriture, CEtatCopieArchive, CEtatEcritureFichierPropre})
        EXPECT_FALSE(e.Base->EtatPresent(etat)) << etat;
    EXPECT_EQ(LireOctets(e.Base->NomFichier()), avant) << "the file keeps its former content";
}

TEST_F(EcritureBase, FichierSansClasseDEcritureEstUnEchec) {
    TEnsemble e;
    e.Personnalisation->SansFormats = true;
    // The registry is taken at the construction: a new base over it.
    TRef<TZezBaseEcriture> base =
        Creer<TZezBaseEcriture>(1, e.BaseXi.get(), COptionBaseDetachee, e.Personnalisation, Application());
    base->SetVersion({2024, 1, 0, 0}, true);
    TEcritureEssai w(*base);
    TEcouteur ecouteur;
    ecouteur.Abonner(*base);
    TFluxMemoire flux;
    EXPECT_THROW(w.EcrireBaseDansFlux(flux, 0, 0, 0, nullptr), EExceptionEcritureFichier);
    EXPECT_TRUE(ecouteur.Contient(evt_EchecEcritureBase));
    EXPECT_FALSE(ecouteur.Contient(evt_ReussiteEcritureBase));
    base->Detruire();
}

// ---- Saving with the user parameters ----

TEST_F(EcritureBase, EnregistrerEtParametresUtilisateur) {
    struct Cas {
        uint8_t Mode;
        bool Avec;
        bool Ecrit;
    };
    for (const Cas& c :
         {Cas{0, true, false}, Cas{1, false, false}, Cas{1, true, true}, Cas{2, false, true}}) {
        SCOPED_TRACE(std::to_string(c.Mode) + " " + std::to_string(c.Avec));
        TDossierEssai dossier;
        TEnsemble e;
        TEcritureEssai w(*e.Base);
        Ouvrir(e, w, dossier.Nom("base.zz"));
        w.Crochets.ParametresUtilisateur = c.Avec;
        TEcouteur ecouteur;
        ecouteur.Abonner(*e.Base);
        EXPECT_FALSE(w.Enregistrer(3, 1234, 1, nullptr, 0, c.Mode, 0));
        std::vector<TypeEvenementZezBase> attendus{evt_DebutEnregistrer, evt_AvantEcritureBase,
                                                   evt_ReussiteEcritureBase};
        if (c.Ecrit)
            attendus.push_back(evt_DebutEnregistrerParametresUtilisateur);
        attendus.push_back(evt_FinEnregistrer);
        EXPECT_EQ(ecouteur.Evenements, attendus);
        const std::string util = FichierUtilisateur(e.Base->NomFichier(), 1234);
        EXPECT_EQ(Existe(util), c.Ecrit);
        if (c.Ecrit) {
            // The stream holds what EcrireInfosUtilisateur wrote, and the reading gets it back.
            const auto octets = TGestionnaireFluxPersonnalisationsUtilisateur().RecupererFlux(
                e.Base->NomFichier(), 3, 1234, 1);
            TFluxMemoire flux(octets);
            TBinaryFormatter f(TEncodage::UTF8(), &flux, false);
            EXPECT_EQ(f.LireInteger(), 77);
        }
    }
}

TEST_F(EcritureBase, EnregistrerIgnoreLEchecDesParametresMaisPasCeluiDeLEcriture) {
    TEnsemble e;
    TEcritureEssai w(*e.Base);
    Ouvrir(e, w, Dossier.Nom("base.zz"));
    w.Crochets.EchecInfosUtilisateur = true;
    TEcouteur ecouteur;
    ecouteur.Abonner(*e.Base);
    EXPECT_FALSE(w.Enregistrer(3, 1, 1, nullptr, 0, CParametresUtilisateurToujours, 0));
    EXPECT_TRUE(ecouteur.Contient(evt_FinEnregistrer));
    EXPECT_FALSE(Existe(FichierUtilisateur(e.Base->NomFichier(), 1)));

    ecouteur.Evenements.clear();
    Consignes().EchecEcriture = true;
    EXPECT_THROW(w.Enregistrer(3, 1, 1, nullptr, 0, CParametresUtilisateurAucun, 0),
                 EExceptionEcritureFichier);
    EXPECT_EQ(ecouteur.Evenements, (std::vector<TypeEvenementZezBase>{
                                       evt_DebutEnregistrer, evt_AvantEcritureBase, evt_EchecEcritureBase}));
}

TEST_F(EcritureBase, InfosUtilisateurAjouteesAuStream) {
    TEnsemble e;
    TEcritureEssai w(*e.Base);
    TFluxMemoire flux;
    flux.Ecrire("AB", 2);
    flux.SetPosition(0);
    EXPECT_FALSE(TEcritureZezBase::EcrireInfosUtilisateurDansStream(w.Base(), flux));
    ASSERT_EQ(flux.GetTaille(), 6);
    flux.SetPosition(2);
    TBinaryFormatter f(TEncodage::UTF8(), &flux, false);
    EXPECT_EQ(f.LireInteger(), 77);

    w.Crochets.EchecInfosUtilisateur = true;
    EXPECT_THROW(TEcritureZezBase::EcrireInfosUtilisateurDansStream(w.Base(), flux), std::runtime_error);
}

// ---- New bases ----

TEST_F(EcritureBase, InitialiserNouvelleBase) {
    for (bool charger : {false, true}) {
        SCOPED_TRACE(charger);
        TEnsemble e;
        e.Remplir();
        TEcritureEssai w(*e.Base);
        TEcouteur ecouteur;
        ecouteur.Abonner(*e.Base);
        e.Base->SetIdentifiantBase("{ANCIEN}");
        EXPECT_FALSE(w.InitialiserNouvelleBase(
            [&](TZezBase& B) {
                EXPECT_EQ(&B, e.Base.Get());
                e.CreerGroupe("Initial");
            },
            charger, true));
        const auto contenu = e.Contenu();
        ASSERT_EQ(contenu.size(), 1u) << "emptied, then the initialiser's";
        EXPECT_NE(contenu[0].find(" Initial"), std::string::npos);
        EXPECT_TRUE(e.Base->GetIndicateurSecondaire());
        EXPECT_NE(e.Base->GetIdentifiantBase(), "{ANCIEN}");
        EXPECT_FALSE(e.Base->GetIdentifiantBase().empty());
        EXPECT_FALSE(ecouteur.Contient(evt_ChangementIdentifiantBase));
        EXPECT_EQ(e.Base->GetVersion(), e.Base->GetVersionApplication());
        EXPECT_EQ(w.Crochets.Journal,
                  (std::vector<std::string>{"ControlerBase 5", "TerminerInitialisation"}));
        EXPECT_EQ(e.Base->EstChargee(), charger);
        EXPECT_EQ(e.BaseXi->GetBaseChargee(), charger ? 1 : 0);
        EXPECT_EQ(ecouteur.Contient(evt_FinLectureBase), charger);
        if (charger) {
            ASSERT_GE(ecouteur.Evenements.size(), 4u);
            const std::vector<TypeEvenementZezBase> fin(ecouteur.Evenements.end() - 4,
                                                        ecouteur.Evenements.end());
            EXPECT_EQ(fin, (std::vector<TypeEvenementZezBase>{evt_ChargementBaseChange, evt_FinLectureDonnees,
                                                              evt_FinLectureBase,
                                                              evt_FinLectureParametresUtilisateurs}));
        }
    }
}

TEST_F(EcritureBase, InitialisationQuiEchoueFermeLaBase) {
    TEnsemble e;
    TEcritureEssai w(*e.Base);
    TEcouteur ecouteur;
    ecouteur.Abonner(*e.Base);
    EXPECT_THROW(w.InitialiserNouvelleBase([](TZezBase&) { throw std::runtime_error("refus"); }, true, false),
                 std::runtime_error);
    EXPECT_TRUE(ecouteur.Contient(evt_AvantFermetureBase));
    EXPECT_TRUE(ecouteur.Contient(evt_ApresFermetureBase));
    EXPECT_FALSE(e.Base->EstChargee());
}

// Created, written, read back, written again; read by another base it gives the same tables and
// block, and written again by that one the same bytes.
TEST_F(EcritureBase, CreerNouvelleBaseEcrireRelireEtMemesOctets) {
    const std::string nom = Dossier.Nom("neuve.zz");
    TEnsemble e;
    TEcritureEssai w(*e.Base);
    w.Crochets.ParametresUtilisateur = true;
    TEcouteur ecouteur;
    ecouteur.Abonner(*e.Base);
    TRef<TProgressionEssai> progression = Creer<TProgressionEssai>();
    try {
        w.CreerNouvelleBase(
            nom, {}, [&](TZezBase&) { e.Remplir(); }, progression.Get(), 3, 7, 1, false, nullptr);
    } catch (EExceptionZez& x) {
        FAIL() << ResultatEnTexte(x.GetResultat(), false);
    }

    EXPECT_EQ(e.Base->NomFichier(), nom);
    EXPECT_TRUE(e.Base->EstChargee());
    EXPECT_FALSE(e.Base->EtatPresent(CEtatCreationFichier));
    EXPECT_FALSE(e.Base->EtatPresent(CEtatDonneesPropres));
    EXPECT_TRUE(Contient(progression->Titres, "Création de la base " + nom));
    EXPECT_EQ(std::count(ecouteur.Evenements.begin(), ecouteur.Evenements.end(), evt_ReussiteEcritureBase),
              2);
    EXPECT_TRUE(ecouteur.Contient(evt_FinLectureBase));
    EXPECT_TRUE(Existe(FichierUtilisateur(nom, 7))) << "user parameters saved with the base";
    EXPECT_EQ(w.Crochets.InfoLue, 77) << "and read back";
    const std::vector<std::string> contenu = e.Contenu();
    ASSERT_EQ(contenu.size(), 4u);
    const Octets premier = LireOctets(nom);
    w.Fermer(false, 3, 7, 1, nullptr);
    w.FermerFichier();
    EXPECT_FALSE(e.Base->Fichier()->EstOuvert());
    EXPECT_TRUE(e.Contenu().empty());

    TEnsemble relue;
    TEcritureEssai r(*relue.Base);
    try {
        EXPECT_FALSE(r.LireBaseDepuisFichiers({nom}));
    } catch (EExceptionZez& x) {
        FAIL() << "relue " << ResultatEnTexte(x.GetResultat(), false);
    }
    EXPECT_EQ(relue.Contenu(), contenu);
    EXPECT_EQ(relue.Base->Bloc->Nombre, 42);
    EXPECT_EQ(relue.Base->Bloc->Texte, "réglé");
    EXPECT_FALSE(r.EcrireBaseFichier(nullptr, 0, 0));
    EXPECT_EQ(LireOctets(nom), premier);
}

TEST_F(EcritureBase, CreerBaseQuiEchoueFermeEtPasseLException) {
    TEnsemble e;
    e.Remplir();
    TEcritureEssai w(*e.Base);
    TEcouteur ecouteur;
    ecouteur.Abonner(*e.Base);
    w.Base().ControleursPostLecture().push_back([](TZezBase&) { throw std::runtime_error("contrôle"); });
    EXPECT_THROW(w.CreerBase(Dossier.Nom("b.zz"), {}, nullptr, nullptr, 3, 1, 1), std::runtime_error);
    EXPECT_EQ(w.Crochets.Journal.back(), "SurEchecLecture");
    EXPECT_TRUE(ecouteur.Contient(evt_ApresFermetureBase));
    EXPECT_FALSE(e.Base->EtatPresent(CEtatCreationFichier));
    EXPECT_FALSE(e.Base->EstChargee());
    EXPECT_TRUE(e.Base->NomFichier().empty());
}

// ---- Closing ----

TEST_F(EcritureBase, FermerSauveLesParametresPuisVideLaBase) {
    TEnsemble e;
    TEcritureEssai w(*e.Base);
    const std::string nom = Dossier.Nom("base.zz");
    Ouvrir(e, w, nom);
    e.Base->AjouterEtat(CEtatChargee);
    e.BaseXi->SetBaseChargee(1);
    w.Crochets.ParametresUtilisateur = true;
    TEcouteur ecouteur;
    ecouteur.Abonner(*e.Base);
    w.Fermer(true, 3, 9, 1, nullptr);
    EXPECT_TRUE(Existe(FichierUtilisateur(nom, 9)));
    EXPECT_EQ(ecouteur.Evenements, (std::vector<TypeEvenementZezBase>{
                                       evt_DebutEnregistrerParametresUtilisateur, evt_AvantFermetureBase,
                                       evt_ChargementBaseChange, evt_NomBaseChange, evt_ApresFermetureBase}));
    EXPECT_FALSE(e.Base->EstChargee());
    EXPECT_EQ(e.BaseXi->GetBaseChargee(), 0);
    EXPECT_TRUE(e.Base->NomFichier().empty());
    EXPECT_TRUE(e.Contenu().empty());
    EXPECT_TRUE(e.Fichier().EstOuvert()) << "the base file is closed apart";
    w.FermerFichier();
    EXPECT_FALSE(e.Fichier().EstOuvert());

    // Failures of the user parameters do not stop the closing.
    TEnsemble f;
    TEcritureEssai v(*f.Base);
    Ouvrir(f, v, Dossier.Nom("autre.zz"));
    v.Crochets.ParametresUtilisateur = true;
    v.Crochets.EchecInfosUtilisateur = true;
    EXPECT_NO_THROW(v.Fermer(true, 3, 9, 1, nullptr));
    EXPECT_TRUE(f.Contenu().empty());
}

TEST_F(EcritureBase, ValiditeDesFichiersOuvertsEtContenuDuFichier) {
    TEnsemble e;
    TEcritureEssai w(*e.Base);
    Ouvrir(e, w, Dossier.Nom("base.zz"));
    EXPECT_TRUE(w.VerifierValiditeFichiersOuverts(true));
    TFluxMemoire flux;
    TBinaryFormatter f(TEncodage::UTF8(), &flux, false);
    w.EcrireContenuFichier(f, false);
    EXPECT_EQ(flux.Copier(), LireOctets(e.Base->NomFichier()));

    Consignes().EchecReouverture = true;
    EXPECT_FALSE(w.VerifierValiditeFichiersOuverts(true));
    try {
        w.EcrireContenuFichier(f, false);
        ADD_FAILURE() << "no exception";
    } catch (EExceptionEcritureFichier& x) {
        EXPECT_EQ(x.GetResultat()->GetMessage(), SEchecVerifierValiditeFichiersOuverts);
    }
}

// ---- Copies, side files and deletion ----

TEST_F(EcritureBase, EnregistrerCopieAvecSesFichiersUtilisateurs) {
    TEnsemble e;
    TEcritureEssai w(*e.Base);
    const std::string nom = Dossier.Nom("base.zz");
    Ouvrir(e, w, nom);
    w.Crochets.ParametresUtilisateur = true;
    EXPECT_FALSE(w.Enregistrer(3, 5, 1, nullptr, 0, CParametresUtilisateurToujours, 0));
    const std::string copie = Dossier.Nom("copie.zz");
    // An older user file of the copy is overwritten.
    fs::create_directories(fs::path(FichierUtilisateur(copie, 5)).parent_path());
    EcrireOctets(FichierUtilisateur(copie, 5), {1, 2, 3});
    const Octets avant = LireOctets(nom);

    EXPECT_FALSE(w.EnregistrerCopie(copie, 0, true, false, 0));

    EXPECT_EQ(LireOctets(FichierUtilisateur(copie, 5)), LireOctets(FichierUtilisateur(nom, 5)));
    EXPECT_EQ(LireOctets(nom), avant) << "the base's own file is untouched";
    EXPECT_EQ(e.Base->NomFichier(), nom);
    TEnsemble relue;
    TEcritureEssai r(*relue.Base);
    EXPECT_FALSE(r.LireBaseDepuisFichiers({copie}));
    EXPECT_EQ(relue.Contenu(), e.Contenu());
    EXPECT_EQ(relue.Base->Bloc->Nombre, 42);

    // Without the user files, only the base file.
    const std::string seule = Dossier.Nom("seule.zz");
    EXPECT_FALSE(w.EnregistrerCopie(seule, 0, false, false, 0));
    EXPECT_TRUE(Existe(seule));
    EXPECT_FALSE(Existe(FichierUtilisateur(seule, 5)));
}

TEST_F(EcritureBase, EnregistrerCopieRefusee) {
    TEnsemble e;
    TEcritureEssai w(*e.Base);
    const std::string nom = Dossier.Nom("Base.zz");
    Ouvrir(e, w, nom);
    const Octets avant = LireOctets(nom);

    const std::string autreCasse = Dossier.Nom("BASE.ZZ");
    TRef<IResultat> r = w.EnregistrerCopie(autreCasse, 0, true, true, 0);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->GetMessage(), Formater(SCopieSousNomOrigine, {autreCasse}));
    EXPECT_EQ(LireOctets(nom), avant);

    w.Base().ControleursPreEcriture().push_back([](TZezBase&) {
        throw EExceptionControlePreEcriture(TRef<IResultat>(Creer<TErreur>("base verrouillée").Get()));
    });
    r = w.EnregistrerCopie(Dossier.Nom("copie.zz"), 0, true, true, 0);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->GetMessage(), "base verrouillée");
    EXPECT_FALSE(Existe(Dossier.Nom("copie.zz")));
    w.Base().ControleursPreEcriture().clear();

    // A copy that cannot be written leaves no file behind.
    Consignes().EchecEcriture = true;
    r = w.EnregistrerCopie(Dossier.Nom("ratee.zz"), 0, true, false, 0);
    ASSERT_TRUE(r);
    EXPECT_TRUE(Contient(Messages(r), "disque plein"));
    EXPECT_FALSE(Existe(Dossier.Nom("ratee.zz")));
    Consignes().EchecEcriture = false;

    // A write that answers an error instead of raising one is a failure too: no copy is left.
    e.Personnalisation->SansFormats = true; // the clone takes its formats from the customisation
    r = w.EnregistrerCopie(Dossier.Nom("sansformat.zz"), 0, true, false, 0);
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->EstErreur());
    EXPECT_TRUE(Contient(Messages(r), SFichierAucuneClasseEcriture)) << r->GetMessage();
    EXPECT_FALSE(Existe(Dossier.Nom("sansformat.zz")));
    e.Personnalisation->SansFormats = false;

    // Existing files of the new name that cannot be deleted first.
    EcrireOctets(Dossier.Nom("garde.zz"), {9});
    Consignes().RefusSuppression = true;
    r = w.EnregistrerCopie(Dossier.Nom("garde.zz"), 0, true, true, 0);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->GetMessage(), SSuppressionAvantEcritureImpossible);
    EXPECT_EQ(LireOctets(Dossier.Nom("garde.zz")), Octets{9});
}

// Names from callers stay inside the bases folder.
TEST_F(EcritureBase, CheminsHorsDuDossierDesBasesRefuses) {
    TDossierEssai dehors;
    const fs::path bases = Dossier.Chemin / "bases";
    fs::create_directories(bases);
    fs::create_directory_symlink(dehors.Chemin, bases / "lien");
    fs::create_symlink(dehors.Chemin / "absent.zz", bases / "pendant.zz");
    TEnsemble e;
    TEcritureEssai w(*e.Base);
    Ouvrir(e, w, (bases / "base.zz").string());

    for (const std::string& n : {(bases / ".." / "evade.zz").string(), (bases / "lien" / "evade.zz").string(),
                                 (bases / "pendant.zz").string(), std::string("/etc/evade.zz")}) {
        SCOPED_TRACE(n);
        TRef<IResultat> r = w.EnregistrerCopie(n, 0, true, true, 0);
        ASSERT_TRUE(r);
        EXPECT_NE(r->GetMessage().find("sort du dossier des bases"), std::string::npos) << r->GetMessage();
    }
    EXPECT_TRUE(dehors.Fichiers().empty());
    EXPECT_FALSE(Existe((Dossier.Chemin / "evade.zz").string()));
    // ".." that stays inside is a name like another.
    EXPECT_FALSE(w.EnregistrerCopie((bases / "sous" / ".." / "dedans.zz").string(), 0, false, false, 0));
    EXPECT_TRUE(Existe((bases / "dedans.zz").string()));

    // A side file whose folder leads out is neither copied nor deleted.
    EcrireOctets((dehors.Chemin / "secret.util").string(), {7});
    fs::create_directories(bases / "base");
    fs::create_directory_symlink(dehors.Chemin, bases / "base" / CDossierUtilisateurs);
    const auto fichiers = TEcritureZezBase::ListerFichiersBase(e.Base->NomFichier(), true, nullptr);
    ASSERT_EQ(fichiers.size(), 2u);
    TRef<IResultat> r =
        w.CopierFichiersAssocies(e.Base->NomFichier(), (bases / "copie.zz").string(), {}, fichiers, false);
    ASSERT_TRUE(r);
    EXPECT_NE(r->GetMessage().find("sort du dossier des bases"), std::string::npos);
    EXPECT_FALSE(Existe((bases / "copie.zz").string())) << "nothing copied once a path is refused";
    EXPECT_TRUE(w.SupprimerFichiers());
    EXPECT_FALSE(Existe((bases / "base.zz").string()));
    EXPECT_TRUE(Existe((dehors.Chemin / "secret.util").string()));

    // A base file outside a folder set by the owner is not deleted.
    TEnsemble f;
    TEcritureEssai v(*f.Base);
    Ouvrir(f, v, (bases / "autre.zz").string());
    v.Base().SetDossierBases((bases / "sous").string());
    EXPECT_FALSE(v.SupprimerFichiers());
    EXPECT_TRUE(Existe((bases / "autre.zz").string()));
}

TEST_F(EcritureBase, SupprimerFichiers) {
    TEnsemble e;
    TEcritureEssai w(*e.Base);
    const std::string nom = Dossier.Nom("base.zz");
    Ouvrir(e, w, nom);
    w.Crochets.ParametresUtilisateur = true;
    w.Enregistrer(3, 5, 1, nullptr, 0, CParametresUtilisateurToujours, 0);
    const std::string util = FichierUtilisateur(nom, 5);
    ASSERT_TRUE(Existe(util));
    w.FermerFichier();

    Consignes().RefusSuppression = true;
    EXPECT_FALSE(w.SupprimerFichiers());
    EXPECT_TRUE(Existe(nom));
    EXPECT_TRUE(Existe(util)) << "the user files stay with an undeletable base file";

    Consignes().RefusSuppression = false;
    EXPECT_TRUE(w.SupprimerFichiers());
    EXPECT_FALSE(Existe(nom));
    EXPECT_FALSE(Existe(util));
}

TEST_F(EcritureBase, CopierFichiersAssociesControleEtEcrasement) {
    TEnsemble e;
    TEcritureEssai w(*e.Base);
    const std::string nom = Dossier.Nom("base.zz");
    Ouvrir(e, w, nom);
    const std::string source = FichierUtilisateur(nom, 1);
    fs::create_directories(fs::path(source).parent_path());
    EcrireOctets(source, {1, 1});
    const std::string copie = Dossier.Nom("copie.zz");
    const std::string cible = FichierUtilisateur(copie, 1);

    std::vector<std::string> questions;
    const TControleDestinationCopie refus = [&](const std::string& D, bool F) {
        questions.push_back(D + " " + std::to_string(F));
        return F ? TRef<IResultat>(Creer<TErreur>("destination pleine").Get()) : TRef<IResultat>();
    };
    TRef<IResultat> r = w.CopierFichiersAssocies(nom, copie, refus, {source}, true);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->GetMessage(), "destination pleine");
    EXPECT_EQ(questions, (std::vector<std::string>{copie + " 0", copie + " 1"}));
    EXPECT_FALSE(Existe(cible));

    EXPECT_FALSE(w.CopierFichiersAssocies(nom, copie, {}, {source, Dossier.Nom("absent.util")}, false));
    EXPECT_EQ(LireOctets(cible), (Octets{1, 1}));
    EcrireOctets(source, {2});
    EXPECT_FALSE(w.CopierFichiersAssocies(nom, copie, {}, {source}, false));
    EXPECT_EQ(LireOctets(cible), Octets{2}) << "an existing destination is overwritten";
    // Onto itself: skipped.
    EXPECT_FALSE(w.CopierFichiersAssocies(nom, nom, {}, {source}, false));
    EXPECT_EQ(LireOctets(source), Octets{2});
}

} // namespace
