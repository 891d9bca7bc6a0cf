#pragma once
// Files that pages show before anyone logs in (an institution's logo thumbnail, a background of
// the login page), reached by a public URL whose parameter only this server can build: a JSON
// object {"i": Ident, "t": kind, "b": the loaded base's identifier, "c": CRC-32 of the bytes}
// enciphered with AES-256-CBC and written in hexadecimal. The CRC gives a changed image a new URL.
//
//   std::string url = TUrlPublique::ConstruireUrlPublique(base, ident, fup_LogoMiniature, octets, "logo.png");
//   // "fichierurlpublique/logo.png?param=9F3A..."
//   TypeParametreUrlPublique p;
//   if (TUrlPublique::LireParametre(param, p) && p.Base == base) ...
#include "CommunProduits/base/Finalisable.h"

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

enum TypeFichierUrlPublique : uint8_t { fup_LogoMiniature = 0, fup_ImageFondEcran = 1 };

inline constexpr const char* CRouteFichierUrlPublique = "fichierurlpublique";
inline constexpr const char* CPageFinMiseAJourServeur = "MAJServeurFin.html";
// Side of the box a logo thumbnail fits in.
inline constexpr int32_t CCoteMiniatureLogo = 200;
// Cache-Control max-age of an answered public file: 365 days.
inline constexpr int64_t CDureeCacheFichierUrlPubliqueSecondes = 31536000;

struct TypeParametreUrlPublique {
    uint32_t Ident = 0;
    TypeFichierUrlPublique Type = fup_LogoMiniature;
    std::string Base;
    uint32_t Crc = 0;
    friend bool operator==(const TypeParametreUrlPublique&, const TypeParametreUrlPublique&) = default;
};

class TUrlPublique : public TClasseNonInstanciable {
public:
    // "fichierurlpublique/<file name>?param=<hex>"; empty for Ident 0, empty bytes or any failure.
    static std::string ConstruireUrlPublique(std::string_view AIdentBase, uint32_t AIdent, TypeFichierUrlPublique AType,
                                             std::span<const uint8_t> AOctets, std::string_view ANomFichier);
    // The enciphered hexadecimal parameter of those values.
    static std::string ChiffrerParametre(const TypeParametreUrlPublique& AParametre);
    // False for a parameter that is empty or does not decode (hexadecimal, cipher, UTF-8, JSON,
    // members "i", "t" (0 or 1), "b", "c"); never raises.
    static bool LireParametre(std::string_view AParametre, TypeParametreUrlPublique& AResultat);
    // CRC-32 of the bytes, the register started with all bits set.
    static uint32_t CrcFichier(std::span<const uint8_t> AOctets) noexcept;
    // Whether a request path, in lower case, begins with "/fichierurlpublique".
    static bool EstCheminFichierUrlPublique(std::string_view AChemin) noexcept;
};

struct TypeCacheMiniatureLogo {
    std::vector<uint8_t> Contenu; // empty when the logo needed no scaling
    uint32_t CRC = 0;             // of the logo it was made from
};

// The logo thumbnails by the logo's Ident, for the life of the web server; an entry goes when its
// logo changes.
class TCacheMiniaturesLogo {
public:
    // The bytes to answer for the logo of AIdent when the URL asked for ACrc: the logo itself when
    // it fits in 200 x 200, else its thumbnail (made once, turned upright, PNG). Empty (answer 404)
    // when the logo is empty, its CRC is not ACrc (the entry is then dropped) or it is no picture.
    std::vector<uint8_t> Miniature(uint32_t AIdent, std::span<const uint8_t> ALogo, uint32_t ACrc);
    const TypeCacheMiniatureLogo* Entree(uint32_t AIdent) const;
    size_t Nombre() const noexcept { return FCache.size(); }

private:
    std::map<uint32_t, TypeCacheMiniatureLogo> FCache;
};

// What the loaded base gives to the public files (the product supplies its tables).
class ISourceFichiersUrlPublique {
public:
    virtual ~ISourceFichiersUrlPublique() = default;
    virtual bool BaseChargee() = 0;
    // The text that identifies the loaded base.
    virtual std::string IdentBase() = 0;
    // The content of the external file of the background image of that Ident; empty when none.
    virtual std::vector<uint8_t> ContenuImageFondEcran(uint32_t AIdent) = 0;
    // The bytes of the logo of that Ident; empty when none.
    virtual std::vector<uint8_t> ContenuLogo(uint32_t AIdent) = 0;
};

struct TypeReponseFichierUrlPublique {
    int32_t Statut = 404; // 200, 404 or 503
    std::vector<uint8_t> Contenu; // "image/png" with status 200
};

// The answer of "fichierurlpublique": 503 without a loaded base; 404 for a parameter that does not
// read, names another base, or whose file is missing or changed (any exception included); else
// the background image, or the logo through the thumbnail cache.
class TServiceFichiersUrlPublique {
public:
    TypeReponseFichierUrlPublique Repondre(ISourceFichiersUrlPublique& ASource, std::string_view AParametre);
    TCacheMiniaturesLogo& Cache() noexcept { return FCache; }

private:
    TCacheMiniaturesLogo FCache;
};

} // namespace qv
