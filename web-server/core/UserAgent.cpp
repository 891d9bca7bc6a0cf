#include "web-server/core/UserAgent.h"

#include "CommunProduits/base/Exceptions.h"
#include "CommunProduits/base/Format.h"
#include "platform/regex/Regex.h"
#include "web-server/core/TexteHttp.h"

#include <algorithm>
#include <array>
#include <functional>
#include <cstdlib>
#include <memory>
#include <optional>

namespace qv {

namespace {

using plateforme::TCorrespondance;
using plateforme::TExpressionReguliere;

// A pattern of the parser, compiled once at its first use and shared by every thread: a search
// keeps its own state.
template <size_t N> struct TMotif {
    char Texte[N];
    constexpr TMotif(const char (&AMotif)[N]) { std::copy_n(AMotif, N, Texte); }
};

template <TMotif P> const TExpressionReguliere& Motif() {
    static const TExpressionReguliere expression = [] {
        TExpressionReguliere e;
        std::string erreur;
        if (!e.Compiler(P.Texte, erreur))
            throw EArgumentException("Motif incorrect " + std::string(P.Texte) + " : " + erreur);
        return e;
    }();
    return expression;
}

using TMotifs = std::initializer_list<std::reference_wrapper<const TExpressionReguliere>>;

struct TModele {
    const char* Texte;
    const char* Modele;
    TypeGenreAppareil Appareil;
};

constexpr TModele CModelesIOS[] = {
    {"iPhone", "Apple iPhone", mobile},
    {"iPod", "Apple iPod touch", media},
};

constexpr TModele CModelesAndroid[] = {
    {"Android", "", mobile},     {"google sdk", "", emulator}, {"sdk", "", emulator},
    {"generic", "", mobile},     {"generic x86", "", mobile},  {"VirtualBox!", "", emulator},
};

constexpr std::array<const char*, CNombreNomsNavigateur> CNomsNavigateur = {
    "NavigateurInconnu", "IExplorer",      "Netscape",        "Mozilla",          "Firefox",      "Safari",
    "Konqueror",         "Opera",          "Chrome",          "FirefoxMobile",    "IExplorerMobile", "Firebird",
    "Seamonkey",         "Chromium",       "OperaMobile",     "OperaMini",        "Edge",         "UCBrowser",
    "GoggleSearchApp",   "ScolviaMobileApp", "QxvMobileApp",  "HorvaMobileApp",   "Papillon",     "OkHttp",
};

constexpr std::array<const char*, 17> CNomsSysteme = {
    "SystemeInconnu", "Windows",      "Mac",          "Unix_base",  "Linux_base",         "BSD_base",
    "Ubuntu_Touch",   "Android",      "iOS",          "WindowsPhone", "WindowsMobile",    "WindowsCE",
    "GoogleTV",       "BlackberryOS", "Blackberry",   "BlackberryTabletOS", "Bada",
};

constexpr std::array<const char*, 13> CNomsAppareil = {
    "inconnu", "desktop", "mobile", "pda", "dect", "tablet", "gaming",
    "ereader", "media", "headset", "watch", "emulator", "television",
};

// One parse: the header and the record being filled.
class TAnalyse {
public:
    explicit TAnalyse(std::string_view AEntete) : U(AEntete) { R.UserAgentString = std::string(AEntete); }

    TypeUserAgent Executer() {
        Moteur();
        SystemeEtAppareil();
        AppareilForce();
        Navigateur();
        return std::move(R);
    }

private:
    std::string_view U;
    TypeUserAgent R;

    bool Contient(std::string_view s) const noexcept { return U.find(s) != std::string_view::npos; }

    static std::optional<TCorrespondance> Chercher(const TExpressionReguliere& AMotif, std::string_view ATexte) {
        std::string erreur;
        return AMotif.Chercher(ATexte, 0, 0, erreur);
    }
    std::optional<TCorrespondance> M(const TExpressionReguliere& AMotif) const { return Chercher(AMotif, U); }
    std::string G(const std::optional<TCorrespondance>& c, size_t n) const {
        return c ? std::string(c->Groupe(U, n)) : std::string();
    }
    // "version from P": only when P matches.
    bool VersionDe(const TExpressionReguliere& AMotif) {
        auto c = M(AMotif);
        if (c)
            AffecterVersionNavigateur(c->Groupe(U, 1));
        return c.has_value();
    }
    void DefautAppareil() {
        if (R.TypeAppareil == inconnu)
            R.TypeAppareil = desktop;
    }

