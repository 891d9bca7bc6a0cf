#pragma once
// Objects that can check themselves (the table verifiers of the data bases derive from
// TCustomVerifiable): an active flag whose changes are announced, and a verification that gives a
// result.
#include "CommunProduits/base/ObjetInterfacable.h"
#include "CommunProduits/base/Resultat.h"

#include <cstdint>
#include <functional>

namespace qv {

struct IVerifiable : virtual IInterface {
    QV_INTERFACE("{8DA79C1D-901D-4D7B-A53C-B7C615F57A0A}");
    // The reaction to a verification that found errors.
    virtual void Invalider() = 0;
    virtual bool GetValide() = 0;
    virtual void SetValide(bool AValide) = 0;
    // Null when there is nothing to report.
    virtual TRef<IResultat> Verifier(uint32_t AOptions) = 0;
};

class TCustomVerifiable : public TImplemente<TObjetInterfacable, IVerifiable> {
public:
    using TEvenementChangementValidite = std::function<void(IVerifiable* AVerifiable)>;

    // Active at creation.
    explicit TCustomVerifiable(bool ALiberationAutomatique = true);
    const char* NomClasse() const noexcept override { return "TCustomVerifiable"; }

    // Here: makes the object inactive.
    void Invalider() override;
    bool GetValide() override { return FValide; }
    // Calls the change handler only when the flag really changes.
    void SetValide(bool AValide) override;
    // Here: nothing to report.
    TRef<IResultat> Verifier(uint32_t AOptions) override;

    TEvenementChangementValidite FOnChangementValidite;

protected:
    ~TCustomVerifiable() override = default;

private:
    bool FValide = true;
};

} // namespace qv
