#include "CommunProduits/base/ObjetInterfacable.h"

#include "CommunProduits/base/Format.h"

#include <cstdlib>
#include <cxxabi.h>
#include <memory>
#include <typeinfo>

namespace qv {

TObjetInterfacable::~TObjetInterfacable() {
    // An extension freed by its owner while aggregated must not stay in its container's map.
    if (FExtensible)
        FExtensible->RetirerExtension(this);
    OublierConteneur();
}

const char* TObjetInterfacable::NomClasse() const noexcept {
    // Demangled C++ name without namespaces; for messages and traces only, never for streams.
    thread_local std::string nom;
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> d(
        abi::__cxa_demangle(typeid(*this).name(), nullptr, nullptr, &status), std::free);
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
        // An aggregated object lives as long as its container. An extensible container frees its
        // self-freeing extensions itself; any other container knows nothing of us, so the release
        // that ends the shared count frees us. Decided before the last release, which may free
        // the container and, through it, this object.
        c->_AddRef();
        int32_t r = c->_Release() - 1;
        const bool seLiberer = r == 0 && !FExtensible && FLiberationAutomatique && FConstructionTerminee;
        c->_Release();
        if (seLiberer)
            Detruire();
        return r;
    }
    int32_t r = FCompteurReferences.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (r == 0 && FLiberationAutomatique && FConstructionTerminee)
        Detruire();
    return r;
}

void TObjetInterfacable::Detruire() {
    if (FDestructionCommencee)
        throw Exception(
            Formater("Erreur interne : double destruction d'un objet de classe %s.", {NomClasse()}));
    FDestructionCommencee = true;
    // References taken and dropped by the destructors must not free the object again.
    FLiberationAutomatique = false;
    delete this;
}

void TObjetInterfacable::Liberer() {
    if (FDestructionCommencee)
        throw Exception(
            Formater("Erreur interne : double destruction d'un objet de classe %s.", {NomClasse()}));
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

TRef<IInterface> TObjetInterfacable::GetConteneur() {
    return TRef<IInterface>(FConteneur);
}

bool TObjetInterfacable::DefinirConteneur(IInterface* AConteneur, bool ADelegation) {
    if (FConteneur || !AConteneur)
        return false;
    FConteneur = AConteneur;
    for (int32_t i = FCompteurReferences.exchange(0); i > 0; --i)
        AConteneur->_AddRef();
    FDelegationConteneur = ADelegation;
    return true;
}

bool TObjetInterfacableExtensible::AjouterExtension(const TGuid& AIID, IAvecConteneur* AExtension) {
    if (!FExtensions)
        FExtensions = std::make_unique<std::unordered_map<TGuid, TEntree, TGuidHash>>();
    if (!AExtension)
        return false;
    // Keeps an extension handed over uncounted alive through the queries below.
    TRef<IAvecConteneur> garde(AExtension);
    void* p = nullptr;
    if (AExtension->QueryInterface(AIID, &p) != S_OK || !p)
        return false;
    // The queried interface's reference is dropped on every path; once aggregated it counts on us.
    struct TRelacher {
        IAvecConteneur* e;
        ~TRelacher() { e->_Release(); }
    } relacher{AExtension};
    if (FExtensions->count(AIID) || !AExtension->DefinirConteneur(CommeInterface(), true))
        return false;
    auto* objet = dynamic_cast<TObjetInterfacable*>(AExtension);
    if (objet)
        objet->FExtensible = this;
    FExtensions->emplace(AIID, TEntree{p, AExtension, objet});
    return true;
}

bool TObjetInterfacableExtensible::ObtenirInterface(const TGuid& AIID, void** AObj) {
    if (TImplemente::ObtenirInterface(AIID, AObj))
        return true;
    if (FExtensions) {
        if (auto it = FExtensions->find(AIID); it != FExtensions->end()) {
            it->second.FAvecConteneur->_AddRef();
            *AObj = it->second.FInterface;
            return true;
        }
    }
    *AObj = nullptr;
    return false;
}

void TObjetInterfacableExtensible::RetirerExtension(TObjetInterfacable* AObjet) noexcept {
    if (!FExtensions)
        return;
    for (auto it = FExtensions->begin(); it != FExtensions->end();)
        it = it->second.FObjet == AObjet ? FExtensions->erase(it) : std::next(it);
}

TObjetInterfacableExtensible::~TObjetInterfacableExtensible() {
    if (!FExtensions)
        return;
    // Every extension forgets us before any is freed: none reaches a container that is going away.
    // Each keeps FExtensible until its turn, so one freed meanwhile (by a sibling that owns it)
    // leaves the map and is never visited after being freed.
    for (auto& [iid, e] : *FExtensions)
        if (e.FObjet)
            e.FObjet->FConteneur = nullptr;
    while (!FExtensions->empty()) {
        auto it = FExtensions->begin();
        TEntree e = it->second;
        FExtensions->erase(it);
        if (e.FObjet) {
            e.FObjet->FExtensible = nullptr;
            if (e.FObjet->FLiberationAutomatique && !e.FObjet->FDestructionCommencee &&
                e.FObjet->CompteurReferences() == 0)
                e.FObjet->Detruire();
        } else {
            // Another implementation of IAvecConteneur sees our count at zero and decides itself.
            e.FAvecConteneur->_AddRef();
            e.FAvecConteneur->_Release();
        }
    }
}

} // namespace qv
