#pragma once
// Perl-compatible regular expressions over UTF-8 texts, through PCRE2. Patterns are compiled in
// UTF mode; a malformed byte of the subject never matches a character, it does not fail the search.
// \s, \w, \d and \b keep their ASCII meaning. Named groups are written (?'name'...) or (?<name>...).
// A compiled expression is read-only and may be shared by threads; each search uses its own state.
//
//   TExpressionReguliere e;
//   std::string erreur;
//   if (!e.Compiler("(?'cle'\\w+)=(\\d+)", erreur)) ...
//   for (const TCorrespondance& c : e.Correspondances(texte, 0, erreur).value()) ... c.Groupe(texte, 1)
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv::plateforme {

// Search options.
inline constexpr uint32_t COptionRegexNonVide = 1; // an empty match does not count

// One match: for each group (0 = the whole match) its start and length in bytes, or an unset
// group (start npos).
struct TCorrespondance {
    struct TGroupe {
        size_t Debut = std::string_view::npos;
        size_t Longueur = 0;
    };
    std::vector<TGroupe> Groupes;

    bool GroupeDefini(size_t AGroupe) const noexcept {
        return AGroupe < Groupes.size() && Groupes[AGroupe].Debut != std::string_view::npos;
    }
    // The text of a group; empty for an unset or absent group.
    std::string_view Groupe(std::string_view ATexte, size_t AGroupe) const noexcept {
        return GroupeDefini(AGroupe) ? ATexte.substr(Groupes[AGroupe].Debut, Groupes[AGroupe].Longueur)
                                     : std::string_view();
    }
};

class TExpressionReguliere {
public:
    TExpressionReguliere() noexcept;
    ~TExpressionReguliere();
    TExpressionReguliere(TExpressionReguliere&&) noexcept;
    TExpressionReguliere& operator=(TExpressionReguliere&&) noexcept;
    TExpressionReguliere(const TExpressionReguliere&) = delete;
    TExpressionReguliere& operator=(const TExpressionReguliere&) = delete;

    // False with the library's message and the offending offset in AErreur when the pattern is
    // refused; the previous pattern, if any, is dropped either way.
    bool Compiler(std::string_view AMotif, std::string& AErreur);
    bool EstCompilee() const noexcept { return FCode != nullptr; }

    // The first match at or after ADepart (a byte offset). Nothing when there is none; AErreur is
    // set (and nothing returned) when the search itself fails (limits exceeded).
    std::optional<TCorrespondance> Chercher(std::string_view ATexte, size_t ADepart, uint32_t AOptions,
                                            std::string& AErreur) const;
    // True when the whole text is one match.
    bool CorrespondEntierement(std::string_view ATexte, uint32_t AOptions, std::string& AErreur) const;
    // Every successive match, left to right, none overlapping. After an empty match the next one
    // may not be empty at the same place (Perl's rule), so the walk always moves on. Nothing on
    // failure, with AErreur set.
    std::optional<std::vector<TCorrespondance>> Correspondances(std::string_view ATexte, uint32_t AOptions,
                                                                std::string& AErreur) const;
    // Every match replaced by AModele, where "$n", "${n}" and "${nom}" insert a group and "$$" a
    // dollar. Nothing on failure (bad template, limits), with AErreur set.
    std::optional<std::string> RemplacerTout(std::string_view ATexte, std::string_view AModele,
                                             std::string& AErreur) const;

private:
    struct TCode;
    TCode* FCode = nullptr;
};

} // namespace qv::plateforme
