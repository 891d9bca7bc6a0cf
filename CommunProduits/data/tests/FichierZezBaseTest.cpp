#include "CommunProduits/data/tests/FichierZezBaseEssai.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace qv;
using namespace essai_zez;
using namespace essai_fichier_zez;

namespace {

class FichierZezBase : public ::testing::Test {
protected:
    void SetUp() override {
        CommandesExecutees().clear();
        SetExecuteurCommandesZez(&ExecuterCommandeEssai);
    }
    void TearDown() override { SetExecuteurCommandesZez(nullptr); }

    TDossierEssai Dossier;
};

// A base with two groups and three members, written to ANom.
void Remplir(TEnsembleFichier& E) {
    const uint32_t g1 = E.CreerGroupe("Bleus");
    const uint32_t g2 = E.CreerGroupe("Verts");
    E.CreerMembre("Ana", "s1", g1);
    E.CreerMembre("Bob", "s2", g2);
    E.CreerMembre("Cyd", "s3", 0);
}

void CreerEtEcrire(TEnsembleFichier& E, const std::string& ANom) {
    E.Fichier().SetNomFichier(ANom, true);
    ASSERT_FALSE(E.Fichier().Creer(GOF_LectureEcriture));
    ASSERT_FALSE(E.Fichier().Ecrire(nullptr, 0, 0, false, false, false, nullptr, false));
}

TRef<IResultat> Relire(TEnsembleFichier& E, const std::string& ANom,
                       TypeModeOuvertureFichier AMode = GOF_LectureSeule) {
    E.Fichier().SetNomFichier(ANom, true);
    if (TRef<IResultat> r = E.Fichier().Ouvrir(AMode, false))
        ADD_FAILURE() << r->GetMessage();
    return E.Fichier().Lire(1, {}, nullptr);
}

// ---- Names ----

TEST_F(FichierZezBase, NomEtExtension) {
    struct Cas {
        const char* Nom;
        bool PrendreExtension;
        const char* Extension;
        const char* NomFichier;
    } cas[] = {
        {"C:\\Bases\\X.old", true, ".old", "C:\\Bases\\X.old"},
        {"C:\\Bases\\X.old", false, ".nb", "C:\\Bases\\X.nb"},
        {"/d/base", true, ".nb", "/d/base.nb"},
        {"/d.v/base", false, ".nb", "/d.v/base.nb"},
    };
    for (const Cas& c : cas) {
        TEnsembleFichier e;
        e.Fichier().SetExtension(".nb");
        e.Fichier().SetNomFichier(c.Nom, c.PrendreExtension);
        EXPECT_EQ(e.Fichier().GetExtension(), c.Extension) << c.Nom;
        EXPECT_EQ(e.Fichier().GetNomFichier(), c.NomFichier) << c.Nom;
    }
    TEnsembleFichier e;
    e.Fichier().SetNomFichier("/d/a.zz", true);
    e.Fichier().SetNomFichier("", true);
    EXPECT_EQ(e.Fichier().GetNomFichier(), "/d/a.zz") << "an empty name changes nothing";
    e.Fichier().SetExtension(".bak");
    EXPECT_EQ(e.Fichier().GetNomFichier(), "/d/a.bak");
}

// ---- Whole base ----

TEST_F(FichierZezBase, AllerRetourTablesEgalesEtMemesOctets) {
    const std::string nom = Dossier.Nom("base.zz");
    TEnsembleFichier source;
    Remplir(source);
    CreerEtEcrire(source, nom);
    const Octets premier = LireOctets(nom);
    ASSERT_GT(premier.size(), 1100u);

    TEnsembleFichier cible;
    std::vector<std::string> traces;
    cible.Fichier().SetNomFichier(nom, true);
    ASSERT_FALSE(cible.Fichier().Ouvrir(GOF_LectureSeule, false));
    EXPECT_FALSE(cible.Fichier().Lire(
        1, [&](const std::string& t) { traces.push_back(t); }, nullptr));
    EXPECT_EQ(cible.Contenu(), source.Contenu());
    EXPECT_EQ(cible.Base->GetIdentifiantBase(), source.Base->GetIdentifiantBase());
    EXPECT_EQ(cible.Base->GetGenreApplicationEntete(), GAI_ServeurHttp) << "the writer's kind";
    EXPECT_FALSE(cible.Base->EtatPresent(CEtatCommandesRejouees)) << "no command in the file";

    // Written again, by the same base and by the one that read it: the same bytes.
    ASSERT_FALSE(source.Fichier().Ecrire(nullptr, 0, 0, false, false, false, nullptr, false));
    EXPECT_EQ(LireOctets(nom), premier);
    const std::string copie = Dossier.Nom("copie.zz");
    TEnsembleFichier relue;
    ASSERT_FALSE(Relire(relue, nom));
    relue.Fichier().Fermer();
    relue.Fichier().SetNomFichier(copie, true);
    ASSERT_FALSE(relue.Fichier().Creer(GOF_LectureEcriture));
    ASSERT_FALSE(relue.Fichier().Ecrire(nullptr, 0, 0, false, false, false, nullptr, false));
    EXPECT_EQ(LireOctets(copie), premier);
}

TEST_F(FichierZezBase, EcrireVersUneCibleBrutOuDimensionnee) {
    const std::string nom = Dossier.Nom("base.zz");
    TEnsembleFichier source;
    Remplir(source);
    CreerEtEcrire(source, nom);
    const Octets fichier = LireOctets(nom);

    auto brut = TFichierReseau::CreerSurFlux(new TFluxMemoire(), true);
    ASSERT_FALSE(source.Fichier().Ecrire(&brut->Formateur(), 0, 0, false, false, false, nullptr, false));
    EXPECT_EQ(static_cast<TFluxMemoire&>(brut->Formateur().GetFlux()).Copier(), fichier);

    auto dimensionne = TFichierReseau::CreerSurFlux(new TFluxMemoire(), true);
    ASSERT_FALSE(
        source.Fichier().Ecrire(&dimensionne->Formateur(), 0, 0, true, false, false, nullptr, false));
    const Octets o = static_cast<TFluxMemoire&>(dimensionne->Formateur().GetFlux()).Copier();
    ASSERT_EQ(o.size(), fichier.size() + 4);
    uint32_t taille = 0;
    std::memcpy(&taille, o.data(), 4);
    EXPECT_EQ(taille, fichier.size());
    EXPECT_TRUE(std::equal(fichier.begin(), fichier.end(), o.begin() + 4));
    EXPECT_EQ(LireOctets(nom), fichier) << "writing elsewhere leaves the file alone";
}

TEST_F(FichierZezBase, SansTableEnregistreeEnteteEtParametresSeulement) {
    TEnsembleFichier e;
    e.Base->ViderZezDonnees(); // the file's list empties with the registry
    auto cible = TFichierReseau::CreerSurFlux(new TFluxMemoire(), true);
    ASSERT_FALSE(e.Fichier().Ecrire(&cible->Formateur(), 0, 0, false, false, false, nullptr, false));
    const Octets o = static_cast<TFluxMemoire&>(cible->Formateur().GetFlux()).Copier();
    const Octets fin = {5, 0, 0, 0, 'P', 'A', 'R', 'A', 'M', 0, 0, 0, 0};
    ASSERT_GT(o.size(), fin.size());
    EXPECT_TRUE(std::equal(fin.begin(), fin.end(), o.end() - static_cast<ptrdiff_t>(fin.size())))
        << "the stream ends with the (empty) parameters block";
    EXPECT_EQ(TypeEnteteZezBase::DepuisOctets(std::span<const uint8_t>(o.data() + 36, 48)).NombreZezDonnees,
              0);
}

TEST_F(FichierZezBase, FormatInconnu) {
    const std::string nom = Dossier.Nom("autre.zz");
    EcrireOctets(nom, {0xFF, 0xFF, 1, 6, 0, 0});
    TEnsembleFichier e;
    try {
        Relire(e, nom);
        ADD_FAILURE() << "pas d'exception";
    } catch (const EExceptionFormatFichierInconnu& ex) {
        EXPECT_STREQ(ex.what(), SFichierFormatInconnu);
    }
    EXPECT_NE(e.Base->GetZezDonnee("GROUPES"), nullptr) << "no translator left behind";
}

TEST_F(FichierZezBase, EchecDeLectureDevientUneExceptionDeLectureAvecSonContexte) {
    const std::string nom = Dossier.Nom("base.zz");
    {
        TEnsembleFichier source;
        Remplir(source);
        CreerEtEcrire(source, nom);
    }
    Octets o = LireOctets(nom);
    o.resize(o.size() - 5); // the last table's block runs past the end
    EcrireOctets(nom, o);
    TEnsembleFichier e;
    try {
        Relire(e, nom);
        ADD_FAILURE() << "pas d'exception";
    } catch (EExceptionLectureFichier& ex) {
        TRef<IResultat> r = ex.GetResultat();
        ASSERT_TRUE(r);
        EXPECT_EQ(r->GetMessage(), Formater(SFichierLireErreur, {nom}));
        EXPECT_EQ(r->NombreResultats(), 1);
    }
}

TEST_F(FichierZezBase, SansClasseDeFormat) {
    auto baseXi = CreerBaseXi<TBaseXiZez>(1);
    TRef<TPersonnalisationFichier> p = Creer<TPersonnalisationFichier>();
    p->SansFormats = true;
    TRef<TZezBaseEssai> base = Creer<TZezBaseEssai>(1, baseXi.get(), 0, p, Application());
    base->SetVersion({2024, 1, 0, 0}, true);
    auto cible = TFichierReseau::CreerSurFlux(new TFluxMemoire(), true);
    TRef<IResultat> r =
        base->Fichier()->Ecrire(&cible->Formateur(), 0, 0, false, false, false, nullptr, false);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->GetMessage(), SFichierAucuneClasseEcriture);
    EXPECT_EQ(cible->Formateur().GetFlux().GetTaille(), 0);
    base->Detruire();
}

