#include "CommunProduits/data/tests/ZezEssai.h"

#include <gtest/gtest.h>

#include <cstring>
#include <tuple>
#include <utility>

using namespace qv;
using namespace essai_zez;

namespace {

// Refuses the groups named "interdit" (addition and modification); corrects "à corriger".
class THookRefus : public THookXi {
public:
    using THookXi::THookXi;
    bool AccepteAjout(uint32_t, const void* AContenu) override { return Accepte(AContenu); }
    bool AccepteModification(uint32_t, const void*, const void* ANouveau) override {
        return Accepte(ANouveau);
    }
    std::unique_ptr<TEtatHook> DebutTransaction() override { return nullptr; }
    void AnnulationTransaction(TEtatHook*) override {}
    void ValidationTransaction(TEtatHook*) override {}
    bool CorrigerArticle(void* AContenu) override {
        auto& g = *static_cast<TGroupe*>(AContenu);
        if (g.Nom != "à corriger")
            return false;
        g.Nom = "corrigé";
        return true;
    }
    std::string ToString() const override { return "refus essai"; }

private:
    static bool Accepte(const void* AContenu) {
        const std::string& nom = static_cast<const TGroupe*>(AContenu)->Nom;
        return nom != "interdit" && nom != "à corriger";
    }
};

class TSessionEssai : public TImplemente<TObjetInterfacable, ISessionDeTravail> {
public:
    int32_t Ouvertures = 0;
    void Fermer() override {}
    void Ouvrir(bool, bool, bool) override { ++Ouvertures; }
    bool EstOuverte() override { return Ouvertures > 0; }
};

std::vector<uint8_t> Ecrire(TCustomZezDonnee& AZez) {
    TFluxMemoire flux;
    TBinaryFormatter f(TEncodage::UTF8(), &flux);
    AZez.SerialiserTout(f, TFSTout::Classe());
    return flux.Copier();
}

// Reads the block; the exception of the reading, when any, is rethrown after the position check.
void Lire(TCustomZezDonnee& AZez, const std::vector<uint8_t>& AOctets, int64_t* APositionFinale = nullptr) {
    TFluxMemoire flux{std::span<const uint8_t>(AOctets)};
    TBinaryFormatter f(TEncodage::UTF8(), &flux);
    try {
        AZez.DeserialiserTout(f, TFSTout::Classe());
    } catch (...) {
        if (APositionFinale)
            *APositionFinale = flux.GetPosition();
        throw;
    }
    if (APositionFinale)
        *APositionFinale = flux.GetPosition();
}

std::vector<std::string> Messages(const TRef<IResultat>& AResultat) {
    std::vector<std::string> r;
    if (!AResultat)
        return r;
    r.push_back(AResultat->GetMessage());
    for (const TRef<IResultat>& e : AResultat->GetTousLesResultats())
        r.push_back(e->GetMessage());
    return r;
}

template <class E, class F> TRef<IResultat> ResultatDe(F&& AAppel) {
    try {
        AAppel();
    } catch (const E& e) {
        return const_cast<E&>(e).GetResultat();
    }
    ADD_FAILURE() << "pas d'exception";
    return {};
}

TGroupe Groupe(TXiClientServeur_& AXi, uint32_t ANumero) {
    TGroupe g;
    EXPECT_TRUE(AXi.LireArticle(ANumero, &g));
    return g;
}

std::vector<uint8_t> Entete(uint32_t ADernierIdent, uint32_t ANombre) {
    std::vector<uint8_t> r(8);
    std::memcpy(r.data(), &ADernierIdent, 4);
    std::memcpy(r.data() + 4, &ANombre, 4);
    return r;
}

void AjouterMot(std::vector<uint8_t>& AOctets, uint32_t AMot) {
    const auto* p = reinterpret_cast<const uint8_t*>(&AMot);
    AOctets.insert(AOctets.end(), p, p + 4);
}

} // namespace

// ---- Writing and reading a table ----

class ZezXiAllerRetour : public ::testing::TestWithParam<bool> {};

TEST_P(ZezXiAllerRetour, EcritureEtRelectureDonnentLesMemesArticles) {
    const bool chiffre = GetParam();
    TEnsembleZez source({2024, 1, 0, 0}, chiffre);
    const uint32_t g1 = source.CreerGroupe("Rouges");
    const uint32_t g2 = source.CreerGroupe("Bleus");
    source.CreerMembre("Ana", "secret d'Ana", g2);
    source.CreerMembre("Bob", "", 0);
    const uint32_t supprime = source.CreerMembre("Cyd", "x", g1);
    source.BaseXi->Membres->Supprimer(supprime); // the last Ident stays beyond the articles
    const std::vector<uint8_t> groupes = Ecrire(*source.Base->ZezGroupes);
    const std::vector<uint8_t> membres = Ecrire(*source.Base->ZezMembres);
    if (chiffre) {
        const std::string flux(membres.begin(), membres.end());
        EXPECT_EQ(flux.find("Ana"), std::string::npos) << "enciphered records hold no clear text";
    }

    TEnsembleZez cible({2024, 1, 0, 0}, chiffre);
    Lire(*cible.Base->ZezGroupes, groupes);
    Lire(*cible.Base->ZezMembres, membres);

    TXiMembres& m1 = *source.BaseXi->Membres;
    TXiMembres& m2 = *cible.BaseXi->Membres;
    EXPECT_EQ(m2.DernierIdent(), m1.DernierIdent());
    EXPECT_EQ(cible.BaseXi->Groupes->DernierIdent(), source.BaseXi->Groupes->DernierIdent());
    ASSERT_EQ(m2.NombreArticles(), 2u);
    for (uint32_t n1 : m1.NumerosDansOrdreIdent()) {
        TMembre a, b;
        m1.LireArticle(n1, &a);
        const uint32_t n2 = m2.ChercherNumeroParIdent(a.Ident);
        ASSERT_NE(n2, 0u);
        m2.LireArticle(n2, &b);
        EXPECT_EQ(b.Nom, a.Nom);
        EXPECT_EQ(cible.BaseXi->EnChaineEnClair(b.Secret), source.BaseXi->EnChaineEnClair(a.Secret));
        EXPECT_EQ(cible.BaseXi->Groupes->GetIdent(b.Groupe), source.BaseXi->Groupes->GetIdent(a.Groupe));
    }
}
INSTANTIATE_TEST_SUITE_P(EnClairEtChiffre, ZezXiAllerRetour, ::testing::Bool());

