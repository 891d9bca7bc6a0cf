#pragma once
// Seekable byte streams: the abstraction the formatters read and write, and the growable
// in-memory stream that a formatter creates when it is given none.
#include "CommunProduits/base/Exceptions.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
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
    // Reads until ATaille bytes came, over as many reads as it takes; EReadError "Erreur de lecture
    // du flux" when the stream ends first.
    void LireExactement(void* ABuffer, size_t ATaille);
};

// Puts a stream's position back whatever happens in between.
class TRestaurerPositionFlux {
public:
    explicit TRestaurerPositionFlux(TFlux& AFlux) : FFlux(AFlux), FPosition(AFlux.GetPosition()) {}
    ~TRestaurerPositionFlux() { FFlux.SetPosition(FPosition); }
    TRestaurerPositionFlux(const TRestaurerPositionFlux&) = delete;
    TRestaurerPositionFlux& operator=(const TRestaurerPositionFlux&) = delete;

private:
    TFlux& FFlux;
    int64_t FPosition;
};

// In-memory byte stream: size, position and a growable array. Reads and writes are inline: the
// formatters call them for every value.
class TFluxMemoire final : public TFlux {
public:
    TFluxMemoire() = default;
    explicit TFluxMemoire(std::span<const uint8_t> AContenu)
        : FOctets(AContenu.begin(), AContenu.end()), FTaille(AContenu.size()) {}
    explicit TFluxMemoire(std::vector<uint8_t>&& AContenu)
        : FOctets(std::move(AContenu)), FTaille(FOctets.size()) {}

    size_t Lire(void* ABuffer, size_t ACompte) override {
        size_t n = FPosition < FTaille ? FTaille - FPosition : 0;
        if (ACompte < n)
            n = ACompte;
        if (n) {
            std::memcpy(ABuffer, FOctets.data() + FPosition, n);
            FPosition += n;
        }
        return n;
    }
    size_t Ecrire(const void* ABuffer, size_t ACompte) override {
        if (!ACompte)
            return 0;
        const size_t fin = FPosition + ACompte;
        if (fin > FOctets.size() || FPosition > FTaille)
            Preparer(fin);
        std::memcpy(FOctets.data() + FPosition, ABuffer, ACompte);
        FPosition = fin;
        if (fin > FTaille)
            FTaille = fin;
        return ACompte;
    }
    int64_t GetPosition() const override { return static_cast<int64_t>(FPosition); }
    void SetPosition(int64_t APosition) override {
        FPosition = APosition > 0 ? static_cast<size_t>(APosition) : 0;
    }
    int64_t GetTaille() const override { return static_cast<int64_t>(FTaille); }
    void SetTaille(int64_t ATaille) override;
    void AjusterCapacite(int64_t ACapacite) override;

    size_t Restants() const noexcept { return FPosition < FTaille ? FTaille - FPosition : 0; }
    // The content, from the first byte to the size.
    std::span<const uint8_t> Octets() const noexcept { return {FOctets.data(), FTaille}; }
    // The same to write in place (a copy into a stream sized beforehand with SetTaille).
    std::span<uint8_t> OctetsModifiables() noexcept { return {FOctets.data(), FTaille}; }
    std::vector<uint8_t> Copier() const {
        return {FOctets.begin(), FOctets.begin() + static_cast<ptrdiff_t>(FTaille)};
    }
    // Hands the content over without a copy and leaves the stream empty.
    std::vector<uint8_t> Extraire() {
        FOctets.resize(FTaille);
        FTaille = 0;
        FPosition = 0;
        return std::move(FOctets);
    }

private:
    // Room up to AFin, and zeros between the size and the position.
    void Preparer(size_t AFin);

    // Allocated storage; bytes past FTaille are not part of the content.
    std::vector<uint8_t> FOctets;
    size_t FTaille = 0;
    size_t FPosition = 0;
};

} // namespace qv
