#pragma once
// The small vocabulary shared by the request handlers: verb kinds of the routes, ways of reaching a
// space, request error codes sent back to the web client, upload and exclusive-mode states, type
// tags of typed values, kinds of asynchronous account entries, and the exceptions that stop a
// request. Several enumerations are written by name and ordinal into the web client's generated
// sources: an ordinal never changes meaning, and a value no longer used stays with "_Inutilise".
#include "CommunProduits/base/Exceptions.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qv {

enum TypeGenreRequeteHttp : uint8_t { GRH_Get, GRH_Post, GRH_Put, GRH_Delete, GRH_Head };
inline constexpr size_t CNombreGenresRequeteHttp = 5;

enum TypeHttpAcces : uint8_t {
    HttpAcces_Espace,
    HttpAcces_ConnexionEspace,
    HttpAcces_ConnexionDirect,
    HttpAcces_ConnexionJetonEspace,
    HttpAcces_ConnexionJetonDirect,
    HttpAcces_ConnexionCookie,
};

enum TypeHttpErreurRequete : uint8_t {
    HttpErreurRequete_Aucune,
    HttpErreurRequete_Publication,
    HttpErreurRequete_ModeExclusif,
    HttpErreurRequete_AccesRefuse,
    HttpErreurRequete_AccesProxy,
    HttpErreurRequete_BlackList,
    HttpErreurRequete_Identification,
    HttpErreurRequete_Authentification,
    HttpErreurRequete_PageExpiree_1,
    HttpErreurRequete_PageExpiree_2,
    HttpErreurRequete_PageExpiree_3,
    HttpErreurRequete_PageExpiree_4,
    HttpErreurRequete_PageExpiree_5,
    HttpErreurRequete_PageExpiree_6,
    HttpErreurRequete_PageExpiree_7,
    HttpErreurRequete_PageExpiree_8,
    HttpErreurRequete_PageExpiree_9,
    HttpErreurRequete_PageExpiree_10,
    HttpErreurRequete_CryptageDovidizode,
    HttpErreurRequete_PieceJointeRefuse,
    HttpErreurRequete_ChiffrementRessourceIncorrect,
    HttpErreurRequete_Exception,
    HttpErreurRequete_EspacePublication,
    HttpErreurRequete_MaxAuth,
};

enum TypeEtatModeExclusifHttp : uint8_t { emeh_Normal, emeh_ModeExclusif, emeh_BaseARechargerApresModeExclusif };

enum TypeEtatUpload : uint8_t { TEU_Inconnu, TEU_Reussi, TEU_Erreur, TEU_EnCours };

enum TypeHttpVariable : uint8_t {
    TypeHttpCategorie,
    TypeHttpCardinal,
    TypeHttpBoolean,
    TypeHttpString,
    TypeHttpColor,
    TypeHttpAlignment_Inutilise,
    TypeHttpFontStyles_Inutilise,
    TypeHttpDateTime,
    TypeHttpDomaine,
    TypeHttpTraduction,
    TypeHttpNote,
    TypeHttpEnsembleCardinal,
    _TypeHttpLongNote_Inutilise,
    TypeHttpDouble,
    TypeHttpArrondi,
    TypeHttpEnsemble,
    TypeHttpIP,
    TypeHttpUrl,
    TypeHttpSetOf_MrFiche,
    _TypeHttpDoubleNote_Inutilise,
    TypeHttpInteger,
    TypeHttpHtml,
    _TypeHttpJSON_Inutilise,
    TypeHttpChaineBrute,
    TypeHttpElement,
    TypeHttpFichierBase64,
    TypeHttpEnsembleNombre,
    TypeHttpHtmlSafe,
};

enum TypeHttpSaisieBEEAsync : uint8_t {
    hsba_VerifierAdresse,
    hsba_VerifierAdresseCreation,
    hsba_ListeCompteEtVerifierAdresse,
    hsba_CreerCompte,
    hsba_VerifierCleRecuperation,
    hsba_RecupererQuestionsSecretes,
    hsba_VerifierReponseSecrete,
    hsba_PartagerAdresse,
    hsba_ValiderComptes,
    hsba_EnvoyerCodeValidation,
    hsba_VerifierCodeValidation,
};

