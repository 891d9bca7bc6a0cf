#pragma once
// The registry: a tree of keys holding named values, one tree for the machine and one for the
// user, each kept in an XML file (machine: /etc/vantrel/registre.xml, user:
// $XDG_CONFIG_HOME/vantrel/registre.xml). Key paths are the names of the keys from the top,
// separated by "\" ("Software\Vantrel\Traces"; empty parts are ignored, so a leading "\" is
// allowed). Key and value names are compared without regard to ASCII case, and keep the case they
// were created with.
//
// Readers never lock: a file is always replaced whole (temporary file, rename, then the folder
// synchronised), so a reader sees it before or after a write, never half-written. Writers of one
// file take turns through a lock on its folder. A file that cannot be parsed is never overwritten:
// writes to it fail until someone repairs or removes it.
#include <cstdint>
#include <string>
#include <string_view>

namespace qv::plateforme {

enum class TypeRacineRegistre : uint8_t { Machine = 0, Utilisateur = 1 };

// The file of a root: the one set by DefinirFichierRegistre, else the default (empty for the user
// when the system gives no configuration folder).
std::string FichierRegistre(TypeRacineRegistre ARacine);
// Puts the tree of a root in another file (an installation of its own, or a test); an empty name
// restores the default.
void DefinirFichierRegistre(TypeRacineRegistre ARacine, std::string AFichier);

enum class TypeValeurRegistre : uint8_t { Chaine = 0, Entier32 = 1 };

struct TValeurRegistre {
    TypeValeurRegistre Type = TypeValeurRegistre::Chaine;
    std::string Chaine;  // Chaine
    uint32_t Entier = 0; // Entier32

    static TValeurRegistre DeChaine(std::string AValeur) {
        return {TypeValeurRegistre::Chaine, std::move(AValeur), 0};
    }
    static TValeurRegistre DEntier(uint32_t AValeur) { return {TypeValeurRegistre::Entier32, {}, AValeur}; }
};

// 0 on success, else an errno value: ENOENT (no file, key or value), EINVAL (a file that cannot be
// parsed, a name or text that the file cannot hold), EACCES, ENOSPC... Message says what failed.
struct TResultatRegistre {
    int Code = 0;
    std::string Message;
    bool Reussi() const noexcept { return Code == 0; }
};

// Succeeds when the key exists; with ACreer, creates it and its missing parents first.
TResultatRegistre OuvrirCleRegistre(TypeRacineRegistre ARacine, std::string_view AChemin, bool ACreer);
TResultatRegistre LireValeurRegistre(TypeRacineRegistre ARacine, std::string_view AChemin,
                                     std::string_view ANom, TValeurRegistre& AValeur);
// Creates the key when missing; replaces a value of the same name whatever its type.
TResultatRegistre EcrireValeurRegistre(TypeRacineRegistre ARacine, std::string_view AChemin,
                                       std::string_view ANom, const TValeurRegistre& AValeur);
// ENOENT when the value is not there.
TResultatRegistre SupprimerValeurRegistre(TypeRacineRegistre ARacine, std::string_view AChemin,
                                          std::string_view ANom);

} // namespace qv::plateforme