TEST(ZezXi, TableVideOuEnvoiPartielEcritHuitOctets) {
    TEnsembleZez e;
    EXPECT_EQ(Ecrire(*e.Base->ZezGroupes), Entete(0, 0));
    e.CreerGroupe("a");
    e.CreerGroupe("b");
    e.Base->ZezGroupes->SetEnvoiPartielActif(true);
    EXPECT_EQ(Ecrire(*e.Base->ZezGroupes), Entete(2, 0));
    e.Base->ZezGroupes->SetEnvoiPartielActif(false);
    EXPECT_EQ(Ecrire(*e.Base->ZezGroupes).size(), 8u + 2 * 4 + 2 * (4 + 4 + 1));
}

TEST(ZezXi, LectureDansUneTableNonVideRefuseeSaufBlocVide) {
    TEnsembleZez source;
    source.CreerGroupe("a");
    const std::vector<uint8_t> plein = Ecrire(*source.Base->ZezGroupes);

    TEnsembleZez cible;
    cible.CreerGroupe("déjà là");
    const TRef<IResultat> r =
        ResultatDe<EExceptionLectureFichier>([&] { Lire(*cible.Base->ZezGroupes, plein); });
    EXPECT_EQ(Messages(r), std::vector<std::string>{"Lecture table contenant des articles GROUPES"});
    EXPECT_NO_THROW(Lire(*cible.Base->ZezGroupes, Entete(9, 0)));
    EXPECT_EQ(cible.BaseXi->Groupes->NombreArticles(), 1u);
    EXPECT_EQ(cible.BaseXi->Groupes->DernierIdent(), 9u);
}

TEST(ZezXi, NombreArticlesParBloc) {
    struct {
        int32_t Taille;
        int32_t Attendu;
    } cas[] = {{12, 1024}, {16380, 1}, {16381, 1}, {100000, 1}, {0, 4096}, {-4, 1}};
    for (const auto& c : cas)
        EXPECT_EQ(TZezXi::CalculerNombreArticlesParBloc(c.Taille), c.Attendu) << c.Taille;
    TEnsembleZez e;
    EXPECT_EQ(e.Base->ZezGroupes->NombreArticlesParBloc(), 1024);
}

TEST(ZezXi, TableObsoleteLitToutLeBlocSansRienAjouter) {
    TEnsembleZez source;
    source.CreerGroupe("a");
    source.CreerGroupe("b");
    std::vector<uint8_t> bloc = Ecrire(*source.Base->ZezGroupes);
    const size_t taille = bloc.size();
    AjouterMot(bloc, 0xCAFE); // what follows the block stays unread

    TParametresZezXi p;
    p.Nom = "GROUPES";
    TRef<TZezXiGroupes> obsolete = CreerZezDonnee<TZezXiGroupes>(p);
    int64_t position = 0;
    Lire(*obsolete, bloc, &position);
    EXPECT_EQ(position, static_cast<int64_t>(taille));
    EXPECT_EQ(obsolete->NombreArticlesStockes(), 2u);
    EXPECT_EQ(obsolete->NombreArticles(), 0u);
}

TEST(ZezXi, MarqueurInconnuArreteLaLecture) {
    std::vector<uint8_t> bloc = Entete(3, 2);
    AjouterMot(bloc, 0x12345678);
    AjouterMot(bloc, 0);
    TEnsembleZez e;
    const TRef<IResultat> r = ResultatDe<EExceptionLectureFichier>([&] { Lire(*e.Base->ZezGroupes, bloc); });
    EXPECT_EQ(Messages(r), std::vector<std::string>{"GROUPES - Canary article non vérifié (décalage ?)"});
}

TEST(ZezXi, NombreArticlesAuDelaDuBlocEstUneErreurDeLecture) {
    // A count that the remaining bytes cannot hold is refused before any article is read.
    std::vector<uint8_t> bloc = Entete(3, 0xFFFFFFFFu);
    AjouterMot(bloc, CMarqueurArticleNonEcrit);
    TEnsembleZez e;
    EXPECT_THROW(Lire(*e.Base->ZezGroupes, bloc), EExceptionLectureFichier);
    EXPECT_EQ(e.BaseXi->Groupes->NombreArticles(), 0u);
    EXPECT_FALSE(e.Base->EtatPresent(CEtatCommandesRejouees));
}

