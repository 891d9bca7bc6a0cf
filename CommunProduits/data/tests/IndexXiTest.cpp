#include "CommunProduits/data/IndexXi.h"

#include "CommunProduits/base/OptionsDynamiques.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

using namespace qv;

namespace essai_index {

struct TDoc {
    std::string Nom;
    int32_t Groupe = 0;
    int32_t Code = 0;
    bool Archive = false;
};
QV_CHAMPS(TDoc, QV_CHAMP(Nom), QV_CHAMP(Groupe), QV_CHAMP(Code), QV_CHAMP(Archive));

// Small enough to be handed to typed procedures by value.
struct TPetit {
    int32_t V = 0;
};
QV_CHAMPS(TPetit, QV_CHAMP(V));

} // namespace essai_index

using essai_index::TDoc;
using essai_index::TPetit;

namespace {

class TGardeVerification {
public:
    explicit TGardeVerification(bool AValeur) : FAncienne(OptionsLibrairies.xi.verifindexes) {
        OptionsLibrairies.xi.verifindexes = AValeur;
    }
    ~TGardeVerification() { OptionsLibrairies.xi.verifindexes = FAncienne; }

private:
    bool FAncienne;
};

TRef<TCustomXi> NouvelleTable() {
    return Creer<TCustomXi>(DescripteurArticle<TDoc>());
}

uint32_t Ajouter(TCustomXi& AXi, const std::string& ANom, int32_t AGroupe = 0, bool AArchive = false,
                 int32_t ACode = 0) {
    TDoc d{ANom, AGroupe, ACode, AArchive};
    return AXi.AjouterArticle(&d);
}

TDoc Lire(const TCustomXi& AXi, uint32_t ANumero) {
    TDoc d;
    AXi.LireArticle(ANumero, &d);
    return d;
}

bool Modifier(TCustomXi& AXi, uint32_t ANumero, const std::string& ANom, int32_t AGroupe = 0,
              bool AArchive = false, int32_t ACode = 0) {
    TDoc d{ANom, AGroupe, ACode, AArchive};
    return AXi.ModifierArticle(ANumero, &d);
}

TDoc* Enregistrement(TCustomXi& AXi, uint32_t ANumero) {
    return static_cast<TDoc*>(TCustomXi::GetPtrContenuArticle(&AXi, ANumero));
}

TIndexComparaison_* IndexSur(TCustomXi& AXi, std::vector<std::string> AChamps, bool AUnique) {
    return TIndexComparaison_::Create(&AXi, AXi.CreerComparateurChamps(AChamps), ModeIndexDeclare(AUnique));
}

// Groupe 1: unique; every other group: non-unique.
TypeModeIndexation ModeParGroupe(const void* AContenu) {
    return static_cast<const TDoc*>(AContenu)->Groupe == 1 ? modeUnique : modeNonUnique;
}

// Groupe % 3: 0 not indexed, 1 unique, 2 non-unique.
TypeModeIndexation ModeTroisVoies(const void* AContenu) {
    switch (static_cast<const TDoc*>(AContenu)->Groupe % 3) {
    case 0:
        return modeNonIndexe;
    case 1:
        return modeUnique;
    default:
        return modeNonUnique;
    }
}

std::vector<std::string> Noms(const TCustomXi& AXi, const std::vector<uint32_t>& ANumeros) {
    std::vector<std::string> r;
    for (uint32_t n : ANumeros)
        r.push_back(Lire(AXi, n).Nom);
    return r;
}

// The order an index must show, worked out from the table's records alone: the covered articles by
// key, then mode, then number.
std::vector<uint32_t> OrdreAttendu(TCustomXi& AXi, TIndexComparaison_& AIndex) {
    std::vector<uint32_t> r;
    for (uint32_t n : AXi.GetNumerosArticles())
        if (AIndex.ModeDe(Enregistrement(AXi, n)) != modeNonIndexe)
            r.push_back(n);
    std::sort(r.begin(), r.end(), [&](uint32_t a, uint32_t b) {
        const TDoc* da = Enregistrement(AXi, a);
        const TDoc* db = Enregistrement(AXi, b);
        const int32_t c = AIndex.ComparerCle(da, db, 0);
        if (c != 0)
            return c < 0;
        return std::make_tuple(AIndex.ModeDe(da), a) < std::make_tuple(AIndex.ModeDe(db), b);
    });
    return r;
}

// The index against the records, and its ranks both ways.
void VerifierIndex(TCustomXi& AXi, TIndexComparaison_& AIndex) {
    const std::vector<uint32_t> attendu = OrdreAttendu(AXi, AIndex);
    ASSERT_EQ(AIndex.GetNumeros(), attendu);
    ASSERT_EQ(AIndex.NombreEntrees(), static_cast<int32_t>(attendu.size()));
    for (size_t i = 0; i < attendu.size(); ++i) {
        ASSERT_EQ(AIndex.NumeroDeRang(static_cast<int32_t>(i + 1)), attendu[i]);
        ASSERT_EQ(AIndex.RangDeNumero(attendu[i]), static_cast<int32_t>(i + 1));
    }
    EXPECT_EQ(AIndex.NumeroDeRang(0), 0u);
    EXPECT_EQ(AIndex.NumeroDeRang(static_cast<int32_t>(attendu.size() + 1)), 0u);
    EXPECT_NO_THROW(AIndex.VerifierTri());
}

std::vector<uint32_t> Parcourir(TIterateurIndexXi& AIterateur) {
    std::vector<uint32_t> r;
    while (AIterateur.MoveNext())
        r.push_back(AIterateur.Courant());
    return r;
}

} // namespace

// ---- Unique keys ----

TEST(IndexXi, UnIndexUniqueRefuseUnDoublonEtSeNommeDansLeRefus) {
    TRef<TCustomXi> xi = NouvelleTable();
    TIndexComparaison_* parNom = IndexSur(*xi, {"Nom"}, true);
    EXPECT_EQ(parNom->ToString(), "TIndexComparaison_ [Nom]");
    const uint32_t salle = Ajouter(*xi, "Salle");
    Ajouter(*xi, "rapport.pdf");

    EXPECT_EQ(Ajouter(*xi, "Salle"), 0u);
    EXPECT_EQ(xi->DerniereErreur(), cResultatAjoutRefuse);
    EXPECT_EQ(xi->HookEnErreur(), parNom);
    EXPECT_EQ(xi->NombreArticles(), 2u);

    // A modification onto another article's key is refused too; onto its own key it is not.
    const uint32_t autre = Ajouter(*xi, "Autre");
    EXPECT_FALSE(Modifier(*xi, autre, "Salle"));
    EXPECT_EQ(xi->DerniereErreur(), cResultatModificationRefusee);
    EXPECT_EQ(xi->HookEnErreur(), parNom);
    EXPECT_TRUE(Modifier(*xi, salle, "Salle", 7));
    VerifierIndex(*xi, *parNom);
}

