#pragma once
// The exchange of one request as the request treatments of every web layer see it: addresses, the
// decomposed URL and the path relative to the publication root, parameters of the query string
// and of URL-encoded and multipart forms, cookies, the response as text or stream with its MIME
// type and charset, cache headers, redirections, status answers with error pages, a per-exchange
// extension dictionary and the address filter. It lives on the main thread between the HTTP
// thread's hand-overs.
#include "CommunProduits/base/DictionnaireExtensions.h"
#include "CommunProduits/base/Flux.h"
#include "CommunProduits/base/Serialisable.h"
#include "CommunProduits/security/AdresseIp.h"
#include "CommunProduits/security/UrlDecomposee.h"
#include "web-server/core/EchangeServeurHttp.h"
#include "web-server/core/FormatsCompressionHttp.h"
#include "web-server/core/GestionnaireErreurHttp.h"
#include "web-server/core/SuiviConnexionHttp.h"
#include "web-server/core/UserAgent.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

// One side of a connection: the address as text (IPv6 compressed), the port in decimal.
struct TypeAdresseIP {
    std::string IP;
    std::string Port;
    bool IPV4 = false;
};

class TEchangeConnexionHttp : public TEchangeServeurHttp {
public:
    TEchangeConnexionHttp(std::string ARacine, TRef<IGestionnaireErreurHttp> AGestionnaireErreur);

    // First header step: the socket addresses and the decomposed URL of the request.
    void InitialiserAdresses();

    // --- Request ---------------------------------------------------------------------------------
    uint32_t GetVerbe() const noexcept;
    // "GET", "HEAD", "POST", "DELETE"; otherwise the verb's identifier ("HttpVerbPUT").
    std::string GetNomVerbe() const;
    std::string GetVersionHttp() const;
    std::string GetUrlComplete() const;
    bool EstHttps() const noexcept { return FUrl.Https; }
    const TypeUrlDecomposee& GetUrl() const noexcept { return FUrl; }
    // The path, not decoded.
    const std::string& GetCheminUrl() const noexcept { return FUrl.ParamUrl; }
    // The query with its "?".
    const std::string& GetRequeteUrl() const noexcept { return FUrl.ExtraInfo; }
    // The path after the root, which must open it; empty when it does not (the header step then
    // redirects to the root).
    std::string GetCheminRelatif() const;
    // Where the header step sends a request for the bare root: the root with "/" and the query.
    // A path, not a full URL: neither the Host header nor the request's own path reaches Location.
    std::string GetUrlRedirectionRacine() const;
    std::string GetUserAgent() const;
    std::string GetXForwardedFor() const;
    const std::string& GetAdresseClient() const noexcept { return FAdresseClient.IP; }
    std::string GetAdresseClientComplete() const { return FAdresseClient.IP + FComplementAdresseClient; }
    void SetComplementAdresseClient(std::string AComplement) { FComplementAdresseClient = std::move(AComplement); }
    const TypeAdresseIP& GetAdresseClientIP() const noexcept { return FAdresseClient; }
    const std::string& GetAdresseLocale() const noexcept { return FAdresseLocale.IP; }
    const std::string& GetPortLocal() const noexcept { return FAdresseLocale.Port; }
    std::string GetChaineProxy() const;
    // 0 when absent or not a number.
    int64_t GetContentLength() const;
    const std::vector<uint8_t>& GetCorpsRequete() const noexcept { return CorpsRequete; }
    std::string GetCorpsRequeteTexte() const;
    bool EstMultipart() const;
    std::string GetBoundary() const;
    std::string GetParametreRequete(std::string_view ANom) const;
    void GetFichierFormulaire(std::string_view ANom, std::vector<uint8_t>& AContenu, std::string& ANomFichier) const;
    bool GetCookie(std::string_view ANom, std::string& AValeur) const;
    std::unique_ptr<TListeFormatsCompressionHttp> GetFormatsCompressionAcceptes() const;
    // The client lies in ABlocs (sorted), or it is a trusted reverse proxy and the first address of
    // X-Forwarded-For does.
    bool AdresseAutorisee(const TypeBlocsIp& ABlocs) const;
    // The reverse proxies whose X-Forwarded-For is believed (a publication setting; none by default).
    void SetProxysInverses(TypeBlocsIp ABlocs) { FProxysInverses = std::move(ABlocs); }
    const TypeBlocsIp& GetProxysInverses() const noexcept { return FProxysInverses; }
    uint32_t GetNumero() const noexcept { return FNumero; }
    TSuiviConnexionHttp& GetSuiviConnexion() noexcept { return *FSuivi; }
    TRef<IInformationApplication> GetServiceErreur() const;
    const std::string& GetRacine() const noexcept { return FRacine; }
    TDictionnaireExtensions& Extensions() noexcept { return *FExtensions; }
    TDictionnaireObjetParClasse& ObjetsParClasse() noexcept { return *FObjetsParClasse; }
    // The language of the server's texts for this request (a Windows language identifier).
    uint16_t GetLangue() const noexcept { return FLangue; }
    void SetLangue(uint16_t ALangue) noexcept { FLangue = ALangue; }