TEST(ZezXi, ArticleLocalNonEcritPuisSignaleALaLecture) {
    TEnsembleZez source;
    source.CreerGroupe("a");
    TGroupe local{CPremierIdentLocal + 5, "local"};
    ASSERT_NE(source.BaseXi->Groupes->AjouterArticle(&local), 0u);
    source.CreerGroupe("b");
    TFluxMemoire flux;
    TBinaryFormatter f(TEncodage::UTF8(), &flux);
    const TRef<IResultat> ecriture = ResultatDe<EExceptionSerializationZezDonnee>(
        [&] { source.Base->ZezGroupes->SerialiserTout(f, TFSTout::Classe()); });
    EXPECT_EQ(Messages(ecriture), (std::vector<std::string>{"Erreur de sérialisation ZezDonnee GROUPES",
                                                            "Erreur écriture données de la table GROUPES",
                                                            "Article local pour TXiGroupes"}));

    TEnsembleZez cible;
    const TRef<IResultat> lecture =
        ResultatDe<EExceptionDeserializationZezDonnee>([&] { Lire(*cible.Base->ZezGroupes, flux.Copier()); });
    EXPECT_EQ(Messages(lecture), (std::vector<std::string>{"Erreur de désérialisation ZezDonnee GROUPES",
                                                           "LireDonnee GROUPES : Erreur chargement",
                                                           "GROUPES - Article non écrit"}));
    EXPECT_EQ(cible.BaseXi->Groupes->NombreArticles(), 2u);
    EXPECT_TRUE(cible.Base->EtatPresent(CEtatCommandesRejouees));
}

// The last Ident of a header and the Ident of an article must be Idents the table may give.
TEST(ZezXi, IdentsHorsLimitesLusRefuses) {
    const uint32_t dernierNonLocal = CPremierIdentLocal - 1;
    for (uint32_t ident : {dernierNonLocal, CPremierIdentLocal, CDernierIdentLocal}) {
        SCOPED_TRACE(ident);
        const bool admis = TXiClientServeur_::EstIdentNonLocal(ident);

        TEnsembleZez entete;
        if (admis) {
            EXPECT_NO_THROW(Lire(*entete.Base->ZezGroupes, Entete(ident, 0)));
            EXPECT_EQ(entete.BaseXi->Groupes->DernierIdent(), ident);
        } else {
            EXPECT_THROW(Lire(*entete.Base->ZezGroupes, Entete(ident, 0)), EExceptionLectureFichier);
            EXPECT_EQ(entete.BaseXi->Groupes->DernierIdent(), 0u);
        }

        // An article of that Ident: written with a non-local one, then given this one.
        TEnsembleZez source;
        TGroupe g{dernierNonLocal, "bord"};
        ASSERT_NE(source.BaseXi->Groupes->AjouterArticle(&g), 0u);
        std::vector<uint8_t> bloc = Ecrire(*source.Base->ZezGroupes);
        std::memcpy(bloc.data(), &dernierNonLocal, 4);
        size_t place = 8;
        while (place + 4 <= bloc.size() && std::memcmp(bloc.data() + place, &dernierNonLocal, 4) != 0)
            ++place;
        ASSERT_LE(place + 4, bloc.size());
        std::memcpy(bloc.data() + place, &ident, 4);
        TEnsembleZez article;
        if (admis) {
            EXPECT_NO_THROW(Lire(*article.Base->ZezGroupes, bloc));
            EXPECT_EQ(article.BaseXi->Groupes->NombreArticles(), 1u);
        } else {
            const TRef<IResultat> r = ResultatDe<EExceptionDeserializationZezDonnee>(
                [&] { Lire(*article.Base->ZezGroupes, bloc); });
            EXPECT_TRUE(r && r->EstErreur());
            EXPECT_EQ(article.BaseXi->Groupes->NombreArticles(), 0u)
                << "an article of a local Ident is dropped";
        }
        EXPECT_EQ(article.BaseXi->Groupes->DernierIdent(), dernierNonLocal);

        // Whatever the counter holds, a creation never gives a local Ident nor wraps to 0.
        TEnsembleZez creation;
        creation.BaseXi->Groupes->SetDernierIdent(ident);
        TGroupe nouveau{0, "nouveau"};
        EXPECT_THROW(creation.BaseXi->Groupes->Creer(&nouveau), EExceptionIdentsEpuises);
        EXPECT_EQ(creation.BaseXi->Groupes->NombreArticles(), 0u);
        EXPECT_EQ(creation.BaseXi->Groupes->DernierIdent(), ident);
    }
    // The last Ident before the last non-local one still gives it.
    TEnsembleZez e;
    e.BaseXi->Groupes->SetDernierIdent(CPremierIdentLocal - 2);
    TGroupe g{0, "dernier"};
    ASSERT_NE(e.BaseXi->Groupes->Creer(&g), 0u);
    EXPECT_EQ(g.Ident, CPremierIdentLocal - 1);
}

TEST(ZezXi, ErreursDArticlesRecueilliesLaLectureContinue) {
    TEnsembleZez source;
    source.CreerGroupe("<abandon>");
    source.CreerGroupe("bon");
    const uint32_t refuse = source.CreerGroupe("à corriger");
    (void)refuse;
    TGroupe sansIdent{0, "sans ident"};
    source.BaseXi->Groupes->AjouterArticle(&sansIdent);
    const std::vector<uint8_t> bloc = Ecrire(*source.Base->ZezGroupes);

    TEnsembleZez cible;
    cible.BaseXi->Groupes->AjouterHook(Creer<THookRefus>(cible.BaseXi->Groupes).Get());
    const TRef<IResultat> r =
        ResultatDe<EExceptionDeserializationZezDonnee>([&] { Lire(*cible.Base->ZezGroupes, bloc); });
    // The abandoned article is dropped silently, the refused one corrected by its hook.
    EXPECT_EQ(Messages(r), (std::vector<std::string>{"Erreur de désérialisation ZezDonnee GROUPES",
                                                     "LireDonnee GROUPES : Erreur chargement",
                                                     "LireArticle GROUPES : Erreur de convertion",
                                                     "LireArticle GROUPES : Ident = 0"}));
    TXiGroupes& g = *cible.BaseXi->Groupes;
    ASSERT_EQ(g.NombreArticles(), 2u);
    std::vector<std::string> noms;
    for (uint32_t n : g.NumerosDansOrdreIdent())
        noms.push_back(Groupe(g, n).Nom);
    EXPECT_EQ(noms, (std::vector<std::string>{"bon", "corrigé"}));
}

