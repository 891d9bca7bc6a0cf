#include "web-server/core/UserAgent.h"

#include <gtest/gtest.h>

#include <thread>

using namespace qv;

namespace {

using UA = TUtilitaireUserAgent;

struct CasUserAgent {
    const char* Nom;
    const char* Entete;
    const char* Navigateur; // GetNavigateur
    TypeGenreNomSysteme Systeme;
    const char* VersionSysteme;
    TypeGenreNomMoteur Moteur;
    TypeGenreAppareil Appareil;
    const char* Modele;
    bool Compatible;
};

// Headers as browsers and devices send them.
const CasUserAgent CCas[] = {
    {"Chrome Windows 10",
     "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0.6099.71 "
     "Safari/537.36",
     "Chrome 120.0.6099", Windows, "10.0 (10)", WebKit, desktop, "", true},
    {"Edge Chromium stays Chrome",
     "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0.0.0 "
     "Safari/537.36 Edg/120.0.2210.61",
     "Chrome 120.0.0", Windows, "10.0 (10)", WebKit, desktop, "", true},
    {"Edge HTML",
     "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/58.0.3029.110 "
     "Safari/537.36 Edge/16.16299",
     "Edge 16.16299.0", Windows, "10.0 (10)", EdgeHTML, desktop, "", true},
    {"Opera after Chrome",
     "Mozilla/5.0 (Windows NT 6.1; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/73.0.3683.86 "
     "Safari/537.36 OPR/60.0.3255.70",
     "Opera 60.0.3255", Windows, "6.1 (Seven)", WebKit, desktop, "", true},
    {"Firefox Linux", "Mozilla/5.0 (X11; Linux x86_64; rv:121.0) Gecko/20100101 Firefox/121.0", "Firefox 121.0.0",
     Linux_base, "", Gecko, desktop, "", true},
    {"Old Firefox beta Windows XP", "Mozilla/5.0 (Windows; U; Windows NT 5.1; fr; rv:1.9.2b2) Gecko/20091108 Firefox/3.6b2",
     "Firefox 3.6.2", Windows, "5.1 (XP)", Gecko, desktop, "", false},
    {"Firefox Android phone", "Mozilla/5.0 (Android 14; Mobile; rv:121.0) Gecko/121.0 Firefox/121.0",
     "FirefoxMobile 121.0.0", Android, "14", Gecko, mobile, "", true},
    {"Firefox Android tablet", "Mozilla/5.0 (Android 13; Tablet; rv:121.0) Gecko/121.0 Firefox/121.0",
     "FirefoxMobile 121.0.0", Android, "13", Gecko, tablet, "", true},
    {"Safari Mac",
     "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/17.1 "
     "Safari/605.1.15",
     "Safari 17.1.0", Mac, "10_15_7", WebKit, desktop, "", true},
    {"Old iPad",
     "Mozilla/5.0 (iPad; CPU OS 9_3_5 like Mac OS X) AppleWebKit/601.1.46 (KHTML, like Gecko) Version/9.0 "
     "Mobile/13G36 Safari/601.1",
     "Safari 9.0.0", iOS, "9_3_5", WebKit, inconnu, "", true},
    {"iPhone",
     "Mozilla/5.0 (iPhone; CPU iPhone OS 14_4 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/14.0.3 "
     "Mobile/15E148 Safari/604.1",
     "Safari 14.0.3", iOS, "14_4", WebKit, mobile, "Apple iPhone", true},
    {"Chrome iOS",
     "Mozilla/5.0 (iPhone; CPU iPhone OS 17_1 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) "
     "CriOS/119.0.6045.169 Mobile/15E148 Safari/604.1",
     "Chrome 119.0.6045", iOS, "17_1", WebKit, mobile, "Apple iPhone", true},
    {"Firefox iOS",
     "Mozilla/5.0 (iPhone; CPU iPhone OS 16_6 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) FxiOS/120.0 "
     "Mobile/15E148 Safari/605.1.15",
     "Firefox 120.0.0", iOS, "16_6", WebKit, mobile, "Apple iPhone", true},
    {"Chrome Android phone",
     "Mozilla/5.0 (Linux; Android 10; SM-G973F Build/QP1A.190711.020) AppleWebKit/537.36 (KHTML, like Gecko) "
     "Chrome/83.0.4103.106 Mobile Safari/537.36",
     "Chrome 83.0.4103", Android, "10", WebKit, mobile, "SM-G973F", true},
    {"Android 4.4 tablet",
     "Mozilla/5.0 (Linux; Android 4.4.2; Nexus 7 Build/KOT49H) AppleWebKit/537.36 (KHTML, like Gecko) "
     "Chrome/34.0.1847.114 Safari/537.36",
     "Chrome 34.0.1847", Android, "4.4.2", WebKit, tablet, "Nexus 7", true},
    {"Android 2.3 stock browser",
     "Mozilla/5.0 (Linux; U; Android 2.3.6; fr-fr; GT-S5830 Build/GINGERBREAD) AppleWebKit/533.1 (KHTML, like Gecko) "
     "Version/4.0 Mobile Safari/533.1",
     "Safari 0.0.0", Android, "2.3.6", WebKit, mobile, "GT-S5830", true},
    {"Android emulator",
     "Mozilla/5.0 (Linux; U; Android 4.0.3; en-us; sdk Build/MR1) AppleWebKit/534.30 (KHTML, like Gecko) Version/4.0 "
     "Safari/534.30",
     "Safari 0.0.0", Android, "4.0.3", WebKit, emulator, "", true},
    {"Windows Phone 10 claims Android",
     "Mozilla/5.0 (Windows Phone 10.0; Android 6.0.1; Microsoft; Lumia 950) AppleWebKit/537.36 (KHTML, like Gecko) "
     "Chrome/52.0.2743.116 Mobile Safari/537.36 Edge/15.15063",
     "Edge 15.15063.0", SystemeInconnu, "", EdgeHTML, desktop, "", false},
    {"Internet Explorer 11",
     "Mozilla/5.0 (Windows NT 6.3; WOW64; Trident/7.0; rv:11.0) like Gecko", "Internet Explorer 11.0.0", Windows,
     "6.3 (8.1)", MoteurInconnu, desktop, "", false},
    {"Internet Explorer 8", "Mozilla/4.0 (compatible; MSIE 8.0; Windows NT 6.0; Trident/4.0)",
     "Internet Explorer 8.0.0", Windows, "6.0 (Vista)", MoteurInconnu, desktop, "", false},
    {"Windows RT", "Mozilla/5.0 (compatible; MSIE 10.0; Windows NT 6.2; ARM; Trident/6.0; Touch)",
     "Internet Explorer 10.0.0", Windows, "6.2 (8) (RT)", MoteurInconnu, desktop, "", false},
    {"ARM64 is not the RT marker", "Mozilla/5.0 (Windows NT 6.3; WOW64; ARM64; Trident/7.0; Touch; rv:11.0) like Gecko",
     "Internet Explorer 11.0.0", Windows, "6.3 (8.1)", MoteurInconnu, desktop, "", false},
    {"Windows Phone 8 IE", "Mozilla/5.0 (compatible; MSIE 10.0; Windows Phone 8.0; Trident/6.0; IEMobile/10.0; ARM; Touch; NOKIA; Lumia 920)",
     "Internet Explorer Mobile 10.0.0", WindowsPhone, "8.0", MoteurInconnu, mobile, "", false},
    {"Opera Presto", "Opera/9.80 (Windows NT 6.1; U; fr) Presto/2.12.388 Version/12.16", "Opera 9.80.0", Windows,
     "6.1 (Seven)", Presto, desktop, "", false},
    {"Opera Mini", "Opera/9.80 (J2ME/MIDP; Opera Mini/9.80 (S60; SymbOS; Opera Mobi/23.348; U; en) Presto/2.5.25 Version/10.54",
     "OperaMobile 9.80.0", SystemeInconnu, "", Presto, mobile, "", false},
    {"Kindle",
     "Mozilla/5.0 (X11; U; Linux armv7l like Android; en-us) AppleWebKit/531.2+ (KHTML, like Gecko) Version/5.0 "
     "Safari/531.2+ Kindle/3.0+",
     "Safari 0.0.0", SystemeInconnu, "", WebKit, ereader, "", false},
    {"PlayStation", "Mozilla/5.0 (PlayStation 4 3.11) AppleWebKit/537.73 (KHTML, like Gecko)", "NavigateurInconnu 0.0.0",
     SystemeInconnu, "", WebKit, gaming, "", false},
    {"Chromecast",
     "Mozilla/5.0 (X11; Linux armv7l) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/31.0.1650.0 Safari/537.36 CrKey/1.0.999999",
     "Chrome 31.0.1650", Linux_base, "", WebKit, desktop, "", false},
    {"BlackBerry 10",
     "Mozilla/5.0 (BB10; Touch) AppleWebKit/537.10+ (KHTML, like Gecko) Version/10.0.9.2372 Mobile Safari/537.10+",
     "Safari 0.0.0", SystemeInconnu, "", WebKit, inconnu, "", false},
    {"BlackBerry 9900",
     "Mozilla/5.0 (BlackBerry; U; BlackBerry 9900; en) AppleWebKit/534.11+ (KHTML, like Gecko) Version/7.1.0.346 "
     "Mobile Safari/534.11+",
     "Safari 0.0.0", BlackberryOS, "7.1.0.346", WebKit, mobile, "9900", false},
    {"PlayBook",
     "Mozilla/5.0 (PlayBook; U; RIM Tablet OS 2.1.0; en-US) AppleWebKit/536.2+ (KHTML, like Gecko) Version/7.2.1.0 Safari/536.2+",
     "Safari 0.0.0", BlackberryTabletOS, "2.1.0", WebKit, tablet, "Blackberry Playbook", true},
    {"Mobile application", "Kalendra Mobile APP Version/2.5.1 (Android 12)", "QxvMobileApp 2.5.1", Android, "12",
     MoteurInconnu, mobile, "", true},
    {"Papillon", "Papillon/6.3.0 (iPhone; iOS 17.0)", "Papillon 6.3.0", iOS, "1.0", MoteurInconnu, mobile,
     "Apple iPhone", false},
    {"okhttp", "okhttp/4.9.2", "OkHttp 4.9.2", SystemeInconnu, "", MoteurInconnu, mobile, "", false},
    {"Safari Linux has no version",
     "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/16.0 Safari/605.1.15",
     "Safari 0.0.0", Linux_base, "", WebKit, desktop, "", false},
    {"Version of ten digits", "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/1234567890.1 Safari/537.36",
     "Chrome 0.0.0", Linux_base, "", WebKit, desktop, "", false},
    {"curl", "curl/8.5.0", "NavigateurInconnu 0.0.0", SystemeInconnu, "", MoteurInconnu, inconnu, "", false},
    {"empty", "", "NavigateurInconnu 0.0.0", SystemeInconnu, "", MoteurInconnu, inconnu, "", false},
};

} // namespace

