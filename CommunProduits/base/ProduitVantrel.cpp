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
    std::string_view Prefixe = {};
};
constexpr std::array<TypeLigneProduit, CDernierProduitVantrel + 1> CProduits = {{
    {"", ""},
    {"ORVELLE", "Orvelle", "ORV"},
    {"BRUNELLE", "Brunelle Campus", "BRU"},
    {"CASTANE", "Castane", "CAS"},
    {"KALENDRA", "Kalendra", "KAL"},
    {"SORELLE", "Sorelle Vie scolaire", "SOR"},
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

std::string PrefixeIdentifiantProduitVantrel(TypeProduitVantrel AProduit) {
    return AProduit < CProduits.size() ? std::string(CProduits[AProduit].Prefixe) : std::string();
}

TypeProduitVantrel ProduitVantrelDeNom(std::string_view ANom) {
    for (size_t p = 1; p < CProduits.size(); ++p)
        if (CProduits[p].Nom == ANom)
            return static_cast<TypeProduitVantrel>(p);
    return pvAucun;
}

uint8_t ProduitVantrelAncienneNumerotation(TypeProduitVantrel AProduit) {
    return AProduit >= 1 && AProduit <= 15 ? static_cast<uint8_t>(AProduit) : 0;
}

uint16_t EnsembleProduitsAncienneNumerotation(uint16_t AProduits) {
    uint16_t r = 0;
    for (int k = 0; k < 16; ++k)
        if ((AProduits >> k) & 1)
            r = static_cast<uint16_t>(r | 1u << ProduitVantrelAncienneNumerotation(static_cast<TypeProduitVantrel>(k)));
    return r;
}

} // namespace qv