TEST(ZezXi, ConversionEnEchecEcritAnEc) {
    TEnsembleZez e;
    e.CreerGroupe("<refus>");
    e.CreerGroupe("bon");
    std::vector<uint8_t> octets;
    TRef<IResultat> r =
        ResultatDe<EExceptionSerializationZezDonnee>([&] { octets = Ecrire(*e.Base->ZezGroupes); });
    EXPECT_EQ(Messages(r).back(), "refus");
    TFluxMemoire flux;
    TBinaryFormatter f(TEncodage::UTF8(), &flux);
    try {
        e.Base->ZezGroupes->SerialiserTout(f, TFSTout::Classe());
    } catch (const EExceptionSerializationZezDonnee&) {
    }
    // The refused article leaves its marker alone, the next one follows with its record.
    ASSERT_GE(flux.Octets().size(), 16u);
    const std::string marqueurs(reinterpret_cast<const char*>(flux.Octets().data()) + 8, 8);
    EXPECT_EQ(marqueurs, std::string("AnEcArTi"));
}

// ---- The stored table as the table's persistence ----

TEST(ZezXiPersistance, CreationModificationSuppressionPassentParLaTableStockee) {
    TEnsembleZez e;
    TRef<TSessionEssai> session = Creer<TSessionEssai>();
    TParametresZezXi p;
    p.ZezBase = e.Base.Get();
    p.BaseXi = e.BaseXi.get();
    p.Xi = e.BaseXi->Groupes;
    p.Nom = "GROUPES";
    p.SuiviModifications = session.Get();
    e.Base->ViderZezDonnees();
    TRef<TZezXiGroupes> zez = CreerZezDonnee<TZezXiGroupes>(p);
    ASSERT_EQ(e.BaseXi->Groupes->GetPersistance().Get(), static_cast<IPersistanceXiComplete*>(zez.Get()));
    TXiGroupes& xi = *e.BaseXi->Groupes;

    TGroupe g{0, "a"};
    const uint32_t n1 = xi.Creer(&g);
    EXPECT_EQ(g.Ident, 1u);
    EXPECT_EQ(xi.DernierIdent(), 1u);
    const uint32_t n2 = e.CreerGroupe("b");
    TGroupe m{2, "b2"};
    xi.Modifier(n2, &m);
    EXPECT_EQ(Groupe(xi, n2).Nom, "b2");
    const uint32_t numeros[] = {n2, n1};
    xi.Supprimer(numeros);
    EXPECT_EQ(xi.NombreArticles(), 0u);
    EXPECT_EQ(zez->Journal,
              (std::vector<std::string>{"AvantCreation 1", "EnregistrerCreation 1", "ApresCreation 1",
                                        "AvantCreation 2", "EnregistrerCreation 2", "ApresCreation 2",
                                        "AvantModification 2", "EnregistrerModification 2",
                                        "ApresModification 2", "AvantSuppression 2 1",
                                        "EnregistrerSuppression 2 1", "ApresSuppression 2 1"}));
    EXPECT_EQ(session->Ouvertures, 4);
    zez->Detacher();
    EXPECT_FALSE(xi.GetPersistance());
}

TEST(ZezXiPersistance, RefusLevesCommeResultatsTableInchangee) {
    TEnsembleZez e;
    TXiGroupes& xi = *e.BaseXi->Groupes;
    xi.AjouterHook(Creer<THookRefus>(&xi).Get());
    const uint32_t n = e.CreerGroupe("a");

    TGroupe interdit{0, "interdit"};
    TRef<IResultat> r = ResultatDe<EResultat>([&] { xi.Creer(&interdit); });
    auto* creation = dynamic_cast<TResultatBaseCreationImpossible*>(r.Get());
    ASSERT_TRUE(creation);
    EXPECT_EQ(creation->GetInfosRefus(), "refus essai");
    EXPECT_EQ(creation->NomZezXi(), "GROUPES");
    EXPECT_EQ(xi.NombreArticles(), 1u);
    EXPECT_EQ(xi.DernierIdent(), 1u) << "a refused creation gives no Ident away";

    TGroupe modifie{1, "interdit"};
    r = ResultatDe<EResultat>([&] { xi.Modifier(n, &modifie); });
    auto* modification = dynamic_cast<TResultatBaseModificationImpossible*>(r.Get());
    ASSERT_TRUE(modification);
    EXPECT_EQ(modification->GetInfosRefus(), "refus essai");
    EXPECT_EQ(Groupe(xi, n).Nom, "a");

    const uint32_t absent[] = {n, 77};
    r = ResultatDe<EResultat>([&] { xi.Supprimer(absent); });
    EXPECT_TRUE(dynamic_cast<TResultatBaseSuppressionImpossible*>(r.Get()));
    EXPECT_EQ(xi.NombreArticles(), 1u);
    EXPECT_EQ(e.Base->ZezGroupes->Journal.back(), "EnregistrerSuppression 1 77");
}

TEST(ZezXiPersistance, IdentsLocauxJamaisDonnes) {
    TEnsembleZez e;
    e.BaseXi->Groupes->SetDernierIdent(CPremierIdentLocal - 1);
    TGroupe g{0, "dernier"};
    EXPECT_THROW(e.BaseXi->Groupes->Creer(&g), EOperationImpossibleCS);
    EXPECT_EQ(e.BaseXi->Groupes->NombreArticles(), 0u);
}

