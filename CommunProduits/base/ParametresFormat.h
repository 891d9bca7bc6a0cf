#pragma once
// The process's own format settings: values the program sets, independent of the host locale.
#include <string>
#include <string_view>

namespace qv {

struct TParametresFormat {
    // Letters "d", "m", "y" (repeated for the width); "/" stands for the date separator.
    std::string FormatDateCourte;
    // Put between groups of three digits (the space of the program's number formats).
    std::string SeparateurMilliers = " ";
};

// The process-wide settings; the short date format starts as the user's own.
TParametresFormat& ParametresFormat();

// The four-digit-year short date format in the order of day, month and year of AFormatSysteme
// ("dd.MM.yy" gives "dd/mm/yyyy"): year-first when year < month < day, day-first when
// day < month < year, month-first otherwise. Letters are found without regard to case.
std::string FormatDateCourteAnneeQuatreChiffres(std::string_view AFormatSysteme);

} // namespace qv
