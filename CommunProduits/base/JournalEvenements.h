#pragma once
// The system's event log (syslog here) and the two event-journal interfaces the rest of the
// system writes to: the event log of the running program, and the administration event journal
// of the server.
#include "CommunProduits/base/ObjetInterfacable.h"
#include "platform/journal_systeme/JournalSysteme.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

// Event types of the log.
inline constexpr int32_t EVENTLOG_ERROR_TYPE = plateforme::CEvenementErreur;
inline constexpr int32_t EVENTLOG_WARNING_TYPE = plateforme::CEvenementAvertissement;
inline constexpr int32_t EVENTLOG_INFORMATION_TYPE = plateforme::CEvenementInformation;
inline constexpr int32_t EVENTLOG_AUDIT_SUCCESS = plateforme::CEvenementSuccesAudit;
inline constexpr int32_t EVENTLOG_AUDIT_FAILURE = plateforme::CEvenementEchecAudit;

// Writes entries into the system's event log under the source "<executable name> <year>". The
// source is registered at the first entry, and again at the next entry when that failed (the
// entry is then dropped). Used by one thread at a time.
class TEventLogger {
public:
    // ANomExecutable: a path; its file name without folder and extension names the source.
    TEventLogger(const std::string& ANomExecutable, const std::string& AMillesime);
    // Deregisters the source when it was registered.
    ~TEventLogger();
    TEventLogger(const TEventLogger&) = delete;
    TEventLogger& operator=(const TEventLogger&) = delete;

    // A syslog entry has no field for the identifier: the text starts with it, as "[10] message",
    // so that entries can still be told apart by it. The category (always 0) is not written.
    void LogMessage(std::string_view AMessage, int32_t AEventType, int32_t AMessageID, int32_t ACategorie);
    void EcrireMessageErreur(std::string_view AMessage, int32_t AMessageID, int32_t ACategorie);
    void EcrireMessageAvertissement(std::string_view AMessage, int32_t AMessageID, int32_t ACategorie);
    void EcrireMessageInformation(std::string_view AMessage, int32_t AMessageID, int32_t ACategorie);
    void EcrireMessageSuccesSecurite(std::string_view AMessage, int32_t AMessageID, int32_t ACategorie);
    void EcrireMessageEchecSecurite(std::string_view AMessage, int32_t AMessageID, int32_t ACategorie);

    const std::string& NomSource() const noexcept { return FNomSource; }

private:
    std::unique_ptr<plateforme::TSourceJournalSysteme> FHandleMessage; // null until the first entry
    std::string FNomSource;
};

struct IJournalEvenements : virtual IInterface {
    QV_INTERFACE("{BE4C30A3-9420-45EA-9283-8518D5A630CE}");
    // AType: "Informations", "Avertissement", "SuccesSecurite", "EchecSecurite"; any other text
    // is an error.
    virtual void EcrireEvenement(const std::string& ASource, const std::string& AType,
                                 const std::string& ATexte1, const std::string& ATexte2) = 0;
    // Opens the viewer of the log.
    virtual void OuvrirObservateur() = 0;
};

// The program's event log over a TEventLogger.
class TJournalEvenementsWindows : public TImplemente<TObjetInterfacable, IJournalEvenements> {
public:
    // The full path of the running executable and the application's edition year.
    TJournalEvenementsWindows(const std::string& ANomExecutable, const std::string& AAnneeEdition);

    // One entry "ASource CR LF ATexte1 CR LF ATexte2 CR LF", identifier 10 for the source
    // "Application" and 1 for the others, category 0.
    void EcrireEvenement(const std::string& ASource, const std::string& AType, const std::string& ATexte1,
                         const std::string& ATexte2) override;
    // The system log has no viewer to open here: its entries are read with the system's tools.
    void OuvrirObservateur() override {}

    // The event type of a type text.
    static int32_t TypeEvenement(std::string_view AType) noexcept;
    const TEventLogger& Logger() const noexcept { return FLogger; }

protected:
    ~TJournalEvenementsWindows() override = default;

private:
    TEventLogger FLogger;
};

// An event of the administration journal; serialises itself as XML (administration services).
struct IEvenementJournal : virtual IInterface {
    QV_INTERFACE("{F31F45F0-DE67-4F49-BD61-6D4B84B04619}");
};

// A source of administration events (administration services).
struct ISourceJournalEvenements : virtual IInterface {
    QV_INTERFACE("{DFF49C21-9B87-4347-9238-F965F93028EA}");
};

// The server's administration event journal, stored as XML by the administration services.
struct IAdminJournalEvenement : virtual IInterface {
    QV_INTERFACE("{24A6FF4A-5EB8-4B68-8A9A-7972CABB2CAF}");
    // Appends one entry: its categories, its status and its message.
    virtual void AjouterEvenement(const std::vector<std::string>& ACategories, int32_t AStatut,
                                  const std::string& AMessage) = 0;
};

} // namespace qv
