#include "CommunProduits/communication/ReponsesServicesInvocables.h"

#include "CommunProduits/base/ExceptionSerialisable.h"
#include "CommunProduits/base/Format.h"
#include "CommunProduits/base/Traces.h"

#include <cinttypes>
#include <cstdio>

namespace qv {

int32_t TGestionnaireReponsesServicesInvocables::AjouterAbonne(IAbonneReponseServiceInvocable* AAbonne) {
    if (FDernierNumero == INT32_MAX)
        FDernierNumero = 0;
    ++FDernierNumero;
    if (FAbonnes.count(FDernierNumero))
        throw EListError("Doublons non autorisés");
    FAbonnes.emplace(FDernierNumero, TRef<IAbonneReponseServiceInvocable>(AAbonne));
    FNumerosRecents.push_back(FDernierNumero);
    return FDernierNumero;
}

TRef<IAbonneReponseServiceInvocable> TGestionnaireReponsesServicesInvocables::Retirer(int32_t ANumero) {
    auto it = FAbonnes.find(ANumero);
    if (it == FAbonnes.end())
        return {};
    TRef<IAbonneReponseServiceInvocable> a = std::move(it->second);
    FAbonnes.erase(it);
    return a;
}

void TGestionnaireReponsesServicesInvocables::InterrompreNumerosRecents(const std::string& AMessage) {
    std::vector<int32_t> recents = std::move(FNumerosRecents);
    FNumerosRecents.clear();
    for (int32_t n : recents)
        Interrompre(n, true, AMessage);
}

void TGestionnaireReponsesServicesInvocables::TraiterReponse(int32_t ANumero, int32_t AIndiceMethode,
                                                             IContexteSerialisation* AContexte,
                                                             std::span<const uint8_t> AParametres,
                                                             uint32_t AAutorisations) {
    if (AIndiceMethode != -1) {
        auto it = FAbonnes.find(ANumero);
        if (it == FAbonnes.end())
            return;
        // Held while it runs: the call-back may end its own exchange.
        TRef<IAbonneReponseServiceInvocable> a = it->second;
        a->SurReponse(AIndiceMethode, AContexte, AParametres, AAutorisations);
        return;
    }
    TRef<IAbonneReponseServiceInvocable> a = Retirer(ANumero);
    if (!a)
        return;
    // The exchange ends whatever the subscriber does with the result.
    try {
        a->SurReponse(-1, AContexte, AParametres, AAutorisations);
    } catch (...) {
        a->SurFin(false, {});
        throw;
    }
    a->SurFin(false, {});
}

void TGestionnaireReponsesServicesInvocables::TraiterException(int32_t ANumero,
                                                               std::unique_ptr<Exception> AException) {
    TRef<IAbonneReponseServiceInvocable> a = Retirer(ANumero);
    if (!a)
        return; // the exception is freed with AException
    try {
        a->SurException(std::move(AException));
    } catch (...) {
        a->SurFin(false, {});
        throw;
    }
    a->SurFin(false, {});
}

void TGestionnaireReponsesServicesInvocables::Interrompre(int32_t ANumero, bool AInterrompu,
                                                          const std::string& AMessage) {
    if (ANumero == 0) {
        auto abonnes = std::move(FAbonnes);
        FAbonnes.clear();
        for (auto& [numero, a] : abonnes)
            a->SurFin(AInterrompu, AMessage);
        return;
    }
    if (TRef<IAbonneReponseServiceInvocable> a = Retirer(ANumero))
        a->SurFin(AInterrompu, AMessage);
}

// ---- Journal ----

TJournalInvocationsServices::TJournalInvocationsServices(const std::string& ADossier, int32_t ANbFichiersMax)
    : TImplemente(true), FTraceur(CreerObjet<TTraceurAsync>(ADossier, ANbFichiersMax)) {}

TJournalInvocationsServices::~TJournalInvocationsServices() {
    FTraceur->LibererQuandInutilise();
}

std::string TJournalInvocationsServices::LigneInvocation(const std::string& AInterface, const std::string& AMethode) {
    return "Service invoqué : " + AInterface + "." + AMethode;
}

std::string TJournalInvocationsServices::LigneException(const std::exception& AException, const TGuid& AGuidService,
                                                        int32_t AIndiceMethode, uint32_t AAutorisations) {
    std::string classe = "Exception", message = AException.what();
    if (auto* e = dynamic_cast<const Exception*>(&AException)) {
        classe = e->NomClasse();
        message = e->Message();
    }
    char drapeaux[16];
    std::snprintf(drapeaux, sizeof drapeaux, "%.8" PRIx32, AAutorisations);
    return "[" + classe + " - " + AGuidService.ToString() + ", " + std::to_string(AIndiceMethode) + " - " +
           drapeaux + "] " + message;
}

void TJournalInvocationsServices::TracerInvocation(const std::string& AInterface, const std::string& AMethode) {
    FTraceur->Tracer(LigneInvocation(AInterface, AMethode));
}

void TJournalInvocationsServices::TracerException(const std::exception& AException, const TGuid& AGuidService,
                                                  int32_t AIndiceMethode, uint32_t AAutorisations) {
    FTraceur->Tracer(LigneException(AException, AGuidService, AIndiceMethode, AAutorisations));
}

void TJournalInvocationsServices::TracerInformation(const std::string& AInformation) {
    FTraceur->Tracer("Information complémentaire : " + AInformation);
}

} // namespace qv
