#pragma once
// Diagnostics aids: a numbered text store meant to be read from a debugger, the test of
// administrator rights, the text of an enumeration or set value, and the date display formats and
// edit masks of the windowed programs.
#include "CommunProduits/base/Finalisable.h"
#include "CommunProduits/base/InfoType.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace qv {

inline constexpr const char* STamponEvaluationsDetruit = "Le tampon d'évaluations a déjà été détruit.";
inline constexpr const char* SEvaluationInconnue = "Évaluation %d inconnue";

// Texts registered by number, for a debugger to read while the program is stopped:
//   (gdb) call qv::TTamponEvaluationsDebogueur::GetEvaluation(3)
// Safe from any thread. Created at start-up, freed at late finalisation; any later use raises
// Exception STamponEvaluationsDetruit.
class TTamponEvaluationsDebogueur : public TClasseFinalisable {
public:
    // 0 for an empty text (nothing stored); otherwise the text's new number, from 1 on.
    static int32_t AjouterEvaluation(const std::string& AEvaluation);
    // Empty for 0; EListError SEvaluationInconnue for a number never given.
    static std::string GetEvaluation(int32_t AIndice);
    // The length, in characters, of the text written as a quoted literal (in apostrophes, inner
    // apostrophes doubled): 2 for entry 0.
    static int32_t TailleEvaluation(int32_t AIndice);
    static void Finaliser();
};

// The calling thread has administrator rights (here: it runs as the superuser).
bool EstAdministrateur();

// The name of an enumeration value, or "[A, C]" for a set of enumeration members, from the type's
// description; "" without description, "Unknown type" for any other kind of type.
std::string ValeurEnumereeEnTexte(const void* AValeur, const TInfoType* AInfoType);
template <class T> std::string ValeurEnumereeEnTexte(const T& AValeur) {
    return ValeurEnumereeEnTexte(&AValeur, &InfoType<T>());
}

// From the order of day, month and year in the process's short date format: the display format
// ("yyyy/mm/dd", "dd/mm/yyyy" or "mm/dd/yyyy", "/" standing for the separator), the edit mask with
// the date separator and the text of an empty date.
void MasquesDatesLocales(std::string& AFormatAffichage, std::string& AMasqueSaisie, std::string& ATexteVide);
// The same for a given short date format and separator.
void MasquesDatesLocales(std::string_view AFormatDateCourte, char32_t ASeparateur,
                         std::string& AFormatAffichage, std::string& AMasqueSaisie, std::string& ATexteVide);

} // namespace qv
