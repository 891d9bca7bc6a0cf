#pragma once
// Lists of machines the IP blacklist treats specially (privileged addresses, proxies...), each
// with the rule that says which address of an exchange it is compared with; and the handler that
// lets an administrator on the server machine itself read the blacklist's state as XML.
#include "web-server/core/InterfacesServeurHttp.h"
#include "web-server/core/TraitementRequeteHttp.h"

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace qv {

class TEchangeConnexionHttp;

class TExtracteurAdresseDepuisSocket {
public:
    virtual ~TExtracteurAdresseDepuisSocket() = default;
    virtual std::string Extract(TEchangeConnexionHttp& AClient) = 0;
};

// The peer address of the connection.
class TExtracteurAdresseIPV4DepuisSocket final : public TExtracteurAdresseDepuisSocket {
public:
    std::string Extract(TEchangeConnexionHttp& AClient) override;
};

// The proxy chain of the request: empty without X-Forwarded-For, the peer alone for one address,
// else the header after its first address, ", " and the peer.
class TExtracteurAdresseChaineProxyDepuisSocket final : public TExtracteurAdresseDepuisSocket {
public:
    std::string Extract(TEchangeConnexionHttp& AClient) override;
};

// No lock: the blacklist that owns a list serialises its changes and tests.
class TListeAdressesMachine {
public:
    explicit TListeAdressesMachine(std::unique_ptr<TExtracteurAdresseDepuisSocket> AExtracteurAdresseDepuisSocket);

    // The set holds exactly the exchange's extracted address.
    bool Contient(TEchangeConnexionHttp& AClient) const;
    // False, nothing changed, when already present.
    bool Ajouter(const std::string& AAdresse);
    void Supprimer(const std::string& AAdresse);
    // False, nothing changed (AAdresseOrg stays), when AAdresse is already present.
    bool Modifier(const std::string& AAdresseOrg, const std::string& AAdresse);
    std::vector<std::string> GetListe() const;
    void Vider() { FListeAdresses.clear(); }

private:
    std::unique_ptr<TExtracteurAdresseDepuisSocket> FExtracteurAdresseDepuisSocket;
    std::set<std::string> FListeAdresses;
};

// The blacklist's XML report, for clients on the loopback addresses only. A loopback peer is
// believed only while no reverse proxy is configured in front of the server: a proxy on the same
// machine would make every outside request look local.
class TTraitementRequeteBlacklistEnCours : public TTraitementRequeteHttp {
public:
    explicit TTraitementRequeteBlacklistEnCours(TRef<IBlackListServeurHttp> ABlackList);
    // The reverse proxies of the publication (none by default); the exchange's own list counts too.
    void SetProxysInverses(TypeBlocsIp ABlocs) { FProxysInverses = std::move(ABlocs); }

protected:
    // The peer itself must be loopback; a forwarded address is never believed.
    bool VerifierRequete(TEchangeConnexionHttp& AEchange) override;
    void TraiterRequete(TEchangeConnexionHttp& AEchange) override;

private:
    TRef<IBlackListServeurHttp> FBlackList;
    TypeBlocsIp FProxysInverses;
};

} // namespace qv
