#include "CommunProduits/base/Proprietes.h"
#include "OutilsEssai.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

using namespace qv;
using qv::essai::MessageLeve;

namespace {

using TypeValeurProp = TProprietes::TypeValeurProp;

// Every leaf as "path=value" in enumeration order.
std::vector<std::string> Feuilles(const TProprietes& P) {
    std::vector<std::string> r;
    for (const auto& c : P) {
        std::string v;
        switch (c.Valeur.TypeProp) {
        case TProprietes::tvInteger:
            v = std::to_string(c.Valeur.VInteger);
            break;
        case TProprietes::tvString:
            v = '"' + c.Valeur.VString + '"';
            break;
        default:
            v = "<" + std::to_string(c.Valeur.TypeProp) + ">";
        }
        r.push_back(c.Nom + "=" + v);
    }
    return r;
}

std::vector<std::string> Noms(const TProprietes& P) {
    std::vector<std::string> r;
    std::string nom;
    TypeValeurProp v;
    for (int32_t i = 0; i < P.NbProprietes(); ++i) {
        P.GetPropNumero(i, nom, v);
        r.push_back(nom);
    }
    return r;
}

TEST(Proprietes, CheminsCreentLesSousArbres) {
    TProprietes p;
    p.Affecter("a.b.c", 5);
    EXPECT_EQ(p.Get("a.b.c", 0), 5);
    EXPECT_EQ(p.Get("a.b.x", 7), 7);
    EXPECT_EQ(p.Get("z", 9), 9);
    EXPECT_EQ(p.GetAvecException("a").TypeProp, TProprietes::tvProprietes);
    EXPECT_EQ(p.GetAvecException("a.b").TypeProp, TProprietes::tvProprietes);
    EXPECT_EQ(p.NbProprietes(), 1);
    // A second leaf goes into the existing sub-trees.
    p.Ajouter("a.b.d", 6);
    EXPECT_EQ(Feuilles(p), (std::vector<std::string>{"a.b.c=5", "a.b.d=6"}));
    // Only the first full stop counts: a trailing one names the entry before it.
    EXPECT_EQ(p.Get("a.b.c.", 0), 5);
    p.Affecter("e.", 8);
    EXPECT_EQ(p.Get("e", 0), 8);
}

TEST(Proprietes, SeparateurMalPlace) {
    TProprietes p;
    p.Affecter("a", 1);
    const char* chemins[] = {".a", ".", "x..y", "a..", "x.y..z"};
    for (const char* c : chemins) {
        const std::string attendu = std::string("Séparateur \".\" mal placé dans \"") + c + "\"";
        EXPECT_EQ(MessageLeve<EExceptionProprietePathInvalide>([&] { p.Affecter(c, 2); }), attendu) << c;
        EXPECT_EQ(MessageLeve<EExceptionProprietePathInvalide>([&] { p.Get(c, 0); }), attendu) << c;
        EXPECT_THROW(p.ProprieteExiste(c), EExceptionProprietePathInvalide) << c;
        EXPECT_THROW(p.Supprimer(c, true), EExceptionProprietePathInvalide) << c;
    }
    // The failed insertions created no sub-tree on the way.
    EXPECT_EQ(Noms(p), (std::vector<std::string>{"a"}));
}

TEST(Proprietes, CheminATraversUneFeuille) {
    TProprietes p;
    p.Affecter("a", 1);
    EXPECT_EQ(MessageLeve<EExceptionProprietePathInvalide>([&] { p.Affecter("a.b", 2); }),
              "Path invalide : sous-propriete de type 0 et non 6 (tvProprietes)");
    EXPECT_EQ(MessageLeve<EExceptionProprietePathInvalide>([&] { p.Get("a.b", 0); }),
              "Path invalide : sous-propriété de type 0 et non 6 (tvProprietes)");
    EXPECT_EQ(MessageLeve<EExceptionProprietePathInvalide>([&] { p.GetAvecException("a.b"); }),
              "Path invalide : sous-propriété de type 0 et non 6 (tvProprietes)");
    EXPECT_FALSE(p.ProprieteExiste("a.b"));
    EXPECT_FALSE(p.Supprimer("a.b", true));
    EXPECT_EQ(p.Get("a", 0), 1);
}

TEST(Proprietes, TypeMismatch) {
    TProprietes p;
    p.Affecter("a.b", 1);
    p.Affecter("s", "texte");
    p.Affecter("d", 2.5);
    p.Affecter("c", 3u);
    struct TCas {
        const char* Nom;
        std::function<void()> Appel;
        const char* Message;
    };
    const std::vector<TCas> cas = {
        {"sous-arbre lu en Integer", [&] { p.Get("a", 0); }, "Type mismatch : 0 attendu 6 trouvé"},
        {"texte lu en Integer", [&] { p.Get("s", 0); }, "Type mismatch : 0 attendu 4 trouvé"},
        {"Integer lu en Cardinal", [&] { p.Get("a.b", 0u); }, "Type mismatch : 1 attendu 0 trouvé"},
        {"Cardinal lu en texte", [&] { p.Get("c", ""); }, "Type mismatch : 4 attendu 1 trouvé"},
        {"Double lu en date", [&] { p.GetDateTime("d", 0.0); }, "Type mismatch : 9 attendu 3 trouvé"},
        {"texte lu en Boolean", [&] { p.Get("s", false); }, "Type mismatch : 5 attendu 4 trouvé"},
        {"Integer lu en tableau", [&] { p.GetIntegers("a.b", {}); }, "Type mismatch : 6 attendu 0 trouvé"},
        {"Double lu en Int64", [&] { p.GetAvecException("d").EnInt64(); },
         "Type mismatch : 2 attendu 3 trouvé"},
    };
    for (const auto& c : cas)
        EXPECT_EQ(MessageLeve<EExceptionProprieteTypeMismatch>(c.Appel), c.Message) << c.Nom;
}

TEST(Proprietes, LectureDeChaqueGenre) {
    TProprietes p;
    p.Affecter("i", -5);
    p.Affecter("c", 4000000000u);
    p.Affecter("l", int64_t{-9000000000});
    p.Affecter("d", 1.25);
    p.Affecter("s", std::string("é"));
    p.Affecter("b", true);
    p.Affecter("t", TypeValeurProp::DepuisDateTime(45000.5));
    EXPECT_EQ(p.Get("i", 0), -5);
    EXPECT_EQ(p.Get("c", 0u), 4000000000u);
    EXPECT_EQ(p.GetAvecException("l").EnInt64(), -9000000000);
    EXPECT_EQ(p.GetAvecException("d").EnDouble(), 1.25);
    EXPECT_EQ(p.Get("s", "défaut"), "é");
    EXPECT_EQ(p.Get("absent", "défaut"), "défaut");
    EXPECT_TRUE(p.Get("b", false));
    EXPECT_EQ(p.GetDateTime("t", 0.0), 45000.5);
    EXPECT_EQ(p.GetDateTime("absent", 3.0), 3.0);
}

TEST(Proprietes, NomsSansEgardALaCasse) {
    TProprietes p;
    p.Ajouter("Abc", 1);
    EXPECT_EQ(MessageLeve<EListError>([&] { p.Ajouter("abc", 2); }), "Doublons non autorisés");
    EXPECT_EQ(p.Get("ABC", 0), 1) << "a refused insertion leaves the entry";
    p.Affecter("abc", 2);
    EXPECT_EQ(p.Get("aBc", 0), 2);
    EXPECT_EQ(Noms(p), (std::vector<std::string>{"Abc"})) << "replacing keeps the entry's name";
    // The same holds at every level of a path.
    p.Affecter("Sous.X", 1);
    p.Affecter("sous.x", 3);
    EXPECT_EQ(p.Get("SOUS.x", 0), 3);
    EXPECT_EQ(p.NbProprietes(), 2);
}

TEST(Proprietes, OrdreDesNoms) {
    TProprietes p;
    for (const char* n : {"b", "C", "a", "B2", "_x"})
        p.Ajouter(n, 0);
    EXPECT_EQ(Noms(p), (std::vector<std::string>{"_x", "a", "b", "B2", "C"}));
    std::string nom;
    TypeValeurProp v;
    EXPECT_EQ(MessageLeve<EExceptionProprieteInexistante>([&] { p.GetPropNumero(5, nom, v); }),
              "Index propriété hors limites (5)");
    EXPECT_EQ(MessageLeve<EExceptionProprieteInexistante>([&] { p.GetPropNumero(-1, nom, v); }),
              "Index propriété hors limites (-1)");
}

TEST(Proprietes, TableauxDEntiersEtDeTextes) {
    TProprietes p;
    const std::vector<int32_t> entiers = {7, 8};
    p.AjouterIntegers("l", entiers);
    EXPECT_EQ(Feuilles(p), (std::vector<std::string>{"l._00000=7", "l._00001=8"}));
    EXPECT_EQ(p.GetIntegers("l", {}), entiers);
    const std::vector<int32_t> defaut = {1};
    EXPECT_EQ(p.GetIntegers("absent", defaut), defaut);

    // Twelve elements keep their order past "_00009".
    std::vector<std::string> textes;
    for (int i = 0; i < 12; ++i)
        textes.push_back("t" + std::to_string(i));
    p.AjouterStrings("s.liste", textes);
    EXPECT_EQ(p.GetStrings("s.liste", {}), textes);
    EXPECT_THROW(p.AjouterStrings("s.liste", textes), EListError);
    p.AffecterStrings("s.liste", std::vector<std::string>{"seul"});
    EXPECT_EQ(p.GetStrings("s.liste", {}), (std::vector<std::string>{"seul"}));
    p.AffecterIntegers("l", std::vector<int32_t>{});
    EXPECT_TRUE(p.GetIntegers("l", defaut).empty());
}

TEST(Proprietes, Suppression) {
    TProprietes p;
    p.Affecter("a.b", 1);
    p.Affecter("x.y", 2);
    p.Affecter("x.z", 3);
    EXPECT_TRUE(p.Supprimer("a.b", true));
    EXPECT_FALSE(p.ProprieteExiste("a")) << "the sub-tree left empty goes too";
    EXPECT_TRUE(p.Supprimer("x.y", true));
    EXPECT_TRUE(p.ProprieteExiste("x")) << "a sub-tree that still holds entries stays";
    EXPECT_TRUE(p.Supprimer("x.z", false));
    EXPECT_TRUE(p.ProprieteExiste("x"));
    EXPECT_EQ(p.GetAvecException("x").EnProprietes()->NbProprietes(), 0);
    EXPECT_FALSE(p.Supprimer("x.z", true));
    EXPECT_FALSE(p.Supprimer("absent", true));
    EXPECT_FALSE(p.Supprimer("absent.b", true));
    EXPECT_TRUE(p.Supprimer("X", false));
    EXPECT_EQ(p.NbProprietes(), 0);

    // Several levels left empty by one removal all go.
    p.Affecter("a.b.c.d", 1);
    p.Affecter("e", 1);
    EXPECT_TRUE(p.Supprimer("a.b.c.d", true));
    EXPECT_EQ(Noms(p), (std::vector<std::string>{"e"}));
}

TEST(Proprietes, Enumeration) {
    TProprietes p;
    p.Affecter("a", 1);
    p.Affecter("b.c", 2);
    p.Affecter("b.d", TypeValeurProp(std::make_unique<TProprietes>()));
    p.Affecter("e", 3);
    EXPECT_EQ(Feuilles(p), (std::vector<std::string>{"a=1", "b.c=2", "e=3"}));

    TProprietes q;
    q.Affecter("z.y.x", "fin");
    q.Affecter("vide", TypeValeurProp(std::make_unique<TProprietes>()));
    q.Affecter("A.b", 1);
    q.Affecter("a2", 2);
    auto e = q.GetEnumerator();
    std::vector<std::string> noms;
    while (e.MoveNext())
        noms.push_back(e.GetCurrent().Nom);
    EXPECT_EQ(noms, (std::vector<std::string>{"A.b", "a2", "z.y.x"}));
    EXPECT_FALSE(e.MoveNext());

    TProprietes vide;
    EXPECT_TRUE(Feuilles(vide).empty());
}

TEST(Proprietes, Egalite) {
    auto sous = std::make_shared<TProprietes>();
    TypeValeurProp s1, s2;
    s1.TypeProp = s2.TypeProp = TProprietes::tvProprietes;
    s1.VProprietes = sous;
    s2.VProprietes = sous;
    TypeValeurProp autre = TypeValeurProp(std::make_unique<TProprietes>());
    TypeValeurProp ens1, ens2;
    ens1.TypeProp = ens2.TypeProp = TProprietes::tvSet;
    ens1.VSet[3] = 1;
    ens2.VSet[3] = 1;
    TypeValeurProp ens3 = ens2;
    ens3.VSet[31] = 0x80;
    TypeValeurProp blob1, blob2;
    blob1.TypeProp = blob2.TypeProp = TProprietes::tvBlob;
    blob1.VBlob = {1, 2};
    blob2.VBlob = {1, 2};
    TypeValeurProp blob3 = blob2;
    blob3.VBlob.push_back(0);
    struct TCas {
        const char* Nom;
        TypeValeurProp A, B;
        bool Egaux;
    };
    const std::vector<TCas> cas = {
        {"genres différents", TypeValeurProp(1), TypeValeurProp(1u), false},
        {"entiers", TypeValeurProp(-1), TypeValeurProp(-1), true},
        {"entiers différents", TypeValeurProp(1), TypeValeurProp(2), false},
        {"Int64", TypeValeurProp(int64_t{1} << 40), TypeValeurProp(int64_t{1} << 40), true},
        {"Int64 différents", TypeValeurProp(int64_t{1} << 40), TypeValeurProp((int64_t{1} << 40) + 1), false},
        {"réels dans la tolérance", TypeValeurProp(1.0), TypeValeurProp(1.0 + 1e-13), true},
        {"réels hors tolérance", TypeValeurProp(1.0), TypeValeurProp(1.0001), false},
        {"grands réels relatifs", TypeValeurProp(1e20), TypeValeurProp(1e20 * (1 + 1e-13)), true},
        {"dates exactes", TypeValeurProp::DepuisDateTime(1.0), TypeValeurProp::DepuisDateTime(1.0), true},
        {"dates sans tolérance", TypeValeurProp::DepuisDateTime(1.0),
         TypeValeurProp::DepuisDateTime(1.0 + 1e-13), false},
        {"textes", TypeValeurProp("abc"), TypeValeurProp("abc"), true},
        {"textes sensibles à la casse", TypeValeurProp("abc"), TypeValeurProp("ABC"), false},
        {"booléens", TypeValeurProp(true), TypeValeurProp(true), true},
        {"booléens différents", TypeValeurProp(true), TypeValeurProp(false), false},
        {"ensembles", ens1, ens2, true},
        {"ensembles différents", ens2, ens3, false},
        {"blobs", blob1, blob2, true},
        {"blobs de tailles différentes", blob2, blob3, false},
        {"même sous-arbre", s1, s2, true},
        {"sous-arbres distincts", s1, autre, false},
    };
    for (const auto& c : cas) {
        EXPECT_EQ(c.A == c.B, c.Egaux) << c.Nom;
        EXPECT_EQ(c.B == c.A, c.Egaux) << c.Nom;
    }
}

TEST(Proprietes, EnsemblesDOctets) {
    TProprietes p;
    const uint8_t ensemble[3] = {0x81, 0xFF, 0x7E};
    p.AjouterSet("e", ensemble, 2);
    TProprietes::TypeByteSet lu;
    lu.fill(0xAA);
    ASSERT_TRUE(p.GetSet("e", lu.data(), 32));
    TProprietes::TypeByteSet attendu{};
    attendu[0] = 0x81;
    attendu[1] = 0xFF;
    EXPECT_EQ(lu, attendu) << "bytes past the size are zero";
    EXPECT_FALSE(p.GetSet("absent", lu.data(), 32));
    // Whatever the entry's kind, its fixed-size bytes are copied.
    p.Affecter("i", 0x04030201);
    uint8_t trois[3] = {};
    ASSERT_TRUE(p.GetSet("i", trois, 3));
    EXPECT_EQ(trois[0], 1);
    EXPECT_EQ(trois[2], 3);
    EXPECT_THROW(p.AjouterSet("f", ensemble, 33), ERangeError);
    EXPECT_THROW(p.GetSet("e", lu.data(), -1), ERangeError);
    EXPECT_FALSE(p.ProprieteExiste("f"));
}

enum class TypeCouleur : uint8_t { Rouge, Vert, Bleu };

// The settings of one screen, loaded and saved by one routine.
struct TReglages {
    int32_t Largeur = 100;
    uint32_t Compte = 1;
    int64_t Taille = 2;
    double Zoom = 1.0;
    std::string Titre = "titre";
    bool Visible = false;
    double Quand = 0;
    TypeCouleur Couleur = TypeCouleur::Rouge;
    uint16_t Options = 0;

