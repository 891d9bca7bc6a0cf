#pragma once
// The system folders from which the program's data folders are derived: the user's XDG folders,
// the user's documents, the state folder of a program run as a service and the system
// configuration folder. Paths come without a final "/"; an empty path means that the system
// gives none (no variable and no home folder).
#include <string>

namespace qv::plateforme {

// $XDG_DATA_HOME, else $HOME/.local/share.
std::string DossierDonneesUtilisateur();
// $XDG_CONFIG_HOME, else $HOME/.config.
std::string DossierConfigurationUtilisateur();
// $XDG_DOCUMENTS_DIR, else $HOME/Documents.
std::string DossierDocumentsUtilisateur();
// The folder the service manager gave the service for its state ($STATE_DIRECTORY, its first
// entry when it lists several), else /var/lib.
std::string DossierEtatService();
// /etc.
std::string DossierConfigurationSysteme();
// The user's home folder: $HOME, else the password database's entry; empty when neither.
std::string DossierPersonnel();

} // namespace qv::plateforme
