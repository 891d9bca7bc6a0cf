#pragma once
// Annex data of the calls of services: the caller's user session and its preferred languages,
// carried with each call and turned, on the called side, into the context the service runs in.
#include "CommunProduits/base/Langues.h"
#include "CommunProduits/communication/ModeExclusifEvenements.h"
#include "CommunProduits/data/BaseXi.h"
#include "CommunProduits/data/ZezBase.h"
#include "CommunProduits/data/Interlocuteur.h"
#include "web-server/sessions/GestionSessionsUtilisateurs.h"

#include <vector>

namespace qv {

// Bits of the call's flags the managers test.
enum : uint32_t {
    DA_SansDonneesAnnexes = 0x10,
    DA_SansControles = 0x100,
    DA_SansSession = 0x800000,
    DA_SansControleAuthentification = 0x20000,
    DA_AccepteAutreClientExclusif = 0x80,
    DA_AccepteClientExclusif = 0x200,
    DA_SansControleConsultation = 0x10000,
    DA_SansTransactionBase = 0x100000,
};

inline constexpr const char* SOperationInterditeModeExclusif = "Opération interdite en mode usage exclusif.";
inline constexpr const char* SOperationInterditeServeurExclusif =
    "Opération interdite lorsque le serveur est en mode usage exclusif.";
inline constexpr const char* SOperationInterditeConsultation = "Opération interdite en mode consultation.";

inline constexpr const char* SAccesInterditNonAuthentifies = "L'accès est interdit aux utilisateurs non authentifiés.";

// Carries the caller's current user session; the call runs in it.
class TGestionDonneesAnnexesSession : public TImplemente<TObjetSerialisable, IGestionDonneesAnnexes> {
    QV_CLASSE_SERIALISABLE(TGestionDonneesAnnexesSession, TObjetSerialisable)
    explicit TGestionDonneesAnnexesSession(bool ALiberationAutomatique = true) noexcept
        : TImplemente(ALiberationAutomatique) {}
    // AGestionSessions null: the application's, taken on first use.
    TGestionDonneesAnnexesSession(TRef<IGestionSessionsUtilisateurs> AGestionSessions, bool AControleAuthentification)
        : TImplemente(true), FGestionSessions(std::move(AGestionSessions)),
          FControleAuthentification(AControleAuthentification) {}

    void EcrireDonneesAnnexes(IFormatter& AFormateur, uint32_t AAutorisations) override;
    TRef<ITransactionBackendServices> CreerTransaction(IFormatter& AFormateur, uint32_t AAutorisations) override;
    // Nothing of its own: read back, it takes the sessions manager of the context
    // ("GestionSessionsUtilisateurs") and checks no authentication.
    void DeserialiserTout(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) override;

    TRef<IGestionSessionsUtilisateurs> GestionSessions();
    bool ControleAuthentification() const noexcept { return FControleAuthentification; }

private:
    TRef<IGestionSessionsUtilisateurs> FGestionSessions;
    bool FControleAuthentification = false;
};

class TTransactionBackendServicesIdSession : public TImplemente<TObjetInterfacable, ITransactionBackendServices> {
public:
    TTransactionBackendServicesIdSession(TRef<IGestionSessionsUtilisateurs> AGestionSessions, const TGuid& AIdSession,
                                         bool AControleAuthentification)
        : TImplemente(true), FGestionSessions(std::move(AGestionSessions)), FIdSession(AIdSession),
          FControleAuthentification(AControleAuthentification) {}
    void Debuter(IJournalInvocationsServices* AJournal) override;
    void Terminer(bool ASucces) override;

private:
    TRef<IGestionSessionsUtilisateurs> FGestionSessions;
    TGuid FIdSession;
    bool FControleAuthentification;
    TypeContexteRestaurationSession FContexte;
    bool FDebutee = false;
};

// Carries the caller's preferred interface languages; the call runs with them.
class TGestionDonneesAnnexesPreferencesLinguistiques : public TImplemente<TObjetSerialisable, IGestionDonneesAnnexes> {
    QV_CLASSE_SERIALISABLE(TGestionDonneesAnnexesPreferencesLinguistiques, TObjetSerialisable)
    explicit TGestionDonneesAnnexesPreferencesLinguistiques(bool ALiberationAutomatique = true) noexcept
        : TImplemente(ALiberationAutomatique) {}
    void EcrireDonneesAnnexes(IFormatter& AFormateur, uint32_t AAutorisations) override;
    TRef<ITransactionBackendServices> CreerTransaction(IFormatter& AFormateur, uint32_t AAutorisations) override;
};

class TTransactionBackendServicesPreferencesLinguistiques
    : public TImplemente<TObjetInterfacable, ITransactionBackendServices> {
public:
    explicit TTransactionBackendServicesPreferencesLinguistiques(std::vector<TypeIdLangue> ALangues)
        : TImplemente(true), FLangues(std::move(ALangues)) {}
    void Debuter(IJournalInvocationsServices* AJournal) override;
    void Terminer(bool ASucces) override;

private:
    std::vector<TypeIdLangue> FLangues;
    std::vector<TypeIdLangue> FSauvees;
};

// Refuses changes while the data server is in exclusive use or the caller is in consultation, and
// runs the call inside a transaction of the base.
class TGestionDonneesAnnexesZezBase : public TImplemente<TObjetSerialisable, IGestionDonneesAnnexes> {
    QV_CLASSE_SERIALISABLE(TGestionDonneesAnnexesZezBase, TObjetSerialisable)
    explicit TGestionDonneesAnnexesZezBase(bool ALiberationAutomatique = true) noexcept
        : TImplemente(ALiberationAutomatique) {}
    // The checks apply only when both the exclusive-mode state and the accessor are given.
    TGestionDonneesAnnexesZezBase(TZezBase* AZezBase, TBaseXi* ABaseXi,
                                  TRef<IAccesseurLectureSessionCourante> AAccesseur,
                                  TRef<IConsultationEtatModeExclusif> AEtatModeExclusif)
        : TImplemente(true), FZezBase(AZezBase), FBaseXi(ABaseXi), FAccesseur(std::move(AAccesseur)),
          FEtatModeExclusif(std::move(AEtatModeExclusif)) {}

