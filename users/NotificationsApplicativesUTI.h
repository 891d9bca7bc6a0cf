#pragma once
// The applicative notifications of the users base: each notification (title and message
// encrypted) and its targets, one per user it is addressed to with whether that user has read it.
// The browser sessions read them through TSourceNotificationsApplicativesUTI, registered in the
// base; marking a target read goes to the data server through IServiceNotificationApplicativeAsync.
#include "CommunProduits/base/ResultatOperationTableau.h"
#include "CommunProduits/data/BaseXi.h"
#include "CommunProduits/data/InfosChamps.h"
#include "CommunProduits/security/ChaineChiffree.h"
#include "web-server/sessions/NotificationsApplicativesUTI.h"

#include <cstdint>
#include <vector>

namespace qv {

class TBaseXiUTI;

struct TypeNotificationApplicativeCP {
    uint32_t Ident = 0;
    uint8_t GenreNotifApp = 0;
    TypeChaineChiffree Titre;
    TypeChaineChiffree Message;
    TDateTime DateExpiration = 0;
    TDateTime DateCreation = 0;
};
QV_CHAMPS(TypeNotificationApplicativeCP, QV_CHAMP(Ident), QV_CHAMP(GenreNotifApp), QV_CHAMP(DateExpiration),
          QV_CHAMP(DateCreation));

struct TypeCibleNotificationApplicative {
    uint32_t Ident = 0;
    uint32_t NumeroNotificationApplicative = 0;
    uint32_t NumeroUtilisateur = 0;
    bool Lu = false;
};
QV_CHAMPS(TypeCibleNotificationApplicative, QV_CHAMP(Ident), QV_CHAMP(NumeroNotificationApplicative),
          QV_CHAMP(NumeroUtilisateur), QV_CHAMP(Lu));

class TXiNotificationApplicativeCP : public TXiClientServeur_ {
    QV_CLASSE_XI(TXiNotificationApplicativeCP, TXiClientServeur_)
public:
    TXiNotificationApplicativeCP() : TXiClientServeur_(DescripteurArticle<TypeNotificationApplicativeCP>()) {}
};

class TXiCibleNotificationApplicative : public TXiClientServeur_ {
    QV_CLASSE_XI(TXiCibleNotificationApplicative, TXiClientServeur_)
public:
    TXiCibleNotificationApplicative() : TXiClientServeur_(DescripteurArticle<TypeCibleNotificationApplicative>()) {}
    // The article numbers of the user's targets.
    std::vector<uint32_t> CiblesDeUtilisateur(uint32_t AUtilisateur);
};

// The applicative notifications service of the users base (answered by the data server).
struct IServiceNotificationApplicativeAsync : virtual IInterface {
    QV_INTERFACE("{5F0C2A71-9B3E-4D86-A1C4-7E2B90D3F518}");
    virtual void MarquerLuTableauCible(const std::vector<uint32_t>& ATab, bool AEstLu,
                                       TypeOptionOperationTableau AOption) = 0;
};

// What the sessions read of the users base's notifications; the base owns it.
class TNotificationsApplicativesBaseUTI final : public TSourceNotificationsApplicativesUTI {
public:
    explicit TNotificationsApplicativesBaseUTI(TBaseXiUTI& ABase) : FBase(ABase) {}

    std::vector<uint32_t> CiblesDeUtilisateur(uint32_t ANumeroUtilisateur) override;
    bool LireNotificationDeCible(uint32_t ANumeroCible, TypeNotificationApplicativeUTI& ANotification) override;
    bool MarquerCiblesLues(const std::vector<uint32_t>& ANumerosCibles) override;

private:
    TBaseXiUTI& FBase;
};

} // namespace qv
