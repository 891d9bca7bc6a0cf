#pragma once
// Classes that only group class-level routines, and the holders of process-wide singletons that
// are released at a chosen moment: when the application object goes (early), when a worker thread
// ends (per thread) or at program end (late). Each list runs in reverse order of registration.
#include <cstdint>

namespace qv {

class TClasseNonInstanciable {
public:
    TClasseNonInstanciable() = delete;
};

enum TypeGenreClasseFinalisable : uint8_t {
    cfFinalisationPrecoce = 0,
    cfFinalisationTardive = 1,
    cfFinalisationThread = 2,
};

// A singleton holder is known by its class-level Finaliser.
using TypeClasseFinalisable = void (*)();

class TClasseFinalisable : public TClasseNonInstanciable {
public:
    // No duplicate check: a holder registers once, when it creates its singleton.
    static void EnregistrerClasseFinalisable(TypeClasseFinalisable AClasse,
                                             TypeGenreClasseFinalisable AGenre);
    // Early: early list then the caller's thread list; thread: the caller's list; late: early,
    // thread, then late list, after which the lists are emptied for good.
    static void FinaliserTout(TypeGenreClasseFinalisable AGenre);
};

} // namespace qv
