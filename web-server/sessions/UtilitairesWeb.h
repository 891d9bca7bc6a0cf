#pragma once
// Helpers the web spaces share to fill their JSON replies the same way everywhere: the dynamic
// messages of the spaces and the version of the mobile application. Main thread only.
#include "CommunProduits/base/Journaux.h"
#include "CommunProduits/base/ObjetJSON.h"
#include "web-server/core/InterfacesServeurHttp.h"
#include "web-server/core/UserAgent.h"
#include "web-server/sessions/InformationsDynamiques.h"
#include "web-server/sessions/JSONUtilitaire.h"

#include <cstdint>
#include <string>

namespace qv {

class TSessionHttp;
struct TypeSecretAuthentification;
class TParametresHttpRequeteCP;
class TEchangeServeurHttp;

// Replaces the tags of a dynamic message ("[[RNE]]"...) with the space's values.
struct IRemplacementBaliseInfosDynamiques : virtual IInterface {
    QV_INTERFACE("{B6E1F0A4-5C2D-4E83-9A71-0D3F8C6B2E95}");
    virtual std::string RemplacerBalises(const std::string& AHtml) = 0;
};

inline constexpr const char* CIdMessageDynamiqueSimulation = "id_bidon_simulation";
inline constexpr const char* CContenuMessageDynamiqueSimulation = "test message dynamique, balise RNE : [[RNE]]";

// What the dynamic-message helpers need of the request's session.
struct TypeContexteMessagesDynamiques {
    TInfosDynamiquesEspaces* Infos = nullptr; // of the session's base; null: nothing to do
    bool ModeDemo = false;
    uint32_t IdentUtilisateur = 0;
    uint32_t NumeroSession = 0;
    TRef<ICustomJournal> JournalExceptions; // the session's "Exceptions" journal
    bool Simuler = false;                   // the server option SimulerMessageDynamiqueEspace
};

class TUtilitaireHttpMessagesDynamiquesCP {
public:
    // The context of the request's session: the messages registered in its base's extensions,
    // its user, its "Exceptions" journal and the server's simulation option.
    static TypeContexteMessagesDynamiques ContexteDe(const TParametresHttpRequeteCP& AParametres);
    static void ConstruireMessagesDynamiques(TParametresHttpRequeteCP& AParametres, const std::string& AIdEspace,
                                             IRemplacementBaliseInfosDynamiques* ARemplacementBalise);
    static void SaisieMessagesDynamiques(TParametresHttpRequeteCP& AParametres, const std::string& AIdEspace);
    // Writes "messagesDyn" [{"id", "contenu"}] with the user's unread messages of the space
    // (contents as safe HTML, tags replaced); failures go to the session's journal only.
    static void ConstruireMessagesDynamiques(plateforme::TObjetJson& AReponse, const TypeContexteMessagesDynamiques& AContexte,
                                             const std::string& AIdEspace,
                                             IRemplacementBaliseInfosDynamiques* ARemplacementBalise);
    // Marks read the messages of the parameter "tab" (a list of identifiers).
    static void SaisieMessagesDynamiques(const plateforme::TObjetJson* AParametres,
                                         const TypeContexteMessagesDynamiques& AContexte, const std::string& AIdEspace);
};

inline constexpr const char* SDroitsInsuffisantsOperation = "Vos droits sont insuffisants pour effectuer cette opération.";

class TUtilitaireHttpDiversCP {
public:
    explicit TUtilitaireHttpDiversCP(TRef<ICustomJournal> AJournalExceptionHttp)
        : FJournalExceptionHttp(std::move(AJournalExceptionHttp)) {}

    // Turns a failed request into an error reply and a line of the HTTP exception journal; False
    // (nothing done) for the exceptions the session layer itself must see: article-number cipher
    // failures and expired security. AEchange: the request's exchange, whose wait condition is
    // let go; AOnglet: the request's tab.
    bool TraiterException(const std::exception& AException, TParametresHttpRequeteCP& AParametres,
                          TEchangeServeurHttp* AEchange = nullptr, const std::string& AOnglet = {});
    // "reglesSaisieMDP": {"min", "max": 32, "regles"} from the policy of the session's kind of
    // user, which the server's extensions give (IAccesBaseSecurisationCompte); raises without it.
    static void ConstruireJSONReglesSaisieMotDePasse(TParametresHttpRequeteCP& AParametres);
    // The session's mobile-application or automatic-connection token, enciphered in the answer
    // under the user's password fingerprint.
    static void CreationJetonAppli(TParametresHttpRequeteCP& AParametres, const TypeSecretAuthentification& ASecretAuth,
                                   std::string& AUuidAppliMobile, std::string& AJetonConnexionAppliMobile,
                                   std::string& AJetonConnexionAuto);
    // The record of a PDF generation for the PDF journal.
    static std::unique_ptr<TJSONObject> GetJSONTraceGenerationPDF(const std::string& AEspace, const std::string& AOnglet,
                                                                  uint32_t ANumeroSession, uint32_t AIdentUtilisateur,
                                                                  int32_t AGenreGenerationPDF, int64_t ADureeGeneration);

private:
    TRef<ICustomJournal> FJournalExceptionHttp;
};

class TUtilitaireHttpParametresCP {
public:
    // For a client of the official application whose system's latest version is newer than its
    // own: "versionAppliMobile" and "derniereVersionAppliMobile" ("2.3.1").
    static void AjouterVersionAppliMobile(plateforme::TObjetJson& ajson, const TSessionHttp* ASession,
                                          TypeGenreNomNavigateur ATypeAppOfficiel);
    static void AjouterVersionAppliMobile(plateforme::TObjetJson& ajson, const TypeUserAgent& AUserAgent,
                                          IGestionnaireVersionApplicationMobile* AGestionnaire,
                                          TypeGenreNomNavigateur ATypeAppOfficiel);
};

} // namespace qv
