#pragma once
// The delegated-login state of a browser session (CAS and the other delegations): whether the
// login came from a workspace (ENT), by its cookie, and the workspace's connection number. The
// delegated-login requests put it in the session's per-class objects; the journal line of the
// session and the account protection read it.
#include "web-server/sessions/ObjetsDeSession.h"

#include <cstdint>

namespace qv {

class TParametresCASHttpSession {
public:
    bool DepuisENT = false;
    bool ParCookie = false;
    uint32_t NumeroConnexionENT = 0;

    // Null when the session has none.
    static TParametresCASHttpSession* DeSession(const TSessionHttp& ASession) {
        TParametresCASHttpSession* p = nullptr;
        return const_cast<TSessionHttp&>(ASession).ObjetsParClasse().TryGet_(p) ? p : nullptr;
    }
    // The session's state, created the first time.
    static TParametresCASHttpSession& CreerDansSession(TSessionHttp& ASession) {
        return ObjetDeSession<TParametresCASHttpSession>(ASession, [] { return new TParametresCASHttpSession(); });
    }
    bool EstDepuisENT() const noexcept { return !ParCookie && (DepuisENT || NumeroConnexionENT != 0); }
};

} // namespace qv
