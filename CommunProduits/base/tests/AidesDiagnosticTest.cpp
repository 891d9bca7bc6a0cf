#include "CommunProduits/base/AidesDiagnostic.h"

#include "CommunProduits/base/Chaines.h"
#include "CommunProduits/base/Exceptions.h"
#include "CommunProduits/base/GestionnaireRepertoire.h"
#include "CommunProduits/base/ParametresFormat.h"
#include "CommunProduits/base/ProduitVantrel.h"
#include "CommunProduits/base/Verifiable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <set>
#include <thread>

namespace qv::essai_aides {

enum TypeLettre : uint8_t { A, B, C };
QV_INFO_TYPE_ENUMERATION(TypeLettre, "TypeLettre", "A", "B", "C");
using TypeLettres = TEnsemble<TypeLettre, A, C>;

// Members from 9 up: the set's storage starts at 8, not 0.
enum TypeMois : uint8_t { m0, m1, m2, m3, m4, m5, m6, m7, m8, m9, m10, m11 };
QV_INFO_TYPE_ENUMERATION(TypeMois, "TypeMois", "m0", "m1", "m2", "m3", "m4", "m5", "m6", "m7", "m8", "m9",
                         "m10", "m11");
using TypeFinAnnee = TEnsemble<TypeMois, m9, m11>;

enum TypeLarge : uint32_t { L0, L1 };
QV_INFO_TYPE_ENUMERATION(TypeLarge, "TypeLarge", "L0", "L1");

} // namespace qv::essai_aides

using namespace qv;
using namespace qv::essai_aides;

TEST(TamponEvaluations, NumerosTextesEtTailles) {
    EXPECT_EQ(TTamponEvaluationsDebogueur::AjouterEvaluation(""), 0);
    EXPECT_EQ(TTamponEvaluationsDebogueur::GetEvaluation(0), "");
    EXPECT_EQ(TTamponEvaluationsDebogueur::TailleEvaluation(0), 2);
    const int32_t n1 = TTamponEvaluationsDebogueur::AjouterEvaluation("Nom;Prénom;");
    const int32_t n2 = TTamponEvaluationsDebogueur::AjouterEvaluation("l'été");
    EXPECT_GE(n1, 1);
    EXPECT_EQ(n2, n1 + 1); // the empty text took no number
    EXPECT_EQ(TTamponEvaluationsDebogueur::GetEvaluation(n1), "Nom;Prénom;");
    EXPECT_EQ(TTamponEvaluationsDebogueur::GetEvaluation(n2), "l'été");
    EXPECT_EQ(TTamponEvaluationsDebogueur::TailleEvaluation(n1), 13);
    EXPECT_EQ(TTamponEvaluationsDebogueur::TailleEvaluation(n2), 8); // 'l''été' in characters
    EXPECT_THROW(TTamponEvaluationsDebogueur::GetEvaluation(n2 + 1000), EListError);
    EXPECT_THROW(TTamponEvaluationsDebogueur::TailleEvaluation(-1), EListError);
}

TEST(TamponEvaluations, NumerosDistinctsEntreThreads) {
    std::mutex verrou;
    std::set<int32_t> numeros;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i) {
                const int32_t n =
                    TTamponEvaluationsDebogueur::AjouterEvaluation(std::to_string(t * 1000 + i));
                std::lock_guard l(verrou);
                numeros.insert(n);
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(numeros.size(), 800u);
    EXPECT_EQ(*numeros.rbegin() - *numeros.begin(), 799);
}