TEST(ZezXiPersistance, VueDesResultatsParLeContexte) {
    TEnsembleZez e;
    TRef<TContexteSerialisation> contexte = Creer<TContexteSerialisation>();
    contexte->SetObjet("GROUPES", e.Base->ZezGroupes);
    auto* vue = dynamic_cast<TZezXiVue*>(contexte->GetObjet("GROUPES"));
    ASSERT_TRUE(vue);
    EXPECT_EQ(vue->GetXiVue(), e.BaseXi->Groupes);
}

TEST(ZezXiPersistance, PersistanceBidonDonneDesIdents) {
    TRef<TXiGroupes> xi = Creer<TXiGroupes>();
    xi->AjouterHook(Creer<THookRefus>(xi.Get()).Get());
    xi->SetPersistance(TRef<IPersistanceXiComplete>(Creer<TPersistanceBidonPourIdentsAuto>(xi.Get()).Get()));
    TGroupe a{0, "a"}, b{0, "b"}, interdit{0, "interdit"};
    xi->Creer(&a);
    EXPECT_THROW(xi->Creer(&interdit), EExceptionCreationImpossible);
    xi->Creer(&b);
    EXPECT_EQ(a.Ident, 1u);
    EXPECT_EQ(b.Ident, 2u);
    EXPECT_EQ(xi->GetPersistance()->GetNom(), "TXiGroupes_tmp");
    xi->SetPersistance({});
}

// ---- Article commands ----

TEST(ZezXiCommandes, CreationModificationSuppression) {
    TEnsembleZez e;
    TZezXiGroupes& zez = *e.Base->ZezGroupes;
    TXiGroupes& xi = *e.BaseXi->Groupes;
    TZezGroupe s{500, "reçu"};
    EXPECT_FALSE(zez.AppliquerCommandeArticle(&s, CGenreCreation, 500));
    const uint32_t n = xi.ChercherNumeroParIdent(500);
    ASSERT_NE(n, 0u);
    EXPECT_EQ(xi.DernierIdent(), 500u);

    s.Nom = "modifié";
    EXPECT_FALSE(zez.AppliquerCommandeArticle(&s, CGenreModification, 500));
    EXPECT_EQ(Groupe(xi, n).Nom, "modifié");

    TZezGroupe inconnu{9, "x"};
    EXPECT_FALSE(zez.AppliquerCommandeArticle(&inconnu, CGenreModification, 9));
    EXPECT_FALSE(zez.AppliquerCommandeArticle(&inconnu, 2, 9));
    EXPECT_EQ(xi.NombreArticles(), 1u);

    const uint32_t un[] = {n};
    EXPECT_FALSE(zez.AppliquerCommandeSuppression(un));
    EXPECT_EQ(xi.NombreArticles(), 0u);
    EXPECT_EQ(zez.Journal,
              (std::vector<std::string>{"AvantCreation 0", "ApresCreation 1", "AvantModification 1",
                                        "ApresModification 1", "AvantSuppression 1", "ApresSuppression 1"}))
        << "commands record nothing";
}

TEST(ZezXiCommandes, RefusDonnentUneErreur) {
    TEnsembleZez e;
    TZezXiGroupes& zez = *e.Base->ZezGroupes;
    e.BaseXi->Groupes->AjouterHook(Creer<THookRefus>(e.BaseXi->Groupes).Get());
    TZezGroupe s{5, "interdit"};
    EXPECT_EQ(Messages(zez.AppliquerCommandeArticle(&s, CGenreCreation, 5)),
              std::vector<std::string>{"Impossible de créer un article (GROUPES) - Erreur = 2"});
    const uint32_t n = e.CreerGroupe("a");
    TZezGroupe m{1, "interdit"};
    EXPECT_EQ(Messages(zez.AppliquerCommandeArticle(&m, CGenreModification, 1)),
              std::vector<std::string>{"Impossible de modifier un article (GROUPES) - Erreur = 5"});
    const uint32_t deux[] = {n, 40};
    EXPECT_EQ(Messages(zez.AppliquerCommandeSuppression(deux)),
              std::vector<std::string>{"Impossible de supprimer des articles (GROUPES) - Erreur = 3"});
    const uint32_t un[] = {40};
    EXPECT_EQ(Messages(zez.AppliquerCommandeSuppression(un)),
              std::vector<std::string>{"Impossible de supprimer un article (GROUPES) - Erreur = 3"});
    EXPECT_EQ(e.BaseXi->Groupes->NombreArticles(), 1u);
}

TEST(ZezXiCommandes, TableObsoleteNeFaitRien) {
    TParametresZezXi p;
    p.Nom = "GROUPES";
    TRef<TZezXiGroupes> obsolete = CreerZezDonnee<TZezXiGroupes>(p);
    TZezGroupe s{5, "a"};
    const uint32_t un[] = {1};
    EXPECT_FALSE(obsolete->AppliquerCommandeArticle(&s, CGenreCreation, 5));
    EXPECT_FALSE(obsolete->AppliquerCommandeSuppression(un));
    EXPECT_TRUE(obsolete->Journal.empty());
}

TEST(ZezXiCommandes, CreationHorsLectureAvecConversionEnErreurArreteLeClient) {
    TEnsembleZez e;
    TZezMembre s{3, "orphelin", {}, 999};
    EXPECT_THROW(e.Base->ZezMembres->AppliquerCommandeArticle(&s, CGenreCreation, 3),
                 EExceptionArretClientNecessaire);
    EXPECT_EQ(e.BaseXi->Membres->NombreArticles(), 0u);
}