// ---- Failures while writing ----

// A base file whose parameters or tables step fails on demand.
class TFichierDefaillant : public TFichierZezBase {
public:
    using TFichierZezBase::TFichierZezBase;
    int EchecsPhysiques = 0; // the next writings of the tables that fail physically
    bool EchecParametres = false;
    int Ecritures = 0;

    TRef<IResultat> EcrireParametres(IFormatter& AFormateur) override {
        AFormateur.EcrireString("paramètres");
        if (EchecParametres)
            throw Exception("paramètres refusés");
        return {};
    }
    TRef<IResultat> LireParametres(IFormatter& AFormateur) override {
        EXPECT_EQ(AFormateur.LireString(), "paramètres");
        return {};
    }

protected:
    TRef<IResultat> EcrireTables(TZezFormatter& AFormateur, IProgression* AProgression) override {
        ++Ecritures;
        if (EchecsPhysiques > 0) {
            --EchecsPhysiques;
            throw EExceptionEcritureFichierPhysique(TRef<IResultat>(qv::Creer<TErreur>("disque").Get()));
        }
        return TFichierZezBase::EcrireTables(AFormateur, AProgression);
    }
};

struct TEnsembleDefaillant : TEnsembleFichier {
    TEnsembleDefaillant()
        : TEnsembleFichier([](TZezBase* B) {
              return TRef<IFichierZezBase>(qv::Creer<TFichierDefaillant>(B, ".zz").Get());
          }) {}
    TFichierDefaillant& Defaillant() { return dynamic_cast<TFichierDefaillant&>(Fichier()); }
};

