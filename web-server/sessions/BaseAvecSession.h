#pragma once
// What reads or changes data does so on behalf of the current user session: the in-memory base
// with a session, the data service and the invocable service with a session read rights from the
// current session's extensions (a missing right raises "Droits insuffisants"); the base
// instantiator creates bases and knows which stored base is published. Main thread only.
#include "CommunProduits/base/DossierSpecial.h"
#include "CommunProduits/base/InformationApplication.h"
#include "CommunProduits/base/Traces.h"
#include "CommunProduits/communication/Interlocuteurs.h"
#include "CommunProduits/data/BaseXi.h"
#include "CommunProduits/data/ListeBases.h"
#include "CommunProduits/data/SourceClesAsymetrique.h"
#include "CommunProduits/data/TransactionsBase.h"
#include "web-server/sessions/GestionSessionsUtilisateurs.h"
#include "web-server/sessions/NotifieursSessionsUtilisateurs.h"

namespace qv {

// A required right: EExceptionDroitsInsuffisants "Droits insuffisants" when false.
void ExigerDroit(bool ADroit);

class TBaseXiAvecSession : public TBaseXi {
public:
    TBaseXiAvecSession(uint32_t ANumeroBase, TRef<IAccesseurLectureSessionCourante> AAccesseur,
                       TRef<INotifieurEventImpactantSession> ANotifieur);

    TRef<ISessionUtilisateur> GetSessionCourante() const;
    bool ConnaitExtensionSession(const TGuid& AGuid) const;
    void AjouterExtensionSession(const TGuid& AGuid, IInterface* AExtension);
    void RetirerExtensionSession(const TGuid& AGuid);
    TQui* GetQuiSession() const;
    static void ExigerDroit(bool ADroit) { qv::ExigerDroit(ADroit); }
    // The level to hand to SortirSection (0 without notifier).
    int32_t EntrerSectionEnTantQueApp();
    int32_t EntrerSectionEnTantQueClientLocale(bool ATolererAbsenceSession);
    void SortirSection(int32_t ANiveau);

    // A (re)loaded base makes every session retry its pending fillers.
    void SetBaseChargee(int32_t AValeur) override;

private:
    // The current session, EExceptionDroitsInsuffisants when none.
    TRef<ISessionUtilisateur> SessionExigee() const;

    TRef<INotifieurEventImpactantSession> FNotifieur;
    TRef<IAccesseurLectureSessionCourante> FAccesseur;
};

class TServiceBaseAvecSession : public TServiceBaseTransactionnel {
public:
    TServiceBaseAvecSession(TListeProxiesServicesInvocables* AListeProxies, TBaseXiAvecSession* ABase) noexcept
        : TServiceBaseTransactionnel(AListeProxies, ABase), FBaseAvecSession(ABase) {}

    TRef<ISessionUtilisateur> GetSessionCourante() const { return FBaseAvecSession->GetSessionCourante(); }
    static void ExigerDroit(bool ADroit) { qv::ExigerDroit(ADroit); }
    TBaseXiAvecSession* BaseAvecSession() const noexcept { return FBaseAvecSession; }

protected:
    ~TServiceBaseAvecSession() override = default;

private:
    TBaseXiAvecSession* FBaseAvecSession;
};

class TServiceInvocableAvecSession : public TServiceInvocable {
public:
    TServiceInvocableAvecSession(TListeProxiesServicesInvocables* AListeProxies,
                                 TRef<IAccesseurLectureSessionCourante> AAccesseur) noexcept
        : TServiceInvocable(AListeProxies), FAccesseur(std::move(AAccesseur)) {}

