// The session's dictionary of named byte arrays: case-insensitive keys in order, the first value kept,
// and its binary form.
#include "web-server/project/DictionnaireFlux.h"

#include "CommunProduits/base/Exceptions.h"
#include "CommunProduits/base/FormateurBinaire.h"

#include <gtest/gtest.h>

using namespace qv;

namespace {

std::vector<uint8_t> Octets(std::initializer_list<int> A) {
    std::vector<uint8_t> r;
    for (int o : A)
        r.push_back(static_cast<uint8_t>(o));
    return r;
}

std::vector<uint8_t> Ecrit(TDictionnaireFlux& ADictionnaire) {
    TBinaryFormatter f;
    ADictionnaire.SerialiserTout(f, TFSTout::Classe());
    const auto o = static_cast<TFluxMemoire&>(f.GetFlux()).Octets();
    return {o.begin(), o.end()};
}

TEST(DictionnaireFlux, ClesSansCasseEtPremiereValeurGardee) {
    auto d = Creer<TDictionnaireFlux>();
    d->Ajouter("b", Octets({2}));
    d->Ajouter("a", Octets({1}));
    d->Ajouter("A", Octets({9, 9}));
    d->Ajouter("Photo", Octets({3}));
    d->Ajouter("photo", Octets({4}));
    EXPECT_EQ(d->Cles(), (std::vector<std::string>{"a", "b", "Photo"}));
    EXPECT_EQ(*d->GetValeur("A"), Octets({1}));
    EXPECT_EQ(*d->GetValeur("PHOTO"), Octets({3}));
    // The stored array itself is handed out.
    EXPECT_EQ(d->GetValeur("b").get(), d->GetValeur("B").get());

    EXPECT_TRUE(d->GetValeur("absent")->empty());
    d->Supprimer("absent");
    EXPECT_EQ(d->Nombre(), 3u);
    d->Supprimer("PHOTO");
    EXPECT_EQ(d->Cles(), (std::vector<std::string>{"a", "b"}));
    // Replacing a value takes a removal first.
    d->Supprimer("a");
    d->Ajouter("a", Octets({7}));
    EXPECT_EQ(*d->GetValeur("a"), Octets({7}));
    d->Ajouter("vide", std::vector<uint8_t>{});
    EXPECT_TRUE(d->GetValeur("vide")->empty());
}

TEST(DictionnaireFlux, FormeBinaire) {
    auto vide = Creer<TDictionnaireFlux>();
    EXPECT_EQ(Ecrit(*vide), Octets({0, 0, 0, 0}));

    auto d = Creer<TDictionnaireFlux>();
    d->Ajouter("é", Octets({0xFF}));
    d->Ajouter("b", Octets({}));
    const std::vector<uint8_t> attendu =
        Octets({2, 0, 0, 0, 1, 0, 0, 0, 'b', 0, 0, 0, 0, 2, 0, 0, 0, 0xC3, 0xA9, 1, 0, 0, 0, 0xFF});
    EXPECT_EQ(Ecrit(*d), attendu);

    TBinaryFormatter f;
    f.GetFlux().Ecrire(attendu.data(), attendu.size());
    f.GetFlux().SetPosition(0);
    auto relu = Creer<TDictionnaireFlux>();
    relu->DeserialiserTout(f, TFSTout::Classe());
    EXPECT_EQ(relu->Cles(), (std::vector<std::string>{"b", "é"}));
    EXPECT_EQ(*relu->GetValeur("É"), Octets({0xFF}));
}

TEST(DictionnaireFlux, FluxAbimes) {
    struct Cas {
        const char* nom;
        std::vector<uint8_t> octets;
    };
    const Cas cas[] = {
        {"compte négatif", Octets({0xFF, 0xFF, 0xFF, 0xFF})},
        {"compte sans paires", Octets({0xFF, 0xFF, 0xFF, 0x7F})},
        {"clé coupée", Octets({1, 0, 0, 0, 5, 0, 0, 0, 'a'})},
        {"valeur absente", Octets({1, 0, 0, 0, 1, 0, 0, 0, 'a'})},
        {"vide", {}},
    };
    for (const Cas& c : cas) {
        TBinaryFormatter f;
        f.GetFlux().Ecrire(c.octets.data(), c.octets.size());
        f.GetFlux().SetPosition(0);
        auto d = Creer<TDictionnaireFlux>();
        d->Ajouter("gardé", Octets({1}));
        EXPECT_THROW(d->DeserialiserTout(f, TFSTout::Classe()), Exception) << c.nom;
        EXPECT_EQ(d->Cles(), std::vector<std::string>{"gardé"}) << "a failed read leaves the pairs: " << c.nom;
    }
}

TEST(DictionnaireFlux, CreeParSonNomDeClasse) {
    DeclarerClassesSerialisation_Base();
    DeclarerClassesDictionnaireFlux();
    auto d = Creer<TDictionnaireFlux>();
    d->Ajouter("x", Octets({5}));
    TBinaryFormatter f;
    f.EcrireObjet(d.Get(), TFSTout::Classe());
    f.GetFlux().SetPosition(0);
    auto lu = LireObjet<TDictionnaireFlux>(f, TFSTout::Classe());
    ASSERT_TRUE(lu);
    EXPECT_EQ(*lu->GetValeur("X"), Octets({5}));
}

} // namespace
