#include "CommunProduits/base/TableauxTypes.h"

#include "CommunProduits/base/ExceptionSerialisable.h"

#include "CommunProduits/base/FormateurBinaire.h"
#include "CommunProduits/base/FormateurTexte.h"

#include "ObjetsTestSerialisation.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace qv;
using namespace qv::test_serial;

namespace {

class TableauxTypes : public ::testing::Test {
protected:
    void SetUp() override {
        DeclarerClassesSerialisation_Base();
        DeclarerClassesParametres_Base();
        DeclarerClassesTableauxTypes_Base();
    }
};

template <class A> auto Elements(const A& ATableau) {
    std::vector<typename A::TypeElement> r;
    for (int32_t i = 0; i < ATableau.GetNombreElements(); ++i)
        r.push_back(ATableau.GetElement(i));
    return r;
}

template <class A> TRef<A> Tableau(std::initializer_list<typename A::TypeElement> AValeurs) {
    TRef<A> t = Creer<A>(0, 100);
    for (const auto& v : AValeurs)
        t->Ajouter(v);
    return t;
}

std::vector<uint8_t> SerialiserTout(TCustomArray& ATableau) {
    TFluxMemoire flux;
    TBinaryFormatter f(TEncodage::UTF8(), &flux);
    ATableau.SerialiserTout(f, TFSTout::Classe());
    return Octets(flux);
}

std::vector<uint8_t> Entier(int32_t v) {
    auto u = static_cast<uint32_t>(v);
    return {static_cast<uint8_t>(u), static_cast<uint8_t>(u >> 8), static_cast<uint8_t>(u >> 16),
            static_cast<uint8_t>(u >> 24)};
}

// The settings of a new array with capacity ATaille, then the count.
std::vector<uint8_t> Entete(int32_t ATaille, int32_t ANombre) {
    return Entier(ATaille) + Entier(100) + std::vector<uint8_t>{0, 0} + Entier(0) + Chaine("NIL") +
           std::vector<uint8_t>{0, 1} + Entier(ANombre);
}

TypeDomaine D(std::initializer_list<int32_t> ACycles) {
    return TypeDomaine::FromArray(ACycles);
}

} // namespace

// ---- Stream forms ----

TEST_F(TableauxTypes, TableauVideSurFluxBinaire) {
    auto t = Creer<TArrayOfString>(0, 100);
    const std::vector<uint8_t> attendu = {0x00, 0x00, 0x00, 0x00, 0x64, 0x00, 0x00, 0x00, 0x00,
                                          0x01, 0x00, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00,
                                          0x4E, 0x49, 0x4C, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00};
    EXPECT_EQ(SerialiserTout(*t), attendu);
}

// Each class: its stream name, the bytes of its elements, and the array read back from exactly
// those bytes.
TEST_F(TableauxTypes, OctetsEtAllerRetourDeChaqueClasse) {
    struct TCas {
        const char* Classe;
        std::function<TRef<TCustomArray>()> Creer;
        std::vector<uint8_t> Elements;
    };
    const std::vector<TCas> cas = {
        {"TARRAYOFCARDINAL_",
         [] {
             return TRef<TCustomArray>(Tableau<TArrayOfCardinal_>({7, 0xFFFFFFFE}));
         },
         Entier(7) + Entier(-2)},
        {"TARRAYOFCARDINAL", [] { return TRef<TCustomArray>(Tableau<TArrayOfCardinal>({1})); }, Entier(1)},
        {"TARRAYOFDOMAINE_",
         [] {
             return TRef<TCustomArray>(Tableau<TArrayOfDomaine_>({D({1, 9, 62})}));
         },
         {0x02, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x40}},
        {"TARRAYOFDOMAINE",
         [] {
             return TRef<TCustomArray>(Tableau<TArrayOfDomaine>({D({2}), D({})}));
         },
         {0x04, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"TARRAYOFSTRING",
         [] {
             return TRef<TCustomArray>(Tableau<TArrayOfString>({"é", "", "DATA"}));
         },
         Chaine("é") + Chaine("") + Chaine("DATA")},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.Classe);
        TRef<TCustomArray> t = c.Creer();
        EXPECT_EQ(t->GetMetaInfoClasse()->GetNom(), c.Classe);
        const int32_t n = t->GetNombreElements();
        // Appending unsorted: capacity 100, Trie cleared.
        std::vector<uint8_t> tout = Entier(100) + Entier(100) + std::vector<uint8_t>{0, 0} + Entier(0) +
                                    Chaine("NIL") + std::vector<uint8_t>{0, 1} + Entier(n) + c.Elements;
        EXPECT_EQ(SerialiserTout(*t), tout);

        TFluxMemoire flux;
        TBinaryFormatter f(TEncodage::UTF8(), &flux);
        f.EcrireObjet(static_cast<TObjetInterfacable*>(t.Get()), TFSTout::Classe());
        EXPECT_EQ(Octets(flux), Chaine(c.Classe) + tout);
        flux.SetPosition(0);
        TRef<TCustomArray> lu = LireObjet<TCustomArray>(f, TFSTout::Classe());
        ASSERT_TRUE(lu);
        EXPECT_EQ(flux.GetPosition(), flux.GetTaille());
        EXPECT_EQ(lu->ClasseObjet(), t->ClasseObjet());
        EXPECT_EQ(SerialiserTout(*lu), tout);
    }
}

