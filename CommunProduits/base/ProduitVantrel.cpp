#include "CommunProduits/base/ProduitVantrel.h"

#include <array>
#include <string_view>

namespace qv {

namespace {

constexpr std::array<std::string_view, CNombrePaysDistribution> CDossiersPays = {
    "FR", "IT", "BE", "CH", "NL", "DE", "GB", "MA", "CA", "US"};

struct TypeLigneProduit {
    std::string_view Nom;
    std::string_view NomAffichage;
};
constexpr std::array<TypeLigneProduit, CDernierProduitVantrel + 1> CProduits = {{
    {"", ""},
    {"ORVELLE", "Orvelle"},
    {"BRUNELLE", "Brunelle Campus"},
    {"CASTANE", "Castane"},
    {"KALENDRA", "Kalendra"},
    {"SORELLE", "Sorelle Vie scolaire"},
    {"TESSAREL", "Tessarel"},
    {"MIRVANE", "Mirvane"},
    {"VEILLANE", "Veillane"},
    {"LORVANE", "Lorvane"},
    {"PELVANE", "Pelvane"},
    {"RAVELLE", "Ravelle"},
    {"QUIRANE", "Quirane"},
    {"DORVANE", "Dorvane"},
    {"FENVANE", "Fenvane"},
    {"GELVANE", "Gelvane"},
    {"JORVANE", "Jorvane"},
    {"NELVANE", "Nelvane"},
}};

} // namespace

std::string NomPaysDistribution(TypePaysDistribution APays) {
    return std::string(InfoType<TypePaysDistribution>().Identifiant(APays));
}

std::string NomDossierPaysDistribution(TypePaysDistribution APays) {
    return APays < CDossiersPays.size() ? std::string(CDossiersPays[APays]) : std::string();
}

std::string NomProduitVantrel(TypeProduitVantrel AProduit) {
    return AProduit < CProduits.size() ? std::string(CProduits[AProduit].Nom) : std::string();
}

std::string NomAffichageProduitVantrel(TypeProduitVantrel AProduit) {
    return AProduit < CProduits.size() ? std::string(CProduits[AProduit].NomAffichage) : std::string();
}

} // namespace qv