TEST(IndexXi, CorrigerArticleAjouteLeSuffixeDoublonPuisLAjoutReussit) {
    struct TCas {
        const char* Texte;
        const char* Corrige;
    };
    const TCas cas[] = {{"Salle", "Salle_dupl"}, {"rapport.pdf", "rapport_dupl.pdf"}};
    for (const TCas& c : cas) {
        SCOPED_TRACE(c.Texte);
        TRef<TCustomXi> xi = NouvelleTable();
        IndexSur(*xi, {"Nom"}, true);
        Ajouter(*xi, c.Texte);
        TDoc doc{c.Texte, 3, 0, false};
        ASSERT_EQ(xi->AjouterArticle(&doc), 0u);
        ASSERT_TRUE(xi->HookEnErreur()->CorrigerArticle(&doc));
        EXPECT_EQ(doc.Nom, c.Corrige);
        const uint32_t n = xi->AjouterArticle(&doc);
        ASSERT_NE(n, 0u);
        EXPECT_EQ(Lire(*xi, n).Nom, c.Corrige);
    }
}

TEST(IndexXi, CorrigerArticleAbandonneApresCinqEssaisOuSansChampTexte) {
    TRef<TCustomXi> xi = NouvelleTable();
    TIndexComparaison_* parNom = IndexSur(*xi, {"Nom"}, true);
    std::string nom = "X";
    for (int i = 0; i <= 5; ++i, nom += "_dupl")
        ASSERT_NE(Ajouter(*xi, nom), 0u);
    TDoc doc{"X", 0, 0, false};
    EXPECT_FALSE(parNom->CorrigerArticle(&doc));
    EXPECT_EQ(doc.Nom, "X_dupl_dupl_dupl_dupl_dupl"); // the suffixes stay

    TIndexComparaison_* parGroupe = IndexSur(*xi, {"Groupe"}, false);
    TDoc autre{"Y", 1, 0, false};
    EXPECT_FALSE(parGroupe->CorrigerArticle(&autre));
    EXPECT_EQ(autre.Nom, "Y");
}

// ---- Modes ----

TEST(IndexXi, UnIndexSurPointArchiveNeCouvreQueLesArticlesNonArchives) {
    TRef<TCustomXi> xi = NouvelleTable();
    TModeIndexAdapte mode = CreerModeIndex(xi.Get(), "!Archive", false);
    ASSERT_TRUE(mode.ObjetMode);
    TIndexComparaison_* actifs = TIndexComparaison_::Create(
        xi.Get(), xi->CreerComparateurChamps({"Nom"}), std::move(mode.ProcMode), std::move(mode.ObjetMode));
    TModeIndexAdapte modeArchives = CreerModeIndex(xi.Get(), "Archive", true);
    TIndexComparaison_* archives =
        TIndexComparaison_::Create(xi.Get(), xi->CreerComparateurChamps({"Nom"}),
                                   std::move(modeArchives.ProcMode), std::move(modeArchives.ObjetMode));
    EXPECT_FALSE(actifs->EstUniforme());

    const uint32_t b = Ajouter(*xi, "B");
    const uint32_t a = Ajouter(*xi, "A");
    const uint32_t c = Ajouter(*xi, "C", 0, true);
    EXPECT_EQ(actifs->GetNumeros(), (std::vector<uint32_t>{a, b}));
    EXPECT_EQ(archives->GetNumeros(), (std::vector<uint32_t>{c}));
    EXPECT_EQ(actifs->RangDeNumero(c), 0);

    // Archiving A takes it out of one index and into the other.
    ASSERT_TRUE(Modifier(*xi, a, "A", 0, true));
    EXPECT_EQ(actifs->GetNumeros(), (std::vector<uint32_t>{b}));
    EXPECT_EQ(archives->GetNumeros(), (std::vector<uint32_t>{a, c}));
    // The archived ones are unique among themselves only.
    EXPECT_EQ(Ajouter(*xi, "C", 0, true), 0u);
    EXPECT_EQ(xi->HookEnErreur(), archives);
    EXPECT_NE(Ajouter(*xi, "C"), 0u);
    VerifierIndex(*xi, *actifs);
    VerifierIndex(*xi, *archives);
}

TEST(IndexXi, CreerModeIndexRefuseUnChampInconnuOuNonBooleen) {
    TRef<TCustomXi> xi = NouvelleTable();
    EXPECT_THROW(CreerModeIndex(xi.Get(), "Inconnu", true), EExceptionErreurCreationIndex);
    EXPECT_THROW(CreerModeIndex(xi.Get(), "!Groupe", true), EExceptionErreurCreationIndex);
    TModeIndexAdapte sansChamp = CreerModeIndex(xi.Get(), "", false);
    EXPECT_TRUE(TAuxDeclIndex::EstDeclIndexNonUnique(sansChamp.ProcMode));
    EXPECT_FALSE(sansChamp.ObjetMode);
}

TEST(IndexXi, ClesEgalesNonUniquesParNumeroApresLArticleUnique) {
    TRef<TCustomXi> xi = NouvelleTable();
    TIndexComparaison_* index =
        TIndexComparaison_::Create(xi.Get(), xi->CreerComparateurChamps({"Nom"}), &ModeParGroupe);
    const uint32_t z = Ajouter(*xi, "Z", 2);
    const uint32_t b1 = Ajouter(*xi, "B", 2);
    const uint32_t b2 = Ajouter(*xi, "B", 0);
    const uint32_t a = Ajouter(*xi, "A", 2);
    const uint32_t bUnique = Ajouter(*xi, "B", 1);
    EXPECT_EQ(index->GetNumeros(), (std::vector<uint32_t>{a, bUnique, b1, b2, z}));
    // Only the unique entries exclude one another.
    EXPECT_EQ(Ajouter(*xi, "B", 1), 0u);
    EXPECT_NE(Ajouter(*xi, "B", 3), 0u);
    VerifierIndex(*xi, *index);
}

// ---- Searches ----

