#pragma once
// One modification command in serialised form: the bytes of exactly one CMD block of a base stream,
// as the command writer made them, and what they are for.
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace qv {

enum TypeActionCommandeSerialisee : uint8_t {
    ACS_EcritureDansFichier = 0, // appended to the base file
    ACS_DiffusionClient = 1,     // passed on to the clients
};

// A set of TypeActionCommandeSerialisee: bit N for action N.
struct TypeActionsCommandeSerialisee {
    uint8_t Bits = 0;

    TypeActionsCommandeSerialisee() = default;
    TypeActionsCommandeSerialisee(std::initializer_list<TypeActionCommandeSerialisee> AActions) {
        for (auto a : AActions)
            Bits |= static_cast<uint8_t>(1u << a);
    }
    bool Contient(TypeActionCommandeSerialisee AAction) const noexcept { return (Bits >> AAction) & 1u; }
};

struct TypeCommandeSerialisee {
    std::vector<uint8_t> Flux;
    TypeActionsCommandeSerialisee Actions;
};

} // namespace qv
