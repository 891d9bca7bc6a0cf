#pragma once
// The stateless HTTP routines of the server: file paths derived from URLs, RFC 1123 dates, one
// field of a multipart/form-data body, Accept-Encoding weights, query parameters, the proxy chain
// of X-Forwarded-For and the texts of the status codes.
//
//   TUtilitaireConnexionHttp::AbsolutisePath("C:\\a\\b\\..\\c")          // "C:\\a\\c"
//   TUtilitaireConnexionHttp::RFC1123_Date(d)                           // "Sun, 06 Nov 1994 08:49:37 GMT"
//   auto f = TUtilitaireConnexionHttp::GetFormatsCompressionAcceptes("gzip, deflate;q=0.5");
#include "CommunProduits/base/DateHeure.h"
#include "web-server/core/FormatsCompressionHttp.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

class TUtilitaireConnexionHttp {
public:
    TUtilitaireConnexionHttp() = delete;

    // Paths use "\" as separator; ".." never climbs above the root (drive, server or nothing).
    static std::string AbsolutisePath(std::string_view Path);

    // A local date-time as "Sun, 06 Nov 1994 08:49:37 GMT" (milliseconds dropped).
    static std::string RFC1123_Date(TDateTime aDate);
    // The RFC 1123 text read at its fixed positions, as a local date-time (from UTC when the text
    // says "GMT"). EConvertError for a date that cannot exist.
    static TDateTime RFC1123_StrToDate(std::string_view aDate);

    // The part named aNomArg of a multipart/form-data body: its file name (UTF-8) and its bytes.
    // False, with both empty, when no part has that name.
    static bool ExtraireDonneeFormulaireMultiPartie(std::string_view aNomArg, std::string_view AFrontiereRequete,
                                                    std::span<const uint8_t> ABuffer, std::string& aNomFichier,
                                                    std::vector<uint8_t>& aValeur);

    static std::unique_ptr<TListeFormatsCompressionHttp>
    GetFormatsCompressionAcceptes(std::string_view ARequestAcceptEncoding);

    // The value of a "name=value" of a "&"-separated text, as written (not decoded); the name is
    // compared without regard to case.
    static bool ExtraireParametreHttp(std::string_view AParametres, std::string_view ANomParametre,
                                      std::string& AValeurParametre);

    // The proxies between the client and the server, the nearest last.
    static std::string ExtraireChaineProxy(std::string_view APeerAddr, std::string_view AXForwardedFor);

    // The reason phrase and the explanatory sentence of a status; empty for other codes.
    static std::string DescriptionStatut(uint16_t AStatut);
    static std::string MessageStatut(uint16_t AStatut);
};

} // namespace qv