TEST(IndexXi, RecherchesParNiveauSurUneCleADeuxChamps) {
    TRef<TCustomXi> xi = NouvelleTable();
    TIndexComparaison_* index = IndexSur(*xi, {"Nom", "Groupe"}, false);
    const uint32_t b5 = Ajouter(*xi, "B", 5);
    const uint32_t a9 = Ajouter(*xi, "A", 9);
    const uint32_t a2 = Ajouter(*xi, "A", 2);
    Ajouter(*xi, "C", 1);
    const uint32_t a2bis = Ajouter(*xi, "A", 2);

    struct TCas {
        const char* Nom;
        int32_t Groupe;
        int32_t Niveau;
        std::vector<uint32_t> Attendus;
    };
    const TCas cas[] = {
        {"A", 0, 1, {a2, a2bis, a9}}, {"A", 0, 0, {}},  {"A", 2, 0, {a2, a2bis}}, {"A", 9, 2, {a9}},
        {"B", 77, 1, {b5}},           {"AA", 0, 1, {}}, {"0", 0, 1, {}},          {"D", 0, 1, {}},
    };
    for (const TCas& c : cas) {
        SCOPED_TRACE(std::string(c.Nom) + "/" + std::to_string(c.Groupe) + "/" + std::to_string(c.Niveau));
        const TDoc cle{c.Nom, c.Groupe, 0, false};
        EXPECT_EQ(index->ChercherNumero(&cle, c.Niveau), c.Attendus.empty() ? 0u : c.Attendus.front());
        EXPECT_EQ(index->ChercherNumeros(&cle, c.Niveau), c.Attendus);
        EXPECT_EQ(index->NombreArticlesCle(&cle, c.Niveau), static_cast<int32_t>(c.Attendus.size()));
        const std::vector<TArticleXi_*> articles = index->ChercherArticles(&cle, c.Niveau);
        ASSERT_EQ(articles.size(), c.Attendus.size());
        for (size_t i = 0; i < articles.size(); ++i)
            EXPECT_EQ(articles[i]->Numero, c.Attendus[i]);
    }
}

TEST(IndexXi, RechercheDansUnArbreAPlusieursNiveaux) {
    TRef<TCustomXi> xi = NouvelleTable();
    TIndexComparaison_* index = IndexSur(*xi, {"Groupe", "Nom"}, false);
    std::map<int32_t, std::vector<uint32_t>> parGroupe;
    for (int i = 0; i < 3000; ++i) {
        const int32_t g = (i * 7919) % 101;
        parGroupe[g].push_back(Ajouter(*xi, "n" + std::to_string(i % 13), g));
    }
    for (auto& [g, numeros] : parGroupe) {
        const TDoc cle{"", g, 0, false};
        std::vector<uint32_t> trouves = index->ChercherNumeros(&cle, 1);
        std::sort(trouves.begin(), trouves.end());
        ASSERT_EQ(trouves, numeros) << g;
        ASSERT_EQ(index->ChercherNumero(&cle, 1), index->ChercherNumeros(&cle, 1).front());
    }
    const TDoc absent{"", 500, 0, false};
    EXPECT_EQ(index->ChercherNumero(&absent, 1), 0u);
    VerifierIndex(*xi, *index);
}

TEST(IndexXi, TrierNumerosGardeLesArticlesCouvertsDansLOrdreDeLIndex) {
    TRef<TCustomXi> xi = NouvelleTable();
    TIndexComparaison_* index =
        TIndexComparaison_::Create(xi.Get(), xi->CreerComparateurChamps({"Nom"}), &ModeTroisVoies);
    const uint32_t c = Ajouter(*xi, "C", 2);
    const uint32_t a = Ajouter(*xi, "A", 2);
    const uint32_t cache = Ajouter(*xi, "B", 3); // not indexed
    const uint32_t b = Ajouter(*xi, "B", 1);
    const std::vector<uint32_t> entree{c, 999, a, cache, b, c, 0};
    EXPECT_EQ(index->TrierNumeros(entree), (std::vector<uint32_t>{a, b, c, c}));
    EXPECT_EQ(index->TrierNumeros(entree, true), (std::vector<uint32_t>{a, b, c}));
    EXPECT_TRUE(index->TrierNumeros(std::vector<uint32_t>{cache, 999}).empty());
}

// ---- Modifications ----

TEST(IndexXi, UneModificationSansChangementDeCleNiDeModeNeTouchePasLArbre) {
    TRef<TCustomXi> xi = NouvelleTable();
    TIndexComparaison_* parNom = IndexSur(*xi, {"Nom"}, true);
    TIndexComparaison_* troisVoies =
        TIndexComparaison_::Create(xi.Get(), xi->CreerComparateurChamps({"Nom"}), &ModeTroisVoies);
    const uint32_t a = Ajouter(*xi, "A", 1);
    Ajouter(*xi, "B", 3);
    const uint32_t c = Ajouter(*xi, "C", 3);
    parNom->GetNumeros();
    troisVoies->GetNumeros();
    const int64_t avantNom = parNom->CompteurModifications();
    const int64_t avantTroisVoies = troisVoies->CompteurModifications();

    ASSERT_TRUE(Modifier(*xi, a, "A", 4, true, 12)); // same key, mode still unique
    ASSERT_TRUE(Modifier(*xi, c, "C", 6));           // same key; not indexed before or after
    EXPECT_EQ(parNom->CompteurModifications(), avantNom);
    EXPECT_EQ(troisVoies->CompteurModifications(), avantTroisVoies);

    ASSERT_TRUE(Modifier(*xi, c, "Z", 6)); // the key moves, still not indexed in troisVoies
    EXPECT_GT(parNom->CompteurModifications(), avantNom);
    EXPECT_EQ(troisVoies->CompteurModifications(), avantTroisVoies);
    VerifierIndex(*xi, *parNom);
    VerifierIndex(*xi, *troisVoies);
}

// Every change of mode (not indexed, unique, non-unique) with and without a key change, from an
// entry placed in the tree and from one still pending.
TEST(IndexXi, ModificationsDeCleEtDeModeSousTousLesPlans) {
    TGardeVerification verification(true);
    const int32_t groupes[] = {3, 1, 2}; // not indexed, unique, non-unique
    const char* noms[] = {"M", "Mz", "A"};
    for (int32_t de : groupes)
        for (int32_t vers : groupes)
            for (const char* nouveauNom : noms)
                for (bool placeAvant : {false, true}) {
                    SCOPED_TRACE(std::to_string(de) + ">" + std::to_string(vers) + " " + nouveauNom +
                                 (placeAvant ? " placé" : " en attente"));
                    TRef<TCustomXi> xi = NouvelleTable();
                    TIndexComparaison_* index = TIndexComparaison_::Create(
                        xi.Get(), xi->CreerComparateurChamps({"Nom"}), &ModeTroisVoies);
                    // Enough entries around M for several leaves, of every mode.
                    for (int i = 0; i < 60; ++i) {
                        Ajouter(*xi, "L" + std::to_string(100 + i), 2 + (i % 2));
                        Ajouter(*xi, "N" + std::to_string(100 + i), 2 + (i % 2));
                    }
                    for (const char* n : {"B", "M", "N", "Mz", "Z"}) {
                        Ajouter(*xi, n, 2);
                        Ajouter(*xi, n, 3);
                    }
                    Ajouter(*xi, "K", 1);
                    Ajouter(*xi, "Y", 1);
                    if (placeAvant)
                        index->GetNumeros();
                    const uint32_t cible = Ajouter(*xi, "M", de);
                    ASSERT_NE(cible, 0u);
                    if (placeAvant)
                        index->GetNumeros();
                    ASSERT_TRUE(Modifier(*xi, cible, nouveauNom, vers));
                    VerifierIndex(*xi, *index);
                    // And back, from wherever the first change left it.
                    ASSERT_TRUE(Modifier(*xi, cible, "M", de));
                    VerifierIndex(*xi, *index);
                }
}

