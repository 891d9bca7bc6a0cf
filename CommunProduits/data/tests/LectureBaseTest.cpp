#include "CommunProduits/data/LectureBase.h"

#include "CommunProduits/data/ZezParametresBase.h"

#include "CommunProduits/data/tests/FichierZezBaseEssai.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace qv;
using namespace essai_zez;
using namespace essai_fichier_zez;

namespace {

// ---- Fixtures ----

// A stored base whose reading hooks note what they saw and can be told to fail.
class TZezBaseLecture : public TZezBaseEssai {
public:
    using TZezBaseEssai::TZezBaseEssai;

    std::function<TRef<IResultat>()> SurAvantLecture;
    std::function<TRef<IResultat>()> SurApresLecture;
    std::vector<TypeModeOuvertureFichier> ModesDefaut{GOF_LectureEcriture};
    bool ParametresUtilisateur = false;
    bool LectureParametresEchoue = false;
    int LecturesParametres = 0;
    int Fermetures = 0;
    int Echecs = 0;
    // What the hooks saw during the reading.
    bool ConvertisseursPendant = false;
    bool FluxRecuPendant = false;
    uint32_t EtatsPendant = 0;

    TRef<IResultat> AvantLectureDonnees() override {
        ConvertisseursPendant = Convertisseurs() != nullptr;
        FluxRecuPendant = EstLectureFluxRecu();
        EtatsPendant = GetEtats();
        return SurAvantLecture ? SurAvantLecture() : TRef<IResultat>();
    }
    TRef<IResultat> ApresLectureDonnees(IProgression*) override {
        return SurApresLecture ? SurApresLecture() : TRef<IResultat>();
    }
    std::vector<TypeModeOuvertureFichier> ModesOuvertureParDefaut() override { return ModesDefaut; }
    bool AvecParametresUtilisateur(bool) override { return ParametresUtilisateur; }
    void LireInfosUtilisateur(IFormatter& AFormateur) override {
        ++LecturesParametres;
        if (LectureParametresEchoue)
            throw std::runtime_error("illisible");
        AFormateur.LireInteger();
    }
    void FermerBase() override {
        ++Fermetures;
        TZezBaseEssai::FermerBase();
    }
    void SurEchecLecture() override { ++Echecs; }
};

using TEnsembleLecture = TEnsembleFichierDe<TZezBaseLecture>;

// The reading of such a base, its protected steps at hand.
class TLectureEssai : public TLectureZezBase {
public:
    explicit TLectureEssai(TZezBaseLecture& ABase) : TLectureZezBase(ABase), Crochets(ABase) {}
    using TLectureZezBase::LireBase;
    using TLectureZezBase::OuvrirFichierBase;

    TZezBaseLecture& Crochets;
};

// Notes the files it is asked to convert.
class TCompactageEssai : public TImplemente<TObjetInterfacable, ICompactageZezBase> {
public:
    bool Reussite = false;
    std::vector<std::string> Conversions;
    bool ConvertirBase(const std::string& ANom, IInformationApplication*, uint8_t,
                       const TypeVersion& AVersion, IProgression*) override {
        Conversions.push_back(ANom + " " + AVersion.EnChaine(".", 0));
        return Reussite;
    }
};

class TGestionVerrouillageEssai
    : public TImplemente<TObjetInterfacable, IGestionResultatVerrouillageFichier> {
public:
    std::vector<std::string> Journal;
    void SurEchecOuverture(IFichierZezBase&, TypeModeOuvertureFichier AMode,
                           TypeModeOuvertureFichier ASuivant) override {
        Journal.push_back("echec " + std::to_string(AMode) + " " + std::to_string(ASuivant));
    }
    void SurSuccesOuverture(IFichierZezBase&, TypeModeOuvertureFichier AMode) override {
        Journal.push_back("succes " + std::to_string(AMode));
    }
};

class TChoixBackupEssai : public TImplemente<TObjetInterfacable, IChoixRecuperationBackup> {
public:
    bool Reponse = false;
    std::vector<std::string> Questions;
    bool RecupererBackup(const std::string& ANom, std::string& ATexte) override {
        Questions.push_back(ANom);
        ATexte = "sauvegarde de la veille";
        return Reponse;
    }
};

// Counts the runs of the initial-articles manager of one table.
class TGestionnaireCompteur : public TGestionnaireArticlesInitiaux {
public:
    int Appels = 0;
    bool DernierRecu = false;
    void CreerArticlesObligatoires(bool AContenuRecu) override {
        ++Appels;
        DernierRecu = AContenuRecu;
    }
};

// A filled base written by an application of version AVersion.
void EcrireAvecApplication(const TypeVersion& AVersion, const std::string& ANom,
                           std::vector<std::string>& AContenu) {
    TEnsembleFichier modele; // declares the classes
    auto baseXi = CreerBaseXi<TBaseXiZez>(1);
    baseXi->GetChiffreurBase()->SetGestionSecret(
        TGestionSecretChiffrementSymetrique::Creer(SourceCles(), 0).Get());
    TRef<TZezBaseEssai> base = Creer<TZezBaseEssai>(
        1, baseXi.get(), 0, modele.Personnalisation,
        TRef<IInformationApplication>(Creer<TInformationApplication>("KALENDRA", pvKalendra, GAI_ServeurHttp,
                                                                     AVersion, 0, FRANCE, meAucun)
                                          .Get()));
    base->SetVersion(AVersion, true);
    const uint32_t g = baseXi->Groupes->Creer(std::make_unique<TGroupe>(TGroupe{0, "Bleus"}).get());
    TMembre m{0, "Ana", baseXi->EnChaineChiffree("s1"), g};
    baseXi->Membres->Creer(&m);
    base->Fichier()->SetNomFichier(ANom, true);
    ASSERT_FALSE(base->Fichier()->Creer(GOF_LectureEcriture));
    ASSERT_FALSE(base->Fichier()->Ecrire(nullptr, 0, 0, false, false, false, nullptr, false));
    base->Fichier()->Fermer();
    AContenu = {"G1 Bleus", "M1 Ana s1 1"};
    base->Detruire();
}

void Remplir(TEnsembleFichier& E) {
    const uint32_t g1 = E.CreerGroupe("Bleus");
    const uint32_t g2 = E.CreerGroupe("Verts");
    E.CreerMembre("Ana", "s1", g1);
    E.CreerMembre("Bob", "s2", g2);
    E.CreerMembre("Cyd", "s3", 0);
}

void Ecrire(TEnsembleFichier& E, const std::string& ANom) {
    E.Fichier().SetNomFichier(ANom, true);
    ASSERT_FALSE(E.Fichier().Creer(GOF_LectureEcriture));
    ASSERT_FALSE(E.Fichier().Ecrire(nullptr, 0, 0, false, false, false, nullptr, false));
    E.Fichier().Fermer();
}

std::unique_ptr<TFichierReseau> EnMemoire(TEnsembleFichier& E) {
    auto cible = TFichierReseau::CreerSurFlux(new TFluxMemoire(), true);
    EXPECT_FALSE(E.Fichier().Ecrire(&cible->Formateur(), 0, 0, false, false, false, nullptr, false));
    cible->Formateur().GetFlux().SetPosition(0);
    return cible;
}

class LectureBase : public ::testing::Test {
protected:
    void SetUp() override { SetExecuteurCommandesZez(&ExecuterCommandeEssai); }
    void TearDown() override { SetExecuteurCommandesZez(nullptr); }

