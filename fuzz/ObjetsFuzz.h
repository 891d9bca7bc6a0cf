#pragma once
// Serialisable types shared by the formatter fuzz targets. Their stream names are the ones the seeds
// hold: each target names its own classes.
#include "CommunProduits/base/Serialisable.h"

#include <cstdint>
#include <string>
#include <vector>

namespace fuzz_objets {

enum TypeGenreFuzz : uint8_t { gfA, gfB, gfC, gfD, gfE };
QV_INFO_TYPE_ENUMERATION(TypeGenreFuzz, "TypeGenreFuzz", "gfA", "gfB", "gfC", "gfD", "gfE");
using TypeGenresFuzz = qv::TEnsemble<uint8_t, 3, 20>;

// The fields every target's point class carries; C is that class, for the nested objects. Each
// class lists them in its own written order.
template <class C> struct TChampsFuzz {
    bool B = false;
    int8_t I8 = 0;
    uint16_t U16 = 0;
    int32_t I32 = 0;
    uint64_t U64 = 0;
    double D = 0;
    std::string Nom;
    qv::TGuid Guid;
    std::vector<uint8_t> Octets;
    std::vector<uint32_t> Cardinaux;
    TypeGenreFuzz Genre = gfA;
    TypeGenresFuzz Genres;
    qv::TClasse Classe = nullptr;
    qv::TRef<C> Gauche, Droite;
};

// A class the reader must refuse where a target's point class is expected, under the stream name NOM.
template <const char* NOM> class TFuzzAutreNommee : public qv::TObjetSerialisable {
    QV_CLASSE_SERIALISABLE_NOMMEE(TFuzzAutreNommee, qv::TObjetSerialisable, NOM)
    using qv::TObjetSerialisable::TObjetSerialisable;
    std::string Texte;
    QV_CHAMPS_SERIALISES(qv::TObjetSerialisable, Texte)
};

} // namespace fuzz_objets
