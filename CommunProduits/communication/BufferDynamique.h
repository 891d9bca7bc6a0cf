#pragma once
// A first-in first-out byte buffer made of a chain of heap blocks, for the older TCP link: what a
// socket delivers is appended as one block, messages are parsed out of it with a read position
// that can be saved and restored when a message is incomplete, and outgoing bytes are drained into
// a socket in pieces of at most 1024 bytes.
#include <cstddef>
#include <cstdint>

namespace qv {

// The socket side the buffer uses; the descriptor form below is the usual one.
struct ISocketOctets {
    virtual ~ISocketOctets() = default;
    // Bytes waiting to be received (0 or less: none).
    virtual int64_t OctetsEnAttente() = 0;
    // Bytes received, or negative on failure.
    virtual int64_t Recevoir(uint8_t* ATampon, size_t ATaille) = 0;
    // Bytes sent, or negative on failure.
    virtual int64_t Envoyer(const uint8_t* ADonnees, size_t ATaille) = 0;
};

// A connected socket descriptor (not owned); sends never raise SIGPIPE nor block.
class TSocketDescripteur final : public ISocketOctets {
public:
    explicit TSocketDescripteur(int ADescripteur) noexcept : FDescripteur(ADescripteur) {}
    int64_t OctetsEnAttente() override;
    int64_t Recevoir(uint8_t* ATampon, size_t ATaille) override;
    int64_t Envoyer(const uint8_t* ADonnees, size_t ATaille) override;

private:
    int FDescripteur;
};

class TBufferDynamique {
public:
    // The largest piece EcrireSocket sends at once.
    static constexpr size_t TailleEnvoiMax = 1024;

    TBufferDynamique() = default;
    TBufferDynamique(const TBufferDynamique&) = delete;
    TBufferDynamique& operator=(const TBufferDynamique&) = delete;
    ~TBufferDynamique() { Clear(); }

    // The count starts at 1. ReleaseRef frees the buffer (made with new) when the count reaches 0
    // and then answers True; below 1 already, it does nothing and answers False.
    void AddRef() noexcept { ++FRefCount; }
    bool ReleaseRef() noexcept;

    // One block holding a copy of ACount bytes (none for 0). Always True.
    bool Put(const void* ABuf, size_t ACount);
    // False, nothing consumed, when fewer than ACount bytes are unread.
    bool Get(void* ABuf, size_t ACount);
    size_t GetSize() const noexcept;
    bool EstVide() const noexcept { return FPremier == nullptr; }
    void Sauver() noexcept;
    void Restaurer() noexcept;
    // Frees the blocks read since the save and forgets it.
    void ReInitSauvegarde() noexcept;
    void Clear() noexcept;
    // Appends what the socket has waiting: False when nothing waits; a failed receive appends
    // nothing and still answers True.
    bool LireSocket(ISocketOctets& ASocket);
    // Sends the unread bytes by pieces until a piece goes out only in part. Always True.
    bool EcrireSocket(ISocketOctets& ASocket);

private:
    struct TBloc {
        TBloc* Suivant;
        uint32_t Taille;
        uint8_t* Octets() noexcept { return reinterpret_cast<uint8_t*>(this + 1); }
    };
    static TBloc* NouveauBloc(size_t ATaille);
    void Ajouter(TBloc* ABloc) noexcept;
    // Frees the blocks from FSauvePremier up to ABloc, excluded.
    void LibererJusqua(TBloc* ABloc) noexcept;

    TBloc* FPremier = nullptr;
    TBloc* FSauvePremier = nullptr;
    TBloc* FDernier = nullptr;
    int32_t FSrc = 0;
    int32_t FSauveSrc = -1;
    int32_t FRefCount = 1;
    // The saved position: its block, and the last block then (to resume after it when nothing
    // was unread).
    TBloc* FPremierSauve = nullptr;
    TBloc* FDernierSauve = nullptr;
};

} // namespace qv