    // A file of the filled base.
    std::string Fichier(const std::string& ANom = "base.zz") {
        const std::string nom = Dossier.Nom(ANom);
        TEnsembleFichier source;
        Remplir(source);
        Ecrire(source, nom);
        Attendu = source.Contenu();
        return nom;
    }

    TDossierEssai Dossier;
    std::vector<std::string> Attendu;
};

// ---- Main roads ----

TEST_F(LectureBase, DepuisFichiersTablesEgalesEtEvenementsDansLOrdre) {
    const std::string nom = Fichier();
    TEnsembleLecture cible;
    TEcouteur ecouteur;
    ecouteur.Abonner(*cible.Base);
    TLectureEssai lecture(*cible.Base);

    EXPECT_FALSE(lecture.LireBaseDepuisFichiers({nom}));

    EXPECT_EQ(cible.Contenu(), Attendu);
    EXPECT_EQ(ecouteur.Lecture(),
              (std::vector<TypeEvenementZezBase>{
                  evt_AvantLectureDonnees, evt_FinLectureParametresBase, evt_FinLectureDonnees,
                  evt_ChargementBaseChange, evt_InitialisationParametresUtilisateurs, evt_FinLectureBase}));
    EXPECT_TRUE(cible.Base->EstChargee());
    EXPECT_TRUE(lecture.Crochets.EtatsPendant & (1u << CEtatDonneesPropres))
        << "state 11 around the file reading";
    for (int32_t etat : {CEtatLectureDonnees, CEtatDonneesPropres, CEtatLectureFlux})
        EXPECT_FALSE(cible.Base->EtatPresent(etat)) << etat;
    EXPECT_EQ(lecture.Base().ModeOuverture(), GOF_LectureEcriture) << "the default modes";
    EXPECT_TRUE(cible.Fichier().EstOuvert()) << "the base keeps its file locked";
    EXPECT_EQ(cible.Base->NomFichier(), nom);
    EXPECT_EQ(cible.BaseXi->Publisher().CompteurSuspension(), 0);
    EXPECT_EQ(cible.BaseXi->GetGestionArticlesInitiauxEtCommandes(), nullptr) << "only during the reading";
}

TEST_F(LectureBase, DepuisStreamBrutOuAgglomere) {
    TEnsembleFichier source;
    Remplir(source);
    for (uint8_t drapeaux :
         {uint8_t(0), CLectureFluxAgglomere, uint8_t(CLectureFluxRecu | CLectureFluxAgglomere)}) {
        SCOPED_TRACE(int(drapeaux));
        auto brut = EnMemoire(source);
        auto agglomere = TFichierReseau::CreerSurFlux(new TFluxMemoire(), true);
        agglomere->Formateur().EcrireInteger(77); // something before the embedded stream
        dynamic_cast<IBinaryFormatter&>(agglomere->Formateur()).EcrireFlux(brut->Formateur().GetFlux());
        agglomere->Formateur().GetFlux().SetPosition(0);
        agglomere->Formateur().LireInteger();
        IFormatter& f = drapeaux & CLectureFluxAgglomere ? agglomere->Formateur() : brut->Formateur();

        TEnsembleLecture cible;
        TEcouteur ecouteur;
        ecouteur.Abonner(*cible.Base);
        TLectureEssai lecture(*cible.Base);
        EXPECT_FALSE(lecture.LireBaseDepuisStream(f, nullptr, nullptr, drapeaux));

        EXPECT_EQ(cible.Contenu(), source.Contenu());
        EXPECT_EQ(ecouteur.Lecture(),
                  (std::vector<TypeEvenementZezBase>{evt_AvantLectureDonnees, evt_FinLectureParametresBase,
                                                     evt_FinLectureDonnees, evt_ChargementBaseChange,
                                                     evt_FinLectureBase}));
        EXPECT_EQ(lecture.Crochets.FluxRecuPendant, (drapeaux & CLectureFluxRecu) != 0);
        EXPECT_TRUE(lecture.Crochets.EtatsPendant & (1u << CEtatLectureFlux));
        EXPECT_EQ((lecture.Crochets.EtatsPendant >> CEtatFluxNonRecu) & 1u,
                  (drapeaux & CLectureFluxRecu) ? 0u : 1u);
        for (int32_t etat : {CEtatLectureDonnees, CEtatLectureFlux, CEtatFluxNonRecu})
            EXPECT_FALSE(cible.Base->EtatPresent(etat)) << etat;
        EXPECT_TRUE(cible.Base->EstChargee());
        EXPECT_EQ(cible.Fichier().GetFichierReseau(), nullptr) << "the temporary file is given back";
    }
}

TEST_F(LectureBase, ParametresUtilisateurDuStream) {
    TEnsembleFichier source;
    Remplir(source);
    struct Cas {
        bool Vide;
        bool Echoue;
        int Initialisations;
        int Lectures;
    } cas[] = {{true, false, 2, 0}, {false, true, 2, 1}, {false, false, 1, 1}};
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.Initialisations * 10 + c.Lectures);
        auto brut = EnMemoire(source);
        auto parametres = TFichierReseau::CreerSurFlux(new TFluxMemoire(), true);
        if (!c.Vide) {
            parametres->Formateur().EcrireInteger(5);
            parametres->Formateur().GetFlux().SetPosition(0);
        }
        TEnsembleLecture cible;
        TEcouteur ecouteur;
        ecouteur.Abonner(*cible.Base);
        TLectureEssai lecture(*cible.Base);
        lecture.Crochets.LectureParametresEchoue = c.Echoue;
        EXPECT_FALSE(lecture.LireBaseDepuisStream(brut->Formateur(), &parametres->Formateur(), nullptr, 0));
        const auto ev = ecouteur.Lecture();
        EXPECT_EQ(std::count(ev.begin(), ev.end(), evt_InitialisationParametresUtilisateurs),
                  c.Initialisations);
        EXPECT_EQ(std::count(ev.begin(), ev.end(), evt_FinLectureParametresUtilisateurs), 1);
        EXPECT_EQ(ev.back(), evt_FinLectureBase);
        EXPECT_EQ(lecture.Crochets.LecturesParametres, c.Lectures);
    }
}