TEST_F(TableauxTypes, ReglagesRelus) {
    auto t = Creer<TArrayOfCardinal>(3, 7);
    t->Ajouter(5);
    t->Ajouter(2);
    t->SetDoublonsAutorises(false); // sorts, always sorted from then on
    t->SetLibererElements(true);
    auto lu = Creer<TArrayOfCardinal>(0, 100);
    lu->Ajouter(99);
    TFluxMemoire flux;
    TBinaryFormatter f(TEncodage::UTF8(), &flux);
    t->SerialiserTout(f, nullptr);
    flux.SetPosition(0);
    lu->DeserialiserTout(f, nullptr);
    EXPECT_EQ(Elements(*lu), (std::vector<uint32_t>{2, 5}));
    EXPECT_EQ(lu->GetTaille(), 3);
    EXPECT_EQ(lu->GetIncrementTaille(), 7);
    EXPECT_TRUE(lu->GetLibererElements());
    EXPECT_TRUE(lu->GetTrie());
    EXPECT_TRUE(lu->GetToujoursTrie());
    EXPECT_FALSE(lu->GetDoublonsAutorises());
    EXPECT_TRUE(lu->Contient(5));
}

// Streams that the data model cannot hold: clear errors, or the content kept whole.
TEST_F(TableauxTypes, FluxHorsModele) {
    const auto lire = [](const std::vector<uint8_t>& AOctets) {
        TFluxMemoire flux(AOctets);
        TBinaryFormatter f(TEncodage::UTF8(), &flux);
        auto t = Creer<TArrayOfCardinal>(0, 100);
        t->DeserialiserTout(f, nullptr);
        return t;
    };
    EXPECT_THROW(lire(Entete(-1, 0)), ERangeError);
    EXPECT_THROW(lire(Entete(4, -1)), ERangeError);
    // A count that the stream does not back up fails on reading, without reserving it.
    EXPECT_THROW(lire(Entete(0, 0x7FFFFFFF) + Entier(1)), EReadError);
    // More elements than the capacity: all are kept.
    auto plus = lire(Entete(1, 3) + Entier(4) + Entier(5) + Entier(6));
    EXPECT_EQ(Elements(*plus), (std::vector<uint32_t>{4, 5, 6}));
    EXPECT_GE(plus->GetTaille(), 3);
    // A huge capacity is taken only as far as the count plus the margin.
    auto grand = lire(Entete(0x7FFFFFFF, 1) + Entier(8));
    EXPECT_EQ(grand->GetTaille(), 1 + TCustomArray::CMargeCapaciteLue);
    EXPECT_EQ(Elements(*grand), (std::vector<uint32_t>{8}));
    // The comparison parameter is a serialisable object: an exception named there is refused.
    DeclarerClassesExceptionSerialisable_Base();
    EXPECT_THROW(lire(Entier(0) + Entier(100) + std::vector<uint8_t>{0, 0} + Entier(0) +
                      Chaine("EEXCEPTIONSERIALISABLE") + Chaine("m") + std::vector<uint8_t>{0, 1} + Entier(0)),
                 EReadError);
}

