#pragma once
// Peers of two processes over one connected stream socket. Each message travels as one frame:
// IdSource and IdCible (16 bytes each), IdEchange and Autorisations (4 bytes each, little-endian),
// the length of the data (4 bytes) and the data. Frames are read by Pomper on the thread that runs
// the peer, and handed to the peer; TAttenteCanalSocket is the wait object of that thread.
#include "CommunProduits/base/Attente.h"
#include "CommunProduits/communication/Interlocuteurs.h"

namespace qv {

class TCanalSocket : public TImplemente<TObjetInterfacable, IIntermediaire> {
public:
    // The largest data of one frame; a larger length ends the channel.
    static constexpr int32_t TailleMaximaleDonnees = 16 << 20;

    // AFd is owned and closed with the channel.
    TCanalSocket(int AFd, TInterlocuteur& AInterlocuteur);

    // A message of the local peer for the other side; a bouncing reply goes straight back.
    void TraiterMessage(IIntermediaire* AIntermediaire, const TGuid& AIdSource, const TGuid& AIdCible,
                        int32_t AIdEchange, uint32_t AAutorisations, std::span<const uint8_t> ADonnees) override;
    // Hands the frames that arrive within AAttenteMs (negative: no limit) to the peer; False once
    // the other side closed or sent a malformed frame (the channel is then closed and the replies
    // the peer still awaits end with SCanalFerme).
    bool Pomper(int32_t AAttenteMs);
    bool EstOuvert() const noexcept { return FFd >= 0; }
    void Fermer();

protected:
    ~TCanalSocket() override;

private:
    bool LireExactement(void* ABuffer, size_t ATaille);
    void FermerSurErreur();

    int FFd;
    TInterlocuteur* FInterlocuteur; // the peer owns its routes to the channel, not the reverse
};

// The wait of the thread that runs the channel's peer: its blocks read the channel's frames, and
// between blocks it runs the application's idle services (the maximum waits among them). Another
// thread's Reveiller does not end a block early: the channel is the only source of events here.
class TAttenteCanalSocket : public TAttenteBloquante {
public:
    explicit TAttenteCanalSocket(TCanalSocket& ACanal) : FCanal(&ACanal) {}

protected:
    ~TAttenteCanalSocket() override = default;
    void EvaluerAttente(bool& AAttendre, bool& AVerifier) override;
    bool BloquerSurEvenement(int64_t ADelai) override;

private:
    TRef<TCanalSocket> FCanal;
};

} // namespace qv