TEST(UserAgent, EntetesReels) {
    const _THttpNavigateur navigateurs;
    for (const CasUserAgent& c : CCas) {
        SCOPED_TRACE(c.Nom);
        const TypeUserAgent ua = UA::GetUserAgent(c.Entete);
        EXPECT_EQ(ua.UserAgentString, c.Entete);
        EXPECT_EQ(UA::GetNavigateur(ua), c.Navigateur);
        EXPECT_EQ(UA::GetNomSysteme(ua.NomSysteme), UA::GetNomSysteme(c.Systeme));
        EXPECT_EQ(ua.VersionSysteme, c.VersionSysteme);
        EXPECT_EQ(ua.NomMoteur, c.Moteur);
        EXPECT_EQ(UA::NomAppareil(ua.TypeAppareil), std::string(UA::NomAppareil(c.Appareil)));
        EXPECT_EQ(ua.NomModel, c.Modele);
        EXPECT_EQ(navigateurs.EstCompatible(ua, ce_Espace), c.Compatible);
    }
}

TEST(UserAgent, VersionsAuDelaDeNeufChiffresEtSansVersion) {
    // Ten digits: the version stays the one-number 0, shown as 0.0.0; an empty capture reads 0.0.0.
    TypeUserAgent ua = UA::GetUserAgent("Mozilla/5.0 Chrome/12345678901");
    EXPECT_EQ(ua.NomNavigateur, Chrome);
    EXPECT_EQ(ua.VersionNavigateur, TypeVersion{0});
    ua = UA::GetUserAgent("Mozilla/5.0 Chrome/ x");
    EXPECT_EQ(ua.VersionNavigateur, (TypeVersion{0, 0, 0}));
    ua = UA::GetUserAgent("Mozilla/5.0 Chrome/123456789");
    EXPECT_EQ(ua.VersionNavigateur, (TypeVersion{123456789, 0, 0}));
}

