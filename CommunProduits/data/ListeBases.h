#pragma once
// The list of bases of an application: the stored bases it holds, by rank, each with the in-memory
// base it fills; the events through which the rest of the server follows bases that arrive and
// go; and the work session, a flag over one base that tells its subscribers when work on it begins
// and ends.
//
//   TRef<TListeZezBases> liste = Creer<TListeZezBases>(gestionDiffere);
//   liste->SetInstanciateur(instanciateur);
//   TAbonneurEvenementListeZezBase suivi(liste.Get(), -1, {&SurEvenementBase, this}, {});
//   TZezBase* base = liste->CreerBase(0, nullptr);   // ELB_AjoutCreation; suivi follows its events
//   liste->SupprimerBase(0);                          // ELB_Suppression, then both bases go
//
// Main thread only; nothing is locked.
#include "CommunProduits/base/ObjetInterfacable.h"
#include "CommunProduits/base/Publication.h"
#include "CommunProduits/base/TraitementDiffere.h"
#include "CommunProduits/data/BaseXi.h"
#include "CommunProduits/data/Interlocuteur.h"
#include "CommunProduits/data/ZezBase.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

enum TypeEvenementListeBase : uint8_t {
    ELB_AjoutCreation = 0,
    // Treated as an addition by the subscribers; the list itself never raises it.
    ELB_AjoutManuel = 1,
    ELB_Suppression = 2,
};

// The kind of base a client asks for in a transfer (an Int32 ordinal in the transfer parameters).
enum TypeGenreBaseDemandee : uint8_t {
    GBD_Nul = 0,
    GBD_BasePubliee = 1,
    GBD_BaseAnneePrecedente = 2,
    GBD_BaseArchive = 3,
    GBD_BaseSauvegarde = 4,
    GBD_BaseLocaleClient = 5,
    GBD_BaseSnapshot = 6,
};

// Creates the bases of a rank, and knows which stored base is published.
struct IInstanciateurBase : virtual IInterface {
    QV_INTERFACE("{306B57BD-4EEB-472F-A0ED-86CC50A73444}");
    // Fills both bases of the rank; the stored base is attached to the in-memory base.
    virtual void CreerBases(int32_t ARang, std::unique_ptr<TBaseXi>& ABaseXi, TRef<TZezBase>& AZezBase) = 0;
    virtual TZezBase* GetBasePubliee() = 0;
    // Exception SImpossiblePublierDeuxBases when another base is published already.
    virtual void SetBasePubliee(TZezBase* ABase) = 0;

protected:
    ~IInstanciateurBase() override = default;
};

// A slot of the list: free (both null), or a stored base and the in-memory base it fills.
struct TypeEmplacementBase {
    TRef<TZezBase> ZezBase;
    std::unique_ptr<TBaseXi> BaseXi;
};

// The event key of a TypeEvenementListeBase value is one element, the value's name. The argument of
// a notification is the slot (TypeEmplacementBase*) whose stored base the event concerns.
class TPublisherListeBases : public TPublisher {
public:
    static std::vector<std::string> EvenementListeBases(TypeEvenementListeBase AEvt);
    void NotifierEvenementListeBases(TypeEvenementListeBase AEvt, void* AArg);
    // False when AMorceauEvt names no value.
    static bool QuelEvenementListeBases(std::string_view AMorceauEvt, TypeEvenementListeBase& AEvt);
};

struct IListeZezBases : virtual IInterface {
    QV_INTERFACE("{10483759-89F9-4461-B50E-E14FAD1AE106}");
    virtual void SetInstanciateur(IInstanciateurBase* AInstanciateur) = 0;
    virtual IGestionTraitementDiffere* GestionTraitementDiffere() = 0;
    // Null without default instantiator.
    virtual TZezBase* BasePubliee() = 0;
    virtual IInstanciateurBase* Instanciateur() = 0;
    virtual bool AjouterExtension(const TGuid& AIID, IAvecConteneur* AExtension) = 0;
    virtual TPublisherListeBases& Publisher() = 0;
    // AInstanciateur null: the default one. ERangeError for a negative rank, EListError when the rank
    // holds a base already or when there is no instantiator.
    virtual TZezBase* CreerBase(int32_t ARang, IInstanciateurBase* AInstanciateur) = 0;
    virtual TZezBase* ZezBase(int32_t ARang) = 0;
    virtual TBaseXi* BaseXi(int32_t ARang) = 0;
    virtual bool SupprimerBase(int32_t ARang) = 0;
    virtual int32_t RangDeBase(TZezBase* ABase) = 0;
    virtual bool BaseExiste(int32_t ARang) = 0;
    virtual bool BaseChargee(int32_t ARang) = 0;
    virtual bool BaseModifiee(int32_t ARang) = 0;
    virtual std::string NomFichierBase(int32_t ARang) = 0;
    virtual std::string NomAffichageBase(int32_t ARang) = 0;
    virtual std::string RepertoireBase(int32_t ARang) = 0;
    virtual int32_t PremierRangLibre(int32_t ARangAEviter) = 0;
    virtual void LibererBases() = 0;

protected:
    ~IListeZezBases() override = default;
};

inline constexpr const char* SRangDeBaseNegatif = "Rang de base négatif : %d";
inline constexpr const char* SRangDeBaseOccupe = "Le rang %d contient déjà une base";
inline constexpr const char* SAucunInstanciateurBase = "Aucun instanciateur de base";

