#pragma once
// Two routes by which browsers write into the server's journals: the web client posts its own
// errors to "LogClientLeger", browsers post Content-Security-Policy violation reports to
// "LogRapportCSP". Invalid input is dropped silently; neither route answers with an error.
#include "CommunProduits/base/Journaux.h"
#include "web-server/core/TraitementRequeteHttp.h"

namespace qv {

inline constexpr const char* CLienLogClientLeger = "LogClientLeger";
inline constexpr const char* CLienLogRapportCSP = "LogRapportCSP";

class TTraitementRequeteLogClientLeger final : public TTraitementRequeteHttp {
public:
    explicit TTraitementRequeteLogClientLeger(TRef<ICustomJournal> AJournal) : FJournal(std::move(AJournal)) {}

protected:
    // {"ns": session number, "msg": text} becomes {"message": msg, "session": ns}.
    void TraiterRequete(TEchangeConnexionHttp& AEchange) override;

private:
    TRef<ICustomJournal> FJournal;
};

class TTraitementRequeteLogRapportCSP final : public TTraitementRequeteHttp {
public:
    explicit TTraitementRequeteLogRapportCSP(TRef<ICustomJournal> AJournal) : FJournal(std::move(AJournal)) {}

protected:
    // A document holding "csp-report" is journalled whole.
    void TraiterRequete(TEchangeConnexionHttp& AEchange) override;

private:
    TRef<ICustomJournal> FJournal;
};

} // namespace qv
