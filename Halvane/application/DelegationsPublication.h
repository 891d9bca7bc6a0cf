#pragma once
// What the publication does with the delegations of authentication and the data server: before a
// start, each active delegation is validated by instantiating it for the light client (the modes
// of authentication the data server is told come from those that validate); after a start and
// after a stop of published spaces, the data server is told, any failure of that notice ignored.
#include "CommunProduits/base/Attente.h"
#include "CommunProduits/base/InfoType.h"
#include "CommunProduits/base/JournalEvenements.h"
#include "CommunProduits/base/Journaux.h"
#include "CommunProduits/base/ObjetInterfacable.h"
#include "CommunProduits/base/TachesPlanifiees.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qv {

class TInterlocuteur;

// The kinds of delegation of authentication.
enum TypeDelegationAuthentification : uint8_t { daAucune, daCAS, daWsFed, daEduConnect, daSAML };
// The client kinds a delegation is instantiated for.
enum TypeClientDelegation : uint8_t { dcLeger };

// One configured delegation.
struct IParametresDelegationAuthentification : virtual IInterface {
    QV_INTERFACE("{1C6B8E47-5A0F-4D92-B3E8-7F2A9C0D4E16}");
    virtual bool GetActif() = 0;
    virtual TypeDelegationAuthentification GetGenre() = 0;
    virtual std::string GetNom() = 0;
    // CAS: its direct login; WS-Federation: its direct login together with "always direct"; false
    // for the others.
    virtual bool GetLoginDirect() = 0;
};

// The delegation manager.
struct IGestionDelegationDAuthentification : virtual IInterface {
    QV_INTERFACE("{7D0B6E3A-51C4-4B8F-9A62-3E8D1F4C7A90}");
    virtual std::vector<TRef<IParametresDelegationAuthentification>> GetParametres() = 0;
    // Whether active configured parameters of that kind exist.
    virtual bool AvecParametresActifs(TypeDelegationAuthentification AGenre) = 0;
    // Validates the parameters (raises when they are not valid) and replaces an active delegation
    // of the same identity.
    virtual void InstancierDelegation(IParametresDelegationAuthentification& AParametres, TypeClientDelegation AClient) = 0;
    virtual void SupprimerDelegations(TypeClientDelegation AClient) = 0;
};

enum TypeModeAuthentificationPontrel : uint8_t { MAPN_Vantrel, MAPN_Cas, MAPN_WsFed, MAPN_Saml };
using TypeModesAuthentificationPontrel = TEnsemble<TypeModeAuthentificationPontrel, MAPN_Vantrel, MAPN_Saml>;

struct TypePersonnalisationURLEspace {
    std::string EnumEspaceToStr;
    std::string PersonnalisationURL;
    bool operator==(const TypePersonnalisationURLEspace&) const = default;
};
using TypePersonnalisationsURLEspace = std::vector<TypePersonnalisationURLEspace>;

// The data server's service that hears of the publication.
struct IServiceInfosPontrel : virtual IInterface {
    QV_INTERFACE("{8E3A5D29-C614-4F70-A1B9-2D7E0F6C3B85}");
    virtual void NotifierPublicationPontrel(const std::string& AUrlPublique, TypeModesAuthentificationPontrel AModes,
                                            const TypePersonnalisationsURLEspace& APersonnalisations) = 0;
    virtual void NotifierDePublication() = 0;
};

// The journals the verification writes to; each may be null.
struct TJournauxDelegations {
    ICustomJournal* Application = nullptr;
    IAdminJournalEvenement* Admin = nullptr;
};

// Validates every active delegation for the light client. With ALeverSurErreur, the first failure
// goes on to the caller; otherwise it is journalled and that delegation skipped. The modes of the
// delegations that validate, or {MAPN_Vantrel} alone when none did; a direct-login delegation adds
// MAPN_Vantrel even when it does not validate.
TypeModesAuthentificationPontrel VerifierDelegations(IGestionDelegationDAuthentification& AGestion,
                                                     bool ALeverSurErreur, const TJournauxDelegations& AJournaux);

// Finds the data server's peer and its publication service.
struct TServeurDonneesPublication {
    // The published peer holding a role (null when none).
    std::function<TInterlocuteur*(uint32_t ARole)> InterlocuteurPublie;
    // The peer's publication service (null when it offers none).
    std::function<TRef<IServiceInfosPontrel>(TInterlocuteur& AInterlocuteur)> ServiceInfos;

    // The published peer of role 2, else the connected peer of role 2 behind the published one of
    // role 1; null when none.
    TInterlocuteur* ServeurDonnees() const;
    // Failures are ignored: the publication does not depend on the notice.
    void NotifierPublication(const std::string& AUrlPublique, TypeModesAuthentificationPontrel AModes,
                             const TypePersonnalisationsURLEspace& APersonnalisations) const;
    // Only when the data server's peer exists and the peer of role 1 is absent or connected.
    void NotifierArret() const;
};

} // namespace qv

namespace qv {

struct IGestionPublicationServeurHttpEspaces;

// Told after each change of the delegation settings.
struct IAbonneModificationParametresDelegation : virtual IInterface {
    QV_INTERFACE("{5D2F8B63-0E71-4A9C-B846-C3E91A7D20F5}");
    virtual void SurModification() = 0;
};

// Republishes the spaces 5 minutes after the last change of the delegation settings, so that the
// delegations are validated again and the data server hears of the new modes; changes arriving
// within the 5 minutes move the moment. The owner subscribes it to the changes and registers it
// as a scheduled task.
class TRepublicationSurModificationDelegations
    : public TImplemente<TObjetInterfacable, IAbonneModificationParametresDelegation, ITachePlanifieeMin> {
public:
    static constexpr int64_t CDelaiRepublicationMs = 5 * 60 * 1000;
    // AGestion is not counted and outlives this object.
    explicit TRepublicationSurModificationDelegations(IGestionPublicationServeurHttpEspaces& AGestion,
                                                      TLectureCompteurMillisecondes ACompteur = LireCompteurMillisecondes)
        : FGestion(&AGestion), FCompteur(ACompteur) {}

    // Nothing while the spaces are not published.
    void SurModification() override;
    void Executer() override;
    bool EstActive() const noexcept { return FActive; }

private:
    IGestionPublicationServeurHttpEspaces* FGestion;
    TLectureCompteurMillisecondes FCompteur;
    int64_t FEcheance = 0;
    bool FActive = false;
};

} // namespace qv
