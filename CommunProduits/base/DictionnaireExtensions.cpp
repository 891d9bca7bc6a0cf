#include "CommunProduits/base/DictionnaireExtensions.h"

#include "CommunProduits/base/Format.h"
#include "platform/systeme/Systeme.h"

#include <atomic>
#include <vector>

namespace qv {

TDictionnaireExtensions::~TDictionnaireExtensions() {
    Vider();
}

void TDictionnaireExtensions::Vider() {
    // The map is emptied before any reference goes, so that a service whose destructor consults
    // this dictionary finds it consistent.
    auto anciennes = std::move(FExtensions);
    FExtensions.clear();
    anciennes.clear();
}

void TDictionnaireExtensions::AjouterExtension(const TGuid& AGuid, IInterface* AExtension) {
    if (!AExtension)
        return;
    if (!FExtensions.try_emplace(AGuid, AExtension).second)
        throw EListError(SDoublonsNonAutorises);
}

void TDictionnaireExtensions::AjouterExtensions(std::initializer_list<TGuid> AGuids, IInterface* AExtension) {
    for (const TGuid& g : AGuids)
        AjouterExtension(g, AExtension);
}

void TDictionnaireExtensions::SupprimerExtension(const TGuid& AGuid) {
    auto it = FExtensions.find(AGuid);
    if (it == FExtensions.end())
        return;
    // Held so that the pointer compared below cannot be freed and reused during the removal.
    TRef<IInterface> extension = it->second;
    SupprimerExtensionParInstance(extension.Get());
}

void TDictionnaireExtensions::SupprimerExtensionParInstance(IInterface* AExtension) {
    if (!AExtension)
        return;
    std::vector<TGuid> cles;
    cles.reserve(FExtensions.size());
    for (const auto& [guid, extension] : FExtensions)
        if (extension.Get() == AExtension)
            cles.push_back(guid);
    for (const TGuid& g : cles) {
        auto it = FExtensions.find(g);
        if (it == FExtensions.end())
            continue;
        TRef<IInterface> extension = std::move(it->second);
        FExtensions.erase(it);
        // Released here, with the map already consistent.
    }
}

bool TDictionnaireExtensions::TryGetNonType(const TGuid& AGuid, void** AExtension) const {
    *AExtension = nullptr;
    auto it = FExtensions.find(AGuid);
    if (it == FExtensions.end())
        return false;
    if (it->second->QueryInterface(AGuid, AExtension) == S_OK && *AExtension)
        return true;
    *AExtension = nullptr;
    return false;
}

void* TDictionnaireExtensions::GetNonType(const TGuid& AGuid, bool AAutoriserNil) const {
    void* p = nullptr;
    if (TryGetNonType(AGuid, &p) || AAutoriserNil)
        return p;
    throw EExtensionNonSupportee_GraveNePasIgnorer(Formater("Extension non recensée %s", {AGuid.ToString()}));
}

namespace {

TDictionnaireExtensions* GDictionnaire = nullptr;
// The thread bound to the process-wide dictionary; 0 while unbound. Never reset.
std::atomic<uint64_t> GThreadLie{0};

} // namespace

TDictionnaireExtensions& TSingletonDictionnaireExtensions::GetDictionnaireExtensions() {
    const uint64_t moi = plateforme::IdentifiantThread();
    uint64_t lie = 0;
    if (!GThreadLie.compare_exchange_strong(lie, moi) && lie != moi)
        throw Exception("On ne doit pas accéder aux extensions plusieurs threads.");
    if (!GDictionnaire) {
        GDictionnaire = new TDictionnaireExtensions;
        EnregistrerClasseFinalisable(&TSingletonDictionnaireExtensions::Finaliser, cfFinalisationPrecoce);
    }
    return *GDictionnaire;
}

bool TSingletonDictionnaireExtensions::Connait(const TGuid& AGuid) {
    return GetDictionnaireExtensions().Connait(AGuid);
}

void TSingletonDictionnaireExtensions::AjouterExtension(const TGuid& AGuid, IInterface* AExtension) {
    GetDictionnaireExtensions().AjouterExtension(AGuid, AExtension);
}

void TSingletonDictionnaireExtensions::AjouterExtensions(std::initializer_list<TGuid> AGuids,
                                                         IInterface* AExtension) {
    GetDictionnaireExtensions().AjouterExtensions(AGuids, AExtension);
}

void TSingletonDictionnaireExtensions::SupprimerExtension(const TGuid& AGuid) {
    GetDictionnaireExtensions().SupprimerExtension(AGuid);
}

void TSingletonDictionnaireExtensions::Finaliser() {
    // Cleared first: a service released here that asks for the dictionary gets a new one, which is
    // finalised in the same pass.
    delete std::exchange(GDictionnaire, nullptr);
}

} // namespace qv