TEST(IndexXi, UneModificationVersUneCleUniquePriseEstRefuseeSansRienChanger) {
    TRef<TCustomXi> xi = NouvelleTable();
    TIndexComparaison_* index =
        TIndexComparaison_::Create(xi.Get(), xi->CreerComparateurChamps({"Nom"}), &ModeTroisVoies);
    Ajouter(*xi, "K", 1);
    const uint32_t attente = Ajouter(*xi, "L", 2); // pending
    ASSERT_FALSE(Modifier(*xi, attente, "K", 1));
    EXPECT_EQ(xi->HookEnErreur(), index);
    EXPECT_EQ(Lire(*xi, attente).Nom, "L");
    VerifierIndex(*xi, *index);
}

// ---- Lazy placing ----

TEST(IndexXi, LesEntreesNonUniquesAttendentPuisSontPlaceesEnBloc) {
    TRef<TCustomXi> xi = NouvelleTable();
    TIndexComparaison_* index = IndexSur(*xi, {"Groupe", "Nom"}, false);
    std::mt19937 alea(12345);
    for (int i = 0; i < 500; ++i)
        Ajouter(*xi, "n" + std::to_string(alea() % 1000), static_cast<int32_t>(alea() % 50));
    const int64_t avant = index->CompteurModifications();
    for (int i = 0; i < 700; ++i)
        Ajouter(*xi, "m" + std::to_string(alea() % 1000), static_cast<int32_t>(alea() % 50));
    // Nothing reached the tree yet.
    EXPECT_EQ(index->CompteurModifications(), avant);
    VerifierIndex(*xi, *index);

    // A batch entirely after the present keys goes to the end.
    for (int i = 0; i < 300; ++i)
        Ajouter(*xi, "z" + std::to_string(i), 100 + i % 7);
    VerifierIndex(*xi, *index);
    // A batch from an empty tree.
    xi->Vider();
    for (int i = 0; i < 300; ++i)
        Ajouter(*xi, "v" + std::to_string(alea() % 100), static_cast<int32_t>(alea() % 5));
    VerifierIndex(*xi, *index);
}

TEST(IndexXi, UneSuppressionRetireLEntreeEnAttenteOuPlacee) {
    TRef<TCustomXi> xi = NouvelleTable();
    TIndexComparaison_* index = IndexSur(*xi, {"Nom"}, false);
    std::vector<uint32_t> numeros;
    for (int i = 0; i < 200; ++i)
        numeros.push_back(Ajouter(*xi, "n" + std::to_string(i % 37)));
    index->GetNumeros();
    for (int i = 0; i < 50; ++i)
        numeros.push_back(Ajouter(*xi, "p" + std::to_string(i % 11)));
    // Placed and pending ones in one call, and a few more alone.
    const std::vector<uint32_t> lot{numeros[3], numeros[210], numeros[100], numeros[249]};
    ASSERT_TRUE(xi->SupprimerArticles(lot));
    ASSERT_TRUE(xi->SupprimerArticle(numeros[0]));
    ASSERT_TRUE(xi->SupprimerArticle(numeros[220]));
    VerifierIndex(*xi, *index);
    EXPECT_EQ(index->RangDeNumero(numeros[3]), 0);
}

// ---- Ranks ----

TEST(IndexXi, LeCacheDeRangRepondAuxRangsConsecutifsSansComparer) {
    TRef<TCustomXi> xi = NouvelleTable();
    int64_t comparaisons = 0;
    TIndexComparaison_* index = TIndexComparaison_::CreateAvecComparateur(
        xi.Get(), {},
        [&](const void* A, const void* B, int32_t) {
            ++comparaisons;
            return static_cast<const TDoc*>(A)->Nom.compare(static_cast<const TDoc*>(B)->Nom);
        },
        nullptr, ModeIndexDeclare(true));
    EXPECT_EQ(index->ToString(), "TIndexComparaison_");
    for (int i = 0; i < 400; ++i)
        Ajouter(*xi, "n" + std::to_string((i * 37) % 400));
    const std::vector<uint32_t> ordre = index->GetNumeros();
    ASSERT_EQ(index->RangDeNumero(ordre[0]), 1);
    comparaisons = 0;
    for (size_t i = 0; i < ordre.size(); ++i)
        ASSERT_EQ(index->RangDeNumero(ordre[i]), static_cast<int32_t>(i + 1));
    EXPECT_EQ(comparaisons, 0);

    // A change in the tree invalidates the cache: ranks are searched again, and right.
    ASSERT_TRUE(Modifier(*xi, ordre[10], "zzz"));
    comparaisons = 0;
    EXPECT_EQ(index->RangDeNumero(ordre[11]), 11);
    EXPECT_GT(comparaisons, 0);
    EXPECT_EQ(index->RangDeNumero(ordre[10]), 400);
    EXPECT_EQ(index->RangDeNumero(0), 0);
    EXPECT_EQ(index->RangDeNumero(99999), 0);
    VerifierIndex(*xi, *index);
}

// ---- Cursors ----

TEST(IndexXi, UnCurseurSuitLesChangementsEntreDeuxPas) {
    struct TCas {
        const char* Nom;
        // Applied after the cursor returned A then B (articles A, B, C, D in that order).
        std::function<void(TCustomXi&, uint32_t AB)> Changement;
        std::vector<std::string> Suite; // what the cursor returns afterwards
    };
    const TCas cas[] = {
        {"rien", [](TCustomXi&, uint32_t) {}, {"C", "D"}},
        {"B recule", [](TCustomXi& x, uint32_t b) { Modifier(x, b, "0"); }, {}},
        {"B avance", [](TCustomXi& x, uint32_t b) { Modifier(x, b, "Cz"); }, {"D"}},
        {"ajout avant", [](TCustomXi& x, uint32_t) { Ajouter(x, "0"); }, {"C", "D"}},
        {"ajout après", [](TCustomXi& x, uint32_t) { Ajouter(x, "Bb"); }, {"Bb", "C", "D"}},
        {"B supprimé", [](TCustomXi& x, uint32_t b) { x.SupprimerArticle(b); }, {}},
        {"C supprimé", [](TCustomXi& x, uint32_t b) { x.SupprimerArticle(b + 1); }, {"D"}},
    };
    for (const TCas& c : cas) {
        SCOPED_TRACE(c.Nom);
        TRef<TCustomXi> xi = NouvelleTable();
        TIndexComparaison_* index = IndexSur(*xi, {"Nom"}, true);
        Ajouter(*xi, "A");
        const uint32_t b = Ajouter(*xi, "B");
        Ajouter(*xi, "C");
        Ajouter(*xi, "D");
        TIterateurIndexXi it(index);
        ASSERT_TRUE(it.MoveNext());
        ASSERT_TRUE(it.MoveNext());
        ASSERT_EQ(it.Courant(), b);
        c.Changement(*xi, b);
        EXPECT_EQ(Noms(*xi, Parcourir(it)), c.Suite);
        EXPECT_FALSE(it.MoveNext()); // ended for good
    }
}

