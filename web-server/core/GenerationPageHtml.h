#pragma once
// The HTML shells that open a space of the web client (head, body, start-up script), the content
// security policy that goes with them and its per-page nonce, the full error page of a space that
// cannot be served, and the language a visitor chooses for the server's texts with the "qvlang"
// cookie.
#include "CommunProduits/base/InformationApplication.h"
#include "CommunProduits/base/Langues.h"
#include "CommunProduits/base/ObjetInterfacable.h"
#include "CommunProduits/base/Traductions.h"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace qv {

class TEchangeConnexionHttp;
class TJSONObject;

// The language of the server's built-in texts: translated resource modules change them together.
QV_CHAINE_RESSOURCE(GenerationPageHtml, SIdLangueDefaut, "1036");
QV_CHAINE_RESSOURCE(GenerationPageHtml, SCodeLangueDefaut, "fr");
QV_CHAINE_RESSOURCE(GenerationPageHtml, SCodeLangue3Defaut, "fra");
QV_CHAINE_RESSOURCE(GenerationPageHtml, SCultureDefaut, "fr-FR");
QV_CHAINE_RESSOURCE(GenerationPageHtml, SErreurChargementPage, "Erreur sur le chargement de la page");
QV_CHAINE_RESSOURCE(GenerationPageHtml, SNavigateurNonSupporte, "Ce navigateur n'est plus supporté");
QV_CHAINE_RESSOURCE(GenerationPageHtml, SJavaScriptNonActive, "Java script non activé.\r\nVeuillez le réactiver.");

// The feature switches of the users base.
struct IActivationFonctionnalite : virtual IInterface {
    QV_INTERFACE("{7417C0E1-3CBC-42CD-A761-08127457C3E6}");
    // True when the switch of that name is on.
    virtual bool EstActive(const std::string& ANom) = 0;
};

class TGenerationPageHtml {
public:
    TGenerationPageHtml() = delete;

    static std::string GetDoctype();
    // The inner lines of a space's head. Texts from the settings are escaped.
    static std::string GetEntete(IInformationApplication* AApplication, const std::string& ATitle,
                                 const std::string& ANomEtablissement, const std::string& AVilleEtablissement,
                                 const std::string& ANomEspace, const std::string& AMetaDescription,
                                 const std::string& ACouleurTheme, bool APourMobiles, bool AEstiOS,
                                 bool ABloquerReferencement);
    // "E_3_C_1234_L_1036": the path prefix of a space's versioned static files.
    static std::string GetPrefixeDeclarationTraductions(uint32_t ANumeroEspace, const std::string& ACRC32);
    static std::string GetDeclarationFichierJs(uint32_t ANumeroEspace, const std::string& ACRC32,
                                               const std::string& Url);
    static std::string GetDeclarationFichierCss(uint32_t ANumeroEspace, const std::string& ACRC32,
                                                const std::string& Url, const std::string& AMedia);
    // A fresh GUID's 16 bytes as 32 upper-case hexadecimal digits.
    static std::string CreateCSPNonce();
    static std::string GetCSPEspaces(const std::string& AScriptSrcNonce, const std::string& AScriptSrcSupp,
                                     const std::string& AConnectSRC, const std::string& AMediaSRC,
                                     const std::string& AFrameAncestor, const std::string& AUrlReportUri);
    static std::string GetScriptEspaces(const TJSONObject* AJSONParams, uint32_t ANumeroSession,
                                        const std::string& ACSPNonce, const std::string& AScriptJS,
                                        IActivationFonctionnalite* AActivationFonctionnalite,
                                        bool AAvecRedimensionnementCadre);
    static std::string GetBodyEspaces(const std::string& AHtml, bool APourEspaceMobile);
    static std::string GetBodyHebergement();
    static std::string GetPageErreur(const std::string& ATitre, const std::string& AMessage,
                                     const std::string& ANomEtablissement, const std::string& APrefixe,
                                     IInformationApplication* AApplication, bool AReinitialiserCadres);
    // The default language's identifier read from the resources; 0 when it does not read.
    static uint16_t IdLangueDefaut();
};

inline constexpr const char* CNomCookieLangue = "qvlang";
inline constexpr const char* CCookieLangueSupprime = "qvlang=; path=/; HttpOnly; expires=Thu, 01 Jan 1970 00:00:01 GMT;";

struct IChangementLangueHttp : virtual IInterface {
    QV_INTERFACE("{EFBC2A61-4E29-4500-A86D-4F4CF47B5F85}");
    // True when the request's cookie chose one of the available languages; ALanguesPrecedentes
    // receives the thread's languages in force before.
    virtual bool AppliquerLangueRequete(TEchangeConnexionHttp& AEchange, std::vector<TypeIdLangue>& ALanguesPrecedentes) = 0;
    virtual void RestaurerLangue(const std::vector<TypeIdLangue>& ALangues) = 0;
};

class TChangementLangueHttp : public TImplemente<TObjetInterfacable, IChangementLangueHttp> {
public:
    // The languages of the application's definitions.
    TChangementLangueHttp();
    explicit TChangementLangueHttp(std::set<TypeIdLangue> ALangues) : FLangues(std::move(ALangues)) {}

    bool AppliquerLangueRequete(TEchangeConnexionHttp& AEchange, std::vector<TypeIdLangue>& ALanguesPrecedentes) override;
    void RestaurerLangue(const std::vector<TypeIdLangue>& ALangues) override;

private:
    std::set<TypeIdLangue> FLangues;
};

} // namespace qv
