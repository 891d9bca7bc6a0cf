#pragma once
// What an identification method answers after a delegated authentication: the user found, a
// typed failure with a title and a message for the user, or a request that the user authenticate
// a second time under a given login. Results are immutable once created.
#include "web-server/sessions/SessionUtilisateur.h"
#include "CommunProduits/base/Exceptions.h"
#include "CommunProduits/base/Finalisable.h"
#include "CommunProduits/base/ObjetInterfacable.h"
#include "CommunProduits/base/Offuscation.h"
#include "web-server/sessions/SecretsAuthentification.h"

#include <cstdint>
#include <memory>
#include <string>

namespace qv {

// Asking a result for what it cannot give is a programming error.
QV_DECLARER_EXCEPTION(ENotImplemented, Exception);

inline constexpr const char* SFormatCodeErreurAuthentification = "(erreur %s)";

// The kinds of authentication failure, each with its short code in messages and help texts. The
// first digit of a numeric code groups them: 1 the provider's answer, 2 nobody found,
// 3 configuration, 4 more than one candidate.
enum TypeErreurAuthentification : uint8_t {
    eCAS_IdentifiantSujet,
    eCAS_IdentifiantSAML,
    eCAS_AttributsSAML,
    eCAS_FormatSAML_Result,
    eCAS_FormatSAML_Namespace,
    eCAS_samlValidate_Statut,
    eCAS_samlValidate_Message,
    eCAS_serviceValidate_Statut,
    eCAS_serviceValidate_Message,
    eCAS_TicketManquant,
    eCAS_MethodeValidation,
    eCAS_AucunTrouve_IdCAS_sansSAML,
    eCAS_AucunTrouve_IdCAS_avecSAML,
    eCAS_AucunTrouve_Identite,
    eCAS_AucunTrouve_Identite_errIdCAS,
    eCAS_AucunTrouve_IdScolvia,
    eCAS_AucunTrouve_URLEspace,
    eCAS_AucunTrouve_AccesRefuse,
    eCAS_Conf_RNE,
    eCAS_Conf_URLServeurCAS,
    eCAS_Conf_Autres,
    eCAS_Conf_Certificat_NonDefini,
    eCAS_Conf_URLService_NonDefini,
    eCAS_Conf_Certificat_errService,
    eCAS_Plusieurs_IdCAS,
    eCAS_Plusieurs_Identite_Espaces,
    eCAS_Plusieurs_Identite_Homonymes,
    eCAS_Plusieurs_Identite_CP_Espaces,
    eCAS_Plusieurs_Identite_CP_Homonymes,
    eCAS_Plusieurs_IdScolvia,
    eCAS_PersonnelVSEtDirection,
    eEduConnect_Academie,
    eEduConnect_Etablissement,
    eEduConnect_NonTrouve,
    eEduConnect_Responsabilite,
    eEduConnect_VecteurIdentiteIncorrect,
    eEduConnect_ErreurVantrel,
    eCAS_ErreurFormatDateNaissance
};

class TTypeErreurAuthentification : public TClasseNonInstanciable {
public:
    // Empty for a value outside the table.
    static std::string StrCode(TypeErreurAuthentification ATypeErreurAuthentification);
};

struct IResultatIdentification : virtual IInterface {
    QV_INTERFACE("{4B7E2C91-6D3A-4F58-9E12-A0C5B8D3F716}");
    virtual TypeGenreUtilisateur GetGenreUtilisateur() = 0;
    virtual uint32_t GetIdentUtilisateurBaseDemandee() = 0;
    virtual uint32_t GetIdentUtilisateurBasePubliee() = 0;
    virtual std::string GetStrIdentiteClient() = 0;
    virtual TypeSecretAuthentification GetSecretAuth() = 0;
    virtual TypeLoginOffusque GetLogin() = 0;
};

struct IEchecIdentification : virtual IInterface {
    QV_INTERFACE("{9D1A6F04-2B8C-47E3-B5D9-3C7E0A4F8B21}");
    // Owned by the failure.
    virtual const Exception& GetErreur() = 0;
    virtual std::string GetMessage() = 0;
    virtual std::string GetTitre() = 0;
    virtual TypeErreurAuthentification GetTypeErreur() = 0;
};

// No operation: the user must authenticate a second time under the result's login.
struct IDoubleAuthentification : virtual IInterface {
    QV_INTERFACE("{E2C84B17-5F09-4A6D-8C3B-71D6F0A9E425}");
};

struct IResultatIdentificationSaml : virtual IResultatIdentification {
    QV_INTERFACE("{61F3D8A2-C47B-4E90-A1D5-8B2E9C06F374}");
    virtual uint8_t GetIndicateur() = 0;
};

class TEchecIdentification : public TImplemente<TObjetInterfacable, IEchecIdentification, IResultatIdentification> {
public:
    // The failure's exception text: the title, "(erreur <code>)", CR LF, the message.
    TEchecIdentification(const TypeLoginOffusque& ALogin, const std::string& ATitre, const std::string& AMessage,
                         TypeErreurAuthentification ATypeErreur);