    TRef<ISessionUtilisateur> GetSessionCourante() const { return FAccesseur->GetSessionCourante(); }
    // False without a current session; temporary extensions first.
    bool TryGetExtensionSession(const TGuid& AGuid, void** AExtension) const;
    template <class I> TRef<I> GetExtensionSession() const {
        void* p = nullptr;
        if (!TryGetExtensionSession(I::IID, &p))
            qv::ExigerDroit(false);
        return TRef<I>::Attacher(static_cast<I*>(p));
    }
    static void ExigerDroit(bool ADroit) { qv::ExigerDroit(ADroit); }

protected:
    ~TServiceInvocableAvecSession() override = default;

private:
    TRef<IAccesseurLectureSessionCourante> FAccesseur;
};

// What every base instantiator with a session needs.
struct TypeExtensionsBaseAvecSession {
    TRef<IDossierSpecial> FDossierSpecial;
    TRef<IInformationApplication> FInformationApplication;
    TRef<IGestionSessionsUtilisateurs> FGestionSessions;
    TRef<IAfficheurTrace> FAfficheurTrace;
    TRef<INotifieurEventImpactantSession> FNotifieurEventImpactantSession;
    TRef<IGestionChiffrementAsymSecretChiffrementSymetrique> FGestionChiffrementAsymSecretZezBase;

    static TypeExtensionsBaseAvecSession
    Create(TRef<IInformationApplication> AInformationApplication, TRef<IDossierSpecial> ADossierSpecial,
           TRef<IAfficheurTrace> AAfficheurTrace, TRef<IGestionSessionsUtilisateurs> AGestionSessions,
           TRef<INotifieurEventImpactantSession> ANotifieur,
           TRef<IGestionChiffrementAsymSecretChiffrementSymetrique> AGestionChiffrement);
};

// Creates the bases of a rank and publishes one stored base at a time; as the stored bases'
// customisation it opens and closes their peer, attaches to them the peer reached through the
// instantiator's peer that plays their own peer's roles, and gives each one its serialisation
// context and its work session.
class TCustomInstanciateurBase : public TImplemente<TObjetInterfacable, IInstanciateurBase, IPersonnalisationZezBase> {
public:
    TCustomInstanciateurBase(TRef<IInformationApplication> AInformationApplication, TRef<IAfficheurTrace> AAfficheurTrace)
        : FInformationApplication(std::move(AInformationApplication)), FAfficheurTrace(std::move(AAfficheurTrace)) {}

    TZezBase* GetBasePubliee() override { return FZezBasePubliee.Get(); }
    void SetBasePubliee(TZezBase* ABase) override { PublierZezBase(ABase, false); }
    // Null unpublishes; the published base again does nothing; another while one is published
    // raises "Impossible de publier deux bases". With ABasculerCanal the old base's own peer is
    // unlinked from the instantiator's peer and loses its base number, the new one's is linked and
    // gets it ("Interlocuteur non trouvé." without the instantiator's peer, nothing changed).
    void PublierZezBase(TZezBase* ABase, bool ABasculerCanal);
    void SuspendreAffichageTrace();
    void ReprendreAffichageTrace();
    // The peer through which the bases are served; null when there is none.
    virtual IInterlocuteur* GetInterlocuteur() = 0;

