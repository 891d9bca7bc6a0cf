#pragma once
// The exchange factory of the tests: counts what it creates and frees.
#include "web-server/core/EchangeServeurHttp.h"

#include <atomic>

namespace qv::test {

class TFabriqueEchangesTest : public TImplemente<TObjetInterfacable, IFabriqueEchangesServeurHttp> {
public:
    TEchangeServeurHttp* CreerEchange() override {
        ++Creees;
        return CreerObjet<TEchangeServeurHttp>();
    }
    void LibererEchange(TEchangeServeurHttp* AEchange) override {
        ++Liberees;
        AEchange->Liberer();
    }
    std::atomic<int> Creees{0}, Liberees{0};
};

} // namespace qv::test
