#pragma once
// Random text for accounts: passwords from character classes without look-alike characters, the
// matching policy check, pronounceable pseudo-words, numbers avoiding given values, new GUIDs.
// Every draw comes from the system's secure random source: these texts become passwords, PINs and
// tokens, which a seeded generator would let an observer predict.
#include "CommunProduits/base/Exceptions.h"
#include "CommunProduits/base/Finalisable.h"
#include "CommunProduits/base/Guid.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

namespace qv {

QV_DECLARER_EXCEPTION(EArgumentOutOfRangeException, EArgumentException);

inline constexpr const char* SNombreCaracteresSansDoublons =
    "Le nombre de caractères demandé sans doublons (%d) dépasse l'ensemble des caractères disponibles (%d)";
inline constexpr const char* SNombreCaracteresObligatoires = "Le nombre de caractères demandé (%d) doit être "
                                                             "supérieur ou égal aux nombres d'éléments "
                                                             "obligatoires à insérer (%d)";
inline constexpr const char* SAucunCaractereATirer = "Aucune classe de caractères dans laquelle tirer";
inline constexpr const char* SLongueursMotIncorrectes =
    "Longueurs de mot incorrectes (minimum %d, maximum %d)";
inline constexpr const char* SAucuneValeurLibre = "Aucune valeur libre entre 1 et %d";

// ---- The secure random source ----

// Exception "Erreur interne (...)" naming the failed call when the source fails.
void TirerOctetsSurs(void* ATampon, size_t ATaille);
// Uniform in [0, ABorne); 0 for a bound of 0 or 1.
uint32_t TirerEntierSur(uint32_t ABorne);
// Uniform in [0, 1).
double TirerReelSur();

// ---- Character classes ----

enum TypePwdChar : uint8_t { tcNum, tcLet, tcMin, tcMaj, tcSpe };
inline constexpr int CNombreTypesPwdChar = 5;

class TypesPwdChar {
public:
    constexpr TypesPwdChar() noexcept = default;
    constexpr TypesPwdChar(std::initializer_list<TypePwdChar> AClasses) noexcept {
        for (TypePwdChar c : AClasses)
            Inclure(c);
    }
    constexpr bool Contient(TypePwdChar AClasse) const noexcept { return (FBits >> AClasse) & 1u; }
    constexpr void Inclure(TypePwdChar AClasse) noexcept {
        FBits = static_cast<uint8_t>(FBits | (1u << AClasse));
    }
    constexpr void Exclure(TypePwdChar AClasse) noexcept {
        FBits = static_cast<uint8_t>(FBits & ~(1u << AClasse));
    }
    constexpr bool EstVide() const noexcept { return FBits == 0; }
    constexpr int Nombre() const noexcept {
        int n = 0;
        for (uint8_t b = FBits; b; b &= static_cast<uint8_t>(b - 1))
            ++n;
        return n;
    }
    constexpr uint8_t Valeur() const noexcept { return FBits; }
    friend constexpr TypesPwdChar operator+(TypesPwdChar A, TypesPwdChar B) noexcept {
        TypesPwdChar r;
        r.FBits = static_cast<uint8_t>(A.FBits | B.FBits);
        return r;
    }
    friend constexpr bool operator==(TypesPwdChar, TypesPwdChar) noexcept = default;

private:
    uint8_t FBits = 0;
};

// One entry per class, -1 for no limit.
using TypeOccurences = std::array<int32_t, CNombreTypesPwdChar>;
inline constexpr TypeOccurences COccurencesSansLimite{-1, -1, -1, -1, -1};

// The alphabets drawn from: 0, 1, i, l, o, I, L and O are left out, being easy to mistake.
inline constexpr std::array<std::string_view, CNombreTypesPwdChar> CAlphabetsPwdChar{
    "23456789", "abcdefghjkmnpqrstuvwxyzABCDEFGHJKMNPQRSTUVWXYZ", "abcdefghjkmnpqrstuvwxyz",
    "ABCDEFGHJKMNPQRSTUVWXYZ", "&$*%!?#@+="};

class TCustomCodage : public TClasseNonInstanciable {
public:
    // ANombreCaracteres characters from the classes of APossibles and AObligatoires, one at least
    // of each mandatory class. EArgumentOutOfRangeException when the count cannot be met.
    static std::string GetRandomString(int32_t ANombreCaracteres, bool ASansRepetition,
                                       TypesPwdChar APossibles, TypesPwdChar AObligatoires);
    static std::string GetRandomString(int32_t ANombreCaracteres, bool ASansRepetition,
                                       TypesPwdChar APossibles, TypesPwdChar AObligatoires,
                                       const TypeOccurences& AOccurencesMax);

    // The password-policy check: true when no error was found. Letters count as tcLet and as tcMin
    // or tcMaj; tcSpe is every character outside the four other classes. AErrTypesManquants also
    // takes a class counted fewer times than its AOccurencesMin entry (-1: no minimum).
    static bool VerifierString(std::string_view AString, int32_t ANbCaracteresMin, bool ASansRepetition,
                               TypesPwdChar AObligatoires, std::span<const std::string> AChainesInterdites,
                               const TypeOccurences& AOccurencesMin, TypesPwdChar& AErrTypesManquants,
                               bool& AErrTropCourt, bool& AErrRepetitions, bool& AErrChaines);
};

class TRandomMot : public TClasseNonInstanciable {
public:
    // A pronounceable pseudo-word of French-looking units, cut to ALongueurMax when that is
    // positive (0: at most ALongueurMin + 255). EArgumentOutOfRangeException when no length fits
    // both bounds.
    static std::string GetMot(int32_t ALongueurMax, int32_t ALongueurMin);
};

class TRandomObjet : public TClasseNonInstanciable {
public:
    // A value from 1 to AMaxElement outside AInterdits; EArgumentOutOfRangeException when none is
    // left.
    static uint32_t GetCardinal(int32_t AMaxElement, std::span<const uint32_t> AInterdits);
};

class TQVFactoryGUID : public TClasseNonInstanciable {
public:
    // A new random GUID (version 4): "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", upper case.
    static std::string CreateGUID();
    // The same as a value.
    static TGuid Creer();
    // Its 16 bytes in memory order as 32 upper-case hexadecimal digits.
    static std::string CreateGUIDHexa();
};

} // namespace qv
