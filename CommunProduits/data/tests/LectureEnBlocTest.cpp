// A base stream whose member block holds a duplicate Ident and Idents out of order: the reading
// (whose indexes gather the block's articles) refuses the duplicate alone, with its message, and
// leaves the table and its Ident index as additions one by one would.
#include "CommunProduits/data/LectureBase.h"
#include "CommunProduits/data/tests/FichierZezBaseEssai.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

using namespace qv;
using namespace essai_zez;
using namespace essai_fichier_zez;

namespace {

// Where each article's record starts: after each written-article marker, in stream order.
std::vector<size_t> DebutsArticles(std::span<const uint8_t> AOctets) {
    uint8_t marqueur[4];
    std::memcpy(marqueur, &CMarqueurArticleEcrit, 4);
    std::vector<size_t> r;
    for (auto it = AOctets.begin();
         (it = std::search(it, AOctets.end(), marqueur, marqueur + 4)) != AOctets.end(); it += 4)
        r.push_back(static_cast<size_t>(it - AOctets.begin()) + 4);
    return r;
}

class LectureEnBloc : public ::testing::Test {
protected:
    void SetUp() override { SetExecuteurCommandesZez(&ExecuterCommandeEssai); }
    void TearDown() override { SetExecuteurCommandesZez(nullptr); }
};

} // namespace

TEST_F(LectureEnBloc, IdentEnDoubleEtIdentsEnDesordreDansUnStream) {
    TEnsembleFichier source;
    const uint32_t g = source.CreerGroupe("Bleus");
    for (const char* nom : {"Ana", "Bob", "Cyd", "Dan", "Eve", "Fay", "Gus"})
        source.CreerMembre(nom, std::string("s-") + nom, g);
    TFluxMemoire flux;
    TBinaryFormatter formateur(TEncodage::UTF8(), &flux, false);
    ASSERT_FALSE(source.Fichier().Ecrire(&formateur, 0, 0, false, false, false, nullptr, false));

    // One group, then the seven members, each record starting with its Ident.
    const std::vector<size_t> debuts = DebutsArticles(flux.Octets());
    ASSERT_EQ(debuts.size(), 8u);
    const auto ident = [&](size_t AMembre) {
        uint32_t v;
        std::memcpy(&v, flux.Octets().data() + debuts[1 + AMembre], 4);
        return v;
    };
    const auto changerIdent = [&](size_t AMembre, uint32_t AIdent) {
        std::memcpy(flux.OctetsModifiables().data() + debuts[1 + AMembre], &AIdent, 4);
    };
    ASSERT_EQ(ident(0), 1u);
    ASSERT_EQ(ident(6), 7u);
    // Idents 1, 2, 2 (refused), 4, 90, 50 (below the last one), 90 (refused, found in the tree).
    changerIdent(2, 2);
    changerIdent(4, 90);
    changerIdent(5, 50);
    changerIdent(6, 90);
    flux.SetPosition(0);

    TEnsembleFichier cible;
    TLectureZezBase lecture(*cible.Base);
    TRef<IResultat> r = lecture.LireBaseDepuisStream(formateur, nullptr, nullptr, 0);
    const std::vector<std::string> messages = Messages(r);
    const auto refus = std::count_if(messages.begin(), messages.end(), [](const std::string& AMessage) {
        return AMessage.starts_with("LireArticle ") && AMessage.find("Erreur de création") != std::string::npos;
    });
    EXPECT_EQ(refus, 2) << ::testing::PrintToString(messages);

    EXPECT_EQ(cible.Contenu(), (std::vector<std::string>{"G1 Bleus", "M1 Ana s-Ana 1", "M2 Bob s-Bob 1",
                                                         "M4 Dan s-Dan 1", "M50 Fay s-Fay 1",
                                                         "M90 Eve s-Eve 1"}));
    TXiMembres& membres = *cible.BaseXi->Membres;
    EXPECT_EQ(membres.NombreArticles(), 5u);
    EXPECT_EQ(membres.DernierIdent(), 90u);
    // Numbers in the order of reading; the Ident index in Ident order, with its ranks.
    const std::vector<uint32_t> numeros = membres.GetNumerosArticles();
    ASSERT_EQ(numeros.size(), 5u);
    TIndexComparaison_* parIdent = membres.IndexParIdent();
    const std::vector<uint32_t> parOrdre{numeros[0], numeros[1], numeros[2], numeros[4], numeros[3]};
    EXPECT_EQ(parIdent->GetNumeros(), parOrdre);
    const uint32_t idents[] = {1, 2, 4, 50, 90};
    for (int32_t rang = 1; rang <= 5; ++rang) {
        EXPECT_EQ(parIdent->RangDeNumero(parOrdre[static_cast<size_t>(rang - 1)]), rang);
        EXPECT_EQ(membres.ChercherNumeroParIdent(idents[rang - 1]), parOrdre[static_cast<size_t>(rang - 1)]);
    }
    EXPECT_NO_THROW(parIdent->VerifierTri());
    // A creation after the reading takes the next Ident and its place at the end.
    const uint32_t n = cible.CreerMembre("Hal", "s-Hal", membres.Groupes->NumeroDIdentExistant(1));
    EXPECT_EQ(membres.GetIdent(n), 91u);
    EXPECT_EQ(parIdent->RangDeNumero(n), 6);
}
