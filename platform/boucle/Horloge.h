#pragma once
// Clocks for delays and time-outs, and the local time-zone offsets used by date conversions.
#include <cstdint>

namespace qv::plateforme {

// Milliseconds of a monotonic clock (CLOCK_MONOTONIC): never goes back, unaffected by changes
// of the wall clock; its origin is unspecified (boot).
int64_t CompteurMonotoneMillisecondes() noexcept;
// The wall clock in UTC, milliseconds since 1970-01-01 00:00.
int64_t HorlogeUtcMillisecondes() noexcept;
// Seconds to add to a UTC time (seconds since 1970) to get the local time at that instant,
// per the process's time zone (TZ).
int64_t DecalageLocalALInstantUtc(int64_t AUtcSecondes) noexcept;
// Seconds to subtract from a local wall-clock time (counted like a UTC time, in seconds since
// 1970) to get UTC. A local time that does not exist or exists twice (clock changes) is resolved
// the way mktime does.
int64_t DecalageDeLHeureLocale(int64_t ALocaleSecondes) noexcept;

} // namespace qv::plateforme
