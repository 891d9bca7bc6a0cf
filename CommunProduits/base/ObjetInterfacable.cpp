#include "CommunProduits/base/ObjetInterfacable.h"

#include "CommunProduits/base/Format.h"

#include <cxxabi.h>
#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace qv {

TObjetInterfacable::~TObjetInterfacable() { FConteneur = nullptr; }

const char* TObjetInterfacable::NomClasse() const noexcept {
    // Demangled C++ name without namespaces; for messages and traces only, never for streams.
    thread_local std::string nom;
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> d(abi::__cxa_demangle(typeid(*this).name(), nullptr, nullptr, &status),
                                             std::free);
    nom = status == 0 && d ? d.get() : typeid(*this).name();
    if (auto p = nom.rfind("::"); p != std::string::npos && nom.find('<') == std::string::npos)
        nom.erase(0, p + 2);
    return nom.c_str();
}

int32_t TObjetInterfacable::QueryInterface(const TGuid& AIID, void** AObj) {
    if (FDelegationConteneur && FConteneur)
        return FConteneur->QueryInterface(AIID, AObj);
    *AObj = nullptr;
    return ObtenirInterface(AIID, AObj) ? S_OK : E_NOINTERFACE;
}

bool TObjetInterfacable::ObtenirInterface(const TGuid& AIID, void** AObj) {
    if (AIID == IInterface::IID) {
        *AObj = CommeInterface();
    } else if (AIID == IAvecConteneur::IID) {
        *AObj = static_cast<IAvecConteneur*>(this);
    } else {
        *AObj = nullptr;
        return false;
    }
    _AddRef();
    return true;
}

int32_t TObjetInterfacable::_AddRef() {
    if (FConteneur)
        return FConteneur->_AddRef();
    return FCompteurReferences.fetch_add(1, std::memory_order_relaxed) + 1;
}

int32_t TObjetInterfacable::_Release() {
    if (IInterface* c = FConteneur) {
        // An aggregated object lives as long as its container; the container frees it.
        c->_AddRef();
        int32_t r = c->_Release() - 1;
        c->_Release();
        return r;
    }
    int32_t r = FCompteurReferences.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (r == 0 && FLiberationAutomatique && FConstructionTerminee)
        Detruire();
    return r;
}

void TObjetInterfacable::Detruire() {
    if (FDestructionCommencee)
        throw Exception(Formater("Erreur interne : double destruction d'un objet de classe %s.", {NomClasse()}));
    FDestructionCommencee = true;
    // References taken and dropped by the destructors must not free the object again.
    FLiberationAutomatique = false;
    delete this;
}

void TObjetInterfacable::Liberer() {
    if (FDestructionCommencee)
        throw Exception(Formater("Erreur interne : double destruction d'un objet de classe %s.", {NomClasse()}));
    if (FCompteurReferences.load(std::memory_order_acquire) != 0)
        throw Exception(Formater(
            "Erreur interne : tentative de destruction d'un objet de classe %s référencé comme interface.",
            {NomClasse()}));
    Detruire();
}

void TObjetInterfacable::LibererQuandInutilise() {
    if (FDestructionCommencee)
        return;
    if (!FConstructionTerminee || FConteneur || FCompteurReferences.load(std::memory_order_acquire) > 0)
        FLiberationAutomatique = true;
    else
        Detruire();
}

TRef<IInterface> TObjetInterfacable::GetConteneur() { return TRef<IInterface>(FConteneur); }

bool TObjetInterfacable::DefinirConteneur(IInterface* AConteneur, bool ADelegation) {
    if (FConteneur || !AConteneur)
        return false;
    FConteneur = AConteneur;
    for (int32_t i = FCompteurReferences.exchange(0); i > 0; --i)
        AConteneur->_AddRef();
    FDelegationConteneur = ADelegation;
    return true;
}

} // namespace qv
