#pragma once
// Secrets kept in memory only in scrambled form, and the byte scrambling behind them.
//
// Scrambled bytes: a 4-byte prefix drawn from the secure random source, then the value padded to
// the next multiple of 16 bytes (1 to 16 pad bytes, each holding the pad length), XORed with the
// stream SuiteOctetsDerivee derives from the prefix. It hides a secret from a glance at memory or
// at a file; it is not a cipher.
#include "CommunProduits/base/Comparaisons.h"
#include "CommunProduits/base/TableauPartage.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

inline constexpr const char* SErreurDesoffuscation = "Erreur de déssoffuscation.";
inline constexpr const char* SValeurHachageTailleInattendue =
    "La valeur de hachage n'a pas la taille attendue";

// ---- Byte scrambling ----

std::vector<uint8_t> OffusquerOctets(std::span<const uint8_t> AOctets);
// The same with a given prefix (stored little-endian): the fixed form behind the random one.
std::vector<uint8_t> OffusquerOctets(std::span<const uint8_t> AOctets, uint32_t APrefixe);
// False with an empty output when the bytes are not a scrambled value (length, pad bytes).
bool TryDesoffusquerOctets(std::span<const uint8_t> AOctets, std::vector<uint8_t>& AResultat);
// Exception "Erreur de déssoffuscation." where the Try form fails.
std::vector<uint8_t> DesoffusquerOctets(std::span<const uint8_t> AOctets);

// The UTF-8 bytes of the text, scrambled.
std::vector<uint8_t> OffusquerTexte(std::string_view ATexte);
// Malformed UTF-8 in the unscrambled bytes comes out as U+FFFD.
bool TryDesoffusquerTexte(std::span<const uint8_t> AOctets, std::string& ATexte);
std::string DesoffusquerTexte(std::span<const uint8_t> AOctets);

// ---- Comparison modes ----

// Bit 0 = coIgnoreCase, bit 1 = coIgnoreNonSpace; the other options are not carried.
int32_t ModeComparaisonVersCode(TCompareOptions AMode) noexcept;
TCompareOptions CodeVersModeComparaison(int32_t ACode) noexcept;
// 0 for equal sets, else by their codes: -1, 0 or 1.
int32_t ComparerModesComparaison(TCompareOptions A, TCompareOptions B) noexcept;

// 0 at once for the same array or equal bytes; otherwise both values are unscrambled (Exception
// "Erreur de déssoffuscation." on damage) and compared by the user's language with AOptions.
int32_t ComparerOffusques(std::span<const uint8_t> A, std::span<const uint8_t> B, TCompareOptions AOptions);

// ---- Digests ----

// The MD5 digest of the UTF-8 bytes of the text; Exception "La valeur de hachage n'a pas la
// taille attendue" when the digest is not 16 bytes long.
std::array<uint8_t, 16> HacherChaineMD5(std::string_view AChaine);

// ---- Scrambled logins and passwords ----

// The layout both records share. A default record holds no value (empty array). Copies share the
// byte array, which is never changed in place.
struct TValeurOffusquee {
    TTableauPartage<uint8_t> ValeurOffusquee;
    TCompareOptions ModeComparaison;

    // Exception "Erreur de déssoffuscation." for damaged bytes and for a record never assigned.
    std::string ValeurEnClair() const;
    // Upper-case hexadecimal of the bytes, then the mode code as 32-bit little-endian hexadecimal.
    std::string EnHexa() const;
    // The clear value as searches compare it: Turkish i's folded and lower-cased when the mode
    // ignores case; accents are kept.
    std::string ValeurPourRecherche() const;

    // With the union of the two modes.
    static int32_t Comparer(const TValeurOffusquee& AGauche, const TValeurOffusquee& ADroite);
    static int32_t ComparerPourIndex(const TValeurOffusquee& AGauche, const TValeurOffusquee& ADroite,
                                     TCompareOptions AModeComparaison);
    bool MemeValeurQue(const TValeurOffusquee& AAutre) const;
    // The modes first (the smaller code first), then the values.
    int32_t ComparerModeEtValeur(const TValeurOffusquee& AAutre) const;

protected:
    // The value trimmed (U+0000 to U+0020 at both ends), scrambled, with the mode given.
    void AffecterAvecMode(std::string_view AValeur, TCompareOptions AMode);
    // EConvertError "Valeur héxadécimale incorrecte" for an odd length, a character that is not a
    // hexadecimal digit or fewer than 8 characters.
    void AffecterHexa(std::string_view AValeurHexa);
    void CopierDe(const TValeurOffusquee& ASource);
};

// A login: case ignored in comparisons.
struct TypeLoginOffusque : TValeurOffusquee {
    static inline constexpr TCompareOptions CModeParDefaut{coIgnoreCase};

    static TypeLoginOffusque Create(std::string_view ALoginEnClair);
    static TypeLoginOffusque CreateHexa(std::string_view AValeurHexa);
    void AffecterValeur(std::string_view ALoginEnClair) { AffecterAvecMode(ALoginEnClair, CModeParDefaut); }
    // A copy with its own byte array.
    TypeLoginOffusque Dupliquer() const;
};

// A password, PIN, recovery code or token: compared exactly.
struct TypeMotDePasseOffusque : TValeurOffusquee {
    static inline constexpr TCompareOptions CModeParDefaut{};

    static TypeMotDePasseOffusque Create(std::string_view AMotDePasseEnClair);
    static TypeMotDePasseOffusque CreateHexa(std::string_view AValeurHexa);
    void AffecterValeur(std::string_view AMotDePasseEnClair) {
        AffecterAvecMode(AMotDePasseEnClair, CModeParDefaut);
    }
    TypeMotDePasseOffusque Dupliquer() const;
};

} // namespace qv