TEST(TamponEvaluationsDeathTest, PremierNumeroPuisDestructionDefinitive) {
    GTEST_FLAG_SET(death_test_style, "threadsafe"); // a fresh process: nothing stored before
    EXPECT_EXIT(
        {
            const bool premier = TTamponEvaluationsDebogueur::AjouterEvaluation("x") == 1;
            TTamponEvaluationsDebogueur::Finaliser();
            int refus = 0;
            for (auto essai : {+[] { TTamponEvaluationsDebogueur::AjouterEvaluation("y"); },
                               +[] { TTamponEvaluationsDebogueur::GetEvaluation(0); },
                               +[] { TTamponEvaluationsDebogueur::TailleEvaluation(1); }})
                try {
                    essai();
                } catch (const Exception& e) {
                    refus += e.Message() == STamponEvaluationsDetruit;
                }
            std::exit(premier && refus == 3 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(ValeurEnumeree, EnumerationsEtEnsembles) {
    EXPECT_EQ(ValeurEnumereeEnTexte(B), "B");
    EXPECT_EQ(ValeurEnumereeEnTexte(TypeLettres{A, C}), "[A, C]");
    EXPECT_EQ(ValeurEnumereeEnTexte(TypeLettres{}), "[]");
    EXPECT_EQ(ValeurEnumereeEnTexte(TypeFinAnnee{m9, m11}), "[m9, m11]");
    EXPECT_EQ(ValeurEnumereeEnTexte(L1), "L1");
    EXPECT_EQ(ValeurEnumereeEnTexte(int32_t{3}), "Unknown type");
    const TypeLettre b = B;
    EXPECT_EQ(ValeurEnumereeEnTexte(&b, nullptr), "");
}

TEST(MasquesDates, SelonLOrdreDuFormatCourt) {
    struct Cas {
        const char* Format;
        char32_t Separateur;
        const char* Affichage;
        const char* Masque;
        const char* Vide;
    };
    const Cas cas[] = {
        {"dd/mm/yyyy", U'/', "dd/mm/yyyy", "!90\\/90\\/0000;1;0", "00/00/0000"},
        {"yyyy-MM-dd", U'-', "yyyy/mm/dd", "!0000\\-90\\-90;1;0", "0000-00-00"},
        {"M/d/yy", U'/', "mm/dd/yyyy", "!90\\/90\\/0000;1;0", "00/00/0000"},
        {"d.M.yyyy", U'.', "dd/mm/yyyy", "!90\\.90\\.0000;1;0", "00.00.0000"},
        {"yyyy/dd/mm", U'/', "mm/dd/yyyy", "!90\\/90\\/0000;1;0", "00/00/0000"},
        {"", U'/', "mm/dd/yyyy", "!90\\/90\\/0000;1;0", "00/00/0000"},
        {"dd mm yyyy", U'\u00B7', "dd/mm/yyyy", "!90\\\u00B790\\\u00B70000;1;0", "00\u00B700\u00B70000"},
    };
    for (const Cas& c : cas) {
        std::string affichage, masque, vide;
        MasquesDatesLocales(c.Format, c.Separateur, affichage, masque, vide);
        EXPECT_EQ(affichage, c.Affichage) << c.Format;
        EXPECT_EQ(masque, c.Masque) << c.Format;
        EXPECT_EQ(vide, c.Vide) << c.Format;
    }

    // The process's own settings.
    TParametresFormat& p = ParametresFormat();
    const std::string avant = p.FormatDateCourte;
    const char32_t separateur = TUtilitaireDate::SeparateurDate();
    p.FormatDateCourte = "yyyy.mm.dd";
    TUtilitaireDate::DefinirSeparateurDate(U'.');
    std::string affichage, masque, vide;
    MasquesDatesLocales(affichage, masque, vide);
    p.FormatDateCourte = avant;
    TUtilitaireDate::DefinirSeparateurDate(separateur);
    EXPECT_EQ(affichage, "yyyy/mm/dd");
    EXPECT_EQ(masque, "!0000\\.90\\.90;1;0");
    EXPECT_EQ(vide, "0000.00.00");
}

namespace {

class TVerifiableEssai : public TCustomVerifiable {
public:
    using TCustomVerifiable::TCustomVerifiable;
};

class TGestionnaireEssai : public TImplemente<TObjetInterfacable, IGestionnaireRepertoire> {
public:
    std::string GetCheminRepertoire(const std::string& ANom) override {
        return ANom == "ARCHIVAGE" ? "/srv/archives" : "";
    }

protected:
    ~TGestionnaireEssai() override = default;
};

} // namespace

TEST(Verifiable, ChangementsDeValiditeAnnonces) {
    TRef<TVerifiableEssai> v = Creer<TVerifiableEssai>();
    TRef<IVerifiable> i = Supports<IVerifiable>(v);
    ASSERT_TRUE(i);
    std::vector<std::pair<IVerifiable*, bool>> annonces;
    v->FOnChangementValidite = [&](IVerifiable* AVerifiable) {
        annonces.emplace_back(AVerifiable, AVerifiable->GetValide());
    };
    EXPECT_TRUE(i->GetValide());
    i->SetValide(true); // no change, no announcement
    EXPECT_TRUE(annonces.empty());
    i->Invalider();
    i->Invalider();
    i->SetValide(true);
    ASSERT_EQ(annonces.size(), 2u);
    EXPECT_EQ(annonces[0], std::make_pair(i.Get(), false));
    EXPECT_EQ(annonces[1], std::make_pair(i.Get(), true));
    EXPECT_FALSE(i->Verifier(64));
}

TEST(GestionnaireRepertoire, CheminSelonGestionnaire) {
    TRef<TGestionnaireEssai> g = Creer<TGestionnaireEssai>();
    EXPECT_EQ(CheminSelonGestionnaire(g.Get(), "ARCHIVAGE"), "/srv/archives");
    EXPECT_EQ(CheminSelonGestionnaire(g.Get(), "SAUVEGARDE"), "");
    EXPECT_EQ(CheminSelonGestionnaire(nullptr, "ARCHIVAGE"), "");
}

TEST(ProduitVantrel, NomsPrefixesEtAncienneNumerotation) {
    int avecPrefixe = 0;
    for (int p = 0; p <= 255; ++p) {
        const auto produit = static_cast<TypeProduitVantrel>(p);
        avecPrefixe += !PrefixeIdentifiantProduitVantrel(produit).empty();
        const std::string nom = NomProduitVantrel(produit);
        // Every product is found back from its name; 0 and values above 17 have none.
        EXPECT_EQ(ProduitVantrelDeNom(nom), p <= CDernierProduitVantrel ? produit : pvAucun) << p;
        EXPECT_EQ(ProduitVantrelAncienneNumerotation(produit), p >= 1 && p <= 15 ? p : 0) << p;
    }
    EXPECT_EQ(avecPrefixe, 5);
    EXPECT_EQ(ProduitVantrelDeNom("kalendra"), pvAucun); // upper-case names only
    EXPECT_EQ(ProduitVantrelDeNom("KALENDRA"), pvKalendra);
    EXPECT_EQ(EnsembleProduitsAncienneNumerotation(0), 0);
    EXPECT_EQ(EnsembleProduitsAncienneNumerotation(1u << 4 | 1u << 15), 1u << 4 | 1u << 15);
    EXPECT_EQ(EnsembleProduitsAncienneNumerotation(1u << 0), 1u << 0);
}
