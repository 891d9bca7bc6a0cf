#include "CommunProduits/security/UrlDecomposee.h"

#include "CommunProduits/security/ExceptionHttp.h"

#include <gtest/gtest.h>

using namespace qv;

TEST(UrlDecomposee, LectureDesParties) {
    struct TCas {
        const char* Url;
        TypeUrlDecomposee Attendu;
    };
    const TCas cas[] = {
        {"http://exemple.fr", {false, "http", "exemple.fr", 80, "", "", "", ""}},
        {"HTTPS://exemple.fr/a/b?x=1#f", {true, "https", "exemple.fr", 443, "", "", "/a/b", "?x=1#f"}},
        {"https://u:p:q@h:8443/x", {true, "https", "h", 8443, "u", "p:q", "/x", ""}},
        {"http://u@h/#frag", {false, "http", "h", 80, "u", "", "/", "#frag"}},
        {"http://h?q", {false, "http", "h", 80, "", "", "", "?q"}},
        {"http://[::1]:8080/p", {false, "http", "::1", 8080, "", "", "/p", ""}},
        {"http://[2001:db8::1]/", {false, "http", "2001:db8::1", 80, "", "", "/", ""}},
        {"http://127.0.0.1:0/", {false, "http", "127.0.0.1", 0, "", "", "/", ""}},
        {"http://h:/", {false, "http", "h", 80, "", "", "/", ""}},
        // Another scheme is kept and the rest read as http.
        {"ftp://serveur/fichier.txt", {false, "ftp", "serveur", 80, "", "", "/fichier.txt", ""}},
        {"ws2://h:81", {false, "ws2", "h", 81, "", "", "", ""}},
        // An "@" in the path belongs to the path.
        {"http://h/a@b", {false, "http", "h", 80, "", "", "/a@b", ""}},
    };
    for (const TCas& c : cas) {
        TypeUrlDecomposee u;
        ASSERT_TRUE(u.TrySetUrlComplete(c.Url)) << c.Url;
        EXPECT_EQ(u, c.Attendu) << c.Url;
    }
}

TEST(UrlDecomposee, UrlsRefusees) {
    const char* refusees[] = {
        "",
        "exemple.fr/x",
        "http:/h/x",
        "http:h",
        "http://",
        "http:///x",
        "http://h:65536/",
        "http://h:8o/",
        "http://h:-1/",
        "http://h:123456/",
        "http://u:p@/x",
        "http://[::1/",
        "http://[::1]x/",
        "http://a b/",
        "http://h/a\r\nX-Injecte: 1",
        std::string("http://h/\0", 10).c_str(),
        "localhost:8080/x",
        "://h",
    };
    for (const char* url : refusees) {
        TypeUrlDecomposee u;
        u.NomServeur = "garde";
        EXPECT_FALSE(u.TrySetUrlComplete(url)) << url;
        EXPECT_EQ(u.NomServeur, "garde") << url;
    }
    try {
        TypeUrlDecomposee::Create("http://");
        FAIL();
    } catch (const EExceptionWinhttp& e) {
        EXPECT_EQ(e.Code(), CErreurHttpUrlInvalide);
        EXPECT_NE(std::string(e.what()).find("(WinHttpCrackUrl - 0x00002EE5)\r\n"), std::string::npos) << e.what();
    }
}

TEST(UrlDecomposee, RecompositionEtAllerRetour) {
    struct TCas {
        const char* Url;
        const char* Recomposee;
    };
    const TCas cas[] = {
        {"http://exemple.fr/a?b#c", "http://exemple.fr/a?b#c"},
        {"https://exemple.fr:443/", "https://exemple.fr/"},
        {"http://exemple.fr:443/", "http://exemple.fr:443/"},
        {"https://u:p@h:8443/x", "https://u:p@h:8443/x"},
        {"http://[::1]:8080/p", "http://[::1]:8080/p"},
        {"ftp://serveur/f", "ftp://serveur/f"},
        {"HTTP://h", "http://h"},
    };
    for (const TCas& c : cas) {
        const TypeUrlDecomposee u = TypeUrlDecomposee::Create(c.Url);
        EXPECT_EQ(u.GetUrlComplete(), c.Recomposee) << c.Url;
        EXPECT_EQ(TypeUrlDecomposee::Create(u.GetUrlComplete()), u) << c.Url;
    }
    TypeUrlDecomposee sansProtocole{true, "", "h", 8443, "", "", "x", "?y"};
    EXPECT_EQ(sansProtocole.GetUrlComplete(), "https://h:8443/x?y");

    // Parts that would read back as other parts.
    const TypeUrlDecomposee mauvaises[] = {
        {false, "", "", 80, "", "", "/", ""},
        {false, "", "h/x", 80, "", "", "/", ""},
        {false, "", "h", 80, "u@v", "", "/", ""},
        {false, "", "h", 80, "", "p", "/", ""},
        {false, "", "h", 80, "", "", "/a?b", ""},
        {false, "", "h", 80, "", "", "/", "x"},
        {false, "", "h\n", 80, "", "", "/", ""},
    };
    for (const TypeUrlDecomposee& u : mauvaises) {
        std::string texte = "x";
        EXPECT_FALSE(u.TryGetUrlComplete(texte)) << u.NomServeur;
        EXPECT_EQ(texte, "");
        EXPECT_THROW(u.GetUrlComplete(), EExceptionWinhttp);
    }
}

TEST(UrlDecomposee, AuthentificationBasique) {
    TypeUrlDecomposee u = TypeUrlDecomposee::Create("http://Aladdin:open%20sesame@h/");
    EXPECT_EQ(u.AuthentificationBasique(), "Authorization: Basic QWxhZGRpbjpvcGVuJTIwc2VzYW1l");
    u.MotDePasse = "open sesame";
    EXPECT_EQ(u.AuthentificationBasique(), "Authorization: Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==");
    u.Identifiant.clear();
    EXPECT_EQ(u.AuthentificationBasique(), "");
}

TEST(UrlDecomposee, MessageDExceptionHttp) {
    EXPECT_STREQ(EExceptionWinhttp(0, "").what(), "Échec de la requête http");
    EXPECT_STREQ(EExceptionWinhttp(0, "x").what(), "Échec de la requête http (x)");
    EXPECT_STREQ(EExceptionWinhttp(12153, "").what(), "Échec de la requête http (0x00002F79)\r\nEntête HTTP invalide.");
    EXPECT_STREQ(EExceptionWinhttp(1, "f").what(), "Échec de la requête http (f - 0x00000001)\r\nErreur non précisée.");
}
