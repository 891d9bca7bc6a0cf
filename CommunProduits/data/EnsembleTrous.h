#pragma once
// The free slot positions of an in-memory table: a sorted set of numbers with ranks, kept in small
// sorted blocks so that a number freed anywhere moves at most one block, and so that growing it
// never asks the allocator for a large piece. Nested levels journal each change and undo them in
// reverse order, as the table's other transactional collections do.
#include <cstdint>
#include <memory>
#include <vector>

namespace qv {

class TEnsembleTrous {
public:
    TEnsembleTrous() = default;
    TEnsembleTrous(const TEnsembleTrous&) = delete;
    TEnsembleTrous& operator=(const TEnsembleTrous&) = delete;
    ~TEnsembleTrous();

    int32_t Count() const noexcept { return FCount; }
    // The value of rank APosition (0-based); no range check.
    uint32_t Items(int32_t APosition) const noexcept;
    // The position of the value, or its insertion place (false).
    bool Find(uint32_t AValeur, int32_t& APosition) const noexcept;
    // False (nothing journaled) when present.
    bool Add(uint32_t AValeur);
    // Removes the value of rank APosition and answers it.
    uint32_t Delete(int32_t APosition);
    bool Remove(uint32_t AValeur);
    void Clear();
    std::vector<uint32_t> ToArray() const;

    void InitTrans();
    void Commit();
    void Rollback();
    bool EnTransaction() const noexcept { return !FNiveaux.empty(); }
    int32_t NbTransactions() const noexcept { return static_cast<int32_t>(FNiveaux.size()); }

private:
    // 240 numbers keep a block below the allocator's large sizes.
    static constexpr int32_t CCapaciteBloc = 240;
    struct TBloc {
        int32_t N = 0;
        uint32_t V[CCapaciteBloc];
    };
    enum class TypeOp : uint8_t { Ajout, Retrait, Vidage };
    struct TOp {
        TypeOp Genre;
        uint32_t Valeur; // the number, or for Vidage the index of the content kept
    };

    // The block of rank APosition.
    size_t BlocDeRang(int32_t APosition) const noexcept;
    // The first block whose last value is at least AValeur (the count when none).
    size_t BlocDeValeur(uint32_t AValeur) const noexcept;
    void DecalerDebuts(size_t ADepuis, int32_t ADelta) noexcept;
    void Inserer(uint32_t AValeur, size_t ABloc, int32_t AIndice);
    uint32_t Retirer(size_t ABloc, int32_t AIndice);
    void ViderSansJournal() noexcept;
    void Journaliser(TypeOp AGenre, uint32_t AValeur);

    std::vector<std::unique_ptr<TBloc>> FBlocs;
    // The rank of each block's first value.
    std::vector<int32_t> FDebuts;
    int32_t FCount = 0;
    // One block kept when the last one empties, for the next hole.
    std::unique_ptr<TBloc> FBlocLibre;

    std::vector<TOp> FJournal;
    // Where each open level's changes begin in FJournal.
    std::vector<size_t> FNiveaux;
    // The contents an emptying inside a level removed, for its undoing.
    std::vector<std::vector<uint32_t>> FContenusVides;
};

} // namespace qv