TEST(ZezXiCommandes, PendantLaLecture) {
    TEnsembleZez e;
    TZezXiGroupes& zez = *e.Base->ZezGroupes;
    e.Base->AjouterEtat(CEtatLectureDonnees);
    TZezGroupe s{7, "lu"};
    EXPECT_FALSE(zez.AppliquerCommandeArticle(&s, CGenreCreation, 7));
    EXPECT_TRUE(zez.Journal.empty()) << "no announcement while the base is read";
    EXPECT_EQ(e.BaseXi->Groupes->NombreArticles(), 1u);

    // Initial articles were added to the table during the reading: a creation command conflicts.
    auto* gestion = new TGestionArticlesInitiauxEtCommandes(e.BaseXi.get());
    e.BaseXi->EnregistrerObjet<TGestionArticlesInitiauxEtCommandes>(gestion, true);
    const std::vector<uint32_t> compteurs = gestion->CompterArticles();
    e.CreerGroupe("initial");
    gestion->NoterTablesAccrues(compteurs);
    TZezGroupe autre{8, "commande"};
    EXPECT_THROW(zez.AppliquerCommandeArticle(&autre, CGenreCreation, 8),
                 EExceptionLectureConflitCommandeCreationArticleInitial);
    EXPECT_FALSE(zez.AppliquerCommandeArticle(&s, CGenreModification, 7)) << "modifications still apply";
    e.BaseXi->DesenregistrerObjet<TGestionArticlesInitiauxEtCommandes>(true);
}

TEST(ZezXiCommandes, CopieDUnArticlePourUneCommande) {
    TEnsembleZez e;
    const uint32_t g = e.CreerGroupe("g");
    const uint32_t m = e.CreerMembre("Ana", "s", g);
    TZezMembre s;
    uint32_t ident = 0;
    e.Base->ZezMembres->CopierArticlePourCommande(m, ident, &s);
    EXPECT_EQ(ident, 1u);
    EXPECT_EQ(s.Nom, "Ana");
    EXPECT_EQ(s.IdentGroupe, 1u);
    e.Base->ZezMembres->CopierArticlePourCommande(99, ident, &s);
    EXPECT_EQ(ident, 0u);
    EXPECT_EQ(s.Nom, "Ana");
}

// ---- Routines of the layouts ----

TEST(ZezXiConversions, IdentEnNumero) {
    TEnsembleZez e;
    const uint32_t g = e.CreerGroupe("g");
    TXiClientServeur_* groupes = e.BaseXi->Groupes;
    TXiClientServeur_* membres = e.BaseXi->Membres;
    struct {
        TXiClientServeur_* Cible;
        uint32_t Ident;
        bool Obligatoire;
        TXiClientServeur_* Convertie;
        bool DefautAutorise;
        uint32_t Attendu;
        std::vector<std::string> Erreur;
    } cas[] = {
        {groupes, 1, true, membres, false, g, {}},
        {groupes, 0, false, membres, true, 0, {}},
        {groupes, 0, true, membres, true, 42, {}},
        {groupes, 8, false, membres, true, 42, {}},
        {groupes,
         0,
         true,
         membres,
         false,
         0,
         {"Erreur conversion désérialisation TXiMembres", "Article inexistant TXiGroupes - IDENT = 0"}},
        {nullptr,
         7,
         false,
         membres,
         false,
         0,
         {"Erreur conversion désérialisation TXiMembres", "Table inexistante - IDENT = 7"}},
        {groupes,
         8,
         false,
         nullptr,
         false,
         0,
         {"Table obsolète et supprimée", "Article inexistant TXiGroupes - IDENT = 8"}},
    };
    for (const auto& c : cas) {
        TRef<IResultat> r;
        EXPECT_EQ(TZezXi::ConvertirIdentEnNumero(c.Cible, c.Ident, c.Obligatoire, c.Convertie, r,
                                                 c.DefautAutorise, 42),
                  c.Attendu)
            << c.Ident;
        EXPECT_EQ(Messages(r), c.Erreur) << c.Ident;
    }
    TRef<IResultat> r;
    EXPECT_EQ(TZezXi::ConvertirNumeroEnIdent(groupes, g, true, membres, r), 1u);
    EXPECT_EQ(TZezXi::ConvertirNumeroEnIdent(groupes, 5, true, membres, r), 0u);
    EXPECT_EQ(Messages(r), (std::vector<std::string>{"Erreur conversion sérialisation TXiMembres",
                                                     "Article inexistant TXiGroupes - Numero = 5"}));
}

TEST(ZezXiConversions, ValeurEnumeree) {
    enum TypeCouleurEssai : uint8_t { cRouge, cVert, cBleu };
    static const std::string_view noms[] = {"cRouge", "cVert", "cBleu"};
    TInfoType couleur{"TypeCouleurEssai", TypeGenreType::Enumeration, TypeOrdinal::U8};
    couleur.Min = 0;
    couleur.Max = 2;
    couleur.Identifiants = noms;
    couleur.NombreIdentifiants = 3;
    TInfoType large = couleur;
    large.Ordinal = TypeOrdinal::U16;
    TInfoType entier{"Integer", TypeGenreType::Entier, TypeOrdinal::S32};
    TEnsembleZez e;
    struct {
        int64_t Valeur;
        const TInfoType* Type;
        const char* Erreur;
    } cas[] = {{2, &couleur, nullptr},
               {3, &couleur, "Valeur hors limites"},
               {-1, &couleur, "Valeur hors limites"},
               {1, &large, "Valeur de TOrdType non gérée"},
               {1, &entier, "AValeur doit être un énuméré ou un ensemble"}};
    for (const auto& c : cas) {
        TRef<IResultat> r;
        e.Base->ZezGroupes->VerifierValeurEnumeree(c.Valeur, c.Type, r);
        if (!c.Erreur) {
            EXPECT_FALSE(r);
            continue;
        }
        EXPECT_EQ(Messages(r),
                  (std::vector<std::string>{"Erreur conversion sérialisation GROUPES", c.Erreur}));
    }
}

