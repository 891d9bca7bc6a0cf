#include "platform/boucle/Horloge.h"

#include <ctime>

namespace qv::plateforme {

int64_t CompteurMonotoneMillisecondes() noexcept {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

int64_t HorlogeUtcMillisecondes() noexcept {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

int64_t DecalageLocalALInstantUtc(int64_t AUtcSecondes) noexcept {
    time_t t = static_cast<time_t>(AUtcSecondes);
    tm local{};
    if (!localtime_r(&t, &local))
        return 0;
    return local.tm_gmtoff;
}

int64_t DecalageDeLHeureLocale(int64_t ALocaleSecondes) noexcept {
    time_t t = static_cast<time_t>(ALocaleSecondes);
    tm champs{};
    if (!gmtime_r(&t, &champs))
        return 0;
    champs.tm_isdst = -1;
    time_t utc = mktime(&champs);
    if (utc == static_cast<time_t>(-1))
        return 0;
    return ALocaleSecondes - static_cast<int64_t>(utc);
}

} // namespace qv::plateforme
