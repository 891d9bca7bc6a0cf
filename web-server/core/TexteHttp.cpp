#include "web-server/core/TexteHttp.h"

#include "CommunProduits/base/Chaines.h"
#include "CommunProduits/base/Exceptions.h"

namespace qv::http {

namespace {
char Minuscule(char c) noexcept {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
} // namespace

std::string_view Rogner(std::string_view ATexte) noexcept {
    while (!ATexte.empty() && static_cast<unsigned char>(ATexte.front()) <= 0x20)
        ATexte.remove_prefix(1);
    while (!ATexte.empty() && static_cast<unsigned char>(ATexte.back()) <= 0x20)
        ATexte.remove_suffix(1);
    return ATexte;
}

std::string MinusculesAscii(std::string_view ATexte) {
    std::string r(ATexte);
    for (char& c : r)
        c = Minuscule(c);
    return r;
}

bool EgalSansCasse(std::string_view A, std::string_view B) noexcept {
    if (A.size() != B.size())
        return false;
    for (size_t i = 0; i < A.size(); ++i)
        if (Minuscule(A[i]) != Minuscule(B[i]))
            return false;
    return true;
}

bool CommencePar(std::string_view ATexte, std::string_view APrefixe) noexcept {
    return ATexte.substr(0, APrefixe.size()) == APrefixe;
}

bool CommenceParSansCasse(std::string_view ATexte, std::string_view APrefixe) noexcept {
    return ATexte.size() >= APrefixe.size() && EgalSansCasse(ATexte.substr(0, APrefixe.size()), APrefixe);
}

size_t TrouverSansCasse(std::string_view ATexte, std::string_view AMotif, size_t ADepart) noexcept {
    if (AMotif.size() > ATexte.size())
        return std::string_view::npos;
    for (size_t i = ADepart; i + AMotif.size() <= ATexte.size(); ++i)
        if (EgalSansCasse(ATexte.substr(i, AMotif.size()), AMotif))
            return i;
    return std::string_view::npos;
}

std::vector<std::string_view> Decouper(std::string_view ATexte, char ASeparateur) {
    std::vector<std::string_view> r;
    size_t debut = 0;
    for (;;) {
        const size_t p = ATexte.find(ASeparateur, debut);
        if (p == std::string_view::npos) {
            r.push_back(ATexte.substr(debut));
            return r;
        }
        r.push_back(ATexte.substr(debut, p - debut));
        debut = p + 1;
    }
}

std::string RemplacerTout(std::string_view ATexte, std::string_view ACherche, std::string_view ARemplace) {
    if (ACherche.empty())
        return std::string(ATexte);
    std::string r;
    size_t debut = 0;
    for (size_t p; (p = ATexte.find(ACherche, debut)) != std::string_view::npos; debut = p + ACherche.size()) {
        r.append(ATexte.substr(debut, p - debut));
        r.append(ARemplace);
    }
    r.append(ATexte.substr(debut));
    return r;
}

std::string Html(const std::string& ATexte) {
    return EchapperTexteXml(ATexte, true);
}

std::string FormaterOuTel(const std::string& AFormat, std::initializer_list<TArgFormat> AArgs) {
    try {
        return Formater(AFormat, AArgs);
    } catch (const EConvertError&) {
        return AFormat;
    }
}

} // namespace qv::http
