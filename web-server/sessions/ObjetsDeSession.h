#pragma once
// Per-session objects: how one is found or made, and its share of the session's cleanup: the handler runs
// while the subscription lives and does nothing once it is gone (the session keeps its handlers until it
// ends, and the object may be freed first).
#include "web-server/sessions/SessionHttp.h"

#include <functional>
#include <memory>

namespace qv {

class TAbonnementNettoyageSession {
public:
    TAbonnementNettoyageSession(TSessionHttp& ASession, std::function<void()> AHandler)
        : FHandler(std::make_shared<std::function<void()>>(std::move(AHandler))) {
        std::weak_ptr<std::function<void()>> handler = FHandler;
        ASession.AjouterNettoyage([handler] {
            if (auto h = handler.lock())
                (*h)();
        });
    }

private:
    std::shared_ptr<std::function<void()>> FHandler;
};

// The session's object of class T (in its per-class objects, freed with it), made by ACreer the
// first time.
template <class T, class F> T& ObjetDeSession(TSessionHttp& ASession, F&& ACreer) {
    T* objet = nullptr;
    if (!ASession.ObjetsParClasse().TryGet_(objet) || !objet) {
        objet = ACreer();
        ASession.ObjetsParClasse().EnregistrerObjet(objet, true);
    }
    return *objet;
}

} // namespace qv
