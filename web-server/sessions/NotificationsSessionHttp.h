#pragma once
// What the long poll of a browser session reports: a change of the server's exclusive mode, a
// scheduled update of the server (or its cancellation), and the counter of the session's
// notification centre. A poll parks until a signal is due; asking for a signal sets a deadline
// (immediate, 200 ms or 500 ms away), the earliest one winning, and the reply clears it.
#include "CommunProduits/base/CentreNotifications.h"
#include "CommunProduits/base/ObjetInterfacable.h"
#include "web-server/sessions/NotificationsApplicativesUTI.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace qv {

namespace plateforme {
class TObjetJson;
}

class TSessionHttp;

// The kinds of applicative notifications the users base addresses to a user.
enum TypeGenreNotificationApplicative : uint8_t {
    GNotifApp_ModifCours = 0,
    GNotifApp_Sondage = 1,
    GNotifApp_ReservationSalle = 2,
    GNotifApp_ConvocationVS = 3,
    GNotifApp_DemandeDocument = 4,
    GNotifApp_Securite = 5,
    GNotifApp_TravauxMaintenance = 6,
    GNotifApp_TravauxSecretariat = 7,
    GNotifApp_ObservationEleve = 8,
    GNotifApp_DepotCorrige = 9,
    GNotifApp_ConseilSecurite = 10,
    GNotifApp_TravauxInformatique = 11,
    GNotifApp_NouveauDocumentTelechargeable = 12,
    GNotifApp_DroitsIENAValider = 13,
    GNotifApp_DroitsCollectiviteAValider = 14,
    GNotifApp_CommEtablissement = 15,
    GNotifApp_AnalyseSecurite = 16,
    GNotifApp_NouveauBilletBlog = 17,
    GNotifApp_SynchroCloudVantrel = 18,
    GNotifApp_DossierStageDisponible = 19,
    GNotifApp_NotifPartenaire = 20,
    GNotifApp_RelanceActu = 21,
    GNotifApp_Devoir = 22,
    GNotifApp_Rencontre = 23,
    GNotifApp_Periscolaire = 24,
    GNotifApp_VerifSuperpositionCours = 25,
    GNotifApp_VerifCoursPLG = 26,
    GNotifApp_ImportExportAuto = 27,
    GNotifApp_DeclarationDAbsence = 28,
    GNotifApp_DocSignatureFinalise = 29,
    GNotifApp_RendezVous = 30,
    GNotifApp_EmargementNumerique = 31,
    GNotifApp_VoteElecReinitMdp = 32,
    GNotifApp_VoteElecModifCoord = 33,
};

// The display section of a kind of applicative notification.
TypeSectionsIdentifiant SectionDeGenreNotification(uint8_t AGenre) noexcept;
// Plain-text URLs of an HTML text made links.
std::string RendreUrlsCliquables(const std::string& AHtml);

inline constexpr const char* CIdNotificationMDPInvalide = "id_notif_mdp_invalide";

class TNotificationsSessionHttp : public TObjetInterfacable {
public:
    // ADateMAJ: the server update announced when the session is made (0: none).
    TNotificationsSessionHttp(TSessionHttp& ASession, TDateTime ADateMAJ);
    // The session's object, created and registered the first time.
    static TNotificationsSessionHttp& DeSession(TSessionHttp& ASession, TDateTime ADateMAJ = 0);

    // Once the session is authenticated: the centre, rebuilt from the product's notifications and
    // those the users base addresses to the user, whose changes it then follows.
    void Activer();
    bool EstActive() const noexcept { return FActive; }
    // The session ends: no more users-base changes, no more session.
    void Detacher() noexcept;
    // The product rebuilds its own notifications after the base clears them.
    virtual void EffacerNotificationsProduit();
    void ActualiserNotificationsProduit();
    // The users base changed: when the centre is active and the user has a users-base account,
    // its notifications are dropped and reported, then loaded again (ChargerNotificationsUTI), and
    // the changes of the new base followed.
    void ActualiserNotificationsUTI();
    // Follows (or no more) the changes of targets of the session's users base; only for a user
    // with a users-base account.
    void AbonnerNotificationsUTI(bool AAbonner);
    bool AbonneNotificationsUTI() const noexcept { return FAbonnementUTI != nullptr; }
    // Shows the notification of that target of the users base; nothing when the target or its
    // notification is missing. Its button marks the target read.
    void SignalerNotificationApplicativeXiUTI(uint32_t ANumeroCible);
    // Targets of the users base added, changed or about to be deleted: those of the session's user
    // are shown again or withdrawn, and reported.
    void SurNotificationCibleAppliUTI(const std::vector<TypeNotificationCibleAppliUTI>& ATab, bool ASuppressionCible);
    // The button of a users-base notification: the data server marks the target read.
    void MarquerNotificationLue(uint32_t ANumeroCible);

    void SignalerChangementModeExclusif(bool A);
    bool EstSignalementDu() const;
    // 0: in 500 ms, 1: in 200 ms, 2: now; an earlier deadline stays.
    void ProgrammerSignalement(int AGenre);
    int64_t EcheanceSignalement() const noexcept { return FEcheance; }
    // An announced update of the server (0: the announce is withdrawn).
    void SurNotificationMAJServeur(TDateTime ADate);
    // Writes what is due into the poll's reply, and clears the deadline.
    void AjouterSignalementsReponse(plateforme::TObjetJson& AReponse);

    const TNotificationProps* ChercherNotification(const std::string& AIdentifiant) const;
    int32_t GetCompteurNotification(const std::string& AIdentifiant) const;
    TNotificationsManager* GetManager() const noexcept { return FManager.get(); }
    // Adds or updates a notification in the section of its kind; nothing without the centre or
    // for automatic imports and exports.
    void AjouterNotification(uint8_t AGenre, uint32_t ANumero, const std::string& ATitre,
                             const std::string& AMessage, TDateTime ADate, TDateTime AExpiration,
                             TypeActionBoutonNotif AAction, bool ALu, std::function<void()> ASurBouton,
                             std::function<void()> ASurClic, TypeSourceGeneration ASource);
    // "not_app_<kind>_<number enciphered with the session's key>": differs from session to session.
    std::string IdentifiantNotification(uint8_t AGenre, uint32_t ANumero) const;
    void SignalerMDPInvalide();

    // Demonstration session: notifications shown, their buttons and clicks do nothing.
    void SetModeDemo(bool A) noexcept { FModeDemo = A; }
    bool ModeDemo() const noexcept { return FModeDemo; }
    // Adds the notifications the users base addresses to the user's account.
    virtual void ChargerNotificationsUTI();
    // Whether the client already has the user's parameters (the counter waits for them).
    virtual bool ParametresUtilisateurEnvoyes() const { return true; }

protected:
    ~TNotificationsSessionHttp() override = default;
    TDateTime Maintenant() const;
    TSessionHttp* FSession;

private:
    void ChangerDateMAJ(TDateTime ADate);
    void RechargerNotificationsUTI();
    TSourceNotificationsApplicativesUTI* SourceUTI() const;

    int64_t FEcheance = 0;
    TDateTime FDateMAJ = 0;
    int FEtatMAJ = 0; // 0 nothing, 1 announced, 2 cancelled
    bool FSignalerModeExclusif = true;
    bool FSignalerCompteur = true;
    bool FActive = false;
    bool FModeDemo = false;
    std::unique_ptr<TNotificationsManager> FManager;
    // Held while the changes of the users base are followed.
    std::shared_ptr<void> FAbonnementUTI;
};

} // namespace qv