TEST_F(LectureBase, ParametresUtilisateurAbsentsDepuisFichiers) {
    const std::string nom = Fichier();
    TEnsembleLecture cible;
    TEcouteur ecouteur;
    ecouteur.Abonner(*cible.Base);
    TLectureEssai lecture(*cible.Base);
    lecture.Crochets.ParametresUtilisateur = true;
    EXPECT_FALSE(lecture.LireBaseDepuisFichiers({nom}));
    EXPECT_EQ(ecouteur.Lecture(),
              (std::vector<TypeEvenementZezBase>{evt_AvantLectureDonnees, evt_FinLectureParametresBase,
                                                 evt_FinLectureDonnees, evt_ChargementBaseChange,
                                                 evt_InitialisationParametresUtilisateurs,
                                                 evt_InitialisationParametresUtilisateurs,
                                                 evt_FinLectureParametresUtilisateurs, evt_FinLectureBase}));
    EXPECT_EQ(lecture.Crochets.LecturesParametres, 0) << "an empty stream is not read";
    EXPECT_EQ(cible.Contenu(), Attendu);
}

TEST_F(LectureBase, LireEtCorrigerBaseRelitSansDoublon) {
    const std::string nom = Fichier();
    TEnsembleLecture cible;
    TEcouteur ecouteur;
    ecouteur.Abonner(*cible.Base);
    TLectureEssai lecture(*cible.Base);
    TRef<TProgressionEssai> progression = Creer<TProgressionEssai>();
    TParametresLectureFichiers p{nom};
    p.Progression = progression.Get();
    EXPECT_FALSE(lecture.LireEtCorrigerBase(p));
    EXPECT_EQ(cible.Contenu(), Attendu);
    EXPECT_TRUE(cible.Base->EstChargee());
    for (int32_t etat : {17, 18, 19, 20, 21, int(CEtatRelectureCorrigee), int(CEtatLectureFlux)})
        EXPECT_FALSE(cible.Base->EtatPresent(etat)) << etat;
    EXPECT_TRUE(lecture.Crochets.EtatsPendant & (1u << CEtatRelectureCorrigee))
        << "the last reading is the re-reading";
    EXPECT_TRUE(Contient(progression->Titres, SEcritureBaseEnCours));
    EXPECT_EQ(progression->Titres.back(), SChargementBaseEnCours);
    EXPECT_EQ(progression->Infos, std::vector<std::string>{SDetectionProblemesCorrection});
    const auto ev = ecouteur.Lecture();
    EXPECT_EQ(std::count(ev.begin(), ev.end(), evt_FinLectureBase), 2);
}

TEST_F(LectureBase, BlocDeParametresReluParFichierEtParStream) {
    const std::string nom = Dossier.Nom("parametres.zz");
    TEnsembleParametres source(FabriqueParametres());
    source.Base->Bloc->Nombre = 42;
    source.Base->Bloc->Texte = "réglé";
    source.CreerGroupe("Bleus");
    source.Fichier().SetNomFichier(nom, true);
    ASSERT_FALSE(source.Fichier().Creer(GOF_LectureEcriture));
    ASSERT_FALSE(source.Fichier().Ecrire(nullptr, 0, 0, false, false, false, nullptr, false));
    auto flux = TFichierReseau::CreerSurFlux(new TFluxMemoire(), true);
    ASSERT_FALSE(source.Fichier().Ecrire(&flux->Formateur(), 0, 0, false, false, false, nullptr, false));
    source.Fichier().Fermer();

    for (bool parStream : {false, true}) {
        SCOPED_TRACE(parStream);
        TEnsembleParametres cible(FabriqueParametres());
        TLectureZezBase lecture(*cible.Base);
        flux->Formateur().GetFlux().SetPosition(0);
        EXPECT_FALSE(parStream ? lecture.LireBaseDepuisStream(flux->Formateur(), nullptr, nullptr, 0)
                               : lecture.LireBaseDepuisFichiers({nom}));
        EXPECT_EQ(cible.Base->Bloc->Nombre, 42);
        EXPECT_EQ(cible.Base->Bloc->Texte, "réglé");
        EXPECT_EQ(cible.Contenu(), source.Contenu());
    }
}

// ---- Tables absent from the file ----