    void AffecterVersionNavigateur(std::string_view ATexte) {
        std::vector<uint32_t> nombres;
        size_t i = 0;
        while (i < ATexte.size()) {
            if (ATexte[i] < '0' || ATexte[i] > '9') {
                ++i;
                continue;
            }
            size_t j = i;
            uint64_t v = 0;
            while (j < ATexte.size() && ATexte[j] >= '0' && ATexte[j] <= '9') {
                v = v * 10 + static_cast<uint64_t>(ATexte[j] - '0');
                if (j - i >= 9)
                    return; // more than nine digits do not read: the version stays as it was
                ++j;
            }
            nombres.push_back(static_cast<uint32_t>(v));
            i = j;
        }
        nombres.resize(3, 0);
        R.VersionNavigateur = TypeVersion(std::move(nombres));
    }

    void ChercherModele(const TModele* ADebut, const TModele* AFin, std::string_view ACandidat) {
        for (const TModele* m = ADebut; m != AFin; ++m)
            if (http::EgalSansCasse(m->Texte, ACandidat)) {
                R.NomModel = m->Modele;
                R.TypeAppareil = m->Appareil;
                return;
            }
    }

    void Moteur() {
        if (M(Motif<R"(Edge\/([0-9.]*))">()))
            R.NomMoteur = EdgeHTML;
        else if (M(Motif<R"((?i)webkit\/([0-9.]*))">()))
            R.NomMoteur = WebKit;
        else if (M(Motif<R"((?i)browser\/applewebkit([0-9.]*))">()) ||
                 http::TrouverSansCasse(U, "AppleWebkit(like Gecko)") != std::string_view::npos)
            R.NomMoteur = WebKit;
        else if (M(Motif<R"((?i)KHTML\/([0-9.]*))">()))
            R.NomMoteur = Khtml;
        else if (Contient("Gecko") && !Contient("like Gecko"))
            R.NomMoteur = Gecko;
        else if (M(Motif<R"(Presto\/([0-9.]*))">()))
            R.NomMoteur = Presto;
    }

    void SystemeAndroid() {
        R.NomSysteme = Android;
        const std::string copie = http::RemplacerTout(U, "-update", ",");
        auto c = Chercher(Motif<R"(Android\s*(?:AllPhone_|CyanogenMod_|OUYA\s*)?(?:\/)?v?([0-9.]+))">(), copie);
        if (!c)
            c = Chercher(Motif<R"(Android [0-9][0-9].[0-9][0-9].[0-9][0-9]\(([^)]+)\);)">(), copie);
        if (c)
            R.VersionSysteme = std::string(c->Groupe(copie, 1));
        if (Contient("Android Eclair"))
            R.VersionSysteme = "2.0";
        else if (Contient("Android KeyLimePie"))
            R.VersionSysteme = "4.4";
        else if (M(Motif<R"(Android 5.[01].99)">()))
            R.VersionSysteme = "5.2";
        const double n = TUtilitaireUserAgent::VersionEnNombre(R.VersionSysteme);
        R.TypeAppareil = mobile;
        if (n >= 3)
            R.TypeAppareil = tablet;
        if (n >= 4 && Contient("Mobile"))
            R.TypeAppareil = mobile;
        for (const TExpressionReguliere& motif : TMotifs{
                 Motif<R"(Eclair; (?:[a-zA-Z][a-zA-Z](?:[-_][a-zA-Z][a-zA-Z])?) Build\/([^\/]*)\/)">(),
                 Motif<R"(; ?([^;]*[^;\s])\s+Build)">(),
                 Motif<R"(Linux;Android [0-9.]+,([^\)]+)\))">(),
                 Motif<R"([a-zA-Z][a-zA-Z](?:[-_][a-zA-Z][a-zA-Z])?; ([^;]*[^;\s], LOptions);\s+Build)">(),
                 Motif<R"(\(([^;]+, LOptions);U;Android\/[^;]+;[0-9]+\*[0-9]+;CTC\/2.0\))">(),
                 Motif<R"(;\s?([^;]+, LOptions);\s?[0-9]+\*[0-9]+;\s?CTC\/2.0)">(),
             }) {
            if (auto m = M(motif)) {
                std::string modele(m->Groupe(U, 1));
                if (modele.substr(0, 7) == "Android")
                    modele.clear();
                if (!modele.empty()) {
                    R.NomModel = modele;
                    ChercherModele(std::begin(CModelesAndroid), std::end(CModelesAndroid), modele);
                }
                break;
            }
        }
    }