TEST(UserAgent, SystemeEtNoms) {
    TypeUserAgent ua = UA::GetUserAgent("Mozilla/5.0 (Windows NT 10.0; Win64; x64) Chrome/120.0.6099.71");
    EXPECT_EQ(UA::GetSysteme(ua), "Windows 10.0 (10)");
    EXPECT_EQ(UA::GetNomSysteme(Linux_base), "Linux_base");
    EXPECT_EQ(UA::GetNomNavigateur(NavigateurInconnu), "NavigateurInconnu");
    EXPECT_EQ(UA::GetNomNavigateur(IExplorerMobile), "Internet Explorer Mobile");
    EXPECT_EQ(UA::AppareilDepuisNom("television"), television);
    EXPECT_EQ(UA::AppareilDepuisNom("inexistant"), inconnu);
    EXPECT_DOUBLE_EQ(UA::VersionEnNombre("4.4.2"), 4.4);
    EXPECT_DOUBLE_EQ(UA::VersionEnNombre("10"), 10);
    EXPECT_DOUBLE_EQ(UA::VersionEnNombre("6,5"), 6.5);
    EXPECT_DOUBLE_EQ(UA::VersionEnNombre(""), 0);
    EXPECT_DOUBLE_EQ(UA::VersionEnNombre("x1"), 0);
}

