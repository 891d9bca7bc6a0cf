#include "CommunProduits/security/ConfigClientsHttp.h"

#include <algorithm>
#include <cctype>

namespace qv {

namespace {

bool EgalSansCasse(std::string_view A, std::string_view B) {
    return A.size() == B.size() && std::equal(A.begin(), A.end(), B.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
           });
}

} // namespace

std::string ProxyEnTexte(const TypeProxyHttp& AProxy) {
    return AProxy.Protocole.empty() ? AProxy.Adresse : AProxy.Protocole + "=" + AProxy.Adresse;
}

TypeProxyHttp TexteEnProxy(std::string_view ATexte) {
    const size_t egal = ATexte.find('=');
    if (egal == std::string_view::npos)
        return {{}, std::string(ATexte)};
    return {std::string(ATexte.substr(0, egal)), std::string(ATexte.substr(egal + 1))};
}

std::string ProxiesEnTexte(const TypeProxiesHttp& AProxies) {
    std::string r;
    for (const TypeProxyHttp& p : AProxies) {
        if (!r.empty())
            r += ";";
        r += ProxyEnTexte(p);
    }
    return r;
}

TypeProxiesHttp TexteEnProxies(std::string_view ATexte) {
    TypeProxiesHttp r;
    size_t i = 0;
    while (i < ATexte.size()) {
        while (i < ATexte.size() && (ATexte[i] == ' ' || ATexte[i] == ';'))
            ++i;
        const size_t debut = i;
        while (i < ATexte.size() && ATexte[i] != ' ' && ATexte[i] != ';')
            ++i;
        if (i > debut)
            r.push_back(TexteEnProxy(ATexte.substr(debut, i - debut)));
    }
    return r;
}

std::string ProxyPourProtocole(const TypeProxiesHttp& AProxies, std::string_view AProtocole) {
    for (const TypeProxyHttp& p : AProxies)
        if (p.Protocole.empty() || EgalSansCasse(p.Protocole, AProtocole))
            return p.Adresse;
    return {};
}

TypeProxiesHttp ProxiesDepuisHttpHttps(const std::string& AProxyHttp, const std::string& AProxyHttps) {
    if (AProxyHttp.empty() && AProxyHttps.empty())
        return {};
    if (AProxyHttps.empty())
        return {{"http", AProxyHttp}};
    if (AProxyHttp.empty())
        return {{"https", AProxyHttps}};
    if (AProxyHttp == AProxyHttps)
        return {{"", AProxyHttp}};
    return {{"http", AProxyHttp}, {"https", AProxyHttps}};
}

TypeTabDemandesAuthProxy DupliquerDemandesAuthProxy(const TypeTabDemandesAuthProxy& ADemandes) {
    return ADemandes;
}

void FusionnerDemandesAuthProxy(TypeTabDemandesAuthProxy& ACible, const TypeTabDemandesAuthProxy& AAjout) {
    if (ACible.empty()) {
        ACible = AAjout;
        return;
    }
    for (const TypeDemandeAuthProxy& d : AAjout)
        if (std::none_of(ACible.begin(), ACible.end(),
                         [&](const TypeDemandeAuthProxy& c) { return EgalSansCasse(c.Proxy, d.Proxy); }))
            ACible.push_back(d);
}

} // namespace qv