TEST_F(TableauxTypes, FormePourTrace) {
    auto t = Tableau<TArrayOfString>({"x", "y"});
    TFluxMemoire flux;
    TFormateurTexte f(TEncodage::UTF8(), &flux, false, "", " ");
    t->SerialiserPourTrace(f, TFSPourTrace::Classe());
    const auto o = flux.Octets();
    const std::string texte(o.begin(), o.end());
    size_t pos = 0;
    for (const char* attendu :
         {"Classe", "TArrayOfString", "NombreElements", "2", "Taille", "100", "IncrementTaille",
          "LibererElements", "Trie", "ModeComparaison", "ToujoursTrie", "DoublonsAutorises",
          "ParamComparaison", "Elements", "Element 0", "x", "Element 1", "y"}) {
        const size_t p = texte.find(attendu, pos);
        ASSERT_NE(p, std::string::npos) << attendu << " in\n" << texte;
        pos = p;
    }
}

// ---- Order ----

TEST_F(TableauxTypes, ToujoursTrieEtDoublons) {
    auto t = Creer<TArrayOfCardinal>(0, 100);
    t->SetToujoursTrie(true);
    for (uint32_t v : {3, 1, 2})
        t->Ajouter(v);
    EXPECT_EQ(Elements(*t), (std::vector<uint32_t>{1, 2, 3}));
    EXPECT_EQ(t->Ajouter(2), 1); // duplicates allowed: in front of its equal
    EXPECT_EQ(Elements(*t), (std::vector<uint32_t>{1, 2, 2, 3}));
    t->Supprimer(1);
    t->SetDoublonsAutorises(false);
    EXPECT_FALSE(t->GetDoublonsAutorises());
    EXPECT_EQ(t->Ajouter(2), 1);
    EXPECT_EQ(t->GetNombreElements(), 3);
    EXPECT_EQ(t->Ajouter(0xFFFFFFFF), 3);
    // Positional writes are refused.
    t->SetElement(0, 50);
    t->Inserer(50, 0);
    EXPECT_EQ(Elements(*t), (std::vector<uint32_t>{1, 2, 3, 0xFFFFFFFF}));
    // Back to a plain array: duplicates allowed again.
    t->SetToujoursTrie(false);
    EXPECT_TRUE(t->GetDoublonsAutorises());
}

TEST_F(TableauxTypes, InterdireLesDoublonsDejaPresents) {
    auto t = Tableau<TArrayOfString>({"b", "A", "a"});
    t->SetDoublonsAutorises(false);
    // Sorted (strings ignore case), but "A" and "a" are equal: the flag stays.
    EXPECT_TRUE(t->GetToujoursTrie());
    EXPECT_TRUE(t->GetDoublonsAutorises());
    EXPECT_EQ(t->GetElement(2), "b");
    EXPECT_TRUE(t->ContientDoublons(0, nullptr));
}

// Mode 1 reverses numbers and strings; for week sets it is the other way round.
TEST_F(TableauxTypes, ModeDeComparaison) {
    auto c = Tableau<TArrayOfCardinal>({3, 1, 2});
    c->Trier(1, nullptr);
    EXPECT_EQ(Elements(*c), (std::vector<uint32_t>{3, 2, 1}));
    auto s = Tableau<TArrayOfString>({"b", "c", "a"});
    s->Trier(1, nullptr);
    EXPECT_EQ(Elements(*s), (std::vector<std::string>{"c", "b", "a"}));
    const TypeDomaine d1 = D({1}), d2 = D({2}), d3 = D({1, 2});
    auto d = Tableau<TArrayOfDomaine>({d3, d1, d2});
    d->Trier(1, nullptr);
    EXPECT_EQ(Elements(*d), (std::vector<TypeDomaine>{d1, d2, d3}));
    d->Trier(0, nullptr);
    EXPECT_EQ(Elements(*d), (std::vector<TypeDomaine>{d3, d2, d1}));
    // The same with insertions into an always sorted array.
    auto e = Creer<TArrayOfDomaine>(0, 100);
    e->Trier(1, nullptr);
    e->SetToujoursTrie(true);
    for (auto v : {d2, d3, d1})
        e->Ajouter(v);
    EXPECT_EQ(Elements(*e), (std::vector<TypeDomaine>{d1, d2, d3}));
}

