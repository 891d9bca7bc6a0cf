#pragma once
// The institution's own words in the product's texts: every whole-word occurrence of a renamed
// word is replaced, keeping the case in which it was written. The caller loops over the renamed
// words of a language, then cleans the text up.
#include <string>
#include <string_view>

namespace qv {

// AOccurrence as written in the text decides the case of AValeur: "TD" exactly keeps AValeur;
// all upper case gives upper case; not all lower case gives a capital first letter (every
// character up to the one after a "[" at the first or second position); otherwise lower case.
// Case follows the user's locale.
std::string AppliquerCasse(std::string_view AOccurrence, std::string_view AValeur);

// Replaces, in ATexte, each whole-word occurrence of ASource (found without regard to case) by
// "ASource [ARemplacement]", or "[ARemplacement]" when ACrochetsSeuls, adapted to the case of the
// occurrence; a text that is the word alone takes ARemplacement itself. An empty word changes
// nothing.
void ModifierTraductionDansTexte(std::string_view ASource, std::string_view ARemplacement, bool ACrochetsSeuls,
                                 std::string& ATexte);

// Removes every "$R§" marker.
void NettoyerMarqueursTraduction(std::string& ATexte);

} // namespace qv
