#pragma once
// Class references. C++ has no class objects, so every class that a stream, a registry or a
// dictionary must name carries one descriptor: a static constant holding its explicit name (the
// name written into streams, never derived from typeid) and its parent's descriptor.
#include <atomic>
#include <string_view>

namespace qv {

struct IMetaInfo;
struct IMetaInfoClasse;

struct TInfoClasse {
    std::string_view Nom;
    const TInfoClasse* Parent = nullptr;
    // Attaches the class's instantiators to its meta-information entry ("virtual class operation"
    // DeclarerInstanciateurs); null for a class that is only named, never created by a reader.
    void (*DeclarerInstanciateurs)(const TInfoClasse& AClasse, IMetaInfo& AEntree) = nullptr;
    // The class's entry once declared with its instantiators, so that writers find it without the
    // registry's lock; kept by the registry (MetaInfo.cpp), which clears it when it lets entries go.
    mutable std::atomic<IMetaInfoClasse*> EntreeDeclaree{nullptr};
};

// A class reference; null stands for no class.
using TClasse = const TInfoClasse*;

// True when AClasse is AAncetre or one of its descendants.
constexpr bool HeriteDe(TClasse AClasse, TClasse AAncetre) noexcept {
    for (; AClasse; AClasse = AClasse->Parent)
        if (AClasse == AAncetre)
            return true;
    return false;
}

// The root of every class hierarchy ("TObject", no parent) and the interfaced object's descriptor.
const TInfoClasse& ClasseRacine() noexcept;
const TInfoClasse& ClasseObjetInterfacable() noexcept;

} // namespace qv