TEST_F(TableauxTypes, TriAvecBeaucoupDEgaux) {
    auto t = Creer<TArrayOfCardinal>(0, 100);
    std::vector<uint32_t> attendu;
    for (uint32_t i = 0; i < 3000; ++i) {
        t->Ajouter((i * 7919) % 13);
        attendu.push_back((i * 7919) % 13);
    }
    std::sort(attendu.begin(), attendu.end());
    t->SetDoublonsAutorises(true);
    t->Trier(0, nullptr);
    EXPECT_EQ(Elements(*t), attendu);
    EXPECT_TRUE(t->GetTrie());
}

// Binary search only with the criterion the array is sorted by; linear otherwise.
TEST_F(TableauxTypes, Chercher) {
    auto t = Tableau<TArrayOfCardinal>({1, 3, 3, 3, 7});
    t->Trier(0, nullptr);
    auto param = Creer<TTestAutre>();
    struct TCas {
        uint32_t Valeur;
        int32_t Mode;
        IInterface* Param;
        int32_t Debut;
        bool VersLaFin;
        bool Trouve;
        int32_t Position;
    };
    const std::vector<TCas> cas = {
        // binary, forwards: the first place not before the value
        {3, 0, nullptr, 0, true, true, 1},
        {4, 0, nullptr, 0, true, false, 4},
        {9, 0, nullptr, 0, true, false, 5},
        {0, 0, nullptr, 0, true, false, 0},
        {3, 0, nullptr, 2, true, true, 2},
        // binary, backwards: the last place up to the start not after the value
        {3, 0, nullptr, 4, false, true, 3},
        {3, 0, nullptr, 2, false, true, 2},
        {4, 0, nullptr, 4, false, false, 3},
        {0, 0, nullptr, 4, false, false, -1},
        // another mode or parameter: linear, position count or -1 when missing
        {3, 1, nullptr, 0, true, true, 1},
        {4, 1, nullptr, 0, true, false, 5},
        {3, 0, param->CommeInterface(), 4, false, true, 3},
        {4, 0, param->CommeInterface(), 4, false, false, -1},
        // start outside the elements
        {3, 0, nullptr, 5, true, false, 5},
        {3, 0, nullptr, -1, false, false, -1},
    };
    for (const auto& c : cas) {
        int32_t pos = 1234;
        EXPECT_EQ(t->Chercher(c.Valeur, c.Mode, c.Param, pos, c.Debut, c.VersLaFin), c.Trouve)
            << c.Valeur << " " << c.Mode << " " << c.Debut << " " << c.VersLaFin;
        EXPECT_EQ(pos, c.Position) << c.Valeur << " " << c.Mode << " " << c.Debut << " " << c.VersLaFin;
    }
    // Unsorted: linear, the first equal one from the start.
    t->SetElement(0, 3);
    int32_t pos;
    EXPECT_TRUE(t->Chercher(3, 0, nullptr, pos, 0, true));
    EXPECT_EQ(pos, 0);
    EXPECT_TRUE(t->Contient(7));
    EXPECT_FALSE(t->Contient(1));
}

// ---- Element access ----

TEST_F(TableauxTypes, PositionsHorsDesElements) {
    auto t = Tableau<TArrayOfString>({"a", "b"});
    EXPECT_EQ(t->GetElement(-1), "");
    EXPECT_EQ(t->GetElement(2), "");
    EXPECT_TRUE(t->EstNul(2));
    EXPECT_TRUE(t->EstNul(-1));
    EXPECT_FALSE(t->EstNul(0));
    t->SetElement(2, "x");
    t->Inserer("x", 3);
    t->Inserer("x", -1);
    t->Supprimer(5);
    EXPECT_EQ(Elements(*t), (std::vector<std::string>{"a", "b"}));
    t->Inserer("z", 2); // at the count: appended
    EXPECT_EQ(Elements(*t), (std::vector<std::string>{"a", "b", "z"}));
    EXPECT_THROW(t->Echanger(0, 3), ERangeError);
    // A Cardinal 0 is a value like another.
    auto c = Tableau<TArrayOfCardinal>({0});
    EXPECT_FALSE(c->EstNul(0));
    auto d = Tableau<TArrayOfDomaine>({D({})});
    EXPECT_TRUE(d->EstNul(0));
}

