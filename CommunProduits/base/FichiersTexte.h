#pragma once
// Streams read and written whole as text. Writing puts the encoding's byte-order mark first
// (none for ANSI); reading takes the encoding from a byte-order mark when there is one (UTF-8,
// UTF-16 LE or BE), else uses the default encoding given. Errors of the stream and of the encoding
// reach the caller unchanged.
//
//   TFichierTexte f(nom, TypeOuvertureFichier::Creer, TypeAccesFichier::LectureEcriture);
//   f.EcrireContenu("abc", TEncodage::UTF8());      // EF BB BF 61 62 63, returns 6
//   std::string texte;
//   f.LireContenu(texte, TEncodage::ANSI());        // "abc" (the mark says UTF-8), returns 6
#include "CommunProduits/base/EncodageTexte.h"
#include "CommunProduits/base/Fichiers.h"
#include "CommunProduits/base/Flux.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace qv {

// The encoding chosen for a text file in configuration records.
enum TypeEncodageFichier : uint8_t {
    TEF_Utf8 = 0,
    TEF_Unicode = 1, // UTF-16 little-endian
    TEF_ANSI = 2,    // the system ANSI code page (Windows-1252)
};
const TEncodage& EncodageDeFichier(TypeEncodageFichier AType);

// From the first byte whatever the position; returns the bytes read, mark included (0 for an empty
// stream, with ATexte ''). A stream that gives fewer bytes than its size raises EReadError.
int64_t LireTexteFlux(TFlux& AFlux, std::string& ATexte, const TEncodage& AEncodageParDefaut);
// Empties the stream, then (unless ATexte is empty) writes the mark and the text in one write;
// returns the bytes written. A short write raises EWriteError.
int64_t EcrireTexteFlux(TFlux& AFlux, std::string_view ATexte, const TEncodage& AEncodage);

// A file opened by the caller (name, creation mode, access, share mode).
class TFichierTexte : public TFluxFichier {
public:
    using TFluxFichier::TFluxFichier;
    int64_t LireContenu(std::string& AContenu, const TEncodage& AEncodageParDefaut) {
        return LireTexteFlux(*this, AContenu, AEncodageParDefaut);
    }
    int64_t EcrireContenu(std::string_view AContenu, const TEncodage& AEncodage) {
        return EcrireTexteFlux(*this, AContenu, AEncodage);
    }
};

// A growable memory stream (HTTP bodies and documents built in memory).
class TFluxMemoireTexte : public TFlux {
public:
    TFluxMemoireTexte() = default;
    explicit TFluxMemoireTexte(std::span<const uint8_t> AContenu) : FFlux(AContenu) {}

    size_t Lire(void* ABuffer, size_t ACompte) override { return FFlux.Lire(ABuffer, ACompte); }
    size_t Ecrire(const void* ABuffer, size_t ACompte) override { return FFlux.Ecrire(ABuffer, ACompte); }
    int64_t GetPosition() const override { return FFlux.GetPosition(); }
    void SetPosition(int64_t APosition) override { FFlux.SetPosition(APosition); }
    int64_t GetTaille() const override { return FFlux.GetTaille(); }
    void SetTaille(int64_t ATaille) override { FFlux.SetTaille(ATaille); }
    void AjusterCapacite(int64_t ACapacite) override { FFlux.AjusterCapacite(ACapacite); }

    std::span<const uint8_t> Octets() const noexcept { return FFlux.Octets(); }

    int64_t LireContenu(std::string& AContenu, const TEncodage& AEncodageParDefaut) {
        return LireTexteFlux(*this, AContenu, AEncodageParDefaut);
    }
    int64_t EcrireContenu(std::string_view AContenu, const TEncodage& AEncodage) {
        return EcrireTexteFlux(*this, AContenu, AEncodage);
    }

private:
    TFluxMemoire FFlux;
};

// A resource of the executable, read only: the stream reads the resource's bytes in place (they
// live as long as the program). Writing stores nothing and resizing raises EWriteError.
class TRessourceTexte : public TFlux {
public:
    explicit TRessourceTexte(std::span<const uint8_t> AOctets) noexcept : FOctets(AOctets) {}

    size_t Lire(void* ABuffer, size_t ACompte) override;
    size_t Ecrire(const void*, size_t) override { return 0; }
    int64_t GetPosition() const override { return FPosition; }
    void SetPosition(int64_t APosition) override { FPosition = APosition > 0 ? APosition : 0; }
    int64_t GetTaille() const override { return static_cast<int64_t>(FOctets.size()); }
    void SetTaille(int64_t ATaille) override;

    int64_t LireContenu(std::string& AContenu, const TEncodage& AEncodageParDefaut) {
        return LireTexteFlux(*this, AContenu, AEncodageParDefaut);
    }

private:
    std::span<const uint8_t> FOctets;
    int64_t FPosition = 0;
};

} // namespace qv
