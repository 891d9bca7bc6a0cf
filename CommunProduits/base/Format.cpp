#include "CommunProduits/base/Format.h"

#include "CommunProduits/base/Exceptions.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace qv {

namespace {

[[noreturn]] void FormatIncorrect(std::string_view f) {
    throw EConvertError("Format '" + std::string(f) + "' incorrect ou incompatible avec l'argument");
}

std::string GrouperMilliers(std::string entier) {
    std::string signe;
    if (!entier.empty() && entier[0] == '-') {
        signe = "-";
        entier.erase(0, 1);
    }
    std::string r;
    int n = static_cast<int>(entier.size());
    for (int i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0)
            r += ' ';
        r += entier[static_cast<size_t>(i)];
    }
    return signe + r;
}

} // namespace

std::string Formater(std::string_view f, std::initializer_list<TArgFormat> AArgs) {
    const TArgFormat* args = AArgs.begin();
    const size_t nb = AArgs.size();
    std::string r;
    r.reserve(f.size() + 16);
    size_t prochain = 0;
    size_t i = 0;
    while (i < f.size()) {
        char c = f[i];
        if (c != '%') {
            r += c;
            ++i;
            continue;
        }
        ++i;
        if (i >= f.size())
            FormatIncorrect(f);
        if (f[i] == '%') {
            r += '%';
            ++i;
            continue;
        }
        // [index:]
        size_t j = i;
        long index = -1;
        while (j < f.size() && f[j] >= '0' && f[j] <= '9')
            ++j;
        if (j < f.size() && f[j] == ':' && j > i) {
            index = std::stol(std::string(f.substr(i, j - i)));
            i = j + 1;
        }
        bool gauche = false;
        if (i < f.size() && f[i] == '-') {
            gauche = true;
            ++i;
        }
        int largeur = -1;
        if (i < f.size() && f[i] == '*') {
            FormatIncorrect(f);
        }
        if (i < f.size() && f[i] >= '0' && f[i] <= '9') {
            largeur = 0;
            while (i < f.size() && f[i] >= '0' && f[i] <= '9')
                largeur = largeur * 10 + (f[i++] - '0');
        }
        int precision = -1;
        if (i < f.size() && f[i] == '.') {
            ++i;
            precision = 0;
            while (i < f.size() && f[i] >= '0' && f[i] <= '9')
                precision = precision * 10 + (f[i++] - '0');
        }
        if (i >= f.size())
            FormatIncorrect(f);
        char type = static_cast<char>(f[i] | 0x20);
        ++i;
        size_t k = index >= 0 ? static_cast<size_t>(index) : prochain;
        if (k >= nb)
            FormatIncorrect(f);
        prochain = k + 1;
        const auto& v = args[k].Valeur();
        std::string s;
        auto entier = [&](bool nonSigne) -> std::string {
            if (const int64_t* p = std::get_if<int64_t>(&v)) {
                if (nonSigne)
                    return std::to_string(static_cast<uint64_t>(*p));
                return std::to_string(*p);
            }
            if (const uint64_t* p = std::get_if<uint64_t>(&v))
                return std::to_string(*p);
            FormatIncorrect(f);
        };
        auto reel = [&]() -> double {
            if (const double* p = std::get_if<double>(&v))
                return *p;
            FormatIncorrect(f);
        };
        switch (type) {
        case 'd':
        case 'u': {
            s = entier(type == 'u');
            if (precision > 0) {
                bool neg = !s.empty() && s[0] == '-';
                std::string chiffres = neg ? s.substr(1) : s;
                if (static_cast<int>(chiffres.size()) < precision)
                    chiffres.insert(0, static_cast<size_t>(precision) - chiffres.size(), '0');
                s = neg ? "-" + chiffres : chiffres;
            }
            break;
        }
        case 'x': {
            uint64_t u;
            if (const int64_t* p = std::get_if<int64_t>(&v))
                u = *p < 0 && *p >= INT32_MIN ? static_cast<uint32_t>(*p) : static_cast<uint64_t>(*p);
            else if (const uint64_t* p = std::get_if<uint64_t>(&v))
                u = *p;
            else
                FormatIncorrect(f);
            char buf[17];
            auto res = std::to_chars(buf, buf + 16, u, 16);
            s.assign(buf, res.ptr);
            for (char& ch : s)
                if (ch >= 'a' && ch <= 'f')
                    ch = static_cast<char>(ch - 'a' + 'A');
            if (precision > 0 && static_cast<int>(s.size()) < precision)
                s.insert(0, static_cast<size_t>(precision) - s.size(), '0');
            break;
        }
        case 's': {
            const std::string_view* p = std::get_if<std::string_view>(&v);
            if (!p)
                FormatIncorrect(f);
            s = precision >= 0 && static_cast<size_t>(precision) < p->size() ? std::string(p->substr(0, precision))
                                                                             : std::string(*p);
            break;
        }
        case 'f':
        case 'n':
        case 'e':
        case 'g': {
            double d = reel();
            char buf[512];
            if (type == 'e') {
                std::snprintf(buf, sizeof buf, "%.*E", precision < 0 ? 14 : (precision > 0 ? precision - 1 : 0), d);
            } else if (type == 'g') {
                std::snprintf(buf, sizeof buf, "%.*G", precision < 0 ? 15 : precision, d);
            } else {
                std::snprintf(buf, sizeof buf, "%.*f", precision < 0 ? 2 : precision, d);
            }
            s = buf;
            if (type == 'n' && std::isfinite(d)) {
                size_t pt = s.find('.');
                std::string ent = s.substr(0, pt);
                std::string dec = pt == std::string::npos ? std::string() : s.substr(pt + 1);
                s = GrouperMilliers(ent) + (dec.empty() ? "" : "," + dec);
            } else {
                for (char& ch : s)
                    if (ch == '.')
                        ch = ',';
            }
            break;
        }
        default:
            FormatIncorrect(f);
        }
        if (largeur > 0 && static_cast<int>(s.size()) < largeur) {
            if (gauche)
                s.append(static_cast<size_t>(largeur) - s.size(), ' ');
            else
                s.insert(0, static_cast<size_t>(largeur) - s.size(), ' ');
        }
        r += s;
    }
    return r;
}

} // namespace qv