TEST_F(LectureBase, SeuleLaTableAbsenteRecoitSesArticlesInitiaux) {
    struct Cas {
        TypeVersion VersionMembresSource;
        int AppelsGroupes;
        int AppelsMembres;
    } cas[] = {// each table read runs its own; the absent one is run once by the reading
               {{2024, 0}, 1, 1},
               {{2025, 0}, 1, 1}};
    for (const Cas& c : cas) {
        const std::string nom = Dossier.Nom("partielle.zz");
        {
            TEnsembleFichier source;
            source.Base->VersionMembres = c.VersionMembresSource;
            source.Base->SetVersion({2024, 1, 0, 1}, true); // declares again
            source.Base->SetVersion({2024, 1, 0, 0}, true);
            source.CreerGroupe("Bleus");
            Ecrire(source, nom);
        }
        TEnsembleLecture cible;
        TRef<TGestionnaireCompteur> groupes = Creer<TGestionnaireCompteur>();
        TRef<TGestionnaireCompteur> membres = Creer<TGestionnaireCompteur>();
        cible.BaseXi->DeclarerGestionnaireArticlesInitiaux(&TXiGroupes::InfoClasse(), groupes.Get());
        cible.BaseXi->DeclarerGestionnaireArticlesInitiaux(&TXiMembres::InfoClasse(), membres.Get());
        TLectureEssai lecture(*cible.Base);
        EXPECT_FALSE(lecture.LireBaseDepuisFichiers({nom}));
        EXPECT_EQ(groupes->Appels, c.AppelsGroupes);
        EXPECT_EQ(membres->Appels, c.AppelsMembres);
        EXPECT_FALSE(membres->DernierRecu) << "a file is not a received base";
    }
}

// ---- Versions ----

TEST_F(LectureBase, FichierDUneVersionAnterieureConverti) {
    const std::string nom = Dossier.Nom("ancienne.zz");
    EcrireAvecApplication({2024, 0, 3, 0}, nom, Attendu);
    TEnsembleLecture cible;
    TLectureEssai lecture(*cible.Base);
    TRef<TProgressionEssai> progression = Creer<TProgressionEssai>();
    TParametresLectureFichiers p{nom};
    p.Progression = progression.Get();
    EXPECT_FALSE(lecture.LireBaseDepuisFichiers(p));

    ASSERT_FALSE(progression->Titres.empty());
    EXPECT_EQ(progression->Titres.front().rfind("Conversion de la base de ", 0), 0u)
        << progression->Titres.front();
    EXPECT_EQ(progression->Max, static_cast<int32_t>(cible.Base->ZezXis().size()) + 1);
    EXPECT_TRUE(lecture.Crochets.ConvertisseursPendant);
    EXPECT_EQ(cible.Base->Convertisseurs(), nullptr);
    EXPECT_EQ(cible.Base->GetVersion(), (TypeVersion{2024, 1, 0, 0}));
    EXPECT_EQ(cible.Base->GetVersionFichier(), (TypeVersion{2024, 0, 3, 0}));
    EXPECT_EQ(cible.Contenu(), Attendu);

    // The same version: the reading text.
    const std::string courante = Fichier("courante.zz");
    TEnsembleLecture autre;
    TLectureEssai lecture2(*autre.Base);
    TRef<TProgressionEssai> progression2 = Creer<TProgressionEssai>();
    p = {courante};
    p.Progression = progression2.Get();
    EXPECT_FALSE(lecture2.LireBaseDepuisFichiers(p));
    EXPECT_EQ(progression2->Titres.front(), Formater(SLectureDeLaBase, {courante}));
}

// The customisation whose patch list notes how it was run and reports ARapport.
class TListePatchsEssai : public TImplemente<TObjetInterfacable, IListePatcheursZezBase> {
public:
    std::vector<bool> Appels;
    TRef<IResultat> AppliquerPatchs(bool ASurConversion) override {
        Appels.push_back(ASurConversion);
        return Creer<TErreur>("patch appliqué");
    }
};

class TPersonnalisationPatchs : public TPersonnalisationFichier {
public:
    TRef<TListePatchsEssai> Liste = Creer<TListePatchsEssai>();
    TRef<IInterface> CreerListePatcheurs(TZezBase*) override { return TRef<IInterface>(Liste.Get()); }
};

TEST_F(LectureBase, PatchsDeLaPersonnalisationAppliquesApresLaLecture) {
    const std::string ancienne = Dossier.Nom("ancienne.zz");
    std::vector<std::string> contenu;
    EcrireAvecApplication({2023, 4, 0, 0}, ancienne, contenu);
    const std::string courante = Fichier("courante.zz");
    for (const auto& [nom, conversion] : {std::pair{ancienne, true}, std::pair{courante, false}}) {
        SCOPED_TRACE(nom);
        TEnsembleFichierDe<TZezBaseEssai, TPersonnalisationPatchs> cible;
        TLectureZezBase lecture(*cible.Base);
        TRef<IResultat> r = lecture.LireBaseDepuisFichiers({nom});
        EXPECT_EQ(cible.Personnalisation->Liste->Appels, std::vector<bool>{conversion});
        EXPECT_EQ(Messages(r),
                  (std::vector<std::string>{STitreErreursLireBaseDepuisFichiers, STitreErreurLectureBase,
                                            STitrePatchsCorrectifs, "patch appliqué"}));
        EXPECT_TRUE(cible.Base->EstChargee());
    }
}

// ---- Opening ----

TEST_F(LectureBase, ModesDOuverture) {
    const std::string nom = Fichier();
    TEnsembleFichier verrou; // holds the file for writing
    verrou.Fichier().SetNomFichier(nom, true);
    ASSERT_FALSE(verrou.Fichier().Ouvrir(GOF_LectureEcriture, false));

    TEnsembleLecture cible;
    TLectureEssai lecture(*cible.Base);
    lecture.Crochets.ModesDefaut = {GOF_LectureEcriture, GOF_LectureSeule};
    TRef<TGestionVerrouillageEssai> gestion = Creer<TGestionVerrouillageEssai>();
    TRef<TChoixBackupEssai> choix = Creer<TChoixBackupEssai>();
    choix->Reponse = true;
    TParametresLectureFichiers p{nom};
    p.GestionVerrouillage = gestion.Get();
    p.ChoixBackup = choix.Get();
    EXPECT_FALSE(lecture.LireBaseDepuisFichiers(p)) << "empty modes: the default ones";
    EXPECT_EQ(gestion->Journal, (std::vector<std::string>{"echec 2 1", "succes 1"}));
    EXPECT_EQ(lecture.Base().ModeOuverture(), GOF_LectureSeule);
    EXPECT_TRUE(choix->Questions.empty()) << "never asked after a read-only opening";
    EXPECT_EQ(cible.Contenu(), Attendu);
}

