#pragma once
// Small stateless routines of the mail features, the text tags and the temporary files: the check
// of mail addresses and address lists, regular-expression matching, turning URLs into links inside
// HTML text, and whether a process still runs. Patterns are Perl-compatible (named groups written
// (?'name'...)), matched over UTF-8 text.
//
//   TOutilsAdresseMail::SontCorrectementFormees("a@b.fr; c.d@e.org")   // true
//   std::string h = "Voir https://www.exemple.fr/page";
//   TUtilitaireHelperRegex::MakeURLCliquableDansHTMLVantrel(h);        // ... <a href="...">...</a>
#include "CommunProduits/base/EnumerationsSysteme.h"
#include "CommunProduits/base/Exceptions.h"
#include "CommunProduits/base/Finalisable.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

// A pattern the expression library refuses, or a search it had to give up (limits).
QV_DECLARER_EXCEPTION(EExpressionReguliere, Exception);
inline constexpr const char* SExpressionReguliereIncorrecte = "Expression régulière incorrecte : %s";
inline constexpr const char* SEchecRechercheExpressionReguliere =
    "Échec de la recherche par expression régulière : %s";

// The mail address pattern, also written into the web client's sources.
inline constexpr std::string_view CMotifAdresseMail = R"(^([^\s@\.]+\.)*[^\s@\.]+@([^\s@\.]+\.)+[^\s@\.]+$)";

class TOutilsAdresseMail : public TClasseNonInstanciable {
public:
    // One or more dot-separated non-empty parts, "@", at least two dot-separated non-empty parts;
    // no white space, no second "@". The whole text must match: nothing is trimmed.
    static bool EstCorrectementFormee(std::string_view AAdresseMail);
    // Every ";"-separated part, trimmed, is well formed: True for an empty text, False as soon as a
    // part is empty (";;" or a final ";").
    static bool SontCorrectementFormees(std::string_view AAdresseMail);
};

class TUtilitaireHelperRegex : public TClasseNonInstanciable {
public:
    // The text of every successive match of APattern in AText, in order. EExpressionReguliere for a
    // pattern that does not compile.
    static std::vector<std::string> GetAllMatchesInText(std::string_view AText, std::string_view APattern);
    // Each http or https URL of the text becomes <a href="URL">URL</a>. The text is not parsed as
    // HTML (a URL already in an anchor is wrapped again), but a URL never takes in a quote, an
    // apostrophe, "<", ">", "`" or a blank, so the anchor cannot break out of its attribute.
    static void MakeURLCliquableDansHTMLVantrel(std::string& AHTML);
};

// True for the current process and for any process the system knows, also one the caller has no
// right to act on; False when no process has that identifier.
bool ProcessusExiste(uint32_t APid);
// True when a snapshot of the running processes lists APid; False when no snapshot can be taken.
bool ProcessusPresentDansInstantane(uint32_t APid);

} // namespace qv
