#pragma once
// An AES cipher that travels inside serialised data: the key and IV are written in their
// scrambled form, and the cipher is rebuilt from them when the object is read.
#include "CommunProduits/base/Serialisable.h"
#include "CommunProduits/security/Chiffreur.h"

#include <cstdint>
#include <vector>

namespace qv {

class TChiffreurAESSerialisable : public TImplemente<TObjetSerialisable, IChiffreur> {
    QV_CLASSE_SERIALISABLE(TChiffreurAESSerialisable, TObjetSerialisable)

    explicit TChiffreurAESSerialisable(bool ALiberationAutomatique = true) noexcept
        : TImplemente(ALiberationAutomatique) {}

    void SerialiserTout(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) override;
    // "Erreur de déssoffuscation." for a damaged key or IV; the cipher's own errors for a key or
    // IV of a wrong length.
    void DeserialiserTout(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) override;

    // Forwarded to the cipher built when the object was read; an object never read raises
    // EExceptionChiffrement "Échec de l'opération de chiffrement".
    std::vector<uint8_t> ChiffrerTampon(const void* ASource, size_t ATaille) override;
    std::vector<uint8_t> Chiffrer(std::span<const uint8_t> AOctets) override;
    bool PermetDechiffrement() override;
    bool TryDechiffrerTampon(const void* ASource, size_t ATaille, std::vector<uint8_t>& AResultat) override;
    bool TryDechiffrer(std::span<const uint8_t> AOctets, std::vector<uint8_t>& AResultat) override;
    std::vector<uint8_t> DechiffrerTampon(const void* ASource, size_t ATaille) override;
    std::vector<uint8_t> Dechiffrer(std::span<const uint8_t> AOctets) override;
    bool VerifierChiffrement(std::span<const uint8_t> AClair, std::span<const uint8_t> AChiffre) override;
    void ControlerChiffrement(std::span<const uint8_t> AClair, std::span<const uint8_t> AChiffre) override;

protected:
    ~TChiffreurAESSerialisable() override = default;

private:
    IChiffreur& Chiffreur();

    std::vector<uint8_t> FCleOffusquee;
    std::vector<uint8_t> FIvOffusque;
    TRef<IChiffreur> FChiffreur;
};

} // namespace qv