TEST_F(LectureBase, RecuperationBackupDemandeeAbandonneEtFermeLaBase) {
    const std::string nom = Fichier();
    TEnsembleLecture cible;
    TLectureEssai lecture(*cible.Base);
    TRef<TChoixBackupEssai> choix = Creer<TChoixBackupEssai>();
    choix->Reponse = true;
    TParametresLectureFichiers p{nom};
    p.Modes = {GOF_LectureEcriture};
    p.ChoixBackup = choix.Get();
    try {
        lecture.LireBaseDepuisFichiers(p);
        ADD_FAILURE() << "pas d'exception";
    } catch (const EExceptionAbandonPourRecuperationBackup& e) {
        EXPECT_EQ(e.NomFichierBackup(), "sauvegarde de la veille");
    }
    EXPECT_EQ(choix->Questions, std::vector<std::string>{nom});
    EXPECT_EQ(lecture.Crochets.Fermetures, 1);
    EXPECT_FALSE(cible.Fichier().EstOuvert());
    EXPECT_FALSE(cible.Base->EstChargee());
}

TEST_F(LectureBase, FichierAbsentSansCreationOuvertureReussieMaisFichierNonVerrouille) {
    TEnsembleLecture cible;
    TLectureEssai lecture(*cible.Base);
    const std::string nom = Dossier.Nom("absente.zz");
    cible.Fichier().SetNomFichier(nom, true);
    lecture.OuvrirFichierBase({GOF_LectureEcriture, GOF_LectureSeule}, nullptr, nullptr);
    EXPECT_EQ(lecture.Base().ModeOuverture(), GOF_LectureEcriture) << "the first mode counts as successful";
    EXPECT_FALSE(cible.Fichier().Existe()) << "not created outside the creation states";
    TRef<TFournisseurFluxLectureFichiersVerrouilles> f = Creer<TFournisseurFluxLectureFichiersVerrouilles>();
    try {
        lecture.LireBase(CRenouvellementFichiers, *f, nullptr);
        ADD_FAILURE() << "pas d'exception";
    } catch (EExceptionAbandonLecture& e) {
        EXPECT_EQ(e.Cause(), ErreurInconnue);
        EXPECT_TRUE(Contient(Messages(e.GetResultat()), Formater(SFichierNonVerrouille, {nom})));
        EXPECT_EQ(e.GetResultat()->GetMessage(), STitreErreurLectureBase);
    }
    EXPECT_FALSE(cible.Base->EtatPresent(CEtatLectureDonnees));
    EXPECT_EQ(cible.BaseXi->Publisher().CompteurSuspension(), 0);
}

// ---- Failures ----

TEST_F(LectureBase, IdentificationRefusee) {
    const std::string absent = Dossier.Nom("absente.zz");
    const std::string inconnu = Dossier.Nom("inconnu.zz");
    EcrireOctets(inconnu, {0xFF, 0xFF, 1, 6, 0, 0});
    const std::string posterieure = Dossier.Nom("posterieure.zz");
    std::vector<std::string> contenu;
    EcrireAvecApplication({2025, 0, 0, 0}, posterieure, contenu);
    struct Cas {
        std::string Nom;
        std::string Message;
    } cas[] = {{absent, Formater(SBaseFichierAbsent, {absent})},
               {inconnu, Formater(SBaseFormatInconnu, {inconnu})},
               {posterieure, SBaseVersionSuperieure}};
    for (const Cas& c : cas) {
        TEnsembleLecture cible;
        TLectureEssai lecture(*cible.Base);
        try {
            lecture.LireBaseDepuisFichiers({c.Nom});
            ADD_FAILURE() << "pas d'exception " << c.Nom;
        } catch (const EExceptionZez& e) {
            EXPECT_EQ(std::string(e.what()), c.Message);
        }
        EXPECT_FALSE(cible.Base->EstChargee());
        EXPECT_EQ(cible.Contenu(), std::vector<std::string>{});
        EXPECT_FALSE(cible.Fichier().EstOuvert());
    }
}

TEST_F(LectureBase, EchecsDeLectureAbandonnentEtFermentLaBase) {
    const std::string nom = Fichier();
    Octets tronque = LireOctets(nom);
    tronque.resize(tronque.size() - 5);
    const std::string abime = Dossier.Nom("abime.zz");
    EcrireOctets(abime, tronque);

    struct Cas {
        const char* Libelle;
        std::string Nom;
        std::function<TRef<IResultat>()> Apres;
        std::string Detail; // found in the result's tree
    } cas[] = {
        {"fichier tronqué", abime, nullptr, Formater(SFichierLireErreur, {abime})},
        {"exception quelconque", nom, []() -> TRef<IResultat> { throw std::runtime_error("boum"); }, "boum"},
        {"exception de la famille", nom,
         []() -> TRef<IResultat> { throw EExceptionSerializationZezDonnee(Creer<TErreur>("zez")); }, "zez"},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.Libelle);
        TEnsembleLecture cible;
        TLectureEssai lecture(*cible.Base);
        lecture.Crochets.SurApresLecture = c.Apres;
        TRef<IResultat> observe;
        lecture.Base().SetObservateurResultats(
            ObservateurResultats([&](const TRef<IResultat>& r) { observe = r; }).Get());
        try {
            lecture.LireBaseDepuisFichiers({c.Nom});
            ADD_FAILURE() << "pas d'exception";
        } catch (EExceptionAbandonLecture& e) {
            EXPECT_EQ(e.Cause(), ErreurInconnue);
            EXPECT_STREQ(e.what(), SLectureFichierDonneesImpossible);
            ASSERT_TRUE(e.GetResultat());
            EXPECT_EQ(e.GetResultat()->GetMessage(), STitreErreurLectureBase);
            EXPECT_TRUE(Contient(Messages(e.GetResultat()), c.Detail))
                << MessageCompletResultat(e.GetResultat(), false, " | ");
        }
        EXPECT_EQ(lecture.Crochets.Fermetures, 1);
        EXPECT_EQ(lecture.Crochets.Echecs, 1);
        EXPECT_FALSE(cible.Fichier().EstOuvert());
        EXPECT_FALSE(cible.Base->EstChargee());
        for (int32_t etat : {CEtatLectureDonnees, CEtatLectureFlux, CEtatFluxNonRecu, CEtatDonneesPropres})
            EXPECT_FALSE(cible.Base->EtatPresent(etat)) << etat;
        EXPECT_EQ(cible.BaseXi->Publisher().CompteurSuspension(), 0);
        EXPECT_EQ(cible.Base->Convertisseurs(), nullptr);
        EXPECT_EQ(cible.BaseXi->GetGestionArticlesInitiauxEtCommandes(), nullptr);
    }
}