    // --- Response --------------------------------------------------------------------------------
    void SetTexteReponse(std::string ATexte) { FTexteReponse = std::move(ATexte); }
    const std::string& GetTexteReponse() const noexcept { return FTexteReponse; }
    // Owned by the exchange from then on.
    void SetStreamReponse(std::unique_ptr<TFlux> AStream) { FStreamReponse = std::move(AStream); }
    TFlux* GetStreamReponse() const noexcept { return FStreamReponse.get(); }
    std::unique_ptr<TFlux> PrendreStreamReponse() { return std::move(FStreamReponse); }
    void SetTypeMime(std::string AType);
    const std::string& GetTypeMime() const noexcept { return FTypeMime; }
    void SetCharset(std::string ACharset);
    const std::string& GetCharset() const noexcept { return FCharset; }
    std::string GetContentType() const;
    void SetCodeStatut(uint16_t AStatut) { SetStatut(AStatut, ""); }
    void SetPolitiqueSecuriteContenu(bool ARapportSeulement, std::string_view AValeur);
    void SetCachePrive();
    // ADuree in days, as date-time spans are.
    void SetCacheDuree(double ADuree);
    void SetSansCache();
    void SetSansStockage();
    void RepondreDeplacePermanent(std::string_view AUrl);
    void RepondreDeplaceTemporaire(std::string_view AUrl);
    void RepondreNonModifie() { RepondreStatut(304, ""); }
    void RepondreInterdit() { RepondreStatut(403, ""); }
    void RepondreNonTrouve() { RepondreStatut(404, ""); }
    void RepondreNonAcceptable() { RepondreStatut(406, ""); }
    void RepondreIndisponiblePourRaisonsLegales() { RepondreStatut(451, ""); }
    void RepondreErreurServeur() { RepondreStatut(500, ""); }
    void RepondreErreurInterne(const std::string& AMessage) override { RepondreStatut(500, AMessage); }
    // Replaces any body prepared before; 500 goes out as 404 unless the debug option is set.
    void RepondreStatut(uint16_t AStatut, const std::string& ADetail);

    void TerminerTraitement(bool AFin) override;

protected:
    ~TEchangeConnexionHttp() override;

private:
    std::unique_ptr<TSuiviConnexionHttp> FSuivi;
    std::string FTexteReponse;
    std::unique_ptr<TFlux> FStreamReponse;
    std::string FTypeMime;
    std::string FCharset;
    TypeAdresseIP FAdresseLocale;
    TypeAdresseIP FAdresseClient;
    std::string FComplementAdresseClient;
    TypeUrlDecomposee FUrl;
    uint32_t FNumero;
    std::unique_ptr<TDictionnaireObjetParClasse> FObjetsParClasse;
    std::unique_ptr<TDictionnaireExtensions> FExtensions;
    std::string FRacine;
    TRef<IGestionnaireErreurHttp> FGestionnaireErreur;
    TypeBlocsIp FProxysInverses;
    uint16_t FLangue = 0;
};

struct ICacheUserAgent : virtual IInterface {
    QV_INTERFACE("{51607185-8F24-4494-B67A-FFA6C8374756}");
    virtual TypeUserAgent GetUserAgent() = 0;
};

// The parsed User-Agent of one exchange, kept in its extension dictionary until its end:
// treatments that need it several times create it once.
class TCacheUserAgent : public TImplemente<TObjetInterfacable, ICacheUserAgent> {
public:
    explicit TCacheUserAgent(TEchangeConnexionHttp& AEchange);
    TypeUserAgent GetUserAgent() override { return FUserAgent; }

    // The exchange's record, parsed on the first call.
    static TypeUserAgent UserAgentDe(TEchangeConnexionHttp& AEchange);

private:
    TypeUserAgent FUserAgent;
};

} // namespace qv