    void SystemeIOS() {
        R.NomSysteme = iOS;
        R.VersionSysteme = "1.0";
        if (auto c = M(Motif<R"(OS (.*) like Mac OS X)">()))
            R.VersionSysteme = G(c, 1);
        if (Contient("iPhone Simulator;")) {
            R.TypeAppareil = emulator;
            return;
        }
        auto c = M(Motif<R"((iPad|iPhone( 3GS| 3G| 4S| 4| 5)?|iPod( touch)?))">());
        if (!c)
            c = M(Motif<R"(((iPad|iPhone|iPod)[0-9],[0-9]))">());
        if (!c)
            return;
        std::string modele = http::RemplacerTout(c->Groupe(U, 0), "Unknown ", "");
        std::string erreur;
        if (auto r = Motif<R"(iPh([0-9],[0-9]))">().RemplacerTout(modele, "iPhone$1", erreur))
            modele = *r;
        if (auto r = Motif<R"(iPd([0-9],[0-9]))">().RemplacerTout(modele, "iPod$1", erreur))
            modele = *r;
        ChercherModele(std::begin(CModelesIOS), std::end(CModelesIOS), modele);
    }

    void SystemeWindows() {
        R.NomSysteme = Windows;
        R.TypeAppareil = desktop;
        if (auto c = M(Motif<R"(Windows NT ([0-9]+\.[0-9]+))">())) {
            const std::string v = G(c, 1);
            static constexpr std::pair<const char*, const char*> CSuffixes[] = {
                {"10.0", " (10)"}, {"6.4", " (10)"},  {"6.3", " (8.1)"}, {"6.2", " (8)"},         {"6.1", " (Seven)"},
                {"6.0", " (Vista)"}, {"5.2", " (2003)"}, {"5.1", " (XP)"}, {"5.01", " (2000 SP1)"}, {"5.0", " (2000)"},
            };
            R.VersionSysteme = v;
            for (const auto& [test, suffixe] : CSuffixes)
                if (v.find(test) != std::string::npos) {
                    R.VersionSysteme += suffixe;
                    break;
                }
            if (Contient("; ARM;"))
                R.VersionSysteme += " (RT)";
        }
        if (Contient("WPDesktop")) {
            R.NomSysteme = WindowsPhone;
            R.VersionSysteme = "8";
            R.TypeAppareil = mobile;
        } else if (Contient("WP7")) {
            R.NomSysteme = WindowsPhone;
            R.VersionSysteme = "7";
            R.TypeAppareil = mobile;
        } else if (Contient("Windows CE") || Contient("WinCE") || Contient("WindowsCE")) {
            R.TypeAppareil = mobile;
            if (Contient(" IEMobile")) {
                R.NomSysteme = WindowsMobile;
                if (Contient(" IEMobile 8"))
                    R.VersionSysteme = "6.5";
                if (Contient(" IEMobile 7"))
                    R.VersionSysteme = "6.1";
                if (Contient(" IEMobile 6"))
                    R.VersionSysteme = "6.0";
            } else {
                R.NomSysteme = WindowsCE;
                if (auto c = M(Motif<R"(WindowsCEOS\/([0-9.]*))">()))
                    R.VersionSysteme = G(c, 1);
            }
        } else if (M(Motif<R"(Windows ?Mobile)">())) {
            R.NomSysteme = WindowsMobile;
            R.TypeAppareil = mobile;
        } else if (Contient("Windows Phone")) {
            R.NomSysteme = WindowsPhone;
            R.TypeAppareil = mobile;
            auto c = M(Motif<R"(Windows Phone (?:OS )?([0-9.]*))">());
            const std::string v = G(c, 1);
            if (c)
                R.VersionSysteme = v;
            if (TUtilitaireUserAgent::VersionEnNombre(v) < 7)
                R.NomSysteme = WindowsMobile;
        }
    }