TEST_F(FichierZezBase, EchecAvantLaCopieLaisseLeFichierIntact) {
    const std::string nom = Dossier.Nom("base.zz");
    TEnsembleDefaillant e;
    Remplir(e);
    CreerEtEcrire(e, nom);
    const Octets avant = LireOctets(nom);
    e.CreerGroupe("Rouges");
    e.Defaillant().EchecParametres = true;
    try {
        e.Fichier().Ecrire(nullptr, 0, 0, false, false, false, nullptr, true);
        ADD_FAILURE() << "pas d'exception";
    } catch (EExceptionEcritureFichier& ex) {
        ASSERT_TRUE(ex.GetResultat());
        EXPECT_EQ(ex.GetResultat()->GetMessage(), Formater(SFichierEcrireErreur, {nom}));
    }
    EXPECT_EQ(LireOctets(nom), avant);
    EXPECT_EQ(Dossier.Fichiers(), std::vector<std::string>{"base.zz"}) << "no temporary file left";
    EXPECT_TRUE(e.Fichier().EstOuvert()) << "the file is put back";
}

TEST_F(FichierZezBase, EchecPhysiqueReessayeUneSeuleFois) {
    struct Cas {
        int Echecs;
        bool Reessayer;
        int Ecritures;
        bool Reussi;
    } cas[] = {{1, true, 2, true}, {2, true, 2, false}, {1, false, 1, false}};
    for (const Cas& c : cas) {
        const std::string nom =
            Dossier.Nom("base" + std::to_string(c.Echecs) + std::to_string(c.Reessayer) + ".zz");
        TEnsembleDefaillant e;
        Remplir(e);
        CreerEtEcrire(e, nom);
        e.Defaillant().Ecritures = 0;
        e.CreerGroupe("Rouges");
        e.Defaillant().EchecsPhysiques = c.Echecs;
        bool reussi = true;
        try {
            e.Fichier().Ecrire(nullptr, 0, 0, false, false, false, nullptr, c.Reessayer);
        } catch (const EExceptionEcritureFichierPhysique&) {
            reussi = false;
        }
        EXPECT_EQ(reussi, c.Reussi) << c.Echecs << c.Reessayer;
        EXPECT_EQ(e.Defaillant().Ecritures, c.Ecritures) << c.Echecs << c.Reessayer;
        TEnsembleDefaillant relue;
        relue.Fichier().SetNomFichier(nom, true);
        ASSERT_FALSE(relue.Fichier().Ouvrir(GOF_LectureSeule, false));
        relue.Fichier().Lire(1, {}, nullptr);
        EXPECT_EQ(relue.Contenu().size(), c.Reussi ? 6u : 5u) << "the new group is there only when written";
    }
}

