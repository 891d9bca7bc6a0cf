#pragma once
// Annex data of the calls of services: the caller's user session and its preferred languages,
// carried with each call and turned, on the called side, into the context the service runs in.
#include "CommunProduits/base/Langues.h"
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
};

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

// The manager of the remote-administration channels: languages, then the session, with the
// authentication checked.
TRef<IGestionDonneesAnnexes> CreerGestionDonneesAnnexesAdministration(TRef<IGestionSessionsUtilisateurs> AGestionSessions);

void DeclarerClassesDonneesAnnexesSessions();

} // namespace qv