    void SystemeBlackBerry() {
        R.NomSysteme = BlackberryOS;
        R.TypeAppareil = mobile;
        if (!Contient("Opera")) {
            if (auto c = M(Motif<R"(BlackBerry([0-9]*)\/([0-9.]*))">())) {
                R.NomModel = G(c, 1);
                R.VersionSysteme = G(c, 2);
            }
            if (auto c = M(Motif<R"(; BlackBerry ([0-9]*);)">()))
                R.NomModel = G(c, 1);
            if (auto c = M(Motif<R"(; ([0-9]+)[^;\)]+\))">()))
                R.NomModel = G(c, 1);
            if (auto c = M(Motif<R"(Version\/([0-9.]*))">()))
                R.VersionSysteme = G(c, 1);
        }
        if (TUtilitaireUserAgent::VersionEnNombre(R.VersionSysteme) >= 10)
            R.NomSysteme = Blackberry;
    }

    void SystemeEtAppareil() {
        if (Contient("Android")) {
            if (!(Contient("COS like Android") || Contient("IEMobile/1") || Contient("Windows Phone 10") ||
                  Contient("like Android")))
                SystemeAndroid();
        } else if (Contient("Unix")) {
            R.NomSysteme = Unix_base;
            R.TypeAppareil = desktop;
        } else if (Contient("FreeBSD") || Contient("OpenBSD") || Contient("ZezBSD")) {
            R.NomSysteme = BSD_base;
            R.TypeAppareil = desktop;
        } else if (Contient("SunOS") || Contient("IRIX")) {
            R.NomSysteme = Unix_base;
            R.TypeAppareil = desktop;
        } else if (Contient("Syllable") || Contient("Linux")) {
            R.NomSysteme = Linux_base;
            R.TypeAppareil = desktop;
        } else if (M(Motif<R"(\(Ubuntu; (Mobile|Tablet))">())) {
            R.NomSysteme = Ubuntu_Touch;
            R.TypeAppareil = Contient("(Ubuntu; Mobile") ? mobile : tablet;
        } else if ((Contient("iPhone") && !Contient("like iPhone")) || Contient("iPad") || Contient("iPod")) {
            SystemeIOS();
        } else if (Contient("Mac OS X")) {
            R.NomSysteme = Mac;
            R.TypeAppareil = desktop;
            if (auto c = M(Motif<R"(Mac OS X (10[0-9\._]*))">()))
                R.VersionSysteme = G(c, 1);
        } else if (Contient("Windows")) {
            SystemeWindows();
        } else if (Contient("GoogleTV")) {
            R.NomSysteme = GoogleTV;
            R.TypeAppareil = television;
            if (auto c = M(Motif<R"(GoogleTV [0-9\.]+; ?([^;]*[^;\s])\s+Build)">()))
                R.NomModel = G(c, 1);
        } else if (Contient("CrKey") && !Contient("Espial")) {
            R.TypeAppareil = television;
            R.NomModel = "Chromecast";
        } else if (Contient("BlackBerry") && !Contient("BlackBerry Runtime for Android Apps")) {
            SystemeBlackBerry();
        } else if (auto c = M(Motif<R"(\(BB(1[^;]+, LOptions); ([^\)]+)\))">())) {
            R.NomSysteme = Blackberry;
            R.VersionSysteme = G(c, 1);
            R.NomModel = G(c, 2);
            if (R.NomModel == "Kbd")
                R.NomModel = "Q series or Passport";
            else if (R.NomModel == "Touch")
                R.NomModel = "A or Z series";
            R.TypeAppareil = Contient("Mobile") ? mobile : tablet;
            if (auto v = M(Motif<R"(Version\/([0-9.]*))">()))
                R.VersionSysteme = G(v, 1);
        } else if (auto c = M(Motif<R"(RIM Tablet OS ([0-9.]*))">())) {
            Playbook(G(c, 1));
        } else if (auto c = M(Motif<R"(PlayBook Build\/([0-9.]*))">())) {
            if (Contient("(PlayBook;"))
                Playbook(G(c, 1));
            else if (Contient("PlayBook") && !Contient("Android"))
                if (auto v = M(Motif<R"(Version\/([0-9.]*))">()))
                    Playbook(G(v, 1));
        } else if (auto c = M(Motif<R"([b|B]ada[\/ ]([0-9.]*))">())) {
            R.NomSysteme = Bada;
            R.TypeAppareil = mobile;
            R.VersionSysteme = G(c, 1);
        }
    }

