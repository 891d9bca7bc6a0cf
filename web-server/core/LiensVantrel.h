#pragma once
// Links to the maker's web site (documentation, redirection to the page that fits a product,
// version, country and language, downloads) and the maker's contact record per distribution
// country.
#include "CommunProduits/base/InformationApplication.h"
#include "CommunProduits/base/ProduitVantrel.h"
#include "CommunProduits/base/Version.h"

#include <array>
#include <string>

namespace qv {

// The kinds of component a download link can name.
enum TypeComposantTelechargement : uint8_t {
    ctMonoposte = 0,
    ctClient,
    ctServeur,
    ctRelais,
    ctEditionWeb,
    ctControleur,
    ctServiceWeb,
    ctAdminServeur,
    ctAdminRelais,
    ctAdminEditionWeb,
    ctAdminControleur,
    ctAdminServiceWeb,
};

// The maker's endpoints; settings, set once at start-up before any link is built.
struct TParametresLiensVantrel {
    std::string UrlDocumentation = "https://documentation.vantrel.example/index.php";
    std::string UrlRedirection = "https://redirection.vantrel.example/redirect.php";
    std::string UrlServiceWebFrance = "https://services.vantrel.example/FR/InterventionSAVClient.asmx";
    std::string UrlServiceWebItalie = "https://services.vantrel.example/IT/InterventionSAVClient.asmx";
};
TParametresLiensVantrel& ParametresLiensVantrel();

// "FR", "IT"...; empty out of range.
std::string CodePaysDistribution(TypePaysDistribution APays);
// The lower-case code of a product in the links; "inconnu" for a product without one.
std::string CodeProduitLien(TypeProduitVantrel AProduit);

// The version's numbers joined by ".".
std::string TexteVersionLien(const TypeVersion& AVersion);

// AAnneeEdition: the application's release text. The texts ATexte1 (c) and ATexte2 (cl) are
// sent only when both are given; otherwise AExtra (e) when given.
std::string LienDocumentation(const std::string& ATexte1, const std::string& ATexte2, const std::string& AExtra,
                              const std::string& ALangue, TypePaysDistribution APays, TypeProduitVantrel AProduit,
                              const std::string& AAnneeEdition);
// The same for the registered application; empty when none is registered.
std::string LienDocumentation(const std::string& ATexte1, const std::string& ATexte2, const std::string& AExtra,
                              const std::string& ALangue);

std::string LienRedirection(TypeProduitVantrel AProduit, const std::string& APage, const TypeVersion& AVersion,
                            TypePaysDistribution APays, const std::string& ALangue, const std::string& AFlag);
// With the description's product, its version on exactly four numbers and its country.
std::string LienRedirectionApplication(IInformationApplication* AInfos, const std::string& APage,
                                       const std::string& ALangue, const std::string& AFlag);
// With the description registered in the process's extension dictionary; empty when none is.
std::string LienRedirectionApplicationCourante(const std::string& APage, const std::string& ALangue,
                                               const std::string& AFlag);
std::string LienDocProduit(IInformationApplication* AInfos, const std::string& APage, const std::string& ALangue,
                           const std::string& AFlag);
// Empty when no description is registered.
std::string LienDocProduit(const std::string& APage, const std::string& ALangue, const std::string& AFlag);
std::string LienRenforcerSecurite(IInformationApplication* AInfos, const std::string& ALangue,
                                  const std::string& AFlag);
std::string LienTelechargement(TypeProduitVantrel AProduit, TypeComposantTelechargement AComposant,
                               const TypeVersion& AVersion, TypePaysDistribution APays, const std::string& AFlag);

inline constexpr int CNombreProduitsContacts = 18;

struct TypeInfosVantrel {
    std::string Nom, Adresse1, Adresse2, SiteWEB, Telephone, Fax, FaxCode;
    std::array<std::string, CNombreProduitsContacts> AdresseMailSAV, AdresseMailCode;
    std::string SiteWEBML, UrlAssistance, UrlServiceWebRGPD;
};

// The contact record of the description's distribution country.
TypeInfosVantrel InfosVantrel(IInformationApplication* AInfos);
TypeInfosVantrel InfosVantrel(TypePaysDistribution APays);

} // namespace qv