TEST_F(TableauxTypes, SupprimerValeur) {
    auto t = Tableau<TArrayOfString>({"v", "w", "V", "v"});
    EXPECT_EQ(t->SupprimerValeur("v", 2), 2);
    EXPECT_EQ(Elements(*t), (std::vector<std::string>{"w", "v"}));
    EXPECT_TRUE(t->SupprimerToutes("V"));
    EXPECT_FALSE(t->SupprimerToutes("v"));
    EXPECT_EQ(Elements(*t), (std::vector<std::string>{"w"}));
    // The freed slot holds the empty value again.
    EXPECT_EQ(t->GetTaille(), 100);
}

TEST_F(TableauxTypes, DeplacerEtEchanger) {
    auto t = Tableau<TArrayOfString>({"A", "B", "C"});
    t->Deplacer(0, 2);
    EXPECT_EQ(Elements(*t), (std::vector<std::string>{"B", "C", "A"}));
    t->Deplacer(2, 0);
    EXPECT_EQ(Elements(*t), (std::vector<std::string>{"A", "B", "C"}));
    // A destination beyond the elements would lose the element: nothing moves.
    t->Deplacer(0, 3);
    t->Deplacer(3, 0);
    EXPECT_EQ(Elements(*t), (std::vector<std::string>{"A", "B", "C"}));
    t->Echanger(0, 2);
    EXPECT_EQ(Elements(*t), (std::vector<std::string>{"C", "B", "A"}));
    EXPECT_FALSE(t->GetTrie());

    auto trie = Tableau<TArrayOfCardinal>({1, 2, 3});
    trie->SetToujoursTrie(true);
    trie->Deplacer(0, 2);
    trie->Echanger(0, 2);
    EXPECT_EQ(Elements(*trie), (std::vector<uint32_t>{1, 2, 3}));
    EXPECT_TRUE(trie->Contient(1));
}

TEST_F(TableauxTypes, CroissanceParIncrement) {
    auto t = Creer<TArrayOfCardinal>(2, 3);
    EXPECT_EQ(t->GetTaille(), 2);
    for (uint32_t v : {1, 2, 3})
        t->Ajouter(v);
    EXPECT_EQ(t->GetTaille(), 5);
    t->SetTaille(4); // above the count: taken
    EXPECT_EQ(t->GetTaille(), 4);
    t->SetTaille(3); // not above the count: ignored
    EXPECT_EQ(t->GetTaille(), 4);
    t->Vider();
    EXPECT_EQ(t->GetNombreElements(), 0);
    EXPECT_EQ(t->GetTaille(), 4);
    // An increment below 1 still makes room.
    auto z = Creer<TArrayOfCardinal>(0, 0);
    z->Ajouter(1);
    z->Ajouter(2);
    EXPECT_EQ(Elements(*z), (std::vector<uint32_t>{1, 2}));
}

// ---- Arrays together ----

TEST_F(TableauxTypes, AffecterClonerEtTableaux) {
    auto source = Tableau<TArrayOfCardinal>({4, 2});
    source->SetToujoursTrie(true);
    auto cible = Tableau<TArrayOfCardinal>({9, 9, 9});
    cible->Affecter(source.Get());
    EXPECT_EQ(Elements(*cible), (std::vector<uint32_t>{2, 4}));
    EXPECT_TRUE(cible->GetToujoursTrie());
    EXPECT_EQ(cible->GetTaille(), 2);

    TRef<TCustomArray> clone = source->Cloner();
    EXPECT_EQ(clone->ClasseObjet(), &TArrayOfCardinal::InfoClasse());
    EXPECT_EQ(SerialiserTout(*clone), SerialiserTout(*cible));

    cible->AjouterTableau(Tableau<TArrayOfCardinal>({3, 1, 4}).Get());
    EXPECT_EQ(Elements(*cible), (std::vector<uint32_t>{1, 2, 3, 4, 4}));
    cible->SupprimerTableau(Tableau<TArrayOfCardinal>({4, 7}).Get());
    EXPECT_EQ(Elements(*cible), (std::vector<uint32_t>{1, 2, 3}));
    cible->AjouterTableau(cible.Get()); // its own elements, once
    EXPECT_EQ(Elements(*cible), (std::vector<uint32_t>{1, 1, 2, 2, 3, 3}));

    // Another class, even a parent: refused, before any change but the emptying of Affecter.
    auto parent = Tableau<TArrayOfCardinal_>({5});
    EXPECT_THROW(cible->AjouterTableau(parent.Get()), EInvalidCast);
    EXPECT_THROW(cible->SupprimerTableau(parent.Get()), EInvalidCast);
    EXPECT_EQ(cible->GetNombreElements(), 6);
    EXPECT_THROW(cible->Affecter(parent.Get()), EInvalidCast);
    EXPECT_EQ(cible->GetNombreElements(), 0);
    EXPECT_TRUE(cible->GetToujoursTrie());
}

