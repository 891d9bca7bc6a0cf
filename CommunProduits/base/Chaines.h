#pragma once
// Free routines on text and small values. Texts are UTF-8. Positions are 1-based byte positions
// in the UTF-8 text; a length "in characters" counts UTF-16 units, the unit the program's texts
// are measured in wherever a width is at stake. "Trimming" removes the characters U+0000 to U+0020
// from both ends.
#include "CommunProduits/base/Comparaisons.h"
#include "CommunProduits/base/TableauPartage.h"

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

class TEncodage;

inline constexpr const char* SChaineTronquee = "Chaîne de caractères tronquée";
inline constexpr const char* SValeurHexadecimaleIncorrecte = "Valeur héxadécimale incorrecte";

// ---- UTF-8 and UTF-16 ----

// The number of UTF-16 units of the text (a malformed byte counts as one U+FFFD).
int32_t LongueurUtf16(std::string_view ATexte) noexcept;
// Malformed sequences become U+FFFD.
std::u16string Utf8VersUtf16(std::string_view ATexte);
// Unpaired surrogates become U+FFFD.
std::string Utf16VersUtf8(std::u16string_view ATexte);

// ---- Splitting, joining and editing ----

// Position of the last occurrence of ASousChaine, searching backward from
// length(ATexte) - length(ASousChaine) + 1, or from ADepart when 0 < ADepart < that value.
// 0 when not found or when the start is below 1; an empty ASousChaine gives the start.
int32_t PositionDerniereOccurrence(std::string_view ASousChaine, std::string_view ATexte,
                                   int32_t ADepart = 0);
// ATexte followed by spaces up to ALongueur characters; never truncated.
std::string CompleterADroite(std::string_view ATexte, int32_t ALongueur);
// Removes every occurrence of each character (code point) of ACaracteres.
void SupprimerCaracteres(std::string& ATexte, std::string_view ACaracteres);
// Replaces every occurrence of each character of ACaracteres by ARemplacement, one pass per
// character in order, each pass working on the result of the previous one.
void RemplacerCaracteres(std::string& ATexte, std::string_view ACaracteres, std::string_view ARemplacement);
// The part before the first separator; ATexte keeps what follows it. Without a separator the
// whole text is returned and ATexte emptied.
std::string ExtrairePremierElement(std::string& ATexte, std::string_view ASeparateur);
std::string ExtrairePremierElementParCaractere(std::string& ATexte, char32_t ASeparateur);
bool CaractereDansChaine(char32_t ACaractere, std::string_view ATexte) noexcept;
// The parts between separators. ANombreMax 0 gives no part, a negative one no limit, n > 0 at most
// n parts, the last holding the rest of the text. An empty separator is never found.
std::vector<std::string> DecouperChaine(std::string_view ATexte, std::string_view ASeparateur,
                                        int32_t ANombreMax = -1, bool AAvecTrim = false);
std::string JoindreChaines(std::string_view ASeparateur, std::span<const std::string> AElements);
std::string JoindreChaines(std::string_view ASeparateur, std::initializer_list<std::string> AElements);
// The first character upper-cased by its simple case mapping.
std::string PremiereLettreMajuscule(std::string_view ATexte);
// ATexte trimmed: without the characters U+0000 to U+0020 at both ends.
std::string_view Rogner(std::string_view ATexte) noexcept;
// The letters A to Z lowered; every other byte as it is (names, keys and identifiers of the system).
std::string MinusculesAscii(std::string_view ATexte);
// The letters a to z raised; every other byte as it is.
std::string MajusculesAscii(std::string_view ATexte);
// Equal once the letters A to Z are folded to lower case; every other byte compares as it is
// (names, keys and identifiers that the system itself compares that way).
bool EgalSansCasseAscii(std::string_view A, std::string_view B) noexcept;

// A set of the characters U+0000 to U+00FF.
using TEnsembleCaracteres8 = std::bitset<256>;
TEnsembleCaracteres8 EnsembleCaracteres8(std::u32string_view ACaracteres);
// Each maximal run of characters of AEnsemble becomes one ARemplacement.
std::string RemplacerSuitesDeCaracteres(std::string_view ATexte, const TEnsembleCaracteres8& AEnsemble,
                                        char32_t ARemplacement);
// Each element, its separators and escape characters escaped, followed by the separator
// ("a;b;" for a and b).
std::string JoindreAvecEchappement(std::span<const std::string> AElements, char32_t ASeparateur,
                                   char32_t AEchappement);
// The inverse; Exception "Chaîne de caractères tronquée" when characters follow the last separator
// or the text ends with an escape character.
std::vector<std::string> DecouperAvecEchappement(std::string_view ATexte, char32_t ASeparateur,
                                                 char32_t AEchappement);
// The text inside matching double quotes or apostrophes, doubled quotes made single.
std::string RetirerGuillemets(std::string_view ATexte);
void AjouterAvecSeparateur(std::string& ATexte, std::string_view AElement, std::string_view ASeparateur);

// ---- Normalisation ----

// Mapping options of ReplierChaine; only these three are known, and the first two exclude each
// other and the third.
inline constexpr uint32_t MAP_PRECOMPOSED = 0x20;
inline constexpr uint32_t MAP_COMPOSITE = 0x40;
inline constexpr uint32_t MAP_EXPAND_LIGATURES = 0x2000;

