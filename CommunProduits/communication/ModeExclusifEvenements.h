#pragma once
// The data server's exclusive mode as the link to it reports it: the typed events raised on a
// multicast event manager, the questions about the link's current state, and the base of the
// objects that listen to a chosen subset of the events.
#include "CommunProduits/base/DateHeure.h"
#include "CommunProduits/base/GestionGlobaleEvenements.h"
#include "CommunProduits/base/Guid.h"
#include "CommunProduits/base/InformationApplication.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qv {

enum TypeActionExclusive : uint8_t {
    AE_ChangementManuelMode = 0,
    AE_ChangementConnexion = 1,
};

// The event types: tags whose Invocateur gives the handlers' parameters.
struct TEvenementChangementModeExclusif {
    // aModeExclusif (entering), aGenreApplication, aModificationsValidees, aAction,
    // AIdInterlocuteurClientDemandeur, aIdentUtilisateurDemandeur.
    using Invocateur =
        TInvocateurMultiple<bool, TypeGenreApplicationVantrel, bool, TypeActionExclusive, TGuid, uint32_t>;
};
struct TEvenementChangementModeExclusifNonFiltre {
    // aModeExclusif, aGenreApplication, aModificationsValidees, AIdInterlocuteurClientCible, aAction,
    // AIdInterlocuteurClientDemandeur, aIdentUtilisateurDemandeur, aVerrouNotificationsME,
    // aPassageBaseChargeePossible.
    using Invocateur = TInvocateurMultiple<bool, TypeGenreApplicationVantrel, bool, TGuid, TypeActionExclusive, TGuid,
                                           uint32_t, bool, bool>;
};
struct TEvenementChangementVerrouModeExclusif {
    // aVerrouModeExclusif, aGenreApplication, AIdInterlocuteurCible.
    using Invocateur = TInvocateurMultiple<bool, TypeGenreApplicationVantrel, TGuid>;
};
struct TEvenementChangementVerrouModeExclusifNonFiltre {
    // aVerrouModeExclusif, aGenreApplication, AIdInterlocuteurCible, aVerrouNotificationsME.
    using Invocateur = TInvocateurMultiple<bool, TypeGenreApplicationVantrel, TGuid, bool>;
};
struct TEvenementChangementVerrouNotificationsAppliME {
    // AVerrouNotifications, APassageBaseChargeePossible, AEvenementsPendantVerrouillage.
    using Invocateur = TInvocateurMultiple<bool, bool, bool>;
};
// Raised by the program that switched to or from temporary consultation: AbModification.
struct TNotifBasculeConsult {
    using Invocateur = TInvocateurMultiple<bool>;
};
// The consequences of an exclusive-mode change have been applied.
struct TEvenementApplicationConsequenceChangementModeExclusif {
    using Invocateur = TInvocateurMultiple<>;
};

enum TypeAbonnementChangementModeExclusif : uint8_t {
    ACME_ModeExclusif = 0,
    ACME_ModeExclusifNonFiltre = 1,
    ACME_Verrou = 2,
    ACME_VerrouNonFiltre = 3,
    ACME_VerrouNotifications = 4,
};
// A set of TypeAbonnementChangementModeExclusif, bit i for the value i.
using TypeAbonnementsChangementModeExclusif = uint8_t;
constexpr TypeAbonnementsChangementModeExclusif AbonnementME(TypeAbonnementChangementModeExclusif AGenre) noexcept {
    return static_cast<TypeAbonnementsChangementModeExclusif>(1u << AGenre);
}

struct TypeInfosAncienVerrous {
    TGuid IDSession;
    TGuid IdInterlocuteur;
    uint8_t GenreProduit = 0;
    std::string VersionClient;
    std::string Poste;
    TDateTime DateMiseVerrou = 0;
};
using TypeTableauInfosAnciensVerrous = std::vector<TypeInfosAncienVerrous>;

struct IConsultationEtatModeExclusif : virtual IInterface {
    QV_INTERFACE("{19A0488E-871A-4A51-95C1-8135CB9E4BCD}");
    virtual bool GetModeExclusifServeur() = 0;
    virtual bool GetModeExclusifClients(const TGuid& AIdSession) = 0;
    virtual bool GetModeExclusifClient() = 0;
    virtual bool GetVerrouModeExclusifServeur() = 0;
    virtual bool GetVerrouModeExclusifClients(const TGuid& AIdSession) = 0;
    virtual bool GetVerrouModeExclusifClient() = 0;
    virtual TypeActionExclusive GetActionModeExclusif() = 0;
    virtual bool GetModificationsValidees() = 0;
    virtual TGuid GetIdInterlocuteurDemandeur() = 0;
    virtual uint32_t GetIdentUtilisateurDemandeur() = 0;
    virtual void ViderAbonnes() = 0;
    virtual TypeTableauInfosAnciensVerrous GetAnciensVerrousEnCours(TDateTime ADateLimite) = 0;
    virtual bool DeverrouillerNotificationsApplicatif() = 0;
};

