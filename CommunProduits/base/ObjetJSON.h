#pragma once
// JSON objects built to be written: ordered pairs (a name may come twice), written in compact
// form (no spaces). Each value is turned into its text when it is added.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qv {

// A JSON string literal, quotes included. Every control character is escaped (\b \t \n \f \r,
// the others \u00XX, DEL and U+0080..U+009F included) with the double quote and the backslash;
// other characters are kept; bytes that are not UTF-8 become U+FFFD.
std::string ChaineJSON(std::string_view ATexte);
// The same literal in pure ASCII, as the web client's exchange has it: the double quote, the
// backslash, \b \t \n \f \r escaped; every other character below 0x20 or from 0x80 upward
// written \uXXXX (upper-case hexadecimal, UTF-16 code units); DEL and the slash kept; bytes that
// are not UTF-8 become \uFFFD.
std::string ChaineJSONAscii(std::string_view ATexte);

class TJSONArray;

class TJSONObject {
public:
    TJSONObject& AjouterChaine(std::string_view ANom, std::string_view AValeur);
    TJSONObject& AjouterEntier(std::string_view ANom, int64_t AValeur);
    // NaN and infinities have no JSON form: null.
    TJSONObject& AjouterReel(std::string_view ANom, double AValeur);
    TJSONObject& AjouterBooleen(std::string_view ANom, bool AValeur);
    TJSONObject& AjouterNul(std::string_view ANom);
    // A null object is written null.
    TJSONObject& AjouterObjet(std::string_view ANom, const TJSONObject* AValeur);
    TJSONObject& AjouterTableau(std::string_view ANom, const TJSONArray* AValeur);
    // A value already in JSON text (read and checked elsewhere), written as it is.
    TJSONObject& AjouterTexteJSON(std::string_view ANom, std::string ATexteJSON) {
        return Ajouter(ANom, std::move(ATexteJSON));
    }

    size_t Nombre() const noexcept { return FPaires.size(); }
    bool Contient(std::string_view ANom) const noexcept;
    // {"nom":valeur,...}
    std::string ToJSON() const;
    // The pairs without the braces ("" without pairs).
    std::string TextePaires() const;

private:
    TJSONObject& Ajouter(std::string_view ANom, std::string ATexteValeur);
    std::vector<std::pair<std::string, std::string>> FPaires; // name, value's JSON text
};

class TJSONArray {
public:
    TJSONArray& AjouterChaine(std::string_view AValeur);
    TJSONArray& AjouterEntier(int64_t AValeur);
    TJSONArray& AjouterReel(double AValeur);
    TJSONArray& AjouterBooleen(bool AValeur);
    TJSONArray& AjouterNul();
    TJSONArray& AjouterObjet(const TJSONObject* AValeur);
    TJSONArray& AjouterTableau(const TJSONArray* AValeur);

    size_t Nombre() const noexcept { return FValeurs.size(); }
    std::string ToJSON() const;

private:
    std::vector<std::string> FValeurs; // JSON texts
};

} // namespace qv
