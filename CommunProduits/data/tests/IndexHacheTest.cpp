// The side table by prefix hash: the open-addressing table alone, the tree that keeps it beside
// its keys through changes and rollbacks, and the unique index whose exact look-ups go through it.
#include "CommunProduits/data/IndexHache.h"
#include "CommunProduits/data/XiType.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

using namespace qv;

namespace essai_hache {

struct TFiche {
    std::string Code;
    int32_t Groupe = 0;
};
QV_CHAMPS(TFiche, QV_CHAMP(Code), QV_CHAMP(Groupe));

} // namespace essai_hache

using essai_hache::TFiche;

namespace {

// ---- The table alone ----

// Hashes that spread, that pile every number on eight values (long runs across each other), and
// that start at the table's last slots (runs that wrap around).
TEST(TableHachee, SuiteAleatoireContreUnModele) {
    struct TCas {
        const char* Nom;
        uint32_t (*Hache)(uint32_t);
    };
    const TCas cas[] = {
        {"dispersé", [](uint32_t n) { return n * 2654435761u; }},
        {"huit valeurs", [](uint32_t n) { return (n % 8) * 0x1F000000u; }},
        {"fin de table", [](uint32_t n) { return 0xFFFFFFFFu - n % 3; }},
    };
    for (const TCas& c : cas) {
        SCOPED_TRACE(c.Nom);
        TTableHachee t;
        std::set<uint32_t> modele;
        std::mt19937 alea(17);
        for (int32_t etape = 0; etape < 12000; ++etape) {
            const uint32_t choix = alea() % 100;
            const uint32_t n = 1 + alea() % 1500;
            if (choix < 55) {
                if (modele.insert(n).second)
                    t.Ajouter(n, c.Hache(n));
            } else if (choix < 99) {
                ASSERT_EQ(t.Retirer(n, c.Hache(n)), modele.erase(n) == 1) << etape;
            } else {
                t.Vider();
                modele.clear();
            }
            ASSERT_EQ(t.Nombre(), modele.size());
            ASSERT_LE(t.Nombre() * 10, t.Capacite() * 7);
            if (etape % 101 == 0) {
                for (uint32_t k = 1; k <= 1500; ++k)
                    ASSERT_EQ(t.Chercher(c.Hache(k), [k](uint32_t ANumero) { return ANumero == k; }),
                              modele.count(k) ? k : 0)
                        << "étape " << etape << ", numéro " << k;
            }
        }
    }
}

// Numbers of one hash are all handed to the equality, and the smallest accepted one answers.
TEST(TableHachee, LePlusPetitNumeroAccepteRepond) {
    TTableHachee t;
    for (uint32_t n : {30u, 10u, 20u, 40u})
        t.Ajouter(n, 7);
    t.Ajouter(5, 8);
    std::vector<uint32_t> vus;
    EXPECT_EQ(t.Chercher(7,
                         [&](uint32_t n) {
                             vus.push_back(n);
                             return n != 10;
                         }),
              20u);
    EXPECT_EQ(t.Chercher(7, [](uint32_t n) { return n >= 25; }), 30u);
    EXPECT_EQ(t.Chercher(9, [](uint32_t) { return true; }), 0u);
    EXPECT_NE(std::find(vus.begin(), vus.end(), 10u), vus.end());
    EXPECT_EQ(std::find(vus.begin(), vus.end(), 5u), vus.end()); // another hash: never compared
}

// ---- The tree that keeps it ----

// Records by number; the tree orders (key, number) and its prefix is the key itself, so that the
// side table holds the keys the filter accepts. Prefixes and comparisons are counted while a
// rollback runs: it must need neither.
struct TEnregistrements {
    std::vector<int32_t> Cles = std::vector<int32_t>(1, 0);
    bool Interdit = false;
    int32_t Interdits = 0;

