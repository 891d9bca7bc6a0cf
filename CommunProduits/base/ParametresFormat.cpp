#include "CommunProduits/base/ParametresFormat.h"

#include "platform/processus/Processus.h"

namespace qv {

TParametresFormat& ParametresFormat() {
    static TParametresFormat p{plateforme::FormatDateCourteSysteme()};
    return p;
}

std::string FormatDateCourteAnneeQuatreChiffres(std::string_view AFormatSysteme) {
    auto position = [&](char c) {
        for (size_t i = 0; i < AFormatSysteme.size(); ++i)
            if ((AFormatSysteme[i] | 0x20) == c)
                return i;
        return std::string_view::npos;
    };
    size_t j = position('d'), m = position('m'), a = position('y');
    if (a < m && m < j)
        return "yyyy/mm/dd";
    if (j < m && m < a)
        return "dd/mm/yyyy";
    return "mm/dd/yyyy";
}

} // namespace qv
