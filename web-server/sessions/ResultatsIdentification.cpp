#include "web-server/sessions/ResultatsIdentification.h"

#include "CommunProduits/base/Format.h"

#include <array>
#include <string_view>

namespace qv {

namespace {

constexpr std::array<std::string_view, eCAS_ErreurFormatDateNaissance + 1> CCodesErreurAuthentification{
    "11a", "11b", "12",  "13a", "13b", "13c", "13d", "13e", "13f", "13g",
    "13h", "21a", "21b", "22a", "22b", "23",  "24",  "25",  "31",  "32",
    "33",  "34a", "34b", "34c", "41",  "42a", "42b", "42c", "42d", "43",
    "",    "Educnt_Academie", "Educnt_Etablissement", "Educnt_NonTrouve", "Educnt_Responsabilite",
    "Educnt_VecteurIdentite", "Educnt_ErreurVantrel", "22c"};

[[noreturn]] void NonImplemente(const char* AOperation) {
    throw ENotImplemented(AOperation);
}

} // namespace

std::string TTypeErreurAuthentification::StrCode(TypeErreurAuthentification ATypeErreurAuthentification) {
    const size_t i = ATypeErreurAuthentification;
    return i < CCodesErreurAuthentification.size() ? std::string(CCodesErreurAuthentification[i]) : std::string();
}

TEchecIdentification::TEchecIdentification(const TypeLoginOffusque& ALogin, const std::string& ATitre,
                                           const std::string& AMessage, TypeErreurAuthentification ATypeErreur)
    : FErreur(std::make_unique<Exception>(
          ATitre + Formater(SFormatCodeErreurAuthentification, {TTypeErreurAuthentification::StrCode(ATypeErreur)}) +
          "\r\n" + AMessage)),
      FLogin(ALogin), FTypeErreur(ATypeErreur), FMessage(AMessage), FTitre(ATitre) {}

TypeGenreUtilisateur TEchecIdentification::GetGenreUtilisateur() {
    NonImplemente("TEchecIdentification.GetGenreUtilisateur");
}
uint32_t TEchecIdentification::GetIdentUtilisateurBaseDemandee() {
    NonImplemente("TEchecIdentification.GetIdentUtilisateurBaseDemandee");
}
uint32_t TEchecIdentification::GetIdentUtilisateurBasePubliee() {
    NonImplemente("TEchecIdentification.GetIdentUtilisateurBasePubliee");
}
std::string TEchecIdentification::GetStrIdentiteClient() {
    NonImplemente("TEchecIdentification.GetStrIdentiteClient");
}
TypeSecretAuthentification TEchecIdentification::GetSecretAuth() {
    NonImplemente("TEchecIdentification.GetSecretAuth");
}

TResultatIdentificationSaml::TResultatIdentificationSaml(TypeGenreUtilisateur AGenreUtilisateur,
                                                         uint32_t AIdentUtilisateurBaseUti,
                                                         uint32_t AIdentUtilisateurServeurDonnees,
                                                         uint32_t AIdentUtilisateurBaseDemandee,
                                                         std::string AStrIdentiteClient,
                                                         TypeSecretAuthentification ASecretAuth, uint8_t AIndicateur,
                                                         TypeLoginOffusque ALogin)
    : FGenreUtilisateur(AGenreUtilisateur),
      FIdentUtilisateurBasePubliee(AGenreUtilisateur == GU_BaseUti ? AIdentUtilisateurBaseUti
                                                                   : AIdentUtilisateurServeurDonnees),
      FIdentUtilisateurBaseDemandee(AIdentUtilisateurBaseDemandee), FStrIdentiteClient(std::move(AStrIdentiteClient)),
      FSecretAuth(std::move(ASecretAuth)), FIndicateur(AIndicateur), FLogin(std::move(ALogin)) {}

} // namespace qv
