#include "platform/processus/Processus.h"

#include <clocale>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <langinfo.h>
#include <limits.h>
#include <locale.h>
#include <unistd.h>

namespace qv::plateforme {

std::vector<std::string> ArgumentsProcessus() {
    std::vector<std::string> args;
    std::ifstream f("/proc/self/cmdline", std::ios::binary);
    std::string tout((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    // Each argument ends with a null byte, an empty one included.
    size_t debut = 0;
    while (debut < tout.size()) {
        size_t fin = tout.find('\0', debut);
        if (fin == std::string::npos)
            fin = tout.size();
        args.emplace_back(tout, debut, fin - debut);
        debut = fin + 1;
    }
    char chemin[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", chemin, sizeof chemin);
    if (n > 0 && static_cast<size_t>(n) < sizeof chemin) {
        if (args.empty())
            args.emplace_back();
        args[0].assign(chemin, static_cast<size_t>(n));
    }
    return args;
}

std::string ConvertirFormatDateStrftime(std::string_view AFormat) {
    std::string r;
    for (size_t i = 0; i < AFormat.size(); ++i) {
        char c = AFormat[i];
        if (c != '%') {
            r += c;
            continue;
        }
        if (++i >= AFormat.size())
            break;
        // Flags and widths of the GNU forms ("%-d", "%0e", "%4Y") change nothing of the order.
        while (i < AFormat.size() && (AFormat[i] == '-' || AFormat[i] == '_' || AFormat[i] == '0' ||
                                      AFormat[i] == '^' || AFormat[i] == '#' || AFormat[i] == 'E' ||
                                      AFormat[i] == 'O' || (AFormat[i] >= '1' && AFormat[i] <= '9')))
            ++i;
        if (i >= AFormat.size())
            break;
        switch (AFormat[i]) {
        case 'd':
            r += "dd";
            break;
        case 'e':
            r += "d";
            break;
        case 'm':
            r += "mm";
            break;
        case 'y':
            r += "yy";
            break;
        case 'Y':
            r += "yyyy";
            break;
        case 'D':
            r += "mm/dd/yy";
            break;
        case 'F':
            r += "yyyy-mm-dd";
            break;
        case '%':
            r += '%';
            break;
        default:
            break;
        }
    }
    return r;
}

std::string FormatDateCourteSysteme() {
    locale_t loc = ::newlocale(LC_TIME_MASK, "", static_cast<locale_t>(0));
    if (loc == static_cast<locale_t>(0))
        loc = ::newlocale(LC_TIME_MASK, "C", static_cast<locale_t>(0));
    if (loc == static_cast<locale_t>(0))
        return ConvertirFormatDateStrftime("%m/%d/%y");
    std::string fmt = ::nl_langinfo_l(D_FMT, loc);
    ::freelocale(loc);
    return ConvertirFormatDateStrftime(fmt);
}

void AfficherMessageSysteme(std::string_view ATitre, std::string_view ATexte) {
    std::string ligne;
    if (!ATitre.empty())
        ligne.append(ATitre).append(" : ");
    ligne.append(ATexte).append("\n");
    std::fwrite(ligne.data(), 1, ligne.size(), stderr);
    std::fflush(stderr);
}

} // namespace qv::plateforme
