#pragma once
// What the application object asks of the running process: its arguments, the user's short date
// pattern and a message to the person who started it.
#include <string>
#include <string_view>
#include <vector>

namespace qv::plateforme {

// The process's arguments; [0] is the full path of the executable (argv[0] when it cannot be read).
std::vector<std::string> ArgumentsProcessus();
// The short date pattern of the user's time locale (LC_ALL, LC_TIME, LANG), in the letters of the
// program's date formats: "dd/mm/yyyy", "yyyy-mm-dd"... Converted from the locale's strftime form;
// unknown conversions are left out.
std::string FormatDateCourteSysteme();
// Converts a strftime date pattern ("%d/%m/%Y", "%D", "%F") into the program's letters.
std::string ConvertirFormatDateStrftime(std::string_view AFormat);
// A server process has no desktop: the message that a desktop program shows in a box goes to the
// standard error, as "<titre> : <texte>" (the text alone without a title).
void AfficherMessageSysteme(std::string_view ATitre, std::string_view ATexte);

} // namespace qv::plateforme
