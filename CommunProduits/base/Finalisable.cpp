#include "CommunProduits/base/Finalisable.h"

#include <mutex>
#include <vector>

namespace qv {

namespace {

// A singleton may be first used from a worker thread (the meta-information registry is shared):
// the process-wide lists are guarded, never while a finaliser runs.
// Never destroyed: a holder may still register while static objects are being destroyed.
std::mutex& VerrouListes() {
    static auto* m = new std::mutex;
    return *m;
}
std::vector<TypeClasseFinalisable>& ListePrecoce() {
    static auto* l = new std::vector<TypeClasseFinalisable>;
    return *l;
}
std::vector<TypeClasseFinalisable>& ListeTardive() {
    static auto* l = new std::vector<TypeClasseFinalisable>;
    return *l;
}
std::vector<TypeClasseFinalisable>& ListeThread() {
    thread_local std::vector<TypeClasseFinalisable> l;
    return l;
}

// Last registered first, each entry removed before it runs; a finaliser that registers more is
// followed, until the 101st re-growth of the list.
void Traiter(std::vector<TypeClasseFinalisable>& liste) {
    int recroissances = 0;
    for (;;) {
        TypeClasseFinalisable c;
        size_t l;
        {
            std::lock_guard verrou(VerrouListes());
            l = liste.size();
            if (l == 0)
                return;
            c = liste[l - 1];
            liste.pop_back();
        }
        try {
            c();
        } catch (...) {
        }
        std::lock_guard verrou(VerrouListes());
        if (liste.size() > l - 1 && ++recroissances > 100)
            return;
    }
}

} // namespace

void TClasseFinalisable::EnregistrerClasseFinalisable(TypeClasseFinalisable AClasse,
                                                      TypeGenreClasseFinalisable AGenre) {
    if (!AClasse)
        return;
    std::lock_guard verrou(VerrouListes());
    switch (AGenre) {
    case cfFinalisationPrecoce:
        ListePrecoce().push_back(AClasse);
        break;
    case cfFinalisationTardive:
        ListeTardive().push_back(AClasse);
        break;
    case cfFinalisationThread:
        ListeThread().push_back(AClasse);
        break;
    }
}

void TClasseFinalisable::FinaliserTout(TypeGenreClasseFinalisable AGenre) {
    switch (AGenre) {
    case cfFinalisationPrecoce:
        Traiter(ListePrecoce());
        Traiter(ListeThread());
        break;
    case cfFinalisationThread:
        Traiter(ListeThread());
        break;
    case cfFinalisationTardive: {
        Traiter(ListePrecoce());
        Traiter(ListeThread());
        Traiter(ListeTardive());
        std::lock_guard verrou(VerrouListes());
        ListePrecoce().clear();
        ListeThread().clear();
        ListeTardive().clear();
        break;
    }
    }
}

} // namespace qv