    void Playbook(std::string AVersion) {
        R.NomSysteme = BlackberryTabletOS;
        R.VersionSysteme = std::move(AVersion);
        R.NomModel = "Blackberry Playbook";
        R.TypeAppareil = tablet;
    }

    void AppareilForce() {
        if (Contient("Kindle") && !Contient("Fire"))
            R.TypeAppareil = ereader;
        else if (Contient("nook browser") || Contient("bookeen/cybook") || Contient("Kobo Touch") ||
                 M(Motif<R"(EBRD([0-9]+))">()) || M(Motif<R"(PocketBook\/([0-9]+))">()))
            R.TypeAppareil = ereader;
        else if (Contient("Iriver ;"))
            R.TypeAppareil = ereader;
        if (Contient("Nintendo") || Contient("PlayStation") || Contient("Xbox"))
            R.TypeAppareil = gaming;
        if (Contient("MIDP"))
            R.TypeAppareil = mobile;
    }

    bool Premier(TMotifs AMotifs, TypeGenreNomNavigateur ANavigateur) {
        for (const TExpressionReguliere& motif : AMotifs)
            if (auto c = M(motif)) {
                R.NomNavigateur = ANavigateur;
                AffecterVersionNavigateur(c->Groupe(U, 1));
                return true;
            }
        return false;
    }

    void Navigateur() {
        if (Premier({Motif<R"(Scolvia Mobile APP Version\/([0-9.]*))">()}, ScolviaMobileApp) ||
            Premier({Motif<R"(Kalendra Mobile APP Version\/([0-9.]*))">()}, QxvMobileApp) ||
            Premier({Motif<R"(Horva Mobile APP Version\/([0-9.]*))">()}, HorvaMobileApp))
            return;
        if (Premier({Motif<R"((?:Chrome|CrMo|CriOS)\/([0-9.]*))">()}, Chrome))
            DefautAppareil();
        NavigateurDerive();
        if (R.NomNavigateur != NavigateurInconnu)
            return;
        if (Contient("Papillon/")) {
            R.NomNavigateur = Papillon;
            R.TypeAppareil = mobile;
            VersionDe(Motif<R"(Papillon\/([0-9.]*))">());
        } else if (Contient("okhttp/")) {
            R.NomNavigateur = OkHttp;
            R.TypeAppareil = mobile;
            VersionDe(Motif<R"(okhttp\/([0-9.]*))">());
        }
    }

