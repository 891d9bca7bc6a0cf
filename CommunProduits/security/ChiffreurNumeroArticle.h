#pragma once
// Record numbers as the browser sees them: a 43-character URL-safe text that only the session's
// cipher turns back into the number, and only for the kind of record (class name and complement
// text) it was made for.
//
// Plain block: the number (32-bit little-endian) then the SHA-1 of "<class name><complement>
// <number in decimal>" (no separators), enciphered with AES-CBC into 32 bytes, written in
// base64url without padding.
#include "CommunProduits/base/ExceptionSerialisable.h"
#include "CommunProduits/base/ObjetInterfacable.h"
#include "CommunProduits/security/Chiffreur.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

inline constexpr const char* SNumeroChiffreInvalide = "Numéro chiffré invalide";

class EExceptionChiffrementNumeroArticle : public EExceptionSerialisable {
    QV_CLASSE_EXCEPTION_SERIALISABLE(EExceptionChiffrementNumeroArticle, EExceptionSerialisable)
    using EExceptionSerialisable::EExceptionSerialisable;
};

struct IFournisseurCle : virtual IInterface {
    QV_INTERFACE("{2DF9D324-B149-4329-8443-FAAEF738ADA9}");
    virtual std::vector<uint8_t> GetCle() = 0;
    virtual std::vector<uint8_t> GetVecteurInitialisation() = 0;
};

class TFournisseurCleExplicite : public TImplemente<TObjetInterfacable, IFournisseurCle> {
public:
    TFournisseurCleExplicite(std::vector<uint8_t> ACle, std::vector<uint8_t> AIv);
    std::vector<uint8_t> GetCle() override { return FCle; }
    std::vector<uint8_t> GetVecteurInitialisation() override { return FIv; }

protected:
    ~TFournisseurCleExplicite() override;

private:
    std::vector<uint8_t> FCle;
    std::vector<uint8_t> FIv;
};

// The object forms bind the text to the object's class name. The table forms take a table: when it
// carries persistent identifiers (TIdentsXi), the text holds the article's identifier (0 without
// one) and reading it gives the number of the article that has that identifier at that time.
// Every text that does not decode, decipher and match raises EExceptionChiffrementNumeroArticle
// SNumeroChiffreInvalide, whatever the cause.
struct IChiffreurNumeroArticle : virtual IInterface {
    QV_INTERFACE("{2C491FB2-9CCE-44AE-9B14-2A054C250CA3}");
    virtual TRef<IChiffreur> GetChiffreur() = 0;
    virtual TRef<IFournisseurCle> GetFournisseurCle() = 0;
    virtual std::string Chiffrer(uint32_t ANumero, const TObjetInterfacable& AObjet,
                                 std::string_view AComplement = {}) = 0;
    virtual std::string ChiffrerTable(uint32_t ANumero, TObjetInterfacable& ATable,
                                      std::string_view AComplement = {}) = 0;
    virtual uint32_t Dechiffrer(std::string_view ATexte, const TObjetInterfacable& AObjet,
                                std::string_view AComplement = {}) = 0;
    virtual uint32_t DechiffrerTable(std::string_view ATexte, TObjetInterfacable& ATable,
                                     std::string_view AComplement = {}) = 0;
};

// One per session. Calls must not overlap (the cipher is made at first use and kept).
class TChiffreurNumeroArticle_ : public TImplemente<TObjetInterfacable, IChiffreurNumeroArticle> {
public:
    // Without a key source: a fresh random 16-byte key and 16-byte IV (AES-128-CBC).
    explicit TChiffreurNumeroArticle_(TRef<IFournisseurCle> AFournisseurCle = {});

    TRef<IChiffreur> GetChiffreur() override;
    TRef<IFournisseurCle> GetFournisseurCle() override { return FFournisseurCle; }
    std::string Chiffrer(uint32_t ANumero, const TObjetInterfacable& AObjet, std::string_view AComplement) override;
    std::string ChiffrerTable(uint32_t ANumero, TObjetInterfacable& ATable, std::string_view AComplement) override;
    uint32_t Dechiffrer(std::string_view ATexte, const TObjetInterfacable& AObjet,
                        std::string_view AComplement) override;
    uint32_t DechiffrerTable(std::string_view ATexte, TObjetInterfacable& ATable,
                             std::string_view AComplement) override;

    using IChiffreurNumeroArticle::Chiffrer;
    using IChiffreurNumeroArticle::ChiffrerTable;
    using IChiffreurNumeroArticle::Dechiffrer;
    using IChiffreurNumeroArticle::DechiffrerTable;

protected:
    ~TChiffreurNumeroArticle_() override = default;

private:
    std::string ChiffrerNomme(uint32_t ANumero, std::string_view ANomClasse, std::string_view AComplement);
    bool TryDechiffrerNomme(std::string_view ATexte, std::string_view ANomClasse, std::string_view AComplement,
                            uint32_t& ANumero);

    TRef<IFournisseurCle> FFournisseurCle;
    TRef<IChiffreur> FChiffreur;
};

// Bytes of base64url text (no padding, no other character); false for anything else.
bool TryDecoderBase64Url(std::string_view ATexte, std::vector<uint8_t>& AOctets);

} // namespace qv