// ---- Sharing ----

TEST_F(FichierZezBase, DeuxOuverturesEnEcritureRefuseesMemeApresUneReecriture) {
    const std::string nom = Dossier.Nom("base.zz");
    TEnsembleFichier a;
    Remplir(a);
    CreerEtEcrire(a, nom);
    TEnsembleFichier b;
    b.Fichier().SetNomFichier(nom, true);
    TRef<IResultat> r = b.Fichier().Ouvrir(GOF_LectureEcriture, false);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->GetMessage(), Formater(SFichierImpossibleOuvrir, {nom}));
    // The rewrite puts a new file in place; it is held the same way.
    ASSERT_FALSE(a.Fichier().Ecrire(nullptr, 0, 0, false, false, false, nullptr, false));
    EXPECT_TRUE(b.Fichier().Ouvrir(GOF_LectureEcriture, false));
    EXPECT_FALSE(b.Fichier().Ouvrir(GOF_LectureSeule, false)) << "reading stays allowed";
    b.Fichier().Fermer();
    a.Fichier().Fermer();
    EXPECT_FALSE(b.Fichier().Ouvrir(GOF_LectureEcriture, false));
}

TEST_F(FichierZezBase, OuvrirUnFichierAbsent) {
    TEnsembleFichier e;
    const std::string nom = Dossier.Nom("absent.zz");
    e.Fichier().SetNomFichier(nom, true);
    EXPECT_FALSE(e.Fichier().Existe());
    TRef<IResultat> r = e.Fichier().Ouvrir(GOF_LectureEcriture, false);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->GetMessage(), Formater(SFichierInexistant, {nom}));
    EXPECT_FALSE(e.Fichier().EstOuvert());
    EXPECT_TRUE(e.Fichier().Supprimer()) << "nothing to delete";
    try {
        e.Fichier().Rouvrir(false);
        ADD_FAILURE() << "pas d'exception";
    } catch (const EExceptionEcritureFichier& ex) {
        EXPECT_STREQ(ex.what(), SFichierOuvertInvalide);
    }
}

