#pragma once
// Completion port: the queue of finished operations that one loop thread drains. The layers that
// run asynchronous work (HTTP service, sockets) post one packet per operation they were given,
// carrying the operation's block address, a result code and a byte count; any thread may post a
// packet of its own to wake the loop. Result codes are those of the original platform (0, 38, 234,
// 995, 1229...), so that the handlers above test the codes they were written for.
// A layer may also have the loop's own wait watch a descriptor (epoll): when it is ready, the
// waiting thread finishes the operation itself, with no other thread woken and no hand-over.
//
//   TPortTerminaison port;
//   port.Poster(0, 12, &op.Overlapped);            // any thread
//   TPaquetTerminaison p;
//   if (port.Attendre(p, cDelaiPortInfini) == 0) ... // loop thread: p.Overlapped is &op.Overlapped
#include <cstdint>
#include <functional>
#include <memory>

namespace qv::plateforme {

// The block that identifies one pending operation: only its address matters; the layers never
// read or write it.
struct TOverlapped {
    uint64_t Reserve[4] = {};
};

struct TPaquetTerminaison {
    uint32_t Code = 0;
    uint32_t NbOctets = 0;
    TOverlapped* Overlapped = nullptr;
};

// Results of Attendre when no packet came out.
inline constexpr uint32_t cCodeDelaiPortEcoule = 258; // the time ran out
inline constexpr uint32_t cCodePortFerme = 735;       // the port was closed
inline constexpr int64_t cDelaiPortInfini = -1;

// A handle on a shared port: copies designate the same port, which lives while one of them (or a
// layer holding one) does. Packets posted after Fermer are dropped.
class TPortTerminaison {
public:
    TPortTerminaison();

    // Any thread. False when the port is closed.
    bool Poster(uint32_t ACode, uint32_t ANbOctets, TOverlapped* AOverlapped) const;
    // Any thread: wakes every waiter for good; later waits return cCodePortFerme at once.
    void Fermer() const;
    bool EstFerme() const;

    // Takes the oldest packet, waiting at most ADelaiMs (cDelaiPortInfini: no limit). 0 with the
    // packet in APaquet; cCodeDelaiPortEcoule or cCodePortFerme without one.
    uint32_t Attendre(TPaquetTerminaison& APaquet, int64_t ADelaiMs) const;
    // Packets waiting (for tests and traces).
    size_t NbPaquetsEnAttente() const;

    // Run by the thread in Attendre once the descriptor is ready for its direction (or failed):
    // true ends the watch with the packet in APaquet (none when its block is null), false keeps
    // watching. The function may set watches of its own.
    using TFonctionPret = std::function<bool(TPaquetTerminaison& APaquet)>;
    // Has Attendre watch ADescripteur for reading or for writing (one function per direction);
    // the descriptor must stay open until the function ran or the watch was stopped. False when
    // the port is closed or the watch could not be set.
    bool Surveiller(int ADescripteur, bool AEcriture, TFonctionPret APret) const;
    // Stops a watch without running its function; true when there was one.
    bool CesserSurveillance(int ADescripteur, bool AEcriture) const;

    bool operator==(const TPortTerminaison& AAutre) const noexcept { return FEtat == AAutre.FEtat; }

private:
    struct TEtat;
    std::shared_ptr<TEtat> FEtat;
};

} // namespace qv::plateforme