TEST(IndexXi, CurseurSurCleEtLectureDesArticles) {
    TRef<TCustomXi> xi = NouvelleTable();
    TIndexComparaison_* index = IndexSur(*xi, {"Groupe", "Nom"}, false);
    Ajouter(*xi, "x", 3);
    const uint32_t b5 = Ajouter(*xi, "b", 5);
    const uint32_t a5 = Ajouter(*xi, "a", 5);
    const uint32_t c8 = Ajouter(*xi, "c", 8);

    const TDoc cinq{"", 5, 0, false};
    TIterateurIndexXi it;
    EXPECT_TRUE(it.InitialiserSurCle(index, &cinq, 1));
    TDoc lu;
    ASSERT_TRUE(it.Suivant(&lu));
    EXPECT_EQ(it.Courant(), a5);
    EXPECT_EQ(lu.Nom, "a");
    EXPECT_TRUE(it.CourantEgalCle(&cinq, 1));
    ASSERT_TRUE(it.MoveNext());
    EXPECT_EQ(it.Courant(), b5);
    ASSERT_TRUE(it.MoveNext());
    EXPECT_EQ(it.Courant(), c8);
    EXPECT_FALSE(it.CourantEgalCle(&cinq, 1));
    EXPECT_FALSE(it.MoveNext());
    EXPECT_EQ(it.Courant(), 0u);

    // No equal key: placed on the first key after it.
    const TDoc six{"", 6, 0, false};
    EXPECT_FALSE(it.InitialiserSurCle(index, &six, 1));
    EXPECT_EQ(Parcourir(it), (std::vector<uint32_t>{c8}));
    const TDoc neuf{"", 9, 0, false};
    EXPECT_FALSE(it.InitialiserSurCle(index, &neuf, 1));
    EXPECT_FALSE(it.MoveNext());

    // Over the creation index: every number, ascending; no key to differ from.
    TIterateurIndexXi parNumero(xi->IndexCreation());
    EXPECT_EQ(Parcourir(parNumero), xi->GetNumerosArticles());
    TIterateurIndexXi tete(xi->IndexCreation());
    ASSERT_TRUE(tete.MoveNext());
    EXPECT_TRUE(tete.CourantEgalCle(&neuf));

    // An empty index.
    TRef<TCustomXi> vide = NouvelleTable();
    TIterateurIndexXi rien(IndexSur(*vide, {"Nom"}, false));
    EXPECT_FALSE(rien.MoveNext());
    EXPECT_FALSE(rien.CourantEgalCle(&cinq));
}

// ---- Transactions ----

TEST(IndexXi, LesIndexSuiventLesTransactionsDeLaTable) {
    TRef<TCustomXi> xi = NouvelleTable();
    TIndexComparaison_* parNom = IndexSur(*xi, {"Nom"}, true);
    TIndexComparaison_* parGroupe = IndexSur(*xi, {"Groupe"}, false);
    std::vector<uint32_t> n;
    for (int i = 0; i < 100; ++i)
        n.push_back(Ajouter(*xi, "n" + std::to_string(i), i % 9));
    const std::vector<uint32_t> nomsAvant = parNom->GetNumeros();
    const std::vector<uint32_t> groupesAvant = parGroupe->GetNumeros();

    TypeTransactionXi t = xi->DebuterTransaction();
    Ajouter(*xi, "nouveau", 4);
    ASSERT_TRUE(Modifier(*xi, n[5], "a-d-abord", 8));
    ASSERT_TRUE(xi->SupprimerArticle(n[7]));
    ASSERT_TRUE(xi->SupprimerArticle(n[50]));
    for (int i = 0; i < 40; ++i)
        Ajouter(*xi, "lot" + std::to_string(i), i % 3);
    VerifierIndex(*xi, *parNom);
    VerifierIndex(*xi, *parGroupe);
    t.Annuler();
    EXPECT_EQ(parNom->GetNumeros(), nomsAvant);
    EXPECT_EQ(parGroupe->GetNumeros(), groupesAvant);
    // The freed key is free again, the restored ones are taken again.
    EXPECT_NE(Ajouter(*xi, "nouveau"), 0u);
    EXPECT_EQ(Ajouter(*xi, "n7"), 0u);
    EXPECT_EQ(Ajouter(*xi, "n5"), 0u);
    VerifierIndex(*xi, *parNom);
    VerifierIndex(*xi, *parGroupe);
}

TEST(IndexXi, NiveauxImbriquesEtEntreesEnAttente) {
    TRef<TCustomXi> xi = NouvelleTable();
    TIndexComparaison_* parNom = IndexSur(*xi, {"Nom"}, true);
    TIndexComparaison_* parGroupe = IndexSur(*xi, {"Groupe", "Nom"}, false);
    for (int i = 0; i < 80; ++i)
        Ajouter(*xi, "n" + std::to_string(i), i % 5);

    TypeTransactionXi t1 = xi->DebuterTransaction();
    const uint32_t x = Ajouter(*xi, "x", 1); // pending in parGroupe
    ASSERT_TRUE(Modifier(*xi, 3, "n3b", 2)); // placed entry moves
    const std::vector<uint32_t> nomsL1 = parNom->GetNumeros();
    const std::vector<uint32_t> groupesL1 = parGroupe->GetNumeros();

    TypeTransactionXi t2 = xi->DebuterTransaction();
    ASSERT_TRUE(Modifier(*xi, x, "x2", 4));
    ASSERT_TRUE(xi->SupprimerArticle(10));
    Ajouter(*xi, "y", 0); // left pending
    t2.Annuler();
    EXPECT_EQ(parNom->GetNumeros(), nomsL1);
    EXPECT_EQ(parGroupe->GetNumeros(), groupesL1);

    TypeTransactionXi t3 = xi->DebuterTransaction();
    const uint32_t z = Ajouter(*xi, "z", 2); // pending, kept by the commit
    t3.Valider();
    t1.Valider();
    EXPECT_NE(parGroupe->RangDeNumero(z), 0);
    EXPECT_EQ(Ajouter(*xi, "z"), 0u);
    VerifierIndex(*xi, *parNom);
    VerifierIndex(*xi, *parGroupe);

    // Emptying, then rolling back.
    const std::vector<uint32_t> avantVider = parGroupe->GetNumeros();
    TypeTransactionXi t4 = xi->DebuterTransaction();
    xi->Vider();
    EXPECT_EQ(parGroupe->NombreEntrees(), 0);
    EXPECT_NE(Ajouter(*xi, "z"), 0u);
    t4.Annuler();
    EXPECT_EQ(parGroupe->GetNumeros(), avantVider);
    VerifierIndex(*xi, *parNom);
}

