#pragma once
// Helpers the web spaces share to fill their JSON replies the same way everywhere: the dynamic
// messages of the spaces and the version of the mobile application. Main thread only.
#include "CommunProduits/base/Journaux.h"
#include "web-server/core/InterfacesServeurHttp.h"
#include "web-server/core/UserAgent.h"
#include "web-server/sessions/InformationsDynamiques.h"
#include "web-server/sessions/JSONUtilitaire.h"

#include <cstdint>
#include <string>

namespace qv {

class TSessionHttp;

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
    // Writes "messagesDyn" [{"id", "contenu"}] with the user's unread messages of the space
    // (contents as safe HTML, tags replaced); failures go to the session's journal only.
    static void ConstruireMessagesDynamiques(plateforme::TObjetJson& AReponse, const TypeContexteMessagesDynamiques& AContexte,
                                             const std::string& AIdEspace,
                                             IRemplacementBaliseInfosDynamiques* ARemplacementBalise);
    // Marks read the messages of the parameter "tab" (a list of identifiers).
    static void SaisieMessagesDynamiques(const plateforme::TObjetJson* AParametres,
                                         const TypeContexteMessagesDynamiques& AContexte, const std::string& AIdEspace);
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
