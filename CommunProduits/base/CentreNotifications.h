#pragma once
// The notification centre of a user: notifications sorted into display sections, each known by its
// identifier, with the source that generated it so that one source can be rebuilt alone; and the
// small HTML helpers its texts go through (the centre shows a subset of HTML, flagged by a marker).
//
//   auto m = TNotificationsManager::CreateManager();
//   m->AddOrUpdateNotification(secSecurite, TNotificationProps::CreateUnique(date, "id", "Titre", "<b>x</b>",
//                                                                            nullptr, abnFermer, {affZone},
//                                                                            sceBaseProduit));
#include "CommunProduits/base/PoliceIcones.h"
#include "CommunProduits/base/DateHeure.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

inline constexpr const char* CMarqueTexteHtml = "<vantrelhtml!>";

// & < > and the double quote as entities.
std::string EchapperHTML(std::string_view ATexte);
// Escaped, each line break (CR LF, CR or LF) written "<br>".
std::string TexteEnHtml(std::string_view ATexte);
// The marker and its "[0]" in front: the text is HTML of the centre's subset.
std::string MarquerTexteHtml(std::string_view ATexte);
// True, and the text without its marker, when it carries one.
bool ExtraireMarqueTexteHtml(std::string_view ATexte, std::string& AHtml);

enum TypeActionBoutonNotif : uint8_t { abnAucune, abnLu, abnFermer };
enum TypeModaliteAffichage : uint8_t { affZone, affHistorique };
enum TypeSourceGeneration : uint8_t { sceBaseProduit, sceBaseUTI };
using TypeModalitesAffichage = std::set<TypeModaliteAffichage>;
using TypeSourcesGeneration = std::set<TypeSourceGeneration>;

class TNotificationProps {
public:
    static std::unique_ptr<TNotificationProps>
    CreateUnique(TDateTime ADate, std::string AIdentifiant, std::string ATitle, std::string ACaption,
                 std::function<void()> AOnBtnClick, TypeActionBoutonNotif AAction,
                 TypeModalitesAffichage AAffichage, TypeSourceGeneration ASourceGeneration);

    TDateTime Date = 0;
    std::string Identifiant;
    std::string Titre;
    std::string Message; // HTML of the centre's subset
    std::function<void()> OnBtnClick;
    std::function<void()> OnClick;
    TypeActionBoutonNotif Action = abnAucune;
    TypeModalitesAffichage Affichage;
    TypeSourceGeneration Source = sceBaseProduit;
    TDateTime DateExpiration = 0; // 0: never
    uint32_t Numero = 0;
    uint8_t Type = 0;        // the TypeNotification of the product
    TDateTime DateLue = 0;   // 0: not read
    // Times the notification was added or updated.
    int32_t FCompteur = 0;
};

class TNotificationsManager {
public:
    struct TSection {
        TypeSectionsIdentifiant Section;
        std::vector<std::unique_ptr<TNotificationProps>> Notifications;
    };
    // AMaintenant gives the local date-time against which expiry dates are read.
    static std::unique_ptr<TNotificationsManager> CreateManager(std::function<TDateTime()> AMaintenant);

    // Ignored when its expiry date is past; an identifier already in the section is updated (its
    // counter goes on). False when ignored.
    bool AddOrUpdateNotification(TypeSectionsIdentifiant ASection,
                                 std::unique_ptr<TNotificationProps> AProps);
    // "DELETE_ALL" empties the section. False when nothing went.
    bool DeleteNotification(TypeSectionsIdentifiant ASection, std::string_view AIdentifiant);
    void EffacerSources(const TypeSourcesGeneration& ASources);
    size_t GetNotificationCount() const;
    const std::map<TypeSectionsIdentifiant, TSection>& Sections() const noexcept { return FSections; }

private:
    explicit TNotificationsManager(std::function<TDateTime()> AMaintenant)
        : FMaintenant(std::move(AMaintenant)) {}
    std::function<TDateTime()> FMaintenant;
    std::map<TypeSectionsIdentifiant, TSection> FSections;
};

} // namespace qv
