#pragma once
// The exchange of one HTTP request, from the reception of its headers to the sending of its
// response: the buffer into which the HTTP service writes the request, the body read piece by
// piece, and what the response is made of, laid out as the service's response just before the
// send. Created and freed by a factory (IFabriqueEchangesServeurHttp). The HTTP thread touches it
// only while a service call or completion of it is in progress, the main thread only between the
// hand-over of a step and the post that completes it: that alternation is its only protection.
#include "CommunProduits/base/ObjetInterfacable.h"
#include "web-server/core/ConditionsAttenteEchangeHttp.h"

#include "platform/http/ServiceHttp.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

// Response headers that the service does not know by number, sent under these names.
enum TypeAutreEnteteReponseHttp : uint8_t {
    erhProxyConnection,
    erhContentDisposition,
    erhContentSecurityPolicy,
    erhContentSecurityPolicyReportOnly,
    erhStrictTransportSecurity,
    erhXXssProtection,
    erhXContentTypeOptions,
    erhXFrameOptions,
    erhCrossOriginOpenerPolicy,
    erhCrossOriginEmbedderPolicy,
    ehrReferrerPolicy,
    ehrPermissionsPolicy,
    ehrReportingEndpoints,
};
inline constexpr int cNbAutresEntetesReponseHttp = 13;
const char* NomAutreEnteteReponseHttp(TypeAutreEnteteReponseHttp AEntete) noexcept;

// Size of the request buffer of a new reception and of each body piece.
inline constexpr uint32_t cTailleTamponRequeteHttp = 16384;
inline constexpr uint32_t cTailleTamponCorpsHttp = 16384;

// What journals and traces show instead of the value of a header that carries credentials.
inline constexpr const char* SValeurEnteteMasquee = "(masqué)";

class TEchangeServeurHttp : public TObjetInterfacable {
public:
    // Exchanges are owned by their factory, which frees them with Liberer.
    explicit TEchangeServeurHttp(bool ALiberationAutomatique = false);

    // --- Buffers (HTTP thread) -----------------------------------------------------------------
    // Reallocate to ATaille bytes, zeroing what lies beyond the old size.
    void DimensionnerTamponRequete(uint32_t ATaille);
    void DimensionnerTamponCorps(uint32_t ATaille);
    void* TamponRequete() const noexcept { return FTamponRequete; }
    uint32_t TailleTamponRequete() const noexcept { return FTailleTamponRequete; }
    void* TamponCorps() const noexcept { return FTamponCorps; }
    uint32_t TailleTamponCorps() const noexcept { return FTailleTamponCorps; }
    // Appends the first ANombre bytes of the body buffer to the request body.
    void AjouterDonneesCorps(uint32_t ANombre);

    // --- Request ---------------------------------------------------------------------------------
    // The request the service wrote in the buffer (a zeroed one in a fresh buffer).
    const plateforme::TRequeteHttp* GetRequete() const noexcept;
    uint64_t GetIdRequete() const noexcept;
    // A known request header (0 to 40) as text; empty when absent.
    std::string GetEnteteRequete(uint32_t AId) const;
    // The first unknown header of that name, whatever its case; empty when none.
    std::string GetEnteteRequeteInconnu(std::string_view ANom) const;
    // One line per present known header: "HttpHeaderCacheControl : value" + ASeparateur ("\r\n"
    // when empty). Credentials (Cookie, Authorization, Proxy-Authorization) are masked.
    std::string TexteEntetesConnus(std::string_view ASeparateur = {}) const;
    // One line per unknown header: "name : value\r\n".
    std::string TexteEntetesInconnus() const;
    // The body received so far.
    std::vector<uint8_t> CorpsRequete;
    // Millisecond counter when the headers arrived.
    int64_t TickReception = 0;

    // --- Response --------------------------------------------------------------------------------
    // Known response headers 0 to 29; an empty value removes the header.
    std::string GetEnteteReponse(uint32_t AId) const;
    void SetEnteteReponse(uint32_t AId, std::string_view AValeur);
    std::string GetAutreEnteteReponse(TypeAutreEnteteReponseHttp AEntete) const;
    void SetAutreEnteteReponse(TypeAutreEnteteReponseHttp AEntete, std::string_view AValeur);
    // Set-Cookie, with "; HttpOnly" unless the value holds "HttpOnly", and "; Secure" on an HTTPS
    // exchange unless it holds that attribute already.
    void SetCookie(std::string_view AValeur);
    // Last-Modified and Expires from a date-time (days since 1899-12-30, UTC).
    void SetDerniereModification(double ADate);
    void SetExpiration(double ADate);
    virtual void SetStatut(uint16_t AStatut, std::string_view AReason);
    uint16_t GetStatut() const noexcept { return FStatut; }
    std::string GetReason() const { return FReason; }
    // Stores the body, Content-Length its length, Content-Type ATypeContenu.
    void SetCorpsReponse(std::vector<uint8_t> ACorps, std::string_view ATypeContenu);
    const std::vector<uint8_t>& CorpsReponse() const noexcept { return FCorpsReponse; }
    // 500 with a small XHTML page holding AMessage.
    virtual void RepondreErreurInterne(const std::string& AMessage);
    // Lays the response out for the service; valid while the exchange is unchanged.
    const plateforme::TReponseHttp* PreparerReponse();

    // --- Wait condition --------------------------------------------------------------------------
    // Attaches (or, with none, detaches) the condition of a treatment that must wait.
    void SetTraitementEnCours(TRef<IConditionAttenteEchangeServeurHttp> ACondition);
    IConditionAttenteEchangeServeurHttp* GetTraitementEnCours() const noexcept { return FCondition.Get(); }
    // A condition is attached and not finished.
    bool TraitementEnCoursNonTermine();
    // A condition is attached and active.
    bool AvecTraitementEnCours();
    // With AFin, tells an attached condition that the exchange ends and detaches it.
    virtual void TerminerTraitement(bool AFin);

    // The page of RepondreErreurInterne.
    static std::string PageErreurInterne(const std::string& AMessage);

protected:
    ~TEchangeServeurHttp() override;

private:
    void* FTamponRequete = nullptr;
    uint32_t FTailleTamponRequete = 0;
    void* FTamponCorps = nullptr;
    uint32_t FTailleTamponCorps = 0;
    std::vector<uint8_t> FCorpsReponse;
    plateforme::TReponseHttp FReponse;
    uint16_t FStatut = 0;
    std::string FReason;
    // 0 to 29: known headers; 30 to 42: TypeAutreEnteteReponseHttp.
    std::array<std::string, plateforme::HttpEnteteReponseMaximum + cNbAutresEntetesReponseHttp> FEntetes;
    plateforme::TMorceauDonneesHttp FMorceau;
    std::array<plateforme::TEnteteInconnuHttp, cNbAutresEntetesReponseHttp> FEntetesInconnus;
    TRef<IConditionAttenteEchangeServeurHttp> FCondition;
};

struct IFabriqueEchangesServeurHttp : virtual IInterface {
    QV_INTERFACE("{14395060-02E5-4B70-8B75-BF6B18DD8297}");
    virtual TEchangeServeurHttp* CreerEchange() = 0;
    virtual void LibererEchange(TEchangeServeurHttp* AEchange) = 0;
};

// "RFC 1123" date of the HTTP headers ("Sun, 06 Nov 1994 08:49:37 GMT") of a UTC date-time.
std::string DateHttpDepuisDateHeure(double ADate);

} // namespace qv