// Decomposes (MAP_COMPOSITE), composes (MAP_PRECOMPOSED) or expands ligatures. Invalid options
// raise "Erreur interne (FoldString, ...)".
std::string ReplierChaine(std::string_view ATexte, uint32_t AOptions);
// Removes the combining marks U+0300 to U+036F from the decomposed text, then recomposes.
std::string SupprimerAccents(std::string_view ATexte);
std::string DevelopperLigatures(std::string_view ATexte);
// U+0131 becomes "i" and U+0130 "I".
std::string RemplacerITurcs(std::string_view ATexte);
// The form texts are compared in for searching: Turkish i's folded (when AOptions is not empty and
// ATurc), accents removed (coIgnoreNonSpace), lower-cased (coIgnoreCase), independent of any locale.
std::string NormaliserPourRecherche(std::string_view ATexte, TCompareOptions AOptions, bool ATurc = true);

// ---- Encodings and bytes ----

// Frees an encoding of one's own and sets the pointer to nullptr; the shared encodings stay.
void LibererEncodage(const TEncodage*& AEncodage);
// The encoding announced by a byte-order mark at the start of ATampon (UTF-8, UTF-16 LE or BE)
// and the mark's length; without a mark, AEncodageParDefaut and 0.
int32_t DetecterEncodage(std::span<const uint8_t> ATampon, const TEncodage*& AEncodage,
                         const TEncodage* AEncodageParDefaut) noexcept;
// Through the encoding and back: characters it cannot carry come out as its replacement.
std::string ConvertirParEncodage(std::string_view ATexte, const TEncodage& AEncodage);
bool ContientNonAscii(std::string_view ATexte) noexcept;
// Ligatures expanded, other non-ASCII characters and ? * , " ~ / \ < > : | removed, spaces as "_".
std::string NomFichierAscii(std::string_view ATexte);
std::string NomFichierAsciiAvecEspaces(std::string_view ATexte);
// One character U+0000 to U+00FF per byte.
std::string OctetsVersChaine(std::span<const uint8_t> AOctets);
// One byte per UTF-16 unit: its low 8 bits.
std::vector<uint8_t> ChaineVersOctets(std::string_view ATexte);

// ---- XML and HTML text ----

// & < > and, with AAvecGuillemets, the double quote; never the apostrophe.
std::string EchapperTexteXml(std::string_view ATexte, bool AAvecGuillemets);
// The inverse, "&amp;" last so that "&amp;lt;" gives "&lt;".
std::string DesechapperTexteXml(std::string_view ATexte, bool AAvecGuillemets);
// Each CR LF becomes "<br>" CR LF; a lone CR or LF stays.
std::string SautsDeLigneVersHtml(std::string_view ATexte);
std::string TexteVersHtml(std::string_view ATexte);

// ---- Hexadecimal: written in upper case unless asked, read in either case ----

// The value of a hexadecimal digit in either case, -1 for any other character.
int ValeurChiffreHexa(char c) noexcept;

std::string TamponVersHexa(const void* ATampon, size_t ATaille, bool AMajuscules = true);
std::string OctetsVersHexa(std::span<const uint8_t> AOctets, bool AMajuscules = true);
// True when ATexte holds exactly 2 × ATaille hexadecimal digits; bytes are written as pairs are
// read, so a failure may leave the first ones written.
bool TryHexaVersTampon(std::string_view ATexte, void* ATampon, size_t ATaille) noexcept;
// EConvertError "Valeur héxadécimale incorrecte" where the Try form fails.
void HexaVersTampon(std::string_view ATexte, void* ATampon, size_t ATaille);
bool TryHexaVersOctets(std::string_view ATexte, std::vector<uint8_t>& AOctets);
std::vector<uint8_t> HexaVersOctets(std::string_view ATexte);
// The upper-case hexadecimal text as UTF-8 bytes, and back.
std::vector<uint8_t> OctetsVersHexaUtf8(std::span<const uint8_t> AOctets);
std::vector<uint8_t> HexaUtf8VersOctets(std::span<const uint8_t> AOctets);

// ---- Dynamic arrays and rounding ----

std::vector<uint32_t> TableauCardinaux(std::initializer_list<uint32_t> AValeurs);
std::vector<std::string> TableauChaines(std::initializer_list<std::string> AValeurs);
// 0, 1, ..., N - 1.
std::vector<uint32_t> SuiteIndices(uint32_t N);
// ADebut, ADebut + APas, ... below AFin; empty unless APas > 0 and ADebut < AFin.
std::vector<int32_t> SuiteEntiers(int32_t ADebut, int32_t AFin, int32_t APas = 1);
std::vector<std::string> CopieProfondeChaines(std::span<const std::string> AChaines);
// The non-empty elements joined, with no separator for the empty ones.
std::string JoindreNonVides(std::span<const std::string> AElements, std::string_view ASeparateur);
std::string JoindreNonVides(std::initializer_list<std::string> AElements, std::string_view ASeparateur);
// round(AValeur / APas) × APas, ties to even; EArgumentException for a zero or non-finite step.
double ArrondirA(double AValeur, double APas);
// To the nearest second of a date-time (days and fraction of a day).
double ArrondirALaSeconde(double ADateHeure);
bool ContientCardinal(std::span<const uint32_t> ATableau, uint32_t AValeur) noexcept;

// ---- Short date formats of the interface ----

class TUtilitaireDate {
public:
    TUtilitaireDate() = delete;
    // dd"/"mm"/"yy with digits (the year when AAvecAnnee), else "dd mmm" and " yy".
    static std::string GetFormatDateCourt(bool AAvecChiffre, bool AAvecAnnee);
    // The separator the formats use: '/' until the interface's format settings set their own.
    static char32_t SeparateurDate() noexcept;
    static void DefinirSeparateurDate(char32_t ASeparateur) noexcept;
};

} // namespace qv
