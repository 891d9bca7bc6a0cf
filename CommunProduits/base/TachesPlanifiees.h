#pragma once
// Periodic work of the programs: task objects that decide for themselves, each time they are
// called, whether their moment has come. Two application services call them, one on every turn
// of the main loop and one when the main thread is idle. Main thread only.
//
//   class TMaTache : public TImplemente<TObjetInterfacable, ITachePlanifieeMin> {
//       void Executer() override { if (LireCompteurMillisecondes() >= FEcheance) { ... } }
//   };
//   TSingletonTachesPlanifiees::Ajouter(tache.Get(), dsiIdle);     // when the work starts
//   TSingletonTachesPlanifiees::Enlever(tache.Get(), dsiIdle);     // when it stops
#include "CommunProduits/base/Finalisable.h"
#include "CommunProduits/base/ObjetInterfacable.h"
#include "CommunProduits/base/ServicesApplication.h"

#include <memory>
#include <vector>

namespace qv {

struct ITachePlanifieeMin : virtual IInterface {
    QV_INTERFACE("{A2E56D21-0192-4793-B357-58230ADDFFC4}");
    // Called on every pass of the service it is registered with; the task checks its schedule.
    virtual void Executer() = 0;
};

struct IServiceTachesPlanifiees : IServiceVantrel {
    QV_INTERFACE("{B3FFF876-E5D9-4C67-AA59-A0776049C605}");
    // Appends the task (a task added twice is called twice); a null task is ignored.
    virtual void AjouterTache(ITachePlanifieeMin* ATache) = 0;
    // Removes its first occurrence.
    virtual void EnleverTache(ITachePlanifieeMin* ATache) = 0;
};

class TServiceTachesPlanifiees : public TImplemente<TServiceVantrelNonReentrant, IServiceTachesPlanifiees> {
public:
    using TImplemente::TImplemente;

    // One implementation for both paths to IServiceVantrel.
    bool GetActif() override { return TServiceVantrelNonReentrant::GetActif(); }
    void SetActif(bool AActif) override { TServiceVantrelNonReentrant::SetActif(AActif); }
    bool Entrer() override { return TServiceVantrelNonReentrant::Entrer(); }
    void Sortir() override { TServiceVantrelNonReentrant::Sortir(); }

    // Calls every task over a snapshot of the list, ignoring whatever a task raises; always True:
    // the tasks never keep the main thread awake.
    bool Traiter() override;
    void AjouterTache(ITachePlanifieeMin* ATache) override;
    void EnleverTache(ITachePlanifieeMin* ATache) override;

    size_t NombreTaches() const noexcept { return FTaches.size(); }

protected:
    ~TServiceTachesPlanifiees() override = default;

private:
    std::vector<TRef<ITachePlanifieeMin>> FTaches;
};

// One service per kind, registered in the application services from creation to destruction.
class TServicesTachesPlanifiees {
public:
    // Registers a main-loop service, then an idle one, both active, ordinary priority. Raises
    // the application services' stop error when a kind is already stopped (nothing stays
    // registered then).
    TServicesTachesPlanifiees();
    ~TServicesTachesPlanifiees();
    TServicesTachesPlanifiees(const TServicesTachesPlanifiees&) = delete;
    TServicesTachesPlanifiees& operator=(const TServicesTachesPlanifiees&) = delete;

    void Ajouter(ITachePlanifieeMin* ATache, TypeDeclenchementServiceVantrel ADeclenchement);
    void Enlever(ITachePlanifieeMin* ATache, TypeDeclenchementServiceVantrel ADeclenchement);
    IServiceTachesPlanifiees* Service(TypeDeclenchementServiceVantrel ADeclenchement) const;

private:
    TRef<IServiceTachesPlanifiees> FServices[2];
};

// The registry of the process: made by the first Ajouter, freed at early finalisation.
class TSingletonTachesPlanifiees : public TClasseFinalisable {
public:
    static void Ajouter(ITachePlanifieeMin* ATache, TypeDeclenchementServiceVantrel ADeclenchement);
    // Nothing (and nothing created) when the registry does not exist.
    static void Enlever(ITachePlanifieeMin* ATache, TypeDeclenchementServiceVantrel ADeclenchement);
    static void Finaliser();
    // The registry, or null.
    static TServicesTachesPlanifiees* Instance() noexcept;
};

} // namespace qv
