#pragma once
// The web side of the data server's exclusive mode: the link's exclusive-mode events become the
// four notifications the session map follows.
#include "CommunProduits/communication/ModeExclusifEvenements.h"
#include "web-server/core/InterfacesServeurHttp.h"

#include <vector>

namespace qv {

class TGestionnaireSessionsHttp;

// The subscribers of IAbonneEventsModeExclusifServeurEspaces, called in subscription order; not
// held: each unsubscribes before it goes.
class TInvocateurAbonnesModeExclusifEspaces {
public:
    // False when already subscribed (or null).
    bool Abonner(IAbonneEventsModeExclusifServeurEspaces* AAbonne);
    bool Desabonner(IAbonneEventsModeExclusifServeurEspaces* AAbonne);
    size_t NombreAbonnes() const noexcept { return FAbonnes.size(); }
    // Every subscriber is called; the first exception is raised again after the last one.
    void Invoquer(void (IAbonneEventsModeExclusifServeurEspaces::*AEvenement)());

private:
    std::vector<IAbonneEventsModeExclusifServeurEspaces*> FAbonnes;
};

class TNotificateurEventsModeExclusifServeurEspacesClientTCP
    : public TImplemente<TObjetInterfacable, INotificateurEventsModeExclusifServeurEspaces> {
public:
    // AConsultation null: the one of the application's extension dictionary, looked up at each
    // question. ASource outlives the notifier.
    TNotificateurEventsModeExclusifServeurEspacesClientTCP(TGestionnaireInvocateursMultiples& ASource,
                                                           TRef<IConsultationEtatModeExclusif> AConsultation = {});
    ~TNotificateurEventsModeExclusifServeurEspacesClientTCP() override;

    TInvocateurAbonnesModeExclusifEspaces& GetInvocateur() noexcept { return FInvocateur; }
    // The data server is in exclusive mode, or this server holds a client lock of it.
    bool EstEnModeExclusif() override;
    // This notifier never reports a reload in exclusive mode.
    bool EstBaseRechargee() override { return false; }

private:
    void SurChangementModeExclusif(bool AModeExclusif, bool AModificationsValidees);
    TEvenementChangementModeExclusif::Invocateur::TCallback Rappel();
    TRef<IConsultationEtatModeExclusif> Consultation() const;

    TGestionnaireInvocateursMultiples& FSource;
    TRef<IConsultationEtatModeExclusif> FConsultation;
    TInvocateurAbonnesModeExclusifEspaces FInvocateur;
};

// Makes the session map follow the notifier while this subscriber lives (destroy it before the
// map).
class TAbonneSessionsModeExclusif : public TImplemente<TObjetInterfacable, IAbonneEventsModeExclusifServeurEspaces> {
public:
    TAbonneSessionsModeExclusif(TGestionnaireSessionsHttp& AGestionnaire,
                                TRef<TNotificateurEventsModeExclusifServeurEspacesClientTCP> ANotificateur);
    ~TAbonneSessionsModeExclusif() override;

    void SurPassageEnModeExclusif() override;
    void SurFinModeExclusifSansValider() override;
    void SurFinModeExclusifAvecValidation() override;
    void SurDebutRechargementBaseEnModeExclusif() override;

private:
    TGestionnaireSessionsHttp& FGestionnaire;
    TRef<TNotificateurEventsModeExclusifServeurEspacesClientTCP> FNotificateur;
};

} // namespace qv
