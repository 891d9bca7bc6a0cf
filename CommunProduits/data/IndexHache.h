#pragma once
// Article numbers by a 32-bit hash of their key, in open addressing with linear probing: an exact
// look-up costs one probe where an ordered tree costs a descent. A slot keeps the number and its
// hash only (8 bytes); the table never decides that two keys are equal: a look-up hands every
// number of the same hash to the caller's own key equality.
//
//   TTableHachee t;
//   t.Ajouter(12, h);
//   uint32_t n = t.Chercher(h, [&](uint32_t ANumero) { return MemeCle(ANumero, cle); });
//
// Numbers are never 0 (0 marks a free slot); the same number may not be added twice.
#include <cstddef>
#include <cstdint>
#include <memory>

namespace qv {

class TTableHachee {
public:
    void Ajouter(uint32_t ANumero, uint32_t AHache);
    // False when ANumero is not there under AHache.
    bool Retirer(uint32_t ANumero, uint32_t AHache) noexcept;
    // Empties the table and gives its memory back.
    void Vider() noexcept;
    // Room for ANombre numbers without growing.
    void Reserver(size_t ANombre);
    size_t Nombre() const noexcept { return FNombre; }
    size_t Capacite() const noexcept { return FMasque ? FMasque + 1 : 0; }
    size_t OctetsOccupes() const noexcept { return Capacite() * sizeof(TCase); }

    // The smallest number of hash AHache that AEgal accepts, 0 when none. Numbers of equal keys
    // are all met, so the answer does not depend on the order in which they were added.
    template <class F> uint32_t Chercher(uint32_t AHache, F&& AEgal) const {
        if (FNombre == 0)
            return 0;
        uint32_t r = 0;
        for (size_t i = Depart(AHache);; i = (i + 1) & FMasque) {
            const TCase c = FCases[i];
            if (c.Numero == 0)
                return r;
            if (c.Hache == AHache && (r == 0 || c.Numero < r) && AEgal(c.Numero))
                r = c.Numero;
        }
    }

private:
    struct TCase {
        uint32_t Numero;
        uint32_t Hache;
    };
    // The high bits of the hash choose the first slot.
    size_t Depart(uint32_t AHache) const noexcept { return static_cast<size_t>(AHache >> FDecalage); }
    void Redimensionner(size_t ACapacite);
    void Placer(TCase ACase) noexcept;

    std::unique_ptr<TCase[]> FCases;
    size_t FMasque = 0;
    size_t FNombre = 0;
    int32_t FDecalage = 32;
};

} // namespace qv
