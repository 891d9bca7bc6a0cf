#pragma once
// A task run at a start date and then periodically, either by the application's shared
// scheduled-task service (on a pass of the main loop or when it is idle) or by a timer of its own
// on the main loop. Main thread only.
#include "CommunProduits/base/DateHeure.h"
#include "CommunProduits/base/ApplicationBoucle.h"
#include "CommunProduits/base/Exceptions.h"
#include "CommunProduits/base/TachesPlanifiees.h"

#include <cstdint>
#include <memory>

namespace qv {

struct ITachePlanifiee : virtual IInterface {
    QV_INTERFACE("{6E0C51D4-2B8F-4A4E-9C37-5D1A8E0B7F62}");
    virtual TDateTime GetDateDebut() = 0;
    virtual void SetDateDebut(TDateTime ADate) = 0;
    virtual bool GetActif() = 0;
    virtual void SetActif(bool AActif) = 0;
    virtual bool GetExecutionImmediate() = 0;
    virtual void SetExecutionImmediate(bool AValeur) = 0;
    virtual bool GetExecutionUnique() = 0;
    virtual void SetExecutionUnique(bool AValeur) = 0;
    virtual TDateTime GetPeriode() = 0;
    virtual void SetPeriode(TDateTime APeriode) = 0;
    virtual void Executer() = 0;
};

// The present local date-time, or the one a test gives.
using TLectureDateHeure = TDateTime (*)();
TDateTime DateHeureLocaleActuelle() noexcept;

class TTachePlanifiee : public TImplemente<TObjetInterfacable, ITachePlanifiee> {
public:
    // With the shared service the task registers itself for ADeclenchement; otherwise it makes
    // its own timer on the application loop (none when the process has no loop: the task then
    // runs only when ExecuterSiEchu is called).
    TTachePlanifiee(bool AAvecServiceCommun, TypeDeclenchementServiceVantrel ADeclenchement,
                    TLectureDateHeure AMaintenant = DateHeureLocaleActuelle);

    TDateTime GetDateDebut() override { return FDateDebut; }
    // Also the next run.
    void SetDateDebut(TDateTime ADate) override;
    bool GetActif() override { return FActif; }
    void SetActif(bool AActif) override;
    bool GetExecutionImmediate() override { return FExecutionImmediate; }
    // True: armed, one-shot, starting now.
    void SetExecutionImmediate(bool AValeur) override;
    bool GetExecutionUnique() override { return FExecutionUnique; }
    // True: no repetition, armed.
    void SetExecutionUnique(bool AValeur) override;
    TDateTime GetPeriode() override { return FPeriode; }
    void SetPeriode(TDateTime APeriode) override { FPeriode = APeriode; }

    // Runs the task when it is armed and due (more than 0.000001 day past its next run). The
    // task's errors derived from Exception go to SurErreur; others propagate. Afterwards a task
    // without period disarms itself, a periodic one moves to the first multiple of its period
    // after now: missed runs are skipped, not caught up. True when it ran.
    bool ExecuterSiEchu();
    virtual void SurErreur(const Exception&) {}

    TDateTime DateProchaine() const noexcept { return FDateProchaine; }
    // The interval of the own timer in milliseconds (0 when disabled or absent).
    uint32_t IntervalleMinuterie() const;
    // The own timer's interval for a delay in milliseconds: the delay plus 5 % of it, the margin
    // capped at one minute.
    static uint32_t IntervalleAvecMarge(int64_t ADelaiMs) noexcept;

protected:
    ~TTachePlanifiee() override;
    // Arms the own timer for the next run.
    void Replanifier();

private:
    class TDelegue;
    TLectureDateHeure FMaintenant;
    TypeDeclenchementServiceVantrel FDeclenchement;
    bool FAvecServiceCommun;
    TRef<ITachePlanifieeMin> FDelegue;
    std::unique_ptr<IMinuterieApplication> FMinuterie;
    TDateTime FDateDebut = 0;
    TDateTime FDateProchaine = 0;
    TDateTime FPeriode = 0;
    bool FActif = false;
    bool FExecutionImmediate = false;
    bool FExecutionUnique = false;
};

} // namespace qv
