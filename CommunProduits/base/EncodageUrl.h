#pragma once
// Percent-encoding of URL texts, query strings taken apart and rebuilt, and a base URL joined with
// a path and parameters, for the HTTP request treatments and the single-sign-on delegations.
// Characters outside ASCII are escaped as the "%XX" of their UTF-8 bytes and decoded the same way.
//
//   EncoderParametreUrl("a b%c")                              // "a+b%25c"
//   ConstruireUrl("/app/?a=1", "page?b=2&a=3", false, false)  // "/app/page?a=3&b=2"
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

// Escaping options.
inline constexpr uint32_t URL_ESCAPE_PERCENT = 0x1000;      // "%" is escaped too
inline constexpr uint32_t URL_ESCAPE_SEGMENT_ONLY = 0x2000; // the text is one segment (below)
inline constexpr uint32_t URL_ESCAPE_AS_UTF8 = 0x40000;     // always in effect here
inline constexpr uint32_t URL_UNESCAPE_AS_UTF8 = 0x40000;   // always in effect here

inline constexpr const char* SOptionsUrlNonPrisesEnCharge =
    "Options d'encodage d'URL non prises en charge (0x%.8x)";

// Escapes as "%XX" (upper-case hexadecimal): control characters, DEL, bytes of non-ASCII characters,
// the blank and < > " { } | \ ^ [ ] `; "%" with URL_ESCAPE_PERCENT. A whole URL is escaped up to its
// first "?" or "#", the rest being kept as it is. With URL_ESCAPE_SEGMENT_ONLY the text is a piece of
// data (a path segment, a parameter name or value): it is escaped all through, and so are / ? # & =
// and "+", which would otherwise be read as structure or as a blank. EArgumentException for any
// other option.
std::string EncoderUrlOptions(std::string_view ATexte, uint32_t AOptions);
// Each "%XX" becomes its byte; a "%" not followed by two hexadecimal digits stays as it is. Bytes that
// do not form UTF-8 come out as U+FFFD. EArgumentException for an option other than
// URL_UNESCAPE_AS_UTF8.
std::string DecoderUrlOptions(std::string_view ATexte, uint32_t AOptions);
std::string EncoderUrlAvecPourcent(std::string_view ATexte);
std::string DecoderTexteUrl(std::string_view ATexte);
// For a query's names and values: a segment, "%" escaped, blanks written "+".
std::string EncoderParametreUrl(std::string_view ATexte);
// "+" read as a blank, then decoded.
std::string DecoderParametreUrl(std::string_view ATexte);

// The part before the first "?" (the whole text without one).
std::string UrlSansParametres(std::string_view AUrl);
// The value of the parameter ANom (exact case), found after "?" + ANom + "=", else after
// "&" + ANom + "=", up to the nearest "&" or "#", else to the end; decoded with DecoderParametreUrl
// when ADecoder. The parameter leaves AUrl: with its following "&" when it ended there, with its
// preceding separator when it ran to the end, alone when a fragment follows ("a?x=1#f" leaves
// "a?#f"). Empty and AUrl unchanged when the parameter is absent.
std::string ExtraireParametreUrl(std::string_view ANom, std::string& AUrl, bool ADecoder);

std::string SansBarreFinale(std::string_view ATexte);
std::string SansBarreInitiale(std::string_view ATexte);
// Adds a final "/" to a non-empty text that does not end with one.
std::string AvecBarreFinale(std::string_view ATexte);

// One parameter as written in the URL (not decoded).
struct TypeParametreUrl {
    std::string nom;
    std::string valeur;
    friend bool operator==(const TypeParametreUrl&, const TypeParametreUrl&) = default;
};

struct TypeParametresUrl {
    // In order of first appearance.
    std::vector<TypeParametreUrl> Liste;

    // The parameters of AUrl.
    static TypeParametresUrl DecoderUrl(std::string_view AUrl);
    // Each "?name=value" or "&name=value" of AUrl (the value up to the next "&", never empty)
    // replaces the value of the parameter of that name, names compared without regard to case, or
    // is appended.
    void Ajouter(std::string_view AUrl);
    // "?n1=v1&n2=v2..."; empty for no parameter.
    std::string EnChaine() const;
};

// The base without its parameters, then (unless AIgnorerChemin) the path of AComplement appended
// with one "/" between, then the parameters of the base merged with those of the complement. With
// ASansBarreAvantParametres a final "/" before the parameters is dropped.
std::string ConstruireUrl(std::string_view ABase, std::string_view AComplement, bool AIgnorerChemin,
                          bool ASansBarreAvantParametres);

} // namespace qv
