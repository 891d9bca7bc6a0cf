#include "CommunProduits/data/SerialiseursArticles.h"

#include "CommunProduits/base/DeclarationsBase.h"
#include "CommunProduits/base/FormateurBinaire.h"
#include "CommunProduits/base/FormateurXml.h"
#include "CommunProduits/base/OptionsDynamiques.h"
#include "CommunProduits/data/DeclarationsData.h"
#include "CommunProduits/data/tests/ZezEssai.h"

#include <gtest/gtest.h>

#include <memory>

using namespace qv;
using namespace essai_zez;

namespace {

// A base whose tables number their articles from AOrigine (through the shared number shift), so
// that the same Ident has different numbers in two bases.
struct TBaseDecalee {
    std::unique_ptr<TEnsembleZez> Ensemble;
    TRef<TContexteSerialisation> Contexte = Creer<TContexteSerialisation>();
    uint32_t G1 = 0, G2 = 0;

    explicit TBaseDecalee(uint32_t AOrigine) {
        const TypeOptionDecalage option = OptionsLibrairies.xi.decalagenumeros;
        const uint32_t compteur = TCustomXi::CompteurDecalageNumeros();
        OptionsLibrairies.xi.decalagenumeros = cDecalageFixe;
        TCustomXi::SetCompteurDecalageNumeros(AOrigine);
        Ensemble = std::make_unique<TEnsembleZez>();
        OptionsLibrairies.xi.decalagenumeros = option;
        TCustomXi::SetCompteurDecalageNumeros(compteur);
        Contexte->SetObjet("GROUPES", Ensemble->Base->ZezGroupes);
        Contexte->SetObjet("MEMBRES", Ensemble->Base->ZezMembres);
        G1 = Ensemble->CreerGroupe("un");
        G2 = Ensemble->CreerGroupe("deux");
    }
    TBaseXiZez& Xi() { return *Ensemble->BaseXi; }
    std::unique_ptr<TBinaryFormatter> Formateur() {
        auto f = std::make_unique<TBinaryFormatter>();
        f->SetContexte(Contexte.Get());
        return f;
    }
};

class SerialiseursArticles : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        DeclarerClasses_CommunProduitsBase();
        DeclarerClasses_CommunProduitsData();
    }
    TBaseDecalee A{0};
    TBaseDecalee B{200000};

    // Writes with AEcrivain in A's context, reads with ALecteur in B's.
    template <class FE, class FL> void Transferer(FE AEcrire, FL ALire) {
        auto fa = A.Formateur();
        AEcrire(*fa);
        auto fb = B.Formateur();
        fb->GetFlux().Ecrire(static_cast<TFluxMemoire&>(fa->GetFlux()).Octets().data(),
                             static_cast<size_t>(fa->GetFlux().GetTaille()));
        fb->GetFlux().SetPosition(0);
        ALire(*fb);
        EXPECT_EQ(fb->GetFlux().GetPosition(), fb->GetFlux().GetTaille());
    }
};

TEST_F(SerialiseursArticles, LesDeuxBasesNumerotentDifferemment) {
    ASSERT_NE(A.G2, B.G2);
    EXPECT_EQ(A.Xi().Groupes->GetIdent(A.G2), B.Xi().Groupes->GetIdent(B.G2));
}

TEST_F(SerialiseursArticles, ArticleEcritPuisLuDonneLeMemeArticleParIdent) {
    const uint32_t m = A.Ensemble->CreerMembre("Martin", "secret", A.G2);
    TMembre source;
    ASSERT_TRUE(A.Xi().Membres->LireArticle(m, &source));
    TRef<TSerialisateurArticle> sa = Creer<TSerialisateurArticle>(A.Xi().Membres);
    TRef<TSerialisateurArticle> sb = Creer<TSerialisateurArticle>(B.Xi().Membres);
    TMembre recu;
    Transferer([&](IFormatter& F) { sa->EcrireValeur(&source, F, {}); },
               [&](IFormatter& F) { sb->LireValeur(&recu, F, {}); });
    EXPECT_EQ(recu.Ident, source.Ident);
    EXPECT_EQ(recu.Nom, "Martin");
    // The reference travels by Ident: B's own number of the same group.
    EXPECT_EQ(recu.Groupe, B.G2);
    EXPECT_EQ(B.Xi().EnChaineEnClair(recu.Secret), "secret");
}

TEST_F(SerialiseursArticles, ConversionEnErreurLeveSonException) {
    TRef<TSerialisateurArticle> sa = Creer<TSerialisateurArticle>(A.Xi().Groupes);
    TGroupe g{1, "<refus>"};
    auto f = A.Formateur();
    EXPECT_THROW(sa->EcrireValeur(&g, *f, {}), EResultat);

    // On reading: a group Ident that B does not hold.
    TRef<TSerialisateurArticle> sm = Creer<TSerialisateurArticle>(A.Xi().Membres);
    TRef<TSerialisateurArticle> sb = Creer<TSerialisateurArticle>(B.Xi().Membres);
    const uint32_t g3 = A.Ensemble->CreerGroupe("trois");
    TMembre m{0, "Durand", {}, g3};
    TMembre recu;
    Transferer([&](IFormatter& F) { sm->EcrireValeur(&m, F, {}); },
               [&](IFormatter& F) { EXPECT_THROW(sb->LireValeur(&recu, F, {}), EResultat); });
}

