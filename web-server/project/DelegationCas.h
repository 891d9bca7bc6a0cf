#pragma once
// The CAS settings of an authentication delegation, as far as the server's pages read them: the
// addresses, the first-connection mode, the attribute names and category filters, and the
// validation address built from them.
#include <cstdint>
#include <string>
#include <vector>

namespace qv {

enum class TypeModePremiereConnexion : uint8_t {
    mpcChercherParIdentite,
    mpcChercherParIdProduit,
    mpcDoubleAuth,
    mpcRefuserAcces,
};

struct TypeNomsAttributsCas {
    std::string Login;
    std::string Profil;
    std::string Nom;
    std::string Prenom;
    std::string DateNaissance;
    std::string CodePostal;
};

// The category lists per kind of user.
struct TypeFiltresCategoriesCas {
    std::vector<std::string> Enseignants;
    std::vector<std::string> Etudiants;
    std::vector<std::string> Parents;
    std::vector<std::string> Secretariat;
    std::vector<std::string> Appariteurs;
    std::vector<std::string> Entreprises;
};

struct TypeParamAuthCas {
    uint32_t IDModeleConfig = 0;
    bool ModelePersonnalisee = false;
    bool LoginDirect = false;
    bool AccesInviteSansCAS = false;
    // The standard configuration names the CAS server only; the others give each address.
    bool ConfigStandard = false;
    std::string UrlServeurCas;
    std::string UrlLoginCas;
    std::string UrlValidationCas;
    TypeModePremiereConnexion ModePremiereConnexion = TypeModePremiereConnexion::mpcChercherParIdentite;
    bool UtiliserAttributLogin = false;
    TypeNomsAttributsCas NomsAttributs;
    TypeFiltresCategoriesCas FiltresCategories;

    // "samlValidate", "serviceValidate" or "proxyValidate" when the validation address holds it
    // (without regard to case); empty otherwise and in the standard configuration.
    std::string GetMethodeValidation() const;
    // The validation address for a service: the CAS server (standard configuration) or the
    // validation address without its method part, then the method part (the validation
    // address's own, else AMethode, such as "/samlValidate?TARGET="), the service encoded, and
    // "&ticket=" with the ticket when one is given. Empty when that address is not set.
    std::string GetUrlValidServeurCas(const std::string& AService, const std::string& AMethode,
                                      const std::string& ATicket) const;
};

} // namespace qv
