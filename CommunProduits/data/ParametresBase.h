#pragma once
// The class of a base's parameter blocks, as far as the base registers them: the base hands each
// block its publisher, extension dictionary and cipher when it registers it. The blocks' values,
// rollback and stored form live in the derived classes.
#include "CommunProduits/base/ObjetInterfacable.h"
#include "CommunProduits/data/ChiffrementBase.h"

namespace qv {

class TDictionnaireExtensions;
class TPublisherBaseXi;

class TParametresBase : public TObjetInterfacable {
public:
    TParametresBase() = default;

    const char* NomClasse() const noexcept override { return "TParametresBase"; }

    // Set by the base when it registers the block (not owned).
    void SetPublisher(TPublisherBaseXi* APublisher) noexcept { FPublisher = APublisher; }
    TPublisherBaseXi* GetPublisher() const noexcept { return FPublisher; }
    virtual void SetExtensions(TDictionnaireExtensions* AExtensions) { FExtensions = AExtensions; }
    TDictionnaireExtensions* GetExtensions() const noexcept { return FExtensions; }
    void SetChiffreurBase(TRef<IChiffreurBase> AChiffreur) { FChiffreurBase = std::move(AChiffreur); }
    const TRef<IChiffreurBase>& GetChiffreurBase() const noexcept { return FChiffreurBase; }

protected:
    ~TParametresBase() override = default;

private:
    TDictionnaireExtensions* FExtensions = nullptr;
    TRef<IChiffreurBase> FChiffreurBase;
    TPublisherBaseXi* FPublisher = nullptr;
};

} // namespace qv
