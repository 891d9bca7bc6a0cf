#pragma once
// A shared cell holding a plain pointer to an object. The object creates its cell and clears it in
// its destructor, so that every holder of the cell sees through Get that the object is gone. The
// cell frees itself with its last interface reference.
#include "CommunProduits/base/ObjetInterfacable.h"

namespace qv {

template <class T> struct IReferenceIndirecte : virtual IInterface {
    QV_INTERFACE("{6C0F4E12-5B8A-4D7E-9A31-2E7C9B04D5A8}");
    // Null once the object is gone.
    virtual T* Get() = 0;
    virtual void Set(T* AObjet) = 0;
};

template <class T>
class TReferenceIndirecte : public TImplemente<TObjetInterfacable, IReferenceIndirecte<T>> {
public:
    explicit TReferenceIndirecte(T* AObjet) noexcept
        : TImplemente<TObjetInterfacable, IReferenceIndirecte<T>>(true), FObjet(AObjet) {}

    T* Get() override { return FObjet; }
    void Set(T* AObjet) override { FObjet = AObjet; }

protected:
    ~TReferenceIndirecte() override = default;

private:
    T* FObjet; // not counted
};

} // namespace qv