// The state as long as the data server has announced no exclusive mode: nothing is exclusive or
// locked.
class TEtatModeExclusifSansAnnonce : public TImplemente<TObjetInterfacable, IConsultationEtatModeExclusif> {
public:
    bool GetModeExclusifServeur() override { return false; }
    bool GetModeExclusifClients(const TGuid&) override { return false; }
    bool GetModeExclusifClient() override { return false; }
    bool GetVerrouModeExclusifServeur() override { return false; }
    bool GetVerrouModeExclusifClients(const TGuid&) override { return false; }
    bool GetVerrouModeExclusifClient() override { return false; }
    TypeActionExclusive GetActionModeExclusif() override { return AE_ChangementManuelMode; }
    bool GetModificationsValidees() override { return false; }
    TGuid GetIdInterlocuteurDemandeur() override { return {}; }
    uint32_t GetIdentUtilisateurDemandeur() override { return 0; }
    void ViderAbonnes() override {}
    TypeTableauInfosAnciensVerrous GetAnciensVerrousEnCours(TDateTime) override { return {}; }
    bool DeverrouillerNotificationsApplicatif() override { return false; }
};

// Subscribes its own handlers to the chosen events for its whole life; the handlers do nothing
// here. Not reference counted: owned by whoever creates it.
class TAbonneChangementModeExclusif {
public:
    TAbonneChangementModeExclusif(TGestionnaireInvocateursMultiples& AGestionnaireEvenements,
                                  TypeAbonnementsChangementModeExclusif ATypeAbonnements);
    virtual ~TAbonneChangementModeExclusif();
    TAbonneChangementModeExclusif(const TAbonneChangementModeExclusif&) = delete;
    TAbonneChangementModeExclusif& operator=(const TAbonneChangementModeExclusif&) = delete;

    TypeAbonnementsChangementModeExclusif Abonnements() const noexcept { return FTypeAbonnements; }

    virtual void SurChangementModeExclusif(bool, TypeGenreApplicationVantrel, bool, TypeActionExclusive, TGuid,
                                           uint32_t) {}
    virtual void SurChangementModeExclusifNonFiltre(bool, TypeGenreApplicationVantrel, bool, TGuid,
                                                    TypeActionExclusive, TGuid, uint32_t, bool, bool) {}
    virtual void SurChangementVerrouModeExclusif(bool, TypeGenreApplicationVantrel, TGuid) {}
    virtual void SurChangementVerrouModeExclusifNonFiltre(bool, TypeGenreApplicationVantrel, TGuid, bool) {}
    virtual void SurChangementVerrouNotifications(bool, bool, bool) {}

protected:
    TGestionnaireInvocateursMultiples& GestionnaireEvenements() const noexcept { return FGestionnaireEvenements; }
    // Left empty here; descendants that need the state fill it.
    TRef<IConsultationEtatModeExclusif> FConsultationEtat;

private:
    void Abonnement(bool AAbonner);
    TGestionnaireInvocateursMultiples& FGestionnaireEvenements;
    TypeAbonnementsChangementModeExclusif FTypeAbonnements;
};

// The program's functional access: modification (1) or consultation (2), and whether a
// consultation is only the temporary one of another client's exclusive mode. Read by the web
// layer to refuse changes.
enum TypeNiveauAutorisationFonctionnelle : uint8_t {
    nafModification = 1,
    nafConsultation = 2,
};

struct IAutorisationFonctionnelle : virtual IInterface {
    QV_INTERFACE("{C7EC2C18-7F9C-4F62-A562-02F4A4B9AD2D}");
    virtual TypeNiveauAutorisationFonctionnelle GetNiveau() = 0;
    virtual void SetNiveau(TypeNiveauAutorisationFonctionnelle ANiveau) = 0;
    virtual bool GetConsultationTemporaire() = 0;
    virtual void SetConsultationTemporaire(bool AValeur) = 0;
};

class TAutorisationFonctionnelle : public TImplemente<TObjetInterfacable, IAutorisationFonctionnelle> {
public:
    TypeNiveauAutorisationFonctionnelle GetNiveau() override { return FNiveau; }
    void SetNiveau(TypeNiveauAutorisationFonctionnelle ANiveau) override { FNiveau = ANiveau; }
    bool GetConsultationTemporaire() override { return FConsultationTemporaire; }
    void SetConsultationTemporaire(bool AValeur) override { FConsultationTemporaire = AValeur; }

private:
    TypeNiveauAutorisationFonctionnelle FNiveau = nafModification;
    bool FConsultationTemporaire = false;
};

class TWrapperConsultationEtatModeExclusif {
public:
    // The data server is in exclusive mode for another client: this program is in temporary
    // consultation. False when no exclusive-mode state is registered.
    static bool ClientEnConsultationTemporaire();
};

} // namespace qv
