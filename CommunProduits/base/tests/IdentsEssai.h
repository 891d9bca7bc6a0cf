#pragma once
// Persistent identifiers of test articles, kept in a map from article number to identifier.
#include "CommunProduits/base/ResultatOperationTableau.h"

#include <cstdint>
#include <map>

namespace qv::essai {

class TIdentsEssai : public TIdentsXi {
public:
    std::map<uint32_t, uint32_t> Idents;

    uint32_t GetIdent(uint32_t ANumero) override {
        auto it = Idents.find(ANumero);
        return it == Idents.end() ? 0 : it->second;
    }
    bool ChercherNumeroParIdent(uint32_t AIdent, uint32_t& ANumero) override {
        for (auto [n, i] : Idents)
            if (i == AIdent) {
                ANumero = n;
                return true;
            }
        return false;
    }
};

} // namespace qv::essai