TEST_F(TableauxTypes, EchangeAvecDesParametres) {
    auto t = Tableau<TArrayOfString>({"a", "b"});
    TRef<IParametreString> p = CreerParametreString("", "P");
    t->LireParametre(1, p.Get());
    EXPECT_EQ(p->GetValeur(), "b");
    p->SetValeur("z");
    t->EcrireParametre(0, p.Get());
    EXPECT_EQ(t->AjouterParametre(p.Get()), 2);
    t->InsererParametre(CreerParametreString("m", "").Get(), 1);
    EXPECT_EQ(Elements(*t), (std::vector<std::string>{"z", "m", "b", "z"}));
    int32_t pos;
    EXPECT_TRUE(t->ChercherParametre(p.Get(), 0, nullptr, pos, 1, true));
    EXPECT_EQ(pos, 3);
    EXPECT_EQ(t->SupprimerParametre(p.Get(), -1), 2);
    EXPECT_EQ(Elements(*t), (std::vector<std::string>{"m", "b"}));
    // A parameter of another type.
    TRef<IParametreCardinal> c = CreerParametreCardinal(1, "");
    EXPECT_THROW(t->LireParametre(0, c.Get()), EIntfCastError);
    EXPECT_THROW(t->AjouterParametre(c.Get()), EIntfCastError);
    EXPECT_EQ(t->GetNombreElements(), 2);

    auto d = Creer<TArrayOfDomaine>(0, 100);
    TRef<IParametreDomaine> pd = Supports<IParametreDomaine>(Creer<TParametreDomaine>());
    pd->SetValeur(D({4}));
    d->AjouterParametre(pd.Get());
    EXPECT_EQ(d->GetElement(0), D({4}));
}

TEST_F(TableauxTypes, ParcoursDesChaines) {
    auto t = Tableau<TArrayOfString>({"un", "deux", "trois"});
    std::vector<std::string> lus;
    for (const std::string& s : t->GetEnumerator())
        lus.push_back(s);
    EXPECT_EQ(lus, (std::vector<std::string>{"un", "deux", "trois"}));
    auto vide = Creer<TArrayOfString>(5, 5);
    auto it = vide->GetEnumerator();
    EXPECT_FALSE(it.MoveNext());
}

// ---- Week sets ----

TEST_F(TableauxTypes, BlocsContinus) {
    auto t = Creer<TArrayOfDomaine>(0, 100);
    t->AjouterBlocsContinus(D({}));
    EXPECT_EQ(t->GetNombreElements(), 0);
    t->AjouterBlocsContinus(D({2, 3, 4, 7, 9, 10}));
    EXPECT_EQ(Elements(*t), (std::vector<TypeDomaine>{D({2, 3, 4}), D({7}), D({9, 10})}));
}

TEST_F(TableauxTypes, CompleterDomaine) {
    auto t = Tableau<TArrayOfDomaine>({D({5})});
    t->SetToujoursTrie(true);
    t->CompleterDomaine(D({1, 3}));
    EXPECT_EQ(Elements(*t), (std::vector<TypeDomaine>{D({1}), D({5}), D({3})}));
    // The settings of a new array.
    EXPECT_FALSE(t->GetToujoursTrie());
    EXPECT_FALSE(t->GetTrie());
    EXPECT_EQ(t->ClasseObjet(), &TArrayOfDomaine::InfoClasse());

    // One run at most before each element; every cycle covered afterwards.
    auto u = Tableau<TArrayOfDomaine>({D({4, 5}), D({20})});
    u->CompleterDomaine(D({1, 2, 4, 6, 7, 10, 30}));
    EXPECT_EQ(Elements(*u),
              (std::vector<TypeDomaine>{D({1, 2}), D({4, 5}), D({6, 7}), D({20}), D({10}), D({30})}));

    // Nothing uncovered: nothing changes, settings included.
    auto v = Tableau<TArrayOfDomaine>({D({1, 2})});
    v->SetToujoursTrie(true);
    v->CompleterDomaine(D({2}));
    EXPECT_EQ(Elements(*v), (std::vector<TypeDomaine>{D({1, 2})}));
    EXPECT_TRUE(v->GetToujoursTrie());
}

