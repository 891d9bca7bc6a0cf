#include "web-server/project/DelegationCas.h"

#include "CommunProduits/base/EncodageUrl.h"
#include "web-server/core/TexteHttp.h"

namespace qv {

namespace {

struct TMethodeCas {
    const char* Nom;
    const char* Partie;
};
constexpr TMethodeCas CMethodesCas[] = {
    {"samlValidate", "/samlValidate?TARGET="},
    {"serviceValidate", "/serviceValidate?service="},
    {"proxyValidate", "/proxyValidate?service="},
};

} // namespace

std::string TypeParamAuthCas::GetMethodeValidation() const {
    if (ConfigStandard)
        return {};
    for (const TMethodeCas& m : CMethodesCas)
        if (http::TrouverSansCasse(UrlValidationCas, m.Nom) != std::string::npos)
            return m.Nom;
    return {};
}

std::string TypeParamAuthCas::GetUrlValidServeurCas(const std::string& AService, const std::string& AMethode,
                                                    const std::string& ATicket) const {
    std::string r;
    if (ConfigStandard) {
        if (UrlServeurCas.empty())
            return {};
        r = UrlServeurCas + AMethode;
    } else {
        if (UrlValidationCas.empty())
            return {};
        std::string base = UrlValidationCas, methode = AMethode;
        for (const TMethodeCas& m : CMethodesCas) {
            const size_t p = http::TrouverSansCasse(UrlValidationCas, std::string("/") + m.Nom);
            if (p != std::string::npos) {
                base = UrlValidationCas.substr(0, p);
                methode = m.Partie;
                break;
            }
        }
        r = base + methode;
    }
    r += EncoderParametreUrl(AService);
    if (!ATicket.empty())
        r += "&ticket=" + ATicket;
    return r;
}

} // namespace qv