    int32_t Comparer(uint32_t A, uint32_t B) {
        Interdits += Interdit;
        const int32_t a = Cles[A], b = Cles[B];
        if (a != b)
            return a < b ? -1 : 1;
        return (A > B) - (A < B);
    }
    TPrefixe Prefixe(uint32_t A) {
        Interdits += Interdit;
        return {static_cast<uint64_t>(Cles[A]), 0};
    }
    uint32_t Nouveau(int32_t ACle) {
        Cles.push_back(ACle);
        return static_cast<uint32_t>(Cles.size() - 1);
    }
};

// Keys that are multiples of 5 stay out of the side table.
bool FiltreEssai(const TPrefixe& APrefixe) {
    return APrefixe.Haut % 5 != 0;
}

using TModeleArbre = std::set<std::pair<int32_t, uint32_t>>;

// For every key: the side table answers the smallest number of that key when the filter takes it,
// nothing otherwise.
void VerifierHachage(BTreeSet& AArbre, const TModeleArbre& AModele, int32_t AEtape) {
    ASSERT_TRUE(AArbre.PreparerHachage());
    for (int32_t cle = 0; cle < 40; ++cle) {
        uint32_t attendu = 0;
        if (FiltreEssai({static_cast<uint64_t>(cle), 0}))
            for (auto it = AModele.lower_bound({cle, 0}); it != AModele.end() && it->first == cle; ++it)
                attendu = attendu == 0 ? it->second : std::min(attendu, it->second);
        ASSERT_EQ(AArbre.ChercherParHachage({static_cast<uint64_t>(cle), 0}, [](uint32_t) { return true; }),
                  attendu)
            << "étape " << AEtape << ", clé " << cle;
    }
}

TEST(ArbreBHachage, SuitAjoutsRetraitsViderTransactionsEtAnnulations) {
    for (int32_t degre : {2, 32}) {
        SCOPED_TRACE(degre);
        TEnregistrements enr;
        BTreeSet s(degre, NodeComparer::AvecPrefixe<TEnregistrements, &TEnregistrements::Comparer,
                                                    &TEnregistrements::Prefixe>(&enr));
        s.ActiverHachage(&FiltreEssai);
        ASSERT_TRUE(s.AvecHachage());
        TModeleArbre m;
        std::vector<TModeleArbre> niveaux;
        std::mt19937 alea(41u + static_cast<uint32_t>(degre));
        for (int32_t etape = 0; etape < 5000; ++etape) {
            const uint32_t t = alea() % 1000;
            if (t < 30 && niveaux.size() < 5) {
                s.InitTrans();
                niveaux.push_back(m);
            } else if (t < 50 && !niveaux.empty()) {
                s.Commit();
                niveaux.pop_back();
            } else if (t < 75 && !niveaux.empty()) {
                enr.Interdit = true;
                s.Rollback();
                enr.Interdit = false;
                m = niveaux.back();
                niveaux.pop_back();
            } else if (t < 80) {
                s.Clear();
                m.clear();
            } else if (t < 90) {
                // Sorted additions after every key: built in bulk when empty outside levels.
                const int32_t depart = m.empty() ? 0 : m.rbegin()->first + 1;
                std::vector<uint32_t> valeurs;
                std::vector<TPrefixe> prefixes;
                for (int32_t k = depart; k < depart + 6 && k < 40; ++k) {
                    valeurs.push_back(enr.Nouveau(k));
                    prefixes.push_back({static_cast<uint64_t>(k), 0});
                    m.insert({k, valeurs.back()});
                }
                s.AjouterTries(valeurs, prefixes);
            } else if (t < 600 || m.empty()) {
                const uint32_t n = enr.Nouveau(static_cast<int32_t>(alea() % 40));
                ASSERT_TRUE(s.Add(n));
                m.insert({enr.Cles[n], n});
            } else {
                auto it = std::next(m.begin(), static_cast<long>(alea() % m.size()));
                ASSERT_TRUE(s.Remove(it->second));
                m.erase(it);
            }
            ASSERT_EQ(s.GetItems().size(), m.size());
            VerifierHachage(s, m, etape);
        }
        EXPECT_EQ(enr.Interdits, 0);
        s.DesactiverHachage();
        EXPECT_FALSE(s.AvecHachage());
        EXPECT_EQ(s.OctetsHachage(), 0u);
    }
}

// Turned on over a filled tree, the side table takes its keys at once.
TEST(ArbreBHachage, ActiveSurUnArbreRempli) {
    TEnregistrements enr;
    BTreeSet s(2, NodeComparer::AvecPrefixe<TEnregistrements, &TEnregistrements::Comparer,
                                            &TEnregistrements::Prefixe>(&enr));
    TModeleArbre m;
    for (int32_t k : {3, 9, 1, 12, 9, 33, 7})
        m.insert({k, enr.Nouveau(k)});
    for (const auto& [k, n] : m)
        s.Add(n);
    s.ActiverHachage(&FiltreEssai);
    VerifierHachage(s, m, 0);
}

// ---- The unique index ----

TFiche Fiche(std::string ACode, int32_t AGroupe = 0) {
    return {std::move(ACode), AGroupe};
}

// Codes of the pool: short ones, told by their prefix, and two longer than a prefix holds that
// share their first 15 bytes (looked up through the tree).
std::string CodeDuLot(uint32_t AI) {
    if (AI % 40 == 39)
        return "un code bien trop long " + std::to_string(AI);
    return "c" + std::to_string(AI);
}

// A long seeded run of additions, key changes, deletions, clears, nested levels committed and
// rolled back, bulk runs and changes of uniqueness; after each step every code of the pool is
// looked up through every exact path and compared with the model and with the ordered search.
TEST(IndexHache, SuiteAleatoireContreUnModeleEtLaRechercheOrdonnee) {
    TRef<TXi<TFiche>> xi = Creer<TXi<TFiche>>();
    TIndexComparaison<TFiche>* parCode = xi->CreerIndex(true, &TFiche::Code);
    TIndexComparaison<TFiche>* parGroupe = xi->CreerIndex(false, &TFiche::Groupe);
    ASSERT_TRUE(parCode->AvecTableHachee());
    EXPECT_FALSE(parGroupe->AvecTableHachee()); // not unique

    constexpr uint32_t CLot = 160;
    std::map<std::string, uint32_t> modele;
    std::vector<std::map<std::string, uint32_t>> pile;
    std::vector<TypeTransactionXi> niveaux;
    bool unique = true;
    std::mt19937 alea(20261218);
    const auto code = [&] { return CodeDuLot(alea() % CLot); };
    const auto presentAuHasard = [&] {
        auto it = modele.begin();
        std::advance(it, alea() % modele.size());
        return it;
    };

    const auto verifier = [&](int32_t AEtape) {
        ASSERT_EQ(parCode->AvecTableHachee(), unique) << "étape " << AEtape;
        for (uint32_t i = 0; i < CLot; ++i) {
            const TFiche cle = Fiche(CodeDuLot(i));
            const auto it = modele.find(cle.Code);
            const uint32_t attendu = it == modele.end() ? 0 : it->second;
            TypeEntreeIndex entree;
            const bool egal = parCode->PositionnerSurCle(&cle, 0, entree);
            ASSERT_EQ(egal ? entree.Numero : 0u, attendu) << "étape " << AEtape << " " << cle.Code;
            ASSERT_EQ(parCode->ChercherNumero(cle), attendu) << "étape " << AEtape << " " << cle.Code;
            ASSERT_EQ(parCode->ChercherNumero(cle, 1), attendu) << "étape " << AEtape << " " << cle.Code;
            ASSERT_EQ(parCode->ChercherNumeros(cle),
                      attendu ? std::vector<uint32_t>{attendu} : std::vector<uint32_t>{})
                << "étape " << AEtape;
            ASSERT_EQ(parCode->NombreArticlesCle(&cle), attendu ? 1 : 0) << "étape " << AEtape;
            if (unique && cle.Code.size() < 15) {
                ASSERT_EQ(parCode->ChercherNumeroParPrefixe(detail::PrefixeMembre<std::string>(&cle.Code)),
                          attendu)
                    << "étape " << AEtape << " " << cle.Code;
            }
        }
    };

    for (int32_t etape = 0; etape < 3000; ++etape) {
        const uint32_t choix = alea() % 1000;
        // While the index is not unique, the run keeps its codes distinct itself.
        if (choix < 350 || modele.empty()) {
            const TFiche f = Fiche(code(), static_cast<int32_t>(alea() % 5));
            if (!unique && modele.count(f.Code) == 1)
                continue;
            const uint32_t n = xi->Ajouter(f);
            ASSERT_EQ(n == 0, modele.count(f.Code) == 1) << "étape " << etape;
            if (n)
                modele[f.Code] = n;
        } else if (choix < 600) {
            const auto it = presentAuHasard();
            const uint32_t n = it->second;
            TFiche f = xi->GetArticle(n);
            const bool changeCle = alea() % 4 != 0;
            if (changeCle)
                f.Code = code();
            else
                f.Groupe = static_cast<int32_t>(alea() % 5);
            const bool pris = changeCle && f.Code != it->first && modele.count(f.Code) == 1;
            if (!unique && pris)
                continue;
            ASSERT_EQ(xi->Modifier(n, f), !pris) << "étape " << etape;
            if (!pris) {
                modele.erase(it);
                modele[f.Code] = n;
            }
        } else if (choix < 800) {
            const auto it = presentAuHasard();
            ASSERT_TRUE(xi->SupprimerArticle(it->second));
            modele.erase(it);
        } else if (choix < 860 && niveaux.size() < 4) {
            niveaux.push_back(xi->DebuterTransaction());
            pile.push_back(modele);
        } else if (choix < 900 && !niveaux.empty()) {
            niveaux.back().Valider();
            niveaux.pop_back();
            pile.pop_back();
        } else if (choix < 950 && !niveaux.empty()) {
            niveaux.back().Annuler();
            niveaux.pop_back();
            modele = pile.back();
            pile.pop_back();
        } else if (choix < 960) {
            xi->Vider();
            modele.clear();
        } else if (choix < 975 && niveaux.empty() && unique) {
            // A bulk run, looked up once in its middle (which builds what was gathered so far).
            xi->DebuterAjoutsEnBloc(20);
            for (int32_t i = 0; i < 20; ++i) {
                const TFiche f = Fiche(code());
                const uint32_t n = xi->Ajouter(f);
                ASSERT_EQ(n == 0, modele.count(f.Code) == 1) << "étape " << etape;
                if (n)
                    modele[f.Code] = n;
                if (i == 10) {
                    ASSERT_EQ(parCode->ChercherNumero(f), modele.count(f.Code) ? modele[f.Code] : 0u);
                }
            }
            xi->TerminerAjoutsEnBloc();
        } else if (choix < 980) {
            // Uniqueness dropped and given back: the side table goes and comes back whole.
            if (unique)
                RendreIndexNonUnique(xi.Get(), parCode);
            else
                RendreIndexUnique(xi.Get(), parCode);
            unique = !unique;
        }
        verifier(etape);
        if (HasFatalFailure())
            return;
    }
}

// A bulk read in increasing order builds the tree at its end and the side table at the first
// look-up; every record is then found by its key, and the side table costs at most 24 bytes an
// article.
TEST(IndexHache, LectureEnBlocPuisRecherches) {
    TRef<TXi<TFiche>> xi = Creer<TXi<TFiche>>();
    TIndexComparaison<TFiche>* parCode = xi->CreerIndex(true, &TFiche::Code);
    constexpr int32_t CNombre = 5000;
    char code[16];
    xi->DebuterAjoutsEnBloc(CNombre);
    for (int32_t i = 0; i < CNombre; ++i) {
        std::snprintf(code, sizeof code, "C%08d", i);
        ASSERT_NE(xi->Ajouter(Fiche(code)), 0u);
    }
    xi->TerminerAjoutsEnBloc();
    ASSERT_TRUE(parCode->AvecTableHachee());
    EXPECT_EQ(parCode->OctetsTableHachee(), 0u); // built by the first look-up, not by the reading
    for (int32_t i = 0; i < CNombre; ++i) {
        std::snprintf(code, sizeof code, "C%08d", i);
        ASSERT_EQ(parCode->ChercherNumero(Fiche(code)), static_cast<uint32_t>(i + 1)) << code;
    }
    EXPECT_EQ(parCode->ChercherNumero(Fiche("C99999999")), 0u);
    EXPECT_GT(parCode->OctetsTableHachee(), 0u);
    EXPECT_LE(parCode->OctetsTableHachee(), 24u * CNombre);
}

// An index whose comparison ignores case, with a prefix of the upper-cased text that agrees with
// it: keys equal under the comparison but of other bytes find the same article, and are refused
// as duplicates, through the side table as through the tree.
TPrefixe PrefixeMajuscules(const void* AChamp) {
    std::string s = *static_cast<const std::string*>(AChamp);
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return detail::PrefixeMembre<std::string>(&s);
}

int32_t ComparerSansCasse(const std::string& A, const std::string& B) {
    const size_t n = std::min(A.size(), B.size());
    for (size_t i = 0; i < n; ++i) {
        const int a = std::toupper(static_cast<unsigned char>(A[i]));
        const int b = std::toupper(static_cast<unsigned char>(B[i]));
        if (a != b)
            return a < b ? -1 : 1;
    }
    return A.size() == B.size() ? 0 : (A.size() < B.size() ? -1 : 1);
}

TEST(IndexHache, ClesEgalesSansCasseParLaComparaisonDeLIndex) {
    TRef<TXi<TFiche>> xi = Creer<TXi<TFiche>>();
    const TPrefixeCle prefixe{&PrefixeMajuscules, static_cast<int32_t>(offsetof(TFiche, Code)),
                              &detail::PrefixeMembreExact<std::string>, true};
    auto* index = new TIndexComparaison<TFiche>(
        xi.Get(), {},
        [](const void* A, const void* B, int32_t) {
            return ComparerSansCasse(static_cast<const TFiche*>(A)->Code, static_cast<const TFiche*>(B)->Code);
        },
        nullptr, ModeIndexDeclare(true), nullptr, prefixe);
    ASSERT_TRUE(index->AvecTableHachee());
    const uint32_t salle = xi->Ajouter(Fiche("Salle B12"));
    const uint32_t longue = xi->Ajouter(Fiche("Bibliothèque du deuxième étage"));
    ASSERT_NE(salle, 0u);
    ASSERT_NE(longue, 0u);
    EXPECT_EQ(index->ChercherNumero(Fiche("SALLE b12")), salle);
    EXPECT_EQ(index->ChercherNumero(Fiche("salle b12")), salle);
    EXPECT_EQ(index->ChercherNumero(Fiche("BIBLIOTHèQUE DU DEUXIèME éTAGE")), longue);
    EXPECT_EQ(index->ChercherNumero(Fiche("salle b13")), 0u);
    EXPECT_EQ(xi->Ajouter(Fiche("sALLE B12")), 0u);
    EXPECT_EQ(xi->HookEnErreur(), index);

    // Through a level rolled back: the renamed article is found by its old key again.
    TypeTransactionXi t = xi->DebuterTransaction();
    ASSERT_TRUE(xi->Modifier(salle, Fiche("Salle C3")));
    EXPECT_EQ(index->ChercherNumero(Fiche("SALLE C3")), salle);
    EXPECT_EQ(index->ChercherNumero(Fiche("salle b12")), 0u);
    t.Annuler();
    EXPECT_EQ(index->ChercherNumero(Fiche("SALLE B12")), salle);
    EXPECT_EQ(index->ChercherNumero(Fiche("salle c3")), 0u);
}

// Indexes that keep no side table: non-unique, filtered, without an exact prefix of the whole key.
TEST(IndexHache, SeulUnIndexUniqueUniformeAClePrefixeeEnGardeUne) {
    TRef<TXi<TFiche>> xi = Creer<TXi<TFiche>>();
    EXPECT_TRUE(xi->CreerIndex(true, &TFiche::Groupe)->AvecTableHachee());
    EXPECT_FALSE(xi->CreerIndex(false, &TFiche::Code)->AvecTableHachee());
    EXPECT_FALSE(xi->CreerIndex(true, &TFiche::Code, &TFiche::Groupe)->AvecTableHachee());
    EXPECT_FALSE(xi->CreerIndex(true, [](const TFiche& A, const TFiche& B) {
                       return A.Code.compare(B.Code);
                   })->AvecTableHachee());
}

} // namespace
