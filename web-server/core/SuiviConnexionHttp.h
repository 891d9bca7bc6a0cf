#pragma once
// What the journals learn of one connection exchange beyond its request: filled by the session
// layer (session, order number, call) and by the connection server (refused body, exception).
#include <cstdint>
#include <string>

namespace qv {

class TSuiviConnexionHttp {
public:
    TSuiviConnexionHttp() { Init(); }
    void Init() {
        NumeroSession = 0;
        NumeroOrdre = 0;
        NomAppel.clear();
        Erreur.clear();
        MessageException.clear();
        IgnorerSuivi = false;
    }

    uint32_t NumeroSession;
    uint32_t NumeroOrdre;
    std::string NomAppel;
    std::string Erreur;
    std::string MessageException;
    // A journal does not record an exchange that has it.
    bool IgnorerSuivi;
};

} // namespace qv
