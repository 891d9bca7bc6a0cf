#include "CommunProduits/base/JournalException.h"

#include "CommunProduits/base/AdressesModules.h"
#include "CommunProduits/base/DictionnaireExtensions.h"
#include "CommunProduits/base/Exceptions.h"
#include "CommunProduits/base/Resultat.h"
#include "platform/journal_systeme/AdressesCode.h"

#include <cstdio>
#include <cstdlib>
#include <cxxabi.h>
#include <memory>
#include <typeinfo>

namespace qv {

TJournalException::TJournalException(const std::string& ADossier, THorlogeJournal AHorloge) {
    std::string dossier = ADossier;
    if (!dossier.empty() && dossier.back() != '/')
        dossier += '/';
    auto journal = Creer<TJournalHttpPeriodiqueSimple>(
        "JournalExceptions", dossier + "JournalExceptions/.log", CGestionMemoireAutomatique, false,
        CModeDateLocale, false, 5u, true, std::string());
    if (AHorloge)
        journal->SetHorloge(std::move(AHorloge));
    journal->Activer(1);
    FJournal = journal;
}

void TJournalException::JournaliserException(const std::exception& E, std::string_view AContexte) {
    try {
        if (dynamic_cast<const EAbort*>(&E))
            return;
        FJournal->Tracer(Formater("[%s][%s][%s] %s", {AContexte, NomClasseException(E), LieuLeveeException(E),
                                                      MessageJournalException(E)}));
    } catch (...) {
    }
}

void TJournalException::JournaliserMessage(std::string_view AContexte, std::string_view AMessage) {
    try {
        FJournal->Tracer(Formater("[%s] %s", {AContexte, AMessage}));
    } catch (...) {
    }
}

std::string NomClasseException(const std::exception& E) {
    if (auto* q = dynamic_cast<const Exception*>(&E))
        return q->NomClasse();
    const char* brut = typeid(E).name();
    int statut = 0;
    std::unique_ptr<char, void (*)(void*)> nom(abi::__cxa_demangle(brut, nullptr, nullptr, &statut),
                                               std::free);
    return statut == 0 && nom ? nom.get() : brut;
}

std::string TexteAdresseCode(uintptr_t AAdresse) {
    return AdresseDansModule(AAdresse, true);
}

std::string LieuLeveeException(const std::exception& E) {
    return TexteAdresseCode(plateforme::AdresseLevee(dynamic_cast<const void*>(&E)));
}

std::string MessageJournalException(const std::exception& E) {
    // Exceptions that are interfaced objects may carry a result.
    if (auto* i = dynamic_cast<IInterface*>(const_cast<std::exception*>(&E)))
        if (TRef<IExceptionAvecResultat> avecResultat = Supports<IExceptionAvecResultat>(i))
            if (TRef<IResultat> r = avecResultat->GetResultat())
                return ResultatEnTexte(r, true);
    if (auto* q = dynamic_cast<const Exception*>(&E))
        return q->Message();
    return E.what();
}

void JournaliserExceptionGlobale(const std::exception& E, std::string_view AContexte) {
    try {
        if (TRef<IJournalException> j = TSingletonDictionnaireExtensions::Get<IJournalException>(true))
            j->JournaliserException(E, AContexte);
    } catch (...) {
    }
}

void JournaliserMessageGlobal(std::string_view AContexte, std::string_view AMessage) {
    try {
        if (TRef<IJournalException> j = TSingletonDictionnaireExtensions::Get<IJournalException>(true))
            j->JournaliserMessage(AContexte, AMessage);
    } catch (...) {
    }
}

} // namespace qv