TEST(IndexXi, UnIndexCreeDansUnNiveauOuvertSeReconstruitApresSonAnnulation) {
    for (bool valider : {false, true}) {
        SCOPED_TRACE(valider ? "validé" : "annulé");
        TRef<TCustomXi> xi = NouvelleTable();
        for (int i = 0; i < 10; ++i)
            Ajouter(*xi, "n" + std::to_string(i));
        TypeTransactionXi t = xi->DebuterTransaction();
        ASSERT_TRUE(xi->SupprimerArticle(4));
        Ajouter(*xi, "avant");
        TIndexComparaison_* index = IndexSur(*xi, {"Nom"}, true);
        Ajouter(*xi, "apres");
        ASSERT_TRUE(Modifier(*xi, 2, "deux"));
        VerifierIndex(*xi, *index);
        if (valider)
            t.Valider();
        else
            t.Annuler();
        VerifierIndex(*xi, *index);
        EXPECT_EQ(index->NombreEntrees(), valider ? 11 : 10);
        // The index follows the levels opened from now on.
        TypeTransactionXi t2 = xi->DebuterTransaction();
        Ajouter(*xi, "encore");
        t2.Annuler();
        VerifierIndex(*xi, *index);
    }
}

// ---- Unique, non-unique ----

TEST(IndexXi, RendreIndexUniqueAvecOuSansProcedureDeDoublons) {
    TRef<TCustomXi> xi = NouvelleTable();
    TIndexComparaison_* index = IndexSur(*xi, {"Nom"}, false);
    const uint32_t a1 = Ajouter(*xi, "A");
    const uint32_t b1 = Ajouter(*xi, "B");
    const uint32_t a2 = Ajouter(*xi, "A");
    Ajouter(*xi, "C");
    const uint32_t b2 = Ajouter(*xi, "B");
    const uint32_t a3 = Ajouter(*xi, "A");
    EXPECT_EQ(index->ListeDoublons(), (TypeTableauDoublons{{a1, a2, a3}, {b1, b2}}));
    EXPECT_TRUE(GetIndexUniques(xi.Get()).empty());

    EXPECT_THROW(RendreIndexUnique(xi.Get(), index), EExceptionDetectionDoublon);
    // A procedure that leaves them is not enough either.
    EXPECT_THROW(RendreIndexUnique(xi.Get(), index, [](const TypeTableauDoublons&) {}),
                 EExceptionDetectionDoublon);
    EXPECT_NE(Ajouter(*xi, "C"), 0u); // still non-unique

    TypeTableauDoublons recus;
    RendreIndexUnique(xi.Get(), index, [&](const TypeTableauDoublons& ADoublons) {
        recus = ADoublons;
        for (const std::vector<uint32_t>& groupe : ADoublons)
            for (size_t i = 1; i < groupe.size(); ++i) {
                TDoc d = Lire(*xi, groupe[i]);
                do
                    d.Nom += "+";
                while (index->NombreArticlesCle(&d) > 0);
                ASSERT_TRUE(xi->ModifierArticle(groupe[i], &d));
            }
    });
    EXPECT_EQ(recus.size(), 3u);
    EXPECT_TRUE(index->ListeDoublons().empty());
    EXPECT_EQ(GetIndexUniques(xi.Get()), std::vector<TIndexComparaison_*>{index});
    EXPECT_EQ(Ajouter(*xi, "A"), 0u);
    VerifierIndex(*xi, *index);

    // And back to non-unique.
    RendreIndexNonUnique(xi.Get(), index);
    EXPECT_TRUE(TAuxDeclIndex::EstDeclIndexNonUnique(index->ProcMode()));
    EXPECT_NE(Ajouter(*xi, "A"), 0u);
    VerifierIndex(*xi, *index);
}

TEST(IndexXi, SeulsLesIndexUniformesChangentDUnicite) {
    TRef<TCustomXi> xi = NouvelleTable();
    TModeIndexAdapte mode = CreerModeIndex(xi.Get(), "Archive", true);
    TIndexComparaison_* filtre = TIndexComparaison_::Create(
        xi.Get(), xi->CreerComparateurChamps({"Nom"}), std::move(mode.ProcMode), std::move(mode.ObjetMode));
    TIndexComparaison_* nonUnique = IndexSur(*xi, {"Nom"}, false);
    try {
        RendreIndexNonUnique(xi.Get(), filtre);
        FAIL() << "pas d'exception";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Ne gère pas encore les index non uniformes");
    }
    EXPECT_THROW(RendreIndexNonUnique(xi.Get(), nonUnique), Exception);
    EXPECT_THROW(RendreIndexUnique(xi.Get(), filtre), Exception);
    EXPECT_FALSE(TAuxDeclIndex::EstUniforme(filtre->ProcMode()));
}