// ---- Commands ----

TEST_F(FichierZezBase, CommandesEnAttente) {
    const std::string nom = Dossier.Nom("base.zz");
    TEnsembleFichier e;
    e.Fichier().SetNomFichier(nom, true);
    const TypeCommandeSerialisee ecrite{BlocCommande("un"), {ACS_EcritureDansFichier, ACS_DiffusionClient}};
    const TypeCommandeSerialisee diffusee{BlocCommande("deux"), {ACS_DiffusionClient}};
    EXPECT_THROW(e.Fichier().EcrireCommandes(std::span(&ecrite, 1)), EExceptionEcritureFichier);
    EXPECT_FALSE(e.Fichier().CommandesEnAttente()) << "a closed file leaves the flag";

    ASSERT_FALSE(e.Fichier().Creer(GOF_LectureEcriture));
    ASSERT_FALSE(e.Fichier().Ecrire(nullptr, 0, 0, false, false, false, nullptr, false));
    EXPECT_FALSE(e.Fichier().CommandesEnAttente());
    const size_t taille = LireOctets(nom).size();
    EXPECT_FALSE(e.Fichier().EcrireCommandes({}));
    EXPECT_TRUE(e.Fichier().CommandesEnAttente()) << "set even when nothing was appended";
    e.Fichier().ViderTampons();
    EXPECT_FALSE(e.Fichier().CommandesEnAttente());

    const TypeCommandeSerialisee deux[] = {diffusee, ecrite};
    EXPECT_FALSE(e.Fichier().EcrireCommandes(deux));
    EXPECT_EQ(LireOctets(nom).size(), taille + ecrite.Flux.size()) << "only the command meant for the file";

    TEnsembleFichier relue;
    EXPECT_FALSE(Relire(relue, nom));
    EXPECT_EQ(CommandesExecutees(), std::vector<std::string>{"un"});
    EXPECT_TRUE(relue.Base->EtatPresent(CEtatCommandesRejouees));
}

TEST_F(FichierZezBase, DerniereCommandeIncompleteIgnoreeEtCoupee) {
    const Octets bloc = BlocCommande("trois");
    // Cut in the marker, in the length, in the content.
    for (size_t garde : {size_t{3}, size_t{9}, bloc.size() - 2}) {
        CommandesExecutees().clear();
        const std::string nom = Dossier.Nom("base" + std::to_string(garde) + ".zz");
        {
            TEnsembleFichier e;
            Remplir(e);
            CreerEtEcrire(e, nom);
            const TypeCommandeSerialisee c[] = {{BlocCommande("un"), {ACS_EcritureDansFichier}},
                                                {BlocCommande("deux"), {ACS_EcritureDansFichier}}};
            ASSERT_FALSE(e.Fichier().EcrireCommandes(c));
        }
        Octets o = LireOctets(nom);
        const size_t complet = o.size();
        o.insert(o.end(), bloc.begin(), bloc.begin() + static_cast<ptrdiff_t>(garde));
        EcrireOctets(nom, o);

        TEnsembleFichier relue;
        TRef<IResultat> r = Relire(relue, nom, GOF_LectureEcriture);
        ASSERT_TRUE(r) << garde;
        EXPECT_FALSE(r->EstErreur()) << "a warning";
        EXPECT_EQ(r->GetMessage(), Formater(SFichierCommandeIncomplete, {nom, static_cast<int64_t>(garde)}));
        EXPECT_EQ(CommandesExecutees(), (std::vector<std::string>{"un", "deux"})) << garde;
        EXPECT_EQ(relue.Contenu().size(), 5u) << "the data are read";
        EXPECT_EQ(LireOctets(nom).size(), complet) << "the incomplete tail is cut off";

        // The next command follows the last complete one and is read back.
        const TypeCommandeSerialisee quatre{BlocCommande("quatre"), {ACS_EcritureDansFichier}};
        ASSERT_FALSE(relue.Fichier().EcrireCommandes(std::span(&quatre, 1)));
        relue.Fichier().Fermer();
        CommandesExecutees().clear();
        TEnsembleFichier encore;
        EXPECT_FALSE(Relire(encore, nom));
        EXPECT_EQ(CommandesExecutees(), (std::vector<std::string>{"un", "deux", "quatre"})) << garde;
    }
}

