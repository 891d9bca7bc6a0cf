#pragma once
// The values that travel between the outgoing HTTP client and its configuration: proxies per
// protocol and their text form ("http=host:port;https=host:port" or a bare "host:port" for every
// protocol), proxy authentication demands, proposed configuration changes and test results.
#include "CommunProduits/base/ObjetInterfacable.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

struct TypeProxyHttp {
    std::string Protocole; // "http", "https" or empty for every protocol
    std::string Adresse;
    static TypeProxyHttp Create(std::string AProtocole, std::string AAdresse) {
        return {std::move(AProtocole), std::move(AAdresse)};
    }
    bool operator==(const TypeProxyHttp&) const = default;
};
using TypeProxiesHttp = std::vector<TypeProxyHttp>;

std::string ProxyEnTexte(const TypeProxyHttp& AProxy);
TypeProxyHttp TexteEnProxy(std::string_view ATexte);
std::string ProxiesEnTexte(const TypeProxiesHttp& AProxies);
// Tokens are the runs of characters other than space and ";".
TypeProxiesHttp TexteEnProxies(std::string_view ATexte);
// The first entry for every protocol or for this one (ASCII case ignored); empty when none.
std::string ProxyPourProtocole(const TypeProxiesHttp& AProxies, std::string_view AProtocole);
TypeProxiesHttp ProxiesDepuisHttpHttps(const std::string& AProxyHttp, const std::string& AProxyHttps);

enum TypeGenreConfigProxyClientsHttp { gcpConfigSysteme, gcpConfigVantrel, gcpUrlConfig, gcpWpad };

struct TypeDemandeAuthProxy {
    std::string Proxy;
    uint32_t SchemaRetenu = 0;
    static TypeDemandeAuthProxy Create(std::string AProxy, uint32_t ASchema) { return {std::move(AProxy), ASchema}; }
    TypeDemandeAuthProxy Dupliquer() const { return *this; }
    bool operator==(const TypeDemandeAuthProxy&) const = default;
};
using TypeTabDemandesAuthProxy = std::vector<TypeDemandeAuthProxy>;
TypeTabDemandesAuthProxy DupliquerDemandesAuthProxy(const TypeTabDemandesAuthProxy& ADemandes);
// Appends the demands of proxies not yet in the target (ASCII case ignored), in order.
void FusionnerDemandesAuthProxy(TypeTabDemandesAuthProxy& ACible, const TypeTabDemandesAuthProxy& AAjout);

struct TypePropositionModifConfigClientsHttp {
    TypeGenreConfigProxyClientsHttp GenreConfigProxy = gcpConfigSysteme;
    std::string ProxyHttpVantrel;
    std::string ProxyHttpsVantrel;
    std::vector<std::string> TabExceptionsProxiesVantrel;
    std::string UrlConfigProxies;
    TypePropositionModifConfigClientsHttp Dupliquer() const { return *this; }
};
using TypeTabPropositionsModifConfigClientsHttp = std::vector<TypePropositionModifConfigClientsHttp>;
inline TypeTabPropositionsModifConfigClientsHttp DupliquerPropositionsModifConfigClientsHttp(
    const TypeTabPropositionsModifConfigClientsHttp& A) {
    return A;
}

enum TypeEtatTestConfigClientsHttp { etcErreurComm, etcAuthProxyNecessaire, etcErreurServeur, etcSucces };

struct TypeResultatTestConfigClientsHttp {
    std::string UrlTest;
    TypeEtatTestConfigClientsHttp Etat = etcErreurComm;
    std::string InfoCompl;
    std::string Proxy;
    std::string TracesAutoProxy;
    TypeResultatTestConfigClientsHttp Dupliquer() const { return *this; }
};
using TypeTabResultatsTestsConfigClientsHttp = std::vector<TypeResultatTestConfigClientsHttp>;
inline TypeTabResultatsTestsConfigClientsHttp DupliquerResultatsTestsConfigClientsHttp(
    const TypeTabResultatsTestsConfigClientsHttp& A) {
    return A;
}

struct IAbonneChangementConfigClientsHttp : virtual IInterface {
    QV_INTERFACE("{0B1C6C55-2E7A-4C3E-9A55-5F6C7C1B2A10}");
    virtual void SurChangementConfig() = 0;
};

} // namespace qv
