#pragma once
// The updates the update service schedules, as the web sessions see them: the date of the next
// one, announced to the sessions (their notifications) and written to the "Application" journal.
#include "CommunProduits/base/Journaux.h"
#include "web-server/sessions/SessionServicesHttp.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qv {

class TTraitementMajProgrammeeSessionsHttp {
public:
    // ANotification receives the date of the update (ms since 1970), 0 when cancelled.
    TTraitementMajProgrammeeSessionsHttp(THorlogeSessionsHttp AHorloge, TRef<ICustomJournal> AJournalApplication,
                                         std::function<void(int64_t)> ANotification);

    // The update of the product's version in ADelai seconds; its date is rounded to the nearest
    // minute (half a minute up).
    void SurMajProgrammee(const std::string& AProduit, const std::vector<uint32_t>& AVersion, int64_t ADelai,
                          bool ADelaiCourt);
    void SurMajAnnulee();
    void SurArretPourMaj() {}
    // A date more than five whole minutes past is forgotten first. Imminent only: a future update
    // counts when less than three whole minutes away.
    bool EstMajProgrammee(bool AImminenteSeulement);
    int64_t DateMajProgrammee() const noexcept { return FDateMajProgrammee; }

private:
    THorlogeSessionsHttp FHorloge;
    TRef<ICustomJournal> FJournal;
    std::function<void(int64_t)> FNotification;
    int64_t FDateMajProgrammee = 0;
};

} // namespace qv