TEST(UserAgent, AppareilMobile) {
    TypeUserAgent ua;
    const std::pair<TypeGenreAppareil, bool> cas[] = {
        {mobile, true}, {dect, true}, {media, true}, {headset, true}, {watch, true},
        {tablet, false}, {pda, false}, {desktop, false}, {inconnu, false}, {television, false},
    };
    for (const auto& [appareil, attendu] : cas) {
        ua.TypeAppareil = appareil;
        EXPECT_EQ(ua.EstAppareilMobile(), attendu) << UA::NomAppareil(appareil);
    }
}

TEST(UserAgent, AndroidTabletteOuMobile) {
    const auto appareil = [](const char* e) { return UA::GetUserAgent(e).TypeAppareil; };
    EXPECT_EQ(appareil("Mozilla/5.0 (Linux; Android 4.4; Nexus 7) Safari"), tablet);
    EXPECT_EQ(appareil("Mozilla/5.0 (Linux; Android 4.4; Nexus 5) Mobile Safari"), mobile);
    EXPECT_EQ(appareil("Mozilla/5.0 (Linux; U; Android 2.3; fr-fr) Safari"), mobile);
    EXPECT_EQ(appareil("Mozilla/5.0 (Linux; U; Android 2.3; fr-fr) Mobile Safari"), mobile);
    // "like Android": no system at all, not even Linux.
    const TypeUserAgent ua = UA::GetUserAgent("Mozilla/5.0 (Linux; like Android 4.4) Safari");
    EXPECT_EQ(ua.NomSysteme, SystemeInconnu);
    EXPECT_EQ(ua.TypeAppareil, inconnu);
}

TEST(UserAgent, VersionsMinimalesEtNavigateursRecommandes) {
    const _THttpNavigateur n;
    EXPECT_EQ(n.VersionMinimale(Safari, Mac, ce_Espace), (TypeVersion{10, 1}));
    EXPECT_EQ(n.VersionMinimale(Safari, iOS, ce_Mobile), (TypeVersion{10, 3}));
    EXPECT_EQ(n.VersionMinimale(Safari, Android, ce_Espace), TypeVersion{0});
    EXPECT_EQ(n.VersionMinimale(Opera, Android, ce_Espace), TypeVersion{0});
    EXPECT_EQ(n.VersionMinimale(Opera, Linux_base, ce_Espace), TypeVersion{44});
    // 52.0.0 is at least 52; 51.9.9 is not.
    TypeUserAgent ua;
    ua.NomNavigateur = Firefox;
    ua.NomSysteme = Windows;
    ua.VersionNavigateur = {52, 0, 0};
    EXPECT_TRUE(n.EstCompatible(ua, ce_Espace));
    ua.VersionNavigateur = {51, 9, 9};
    EXPECT_FALSE(n.EstCompatible(ua, ce_Espace));
    EXPECT_EQ(n.ComposeLigneNavigateurCompatible(ce_Espace, Android),
              "<ul><li>Safari version 0 et suivantes</li>\r\n<li>Chrome version 57 et suivantes</li>\r\n"
              "<li>FirefoxMobile version 52 et suivantes</li>\r\n</ul>\r\n");
    EXPECT_EQ(n.ComposeLigneNavigateurCompatible(ce_Espace, Mac),
              "<ul><li>Safari version 10.1 et suivantes</li>\r\n<li>Chrome version 57 et suivantes</li>\r\n</ul>\r\n");
    EXPECT_EQ(n.ComposeLigneNavigateurCompatible(ce_Espace, Bada), "");
    EXPECT_EQ(n.GetEnsembleNomNavigateur(Windows, ce_Espace).count(), 3u);
}

TEST(UserAgent, AnalysesConcurrentes) {
    // The compiled patterns are shared; each parse keeps its own results.
    std::vector<std::thread> threads;
    std::atomic<int> erreurs{0};
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&erreurs] {
            for (int i = 0; i < 200; ++i)
                for (const CasUserAgent& c : CCas)
                    if (UA::GetNavigateur(UA::GetUserAgent(c.Entete)) != c.Navigateur)
                        ++erreurs;
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(erreurs, 0);
}
