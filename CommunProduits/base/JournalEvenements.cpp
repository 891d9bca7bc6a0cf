#include "CommunProduits/base/JournalEvenements.h"

namespace qv {

// ---- TEventLogger

TEventLogger::TEventLogger(const std::string& ANomExecutable, const std::string& AMillesime) {
    std::string nom = ANomExecutable.substr(ANomExecutable.rfind('/') + 1);
    if (size_t p = nom.rfind('.'); p != std::string::npos && p != 0)
        nom.erase(p);
    FNomSource = nom + " " + AMillesime;
}

TEventLogger::~TEventLogger() = default; // the source deregisters itself

void TEventLogger::LogMessage(std::string_view AMessage, int32_t AEventType, int32_t AMessageID, int32_t) {
    if (!FHandleMessage) {
        auto source = std::make_unique<plateforme::TSourceJournalSysteme>();
        if (!source->Enregistrer(FNomSource))
            return;
        FHandleMessage = std::move(source);
    }
    std::string texte = "[" + std::to_string(AMessageID) + "] ";
    texte += AMessage;
    FHandleMessage->Ecrire(static_cast<uint16_t>(AEventType), texte);
}

void TEventLogger::EcrireMessageErreur(std::string_view AMessage, int32_t AMessageID, int32_t ACategorie) {
    LogMessage(AMessage, EVENTLOG_ERROR_TYPE, AMessageID, ACategorie);
}
void TEventLogger::EcrireMessageAvertissement(std::string_view AMessage, int32_t AMessageID,
                                              int32_t ACategorie) {
    LogMessage(AMessage, EVENTLOG_WARNING_TYPE, AMessageID, ACategorie);
}
void TEventLogger::EcrireMessageInformation(std::string_view AMessage, int32_t AMessageID,
                                            int32_t ACategorie) {
    LogMessage(AMessage, EVENTLOG_INFORMATION_TYPE, AMessageID, ACategorie);
}
void TEventLogger::EcrireMessageSuccesSecurite(std::string_view AMessage, int32_t AMessageID,
                                               int32_t ACategorie) {
    LogMessage(AMessage, EVENTLOG_AUDIT_SUCCESS, AMessageID, ACategorie);
}
void TEventLogger::EcrireMessageEchecSecurite(std::string_view AMessage, int32_t AMessageID,
                                              int32_t ACategorie) {
    LogMessage(AMessage, EVENTLOG_AUDIT_FAILURE, AMessageID, ACategorie);
}

// ---- TJournalEvenementsWindows

TJournalEvenementsWindows::TJournalEvenementsWindows(const std::string& ANomExecutable,
                                                     const std::string& AAnneeEdition)
    : FLogger(ANomExecutable, AAnneeEdition) {}

int32_t TJournalEvenementsWindows::TypeEvenement(std::string_view AType) noexcept {
    if (AType == "Informations")
        return EVENTLOG_INFORMATION_TYPE;
    if (AType == "Avertissement")
        return EVENTLOG_WARNING_TYPE;
    if (AType == "SuccesSecurite")
        return EVENTLOG_AUDIT_SUCCESS;
    if (AType == "EchecSecurite")
        return EVENTLOG_AUDIT_FAILURE;
    return EVENTLOG_ERROR_TYPE;
}

void TJournalEvenementsWindows::EcrireEvenement(const std::string& ASource, const std::string& AType,
                                                const std::string& ATexte1, const std::string& ATexte2) {
    FLogger.LogMessage(ASource + "\r\n" + ATexte1 + "\r\n" + ATexte2 + "\r\n", TypeEvenement(AType),
                       ASource == "Application" ? 10 : 1, 0);
}

} // namespace qv
