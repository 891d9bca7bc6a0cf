#include "CommunProduits/communication/BufferDynamique.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include <sys/ioctl.h>
#include <sys/socket.h>

namespace qv {

int64_t TSocketDescripteur::OctetsEnAttente() {
    int n = 0;
    if (ioctl(FDescripteur, FIONREAD, &n) != 0)
        return -1;
    return n;
}

int64_t TSocketDescripteur::Recevoir(uint8_t* ATampon, size_t ATaille) {
    return recv(FDescripteur, ATampon, ATaille, MSG_DONTWAIT);
}

int64_t TSocketDescripteur::Envoyer(const uint8_t* ADonnees, size_t ATaille) {
    return send(FDescripteur, ADonnees, ATaille, MSG_DONTWAIT | MSG_NOSIGNAL);
}

bool TBufferDynamique::ReleaseRef() noexcept {
    if (FRefCount < 1)
        return false;
    if (--FRefCount == 0) {
        delete this;
        return true;
    }
    return false;
}

TBufferDynamique::TBloc* TBufferDynamique::NouveauBloc(size_t ATaille) {
    void* p = std::malloc(sizeof(TBloc) + ATaille);
    if (!p)
        throw std::bad_alloc();
    auto* b = static_cast<TBloc*>(p);
    b->Suivant = nullptr;
    b->Taille = static_cast<uint32_t>(ATaille);
    return b;
}

void TBufferDynamique::Ajouter(TBloc* ABloc) noexcept {
    if (FDernier)
        FDernier->Suivant = ABloc;
    FDernier = ABloc;
    if (!FSauvePremier)
        FSauvePremier = ABloc;
    // Everything before was read: the new block holds the next unread bytes.
    if (!FPremier) {
        FPremier = ABloc;
        FSrc = 0;
    }
}

bool TBufferDynamique::Put(const void* ABuf, size_t ACount) {
    if (ACount == 0)
        return true;
    TBloc* b = NouveauBloc(ACount);
    std::memcpy(b->Octets(), ABuf, ACount);
    Ajouter(b);
    return true;
}

size_t TBufferDynamique::GetSize() const noexcept {
    size_t n = 0;
    for (TBloc* b = FPremier; b; b = b->Suivant)
        n += b->Taille;
    return FPremier ? n - static_cast<size_t>(FSrc) : 0;
}

bool TBufferDynamique::Get(void* ABuf, size_t ACount) {
    if (GetSize() < ACount)
        return false;
    auto* dest = static_cast<uint8_t*>(ABuf);
    while (ACount > 0) {
        const size_t dispo = FPremier->Taille - static_cast<size_t>(FSrc);
        const size_t n = ACount < dispo ? ACount : dispo;
        std::memcpy(dest, FPremier->Octets() + FSrc, n);
        dest += n;
        ACount -= n;
        FSrc += static_cast<int32_t>(n);
        if (static_cast<uint32_t>(FSrc) == FPremier->Taille) {
            // The block read whole stays allocated until released; the next one is read.
            FPremier = FPremier->Suivant;
            FSrc = 0;
        }
    }
    return true;
}

void TBufferDynamique::Sauver() noexcept {
    FSauveSrc = FSrc;
    FPremierSauve = FPremier;
    FDernierSauve = FDernier;
}

void TBufferDynamique::Restaurer() noexcept {
    if (FSauveSrc < 0)
        return;
    FSrc = FSauveSrc;
    FPremier = FPremierSauve;
    // A save taken with nothing unread resumes at the first block appended since.
    if (!FPremierSauve) {
        FPremier = FDernierSauve ? FDernierSauve->Suivant : FSauvePremier;
        FSrc = 0;
    }
    FSauveSrc = -1;
    FPremierSauve = FDernierSauve = nullptr;
}

void TBufferDynamique::LibererJusqua(TBloc* ABloc) noexcept {
    while (FSauvePremier && FSauvePremier != ABloc) {
        TBloc* suivant = FSauvePremier->Suivant;
        std::free(FSauvePremier);
        FSauvePremier = suivant;
    }
    if (!FSauvePremier)
        FDernier = nullptr;
}

void TBufferDynamique::ReInitSauvegarde() noexcept {
    LibererJusqua(FPremier);
    FSauveSrc = -1;
    FPremierSauve = FDernierSauve = nullptr;
}

void TBufferDynamique::Clear() noexcept {
    LibererJusqua(nullptr);
    FPremier = FDernier = nullptr;
    FSrc = 0;
    FSauveSrc = -1;
    FPremierSauve = FDernierSauve = nullptr;
}

bool TBufferDynamique::LireSocket(ISocketOctets& ASocket) {
    const int64_t attente = ASocket.OctetsEnAttente();
    if (attente <= 0)
        return false;
    TBloc* b = NouveauBloc(static_cast<size_t>(attente));
    const int64_t recu = ASocket.Recevoir(b->Octets(), static_cast<size_t>(attente));
    if (recu <= 0) {
        std::free(b);
        return true;
    }
    // Shrunk to what was actually received.
    if (recu < attente)
        if (void* p = std::realloc(b, sizeof(TBloc) + static_cast<size_t>(recu)))
            b = static_cast<TBloc*>(p);
    b->Taille = static_cast<uint32_t>(recu);
    Ajouter(b);
    return true;
}

bool TBufferDynamique::EcrireSocket(ISocketOctets& ASocket) {
    uint8_t piece[TailleEnvoiMax];
    for (;;) {
        const size_t taille = GetSize() < TailleEnvoiMax ? GetSize() : TailleEnvoiMax;
        if (taille == 0)
            return true;
        Sauver();
        Get(piece, taille);
        const int64_t envoye = ASocket.Envoyer(piece, taille);
        if (envoye == static_cast<int64_t>(taille)) {
            ReInitSauvegarde();
            continue;
        }
        // Only what went out is consumed.
        Restaurer();
        if (envoye > 0) {
            Get(piece, static_cast<size_t>(envoye));
            ReInitSauvegarde();
        }
        return true;
    }
}

} // namespace qv
