// Arbitrary bytes as what the other process writes on a channel's socket: frames read, checked and
// handed to a peer that publishes nothing. Malformed frames must close the channel, never crash or
// allocate beyond the frame's bound.
#include "CommunProduits/base/DeclarationsBase.h"
#include "CommunProduits/communication/CanalSocket.h"

#include <cstddef>
#include <cstdint>
#include <sys/socket.h>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ATaille) {
    static const bool declare = [] {
        qv::DeclarerClasses_CommunProduitsBase();
        qv::DeclarerClassesInterlocuteurs();
        return true;
    }();
    (void)declare;
    int paire[2];
    if (ATaille > 60000 || socketpair(AF_UNIX, SOCK_STREAM, 0, paire) != 0)
        return 0;
    // Small inputs fit in the socket's buffer: written at once, then the writing side closes.
    if (write(paire[1], AData, ATaille) != static_cast<ssize_t>(ATaille)) {
        close(paire[0]);
        close(paire[1]);
        return 0;
    }
    close(paire[1]);
    auto pair = qv::Creer<qv::TInterlocuteur>(1u);
    auto canal = qv::Creer<qv::TCanalSocket>(paire[0], *pair);
    // Replies to the sources named in the frames go back through the channel, which the reader
    // side closed: they fail and are dropped.
    while (canal->Pomper(0)) {
    }
    pair->SetActif(false);
    return 0;
}