    void EcrireDonneesAnnexes(IFormatter& AFormateur, uint32_t AAutorisations) override;
    TRef<ITransactionBackendServices> CreerTransaction(IFormatter& AFormateur, uint32_t AAutorisations) override;
    // One Boolean: whether the exclusive-mode state is present. Read back, the stored base comes
    // from the context ("ZezBase") and the base is its own.
    void SerialiserTout(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) override;
    void DeserialiserTout(IFormatter& AFormateur, TypeClasseFormatSerialisation AFormat) override;

    TBaseXi* GetBaseXi() const noexcept { return FBaseXi; }
    TZezBase* GetZezBase() const noexcept { return FZezBase; }
    bool AvecControles() const noexcept { return FEtatModeExclusif && FAccesseur; }
    // The consultation check of the current session (nothing without an accessor).
    void ControlerConsultation();

private:
    bool ControlesApplicables(uint32_t AAutorisations) const {
        return AvecControles() && !(AAutorisations & (DA_SansControles | DA_SansDonneesAnnexes));
    }
    TZezBase* FZezBase = nullptr;
    TBaseXi* FBaseXi = nullptr;
    TRef<IAccesseurLectureSessionCourante> FAccesseur;
    TRef<IConsultationEtatModeExclusif> FEtatModeExclusif;
};

class TTransactionBackendServicesZezBase : public TImplemente<TObjetInterfacable, ITransactionBackendServices> {
public:
    TTransactionBackendServicesZezBase(TRef<TGestionDonneesAnnexesZezBase> AGestion, bool AModeTransaction,
                                       uint32_t AAutorisations, bool AControles)
        : TImplemente(true), FGestion(std::move(AGestion)), FModeTransaction(AModeTransaction),
          FAutorisations(AAutorisations), FControles(AControles) {}
    void Debuter(IJournalInvocationsServices* AJournal) override;
    // Commits a writing transaction of a call that succeeded; rolls back otherwise.
    void Terminer(bool ASucces) override;

private:
    TRef<TGestionDonneesAnnexesZezBase> FGestion;
    bool FModeTransaction;
    uint32_t FAutorisations;
    bool FControles;
    TRef<ITransactionZezBase> FTransaction;
};

// The context the managers are read back in: "GestionSessionsUtilisateurs" (when given) and
// "ZezBase" (the in-memory base is the stored base's own, not a serialisable object); a name is
// first looked for among the stored base's data objects.
class TContexteSerialisationZezBase : public TContexteSerialisation {
public:
    TContexteSerialisationZezBase(TGestionSessionsUtilisateurs* AGestionSessions, TZezBase* AZezBase);
    // A context made before its base (the base asks for it while being built) learns it here.
    void LierZezBase(TZezBase* AZezBase);
    bool TryGetObjet(std::string_view ANom, TObjetInterfacable*& AObjet) override;
    TObjetInterfacable* GetObjet(std::string_view ANom) override;

protected:
    ~TContexteSerialisationZezBase() override = default;

private:
    TZezBase* FZezBase;
};

// The manager of the remote-administration channels: languages, then the session, with the
// authentication checked.
TRef<IGestionDonneesAnnexes> CreerGestionDonneesAnnexesAdministration(TRef<IGestionSessionsUtilisateurs> AGestionSessions);

void DeclarerClassesDonneesAnnexesSessions();

} // namespace qv
