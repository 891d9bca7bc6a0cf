#include "web-server/sessions/SessionMajProgrammeeHttp.h"


namespace qv {

namespace {

constexpr int64_t CMinute = 60000;

} // namespace

TTraitementMajProgrammeeSessionsHttp::TTraitementMajProgrammeeSessionsHttp(THorlogeSessionsHttp AHorloge,
                                                                           TRef<ICustomJournal> AJournalApplication,
                                                                           std::function<void(int64_t)> ANotification)
    : FHorloge(std::move(AHorloge)), FJournal(std::move(AJournalApplication)), FNotification(std::move(ANotification)) {}

void TTraitementMajProgrammeeSessionsHttp::SurMajProgrammee(const std::string& AProduit,
                                                            const std::vector<uint32_t>& AVersion, int64_t ADelai,
                                                            bool ADelaiCourt) {
    const int64_t date = FHorloge.Instant() + ADelai * 1000;
    FDateMajProgrammee = (date + CMinute / 2) / CMinute * CMinute;
    std::string version;
    for (size_t i = 0; i < AVersion.size(); ++i)
        version += (i ? "." : "") + std::to_string(AVersion[i]);
    if (FJournal)
        FJournal->Tracer("Notification MAJ " + AProduit + " " + version + " (" +
                         (ADelaiCourt ? "délai court" : "délai long") + ") à " + FormaterInstantLocal(FDateMajProgrammee, "%H:%M"));
    if (FNotification)
        FNotification(FDateMajProgrammee);
}

void TTraitementMajProgrammeeSessionsHttp::SurMajAnnulee() {
    FDateMajProgrammee = 0;
    if (FJournal)
        FJournal->Tracer("Annulation MAJ");
    if (FNotification)
        FNotification(0);
}

bool TTraitementMajProgrammeeSessionsHttp::EstMajProgrammee(bool AImminenteSeulement) {
    const int64_t maintenant = FHorloge.Instant();
    if (FDateMajProgrammee != 0 && FDateMajProgrammee < maintenant && (maintenant - FDateMajProgrammee) / CMinute > 5)
        FDateMajProgrammee = 0;
    if (AImminenteSeulement && FDateMajProgrammee > maintenant)
        return (FDateMajProgrammee - maintenant) / CMinute < 3;
    return FDateMajProgrammee != 0;
}

} // namespace qv
