#pragma once
// IP addresses as byte arrays in network order (empty: no address, 4 bytes: IPv4, 16 bytes: IPv6),
// their texts, and address blocks (an address with a prefix length) with the sorted block lists of
// the address filters.
//
// A block list is sorted by address length first (IPv4 before IPv6), then by its first address as
// an unsigned big-endian number, without overlaps: the membership test is a binary search over it.
// An IPv4-mapped IPv6 address (::ffff:a.b.c.d) is a 16-byte address like any other: it never
// matches an IPv4 block.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

using TypeAdresseIp = std::vector<uint8_t>;

struct TypePlageIp {
    TypeAdresseIp Debut;
    TypeAdresseIp Fin; // same length as Debut; the range holds both ends
    bool operator==(const TypePlageIp&) const = default;
};

struct TypeBlocIp {
    TypePlageIp Plage; // Debut has every bit after the prefix cleared, Fin has them set
    int32_t NombreBits = 0;
    bool operator==(const TypeBlocIp&) const = default;
};

using TypeBlocsIp = std::vector<TypeBlocIp>;

inline constexpr const char* SAdresseIpInvalide = "Adresse IP invalide.";
inline constexpr const char* STexteAdresseIpInvalide = "\"%s\" n'est pas une adresse IP valide.";
inline constexpr const char* SSuffixeHorsBornes =
    "Le suffixe /%0.d est hors bornes, sa valeur doit être comprise entre 0 et %1:d.";
inline constexpr const char* SPlageIpVide = "Plage d'adresses IP vide.";

// IPv6 forms of the text.
enum TypeFormeIpv6 : int32_t {
    fiComplete = 0,     // eight groups of four digits
    fiSansZeros = 1,    // leading zeros of each group left out
    fiCompressee = 2,   // and the longest run of at least two zero groups written "::"
};

// Empty bytes give the empty text; a length other than 0, 4 or 16 raises SAdresseIpInvalide.
std::string AdresseIpEnTexte(const TypeAdresseIp& AAdresse, int32_t AFormeIpv6 = fiCompressee);
// Dotted decimal IPv4 (four numbers 0 to 255) or IPv6 in hexadecimal groups with at most one "::"
// standing for two or more zero groups; no embedded IPv4 notation. The empty text gives the empty
// address. On failure AAdresse is left empty.
bool TryTexteEnAdresseIp(std::string_view ATexte, TypeAdresseIp& AAdresse);
// EConvertError STexteAdresseIpInvalide when the text is not an address.
TypeAdresseIp TexteEnAdresseIp(std::string_view ATexte);

bool EstAdresseIpPrivee(const TypeAdresseIp& AAdresse);
bool EstAdresseIpBouclage(const TypeAdresseIp& AAdresse);

// The block of the address with that prefix; SSuffixeHorsBornes outside 0 .. 8 x the length.
TypeBlocIp CreerBlocIp(const TypeAdresseIp& AAdresse, int32_t ANombreBits);

// Binary search over entries 0 to ADernier of a sorted list (ADernier past the end is taken as the
// last entry).
bool AdresseDansBlocs(const TypeBlocsIp& ABlocs, int64_t ADernier, const TypeAdresseIp& AAdresse);

// The minimal list of aligned blocks covering the range, in increasing order; SPlageIpVide when the
// end is below the start; SAdresseIpInvalide when the ends differ in length or are not addresses.
TypeBlocsIp PlageEnBlocsIp(const TypePlageIp& APlage);

// Merges two sorted lists: where entries of the two lists overlap or touch, the covered range is
// written again as its minimal blocks.
TypeBlocsIp FusionnerBlocsIp(const TypeBlocsIp& A, const TypeBlocsIp& B);

// "<first address>/<prefix>".
std::string BlocIpEnTexte(const TypeBlocIp& ABloc, int32_t AFormeIpv6 = fiCompressee);
// "<address>/<prefix>" with the prefix a decimal number within the address's bits.
bool TryTexteEnBlocIp(std::string_view ATexte, TypeBlocIp& ABloc);

TypeBlocsIp CopierBlocsIp(const TypeBlocsIp& ABlocs);

// The built-in lists, in their sorted order.
const TypeBlocsIp& BlocsIpPrives();
const TypeBlocsIp& BlocsIpBouclage();

} // namespace qv