enum TypeHttpSaisieBEEEmailsEnvoyes : uint8_t {
    sbee_ListeEMailsEnvoyes,
    sbee_DetailEMailEnvoye,
    sbee_SortieAffichage,
    sbee_AvecAnneeAnterieure,
};

enum EGenreErreurSaisieHttp : uint8_t { ges_Inconnue, ges_ExceptionSaisie, ges_ExceptionCryptageArticle };

// The identifiers, by ordinal, of the enumerations written into the client's sources or read back
// from it by name.
extern const std::array<const char*, 6> CNomsTypeHttpAcces;
extern const std::array<const char*, 24> CNomsTypeHttpErreurRequete;
extern const std::array<const char*, 4> CNomsTypeEtatUpload;
extern const std::array<const char*, 28> CNomsTypeHttpVariable;
extern const std::array<const char*, 11> CNomsTypeHttpSaisieBEEAsync;
extern const std::array<const char*, 4> CNomsTypeHttpSaisieBEEEmailsEnvoyes;

// The text kept with the exchange for the HTTP journal: empty for HttpErreurRequete_Aucune, the
// identifier otherwise.
std::string ErreurRequeteEnChaine(TypeHttpErreurRequete AErreur);

// The kind named by its identifier, exactly; nothing for a text that names no value.
std::optional<TypeHttpSaisieBEEAsync> SaisieBEEAsyncDepuisNom(std::string_view ANom) noexcept;

// The handle of one pending asynchronous account entry; whoever creates it owns it.
class TJetonBEEHttp {
public:
    TJetonBEEHttp(uint32_t AJeton, std::string AAdresse) : FJeton(AJeton), FAdresse(std::move(AAdresse)) {}
    uint32_t FJeton;
    std::string FAdresse;
};

// Exceptions that stop the processing of a request. Declencher raises the very class on which it
// is called, so a handler that tests for a subclass sees it.
#define QV_DECLARER_EXCEPTION_HTTP(E, B)                                                                     \
    class E : public B {                                                                                     \
    public:                                                                                                  \
        using B::B;                                                                                          \
        const char* NomClasse() const noexcept override { return #E; }                                       \
        [[noreturn]] static void Declencher(const std::string& AMessage) { throw E(AMessage); }              \
    }

// The request cannot be served; no text for the user; journaled.
QV_DECLARER_EXCEPTION_HTTP(EExceptionRequeteHttp, Exception);
// As above, with the message shown to the user.
QV_DECLARER_EXCEPTION_HTTP(EExceptionRequeteHttpAvecMessage, EExceptionRequeteHttp);
// Message shown to the user, nothing journaled.
QV_DECLARER_EXCEPTION_HTTP(EExceptionRequeteHttpAvecMessageSansLog, EExceptionRequeteHttpAvecMessage);
// The user lacks the right: the answer carries SDroitsInsuffisantsHttp whatever the message.
QV_DECLARER_EXCEPTION_HTTP(EExceptionSecuriteHttp, EExceptionRequeteHttp);
// The session is no longer valid: the session layer answers HttpErreurRequete_AccesRefuse.
QV_DECLARER_EXCEPTION_HTTP(EExceptionSecuriteHttpExpiration, EExceptionSecuriteHttp);
// An entry request is malformed or failed.
QV_DECLARER_EXCEPTION_HTTP(EExceptionSaisieHttp, Exception);
// An entry request abandoned for a missing parameter or one of an unknown kind.
QV_DECLARER_EXCEPTION_HTTP(EAnnulationSaisieHttp, EExceptionSaisieHttp);

inline constexpr const char* SDroitsInsuffisantsHttp = "Vos droits sont insuffisants pour effectuer cette opération.";

} // namespace qv
