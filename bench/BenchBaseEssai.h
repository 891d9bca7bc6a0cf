#pragma once
// The groups and members of the test base (CommunProduits/data/tests/ZezEssai.h) in the benchmarks
// of whole bases, and the same rows in SQLite.
#include "bench/BenchSqlite.h"

#include "CommunProduits/data/tests/ZezEssai.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace qv::bench {

inline constexpr int32_t CGroupesBase = 1000;

inline std::string NomMembre(int64_t AIndice) {
    char t[96];
    std::snprintf(t, sizeof t, "Membre %09lld, inscrit au groupe %04lld, nom complet et prénom usuel",
                  static_cast<long long>(AIndice), static_cast<long long>(AIndice % CGroupesBase));
    return t;
}

inline std::string SecretMembre(int64_t AIndice) {
    return "secret-" + std::to_string(AIndice * 7919 % 1000003) + "-mot-de-passe";
}

// CGroupesBase groups, then AMembres members (member i in group i % CGroupesBase), in that order so
// that every base filled this way gets the same Idents. AGroupes and AMembresCrees, when given,
// receive the numbers in order of creation.
inline void RemplirBase(essai_zez::TBaseXiZez& ABaseXi, int64_t AMembres,
                        std::vector<uint32_t>* AGroupes = nullptr,
                        std::vector<uint32_t>* AMembresCrees = nullptr) {
    std::vector<uint32_t> groupes;
    for (int32_t g = 0; g < CGroupesBase; ++g)
        groupes.push_back(essai_zez::CreerGroupe(ABaseXi, "Groupe " + std::to_string(g)));
    for (int64_t i = 0; i < AMembres; ++i) {
        const uint32_t n = essai_zez::CreerMembre(ABaseXi, NomMembre(i), SecretMembre(i),
                                                  groupes[static_cast<size_t>(i % CGroupesBase)]);
        if (AMembresCrees)
            AMembresCrees->push_back(n);
    }
    if (AGroupes)
        *AGroupes = std::move(groupes);
}

// The tables' schema in SQLite: the same columns, the secrets as their enciphered bytes, the group by
// Ident.
inline constexpr const char* CSchemaSqlite =
    "CREATE TABLE groupes(ident INTEGER PRIMARY KEY, nom TEXT NOT NULL);"
    "CREATE TABLE membres(ident INTEGER PRIMARY KEY, nom TEXT NOT NULL,"
    " secret BLOB NOT NULL, groupe INTEGER NOT NULL);";

// Creates the schema in ABase and copies ABaseXi's rows into it, in Ident order, in one transaction.
inline void EcrireSqlite(essai_zez::TBaseXiZez& ABaseXi, sqlite3* ABase) {
    ExecuterSql(ABase, CSchemaSqlite);
    ExecuterSql(ABase, "BEGIN");
    {
        TRequete g(ABase, "INSERT INTO groupes VALUES (?, ?)");
        for (uint32_t n : ABaseXi.Groupes->NumerosDansOrdreIdent()) {
            essai_zez::TGroupe groupe;
            ABaseXi.Groupes->LireArticle(n, &groupe);
            g.Entier(1, groupe.Ident);
            g.Texte(2, groupe.Nom);
            g.Pas();
            g.Reprendre();
        }
        TRequete m(ABase, "INSERT INTO membres VALUES (?, ?, ?, ?)");
        for (uint32_t n : ABaseXi.Membres->NumerosDansOrdreIdent()) {
            essai_zez::TMembre membre;
            ABaseXi.Membres->LireArticle(n, &membre);
            m.Entier(1, membre.Ident);
            m.Texte(2, membre.Nom);
            m.Octets(3, membre.Secret.FValeurChiffree.Vue());
            m.Entier(4, ABaseXi.Groupes->GetIdent(membre.Groupe));
            m.Pas();
            m.Reprendre();
        }
    }
    ExecuterSql(ABase, "COMMIT");
}

} // namespace qv::bench
