#include "CommunProduits/base/ServiceNTVantrel.h"

#include "CommunProduits/base/LigneDeCommande.h"

#include <algorithm>
#include <cctype>

namespace qv {

bool TSingletonServiceNTVantrel::EstLance() {
    constexpr std::string_view commutateur = "-svc";
    for (int i = 1, n = TLigneDeCommande::ParamCount(); i <= n; ++i) {
        std::string p = TLigneDeCommande::ParamStr(i);
        if (p.size() == commutateur.size() &&
            std::equal(p.begin(), p.end(), commutateur.begin(),
                       [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; }))
            return true;
    }
    return false;
}

} // namespace qv
