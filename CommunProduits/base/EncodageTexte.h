#pragma once
// Text encodings at the edge of the program: strings are UTF-8 inside; an encoding turns them into
// the bytes of a stream or a file and back. The shared instances live as long as the program.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

class TEncodage {
public:
    TEncodage(const TEncodage&) = delete;
    TEncodage& operator=(const TEncodage&) = delete;
    virtual ~TEncodage() = default;

    // UTF-8 without byte-order mark (the formatters' encoding).
    static const TEncodage& UTF8() noexcept;
    // UTF-16 little-endian ("Unicode").
    static const TEncodage& Unicode() noexcept;
    static const TEncodage& BigEndianUnicode() noexcept;
    // The ANSI code page of the system's French installations: Windows-1252.
    static const TEncodage& ANSI() noexcept;

    virtual std::string_view Nom() const noexcept = 0;
    virtual bool EstUtf8() const noexcept { return false; }
    // Byte-order mark written in front of whole text files (empty for ANSI).
    virtual std::span<const uint8_t> Preambule() const noexcept = 0;

    // Appends the bytes of AUtf8 to AOctets. Characters the encoding cannot carry become '?'.
    virtual void Encoder(std::string_view AUtf8, std::vector<uint8_t>& AOctets) const = 0;
    // Decodes AOctets; malformed sequences become U+FFFD, so the result is always valid UTF-8.
    virtual std::string Decoder(std::span<const uint8_t> AOctets) const = 0;

    std::vector<uint8_t> VersOctets(std::string_view AUtf8) const {
        std::vector<uint8_t> r;
        Encoder(AUtf8, r);
        return r;
    }

protected:
    TEncodage() = default;
};

// True when ATexte is well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool EstUtf8Valide(std::string_view ATexte) noexcept;

// Appends the code point to AUtf8 (U+FFFD for a surrogate or a value past U+10FFFF).
void AjouterCodePointUtf8(std::string& AUtf8, char32_t ACodePoint);
// Reads one code point at APos and moves APos past it; a malformed sequence yields U+FFFD and
// consumes one byte.
char32_t LireCodePointUtf8(std::string_view AUtf8, size_t& APos) noexcept;

} // namespace qv