TEST_F(SerialiseursArticles, NomAbsentDuContexte) {
    TRef<TSerialisateurArticle> s = Creer<TSerialisateurArticle>(A.Xi().Groupes);
    TBinaryFormatter sansContexte;
    TGroupe g{1, "x"};
    EXPECT_THROW(s->EcrireValeur(&g, sansContexte, {}), Exception);
    A.Contexte->SetObjet("GROUPES", nullptr);
    auto f = A.Formateur();
    try {
        s->EcrireValeur(&g, *f, {});
        FAIL();
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Élément introuvable");
    }
    // A name that gives something other than a stored table.
    A.Contexte->SetObjet("GROUPES", A.Contexte.Get());
    EXPECT_THROW(s->EcrireValeur(&g, *f, {}), EInvalidCast);
}

TEST_F(SerialiseursArticles, NumeroVoyageCommeIdent) {
    TRef<TSerialisateurNumeroArticle> sa = Creer<TSerialisateurNumeroArticle>(A.Xi().Groupes);
    TRef<TSerialisateurNumeroArticle> sb = Creer<TSerialisateurNumeroArticle>(B.Xi().Groupes);
    struct TCas {
        uint32_t Envoye, Attendu;
    };
    for (TCas c : {TCas{A.G1, B.G1}, TCas{A.G2, B.G2}, TCas{0, 0}}) {
        uint32_t recu = 77;
        Transferer(
            [&](IFormatter& F) {
                sa->EcrireValeur(&c.Envoye, F, {});
                EXPECT_EQ(F.GetFlux().GetTaille(), 4);
            },
            [&](IFormatter& F) { sb->LireValeur(&recu, F, {}); });
        EXPECT_EQ(recu, c.Attendu);
    }
    EXPECT_EQ(sa->GetTaille(), 4);
}

TEST_F(SerialiseursArticles, NumeroOuIdentSansArticleEchoue) {
    TRef<TSerialisateurNumeroArticle> sa = Creer<TSerialisateurNumeroArticle>(A.Xi().Groupes);
    TRef<TSerialisateurNumeroArticle> sb = Creer<TSerialisateurNumeroArticle>(B.Xi().Groupes);
    auto f = A.Formateur();
    const uint32_t absent = A.G2 + 1;
    EXPECT_THROW(sa->EcrireValeur(&absent, *f, {}), EExceptionArticleInexistant);
    // An Ident that only A holds.
    const uint32_t g3 = A.Ensemble->CreerGroupe("trois");
    uint32_t recu = 0;
    Transferer(
        [&](IFormatter& F) { sa->EcrireValeur(&g3, F, {}); },
        [&](IFormatter& F) { EXPECT_THROW(sb->LireValeur(&recu, F, {}), EExceptionArticleInexistant); });
}

TEST_F(SerialiseursArticles, NumeroEtGenre) {
    // Kind 0: groups, kind 1: none, kind 2: members; the last position cuts kind 3 off.
    const uint32_t mA = A.Ensemble->CreerMembre("m", "", 0);
    const uint32_t mB = B.Ensemble->CreerMembre("m", "", 0);
    TXiClientServeur_* ta[] = {A.Xi().Groupes, nullptr, A.Xi().Membres, A.Xi().Groupes};
    TXiClientServeur_* tb[] = {B.Xi().Groupes, nullptr, B.Xi().Membres, B.Xi().Groupes};
    TRef<TSerialisateurNumeroEtGenreArticle> sa = Creer<TSerialisateurNumeroEtGenreArticle>(ta, 2);
    TRef<TSerialisateurNumeroEtGenreArticle> sb = Creer<TSerialisateurNumeroEtGenreArticle>(tb, 2);
    ASSERT_EQ(sa->Tables().size(), 3u);
    struct TCas {
        uint8_t Genre;
        uint32_t Envoye, Attendu;
    };
    for (TCas c : {TCas{0, A.G2, B.G2}, TCas{1, 123456, 123456}, TCas{2, mA, mB}, TCas{0, 0, 0}}) {
        uint8_t genre = c.Genre;
        const void* couples[] = {&genre};
        uint32_t recu = 0;
        Transferer(
            [&](IFormatter& F) {
                sa->EcrireValeur(&c.Envoye, F, couples);
                EXPECT_EQ(F.GetFlux().GetTaille(), 5);
            },
            [&](IFormatter& F) {
                uint8_t autre = 9;
                const void* couplesB[] = {&autre};
                sb->LireValeur(&recu, F, couplesB);
                EXPECT_EQ(autre, 9); // the coupled parameter is left alone
            });
        EXPECT_EQ(recu, c.Attendu) << int(c.Genre);
    }
    uint8_t genre = 3;
    const void* couples[] = {&genre};
    auto f = A.Formateur();
    EXPECT_THROW(sa->EcrireValeur(&A.G1, *f, couples), ERangeError);
    EXPECT_THROW(sa->EcrireValeur(&A.G1, *f, {}), EArgumentException);
}