    // ---- IPersonnalisationZezBase ----
    // A context that finds the stored base's data objects by name (bound to the base when its work
    // session is made, in the base's constructor).
    TRef<IContexteSerialisation> GetContexteSerialisation() override { return CreerContexteSerialisation(); }
    // The file of the base's user parameters: each kind of base gives its own.
    TRef<IFichierZezBase> CreerFichierZezBase(TZezBase* ABase) override = 0;
    TRef<IInterface> GetObservateurSauvegarde() override { return {}; }
    TRef<IListeZezFormatterClass> GetListeFormateurs() override { return {}; }
    TRef<ISessionDeTravail> CreerSessionDeTravail(TGestionnaireInvocateursMultiples* AGestionnaire, TZezBase* ABase,
                                                  IControleBase* AControle) override;
    TRef<IInterface> CreerVerificateur(TBaseXi*) override { return {}; }
    // Opening: the base's peer is activated.
    void SurDebutLecture(TZezBase* ABase) override;
    void SurBaseRecue(TZezBase*) override {}
    // The attached peer gives back the routes to the base's own peer, loses its base number and
    // leaves the base.
    void LibererInterlocuteurs(TZezBase* ABase) override;
    // Connection, unless the base keeps to itself: among the peers connected to the instantiator's
    // peer, the one with the roles of the base's own peer ("Interlocuteur non trouvé." when none);
    // when it is not that peer, it gets the base's number, the two peers route to each other and it
    // is attached to the base.
    void ReactiverInterlocuteur(TZezBase* ABase) override;
    // Reconnection, unless the base keeps to itself: the connected peer with those roles, when it is
    // not the base's own, gets the base's number again.
    void SurReconnexionZezBase(TZezBase* ABase);
    // Closing: the base is unpublished when it was the published one (with the channel), the
    // attached peer leaves it, and its own peer is deactivated.
    void SurFermeture(TZezBase* ABase) override;
    void BloquerCommandes(TZezBase*) override {}

protected:
    ~TCustomInstanciateurBase() override = default;
    // The channel switch of a publication: the instantiator's peer serves the new base's own peer
    // instead of the old one's.
    virtual void BasculerCanal(TZezBase* AAncienne, TZezBase* ANouvelle);
    IInformationApplication* InformationApplication() const noexcept { return FInformationApplication.Get(); }
    // A context without sessions manager.
    virtual TRef<IContexteSerialisation> CreerContexteSerialisation();

private:
    // A peer attached to a base, and the routes to and from the base's own peer it was given
    // (only those it did not have are taken back).
    struct TPairAttache {
        TZezBase* Base = nullptr;
        TRef<TInterlocuteur> Pair;
        TRef<TInterlocuteur> Propre;
        bool RouteVersPropre = false;
        bool RouteVersPair = false;
    };
    std::vector<TPairAttache> FPairsAttaches;
    TRef<TZezBase> FZezBasePubliee;
    TRef<IInformationApplication> FInformationApplication;
    TRef<IAfficheurTrace> FAfficheurTrace;
};

class TInstanciateurBaseAvecSession : public TCustomInstanciateurBase {
public:
    explicit TInstanciateurBaseAvecSession(const TypeExtensionsBaseAvecSession& AExtensions)
        : TCustomInstanciateurBase(AExtensions.FInformationApplication, AExtensions.FAfficheurTrace),
          FDossierSpecial(AExtensions.FDossierSpecial), FNotifieur(AExtensions.FNotifieurEventImpactantSession),
          FGestionChiffrement(AExtensions.FGestionChiffrementAsymSecretZezBase),
          FGestionSessions(AExtensions.FGestionSessions) {}

    IGestionSessionsUtilisateurs* GestionSessions() const noexcept { return FGestionSessions.Get(); }
    INotifieurEventImpactantSession* Notifieur() const noexcept { return FNotifieur.Get(); }
    IDossierSpecial* DossierSpecial() const noexcept { return FDossierSpecial.Get(); }

protected:
    ~TInstanciateurBaseAvecSession() override = default;
    // With the sessions manager: the annex data of calls are read back against it.
    TRef<IContexteSerialisation> CreerContexteSerialisation() override;

private:
    TRef<IDossierSpecial> FDossierSpecial;
    TRef<INotifieurEventImpactantSession> FNotifieur;
    TRef<IGestionChiffrementAsymSecretChiffrementSymetrique> FGestionChiffrement;
    TRef<IGestionSessionsUtilisateurs> FGestionSessions;
};

// The product base and the product's data service: the product's tables and services derive from
// them.
class TBaseXiZK : public TBaseXiAvecSession {
public:
    using TBaseXiAvecSession::TBaseXiAvecSession;
};

class TServiceZK : public TServiceBaseAvecSession {
public:
    using TServiceBaseAvecSession::TServiceBaseAvecSession;

protected:
    ~TServiceZK() override = default;
};

} // namespace qv