TEST_F(FichierZezBase, CommandeCompleteIllisibleResteUneErreur) {
    const std::string nom = Dossier.Nom("base.zz");
    {
        TEnsembleFichier e;
        Remplir(e);
        CreerEtEcrire(e, nom);
    }
    Octets o = LireOctets(nom);
    Octets bloc = BlocCommande("un");
    bloc[11] ^= 0x55; // inside the command object, the length being right
    o.insert(o.end(), bloc.begin(), bloc.end());
    EcrireOctets(nom, o);
    TEnsembleFichier relue;
    EXPECT_THROW(Relire(relue, nom), EExceptionLectureFichier);
    EXPECT_EQ(LireOctets(nom), o) << "a complete block is never cut";
}

TEST_F(FichierZezBase, CommandesSurUneBaseConvertie) {
    const std::string nom = Dossier.Nom("base.zz");
    {
        TEnsembleFichier e;
        Remplir(e);
        CreerEtEcrire(e, nom);
        const TypeCommandeSerialisee c{BlocCommande("un"), {ACS_EcritureDansFichier}};
        ASSERT_FALSE(e.Fichier().EcrireCommandes(std::span(&c, 1)));
    }
    // The file's header names an older version than the application's.
    Octets o = LireOctets(nom);
    ASSERT_EQ(o[20], 0xE8); // 2024, first number of the base version
    o[20] = 0xE7;
    EcrireOctets(nom, o);
    TEnsembleFichier relue;
    EXPECT_THROW(Relire(relue, nom), EExceptionLectureCommandesSurConversion);
    EXPECT_TRUE(CommandesExecutees().empty());

    // A base that accepts them has them replayed.
    struct TBaseAcceptante : TZezBaseEssai {
        using TZezBaseEssai::TZezBaseEssai;
        bool AccepteCommandesSurConversion() override { return true; }
    };
    TEnsembleFichierDe<TBaseAcceptante> acceptante;
    acceptante.Fichier().SetNomFichier(nom, true);
    ASSERT_FALSE(acceptante.Fichier().Ouvrir(GOF_LectureSeule, false));
    EXPECT_NO_THROW(acceptante.Fichier().Lire(1, {}, nullptr));
    EXPECT_EQ(CommandesExecutees(), std::vector<std::string>{"un"});
}

// ---- Registered tables, observer, partial sending ----

class TObservateurEssai : public TImplemente<TObjetInterfacable, IObservateurSauvegardeZezBase> {
public:
    std::vector<Octets> Images;
    std::vector<Octets> Commandes;
    void RecevoirImage(std::span<const uint8_t> AImage) override {
        Images.emplace_back(AImage.begin(), AImage.end());
    }
    void RecevoirCommandes(std::span<const uint8_t> ACommandes, IFormatter&) override {
        Commandes.emplace_back(ACommandes.begin(), ACommandes.end());
    }
};

