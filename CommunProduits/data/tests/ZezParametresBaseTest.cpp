#include "CommunProduits/data/ZezParametresBase.h"

#include "CommunProduits/data/tests/FichierZezBaseEssai.h"

#include <gtest/gtest.h>

using namespace qv;
using namespace essai_zez;
using namespace essai_fichier_zez;

namespace {

std::unique_ptr<TFichierReseau> Memoire(std::vector<uint8_t> AOctets = {}) {
    return TFichierReseau::CreerSurFlux(new TFluxMemoire(std::move(AOctets)), true);
}

std::string MessageLecture(const std::function<void()>& AAction) {
    try {
        AAction();
    } catch (EExceptionLectureFichier& e) {
        return e.GetResultat() ? e.GetResultat()->GetMessage() : std::string("<sans résultat>");
    }
    return {};
}

TEST(ZezParametresBase, BlocEcritEtReluAvecLaBase) {
    TDossierEssai dossier;
    const std::string nom = dossier.Nom("base.zz");
    TEnsembleParametres source(FabriqueParametres());
    source.Base->Bloc->Nombre = 42;
    source.Base->Bloc->Texte = "réglé";
    source.CreerGroupe("Bleus");
    source.Fichier().SetNomFichier(nom, true);
    ASSERT_FALSE(source.Fichier().Creer(GOF_LectureEcriture));
    ASSERT_FALSE(source.Fichier().Ecrire(nullptr, 0, 0, false, false, false, nullptr, false));
    const Octets premier = LireOctets(nom);

    TEnsembleParametres cible(FabriqueParametres());
    cible.Fichier().SetNomFichier(nom, true);
    ASSERT_FALSE(cible.Fichier().Ouvrir(GOF_LectureSeule, false));
    EXPECT_FALSE(cible.Fichier().Lire(1, {}, nullptr));
    EXPECT_EQ(cible.Base->Bloc->Nombre, 42);
    EXPECT_EQ(cible.Base->Bloc->Texte, "réglé");
    EXPECT_EQ(cible.Contenu(), source.Contenu());
    cible.Fichier().Fermer();
    const std::string copie = dossier.Nom("copie.zz");
    cible.Fichier().SetNomFichier(copie, true);
    ASSERT_FALSE(cible.Fichier().Creer(GOF_LectureEcriture));
    ASSERT_FALSE(cible.Fichier().Ecrire(nullptr, 0, 0, false, false, false, nullptr, false));
    EXPECT_EQ(LireOctets(copie), premier);
}

TEST(ZezParametresBase, CadrageDuBloc) {
    TEnsembleParametres e;
    TZezParametresBase& g = *e.Base->Grille;
    auto f = Memoire();
    g.EcrireNomParametres(f->Formateur());
    TZezParametresBase::EcrireCanari(f->Formateur());
    const Octets o = static_cast<TFluxMemoire&>(f->Formateur().GetFlux()).Copier();
    EXPECT_EQ(o, (Octets{6, 0, 0, 0, 'G', 'R', 'I', 'L', 'L', 'E', 0xAB, 0xCD, 0xEF, 0xFF}));

    struct Cas {
        Octets Octets_;
        const char* Erreur; // "" when accepted
    } cas[] = {
        {{6, 0, 0, 0, 'g', 'r', 'i', 'l', 'l', 'e', 0xAB, 0xCD, 0xEF, 0xFF}, ""},
        {{6, 0, 0, 0, 'G', 'R', 'I', 'L', 'L', 'F', 0xAB, 0xCD, 0xEF, 0xFF}, SNomParametresIncorrect},
        {{6, 0, 0, 0, 'G', 'R', 'I', 'L', 'L', 'E', 0xFF, 0xEF, 0xCD, 0xAB}, SCanariParametresNonVerifie},
    };
    for (const Cas& c : cas) {
        auto l = Memoire(c.Octets_);
        EXPECT_EQ(MessageLecture([&] {
                      g.VerifierNomParametres(l->Formateur());
                      TZezParametresBase::VerifierCanari(l->Formateur());
                  }),
                  c.Erreur);
    }
}

TEST(ZezParametresBase, NomDecaleRendLaBaseIllisible) {
    TDossierEssai dossier;
    const std::string nom = dossier.Nom("base.zz");
    {
        TEnsembleParametres source(FabriqueParametres());
        source.Fichier().SetNomFichier(nom, true);
        ASSERT_FALSE(source.Fichier().Creer(GOF_LectureEcriture));
        ASSERT_FALSE(source.Fichier().Ecrire(nullptr, 0, 0, false, false, false, nullptr, false));
    }
    Octets o = LireOctets(nom);
    const std::string grille = "GRILLE";
    auto it = std::search(o.begin(), o.end(), grille.begin(), grille.end());
    ASSERT_NE(it, o.end());
    *it = 'X';
    EcrireOctets(nom, o);
    TEnsembleParametres cible(FabriqueParametres());
    cible.Fichier().SetNomFichier(nom, true);
    ASSERT_FALSE(cible.Fichier().Ouvrir(GOF_LectureSeule, false));
    try {
        cible.Fichier().Lire(1, {}, nullptr);
        ADD_FAILURE() << "pas d'exception";
    } catch (EExceptionLectureFichier& e) {
        std::vector<std::string> messages;
        for (auto& r : e.GetResultat()->GetTousLesResultats())
            messages.push_back(r->GetMessage());
        EXPECT_NE(std::find(messages.begin(), messages.end(), SNomParametresIncorrect), messages.end());
    }
}

TEST(ZezParametresBase, AutoriserModification) {
    struct Cas {
        bool Lecture;
        bool Controlees;
        bool Autorise;
        int Ouvertures;
        std::vector<std::string> Signalees;
    } cas[] = {
        {false, false, true, 1, {}},
        {true, false, true, 0, {}},
        {false, true, false, 0, {"GRILLE 1 1"}},
    };
    for (const Cas& c : cas) {
        TRef<TSessionEssai> session = qv::Creer<TSessionEssai>();
        TEnsembleParametres e({}, session);
        if (c.Lecture)
            e.Base->AjouterEtat(CEtatLectureDonnees);
        e.Base->SetModificationsControlees(c.Controlees);
        EXPECT_EQ(e.Base->Grille->AutoriserModification(), c.Autorise);
        EXPECT_EQ(session->Ouvertures, c.Ouvertures);
        session->Ouvertures = 0;
        e.Base->Bloc->SetNombre(7);
        EXPECT_EQ(e.Base->Signalees, c.Signalees) << c.Lecture << c.Controlees;
        EXPECT_EQ(e.Base->Bloc->Nombre, 7);
    }
}

TEST(ZezParametresBase, LiensDuBlocSelonLaBase) {
    {
        TEnsembleParametres e;
        TBlocEssai& bloc = *e.Base->Bloc;
        EXPECT_EQ(bloc.GetPersistanceParametresBase(),
                  static_cast<IPersistanceParametresBase*>(e.Base->Grille));
        EXPECT_EQ(e.Base->Grille->GetNumeroBase(), 1u);
        e.Base->SetNomFichier("/d/b.zz");
        EXPECT_EQ(e.Base->Grille->GetNomFichierBase(), "/d/b.zz");
        EXPECT_FALSE(e.Base->Grille->EstBaseChargee());
        TRef<TBlocEssai> garde = e.Base->Bloc;
        e.Base->SetVersion({0, 0}, true); // the base lets its elements go
        EXPECT_EQ(garde->GetPersistanceParametresBase(), nullptr);
        EXPECT_EQ(garde->GetBaseTrans(), nullptr);
    }
    {
        TEnsembleParametres detachee({}, {}, COptionBaseDetachee);
        EXPECT_EQ(detachee.Base->Bloc->GetPersistanceParametresBase(), nullptr);
    }
    // Without a base: every change allowed, nothing reported.
    TRef<TBlocEssai> bloc = qv::Creer<TBlocEssai>();
    TRef<TZezParametresBase> seul = qv::Creer<TZezParametresBase>(nullptr, "SEUL", bloc.Get());
    EXPECT_TRUE(seul->AutoriserModification());
    EXPECT_NO_THROW(seul->SignalerModification(1, {}, false));
    EXPECT_EQ(seul->GetNumeroBase(), 0u);
    seul->Detacher();
    EXPECT_EQ(bloc->GetPersistanceParametresBase(), nullptr);
}

TEST(ZezParametresBase, SignalementSansGestionnaireDeLaBase) {
    TEnsembleFichier e;
    TRef<TBlocEssai> bloc = qv::Creer<TBlocEssai>();
    TRef<TZezParametresBase> p = qv::Creer<TZezParametresBase>(e.Base.Get(), "GRILLE", bloc.Get());
    EXPECT_THROW(p->SignalerModification(1, {}, false), EInvalidCast);
    p->Detacher();
}

TEST(ZezParametresBase, DictionnaireEtModificationsRecues) {
    TEnsembleParametres e;
    TDictionnaireZezParametresBase& d = e.Base->Element->Dictionnaire();
    EXPECT_EQ(d.Chercher("GRILLE"), e.Base->Grille);
    EXPECT_EQ(d.Chercher("grille"), nullptr) << "exact names";
    TRef<TZezParametresBase> double_ = qv::Creer<TZezParametresBase>(e.Base.Get(), "GRILLE", nullptr);
    EXPECT_THROW(d.Ajouter(double_.Get()), EListError);
    e.Base->Element->AjouterParametres(nullptr);
    EXPECT_EQ(d.Nombre(), 1u);

    TDictionnaireParametres valeurs;
    valeurs.Ajouter("ANombre", TRef<ICustomParametre>(CreerParametreInteger(9, "ANombre").Get()));
    e.Base->Element->AppliquerModificationParametre("GRILLE", 1, valeurs);
    EXPECT_EQ(e.Base->Bloc->Nombre, 9);
    e.Base->Element->AppliquerModificationParametre("AUTRE", 1, valeurs);
    EXPECT_EQ(e.Base->Bloc->Nombre, 9) << "an unknown block is ignored";
}

} // namespace
