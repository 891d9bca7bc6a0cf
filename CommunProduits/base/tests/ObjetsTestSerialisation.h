#pragma once
// Serialisable classes shared by the serialisation tests. Their stream names start with "TTest",
// which the list of the library's wire names leaves out.
#include "CommunProduits/base/FormateurBinaire.h"
#include "CommunProduits/base/Serialisable.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace qv::test_serial {

enum TypeCouleurTest : uint8_t { ctRouge, ctVert, ctBleu, ctJaune, ctNoir };
QV_INFO_TYPE_ENUMERATION(TypeCouleurTest, "TypeCouleurTest", "ctRouge", "ctVert", "ctBleu", "ctJaune",
                         "ctNoir");
using TypeCouleursTest = TEnsemble<TypeCouleurTest, ctRouge, ctNoir>;

// The scalar fields and the name the test classes of every format carry, in their written order.
struct TChampsScalairesTest {
    bool B = false;
    int8_t I8 = 0;
    uint8_t U8 = 0;
    int16_t I16 = 0;
    uint16_t U16 = 0;
    int32_t I32 = 0;
    uint32_t U32 = 0;
    int64_t I64 = 0;
    uint64_t U64 = 0;
    float F = 0;
    double D = 0;
    std::string Nom;
};

// Every kind of field.
class TTestPoint : public TObjetSerialisable, public TChampsScalairesTest {
    QV_CLASSE_SERIALISABLE(TTestPoint, TObjetSerialisable)
    using TObjetSerialisable::TObjetSerialisable;

    TGuid Guid;
    std::vector<uint8_t> Octets;
    std::vector<int32_t> Entiers;
    std::vector<std::string> Noms;
    TypeCouleurTest Couleur = ctRouge;
    TypeCouleursTest Couleurs;
    TClasse Classe = nullptr;
    TRef<TTestPoint> Suivant;
    QV_CHAMPS_SERIALISES(TObjetSerialisable, B, I8, U8, I16, U16, I32, U32, I64, U64, F, D, Nom, Guid, Octets,
                         Entiers, Noms, Couleur, Couleurs, Classe, Suivant)
};

class TTestPointDerive : public TTestPoint {
    QV_CLASSE_SERIALISABLE(TTestPointDerive, TTestPoint)
    using TTestPoint::TTestPoint;
    int32_t Z = 0;
    QV_CHAMPS_SERIALISES(TTestPoint, Z)
};

// Counts its constructions: a reader must not create it where another class is expected.
class TTestAutre : public TObjetSerialisable {
    QV_CLASSE_SERIALISABLE(TTestAutre, TObjetSerialisable)
    explicit TTestAutre(bool ALiberationAutomatique = true) : TObjetSerialisable(ALiberationAutomatique) {
        ++Constructions;
    }
    static inline std::atomic<int> Constructions{0};
    int32_t Valeur = 0;
    QV_CHAMPS_SERIALISES(TObjetSerialisable, Valeur)
};

// A chain of nested objects.
class TTestNoeud : public TObjetSerialisable {
    QV_CLASSE_SERIALISABLE(TTestNoeud, TObjetSerialisable)
    using TObjetSerialisable::TObjetSerialisable;
    TRef<TTestNoeud> Fils;
    QV_CHAMPS_SERIALISES(TObjetSerialisable, Fils)
};

// A class that cannot be created by a reader.
class TTestAbstrait : public TObjetSerialisable {
    QV_CLASSE_SERIALISABLE(TTestAbstrait, TObjetSerialisable)
    using TObjetSerialisable::TObjetSerialisable;
    virtual void Abstraite() = 0;
};

// Bytes of a memory stream as a vector.
inline std::vector<uint8_t> Octets(const TFluxMemoire& AFlux) {
    return AFlux.Copier();
}

// "05 00 00 00 ..." helpers for readable expectations.
inline std::vector<uint8_t> Chaine(std::string_view s) {
    std::vector<uint8_t> r(4 + s.size());
    for (int i = 0; i < 4; ++i)
        r[static_cast<size_t>(i)] = static_cast<uint8_t>(s.size() >> (8 * i));
    std::copy(s.begin(), s.end(), r.begin() + 4);
    return r;
}
inline std::vector<uint8_t> operator+(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

} // namespace qv::test_serial