    const Exception& GetErreur() override { return *FErreur; }
    std::string GetMessage() override { return FMessage; }
    std::string GetTitre() override { return FTitre; }
    TypeErreurAuthentification GetTypeErreur() override { return FTypeErreur; }

    // A failure names no user: everything but the login raises ENotImplemented.
    TypeGenreUtilisateur GetGenreUtilisateur() override;
    uint32_t GetIdentUtilisateurBaseDemandee() override;
    uint32_t GetIdentUtilisateurBasePubliee() override;
    std::string GetStrIdentiteClient() override;
    TypeSecretAuthentification GetSecretAuth() override;
    TypeLoginOffusque GetLogin() override { return FLogin; }

protected:
    ~TEchecIdentification() override = default;

private:
    std::unique_ptr<Exception> FErreur;
    TypeLoginOffusque FLogin;
    TypeErreurAuthentification FTypeErreur;
    std::string FMessage;
    std::string FTitre;
};

class TResultatIdentificationSaml : public TImplemente<TObjetInterfacable, IResultatIdentificationSaml> {
public:
    // The published identifier is the users-base one for GU_BaseUti, the data server's otherwise.
    TResultatIdentificationSaml(TypeGenreUtilisateur AGenreUtilisateur, uint32_t AIdentUtilisateurBaseUti,
                                uint32_t AIdentUtilisateurServeurDonnees, uint32_t AIdentUtilisateurBaseDemandee,
                                std::string AStrIdentiteClient, TypeSecretAuthentification ASecretAuth,
                                uint8_t AIndicateur, TypeLoginOffusque ALogin);

    TypeGenreUtilisateur GetGenreUtilisateur() override { return FGenreUtilisateur; }
    uint32_t GetIdentUtilisateurBaseDemandee() override { return FIdentUtilisateurBaseDemandee; }
    uint32_t GetIdentUtilisateurBasePubliee() override { return FIdentUtilisateurBasePubliee; }
    std::string GetStrIdentiteClient() override { return FStrIdentiteClient; }
    TypeSecretAuthentification GetSecretAuth() override { return FSecretAuth; }
    TypeLoginOffusque GetLogin() override { return FLogin; }
    uint8_t GetIndicateur() override { return FIndicateur; }

protected:
    ~TResultatIdentificationSaml() override = default;

private:
    TypeGenreUtilisateur FGenreUtilisateur;
    uint32_t FIdentUtilisateurBasePubliee;
    uint32_t FIdentUtilisateurBaseDemandee;
    std::string FStrIdentiteClient;
    TypeSecretAuthentification FSecretAuth;
    uint8_t FIndicateur;
    TypeLoginOffusque FLogin;
};

// The request for a second authentication under ALogin; it names no user.
class TResultatIdentification : public TImplemente<TObjetInterfacable, IDoubleAuthentification, IResultatIdentification> {
public:
    explicit TResultatIdentification(TypeLoginOffusque ALogin) : FLogin(std::move(ALogin)) {}

    TypeGenreUtilisateur GetGenreUtilisateur() override { return GU_BaseUti; }
    uint32_t GetIdentUtilisateurBaseDemandee() override { return 0; }
    uint32_t GetIdentUtilisateurBasePubliee() override { return 0; }
    std::string GetStrIdentiteClient() override { return {}; }
    // Every field empty or zero.
    TypeSecretAuthentification GetSecretAuth() override { return {}; }
    TypeLoginOffusque GetLogin() override { return FLogin; }

protected:
    ~TResultatIdentification() override = default;

private:
    TypeLoginOffusque FLogin;
};

} // namespace qv
