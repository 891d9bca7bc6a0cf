#pragma once
// An administration journal that keeps its entries as "first category,status,message".
#include "CommunProduits/base/JournalEvenements.h"

#include <string>
#include <vector>

namespace qv::essai {

class TJournalAdminEssai final : public TImplemente<TObjetInterfacable, IAdminJournalEvenement> {
public:
    std::vector<std::string> Entrees;
    void AjouterEvenement(const std::vector<std::string>& ACategories, int32_t AStatut,
                          const std::string& AMessage) override {
        Entrees.push_back(ACategories.at(0) + "," + std::to_string(AStatut) + "," + AMessage);
    }
};

} // namespace qv::essai