TEST(IndexXi, IndexTrouvesSurDesChamps) {
    TRef<TCustomXi> xi = NouvelleTable();
    TIndexComparaison_* nomGroupe = IndexSur(*xi, {"Nom", "Groupe"}, false);
    TIndexComparaison_* groupeNom = IndexSur(*xi, {"Groupe", "Nom"}, true);
    TModeIndexAdapte mode = CreerModeIndex(xi.Get(), "Archive", true);
    TIndexComparaison_::Create(xi.Get(), xi->CreerComparateurChamps({"Code"}), std::move(mode.ProcMode),
                               std::move(mode.ObjetMode));
    TIndexComparaison_* nom = IndexSur(*xi, {"Nom"}, true);
    TIndexComparaisonInterne_* interne =
        CreerIndexReferencement(xi.Get(), xi->CreerComparateurChamps({"Code"}));
    EXPECT_EQ(interne->ToString(), "IndexReferencement : TIndexComparaisonInterne_ [Code]");
    EXPECT_TRUE(TAuxDeclIndex::EstDeclIndexNonUnique(interne->ProcMode()));

    const TInfosChamps& infos = xi->GetInfosChamps();
    TInfoChamp* champNom = infos.GetInfoChamp("Nom");
    TInfoChamp* champGroupe = infos.GetInfoChamp("Groupe");
    TInfoChamp* champCode = infos.GetInfoChamp("Code");
    TInfoChamp* champArchive = infos.GetInfoChamp("Archive");
    struct TCas {
        std::vector<TInfoChamp*> Champs;
        TIndexComparaison_* Attendu;
    };
    const TCas cas[] = {
        {{champNom}, nom},                    // the unique one, though a non-unique one comes first
        {{champGroupe}, groupeNom},           //
        {{champGroupe, champNom}, groupeNom}, // in any order among the first two
        {{champNom, champGroupe}, groupeNom}, //
        {{champCode}, interne},               // the filtered one is not uniform
        {{champArchive}, nullptr},            //
        {{champNom, champCode}, nullptr},     //
    };
    for (const TCas& c : cas)
        EXPECT_EQ(TrouverIndexSurChamps(xi.Get(), c.Champs), c.Attendu);
    EXPECT_EQ(GetIndexUniques(xi.Get()), (std::vector<TIndexComparaison_*>{groupeNom, nom}));
    EXPECT_NE(nomGroupe, nullptr);
}

// ---- Checks ----

TEST(IndexXi, VerifierTriDetecteUnOrdreCorrompu) {
    struct TCas {
        const char* Nom;
        // Articles in index order: A(groupe 1, unique), B(2), B(2), C(2); then a change behind the
        // table's back.
        std::function<void(TCustomXi&, const std::vector<uint32_t>&)> Corruption;
        const char* Message;
    };
    const TCas cas[] = {
        {"clé", [](TCustomXi& x, const std::vector<uint32_t>& n) { Enregistrement(x, n[0])->Nom = "Z"; },
         SErreurTri},
        {"mode",
         [](TCustomXi& x, const std::vector<uint32_t>& n) {
             Enregistrement(x, n[0])->Nom = "B";
             Enregistrement(x, n[0])->Groupe = 2;
             Enregistrement(x, n[1])->Groupe = 1;
         },
         SErreurTriMode},
        {"doublon",
         [](TCustomXi& x, const std::vector<uint32_t>& n) {
             Enregistrement(x, n[1])->Groupe = 1;
             Enregistrement(x, n[2])->Groupe = 1;
         },
         SErreurTriDoublon},
        {"numéros",
         [](TCustomXi& x, const std::vector<uint32_t>& n) {
             Enregistrement(x, n[0])->Nom = "B";
             Enregistrement(x, n[0])->Groupe = 2;
         },
         SErreurTriNumeros},
    };
    for (const TCas& c : cas) {
        SCOPED_TRACE(c.Nom);
        TRef<TCustomXi> xi = NouvelleTable();
        Ajouter(*xi, "C", 2);
        Ajouter(*xi, "B", 2);
        Ajouter(*xi, "B", 2);
        Ajouter(*xi, "A", 1);
        TIndexComparaison_* index =
            TIndexComparaison_::Create(xi.Get(), xi->CreerComparateurChamps({"Nom"}), &ModeParGroupe);
        const std::vector<uint32_t> ordre = index->GetNumeros();
        ASSERT_EQ(ordre, (std::vector<uint32_t>{4, 2, 3, 1}));
        EXPECT_NO_THROW(index->VerifierTri());
        c.Corruption(*xi, ordre);
        try {
            index->VerifierTri();
            ADD_FAILURE() << "pas d'exception";
        } catch (const Exception& e) {
            EXPECT_STREQ(e.what(), c.Message);
        }
    }
}

TEST(IndexXi, AvecVerifIndexesUneCorruptionEstSignaleeAuChangementSuivant) {
    TGardeVerification verification(true);
    TRef<TCustomXi> xi = NouvelleTable();
    TIndexComparaison_* index = IndexSur(*xi, {"Nom"}, true);
    const uint32_t a = Ajouter(*xi, "A");
    Ajouter(*xi, "M");
    EXPECT_NO_THROW(index->VerifierTri());
    Enregistrement(*xi, a)->Nom = "Z";
    try {
        Ajouter(*xi, "B");
        ADD_FAILURE() << "pas d'exception";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), SErreurTri);
    }
}

TEST(IndexXi, UnIndexUniqueCreeSurDesDoublonsEchoueAvecVerifIndexesSansResterDansLaTable) {
    TGardeVerification verification(true);
    TRef<TCustomXi> xi = NouvelleTable();
    Ajouter(*xi, "A");
    Ajouter(*xi, "A");
    EXPECT_THROW(IndexSur(*xi, {"Nom"}, true), Exception);
    EXPECT_EQ(xi->NombreHooks(), 0);
    EXPECT_NE(Ajouter(*xi, "A"), 0u);
}

// ---- Adapters ----

TEST(IndexXi, AdaptateursDesProceduresTypees) {
    TRef<TCustomXi> xi = Creer<TCustomXi>(DescripteurArticle<TPetit>());
    TComparateurAdapte comparaison = AdapterComparateur<TPetit>(
        xi.Get(), [](const TPetit& A, const TPetit& B, int32_t) { return (B.V > A.V) - (B.V < A.V); });
    ASSERT_TRUE(comparaison.Adaptateur); // 4 bytes: wrapped
    TModeIndexAdapte mode = AdapterModeIndex<TPetit>(
        xi.Get(), [](const TPetit& A) { return A.V < 0 ? modeNonIndexe : modeUnique; });
    ASSERT_TRUE(mode.ObjetMode);
    TIndexComparaison_* decroissant = TIndexComparaison_::CreateAvecComparateur(
        xi.Get(), {}, std::move(comparaison.Comparaison), std::move(comparaison.Adaptateur),
        std::move(mode.ProcMode), std::move(mode.ObjetMode));
    EXPECT_EQ(decroissant->ToString(), "TIndexComparaison_ TWrapperCompare");
    for (int32_t v : {5, -1, 9, 2}) {
        TPetit p{v};
        ASSERT_NE(xi->AjouterArticle(&p), 0u);
    }
    EXPECT_EQ(decroissant->GetNumeros(), (std::vector<uint32_t>{3, 1, 4}));
    TPetit doublon{9};
    EXPECT_EQ(xi->AjouterArticle(&doublon), 0u);

    // Larger records are read in place.
    TRef<TCustomXi> docs = NouvelleTable();
    TComparateurAdapte surDocs = AdapterComparateur<TDoc>(
        docs.Get(), [](const TDoc& A, const TDoc& B, int32_t) { return A.Code - B.Code; });
    EXPECT_FALSE(surDocs.Adaptateur);
    TIndexComparaison_* parCode = TIndexComparaison_::CreateAvecComparateur(
        docs.Get(), {}, std::move(surDocs.Comparaison), nullptr, ModeIndexDeclare(false));
    Ajouter(*docs, "a", 0, false, 30);
    Ajouter(*docs, "b", 0, false, 10);
    EXPECT_EQ(parCode->GetNumeros(), (std::vector<uint32_t>{2, 1}));

    EXPECT_THROW(
        AdapterComparateur<TPetit>(docs.Get(), [](const TPetit&, const TPetit&, int32_t) { return 0; }),
        EInvalidCast);
}