TEST_F(SerialiseursArticles, ReconstruitsChezLePairSurSesPropresTables) {
    TXiClientServeur_* ta[] = {A.Xi().Groupes, nullptr, A.Xi().Membres};
    TRef<TSerialisateurArticle> article = Creer<TSerialisateurArticle>(A.Xi().Membres);
    TRef<TSerialisateurNumeroArticle> numero = Creer<TSerialisateurNumeroArticle>(A.Xi().Groupes);
    TRef<TSerialisateurNumeroEtGenreArticle> genre = Creer<TSerialisateurNumeroEtGenreArticle>(ta, 2);
    TRef<TSerialisateurArticle> article2;
    TRef<TSerialisateurNumeroArticle> numero2;
    TRef<TSerialisateurNumeroEtGenreArticle> genre2;
    Transferer(
        [&](IFormatter& F) {
            F.EcrireObjet(static_cast<TObjetInterfacable*>(article.Get()), TFSTout::Classe());
            F.EcrireObjet(static_cast<TObjetInterfacable*>(numero.Get()), TFSTout::Classe());
            F.EcrireObjet(static_cast<TObjetInterfacable*>(genre.Get()), TFSTout::Classe());
        },
        [&](IFormatter& F) {
            article2 = LireObjet<TSerialisateurArticle>(F, TFSTout::Classe());
            numero2 = LireObjet<TSerialisateurNumeroArticle>(F, TFSTout::Classe());
            genre2 = LireObjet<TSerialisateurNumeroEtGenreArticle>(F, TFSTout::Classe());
        });
    ASSERT_TRUE(article2 && numero2 && genre2);
    EXPECT_EQ(article2->Xi(), B.Xi().Membres);
    EXPECT_EQ(article2->Serialiseur(), B.Xi().Membres->GetSerialiseur());
    EXPECT_EQ(numero2->Xi(), B.Xi().Groupes);
    EXPECT_EQ(numero2->GetTaille(), 4);
    EXPECT_EQ(genre2->Tables(), (std::vector<TXiClientServeur_*>{B.Xi().Groupes, nullptr, B.Xi().Membres}));

    // The rebuilt number serialiser reads what A's wrote, into B's numbers.
    uint32_t recu = 0;
    Transferer([&](IFormatter& F) { numero->EcrireValeur(&A.G2, F, {}); },
               [&](IFormatter& F) { numero2->LireValeur(&recu, F, {}); });
    EXPECT_EQ(recu, B.G2);
    // And the rebuilt article serialiser writes B's articles.
    TMembre m{0, "Petit", {}, B.G1};
    auto fb = B.Formateur();
    article2->EcrireValeur(&m, *fb, {});
    EXPECT_GT(fb->GetFlux().GetTaille(), 0);
}

TEST_F(SerialiseursArticles, DescriptionDuType) {
    TXiClientServeur_* ta[] = {A.Xi().Groupes, nullptr};
    TRef<ISerialisateurValeurParametre> serialiseurs[] = {
        TRef<ISerialisateurValeurParametre>(Creer<TSerialisateurArticle>(A.Xi().Membres).Get()),
        TRef<ISerialisateurValeurParametre>(Creer<TSerialisateurNumeroArticle>(A.Xi().Groupes).Get()),
        TRef<ISerialisateurValeurParametre>(Creer<TSerialisateurNumeroEtGenreArticle>(ta, 1).Get())};
    const char* attendus[] = {
        "<Classe>TSerialisateurArticle</Classe><NomZezTable>MEMBRES</NomZezTable>",
        "<Classe>TSerialisateurNumeroArticle</Classe><NomTable>GROUPES</NomTable>",
        ("<Classe>TSerialisateurNumeroEtGenreArticle</Classe><Tables><Table>GROUPES</Table><Table>NIL</Table>"
         "</Tables>")};
    for (int i = 0; i < 3; ++i) {
        TFormateurXml x;
        x.DebutEcritureElement("Type");
        serialiseurs[i]->DecrireType(x);
        x.FinEcritureElement();
        const std::span<const uint8_t> o = static_cast<TFluxMemoire&>(x.GetFlux()).Octets();
        const std::string texte(o.begin(), o.end());
        EXPECT_NE(texte.find(attendus[i]), std::string::npos) << texte;
    }
}

TEST_F(SerialiseursArticles, OperationsSurLesValeurs) {
    TRef<TSerialisateurArticle> s = Creer<TSerialisateurArticle>(A.Xi().Membres);
    EXPECT_EQ(s->GetTaille(), static_cast<int32_t>(sizeof(TMembre)));
    EXPECT_TRUE(s->EstGere());
    TMembre a{3, "Nom", {}, 4}, b;
    s->CopierValeur(&a, &b);
    EXPECT_EQ(b.Nom, "Nom");
    EXPECT_EQ(b.Groupe, 4u);
    s->ViderValeur(&b);
    EXPECT_TRUE(b.Nom.empty());
    EXPECT_EQ(b.Ident, 0u);
}

} // namespace
