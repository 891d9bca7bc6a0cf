#pragma once
// Follows one file that another program may change (a settings document): a worker thread waits
// on the folder's change notifications and flags a change of the file's write time; an idle
// service of the main thread picks the flag up and calls the owner's treatment there.
//
// Only complete writes count (the file closed after writing, or renamed into place), so the
// owner never re-reads a half-written file.
//
//   TRef<TSurveillantModificationFichier> s = Creer<TSurveillantModificationFichier>(nom, traitement);
//   TServicesApplication::Ajouter(s.Get(), dsiIdle, psiIndifferent, true);
#include "CommunProduits/base/ServicesApplication.h"
#include "CommunProduits/base/Threads.h"

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <string>

namespace qv {

struct ITraitementSurModificationFichier : virtual IInterface {
    QV_INTERFACE("{F9C0B44C-F326-4FCD-92A9-3C487FFD629D}");
    virtual void SurModificationFichier(const std::string& ANomFichier) = 0;
    // The watcher thread ended on AException; a new one starts about a minute later.
    virtual void SurErreurSurveillance(const std::string& ANomFichier, std::exception_ptr AException) = 0;
};

struct IServiceVantrelSurveillantModificationFichier : virtual IServiceVantrel {
    QV_INTERFACE("{FD275EEC-342D-4AD1-BDD2-385D62B09594}");
    // Lets the treatment go: the service does nothing from then on.
    virtual void DetacherTraitement() = 0;
};

// The notification filter of the write time.
inline constexpr uint32_t cNotificationDerniereEcriture = 16;

struct TEtatFichierSurveille {
    int64_t DateEcriture = 0; // nanoseconds
    uint64_t Inode = 0;
    int64_t Taille = -1;
    bool operator==(const TEtatFichierSurveille&) const = default;
};

class TThreadNotificationsFichier final : public TQVThread {
public:
    // Raises the internal system error when the end event cannot be made.
    TThreadNotificationsFichier(std::string ANomFichier, uint32_t AFlagNotifications, TRef<IReveilThread> AReveil);
    // Asks the end, then waits for it without limit.
    void Arreter();
    // Read and cleared by the main thread.
    bool PrendreModification() { return FFichierModifie.exchange(false, std::memory_order_acq_rel); }

protected:
    ~TThreadNotificationsFichier() override;
    void Execute() override;
    void TerminatedSet() override;

private:
    std::string FNomFichier;
    uint32_t FFlagNotifications;
    int FEventFinThreadPrincipal = -1;
    TEtatFichierSurveille FLastWriteTime; // empty before the first change seen
    std::atomic<bool> FFichierModifie{false};
};

class TSurveillantModificationFichier final
    : public TImplemente<TObjetInterfacable, IServiceVantrelSurveillantModificationFichier> {
public:
    // Milliseconds of a monotonic clock (tests give their own).
    using THorloge = std::function<int64_t()>;
    static constexpr int64_t cDelaiRedemarrageMs = 60000;

    // Starts the worker thread at once. AReveil: the thread woken on a change (null: the main
    // thread's wake-up hook).
    TSurveillantModificationFichier(std::string ANomFichier, TRef<ITraitementSurModificationFichier> ATraitement,
                                    uint32_t AFlagNotifications = cNotificationDerniereEcriture,
                                    TRef<IReveilThread> AReveil = {}, THorloge AHorloge = {});

    bool GetActif() override { return FActif; }
    void SetActif(bool AActif) override { FActif = AActif; }
    // Kept out of its own nested passes.
    bool Entrer() override { return FNiveauEntree == 0 && ++FNiveauEntree == 1; }
    void Sortir() override { --FNiveauEntree; }
    bool Traiter() override;
    void DetacherTraitement() override { FTraitement = nullptr; }
    bool ObtenirInterface(const TGuid& AIID, void** AObj) override;

    // Whether a worker thread is in place (for the owner's diagnostics and the tests).
    bool ThreadEnPlace() const { return FThread != nullptr; }

protected:
    ~TSurveillantModificationFichier() override;

private:
    void DemarrerThread();

    bool FActif = false;
    int32_t FNiveauEntree = 0;
    TPtrQVThread<TThreadNotificationsFichier> FThread;
    TRef<ITraitementSurModificationFichier> FTraitement;
    std::string FNomFichier;
    int64_t FHeureRedemarrage = 0;
    uint32_t FFlagNotifications;
    TRef<IReveilThread> FReveil;
    THorloge FHorloge;
};

} // namespace qv
