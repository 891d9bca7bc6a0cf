#pragma once
// The protected blocks of the spaces' web client: enumerations, JSON key names, limits and the
// public RSA keys that both sides must share, written into the client's sources from the server's
// own definitions, on top of the blocks of the HTTP core's generator.
//
//   TRef<TGenerationPartieProtegeeHttpEspaces> g = Creer<TGenerationPartieProtegeeHttpEspaces>(cles);
//   g->Generer("C:\\src\\espace\\TypeDemiJournee.tsx"); // "/** @enum */\r\nenum TypeDemiJournee {..."
#include "CommunProduits/base/InfoType.h"
#include "CommunProduits/base/PoliceIcones.h"
#include "CommunProduits/base/ValeursSimples.h"
#include "web-server/core/ErreursRequeteHttp.h"
#include "web-server/core/SecurisationCompte.h"
#include "web-server/core/PartieProtegeeHttp.h"
#include "web-server/project/Miniatures.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

// Descriptions of the server's enumerations that the client mirrors, in declaration order (their
// layers declare none of their own).
QV_INFO_TYPE_ENUMERATION(TypeNumerotation, "TypeNumerotation", "n123", "nABC", "NRoman");
QV_INFO_TYPE_ENUMERATION(TypeDemiJournee, "TypeDemiJournee", "Matin", "ApresMidi");
QV_INFO_TYPE_ENUMERATION(TypeHttpAcces, "TypeHttpAcces", "HttpAcces_Espace", "HttpAcces_ConnexionEspace",
                         "HttpAcces_ConnexionDirect", "HttpAcces_ConnexionJetonEspace",
                         "HttpAcces_ConnexionJetonDirect", "HttpAcces_ConnexionCookie");
QV_INFO_TYPE_ENUMERATION(TypeActionIHMSecurisationCompte, "TypeActionIHMSecurisationCompte",
                         "AIHMSC_PersonnalisationMotDePasse", "AIHMSC_ChoixStrategie", "AIHMSC_ChoixCodePIZezSource",
                         "AIHMSC_SaisieCodePIZezSource", "AIHMSC_ReinitCodePIZezSource",
                         "AIHMSC_SaisieSourcePourNotifSeulement");
QV_INFO_TYPE_ENUMERATION(TypeModeGestionDoubleAuthentification, "TypeModeGestionDoubleAuthentification",
                         "MGDA_PasEncoreChoisi", "MGDA_Inactive", "MGDA_NotificationSeulement", "MGDA_SaisieCodePIN");
QV_INFO_TYPE_ENUMERATION(TypeGenreSourceConnexion, "TypeGenreSourceConnexion", "GSC_ClientLourd",
                         "GSC_ApplicationMobile", "GSC_Navigateur");
QV_INFO_TYPE_ENUMERATION(TypeSectionsIdentifiant, "TypeSectionsIdentifiant", "secSecurite", "secAdministration",
                         "secMessagerie", "secCommercial", "secMesInformations", "secPeriscolaire", "secForum",
                         "secPartenaires", "secAutres", "secSignature", "secEmploiDuTemps");
QV_INFO_TYPE_ENUMERATION(TypeGenreMiniature, "TypeGenreMiniature", "GM_100", "GM_200", "GM_300", "GM_400", "GM_500",
                         "GM_600");

// The TypeScript text of an enumeration, every line (the last one too) ended by CR LF; values are
// the ordinals, or the names between apostrophes with AAvecChaines. Empty for a type that is not
// an enumeration.
std::string GenererEnumTS(const TInfoType& AType, bool AAvecChaines = false, std::string_view ACommentaire = {},
                          std::string_view ANomEnum = {});
template <class T>
std::string GenererEnumTS(bool AAvecChaines = false, std::string_view ACommentaire = {}, std::string_view ANomEnum = {}) {
    return GenererEnumTS(InfoType<T>(), AAvecChaines, ACommentaire, ANomEnum);
}
// A style-sheet map "$N: (" ... ");", one "  name: value," line per member (the last one keeps its
// comma), every line ended by CR LF; values are the ordinals, or the names between double quotes.
std::string GenererMapScss(const TInfoType& AType, bool AAvecChaines = false, std::string_view ANomEnum = {});
template <class T> std::string GenererMapScss(bool AAvecChaines = false, std::string_view ANomEnum = {}) {
    return GenererMapScss(InfoType<T>(), AAvecChaines, ANomEnum);
}

// The public half of an RSA key pair of the server, for the client's RSA enciphering object.
struct TypeClePubliqueRSAClient {
    // Big-endian, the key's full length (256 bytes for 2048 bits, 128 for 1024).
    std::vector<uint8_t> Modulo;
    uint32_t Exposant = 65537;
    bool EstDefinie() const noexcept { return !Modulo.empty(); }
};

// "const c_rsaPub_modulo_<bits> = '<hex>';" CR LF "const c_rsaPub_exposant_<bits> = '<hex>';" with
// the exponent padded with zeros to the modulus' length.
std::string GenererConstantesClePubliqueRSA(const TypeClePubliqueRSAClient& ACle);

class TGenerationPartieProtegeeHttpEspaces : public TGenerationPartieProtegeeHttp {
public:
    // The public keys come from the key pairs the server uses; a key left empty leaves the
    // client's RSA file alone.
    TGenerationPartieProtegeeHttpEspaces(TypeClePubliqueRSAClient ACle2048 = {}, TypeClePubliqueRSAClient ACle1024 = {})
        : FCle2048(std::move(ACle2048)), FCle1024(std::move(ACle1024)) {}

    // The inherited text, then the text of the first file of this project whose name ends the path.
    std::string Generer(const std::string& AChemin) override;

protected:
    ~TGenerationPartieProtegeeHttpEspaces() override = default;

private:
    std::string TexteEspaces(const std::string& AChemin);

    TypeClePubliqueRSAClient FCle2048;
    TypeClePubliqueRSAClient FCle1024;
};

} // namespace qv
