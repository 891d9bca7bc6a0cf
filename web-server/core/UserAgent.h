#pragma once
// The User-Agent header of a request turned once into browser (with its version), system (with
// its version), rendering engine, device kind and model; and the table of the minimum browser
// versions with which the spaces work.
//
//   TypeUserAgent ua = TUtilitaireUserAgent::GetUserAgent(entete);
//   TUtilitaireUserAgent::GetNavigateur(ua)        // "Chrome 120.0.6099"
//   _THttpNavigateur().EstCompatible(ua, ce_Espace)
//
// The parser is a fixed decision procedure over substring tests and regular expressions: the
// order of its tests decides. Its patterns are compiled once and shared by every thread.
#include "CommunProduits/base/Version.h"

#include <bitset>
#include <cstdint>
#include <string>
#include <string_view>

namespace qv {

enum TypeGenreNomNavigateur : uint8_t {
    NavigateurInconnu,
    IExplorer,
    Netscape,
    Mozilla,
    Firefox,
    Safari,
    Konqueror,
    Opera,
    Chrome,
    FirefoxMobile,
    IExplorerMobile,
    Firebird,
    Seamonkey,
    Chromium,
    OperaMobile,
    OperaMini,
    Edge,
    UCBrowser,
    GoggleSearchApp,
    ScolviaMobileApp,
    QxvMobileApp,
    HorvaMobileApp,
    Papillon,
    OkHttp,
};
inline constexpr size_t CNombreNomsNavigateur = 24;
using TypeEnsembleNomNavigateur = std::bitset<CNombreNomsNavigateur>;

enum TypeGenreNomSysteme : uint8_t {
    SystemeInconnu,
    Windows,
    Mac,
    Unix_base,
    Linux_base,
    BSD_base,
    Ubuntu_Touch,
    Android,
    iOS,
    WindowsPhone,
    WindowsMobile,
    WindowsCE,
    GoogleTV,
    BlackberryOS,
    Blackberry,
    BlackberryTabletOS,
    Bada,
};

enum TypeGenreNomMoteur : uint8_t { MoteurInconnu, WebKit, Khtml, Gecko, Presto, Trident, EdgeHTML };

enum TypeGenreAppareil : uint8_t {
    inconnu,
    desktop,
    mobile,
    pda,
    dect,
    tablet,
    gaming,
    ereader,
    media,
    headset,
    watch,
    emulator,
    television,
};

enum TypeCompatibiliteEspace : uint8_t { ce_Espace, ce_Mobile };

struct TypeUserAgent {
    std::string UserAgentString;
    TypeGenreNomNavigateur NomNavigateur = NavigateurInconnu;
    // Three numbers once a version was found, otherwise the one-number version 0.
    TypeVersion VersionNavigateur{0};
    TypeGenreNomSysteme NomSysteme = SystemeInconnu;
    // Windows versions carry a name suffix: "10.0 (10)".
    std::string VersionSysteme;
    TypeGenreNomMoteur NomMoteur = MoteurInconnu;
    TypeGenreAppareil TypeAppareil = inconnu;
    std::string NomModel;

    // Phones and the like; a tablet is not one.
    bool EstAppareilMobile() const noexcept;
};

class TUtilitaireUserAgent {
public:
    TUtilitaireUserAgent() = delete;

    static TypeUserAgent GetUserAgent(std::string_view AUserAgentString);
    static std::string GetNomNavigateur(TypeGenreNomNavigateur ANomNavigateur);
    static std::string GetNomSysteme(TypeGenreNomSysteme ANomSysteme);
    // "Chrome 120.0.6099"; "0.0.0" when no version was found.
    static std::string GetNavigateur(const TypeUserAgent& AUSerAgent);
    // "Windows 10.0 (10)".
    static std::string GetSysteme(const TypeUserAgent& AUSerAgent);
    // The leading number of a version text ("4.4.2" gives 4.4; "," counts as the decimal point).
    static double VersionEnNombre(std::string_view AVersion);
    // The identifier of a device kind, and the kind of an identifier (inconnu when none).
    static const char* NomAppareil(TypeGenreAppareil AAppareil);
    static TypeGenreAppareil AppareilDepuisNom(std::string_view ANom);
};

// The minimum browser versions of the spaces; the page layer derives from it to compose its pages.
class _THttpNavigateur {
public:
    virtual ~_THttpNavigateur() = default;
    // The one-number version 0 when the pair has no minimum. The space kind is not consulted.
    virtual TypeVersion VersionMinimale(TypeGenreNomNavigateur ANomNavigateur, TypeGenreNomSysteme ANomSysteme,
                                        TypeCompatibiliteEspace AGenreEspace) const;
    bool EstCompatible(const TypeUserAgent& AUserAgent, TypeCompatibiliteEspace AGenreEspace) const;
    TypeEnsembleNomNavigateur GetEnsembleNomNavigateur(TypeGenreNomSysteme ANomSysteme,
                                                       TypeCompatibiliteEspace AGenreEspace) const;
    // "<ul><li>Chrome version 57 et suivantes</li>...</ul>", empty when the system has none.
    std::string ComposeLigneNavigateurCompatible(TypeCompatibiliteEspace AGenreEspace,
                                                 TypeGenreNomSysteme ANomSysteme) const;
};

inline constexpr const char* SVersionEtSuivantes = "version %s et suivantes";

} // namespace qv
