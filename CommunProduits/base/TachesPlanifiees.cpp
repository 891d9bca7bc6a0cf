#include "CommunProduits/base/TachesPlanifiees.h"

#include <algorithm>

namespace qv {

namespace {

void VerifierDeclenchement(TypeDeclenchementServiceVantrel ADeclenchement) {
    if (ADeclenchement > dsiIdle)
        throw ERangeError(SErreurVerificationEtendue);
}

// The application services know a service by its IServiceVantrel pointer: always the same path.
IServiceVantrel* CommeService(IServiceTachesPlanifiees* AService) {
    return static_cast<IServiceVantrel*>(AService);
}

std::unique_ptr<TServicesTachesPlanifiees>& Registre() {
    static std::unique_ptr<TServicesTachesPlanifiees> r;
    return r;
}

} // namespace

// ---------------------------------------------------------------------------------------------

bool TServiceTachesPlanifiees::Traiter() {
    if (FTaches.empty())
        return true;
    // Tasks may add or remove tasks, themselves included: that counts from the next pass.
    const std::vector<TRef<ITachePlanifieeMin>> instantane = FTaches;
    for (const TRef<ITachePlanifieeMin>& tache : instantane) {
        try {
            tache->Executer();
        } catch (...) {
            // Called again on the next pass.
        }
    }
    return true;
}

void TServiceTachesPlanifiees::AjouterTache(ITachePlanifieeMin* ATache) {
    if (ATache)
        FTaches.emplace_back(ATache);
}

void TServiceTachesPlanifiees::EnleverTache(ITachePlanifieeMin* ATache) {
    auto it = std::find_if(FTaches.begin(), FTaches.end(),
                           [&](const TRef<ITachePlanifieeMin>& t) { return t.Get() == ATache; });
    if (it != FTaches.end())
        FTaches.erase(it);
}

// ---------------------------------------------------------------------------------------------

TServicesTachesPlanifiees::TServicesTachesPlanifiees() {
    for (TypeDeclenchementServiceVantrel d : {dsiBouclePrincApp, dsiIdle})
        FServices[d] = Creer<TServiceTachesPlanifiees>();
    try {
        for (TypeDeclenchementServiceVantrel d : {dsiBouclePrincApp, dsiIdle})
            TServicesApplication::Ajouter(CommeService(FServices[d].Get()), d, psiIndifferent, true);
    } catch (...) {
        for (const auto& s : FServices)
            TServicesApplication::Enlever(CommeService(s.Get()));
        throw;
    }
}

TServicesTachesPlanifiees::~TServicesTachesPlanifiees() {
    for (const auto& s : FServices) {
        try {
            TServicesApplication::Enlever(CommeService(s.Get()));
        } catch (...) {
        }
    }
}

void TServicesTachesPlanifiees::Ajouter(ITachePlanifieeMin* ATache,
                                        TypeDeclenchementServiceVantrel ADeclenchement) {
    VerifierDeclenchement(ADeclenchement);
    FServices[ADeclenchement]->AjouterTache(ATache);
}

void TServicesTachesPlanifiees::Enlever(ITachePlanifieeMin* ATache,
                                        TypeDeclenchementServiceVantrel ADeclenchement) {
    VerifierDeclenchement(ADeclenchement);
    FServices[ADeclenchement]->EnleverTache(ATache);
}

IServiceTachesPlanifiees*
TServicesTachesPlanifiees::Service(TypeDeclenchementServiceVantrel ADeclenchement) const {
    VerifierDeclenchement(ADeclenchement);
    return FServices[ADeclenchement].Get();
}

// ---------------------------------------------------------------------------------------------

void TSingletonTachesPlanifiees::Ajouter(ITachePlanifieeMin* ATache,
                                         TypeDeclenchementServiceVantrel ADeclenchement) {
    VerifierDeclenchement(ADeclenchement);
    if (!Registre()) {
        Registre() = std::make_unique<TServicesTachesPlanifiees>();
        EnregistrerClasseFinalisable(&TSingletonTachesPlanifiees::Finaliser, cfFinalisationPrecoce);
    }
    Registre()->Ajouter(ATache, ADeclenchement);
}

void TSingletonTachesPlanifiees::Enlever(ITachePlanifieeMin* ATache,
                                         TypeDeclenchementServiceVantrel ADeclenchement) {
    if (Registre())
        Registre()->Enlever(ATache, ADeclenchement);
}

void TSingletonTachesPlanifiees::Finaliser() {
    // Taken out first: freeing the tasks may call back here.
    std::unique_ptr<TServicesTachesPlanifiees> registre = std::move(Registre());
    registre.reset();
}

TServicesTachesPlanifiees* TSingletonTachesPlanifiees::Instance() noexcept {
    return Registre().get();
}

} // namespace qv