// ---- Registry ----

TEST_F(TableauxTypes, InstanciateursEtLiensAvecLesTypes) {
    struct TCas {
        TRef<IMetaInfoClasse> Classe;
        TClasse Attendue;
        const char* Type;
    };
    const std::vector<TCas> cas = {
        {TArrayOfCardinal_::DeclarerMetaInfoClasse(), &TArrayOfCardinal_::InfoClasse(), "CARDINAL"},
        {TArrayOfCardinal::DeclarerMetaInfoClasse(), &TArrayOfCardinal::InfoClasse(), "CARDINAL"},
        {TArrayOfDomaine_::DeclarerMetaInfoClasse(), &TArrayOfDomaine_::InfoClasse(), "TypeDomaineCycle"},
        {TArrayOfDomaine::DeclarerMetaInfoClasse(), &TArrayOfDomaine::InfoClasse(), "TypeDomaineCycle"},
        {TArrayOfString::DeclarerMetaInfoClasse(), &TArrayOfString::InfoClasse(), "STRING"},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.Classe->GetNom());
        auto instanciateur = Supports<IInstanciateurArray>(c.Classe);
        ASSERT_TRUE(instanciateur);
        TRef<TCustomArray> a = instanciateur->CreerArray(5, 7);
        ASSERT_TRUE(a);
        EXPECT_EQ(a->ClasseObjet(), c.Attendue);
        EXPECT_EQ(a->GetTaille(), 5);
        EXPECT_EQ(a->GetIncrementTaille(), 7);
        TRef<IInterface> o = Supports<IInstanciateur>(c.Classe)->Instancier();
        auto* general = dynamic_cast<TCustomArray*>(o.Get());
        ASSERT_NE(general, nullptr);
        EXPECT_EQ(general->GetTaille(), 0);
        EXPECT_EQ(general->GetIncrementTaille(), 100);

        auto lien = Supports<IAvecMetaInfoTypeElements>(c.Classe);
        ASSERT_TRUE(lien);
        EXPECT_EQ(lien->GetMetaInfoTypeElements()->GetNom(), c.Type);
    }
    // The element type points back to the first class declared for it.
    auto type = Supports<IAvecMetaInfoTypeElements>(cas[1].Classe)->GetMetaInfoTypeElements();
    EXPECT_EQ(Supports<IAvecClasseArray>(type)->GetMetaInfoClasseArray(), cas[0].Classe.Get());
    EXPECT_FALSE(Supports<IInstanciateur>(TCustomArray::DeclarerMetaInfoClasse()));
    for (const char* n : {"IInstanciateurArray", "IAvecMetaInfoTypeElements", "IAvecClasseArray"})
        EXPECT_TRUE(TSingletonMetaInfo::GetMetaInfoParNom(n)) << n;
}

// When the registry lets a class entry go, the element type's reverse link forgets it.
TEST_F(TableauxTypes, LienInverseOublieLaClasseDetruite) {
    EXPECT_EXIT(
        {
            TSingletonMetaInfo::Finaliser();
            DeclarerClassesTableauxTypes_Base();
            TRef<IMetaInfo> type =
                Supports<IAvecMetaInfoTypeElements>(TArrayOfString::DeclarerMetaInfoClasse())
                    ->GetMetaInfoTypeElements();
            bool lieAvant = Supports<IAvecClasseArray>(type)->GetMetaInfoClasseArray() != nullptr;
            TSingletonMetaInfo::Finaliser();
            std::exit(lieAvant && Supports<IAvecClasseArray>(type)->GetMetaInfoClasseArray() == nullptr ? 0
                                                                                                        : 1);
        },
        ::testing::ExitedWithCode(0), "");
}
