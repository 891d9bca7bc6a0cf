#pragma once
// The failure of an outgoing HTTP operation: a code (the client layer's or the system's) and the
// failing call, with a readable message.
#include "CommunProduits/base/Exceptions.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace qv {

// Codes of the outgoing HTTP layer.
inline constexpr uint32_t CErreurHttpDelaiDepasse = 12002;
inline constexpr uint32_t CErreurHttpUrlInvalide = 12005;
inline constexpr uint32_t CErreurHttpSchemaInconnu = 12006;
inline constexpr uint32_t CErreurHttpNomNonResolu = 12007;
inline constexpr uint32_t CErreurHttpConnexionImpossible = 12029;
inline constexpr uint32_t CErreurHttpConnexionRompue = 12030;
inline constexpr uint32_t CErreurHttpRenvoiRequete = 12032;
inline constexpr uint32_t CErreurHttpCertificatClientDemande = 12044;
inline constexpr uint32_t CErreurHttpEnteteInvalide = 12153;
inline constexpr uint32_t CErreurHttpReponseInvalide = 12152;
inline constexpr uint32_t CErreurHttpEchecSecurite = 12175;
inline constexpr uint32_t CErreurHttpAucunProxy = 12178;
inline constexpr uint32_t CErreurHttpCertificatSansCle = 12185;
inline constexpr uint32_t CErreurHttpCleCertificatInaccessible = 12186;

class EExceptionWinhttp : public Exception {
public:
    // "Échec de la requête http", then for a non-zero code " (<complement> - 0x<code>)" CR LF and
    // the code's text; for code 0 " (<complement>)" when there is a complement.
    EExceptionWinhttp(uint32_t ACode, std::string_view AComplInfo);
    uint32_t Code() const noexcept { return FCode; }
    const char* NomClasse() const noexcept override { return "EExceptionWinhttp"; }

private:
    uint32_t FCode;
};

// The text of a code of the outgoing HTTP layer; "Erreur non précisée." for an unknown code.
std::string TexteErreurHttp(uint32_t ACode);

} // namespace qv