TEST(ZezXiConversions, ChercherIdentProche) {
    TypeOffsetsDArticle o;
    int32_t pos = 3;
    EXPECT_FALSE(o.ChercherIdentProche(5, pos));
    for (uint32_t ident : {10u, 20u, 30u, 40u})
        o.Offsets.push_back({ident, ident * 100});
    struct {
        uint32_t Ident;
        int32_t Depart;
        bool Trouve;
        int32_t Position;
    } cas[] = {{40, 99, true, 3}, {10, 99, true, 0}, {30, -5, true, 2}, {25, 3, false, 2},
               {25, 0, false, 2}, {5, 2, false, 0},  {50, 1, false, 3}};
    for (const auto& c : cas) {
        int32_t p = c.Depart;
        EXPECT_EQ(o.ChercherIdentProche(c.Ident, p), c.Trouve) << c.Ident << " depuis " << c.Depart;
        EXPECT_EQ(p, c.Position) << c.Ident << " depuis " << c.Depart;
    }
}

namespace {
struct TSousInterdit {
    TypeChaineChiffreeSensible Valeur;
};
QV_CHAMPS(TSousInterdit, QV_CHAMP(Valeur));
struct TStockeInterdit {
    uint32_t Ident = 0;
    TSousInterdit Sous;
};
QV_CHAMPS(TStockeInterdit, QV_CHAMP(Ident), QV_CHAMP(Sous));
struct TStockeDirect {
    TypeChaineChiffree Valeur;
};
QV_CHAMPS(TStockeDirect, QV_CHAMP(Valeur));
} // namespace

TEST(ZezXiConversions, TypesChiffresInterditsDansUnEnregistrementStocke) {
    const std::vector<const TDescriptionType*> interdits = {DescriptionType<TypeChaineChiffree>(),
                                                            DescriptionType<TypeChaineChiffreeSensible>()};
    for (auto creer : {+[](std::span<const TDescriptionType* const> i) {
                           return CreerGestionnaireEnregistrementsAuto<TStockeInterdit>(i);
                       },
                       +[](std::span<const TDescriptionType* const> i) {
                           return CreerGestionnaireEnregistrementsAuto<TStockeDirect>(i);
                       }}) {
        try {
            creer(interdits);
            ADD_FAILURE() << "type interdit accepté";
        } catch (const Exception& e) {
            EXPECT_STREQ(e.what(), STypeInterditStructure);
        }
    }
    EXPECT_NO_THROW(CreerGestionnaireEnregistrementsAuto<TZezMembre>(interdits));
}

TEST(ZezXiConversions, ActionPostLecture) {
    class TAction : public TActionPostLectureArticle {
    public:
        using TActionPostLectureArticle::TActionPostLectureArticle;
        std::vector<uint32_t> Numeros;

    protected:
        TRef<IResultat> Executer(uint32_t ANumero) override {
            if (ANumero == 13)
                throw Exception("malchance");
            Numeros.push_back(ANumero);
            return {};
        }
    };
    TAction a(nullptr);
    EXPECT_FALSE(a.DoExecuter(1));
    a.Activer();
    EXPECT_FALSE(a.DoExecuter(2));
    EXPECT_EQ(Messages(a.DoExecuter(13)),
              std::vector<std::string>{"Exception TActionPostLectureArticle.DoExecutermalchance"});
    a.Init();
    EXPECT_FALSE(a.DoExecuter(3));
    EXPECT_EQ(a.Numeros, std::vector<uint32_t>{2});
}

TEST(ZezXiConversions, EnvoiPartielAppelleSesCrochetsAuChangement) {
    class TDonnee : public TZezXiGroupes {
    public:
        using TZezXiGroupes::TZezXiGroupes;
        std::vector<std::string> Appels;
        void DebuterEnvoiPartiel() override { Appels.push_back("debut"); }
        void TerminerEnvoiPartiel() override { Appels.push_back("fin"); }
    };
    TParametresZezXi p;
    p.Nom = "X";
    TRef<TDonnee> d = CreerZezDonnee<TDonnee>(p);
    d->SetEnvoiPartielActif(false);
    d->SetEnvoiPartielActif(true);
    d->SetEnvoiPartielActif(true);
    d->SetEnvoiPartielActif(false);
    EXPECT_EQ(d->Appels, (std::vector<std::string>{"debut", "fin"}));
}

namespace essai_commandes {
// A group with a field that the stored form does not carry.
struct TGroupeTaille {
    uint32_t Ident = 0;
    std::string Nom;
    int32_t Taille = 0;
};
QV_CHAMPS(TGroupeTaille, QV_CHAMP(Ident), QV_CHAMP(Nom), QV_CHAMP(Taille));
} // namespace essai_commandes

namespace {

using essai_commandes::TGroupeTaille;

class TXiGroupesTaille : public TXiClientServeur_ {
    QV_CLASSE_XI(TXiGroupesTaille, TXiClientServeur_)
public:
    TXiGroupesTaille() : TXiClientServeur_(DescripteurArticle<TGroupeTaille>()) {}
};

// Stores Ident and Nom only; when told to, applies a creation command of its own from inside the
// announcement of a modification.
class TZezXiGroupesTaille : public TZezXiJournalise {
public:
    using TZezXiJournalise::TZezXiJournalise;
    bool Imbriquer = false;

