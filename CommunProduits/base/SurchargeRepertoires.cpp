#include "CommunProduits/base/SurchargeRepertoires.h"

namespace qv {

bool TSurchargeRepertoireWindows::AjouterSurcharge(const std::string& ACle, const std::string& AValeur) {
    return FSurcharges.emplace(ACle, AValeur).second;
}

std::vector<std::string> TSurchargeRepertoireWindows::Cles() {
    FConsultee = true;
    std::vector<std::string> r;
    r.reserve(FSurcharges.size());
    for (const auto& [cle, valeur] : FSurcharges)
        r.push_back(cle);
    return r;
}

std::string TSurchargeRepertoireWindows::Surcharge(const std::string& ACle) {
    FConsultee = true;
    auto it = FSurcharges.find(ACle);
    return it == FSurcharges.end() ? std::string() : it->second;
}

} // namespace qv