    // The first rule that applies, so that a header naming Chrome can still be another browser.
    void NavigateurDerive() {
        if (Premier({Motif<R"(Edge\/([0-9.]*))">()}, Edge))
            return;
        if (Contient("Chromium")) {
            R.NomNavigateur = Chromium;
            VersionDe(Motif<R"(Chromium\/([0-9.]*))">());
            DefautAppareil();
            return;
        }
        if (Contient("Safari") && R.NomNavigateur != Chrome) {
            if (Premier({Motif<R"(FxiOS\/([0-9ab.]*))">()}, Firefox) || Premier({Motif<R"(UCBrowser\/([0-9.]*))">()}, UCBrowser) ||
                Premier({Motif<R"(GSA\/([0-9.]*))">()}, GoggleSearchApp))
                return;
            R.NomNavigateur = Safari;
            if (R.NomSysteme == iOS || R.NomSysteme == Mac || R.NomSysteme == Windows)
                if (!VersionDe(Motif<R"(Version\/([0-9\.]+))">()) && R.NomSysteme != iOS)
                    VersionDe(Motif<R"(AppleWebKit\/([0-9\.]+)\+)">());
            return;
        }
        if (Contient("MSIE")) {
            R.NomNavigateur = Contient("IEMobile") || Contient("Windows CE") || Contient("Windows Phone") ||
                                      Contient("WP7") || Contient("WPDesktop")
                                  ? IExplorerMobile
                                  : IExplorer;
            VersionDe(Motif<R"(MSIE ([0-9.]*))">());
            if (Contient("Mac_")) {
                R.NomSysteme = Mac;
                R.TypeAppareil = desktop;
            }
            return;
        }
        if (Premier({Motif<R"(\(IE ([0-9.]*))">(), Motif<R"(Browser\/IE([0-9.]*))">(), Motif<R"(Trident\/[789][^\)]+; rv:([0-9.]*)\))">()},
                    IExplorer))
            return;
        if (Premier({Motif<R"(Trident\/[789][^\)]+; Touch; rv:([0-9.]*);\s+IEMobile\/)">(),
                     Motif<R"(Trident\/[789][^\)]+; Touch; rv:([0-9.]*); WPDesktop)">()},
                    IExplorerMobile))
            return;
        if (Contient("Firefox")) {
            R.NomNavigateur = Firefox;
            VersionDe(Motif<R"(Firefox\/([0-9ab.]*))">());
            if (Contient("Fennec") || M(Motif<R"(Mobile;(?: ([^;]+);)? rv)">()))
                R.TypeAppareil = mobile;
            else if (M(Motif<R"(Tablet;(?: ([^;]+);)? rv)">()))
                R.TypeAppareil = tablet;
            DefautAppareil();
            if (R.TypeAppareil == mobile || R.TypeAppareil == tablet)
                R.NomNavigateur = FirefoxMobile;
            return;
        }
        if (Premier({Motif<R"(Namoroka\/([0-9ab.]*))">(), Motif<R"(Shiretoko\/([0-9ab.]*))">(), Motif<R"(Minefield\/([0-9ab.]*))">(),
                     Motif<R"(Iceweasel\/([0-9ab.]*))">()},
                    Firefox))
            return;
        if (Contient("Firebird")) {
            R.NomNavigateur = Firebird;
            VersionDe(Motif<R"(Firebird\/([0-9ab.]*))">());
            return;
        }
        if (Contient("SeaMonkey")) {
            R.NomNavigateur = Seamonkey;
            VersionDe(Motif<R"(SeaMonkey\/([0-9ab.]*))">());
            DefautAppareil();
            return;
        }
        if (Premier({Motif<R"(PmWFx\/([0-9ab.]*))">()}, Seamonkey))
            return;
        if (Contient("Netscape")) {
            R.NomNavigateur = Netscape;
            VersionDe(Motif<R"(Netscape[0-9]?\/([0-9.]*))">());
            return;
        }
        if (M(Motif<R"([kK]onqueror\/)">())) {
            R.NomNavigateur = Konqueror;
            VersionDe(Motif<R"([kK]onqueror\/([0-9.]*))">());
            DefautAppareil();
            return;
        }
        if (Premier({Motif<R"(OPR\/([0-9.]*))">()}, Opera)) {
            if (R.TypeAppareil == mobile)
                R.NomNavigateur = OperaMobile;
            if (Contient("OMI/"))
                R.TypeAppareil = television;
            return;
        }
        if (M(Motif<R"((?i)Opera[\/\-\s])">()))
            NavigateurOpera();
    }