class TListeZezBases : public TImplemente<TObjetInterfacableExtensible, IListeZezBases> {
public:
    explicit TListeZezBases(TRef<IGestionTraitementDiffere> AGestionTraitementDiffere);

    void SetInstanciateur(IInstanciateurBase* AInstanciateur) override { FInstanciateur = AInstanciateur; }
    IGestionTraitementDiffere* GestionTraitementDiffere() override { return FGestionTraitementDiffere.Get(); }
    TZezBase* BasePubliee() override;
    IInstanciateurBase* Instanciateur() override { return FInstanciateur.Get(); }
    bool AjouterExtension(const TGuid& AIID, IAvecConteneur* AExtension) override {
        return TObjetInterfacableExtensible::AjouterExtension(AIID, AExtension);
    }
    TPublisherListeBases& Publisher() override { return *FPublisher; }
    TZezBase* CreerBase(int32_t ARang, IInstanciateurBase* AInstanciateur) override;
    TZezBase* ZezBase(int32_t ARang) override;
    TBaseXi* BaseXi(int32_t ARang) override;
    // A stored base that fails to go is raised after the in-memory base went too.
    bool SupprimerBase(int32_t ARang) override;
    int32_t RangDeBase(TZezBase* ABase) override;
    bool BaseExiste(int32_t ARang) override { return ZezBase(ARang) != nullptr; }
    bool BaseChargee(int32_t ARang) override;
    bool BaseModifiee(int32_t ARang) override;
    std::string NomFichierBase(int32_t ARang) override;
    std::string NomAffichageBase(int32_t ARang) override;
    std::string RepertoireBase(int32_t ARang) override;
    int32_t PremierRangLibre(int32_t ARangAEviter) override;
    // Every base goes, without event; the first failure is raised once all went.
    void LibererBases() override;

    int32_t NombreEmplacements() const noexcept { return static_cast<int32_t>(FEmplacements.size()); }

protected:
    ~TListeZezBases() override;

private:
    TypeEmplacementBase* Emplacement(int32_t ARang) const noexcept;
    // Loaded base of the rank, else null.
    TZezBase* BaseChargeeDe(int32_t ARang);
    static void Vider(TypeEmplacementBase& AEmplacement);

    // One allocation per slot: a slot handed to subscribers stays put when the list grows.
    std::vector<std::unique_ptr<TypeEmplacementBase>> FEmplacements;
    TRef<IInstanciateurBase> FInstanciateur;
    std::unique_ptr<TPublisherListeBases> FPublisher;
    TRef<IGestionTraitementDiffere> FGestionTraitementDiffere;
};

// Event type of a base's invoker manager: a work session opened or closed.
struct TSessionDeTravailChangeEvent {
    using Invocateur = TInvocateurMultiple<ISessionDeTravail*>;
};

// Follows the bases of a list (one rank, or every rank with -1): attaches the handlers to each base
// as it arrives.
class TAbonneurEvenementListeZezBase {
public:
    using TFctEvenementZezBase = TEvenementZezBase::Invocateur::TCallback;
    using TFctSessionTravail = TSessionDeTravailChangeEvent::Invocateur::TCallback;

    // AFctSessionTravail may be unassigned (no code). The list must outlive the subscriber; the
    // handlers' object must outlive it too.
    TAbonneurEvenementListeZezBase(IListeZezBases* AListeZezBases, int32_t ARangBase,
                                   TFctEvenementZezBase AFctEvenementZezBase,
                                   TFctSessionTravail AFctSessionTravail);
    // Also takes the handlers off the bases of the list that it attached them to, so that a base
    // outliving the subscriber calls nothing that may be gone.
    ~TAbonneurEvenementListeZezBase();
    TAbonneurEvenementListeZezBase(const TAbonneurEvenementListeZezBase&) = delete;
    TAbonneurEvenementListeZezBase& operator=(const TAbonneurEvenementListeZezBase&) = delete;

private:
    void SurEvenementListe(TPublisher& ASender, std::span<const std::string> AEvenement, void* AArg);

    IListeZezBases* FListeZezBases;
    int32_t FRangBase;
    TFctEvenementZezBase FFctEvenementZezBase;
    TFctSessionTravail FFctSessionTravail;
    // Compared by address with the list's bases only: a base freed without event is never touched.
    std::vector<TZezBase*> FBasesSuivies;
};

// The work session of a base.
class TZezSessionDeTravail : public TImplemente<TObjetInterfacable, ISessionDeTravail> {
public:
    // AGestionnaire: the base's invoker manager, not owned.
    TZezSessionDeTravail(TGestionnaireInvocateursMultiples* AGestionnaire, IInfosZezBase* AZezBase,
                         TBaseXi* ABaseXi);

    void Fermer() override;
    void Ouvrir(bool AForcer = false, bool AAvecControle = false, bool ASilencieux = false) override;
    bool EstOuverte() override { return FOuverte; }

protected:
    ~TZezSessionDeTravail() override = default;
    // Allowed only while the base's changes are not provisional.
    virtual bool PeutOuvrir(bool AForcer, bool AAvecControle, bool ASilencieux);
    TBaseXi* BaseXi() const noexcept { return FBaseXi; }
    IInfosZezBase* ZezBase() const noexcept { return FZezBase.Get(); }

private:
    void Annoncer();

    TGestionnaireInvocateursMultiples* FGestionnaire;
    TRef<IInfosZezBase> FZezBase;
    bool FOuverte = false;
    TBaseXi* FBaseXi;
};

} // namespace qv
