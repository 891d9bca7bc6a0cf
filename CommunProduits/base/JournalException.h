#pragma once
// The exception journal: one line per exception handed to it, with its context, its class, the
// place where it was raised and its message, in a monthly journal. The application registers it
// in the process-wide extension dictionary; any code reaches it through the two global routines.
#include "CommunProduits/base/Journaux.h"
#include "CommunProduits/base/ObjetInterfacable.h"

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

namespace qv {

struct IJournalException : virtual IInterface {
    QV_INTERFACE("{AA009529-7876-4650-8E30-83E513151E9A}");
    // "[context][class][place] message"; nothing for an EAbort.
    virtual void JournaliserException(const std::exception& E, std::string_view AContexte) = 0;
    // "[context] message".
    virtual void JournaliserMessage(std::string_view AContexte, std::string_view AMessage) = 0;
};

class TJournalException : public TImplemente<TObjetInterfacable, IJournalException> {
public:
    // The journal "JournalExceptions" in ADossier's folder "JournalExceptions": monthly files,
    // date mode 1, cap 5 MiB, active. AHorloge: the journal's clock (the system's when empty).
    explicit TJournalException(const std::string& ADossier, THorlogeJournal AHorloge = {});

    void JournaliserException(const std::exception& E, std::string_view AContexte) override;
    void JournaliserMessage(std::string_view AContexte, std::string_view AMessage) override;

protected:
    ~TJournalException() override = default;

private:
    TRef<ICustomJournal> FJournal;
};

// The class name of an exception: NomClasse of the program's own exceptions, else the C++ name.
std::string NomClasseException(const std::exception& E);
// A code address as "module+OFFSET" (upper-case hexadecimal, no leading zeros), or as 16
// upper-case hexadecimal digits when no named module image holds it.
std::string TexteAdresseCode(uintptr_t AAdresse);
// The place where E was raised (its thrown object), "0000000000000000" when unknown.
std::string LieuLeveeException(const std::exception& E);
// The message written for E: the one-line text of the result it carries, else its message.
std::string MessageJournalException(const std::exception& E);

// Through the registered IJournalException; nothing when none is registered. Never raise.
void JournaliserExceptionGlobale(const std::exception& E, std::string_view AContexte);
void JournaliserMessageGlobal(std::string_view AContexte, std::string_view AMessage);

} // namespace qv
