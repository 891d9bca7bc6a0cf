#pragma once
// The registry seen from the program: values read and written under the machine's and the user's
// trees (see platform/registre), and the two small readers that other units use.
#include "CommunProduits/base/Exceptions.h"
#include "platform/registre/RegistreSysteme.h"

#include <cstdint>
#include <string>

namespace qv {

using plateforme::TypeRacineRegistre;

// A value that could not be written.
QV_DECLARER_EXCEPTION(ERegistryException, Exception);
inline constexpr const char* SEchecEcritureRegistre =
    "Échec de l'écriture de la valeur de registre \"%s\" : %s";

// False when the tree, the key or the value is missing or unreadable, or the value is of the other
// type; AValeur is then left alone.
bool LireChaineRegistre(TypeRacineRegistre ARacine, const std::string& ACle, const std::string& ANom,
                        std::string& AValeur);
bool LireEntierRegistre(TypeRacineRegistre ARacine, const std::string& ACle, const std::string& ANom,
                        uint32_t& AValeur);
// Opens the key for writing, creating it and its parents when missing; False when that fails.
bool OuvrirCleRegistreEcriture(TypeRacineRegistre ARacine, const std::string& ACle);
// Writes a string value (the key is created when missing); ERegistryException on failure.
void EcrireChaineRegistre(TypeRacineRegistre ARacine, const std::string& ACle, const std::string& ANom,
                          const std::string& AValeur);

namespace ObjRegistre {

// Reads string values of the user's tree; failures are reported by WasError and ErrorMessage only.
class TRegistre {
public:
    bool WasError() const noexcept { return fWasError; }
    // The last error, kept until the next one.
    const std::string& ErrorMessage() const noexcept { return fErrorMessage; }
    // The value's text up to its first null character; empty on failure (a value of 16,383 bytes or
    // more, as the system stores it, fails like a missing one).
    std::string LireUserClef(const std::string& Path, const std::string& Key);

private:
    bool fWasError = false;
    std::string fErrorMessage;
};

} // namespace ObjRegistre

namespace VCLRegis {

// Reads 32-bit values of the machine's tree under the key Racine.
class TRegistre {
public:
    std::string Racine;

    bool Erreur() const noexcept { return FErreur; }
    const std::string& MessageErreur() const noexcept { return FMessageErreur; }
    // AVue: 0 default, 1 the 32-bit view, 2 the 64-bit view; Linux keeps one tree for all programs,
    // so every view reads the same. ADefaut on failure.
    uint32_t LireEntier(const std::string& ANom, uint32_t ADefaut, uint8_t AVue = 0);

private:
    bool FErreur = false;
    std::string FMessageErreur;
};

} // namespace VCLRegis

} // namespace qv