    TRef<IGestionnaireEnregistrements> CreerGestionnaireEnregistrements(const TypeInfosArticle&) override {
        return CreerGestionnaireEnregistrementsAuto<TZezGroupe>(TypesChiffres());
    }
    TRef<IResultat> ConvertirStockageVersMemoire(void* AStocke, void* AMemoire, uint8_t) override {
        auto& s = *static_cast<TZezGroupe*>(AStocke);
        auto& m = *static_cast<TGroupeTaille*>(AMemoire);
        m.Ident = s.Ident;
        m.Nom = std::move(s.Nom);
        return {};
    }
    TRef<IResultat> ConvertirMemoireVersStockage(const void* AMemoire, void* AStocke, uint8_t, uint32_t) override {
        auto& m = *static_cast<const TGroupeTaille*>(AMemoire);
        *static_cast<TZezGroupe*>(AStocke) = {m.Ident, m.Nom};
        return {};
    }

protected:
    void AvantModification(uint32_t, const void*) override {
        if (!std::exchange(Imbriquer, false))
            return;
        TZezGroupe autre{600, "imbriqué"};
        EXPECT_FALSE(AppliquerCommandeArticle(&autre, CGenreCreation, 600));
    }
};

// A table of TGroupeTaille with its stored table of class Z, detached at the end.
template <class Z> struct TTableTaille {
    TRef<TXiGroupesTaille> Xi = Creer<TXiGroupesTaille>();
    TRef<Z> Zez;
    TTableTaille() {
        TParametresZezXi p;
        p.Nom = "GROUPES";
        p.Xi = Xi.Get();
        Zez = CreerZezDonnee<Z>(p);
    }
    ~TTableTaille() { Zez->Detacher(); }
    TGroupeTaille Groupe(uint32_t AIdent) {
        TGroupeTaille g;
        EXPECT_TRUE(Xi->LireArticle(Xi->ChercherNumeroParIdent(AIdent), &g)) << AIdent;
        return g;
    }
};

} // namespace

// A modification starts from the article, a creation from the empty record, whatever the commands
// before them left; a command applied while another one runs does not share its record.
TEST(ZezXiCommandes, ChaqueCommandePartDeSonPropreEnregistrement) {
    TTableTaille<TZezXiGroupesTaille> t;
    TXiGroupesTaille* xi = t.Xi.Get();
    TZezXiGroupesTaille* zez = t.Zez.Get();
    const auto groupe = [&t](uint32_t AIdent) { return t.Groupe(AIdent); };
    TZezGroupe s{500, "a"};
    ASSERT_FALSE(zez->AppliquerCommandeArticle(&s, CGenreCreation, 500));
    TGroupeTaille g = groupe(500);
    g.Taille = 9;
    ASSERT_TRUE(xi->ModifierArticle(xi->ChercherNumeroParIdent(500), &g));

    zez->Imbriquer = true;
    s = {500, "a2 - un nom assez long pour le tas"};
    ASSERT_FALSE(zez->AppliquerCommandeArticle(&s, CGenreModification, 500));
    EXPECT_EQ(groupe(500).Nom, "a2 - un nom assez long pour le tas");
    EXPECT_EQ(groupe(500).Taille, 9);
    EXPECT_EQ(groupe(600).Nom, "imbriqué");
    EXPECT_EQ(groupe(600).Taille, 0);

    s = {700, "c"};
    ASSERT_FALSE(zez->AppliquerCommandeArticle(&s, CGenreCreation, 700));
    EXPECT_EQ(groupe(700).Nom, "c");
    EXPECT_EQ(groupe(700).Taille, 0) << "nothing left of the article modified before";
}

namespace {

// Copies of the current article only the field its conversion does not set.
class TZezXiGroupesTailleGardee : public TZezXiGroupesTaille {
public:
    using TZezXiGroupesTaille::TZezXiGroupesTaille;
    int32_t Gardes = 0;
    void GarderChampsNonConvertis(const void* AActuel, void* ARecord) override {
        ++Gardes;
        static_cast<TGroupeTaille*>(ARecord)->Taille = static_cast<const TGroupeTaille*>(AActuel)->Taille;
    }
};

} // namespace

// A layout that keeps only what its conversion leaves: each modified article keeps its own value of
// that field, never the one the command before left in the record; a creation keeps nothing.
TEST(ZezXiCommandes, ModificationGardeLesChampsNonConvertisDeSonArticle) {
    TTableTaille<TZezXiGroupesTailleGardee> t;
    TXiGroupesTaille* xi = t.Xi.Get();
    TZezXiGroupesTailleGardee* zez = t.Zez.Get();
    const auto groupe = [&t](uint32_t AIdent) { return t.Groupe(AIdent); };
    for (const auto& [ident, taille] : {std::pair<uint32_t, int32_t>{500, 9}, {501, 4}}) {
        TZezGroupe s{ident, "créé"};
        ASSERT_FALSE(zez->AppliquerCommandeArticle(&s, CGenreCreation, ident));
        TGroupeTaille g = groupe(ident);
        g.Taille = taille;
        ASSERT_TRUE(xi->ModifierArticle(xi->ChercherNumeroParIdent(ident), &g));
    }
    EXPECT_EQ(zez->Gardes, 0) << "a creation keeps nothing";
    for (const auto& [ident, nom, taille] :
         {std::tuple<uint32_t, const char*, int32_t>{500, "a - un nom assez long pour le tas", 9},
          {501, "b", 4},
          {500, "a2", 9}}) {
        TZezGroupe s{ident, nom};
        ASSERT_FALSE(zez->AppliquerCommandeArticle(&s, CGenreModification, ident));
        EXPECT_EQ(groupe(ident).Nom, nom);
        EXPECT_EQ(groupe(ident).Taille, taille) << nom;
    }
    EXPECT_EQ(zez->Gardes, 3);
}