TEST_F(FichierZezBase, ObservateurRecoitAvantApresEtCommandes) {
    const std::string nom = Dossier.Nom("base.zz");
    TEnsembleFichier e;
    Remplir(e);
    CreerEtEcrire(e, nom);
    const Octets avant = LireOctets(nom);
    TRef<TObservateurEssai> o = Creer<TObservateurEssai>();
    e.Fichier().SetObservateur(o.Get());
    e.CreerGroupe("Rouges");
    ASSERT_FALSE(e.Fichier().Ecrire(nullptr, 0, 0, false, true, true, nullptr, false));
    ASSERT_EQ(o->Images.size(), 2u);
    EXPECT_EQ(o->Images[0], avant);
    EXPECT_EQ(o->Images[1], LireOctets(nom));
    const TypeCommandeSerialisee c{BlocCommande("un"), {ACS_EcritureDansFichier}};
    ASSERT_FALSE(e.Fichier().EcrireCommandes(std::span(&c, 1)));
    EXPECT_EQ(o->Commandes, std::vector<Octets>{c.Flux});
}

TEST_F(FichierZezBase, TablesEnregistreesEchangeesEtOubliees) {
    TEnsembleFichier e;
    auto& fichier = dynamic_cast<TFichierZezBase&>(e.Fichier());
    const auto noms = [&] {
        std::vector<std::string> r;
        for (TCustomZezDonnee* d : fichier.ZezDonnees())
            r.push_back(d->Nom());
        return r;
    };
    EXPECT_EQ(noms(), (std::vector<std::string>{"GROUPES", "MEMBRES"}));
    fichier.AjouterZezDonnee(e.Base->ZezGroupes);
    EXPECT_EQ(noms().size(), 2u) << "registered once";
    EXPECT_EQ(fichier.EchangerZezDonnees("GROUPES", "MEMBRES")->Nom(), "GROUPES");
    EXPECT_EQ(noms(), (std::vector<std::string>{"MEMBRES", "GROUPES"}));
    EXPECT_THROW(fichier.EchangerZezDonnees("GROUPES", "ABSENTE"), EListError);

    fichier.SetEnvoiPartielActif(true);
    EXPECT_TRUE(e.Base->ZezGroupes->GetEnvoiPartielActif());
    EXPECT_TRUE(e.Base->ZezMembres->GetEnvoiPartielActif());
    fichier.SetEnvoiPartielActif(false);
    EXPECT_FALSE(e.Base->ZezMembres->GetEnvoiPartielActif());

    e.Base->SetVersion({0, 0}, true); // the base lets its tables go
    EXPECT_TRUE(noms().empty());
}

TEST_F(FichierZezBase, CopiesEtVidage) {
    const std::string nom = Dossier.Nom("base.zz");
    TEnsembleFichier e;
    Remplir(e);
    CreerEtEcrire(e, nom);
    const Octets contenu = LireOctets(nom);
    EXPECT_EQ(e.Fichier().Taille(), static_cast<int32_t>(contenu.size()));

    EXPECT_FALSE(e.Fichier().CopierVers(Dossier.Nom("disque.zz"), true));
    EXPECT_EQ(LireOctets(Dossier.Nom("disque.zz")), contenu);
    EXPECT_FALSE(e.Fichier().CopierVers(Dossier.Nom("ouvert.zz"), false));
    EXPECT_EQ(LireOctets(Dossier.Nom("ouvert.zz")), contenu);

    auto cible = TFichierReseau::CreerSurFlux(new TFluxMemoire(), true);
    e.Fichier().EcrireDans(cible->Formateur(), false);
    EXPECT_EQ(static_cast<TFluxMemoire&>(cible->Formateur().GetFlux()).Copier(), contenu);

    EXPECT_FALSE(e.Fichier().ViderFichier(Dossier.Nom("disque.zz")));
    EXPECT_TRUE(LireOctets(Dossier.Nom("disque.zz")).empty());
    EXPECT_FALSE(e.Fichier().ViderFichier(Dossier.Nom("absent.zz"))) << "nothing for a missing file";

    e.Fichier().Fermer();
    TRef<IResultat> r = e.Fichier().CopierVers(Dossier.Nom("ferme.zz"), false);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->GetMessage(), Formater(SFichierImpossibleCopier, {nom, Dossier.Nom("ferme.zz")}));
    EXPECT_TRUE(e.Fichier().Supprimer());
    EXPECT_FALSE(e.Fichier().Existe());
}

} // namespace
