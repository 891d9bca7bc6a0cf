#pragma once
// Registry of services by interface GUID. The application, each base, each session and each HTTP
// exchange own one; the process-wide one is bound to the first thread that uses it.
#include "CommunProduits/base/Exceptions.h"
#include "CommunProduits/base/Finalisable.h"
#include "CommunProduits/base/ObjetInterfacable.h"

#include <initializer_list>
#include <unordered_map>

namespace qv {

// A required service is missing: a programming or configuration error.
QV_DECLARER_EXCEPTION(EExtensionNonSupportee_GraveNePasIgnorer, Exception);

class TDictionnaireExtensions {
public:
    TDictionnaireExtensions() = default;
    // Releases every registered reference.
    virtual ~TDictionnaireExtensions();
    TDictionnaireExtensions(const TDictionnaireExtensions&) = delete;
    TDictionnaireExtensions& operator=(const TDictionnaireExtensions&) = delete;

    bool EstVide() const { return FExtensions.empty(); }
    void Vider();
    // Nothing when AExtension is empty; EListError "Doublons non autorisés" when AGuid is taken.
    virtual void AjouterExtension(const TGuid& AGuid, IInterface* AExtension);
    virtual void AjouterExtensions(std::initializer_list<TGuid> AGuids, IInterface* AExtension);
    // Removes the object registered under AGuid under every GUID it holds.
    virtual void SupprimerExtension(const TGuid& AGuid);
    // Removes every entry that holds exactly this interface pointer.
    virtual void SupprimerExtensionParInstance(IInterface* AExtension);
    bool Connait(const TGuid& AGuid) const { return FExtensions.count(AGuid) != 0; }

    // Queries the registered object for AGuid; a counted reference in *AExtension. False, with
    // *AExtension empty, when nothing is registered or the object does not implement AGuid.
    bool TryGetNonType(const TGuid& AGuid, void** AExtension) const;
    // Empty when missing and AAutoriserNil, else EExtensionNonSupportee_GraveNePasIgnorer.
    void* GetNonType(const TGuid& AGuid, bool AAutoriserNil) const;

    template <class I> bool TryGet(TRef<I>& AExtension) const {
        void* p = nullptr;
        bool ok = TryGetNonType(GuidDeTypeInterface<I>(), &p);
        AExtension = TRef<I>::Attacher(static_cast<I*>(p));
        return ok;
    }
    template <class I> TRef<I> Get(bool AAutoriserNil = false) const {
        return TRef<I>::Attacher(static_cast<I*>(GetNonType(GuidDeTypeInterface<I>(), AAutoriserNil)));
    }
    template <class I> void Ajouter(const TRef<I>& AExtension) {
        AjouterExtension(GuidDeTypeInterface<I>(), AExtension.Get());
    }

protected:
    std::unordered_map<TGuid, TRef<IInterface>, TGuidHash> FExtensions;
};

// The process-wide dictionary, bound to the thread that first asks for it.
class TSingletonDictionnaireExtensions : public TClasseFinalisable {
public:
    // "On ne doit pas accéder aux extensions plusieurs threads." from another thread.
    static TDictionnaireExtensions& GetDictionnaireExtensions();
    static bool Connait(const TGuid& AGuid);
    static void AjouterExtension(const TGuid& AGuid, IInterface* AExtension);
    static void AjouterExtensions(std::initializer_list<TGuid> AGuids, IInterface* AExtension);
    static void SupprimerExtension(const TGuid& AGuid);
    template <class I> static TRef<I> Get(bool AAutoriserNil = false) {
        return GetDictionnaireExtensions().Get<I>(AAutoriserNil);
    }
    static void Finaliser();
};

} // namespace qv
