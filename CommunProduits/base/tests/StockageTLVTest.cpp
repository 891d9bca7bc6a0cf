#include "CommunProduits/base/StockageTLV.h"
#include "OutilsEssai.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

using namespace qv;
using qv::essai::MessageLeve;
using qv::essai::TFluxEspion;

namespace {

using TypeValeurProp = TProprietes::TypeValeurProp;
using TOctets = std::vector<uint8_t>;

// Builds documents byte by byte.
struct TDoc {
    TOctets O;
    TDoc& Entete(int32_t ANombre) {
        Texte("TLVtlv");
        return I32(ANombre);
    }
    TDoc& I32(int32_t AValeur) {
        const auto u = static_cast<uint32_t>(AValeur);
        for (int i = 0; i < 4; ++i)
            O.push_back(static_cast<uint8_t>(u >> (8 * i)));
        return *this;
    }
    TDoc& Texte(std::string_view ATexte) {
        O.insert(O.end(), ATexte.begin(), ATexte.end());
        return *this;
    }
    TDoc& Nom(std::string_view ANom) {
        I32(static_cast<int32_t>(ANom.size()));
        return Texte(ANom);
    }
    TDoc& Octets(std::initializer_list<uint8_t> AOctets) {
        O.insert(O.end(), AOctets);
        return *this;
    }
    // One entry with its length.
    TDoc& Entree(std::string_view ANom, uint8_t ATag, const TOctets& AValeur) {
        Nom(ANom);
        O.push_back(ATag);
        I32(static_cast<int32_t>(AValeur.size()));
        O.insert(O.end(), AValeur.begin(), AValeur.end());
        return *this;
    }
};

TOctets Ecrire(const TProprietes* P) {
    TFluxMemoire f;
    TSauvegardeurTLV::EcrireTLV(P, f);
    return f.Copier();
}

int32_t Lire(const TOctets& AOctets, TProprietes& P) {
    TFluxMemoire f(AOctets);
    return TSauvegardeurTLV::LireTLV(P, f);
}

// Every leaf as "path:kind=bytes of its value" in enumeration order, for comparing trees.
std::vector<std::string> Contenu(const TProprietes& P) {
    std::vector<std::string> r;
    for (const auto& c : P) {
        const auto& v = c.Valeur;
        std::string s = c.Nom + ":" + std::to_string(v.TypeProp) + "=";
        if (v.TypeProp == TProprietes::tvString)
            s += v.VString;
        else if (v.TypeProp == TProprietes::tvBlob)
            s.append(v.VBlob.begin(), v.VBlob.end());
        else
            s.append(reinterpret_cast<const char*>(v.VSet.data()), v.VSet.size());
        r.push_back(std::move(s));
    }
    return r;
}

struct TCasForme {
    const char* Nom;
    std::function<void(TProprietes&)> Remplir;
    TOctets Attendu;
};

// The bytes of each kind of value, and the same tree read back from them.
TEST(StockageTLV, FormeDeChaqueValeur) {
    const uint8_t ensemble[2] = {0x05, 0x80};
    const std::vector<TCasForme> cas = {
        {"arbre vide", [](TProprietes&) {}, TDoc().Entete(0).O},
        {"Integer",
         [](TProprietes& p) { p.Affecter("a", 1); },
         {'T', 'L', 'V', 't', 'l', 'v', 1, 0, 0, 0, 1, 0, 0, 0, 'a', 0, 4, 0, 0, 0, 1, 0, 0, 0}},
        {"Integer négatif", [](TProprietes& p) { p.Affecter("a", -2); },
         TDoc().Entete(1).Entree("a", 0, {0xFE, 0xFF, 0xFF, 0xFF}).O},
        {"Cardinal", [](TProprietes& p) { p.Affecter("c", 0x80000001u); },
         TDoc().Entete(1).Entree("c", 1, {0x01, 0, 0, 0x80}).O},
        {"Int64", [](TProprietes& p) { p.Affecter("l", int64_t{0x0102030405060708}); },
         TDoc().Entete(1).Entree("l", 2, {8, 7, 6, 5, 4, 3, 2, 1}).O},
        {"Double", [](TProprietes& p) { p.Affecter("d", 1.0); },
         TDoc().Entete(1).Entree("d", 3, {0, 0, 0, 0, 0, 0, 0xF0, 0x3F}).O},
        {"String", [](TProprietes& p) { p.Affecter("s", "é"); },
         TDoc().Entete(1).Entree("s", 4, {0xC3, 0xA9}).O},
        {"String vide", [](TProprietes& p) { p.Affecter("s", ""); }, TDoc().Entete(1).Entree("s", 4, {}).O},
        {"Boolean vrai", [](TProprietes& p) { p.Affecter("b", true); },
         TDoc().Entete(1).Entree("b", 5, {1}).O},
        {"Boolean faux", [](TProprietes& p) { p.Affecter("b", false); },
         TDoc().Entete(1).Entree("b", 5, {0}).O},
        {"Set", [&](TProprietes& p) { p.AjouterSet("e", ensemble, 2); },
         [] {
             TOctets v(32, 0);
             v[0] = 0x05;
             v[1] = 0x80;
             return TDoc().Entete(1).Entree("e", 7, v).O;
         }()},
        {"Blob",
         [](TProprietes& p) {
             const uint8_t o[] = {0, 0xFF, 7};
             p.SetValeur("o", TValeurProp::CreateBlob(o, 3), false);
         },
         TDoc().Entete(1).Entree("o", 8, {0, 0xFF, 7}).O},
        {"Blob vide", [](TProprietes& p) { p.SetValeur("o", TValeurProp::CreateBlobVide(), false); },
         TDoc().Entete(1).Entree("o", 8, {}).O},
        {"TDateTime", [](TProprietes& p) { p.Affecter("t", TypeValeurProp::DepuisDateTime(2.5)); },
         TDoc().Entete(1).Entree("t", 9, {0, 0, 0, 0, 0, 0, 0x04, 0x40}).O},
        {"sous-arbre", [](TProprietes& p) { p.Affecter("x.s", "v"); },
         TDoc().Entete(1).Nom("x").Octets({6}).Entete(1).Entree("s", 4, {'v'}).O},
        {"sous-arbre vide",
         [](TProprietes& p) { p.Affecter("x", TypeValeurProp(std::make_unique<TProprietes>())); },
         TDoc().Entete(1).Nom("x").Octets({6}).Entete(0).O},
        {"deux niveaux puis une feuille",
         [](TProprietes& p) {
             p.Affecter("a.b.c", 1);
             p.Affecter("z", 2);
         },
         TDoc()
             .Entete(2)
             .Nom("a")
             .Octets({6})
             .Entete(1)
             .Nom("b")
             .Octets({6})
             .Entete(1)
             .Entree("c", 0, {1, 0, 0, 0})
             .Entree("z", 0, {2, 0, 0, 0})
             .O},
        {"ordre des noms sans égard à la casse",
         [](TProprietes& p) {
             p.Affecter("b", 1);
             p.Affecter("A", 2);
             p.Affecter("Été", 3);
         },
         TDoc()
             .Entete(3)
             .Entree("A", 0, {2, 0, 0, 0})
             .Entree("b", 0, {1, 0, 0, 0})
             .Entree("Été", 0, {3, 0, 0, 0})
             .O},
    };
    for (const auto& c : cas) {
        TProprietes p;
        c.Remplir(p);
        EXPECT_EQ(Ecrire(&p), c.Attendu) << c.Nom;
        TProprietes lu;
        lu.Affecter("ancien", 1);
        EXPECT_EQ(Lire(c.Attendu, lu), 0) << c.Nom;
        EXPECT_EQ(Contenu(lu), Contenu(p)) << c.Nom;
        EXPECT_EQ(lu.NbProprietes(), p.NbProprietes()) << c.Nom << ": reading empties the tree first";
    }
}

TEST(StockageTLV, LecteurToleranteEtCompteDesInconnus) {
    struct TCas {
        const char* Nom;
        TOctets Document;
        int32_t NonLus;
        std::vector<std::string> Feuilles;
    };
    const auto i32 = [](int32_t v) { return TDoc().I32(v).O; };
    const std::vector<TCas> cas = {
        {"longueur inattendue sautée, la suite lue",
         TDoc().Entete(2).Entree("a", 0, TOctets(8, 1)).Entree("b", 0, i32(7)).O,
         0,
         {"b:0=" + std::string("\x07\0\0\0", 4) + std::string(28, '\0')}},
        {"tag inconnu sauté et compté",
         TDoc().Entete(2).Entree("x", 12, {1, 2, 3}).Entree("b", 5, {1}).O,
         1,
         {"b:5=\x01" + std::string(31, '\0')}},
        {"inconnus des sous-documents comptés",
         TDoc()
             .Entete(2)
             .Entree("x", 200, {})
             .Nom("s")
             .Octets({6})
             .Entete(2)
             .Entree("y", 10, {9})
             .Entree("z", 11, {})
             .O,
         3,
         {}},
        {"ordre quelconque",
         TDoc().Entete(2).Entree("b", 4, {'2'}).Entree("a", 4, {'1'}).O,
         0,
         {"a:4=1", "b:4=2"}},
        {"nom pris comme chemin", TDoc().Entete(1).Entree("p.q", 4, {'v'}).O, 0, {"p.q:4=v"}},
        {"octets UTF-8 invalides remplacés",
         TDoc().Entete(1).Entree("n\xFF", 4, {0xC3}).O,
         0,
         {"n\xEF\xBF\xBD:4=\xEF\xBF\xBD"}},
        {"booléen non nul", TDoc().Entete(1).Entree("b", 5, {7}).O, 0, {"b:5=\x01" + std::string(31, '\0')}},
    };
    for (const auto& c : cas) {
        TProprietes p;
        EXPECT_EQ(Lire(c.Document, p), c.NonLus) << c.Nom;
        EXPECT_EQ(Contenu(p), c.Feuilles) << c.Nom;
    }
}

TEST(StockageTLV, AllerRetourDUnArbreComplet) {
    TProprietes p;
    p.Affecter("ecran.largeur", 640);
    p.Affecter("ecran.titre", "Emploi du temps — 3ᵉ");
    p.Affecter("ecran.colonnes.nom.rang", 2u);
    p.Affecter("ecran.colonnes.nom.visible", true);
    p.Affecter("ecran.vide", TypeValeurProp(std::make_unique<TProprietes>()));
    p.Affecter("date", TypeValeurProp::DepuisDateTime(45000.75));
    p.Affecter("taille", int64_t{-1});
    p.Affecter("zoom", -0.125);
    p.AjouterIntegers("liste", std::vector<int32_t>{3, 1, 2});
    std::vector<uint8_t> gros(100000);
    for (size_t i = 0; i < gros.size(); ++i)
        gros[i] = static_cast<uint8_t>(i * 7);
    p.SetValeur("image", TValeurProp::CreateBlob(gros.data(), static_cast<int32_t>(gros.size())), false);

    const TOctets octets = Ecrire(&p);
    TProprietes lu;
    EXPECT_EQ(Lire(octets, lu), 0);
    EXPECT_EQ(Contenu(lu), Contenu(p));
    EXPECT_EQ(lu.GetIntegers("liste", {}), (std::vector<int32_t>{3, 1, 2}));
    EXPECT_TRUE(lu.ProprieteExiste("ecran.vide"));
    // Written again, the same bytes.
    EXPECT_EQ(Ecrire(&lu), octets);
}

TEST(StockageTLV, PositionDuFluxEtRewind) {
    TProprietes p;
    p.Affecter("a", 1);
    TFluxMemoire f;
    f.Ecrire("xyz", 3);
    TSauvegardeurTLV s(f);
    s.Ecrire(&p);
    s.Ecrire(nullptr);
    EXPECT_EQ(f.GetTaille(), 3 + 24) << "a nil tree writes nothing";
    f.SetPosition(3);
    TProprietes lu;
    EXPECT_EQ(s.Lire(lu), 0);
    EXPECT_EQ(lu.Get("a", 0), 1);
    EXPECT_EQ(f.GetPosition(), 27);
    s.Rewind();
    EXPECT_EQ(f.GetPosition(), 0);
    EXPECT_EQ(MessageLeve<EExceptionSauvegardeurTLV>([&] { s.Lire(lu); }),
              "Header \"TLVtlv\" non respecté, trouvé $78797A544C56");
}

TEST(StockageTLV, DocumentsMalFormes) {
    const TOctets grand = TDoc().I32(0x7FFFFFFF).O;
    struct TCas {
        const char* Nom;
        TOctets Document;
        const char* Message;
    };
    const std::vector<TCas> cas = {
        {"en-tête", TDoc().Texte("TLVTLV").I32(0).O, "Header \"TLVtlv\" non respecté, trouvé $544C56544C56"},
        {"nombre négatif", TDoc().Entete(-3).O, "Corruption : header indique -3 propriétés"},
        {"nom de longueur nulle", TDoc().Entete(1).I32(0).O, "Corruption : nom de propriété vide"},
        {"nom de longueur négative", TDoc().Entete(1).I32(-1).O, "Corruption : nom de propriété vide"},
        {"valeur de longueur négative", TDoc().Entete(1).Nom("a").Octets({4}).I32(-1).O,
         "Corruption : taille de propriété vide"},
        {"négative pour un tag inconnu", TDoc().Entete(1).Nom("a").Octets({99}).I32(-8).O,
         "Corruption : taille de propriété vide"},
        {"dans un sous-document", TDoc().Entete(1).Nom("s").Octets({6}).Entete(-1).O,
         "Corruption : header indique -1 propriétés"},
    };
    for (const auto& c : cas) {
        TProprietes p;
        EXPECT_EQ(MessageLeve<EExceptionSauvegardeurTLV>([&] { Lire(c.Document, p); }), c.Message) << c.Nom;
    }
}

TEST(StockageTLV, LongueursAuDelaDuFlux) {
    // Each announces far more bytes than remain: refused before anything is allocated or skipped.
    struct TCas {
        const char* Nom;
        TOctets Document;
    };
    const std::vector<TCas> cas = {
        {"nom", TDoc().Entete(1).I32(0x7FFFFFFF).Texte("abc").O},
        {"texte", TDoc().Entete(1).Nom("a").Octets({4}).I32(0x7FFFFFFF).Texte("abc").O},
        {"blob", TDoc().Entete(1).Nom("a").Octets({8}).I32(0x7FFFFFFF).Texte("abc").O},
        {"valeur fixe de mauvaise taille", TDoc().Entete(1).Nom("a").Octets({0}).I32(0x7FFFFFFF).O},
        {"tag inconnu", TDoc().Entete(1).Nom("a").Octets({77}).I32(1000).Texte("abc").O},
        {"nombre d'entrées excessif", TDoc().Entete(0x7FFFFFFF).Entree("a", 4, {'x'}).O},
    };
    for (const auto& c : cas) {
        TFluxEspion f(c.Document);
        TProprietes p;
        EXPECT_EQ(MessageLeve<EReadError>([&] { TSauvegardeurTLV::LireTLV(p, f); }),
                  "Erreur de lecture du flux")
            << c.Nom;
        EXPECT_LE(f.PlusGrandeDemande, c.Document.size()) << c.Nom;
    }
}

TEST(StockageTLV, ChaqueDocumentTronqueEstRefuse) {
    TProprietes p;
    p.Affecter("a.b", 1);
    p.Affecter("a.s", "texte");
    p.Affecter("d", 2.0);
    const uint8_t o[] = {1, 2};
    p.SetValeur("o", TValeurProp::CreateBlob(o, 2), false);
    const TOctets complet = Ecrire(&p);
    for (size_t n = 0; n < complet.size(); ++n) {
        TProprietes lu;
        const TOctets debut(complet.begin(), complet.begin() + static_cast<ptrdiff_t>(n));
        EXPECT_THROW(Lire(debut, lu), EReadError) << n << " octets";
    }
}

TEST(StockageTLV, ErreurGardeCeQuiEstLu) {
    const TOctets doc = TDoc().Entete(3).Entree("a", 0, {1, 0, 0, 0}).Entree("A", 0, {2, 0, 0, 0}).O;
    TProprietes p;
    EXPECT_EQ(MessageLeve<EListError>([&] { Lire(doc, p); }), "Doublons non autorisés");
    EXPECT_EQ(p.NbProprietes(), 1);
    EXPECT_EQ(p.Get("a", 0), 1);
    // A sub-document and a leaf of the same name.
    const TOctets doc2 = TDoc().Entete(2).Nom("x").Octets({6}).Entete(0).Entree("X", 4, {}).O;
    EXPECT_THROW(Lire(doc2, p), EListError);
    // A name that is not a path.
    const TOctets doc3 = TDoc().Entete(1).Entree(".a", 4, {}).O;
    EXPECT_THROW(Lire(doc3, p), EExceptionProprietePathInvalide);
}

// A document of ANiveaux nested sub-documents, the last holding one Integer.
TOctets Imbrique(int32_t ANiveaux) {
    TDoc d;
    for (int32_t i = 0; i < ANiveaux; ++i)
        d.Entete(1).Nom("n").Octets({6});
    d.Entete(1).Entree("f", 0, {1, 0, 0, 0});
    return d.O;
}

TEST(StockageTLV, ImbricationBornee) {
    const std::string message = "Corruption : plus de 64 niveaux de sous-propriétés";
    TProprietes p;
    EXPECT_EQ(Lire(Imbrique(CImbricationMaxTLV), p), 0);
    std::string chemin;
    for (int32_t i = 0; i < CImbricationMaxTLV; ++i)
        chemin += "n.";
    EXPECT_EQ(p.Get(chemin + "f", 0), 1);
    EXPECT_EQ(Ecrire(&p), Imbrique(CImbricationMaxTLV));

    EXPECT_EQ(MessageLeve<EExceptionSauvegardeurTLV>([&] { Lire(Imbrique(CImbricationMaxTLV + 1), p); }),
              message);
    // Much deeper: refused at the limit, before the stack grows with the document.
    EXPECT_EQ(MessageLeve<EExceptionSauvegardeurTLV>([&] { Lire(Imbrique(5000), p); }), message);

    // Names read as paths go down too.
    std::string profond;
    for (int32_t i = 0; i < CImbricationMaxTLV; ++i)
        profond += "n.";
    EXPECT_EQ(Lire(TDoc().Entete(1).Entree(profond + "f", 4, {}).O, p), 0);
    EXPECT_EQ(MessageLeve<EExceptionSauvegardeurTLV>(
                  [&] { Lire(TDoc().Entete(1).Entree(profond + "n.f", 4, {}).O, p); }),
              message);
    EXPECT_EQ(MessageLeve<EExceptionSauvegardeurTLV>(
                  [&] { Lire(TDoc().Entete(1).Nom(profond + "s").Octets({6}).Entete(0).O, p); }),
              message);
    EXPECT_EQ(MessageLeve<EExceptionSauvegardeurTLV>(
                  [&] { Lire(TDoc().Entete(1).Entree(std::string(200000, '.') + "f", 4, {}).O, p); }),
              message);

    // The writer refuses a tree the reader would refuse.
    TProprietes trop;
    trop.Affecter(chemin + "n.f", 1);
    EXPECT_EQ(MessageLeve<EExceptionSauvegardeurTLV>([&] { Ecrire(&trop); }), message);
}

TEST(StockageTLV, EcritureDUnNomVide) {
    TProprietes p;
    p.Affecter("", 1);
    EXPECT_EQ(MessageLeve<EExceptionSauvegardeurTLV>([&] { Ecrire(&p); }),
              "EcrireTLV : écriture d'une propriété de nom vide");
}

} // namespace