TEST_F(LectureBase, EchecDuStreamLaisseLesEtatsPropres) {
    TEnsembleFichier source;
    Remplir(source);
    auto brut = EnMemoire(source);
    TEnsembleLecture cible;
    TLectureEssai lecture(*cible.Base);
    lecture.Crochets.SurApresLecture = []() -> TRef<IResultat> { throw std::runtime_error("boum"); };
    EXPECT_THROW(lecture.LireBaseDepuisStream(brut->Formateur(), nullptr, nullptr, 0),
                 EExceptionAbandonLecture);
    for (int32_t etat : {CEtatLectureDonnees, CEtatLectureFlux, CEtatFluxNonRecu, CEtatChargee})
        EXPECT_FALSE(cible.Base->EtatPresent(etat)) << etat;
    EXPECT_EQ(cible.BaseXi->Publisher().CompteurSuspension(), 0);
    EXPECT_EQ(cible.Fichier().GetFichierReseau(), nullptr);
}

TEST_F(LectureBase, ErreursNonBloquantesRenduesSousLeursTitres) {
    const std::string nom = Fichier();
    TEnsembleLecture cible;
    TLectureEssai lecture(*cible.Base);
    lecture.Crochets.SurAvantLecture = [] {
        return TRef<IResultat>(Creer<TErreur>("conversion ratée").Get());
    };
    TRef<IResultat> r = lecture.LireBaseDepuisFichiers({nom});
    ASSERT_TRUE(r);
    EXPECT_EQ(Messages(r), (std::vector<std::string>{STitreErreursLireBaseDepuisFichiers,
                                                     STitreErreurLectureBase, "conversion ratée"}));
    EXPECT_TRUE(cible.Base->EstChargee());
    EXPECT_EQ(cible.Contenu(), Attendu);
}

TEST_F(LectureBase, ControleurPostLectureQuiEchoue) {
    const std::string nom = Fichier();
    for (bool abandon : {false, true}) {
        SCOPED_TRACE(abandon);
        TEnsembleLecture cible;
        TEcouteur ecouteur;
        ecouteur.Abonner(*cible.Base);
        TLectureEssai lecture(*cible.Base);
        int appels = 0;
        lecture.Base().ControleursPostLecture().push_back([&](TZezBase&) { ++appels; });
        lecture.Base().ControleursPostLecture().push_back([&](TZezBase&) {
            if (abandon)
                throw EExceptionAbandonLecture(ErreurInconnue, Creer<TErreur>("controle"));
            throw EExceptionControlePostLecture(Creer<TErreur>("controle"));
        });
        TRef<IResultat> observe;
        lecture.Base().SetObservateurResultats(
            ObservateurResultats([&](const TRef<IResultat>& r) { observe = r; }).Get());
        if (abandon)
            EXPECT_THROW(lecture.LireBaseDepuisFichiers({nom}), EExceptionAbandonLecture);
        else
            EXPECT_THROW(lecture.LireBaseDepuisFichiers({nom}), EExceptionControlePostLecture);
        EXPECT_EQ(appels, 1);
        EXPECT_EQ(lecture.Crochets.Fermetures, 1);
        EXPECT_FALSE(cible.Fichier().EstOuvert());
        const auto ev = ecouteur.Lecture();
        EXPECT_EQ(std::count(ev.begin(), ev.end(), evt_FinLectureBase), 0);
        if (abandon) {
            ASSERT_TRUE(observe);
            EXPECT_EQ(observe->GetMessage(), "controle") << "the controller's result is the reading's";
        }
    }
}

TEST_F(LectureBase, CommandesSurConversionConvertiesPuisRelues) {
    const std::string nom = Fichier();
    struct Cas {
        bool Compactage;
        bool Conversion;
        bool Reussite;
        size_t Conversions;
    } cas[] = {{false, true, false, 0}, {true, false, false, 1}, {true, true, true, 1}};
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.Compactage * 10 + c.Conversion);
        TEnsembleLecture cible;
        TLectureEssai lecture(*cible.Base);
        TRef<TCompactageEssai> compactage = Creer<TCompactageEssai>();
        compactage->Reussite = c.Conversion;
        if (c.Compactage)
            cible.Base->SetCompactage(compactage.Get());
        int lectures = 0;
        lecture.Crochets.SurApresLecture = [&]() -> TRef<IResultat> {
            if (lectures++ == 0)
                throw EExceptionLectureCommandesSurConversion(Creer<TErreur>("commandes"));
            return {};
        };
        if (c.Reussite) {
            EXPECT_FALSE(lecture.LireBaseDepuisFichiers({nom}));
            EXPECT_TRUE(cible.Base->EstChargee());
            EXPECT_EQ(cible.Contenu(), Attendu);
            EXPECT_EQ(lectures, 2) << "read again after the conversion";
        } else {
            try {
                lecture.LireBaseDepuisFichiers({nom});
                ADD_FAILURE() << "pas d'exception";
            } catch (const EExceptionAbandonLecture& e) {
                EXPECT_EQ(e.Cause(), ErreurInconnue);
            }
            EXPECT_FALSE(cible.Base->EstChargee());
        }
        EXPECT_EQ(compactage->Conversions.size(), c.Conversions);
        if (!compactage->Conversions.empty()) {
            EXPECT_EQ(compactage->Conversions[0], nom + " 2024.1.0.0");
        }
        EXPECT_EQ(lecture.Crochets.Fermetures, 1);
    }
}

