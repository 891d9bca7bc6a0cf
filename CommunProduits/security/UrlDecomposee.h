#pragma once
// A URL split into its parts and built back. Schemes other than http and https are kept in
// Protocole; the rest of such a URL is read as an http URL (default port 80).
//
// Reading: "<scheme>://[<user>[:<password>]@]<host>[:<port>][<path>][?query][#fragment]"; the host
// is a name, an IPv4 address or an IPv6 address in brackets (kept without them); parts are taken
// as written, without decoding. Control characters, spaces in the host and a port outside 0 to
// 65535 make the URL invalid.
#include <cstdint>
#include <string>
#include <string_view>

namespace qv {

struct TypeUrlDecomposee {
    bool Https = false;
    std::string Protocole;   // the scheme as written ("http", "https", "ftp"...), or empty
    std::string NomServeur;
    uint16_t PortTcp = 0;
    std::string Identifiant;
    std::string MotDePasse;
    std::string ParamUrl;    // the path
    std::string ExtraInfo;   // query and fragment with their leading "?" or "#"

    // The record of SetUrlComplete.
    static TypeUrlDecomposee Create(std::string_view AUrlComplete);

    // False for a URL that cannot be read; the record is then left as it was.
    bool TrySetUrlComplete(std::string_view AUrl);
    // EExceptionWinhttp with "WinHttpCrackUrl" where the try form fails.
    void SetUrlComplete(std::string_view AUrl);

    // The default port of the scheme is left out of the text. False (and an empty text) without a
    // host, or with a host, user name or password that would change the URL's shape.
    bool TryGetUrlComplete(std::string& AUrl) const;
    // EExceptionWinhttp with "WinHttpCreateUrl" where the try form fails.
    std::string GetUrlComplete() const;

    // "Authorization: Basic <base64 of user:password>" when Identifiant is set, else empty.
    std::string AuthentificationBasique() const;

    bool operator==(const TypeUrlDecomposee&) const = default;
};

} // namespace qv
