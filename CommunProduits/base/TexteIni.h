#pragma once
// INI texts of the program's own small files (the languages file, the service's start test file):
// "[Section]" lines, then "key=value" lines. Section and key names are compared without regard
// to ASCII case, like the system's own INI reading.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qv {

struct TSectionIni {
    std::string Nom;
    std::vector<std::pair<std::string, std::string>> Valeurs; // in text order
};

// Sections in text order. A leading byte-order mark is skipped; names, keys and values are
// trimmed; lines outside any section, lines without "=" and comments (";" or "#") are ignored.
std::vector<TSectionIni> LireTexteIni(std::string_view ATexte);
// The value of the first ACle of the section; "" when absent.
std::string ValeurIni(const TSectionIni& ASection, std::string_view ACle);
// The first ACle found in the sections named ASection, in text order; "" when absent.
std::string ValeurIni(const std::vector<TSectionIni>& ASections, std::string_view ASection,
                      std::string_view ACle);

} // namespace qv
