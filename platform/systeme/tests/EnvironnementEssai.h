#pragma once
// The process's environment changed for the length of a test scope, then put back.
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace qv::essai {

// Sets the variable (unsets it for nullptr) until the end of the scope.
class TVariableEnvironnement {
public:
    TVariableEnvironnement(const char* ANom, const char* AValeur) : FNom(ANom) {
        if (const char* v = std::getenv(ANom))
            FAvant = v;
        if (AValeur)
            ::setenv(ANom, AValeur, 1);
        else
            ::unsetenv(ANom);
    }
    ~TVariableEnvironnement() {
        if (FAvant)
            ::setenv(FNom.c_str(), FAvant->c_str(), 1);
        else
            ::unsetenv(FNom.c_str());
    }
    TVariableEnvironnement(const TVariableEnvironnement&) = delete;
    TVariableEnvironnement& operator=(const TVariableEnvironnement&) = delete;

private:
    std::string FNom;
    std::optional<std::string> FAvant;
};

// The process's time zone for the scope (a POSIX rule such as "CET-1CEST,M3.5.0,M10.5.0/3" needs
// no zone database).
class TFuseauHoraireEssai {
public:
    explicit TFuseauHoraireEssai(const char* ATz) : FTz(std::in_place, "TZ", ATz) { ::tzset(); }
    ~TFuseauHoraireEssai() {
        FTz.reset();
        ::tzset();
    }
    TFuseauHoraireEssai(const TFuseauHoraireEssai&) = delete;
    TFuseauHoraireEssai& operator=(const TFuseauHoraireEssai&) = delete;

private:
    std::optional<TVariableEnvironnement> FTz;
};

} // namespace qv::essai