// ---- Against a model ----

// A long seeded run of changes and levels on a table with a unique index on Nom, a non-unique one
// on Groupe and a three-way index on Code whose mode follows Groupe; after each step every index is
// compared with a model kept from the records' values alone.
TEST(IndexXi, SuiteAleatoireContreUnModele) {
    TGardeVerification verification(true);
    TRef<TCustomXi> xi = NouvelleTable();
    TIndexComparaison_* parNom = IndexSur(*xi, {"Nom"}, true);
    TIndexComparaison_* parGroupe = IndexSur(*xi, {"Groupe"}, false);
    TIndexComparaison_* parCode =
        TIndexComparaison_::Create(xi.Get(), xi->CreerComparateurChamps({"Code"}), &ModeTroisVoies);

    using TModele = std::map<uint32_t, TDoc>;
    TModele modele;
    std::vector<TModele> pile;
    std::vector<TypeTransactionXi> niveaux;
    std::mt19937 alea(20240611);
    auto tirage = [&](uint32_t ABorne) { return static_cast<uint32_t>(alea() % ABorne); };
    auto docAuHasard = [&] {
        return TDoc{"n" + std::to_string(tirage(400)), static_cast<int32_t>(tirage(12)),
                    static_cast<int32_t>(tirage(60)), false};
    };
    // Would the record be refused (against every article but AExclu)?
    auto refuse = [&](const TDoc& ADoc, uint32_t AExclu) {
        for (const auto& [n, d] : modele) {
            if (n == AExclu)
                continue;
            if (d.Nom == ADoc.Nom)
                return true;
            if (ADoc.Groupe % 3 == 1 && d.Groupe % 3 == 1 && d.Code == ADoc.Code)
                return true;
        }
        return false;
    };
    auto presentAuHasard = [&] {
        auto it = modele.begin();
        std::advance(it, tirage(static_cast<uint32_t>(modele.size())));
        return it->first;
    };
    auto verifier = [&](int AEtape) {
        std::vector<std::pair<std::string, uint32_t>> noms;
        std::set<std::pair<int32_t, uint32_t>> groupes;
        std::set<std::tuple<int32_t, int32_t, uint32_t>> codes;
        for (const auto& [n, d] : modele) {
            noms.emplace_back(d.Nom, n);
            groupes.emplace(d.Groupe, n);
            if (d.Groupe % 3 != 0)
                codes.emplace(d.Code, d.Groupe % 3, n);
        }
        std::sort(noms.begin(), noms.end());
        std::vector<uint32_t> attenduNoms, attenduGroupes, attenduCodes;
        for (const auto& e : noms)
            attenduNoms.push_back(e.second);
        for (const auto& e : groupes)
            attenduGroupes.push_back(e.second);
        for (const auto& e : codes)
            attenduCodes.push_back(std::get<2>(e));
        ASSERT_EQ(parNom->GetNumeros(), attenduNoms) << "étape " << AEtape;
        ASSERT_EQ(parGroupe->GetNumeros(), attenduGroupes) << "étape " << AEtape;
        ASSERT_EQ(parCode->GetNumeros(), attenduCodes) << "étape " << AEtape;
        if (AEtape % 25 == 0)
            for (TIndexComparaison_* index : {parNom, parGroupe, parCode}) {
                const std::vector<uint32_t> ordre = index->GetNumeros();
                for (size_t i = 0; i < ordre.size(); ++i) {
                    ASSERT_EQ(index->NumeroDeRang(static_cast<int32_t>(i + 1)), ordre[i])
                        << "étape " << AEtape;
                    ASSERT_EQ(index->RangDeNumero(ordre[i]), static_cast<int32_t>(i + 1))
                        << "étape " << AEtape;
                }
            }
    };

    for (int etape = 0; etape < 8000; ++etape) {
        const uint32_t choix = tirage(100);
        if (choix < 38 || modele.empty()) {
            const TDoc d = docAuHasard();
            const bool doitRefuser = refuse(d, 0);
            const uint32_t n = xi->AjouterArticle(&d);
            ASSERT_EQ(n == 0, doitRefuser) << "étape " << etape;
            if (n != 0) {
                modele[n] = d;
            } else if (std::any_of(modele.begin(), modele.end(),
                                   [&](const auto& e) { return e.second.Nom == d.Nom; })) {
                ASSERT_EQ(xi->HookEnErreur(), parNom);
            }
        } else if (choix < 68) {
            const uint32_t n = presentAuHasard();
            TDoc d = modele[n];
            switch (tirage(3)) {
            case 0:
                d.Nom = docAuHasard().Nom;
                break;
            case 1:
                d.Groupe = static_cast<int32_t>(tirage(12));
                break;
            default:
                d = docAuHasard();
            }
            const bool doitRefuser = refuse(d, n);
            ASSERT_EQ(xi->ModifierArticle(n, &d), !doitRefuser) << "étape " << etape;
            if (!doitRefuser)
                modele[n] = d;
        } else if (choix < 84) {
            std::vector<uint32_t> lot{presentAuHasard()};
            if (tirage(3) == 0)
                lot.push_back(presentAuHasard());
            ASSERT_TRUE(xi->SupprimerArticles(lot));
            for (uint32_t n : lot)
                modele.erase(n);
        } else if (choix < 91) {
            if (niveaux.size() < 4) {
                niveaux.push_back(xi->DebuterTransaction());
                pile.push_back(modele);
            }
        } else if (choix < 95) {
            if (!niveaux.empty()) {
                niveaux.back().Valider();
                niveaux.pop_back();
                pile.pop_back();
            }
        } else if (choix < 99) {
            if (!niveaux.empty()) {
                niveaux.back().Annuler();
                niveaux.pop_back();
                modele = pile.back();
                pile.pop_back();
            }
        } else {
            xi->Vider();
            modele.clear();
        }
        // Queries now and then only, so that pending entries pile up between them.
        if (etape % 3 == 0)
            verifier(etape);
        if (HasFatalFailure())
            return;
    }
    while (!niveaux.empty()) {
        niveaux.back().Annuler();
        niveaux.pop_back();
        modele = pile.back();
        pile.pop_back();
    }
    verifier(0);
}
