#pragma once
// ASCII text helpers of the HTTP layer: header values and tokens are ASCII whatever they carry.
#include "CommunProduits/base/Format.h"

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace qv::http {

// Without the characters U+0000 to U+0020 at both ends.
std::string_view Rogner(std::string_view ATexte) noexcept;
std::string MinusculesAscii(std::string_view ATexte);
bool EgalSansCasse(std::string_view A, std::string_view B) noexcept;
bool CommencePar(std::string_view ATexte, std::string_view APrefixe) noexcept;
bool CommenceParSansCasse(std::string_view ATexte, std::string_view APrefixe) noexcept;
// Byte position of the first occurrence without regard to ASCII case, npos when none.
size_t TrouverSansCasse(std::string_view ATexte, std::string_view AMotif, size_t ADepart = 0) noexcept;
// The pieces between the separators, empty pieces included.
std::vector<std::string_view> Decouper(std::string_view ATexte, char ASeparateur);
std::string RemplacerTout(std::string_view ATexte, std::string_view ACherche, std::string_view ARemplace);

// A text of the settings or of a subclass put into HTML (element or attribute): any character may
// come, so "&", "<", ">" and quotes are escaped.
std::string Html(const std::string& ATexte);
// A format that comes from the settings: used as written when it does not fit its arguments.
std::string FormaterOuTel(const std::string& AFormat, std::initializer_list<TArgFormat> AArgs);

} // namespace qv::http
