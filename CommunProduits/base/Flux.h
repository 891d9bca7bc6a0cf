#pragma once
// Seekable byte streams: the abstraction the formatters read and write, and the growable
// in-memory stream that a formatter creates when it is given none.
#include "CommunProduits/base/Exceptions.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace qv {

// Short reads and writes, and streams that do not hold what their reader expects.
QV_DECLARER_EXCEPTION(EReadError, Exception);
QV_DECLARER_EXCEPTION(EWriteError, Exception);
inline constexpr const char* SErreurLectureFlux = "Erreur de lecture du flux";
inline constexpr const char* SErreurEcritureFlux = "Erreur d'écriture dans le flux";

class TFlux {
public:
    TFlux() = default;
    TFlux(const TFlux&) = delete;
    TFlux& operator=(const TFlux&) = delete;
    virtual ~TFlux() = default;

    // Reads up to ACompte bytes at the position; returns how many came (0 at the end).
    virtual size_t Lire(void* ABuffer, size_t ACompte) = 0;
    // Writes at the position, extending the stream; returns how many bytes were stored.
    virtual size_t Ecrire(const void* ABuffer, size_t ACompte) = 0;

    virtual int64_t GetPosition() const = 0;
    // Any position from 0 on; a position past the end extends the stream only when written.
    virtual void SetPosition(int64_t APosition) = 0;
    virtual int64_t GetTaille() const = 0;
    virtual void SetTaille(int64_t ATaille) = 0;
    // Makes room for at least ACapacite bytes without changing the size (memory streams only).
    virtual void AjusterCapacite(int64_t ACapacite) { (void)ACapacite; }

    // Bytes between the position and the end (0 when the position is past the end).
    int64_t OctetsRestants() const {
        int64_t r = GetTaille() - GetPosition();
        return r > 0 ? r : 0;
    }
};

// In-memory byte stream: size, position and a growable array.
class TFluxMemoire final : public TFlux {
public:
    TFluxMemoire() = default;
    explicit TFluxMemoire(std::span<const uint8_t> AContenu) : FOctets(AContenu.begin(), AContenu.end()) {}
    explicit TFluxMemoire(std::vector<uint8_t>&& AContenu) : FOctets(std::move(AContenu)) {}

    size_t Lire(void* ABuffer, size_t ACompte) override;
    size_t Ecrire(const void* ABuffer, size_t ACompte) override;
    int64_t GetPosition() const override { return FPosition; }
    void SetPosition(int64_t APosition) override;
    int64_t GetTaille() const override { return static_cast<int64_t>(FOctets.size()); }
    void SetTaille(int64_t ATaille) override;
    void AjusterCapacite(int64_t ACapacite) override;

    // The content, from the first byte to the size.
    std::span<const uint8_t> Octets() const noexcept { return FOctets; }
    std::vector<uint8_t> Copier() const { return FOctets; }

private:
    std::vector<uint8_t> FOctets;
    int64_t FPosition = 0;
};

} // namespace qv
