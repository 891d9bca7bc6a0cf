#pragma once
// Intrusive first-in first-out chain of plain objects, used by the threads' work queues. The link
// lives in the queued object, so queuing allocates nothing and a whole chain moves in constant
// time (a producer hands a batch to a consumer under a short lock). No lock of its own.
namespace qv {

class TObjetEmpilable {
public:
    TObjetEmpilable() = default;
    virtual ~TObjetEmpilable() = default;
    TObjetEmpilable(const TObjetEmpilable&) = delete;
    TObjetEmpilable& operator=(const TObjetEmpilable&) = delete;

    TObjetEmpilable* Suivant() const noexcept { return FSuivant; }
    void SetSuivant(TObjetEmpilable* ASuivant) noexcept { FSuivant = ASuivant; }

private:
    friend class TPileObjetsEmpilables;
    TObjetEmpilable* FSuivant = nullptr;
};

// An object belongs to at most one chain at a time; whoever takes it out owns it.
class TPileObjetsEmpilables {
public:
    TPileObjetsEmpilables() = default;
    // Frees the objects still in the chain.
    virtual ~TPileObjetsEmpilables();
    TPileObjetsEmpilables(const TPileObjetsEmpilables&) = delete;
    TPileObjetsEmpilables& operator=(const TPileObjetsEmpilables&) = delete;

    // Appends at the tail; nothing for an empty argument.
    void Empiler(TObjetEmpilable* AObjetEmpilable) noexcept;
    // Takes the head out, unless the chain is empty or its head is APasLui (the first object put
    // back during the current pass of a consumer loop).
    bool TryDepiler(TObjetEmpilable*& AObjetEmpilable, const TObjetEmpilable* APasLui = nullptr) noexcept;
    // Empties the chain; with ADetruireObjets the objects are freed, otherwise they stay with the
    // caller, their links as they were.
    void Vider(bool ADetruireObjets) noexcept;
    bool EstVide() const noexcept { return FPremierObjetEmpilable == nullptr; }
    // Appends the whole of APile after the tail and leaves APile empty.
    void TransfererDepuis(TPileObjetsEmpilables& APile) noexcept;

private:
    TObjetEmpilable* FPremierObjetEmpilable = nullptr;
    TObjetEmpilable* FDernierObjetEmpilable = nullptr;
};

} // namespace qv
