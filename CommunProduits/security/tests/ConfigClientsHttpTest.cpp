#include "CommunProduits/security/ConfigClientsHttp.h"

#include <gtest/gtest.h>

using namespace qv;

TEST(ConfigClientsHttp, TextesDesProxies) {
    struct TCas {
        const char* Texte;
        TypeProxiesHttp Attendu;
    };
    const TCas cas[] = {
        {"", {}},
        {"p:8080", {{"", "p:8080"}}},
        {"http=a:1;https=b:2", {{"http", "a:1"}, {"https", "b:2"}}},
        {"http=a:1  ;https=b:2", {{"http", "a:1"}, {"https", "b:2"}}},
        {" ;; a:1 ", {{"", "a:1"}}},
        {"x=y=z", {{"x", "y=z"}}},
    };
    for (const TCas& c : cas)
        EXPECT_EQ(TexteEnProxies(c.Texte), c.Attendu) << c.Texte;
    EXPECT_EQ(ProxiesEnTexte(ProxiesDepuisHttpHttps("a:1", "a:1")), "a:1");
    EXPECT_EQ(ProxiesEnTexte(ProxiesDepuisHttpHttps("a:1", "b:2")), "http=a:1;https=b:2");
    EXPECT_EQ(ProxiesDepuisHttpHttps("", "b:2"), (TypeProxiesHttp{{"https", "b:2"}}));
    EXPECT_EQ(ProxiesDepuisHttpHttps("a:1", ""), (TypeProxiesHttp{{"http", "a:1"}}));
    EXPECT_TRUE(ProxiesDepuisHttpHttps("", "").empty());
    EXPECT_EQ(ProxiesEnTexte({}), "");

    const TypeProxiesHttp liste = TexteEnProxies("http=a:1;https=b:2");
    EXPECT_EQ(ProxyPourProtocole(liste, "HTTPS"), "b:2");
    EXPECT_EQ(ProxyPourProtocole(liste, "ftp"), "");
    EXPECT_EQ(ProxyPourProtocole(TexteEnProxies("tous:3;https=b:2"), "https"), "tous:3");
}

TEST(ConfigClientsHttp, FusionDesDemandesAuth) {
    TypeTabDemandesAuthProxy cible = {TypeDemandeAuthProxy::Create("p", 1)};
    FusionnerDemandesAuthProxy(cible, {TypeDemandeAuthProxy::Create("P", 2)});
    EXPECT_EQ(cible, (TypeTabDemandesAuthProxy{{"p", 1}}));
    FusionnerDemandesAuthProxy(cible, {{"q", 2}, {"p", 4}, {"r", 8}});
    EXPECT_EQ(cible, (TypeTabDemandesAuthProxy{{"p", 1}, {"q", 2}, {"r", 8}}));
    TypeTabDemandesAuthProxy vide;
    FusionnerDemandesAuthProxy(vide, {{"x", 1}, {"X", 2}});
    EXPECT_EQ(vide.size(), 2u);
}
