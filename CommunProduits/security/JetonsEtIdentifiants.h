#pragma once
// Calendar link tokens, and the ciphers derived from a user's credentials.
//
// A calendar token carries, in the address of a calendar export, the four values that say which
// calendar to produce. Only this installation issues and reads them: the AES cipher of the values
// is sealed with an HMAC-SHA256 under keys of the installation, so that a changed token is refused
// instead of read as other values. Equal values give equal tokens (no IV is drawn).
#include "CommunProduits/base/Comparaisons.h"
#include "CommunProduits/base/Offuscation.h"
#include "CommunProduits/security/Chiffreur.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace qv {

inline constexpr const char* SJetonCalendrierInvalide = "Jeton de calendrier invalide";

// Upper-case hexadecimal text that fits in an URL.
std::string ChiffrerJetonCalendrier(uint8_t AValeur1, uint8_t AValeur2, std::string_view ATexte1,
                                    std::string_view ATexte2);
// EConvertError "Valeur héxadécimale incorrecte" for text that is not hexadecimal;
// EExceptionChiffrement "Jeton de calendrier invalide" for a token this installation did not issue
// or whose values do not read back (missing parts, numbers that are not 0 to 255).
void DechiffrerJetonCalendrier(std::string_view AJeton, uint8_t& AValeur1, uint8_t& AValeur2, std::string& ATexte1,
                               std::string& ATexte2);

// The cipher of a login (normalised for searching with AOptions) and a password, the same on every
// side that derives it.
TRef<IChiffreur> CreerChiffreurIdentifiants(std::string_view ALogin, TCompareOptions AOptions,
                                            const TypeMotDePasseOffusque& AMotDePasse);
// With the login's own comparison options.
TRef<IChiffreur> CreerChiffreurLogin(const TypeLoginOffusque& AIdentite, const TypeMotDePasseOffusque& AMotDePasse);
TRef<IChiffreur> CreerChiffreurMotDePasse(const TypeMotDePasseOffusque& AMotDePasse);

} // namespace qv
