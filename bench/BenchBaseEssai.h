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
// receive the numbers in order of creation. ASecrets, when given, holds the members' enciphered
// secrets in that order, as a copy of another base holds its source's bytes; otherwise each secret
// is enciphered anew.
inline void RemplirBase(essai_zez::TBaseXiZez& ABaseXi, int64_t AMembres,
                        std::vector<uint32_t>* AGroupes = nullptr,
                        std::vector<uint32_t>* AMembresCrees = nullptr,
                        const std::vector<TypeChaineChiffree>* ASecrets = nullptr) {
    std::vector<uint32_t> groupes;
    for (int32_t g = 0; g < CGroupesBase; ++g)
        groupes.push_back(essai_zez::CreerGroupe(ABaseXi, "Groupe " + std::to_string(g)));
    for (int64_t i = 0; i < AMembres; ++i) {
        const uint32_t groupe = groupes[static_cast<size_t>(i % CGroupesBase)];
        essai_zez::TMembre m{0, NomMembre(i), {}, groupe};
        m.Secret = ASecrets ? (*ASecrets)[static_cast<size_t>(i)] : ABaseXi.EnChaineChiffree(SecretMembre(i));
        const uint32_t n = ABaseXi.Membres->Creer(&m);
        if (AMembresCrees)
            AMembresCrees->push_back(n);
    }
    if (AGroupes)
        *AGroupes = std::move(groupes);
}

// The tables' schema in SQLite: the same columns, the secrets as their enciphered bytes, the group by
// Ident. The group is a foreign key with its index, as our members' table keeps its reference to the
// groups checked on every change and indexed by referencing member; the connection turns
// foreign_keys on to check it.
inline constexpr const char* CSchemaSqlite =
    "CREATE TABLE groupes(ident INTEGER PRIMARY KEY, nom TEXT NOT NULL);"
    "CREATE TABLE membres(ident INTEGER PRIMARY KEY, nom TEXT NOT NULL,"
    " secret BLOB NOT NULL, groupe INTEGER NOT NULL REFERENCES groupes(ident));"
    "CREATE INDEX membres_groupe ON membres(groupe);";
// The same columns alone: the group neither checked nor indexed.
inline constexpr const char* CSchemaSqliteNu =
    "CREATE TABLE groupes(ident INTEGER PRIMARY KEY, nom TEXT NOT NULL);"
    "CREATE TABLE membres(ident INTEGER PRIMARY KEY, nom TEXT NOT NULL,"
    " secret BLOB NOT NULL, groupe INTEGER NOT NULL);";

// Creates ASchema in ABase and copies ABaseXi's rows into it, in Ident order, in one transaction.
inline void EcrireSqlite(essai_zez::TBaseXiZez& ABaseXi, sqlite3* ABase,
                         const char* ASchema = CSchemaSqlite) {
    ExecuterSql(ABase, ASchema);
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
