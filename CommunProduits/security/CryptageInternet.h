#pragma once
// The encryption of exchanges with the web client, as its script library reproduces it: AES-128-CBC
// (PKCS#7) whose key and IV are the MD5 digests of byte strings both sides share (no IV: all zero),
// ciphertext in upper-case hexadecimal, optional raw deflate, and an optional interleaving of
// random characters. Characters are counted as the browser counts them: UTF-16 code units.
//
//   std::string envoi = TCryptageHttp::EncrypterDonnees(json, cleSession, "", true, TCryptageHttp::AvecAES, true);
//   std::string recu = TCryptageHttp::DecrypterDonnees(corps, cleSession, "", true, TCryptageHttp::AvecAES, true);
#include "CommunProduits/base/Compression.h"
#include "CommunProduits/base/Finalisable.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace qv {

class TCryptageInternet : public TClasseNonInstanciable {
public:
    // Each character followed by one random character of a-z, A-Z, 0-9.
    static std::string AjouterTexteAleatoire(std::string_view ADonnees);
    // The characters at positions 2, 4, 6... (from 1): in text from the web client the random
    // character comes first in each pair.
    static std::string EnleverTexteAleatoire(std::string_view ADonnees);
    static std::string GenererAleas(int32_t ANbrCar);
    // The bytes of the hexadecimal text read as UTF-8; EConvertError "Valeur héxadécimale
    // incorrecte" for a character that is no hexadecimal digit.
    static std::string CodageHexadecimalToString(std::string_view ATexte);
    // Upper-case hexadecimal of the AES encryption of the text's UTF-8 bytes, raw-deflated first
    // when asked.
    static std::string FluxCrypteString(std::string_view AFluxACrypter, std::string_view ACle,
                                        std::string_view AVecteurInitialisation, bool AAvecCompressionFlux);
    // The clear text, empty when the AES decryption or the decompression fails. With decompression
    // the inflated bytes are the hexadecimal of the UTF-8 text, as the web client writes them.
    // Invalid hexadecimal raises EConvertError. Inflated data longer than ATailleMax bytes counts as
    // a failure: the text comes from browsers.
    static std::string TryFluxDecrypteString(std::string_view AFluxADecrypter, std::string_view ACle,
                                             std::string_view AVecteurInitialisation, bool AAvecDecompression,
                                             size_t ATailleMax = CTailleMaxDecompression);
    // The same, raising EExceptionChiffrement "Échec de l'opération de chiffrement" for an empty result.
    static std::string FluxDecrypteString(std::string_view AFluxADecrypter, std::string_view ACle,
                                          std::string_view AVecteurInitialisation, bool AAvecDecompression);
    // FluxDecrypteString with the key shared with the workspace partners (a setting), no IV and no
    // decompression.
    static std::string FluxDecrypteStringENT(std::string_view AFluxADecrypter);
    // The partners' key; the empty text restores the default.
    static void DefinirCleENT(std::string_view ACle);
};

class TCryptageHttp : public TClasseNonInstanciable {
public:
    enum TypeModeEncodage : uint8_t { AvecRien, AvecAES, AvecUnicode };

    // Random characters interleaved first, then AES when asked.
    static std::string EncrypterDonnees(std::string_view ADonnees, std::string_view ACle,
                                        std::string_view AVecteurInitialisation, bool AAvecAleatoire,
                                        TypeModeEncodage AMode, bool AAvecCompression);
    // The reverse: AES (empty on failure) then the random characters removed.
    static std::string DecrypterDonnees(std::string_view ADonnees, std::string_view ACle,
                                        std::string_view AVecteurInitialisation, bool AAvecAleatoire,
                                        TypeModeEncodage AMode, bool AAvecDecompression,
                                        size_t ATailleMax = CTailleMaxDecompression);
    // A support token made by the support issuer: it decrypts with this key and IV and the sum of
    // its UTF-16 code units is a multiple of the issuer's modulus (a setting).
    static bool ValiderTokenSAV(std::string_view ADonnees, std::string_view ACle, std::string_view AVecteurInitialisation);
    static void DefinirModuleTokenSAV(uint32_t AModule);
};

} // namespace qv