    void NavigateurOpera() {
        R.NomNavigateur = Opera;
        if (!VersionDe(Motif<R"(Opera[\/| ]([0-9.]*))">()))
            VersionDe(Motif<R"(Version\/([0-9.]*))">());
        DefautAppareil();
        if (Contient("Opera Tablet")) {
            R.NomNavigateur = OperaMobile;
            R.TypeAppareil = tablet;
        } else if (Contient("Opera Mobi")) {
            R.NomNavigateur = OperaMobile;
            R.TypeAppareil = mobile;
        } else if (Contient("Opera Mini;")) {
            R.NomNavigateur = OperaMini;
            R.TypeAppareil = mobile;
        } else if (Premier({Motif<R"(Opera Mini\/(?:att\/)?([0-9.]*))">(), Motif<R"(OPiOS\/([0-9.]*))">()}, OperaMini)) {
        } else {
            Premier({Motif<R"(Coast\/([0-9.]*))">()}, OperaMobile);
        }
        if (R.NomNavigateur == Opera && R.TypeAppareil == mobile) {
            R.NomNavigateur = OperaMobile;
            if (Contient("BER"))
                R.NomNavigateur = OperaMini;
        }
        if (Contient("InettvBrowser"))
            R.TypeAppareil = television;
        if (M(Motif<R"(Opera[ -]TV)">())) {
            R.NomNavigateur = Opera;
            R.TypeAppareil = television;
        }
        if (Contient("Linux zbov")) {
            R.NomNavigateur = OperaMobile;
            R.TypeAppareil = mobile;
        }
        if (Contient("Linux zvav")) {
            R.NomNavigateur = OperaMini;
            R.TypeAppareil = mobile;
        }
        DefautAppareil();
    }
};

std::string VersionEnTexte(const TypeVersion& AVersion) {
    std::string r;
    for (size_t i = 0; i < AVersion.Numeros.size(); ++i) {
        if (i > 0)
            r += '.';
        r += std::to_string(AVersion.Numeros[i]);
    }
    return r;
}

bool EstVersionZero(const TypeVersion& AVersion) {
    return AVersion.Numeros.size() == 1 && AVersion.Numeros[0] == 0;
}

} // namespace

bool TypeUserAgent::EstAppareilMobile() const noexcept {
    return TypeAppareil == mobile || TypeAppareil == dect || TypeAppareil == media || TypeAppareil == headset ||
           TypeAppareil == watch;
}

TypeUserAgent TUtilitaireUserAgent::GetUserAgent(std::string_view AUserAgentString) {
    return TAnalyse(AUserAgentString).Executer();
}

std::string TUtilitaireUserAgent::GetNomNavigateur(TypeGenreNomNavigateur ANomNavigateur) {
    if (ANomNavigateur == IExplorer)
        return "Internet Explorer";
    if (ANomNavigateur == IExplorerMobile)
        return "Internet Explorer Mobile";
    return ANomNavigateur < CNomsNavigateur.size() ? CNomsNavigateur[ANomNavigateur] : "";
}

std::string TUtilitaireUserAgent::GetNomSysteme(TypeGenreNomSysteme ANomSysteme) {
    return ANomSysteme < CNomsSysteme.size() ? CNomsSysteme[ANomSysteme] : "";
}

std::string TUtilitaireUserAgent::GetNavigateur(const TypeUserAgent& AUSerAgent) {
    const bool avecVersion = TypeVersion::Comparer(AUSerAgent.VersionNavigateur, TypeVersion{0}) > 0;
    return GetNomNavigateur(AUSerAgent.NomNavigateur) + " " +
           (avecVersion ? VersionEnTexte(AUSerAgent.VersionNavigateur) : std::string("0.0.0"));
}

std::string TUtilitaireUserAgent::GetSysteme(const TypeUserAgent& AUSerAgent) {
    return GetNomSysteme(AUSerAgent.NomSysteme) + " " + AUSerAgent.VersionSysteme;
}

double TUtilitaireUserAgent::VersionEnNombre(std::string_view AVersion) {
    std::string lu;
    bool separateur = false;
    for (char c : AVersion) {
        if (c >= '0' && c <= '9')
            lu += c;
        else if ((c == '.' || c == ',') && !separateur) {
            separateur = true;
            lu += '.';
        } else
            break;
    }
    if (lu.empty() || lu == ".")
        return 0;
    return std::strtod(lu.c_str(), nullptr);
}

const char* TUtilitaireUserAgent::NomAppareil(TypeGenreAppareil AAppareil) {
    return AAppareil < CNomsAppareil.size() ? CNomsAppareil[AAppareil] : "";
}

TypeGenreAppareil TUtilitaireUserAgent::AppareilDepuisNom(std::string_view ANom) {
    for (size_t i = 0; i < CNomsAppareil.size(); ++i)
        if (ANom == CNomsAppareil[i])
            return static_cast<TypeGenreAppareil>(i);
    return inconnu;
}

// ---- Compatibility ----

TypeVersion _THttpNavigateur::VersionMinimale(TypeGenreNomNavigateur ANomNavigateur, TypeGenreNomSysteme ANomSysteme,
                                              TypeCompatibiliteEspace) const {
    switch (ANomNavigateur) {
    case Firefox:
    case FirefoxMobile:
        return {52};
    case Chrome:
        return {57};
    case Edge:
        return {16};
    case Safari:
        if (ANomSysteme == Mac)
            return {10, 1};
        if (ANomSysteme == iOS)
            return {10, 3};
        break;
    case Opera:
        if (ANomSysteme == Windows || ANomSysteme == Mac || ANomSysteme == Linux_base)
            return {44};
        break;
    case OperaMobile:
        return {44};
    default:
        break;
    }
    return {0};
}

bool _THttpNavigateur::EstCompatible(const TypeUserAgent& AUserAgent, TypeCompatibiliteEspace AGenreEspace) const {
    const TypeVersion minimum = VersionMinimale(AUserAgent.NomNavigateur, AUserAgent.NomSysteme, AGenreEspace);
    if (!EstVersionZero(minimum) && TypeVersion::Comparer(AUserAgent.VersionNavigateur, minimum) >= 0)
        return true;
    if (AUserAgent.NomNavigateur == ScolviaMobileApp || AUserAgent.NomNavigateur == QxvMobileApp ||
        AUserAgent.NomNavigateur == HorvaMobileApp)
        return true;
    return AUserAgent.NomMoteur == WebKit &&
           (AUserAgent.NomSysteme == Android || AUserAgent.NomSysteme == iOS || AUserAgent.NomSysteme == Blackberry ||
            AUserAgent.NomSysteme == BlackberryTabletOS);
}

TypeEnsembleNomNavigateur _THttpNavigateur::GetEnsembleNomNavigateur(TypeGenreNomSysteme ANomSysteme,
                                                                     TypeCompatibiliteEspace) const {
    TypeEnsembleNomNavigateur r;
    auto ajouter = [&r](std::initializer_list<TypeGenreNomNavigateur> ANavigateurs) {
        for (TypeGenreNomNavigateur n : ANavigateurs)
            r.set(n);
    };
    switch (ANomSysteme) {
    case Windows:
        ajouter({Firefox, Chrome, Edge});
        break;
    case Mac:
    case iOS:
        ajouter({Safari, Chrome});
        break;
    case Unix_base:
        ajouter({Firefox});
        break;
    case Linux_base:
    case BSD_base:
        ajouter({Firefox, Chrome});
        break;
    case Android:
        ajouter({Safari, Chrome, FirefoxMobile});
        break;
    case WindowsPhone:
        ajouter({Edge});
        break;
    default:
        break;
    }
    return r;
}

std::string _THttpNavigateur::ComposeLigneNavigateurCompatible(TypeCompatibiliteEspace AGenreEspace,
                                                               TypeGenreNomSysteme ANomSysteme) const {
    const TypeEnsembleNomNavigateur ensemble = GetEnsembleNomNavigateur(ANomSysteme, AGenreEspace);
    std::string lignes;
    for (size_t i = 0; i < CNombreNomsNavigateur; ++i) {
        if (!ensemble.test(i))
            continue;
        const auto n = static_cast<TypeGenreNomNavigateur>(i);
        const TypeVersion minimum = VersionMinimale(n, ANomSysteme, AGenreEspace);
        lignes += "<li>" + TUtilitaireUserAgent::GetNomNavigateur(n) + " " +
                  Formater(SVersionEtSuivantes, {VersionEnTexte(minimum)}) + "</li>\r\n";
    }
    return lignes.empty() ? std::string() : "<ul>" + lignes + "</ul>\r\n";
}

} // namespace qv