    void Lier(TProprietes& P, TProprietes::TypeSensLiaison S) {
        P.Lier("ecran.largeur", Largeur, S);
        P.Lier("ecran.compte", Compte, S);
        P.Lier("ecran.taille", Taille, S);
        P.Lier("ecran.zoom", Zoom, S);
        P.Lier("ecran.titre", Titre, S);
        P.Lier("ecran.visible", Visible, S);
        P.LierDateTime("ecran.quand", Quand, S);
        P.LierEnum("ecran.couleur", Couleur, S);
        P.LierSet("ecran.options", &Options, sizeof Options, S);
    }
};

TEST(Proprietes, LiaisonDansLesDeuxSens) {
    TReglages r;
    r.Largeur = -640;
    r.Compte = 3000000000u;
    r.Taille = int64_t{1} << 40;
    r.Zoom = 1.5;
    r.Titre = "Élèves";
    r.Visible = true;
    r.Quand = 45123.25;
    r.Couleur = TypeCouleur::Bleu;
    r.Options = 0x8001;
    TProprietes p;
    r.Lier(p, TProprietes::sEcrire);
    EXPECT_EQ(p.GetAvecException("ecran.couleur").TypeProp, TProprietes::tvInteger);
    EXPECT_EQ(p.Get("ecran.couleur", 0), 2);
    EXPECT_EQ(p.GetAvecException("ecran.options").TypeProp, TProprietes::tvSet);

    TReglages lu;
    lu.Lier(p, TProprietes::sLire);
    EXPECT_EQ(lu.Largeur, r.Largeur);
    EXPECT_EQ(lu.Compte, r.Compte);
    EXPECT_EQ(lu.Taille, r.Taille);
    EXPECT_EQ(lu.Zoom, r.Zoom);
    EXPECT_EQ(lu.Titre, r.Titre);
    EXPECT_EQ(lu.Visible, r.Visible);
    EXPECT_EQ(lu.Quand, r.Quand);
    EXPECT_EQ(lu.Couleur, r.Couleur);
    EXPECT_EQ(lu.Options, r.Options);

    // Absent settings leave the variables alone.
    TProprietes vide;
    TReglages defaut;
    defaut.Lier(vide, TProprietes::sLire);
    EXPECT_EQ(defaut.Largeur, 100);
    EXPECT_EQ(defaut.Titre, "titre");
    EXPECT_EQ(vide.NbProprietes(), 0);

    // Saving twice into one tree adds, so it meets the entries already there.
    EXPECT_THROW(r.Lier(p, TProprietes::sEcrire), EListError);
}

TEST(Proprietes, LiaisonDEnumerationPrendLOctetBas) {
    TProprietes p;
    p.Affecter("e", 0x1202);
    TypeCouleur c = TypeCouleur::Rouge;
    p.LierEnum("e", c, TProprietes::sLire);
    EXPECT_EQ(static_cast<int>(c), 2);
    p.Affecter("e", "texte");
    EXPECT_NO_THROW(p.LierEnum("e", c, TProprietes::sLire)) << "the kind is not checked";
    int32_t i = 0;
    EXPECT_THROW(p.Lier("e", i, TProprietes::sLire), EExceptionProprieteTypeMismatch);
}

TEST(Proprietes, ValeursCopieesHorsDeLArbre) {
    TProprietes p;
    p.Affecter("a.x", 1);
    const uint8_t octets[] = {1, 2, 3};
    p.SetValeur("blob", TValeurProp::CreateBlob(octets, 3), false);

    // A copied-out sub-tree is the tree's own: changes through it show in the tree.
    TypeValeurProp a = p.GetAvecException("a");
    EXPECT_TRUE(a.SeraFinalise);
    a.EnProprietes()->Affecter("y", 2);
    EXPECT_EQ(p.Get("a.y", 0), 2);
    // Stored again, it is copied: the two entries no longer share anything.
    p.Affecter("copie", a);
    p.Affecter("a.x", 10);
    EXPECT_EQ(p.Get("copie.x", 0), 1);
    EXPECT_EQ(p.Get("copie.y", 0), 2);
    // Even stored inside itself, which would otherwise make a cycle.
    p.Affecter("a.moi", p.GetAvecException("a"));
    EXPECT_EQ(p.Get("a.moi.x", 0), 10);
    EXPECT_FALSE(p.ProprieteExiste("a.moi.moi"));

    // A blob copied out is a copy of the bytes.
    TypeValeurProp b = p.GetAvecException("blob");
    b.VBlob[0] = 9;
    EXPECT_EQ(p.GetAvecException("blob").VBlob, (std::vector<uint8_t>{1, 2, 3}));
    // A replaced sub-tree stays alive for whoever still holds it.
    auto ancien = p.GetAvecException("copie").EnProprietes();
    p.Affecter("copie", 5);
    EXPECT_EQ(ancien->Get("x", 0), 1);
}

TEST(Proprietes, SousArbreRepris) {
    TProprietes p;
    auto sous = std::make_unique<TProprietes>();
    TProprietes* brut = sous.get();
    TypeValeurProp v(std::move(sous));
    EXPECT_FALSE(v.SeraFinalise);
    p.Affecter("s", std::move(v));
    // A value standing alone is taken over, not copied.
    brut->Affecter("x", 4);
    EXPECT_EQ(p.Get("s.x", 0), 4);

    // A sub-tree value without sub-tree is refused and stores nothing.
    TypeValeurProp nul;
    nul.TypeProp = TProprietes::tvProprietes;
    EXPECT_EQ(MessageLeve<EExceptionPropriete>([&] { p.Affecter("n.m", nul); }),
              "Valeur de type 6 (tvProprietes) sans sous-propriétés");
    EXPECT_FALSE(p.ProprieteExiste("n"));
}

TEST(Proprietes, ValeursConstruitesEtFinalisees) {
    auto blob = TValeurProp::CreateBlobVide();
    EXPECT_EQ(blob->Valeur().TypeProp, TProprietes::tvBlob);
    EXPECT_TRUE(blob->Valeur().VBlob.empty());
    EXPECT_TRUE(blob->Valeur().SeraFinalise);
    const uint8_t set[1] = {0xF0};
    auto e = TValeurProp::CreateSet(1, set);
    EXPECT_EQ(e->Valeur().VSet[0], 0xF0);
    EXPECT_EQ(e->Valeur().VSet[1], 0);

    TypeValeurProp v = TypeValeurProp(std::make_unique<TProprietes>());
    v.Finaliser();
    EXPECT_EQ(v.VProprietes, nullptr);
    TypeValeurProp b;
    b.TypeProp = TProprietes::tvBlob;
    b.VBlob = {1};
    b.Finaliser();
    EXPECT_TRUE(b.VBlob.empty());
}

TEST(Proprietes, ArbreAvecEtats) {
    TProprietesAvecEtats p;
    EXPECT_FALSE(p.SontModifies());
    p.Affecter("s.x", 1);
    EXPECT_TRUE(p.SontModifies());

    struct TCas {
        const char* Nom;
        std::function<void()> Changement;
        bool Modifie;
    };
    const std::vector<TCas> cas = {
        {"insertion", [&] { p.Affecter("a", 1); }, true},
        {"remplacement", [&] { p.Affecter("a", 2); }, true},
        {"dans un sous-arbre", [&] { p.Affecter("s.y", 2); }, false},
        {"suppression dans un sous-arbre", [&] { p.Supprimer("s.y", true); }, false},
        {"lecture", [&] { p.Get("a", 0); }, false},
        {"insertion refusée", [&] { EXPECT_THROW(p.Ajouter("a", 3), EListError); }, false},
        {"suppression", [&] { p.Supprimer("a", false); }, true},
        {"sous-arbre vidé puis retiré", [&] { p.Supprimer("s.x", true); }, true},
        {"vidage d'un arbre vide", [&] { p.Vider(); }, false},
        {"vidage",
         [&] {
             p.Affecter("b", 1);
             p.Reset();
             p.Vider();
         },
         true},
    };
    for (const auto& c : cas) {
        p.Reset();
        c.Changement();
        EXPECT_EQ(p.SontModifies(), c.Modifie) << c.Nom;
    }
}

TEST(Proprietes, ClonageProfond) {
    TProprietes p;
    p.Affecter("a.b", 1);
    const uint8_t octets[] = {5};
    p.SetValeur("a.blob", TValeurProp::CreateBlob(octets, 1), false);
    auto c = p.Cloner();
    p.Affecter("a.b", 2);
    EXPECT_EQ(c->Get("a.b", 0), 1);
    EXPECT_EQ(c->GetAvecException("a.blob").VBlob, (std::vector<uint8_t>{5}));
    EXPECT_NE(c->GetAvecException("a").VProprietes, p.GetAvecException("a").VProprietes);
}

TEST(Colonnes, ColonneDeRang) {
    TColonnes c;
    EXPECT_EQ(c.NombreColonnes(), 0);
    EXPECT_EQ(c.GetColonneDeRang(0), nullptr);
    for (int32_t rang : {2, 0, 2}) {
        auto col = std::make_unique<TColonne>();
        col->Rang = rang;
        col->NomIdent = "c" + std::to_string(c.NombreColonnes());
        c.ListeColonnes().push_back(std::move(col));
    }
    EXPECT_EQ(c.NombreColonnes(), 3);
    ASSERT_NE(c.GetColonneDeRang(2), nullptr);
    EXPECT_EQ(c.GetColonneDeRang(2)->NomIdent, "c0") << "the first of that rank";
    EXPECT_EQ(c.GetColonneDeRang(0)->NomIdent, "c1");
    EXPECT_EQ(c.GetColonneDeRang(1), nullptr);
}

} // namespace