TEST_F(LectureBase, ConversionSansEffetNeRelitQuUneFois) {
    const std::string nom = Fichier();
    TEnsembleLecture cible;
    TLectureEssai lecture(*cible.Base);
    TRef<TCompactageEssai> compactage = Creer<TCompactageEssai>();
    compactage->Reussite = true; // but the file keeps commands it cannot replay
    cible.Base->SetCompactage(compactage.Get());
    lecture.Crochets.SurApresLecture = []() -> TRef<IResultat> {
        throw EExceptionLectureCommandesSurConversion(Creer<TErreur>("commandes"));
    };
    try {
        lecture.LireBaseDepuisFichiers({nom});
        ADD_FAILURE() << "pas d'exception";
    } catch (EExceptionAbandonLecture& e) {
        EXPECT_EQ(e.Cause(), ErreurInconnue);
        const auto messages = Messages(e.GetResultat());
        EXPECT_TRUE(Contient(messages, "commandes")) << "the conversion's error";
        EXPECT_TRUE(Contient(messages, Formater(SConversionSansEffet, {nom})));
    }
    EXPECT_EQ(compactage->Conversions.size(), 1u) << "converted once";
    EXPECT_EQ(lecture.Crochets.Fermetures, 2);
    EXPECT_FALSE(cible.Base->EstChargee());
}

TEST_F(LectureBase, ConflitDeCommandesRelitEnCorrigeant) {
    const std::string nom = Fichier();
    TEnsembleLecture cible;
    TLectureEssai lecture(*cible.Base);
    int lectures = 0;
    lecture.Crochets.SurApresLecture = [&]() -> TRef<IResultat> {
        if (lectures++ == 0)
            throw EExceptionLectureConflitCommandeCreationArticleInitial(Creer<TErreur>("conflit"));
        return {};
    };
    int ecritures = 0;
    cible.Base->ControleursPreEcriture().push_back([&](TZezBase&) { ++ecritures; });
    EXPECT_FALSE(lecture.LireBaseDepuisFichiers({nom}));
    EXPECT_EQ(lectures, 3) << "the failed reading, the file's and the written copy's";
    EXPECT_EQ(ecritures, 1) << "the copy in memory is the base's own write";
    EXPECT_EQ(lecture.Crochets.Fermetures, 1);
    EXPECT_TRUE(lecture.Crochets.EtatsPendant & (1u << CEtatRelectureCorrigee));
    EXPECT_TRUE(cible.Base->EstChargee());
    EXPECT_EQ(cible.Contenu(), Attendu);

    // A conflict again during the corrected reading is not corrected twice.
    cible.Fichier().Fermer(); // its lock would refuse the next opening for writing
    TEnsembleLecture autre;
    TLectureEssai toujours(*autre.Base);
    toujours.Crochets.SurApresLecture = []() -> TRef<IResultat> {
        throw EExceptionLectureConflitCommandeCreationArticleInitial(Creer<TErreur>("conflit"));
    };
    EXPECT_THROW(toujours.LireBaseDepuisFichiers({nom}),
                 EExceptionLectureConflitCommandeCreationArticleInitial);
    EXPECT_EQ(toujours.Crochets.Fermetures, 2);
    EXPECT_FALSE(autre.Base->EstChargee());
}

// ---- A base pushed again ----

// Notes the customisation's hooks and the base's events in one journal.
class TPersonnalisationJournal : public TPersonnalisationFichier {
public:
    std::vector<std::string> Journal;
    void SurDebutLecture(TZezBase*) override { Journal.push_back("SurDebutLecture"); }
    void SurBaseRecue(TZezBase*) override { Journal.push_back("SurBaseRecue"); }
    void LibererInterlocuteurs(TZezBase*) override { Journal.push_back("LibererInterlocuteurs"); }
    void ReactiverInterlocuteur(TZezBase*) override { Journal.push_back("ReactiverInterlocuteur"); }
    static void Noter(void* AObjet, TZezBase*, TypeEvenementZezBase AEvenement) {
        static_cast<TPersonnalisationJournal*>(AObjet)->Journal.push_back("evt " +
                                                                          std::to_string(AEvenement));
    }
};

std::string Evt(TypeEvenementZezBase AEvenement) {
    return "evt " + std::to_string(AEvenement);
}

TEST_F(LectureBase, BaseRecueDeNouveauRemplaceLaBaseChargee) {
    TEnsembleFichier premiere;
    Remplir(premiere);
    TEnsembleFichier seconde;
    seconde.CreerGroupe("Rouges");
    ASSERT_NE(premiere.Contenu(), seconde.Contenu());

    TEnsembleFichierDe<TZezBaseEssai, TPersonnalisationJournal> cible;
    TPersonnalisationJournal& perso = *cible.Personnalisation;
    cible.Base->GestionnaireEvenements().GetInvocateur<TEvenementZezBase>().Abonner(
        {&TPersonnalisationJournal::Noter, &perso});
    TLectureZezBase lecture(*cible.Base);
    for (TEnsembleFichier* source : {&premiere, &seconde}) {
        auto flux = EnMemoire(*source);
        perso.Journal.clear();
        EXPECT_FALSE(lecture.LireBaseDepuisStream(flux->Formateur(), nullptr, nullptr, CLectureFluxRecu));
        EXPECT_EQ(cible.Contenu(), source->Contenu()) << "the received base replaces the loaded one";
        EXPECT_TRUE(cible.Base->EstChargee());
        EXPECT_EQ(perso.Journal,
                  (std::vector<std::string>{
                      Evt(evt_AvantLectureDonnees), "SurDebutLecture", "LibererInterlocuteurs",
                      "ReactiverInterlocuteur", Evt(evt_GestionProxiesSurOuvertureBase),
                      Evt(evt_FinLectureParametresBase), "SurBaseRecue", Evt(evt_FinLectureDonnees),
                      Evt(evt_ChargementBaseChange), Evt(evt_FinLectureBase)}));
    }
    cible.Base->GestionnaireEvenements().GetInvocateur<TEvenementZezBase>().Desabonner(
        {&TPersonnalisationJournal::Noter, &perso});
}

// ---- An incomplete last command ----

