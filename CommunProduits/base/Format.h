#pragma once
// Message formatting with the "%[index:][-][width][.prec]type" directives that the program's
// resource texts use ("Erreur interne (%2:s, 0x%0:.8x) : %1:s"). Types: d u x (upper-case hex)
// s f e g n (thousands separated by a space, decimal comma) and %% for a percent sign.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>

namespace qv {

class TArgFormat {
public:
    TArgFormat(int v) : FValeur(static_cast<int64_t>(v)) {}
    TArgFormat(long v) : FValeur(static_cast<int64_t>(v)) {}
    TArgFormat(long long v) : FValeur(static_cast<int64_t>(v)) {}
    TArgFormat(unsigned v) : FValeur(static_cast<uint64_t>(v)) {}
    TArgFormat(unsigned long v) : FValeur(static_cast<uint64_t>(v)) {}
    TArgFormat(unsigned long long v) : FValeur(static_cast<uint64_t>(v)) {}
    TArgFormat(double v) : FValeur(v) {}
    TArgFormat(const char* v) : FValeur(std::string_view(v)) {}
    TArgFormat(std::string_view v) : FValeur(v) {}
    TArgFormat(const std::string& v) : FValeur(std::string_view(v)) {}

    const std::variant<int64_t, uint64_t, double, std::string_view>& Valeur() const { return FValeur; }

private:
    std::variant<int64_t, uint64_t, double, std::string_view> FValeur;
};

// Throws EConvertError "Format '%s' incorrect ou incompatible avec l'argument" on a directive
// that does not match its argument or an index past the arguments.
std::string Formater(std::string_view AFormat, std::initializer_list<TArgFormat> AArgs);

} // namespace qv
