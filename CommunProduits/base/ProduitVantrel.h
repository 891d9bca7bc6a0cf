#pragma once
// The maker's products and the countries the programs are distributed in.
#include "CommunProduits/base/InfoType.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace qv {

enum TypePaysDistribution : uint8_t {
    FRANCE = 0,
    ITALIE = 1,
    BELGIQUE = 2,
    SUISSE = 3,
    PAYSBAS = 4,
    ALLEMAGNE = 5,
    ANGLETERRE = 6,
    MAROC = 7,
    CANADA = 8,
    USA = 9,
};
inline constexpr int CNombrePaysDistribution = 10;
QV_INFO_TYPE_ENUMERATION(TypePaysDistribution, "TypePaysDistribution", "FRANCE", "ITALIE", "BELGIQUE",
                         "SUISSE", "PAYSBAS", "ALLEMAGNE", "ANGLETERRE", "MAROC", "CANADA", "USA");
using TypeEnsemblePaysDistribution = TEnsemble<TypePaysDistribution, FRANCE, USA>;

// The country's name as written above ("PAYSBAS"); empty out of range.
std::string NomPaysDistribution(TypePaysDistribution APays);
// The two-letter folder of a country's data ("FR", "NL"...); empty out of range.
std::string NomDossierPaysDistribution(TypePaysDistribution APays);

// 0 is no product; 1 to 17 are the maker's products and tools.
enum TypeProduitVantrel : uint8_t {
    pvAucun = 0,
    pvOrvelle = 1,
    pvBrunelle = 2,
    pvCastane = 3,
    pvKalendra = 4, // the product whose web side these programs are
    pvSorelle = 5,
    pvTessarel = 6,
    pvMirvane = 7,
    pvVeillane = 8, // the monitoring tool: its data folder does not depend on its version
    pvLorvane = 9,
    pvPelvane = 10,
    pvRavelle = 11,
    pvQuirane = 12,
    pvDorvane = 13,
    pvFenvane = 14,
    pvGelvane = 15,
    pvJorvane = 16,
    pvNelvane = 17,
};
inline constexpr int CDernierProduitVantrel = 17;
QV_INFO_TYPE_ENUMERATION(TypeProduitVantrel, "TypeProduitVantrel", "pvAucun", "pvOrvelle", "pvBrunelle",
                         "pvCastane", "pvKalendra", "pvSorelle", "pvTessarel", "pvMirvane", "pvVeillane",
                         "pvLorvane", "pvPelvane", "pvRavelle", "pvQuirane", "pvDorvane", "pvFenvane",
                         "pvGelvane", "pvJorvane", "pvNelvane");
using TypeEnsembleProduitsVantrel = TEnsemble<TypeProduitVantrel, pvAucun, pvNelvane>;

// The upper-case name, which also names the product's folders; empty for pvAucun and above 17.
std::string NomProduitVantrel(TypeProduitVantrel AProduit);
// The name shown to users; empty for pvAucun and above 17.
std::string NomAffichageProduitVantrel(TypeProduitVantrel AProduit);
// The short prefix of the product's identifiers; only five products have one, the others give "".
std::string PrefixeIdentifiantProduitVantrel(TypeProduitVantrel AProduit);
// The product of an upper-case name (exact match); pvAucun when none has it.
TypeProduitVantrel ProduitVantrelDeNom(std::string_view ANom);
// The value in the older numbering, which knew products 1 to 15 only: the same number, else 0.
uint8_t ProduitVantrelAncienneNumerotation(TypeProduitVantrel AProduit);
// A 16-bit set of products (bit k for product k) in the older numbering, bit by bit.
uint16_t EnsembleProduitsAncienneNumerotation(uint16_t AProduits);

} // namespace qv