// The filled base with the command "un", then the block "deux" without its last two bytes.
std::string FichierCommandeIncomplete(TDossierEssai& ADossier, const std::string& ANom, size_t& AComplet) {
    const std::string nom = ADossier.Nom(ANom);
    {
        TEnsembleFichier e;
        Remplir(e);
        e.Fichier().SetNomFichier(nom, true);
        EXPECT_FALSE(e.Fichier().Creer(GOF_LectureEcriture));
        EXPECT_FALSE(e.Fichier().Ecrire(nullptr, 0, 0, false, false, false, nullptr, false));
        const TypeCommandeSerialisee un{BlocCommande("un"), {ACS_EcritureDansFichier}};
        EXPECT_FALSE(e.Fichier().EcrireCommandes(std::span(&un, 1)));
    }
    Octets o = LireOctets(nom);
    AComplet = o.size();
    const Octets deux = BlocCommande("deux");
    o.insert(o.end(), deux.begin(), deux.end() - 2);
    EcrireOctets(nom, o);
    return nom;
}

// The commands run by a fresh base reading ANom.
std::vector<std::string> CommandesRelues(const std::string& ANom) {
    CommandesExecutees().clear();
    TEnsembleFichier e;
    e.Fichier().SetNomFichier(ANom, true);
    EXPECT_FALSE(e.Fichier().Ouvrir(GOF_LectureSeule, false));
    EXPECT_FALSE(e.Fichier().Lire(1, {}, nullptr));
    return CommandesExecutees();
}

// Appends the command "trois" to the open file AFichier, closes it, then reads ANom again: "un"
// then "trois" run.
void AjouterTroisPuisRelire(IFichierZezBase& AFichier, const std::string& ANom) {
    const TypeCommandeSerialisee trois{BlocCommande("trois"), {ACS_EcritureDansFichier}};
    ASSERT_FALSE(AFichier.EcrireCommandes(std::span(&trois, 1)));
    AFichier.Fermer();
    EXPECT_EQ(CommandesRelues(ANom), (std::vector<std::string>{"un", "trois"}));
}

TEST_F(LectureBase, CommandeIncompleteCoupeeDuFichierPuisCommandeSuivanteRelue) {
    enum Voie { Directe, Fichiers };
    for (Voie voie : {Directe, Fichiers}) {
        SCOPED_TRACE(voie);
        size_t complet = 0;
        const std::string nom =
            FichierCommandeIncomplete(Dossier, "base" + std::to_string(voie) + ".zz", complet);
        CommandesExecutees().clear();
        TEnsembleFichier cible;
        if (voie == Directe) {
            cible.Fichier().SetNomFichier(nom, true);
            ASSERT_FALSE(cible.Fichier().Ouvrir(GOF_LectureEcriture, false));
            TRef<IResultat> r = cible.Fichier().Lire(1, {}, nullptr);
            ASSERT_TRUE(r);
            EXPECT_FALSE(r->EstErreur()) << "a warning";
        } else {
            TLectureZezBase lecture(*cible.Base);
            TRef<IResultat> r = lecture.LireBaseDepuisFichiers({nom});
            ASSERT_TRUE(r);
            EXPECT_TRUE(Contient(Messages(r),
                                 Formater(SFichierCommandeIncomplete,
                                          {nom, static_cast<int64_t>(BlocCommande("deux").size() - 2)})));
            EXPECT_TRUE(cible.Base->EstChargee());
        }
        EXPECT_EQ(CommandesExecutees(), std::vector<std::string>{"un"});
        EXPECT_EQ(LireOctets(nom).size(), complet) << "the disk file loses the incomplete block";

        AjouterTroisPuisRelire(cible.Fichier(), nom);
    }
}

TEST_F(LectureBase, CommandeIncompleteDUnStreamNeCoupeNiLeStreamNiLeFichier) {
    size_t complet = 0;
    const std::string abime = FichierCommandeIncomplete(Dossier, "abime.zz", complet);
    const Octets octets = LireOctets(abime);
    // The base's own file, open for writing while a stream is read.
    size_t completPropre = 0;
    const std::string propre = FichierCommandeIncomplete(Dossier, "propre.zz", completPropre);
    {
        Octets o = LireOctets(propre);
        o.resize(completPropre);
        EcrireOctets(propre, o);
    }
    TEnsembleFichier cible;
    cible.Fichier().SetNomFichier(propre, true);
    ASSERT_FALSE(cible.Fichier().Ouvrir(GOF_LectureEcriture, false));
    auto flux = TFichierReseau::CreerSurFlux(new TFluxMemoire(octets), true);
    CommandesExecutees().clear();
    TLectureZezBase lecture(*cible.Base);
    EXPECT_TRUE(lecture.LireBaseDepuisStream(flux->Formateur(), nullptr, nullptr, 0)) << "the warning";
    EXPECT_EQ(CommandesExecutees(), std::vector<std::string>{"un"});
    EXPECT_EQ(flux->Formateur().GetFlux().GetTaille(), static_cast<int64_t>(octets.size()))
        << "a stream read in place keeps its bytes";
    EXPECT_EQ(LireOctets(propre).size(), completPropre) << "the own file is not the stream";

    AjouterTroisPuisRelire(cible.Fichier(), propre);
}

// ---- Names ----

TEST_F(LectureBase, ChangerNomFichier) {
    TEnsembleLecture e;
    TEcouteur ecouteur;
    ecouteur.Abonner(*e.Base);
    TLectureEssai lecture(*e.Base);
    const std::string nom = Dossier.Nom("a.zz");
    EXPECT_TRUE(lecture.ChangerNomFichier(nom, false));
    EXPECT_EQ(e.Base->NomFichier(), nom);
    EXPECT_EQ(e.Fichier().GetNomFichier(), nom);
    EXPECT_TRUE(lecture.ChangerNomFichier(nom, false));
    EXPECT_EQ(ecouteur.Evenements, std::vector<TypeEvenementZezBase>{evt_NomBaseChange})
        << "same name: no event";
    EXPECT_TRUE(lecture.ChangerNomFichier(Dossier.Nom("b.zz"), true));
    EXPECT_EQ(e.Base->NomFichier(), Dossier.Nom("b.zz"));
    EXPECT_EQ(ecouteur.Evenements.size(), 2u);
}

} // namespace
