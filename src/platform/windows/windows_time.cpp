#include "platform/windows/windows_time.hpp"

#include <windows.h>

#include <cstdint>

namespace tidex_lib::platform {
namespace {

using Ticks = std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>;

// FILETIME ticks from 1601-01-01 to 1970-01-01.
constexpr std::int64_t kUnixEpochTicks = 116'444'736'000'000'000;

FILETIME to_filetime(FileTimeTicks ticks) {
  FILETIME ft;
  ft.dwLowDateTime = static_cast<DWORD>(ticks & 0xFFFFFFFFu);
  ft.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
  return ft;
}

FileTimeTicks from_filetime(const FILETIME& ft) {
  return (static_cast<FileTimeTicks>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}

SYSTEMTIME utc_system_time(Clock::time_point when) {
  const FILETIME ft = to_filetime(file_time_from_time(when));
  SYSTEMTIME utc{};
  if (!FileTimeToSystemTime(&ft, &utc)) {
    utc = SYSTEMTIME{1601, 1, 1, 1, 0, 0, 0, 0};
  }
  return utc;
}

// The time-zone rules in force for `year`, or none when the system cannot
// say (then local time is UTC).
TIME_ZONE_INFORMATION zone_for_year(WORD year) {
  TIME_ZONE_INFORMATION zone{};
  if (!GetTimeZoneInformationForYear(year, nullptr, &zone)) {
    zone = TIME_ZONE_INFORMATION{};
  }
  return zone;
}

// Local time at `when`. The rules are those of the local year, which can
// differ from the UTC year in the hours around New Year.
SYSTEMTIME local_system_time(Clock::time_point when) {
  const SYSTEMTIME utc = utc_system_time(when);
  TIME_ZONE_INFORMATION zone = zone_for_year(utc.wYear);
  SYSTEMTIME local{};
  if (!SystemTimeToTzSpecificLocalTime(&zone, &utc, &local)) {
    return utc;
  }
  if (local.wYear != utc.wYear) {
    zone = zone_for_year(local.wYear);
    SYSTEMTIME again{};
    if (SystemTimeToTzSpecificLocalTime(&zone, &utc, &again)) {
      local = again;
    }
  }
  return local;
}

bool same_day(const SYSTEMTIME& a, const SYSTEMTIME& b) {
  return a.wYear == b.wYear && a.wMonth == b.wMonth && a.wDay == b.wDay;
}

// Whether the local date at `when` is `day` or later.
bool on_or_after(Clock::time_point when, const SYSTEMTIME& day) {
  const SYSTEMTIME local = local_system_time(when);
  if (local.wYear != day.wYear) {
    return local.wYear > day.wYear;
  }
  if (local.wMonth != day.wMonth) {
    return local.wMonth > day.wMonth;
  }
  return local.wDay >= day.wDay;
}

}  // namespace

Clock::time_point time_from_file_time(FileTimeTicks ticks) {
  // The clock's range can be narrower than FILETIME's (nanoseconds in 64
  // bits span 1677 to 2262).
  constexpr Ticks kEarliest = std::chrono::ceil<Ticks>(Clock::duration::min());
  constexpr Ticks kLatest = std::chrono::floor<Ticks>(Clock::duration::max());
  constexpr auto kMaxTicks = static_cast<FileTimeTicks>(INT64_MAX);
  const Ticks since_epoch(static_cast<std::int64_t>(ticks > kMaxTicks ? kMaxTicks : ticks) -
                          kUnixEpochTicks);
  if (since_epoch <= kEarliest) {
    return Clock::time_point(std::chrono::duration_cast<Clock::duration>(kEarliest));
  }
  if (since_epoch >= kLatest) {
    return Clock::time_point(std::chrono::duration_cast<Clock::duration>(kLatest));
  }
  return Clock::time_point(std::chrono::duration_cast<Clock::duration>(since_epoch));
}

FileTimeTicks file_time_from_time(Clock::time_point when) {
  const std::int64_t ticks =
      std::chrono::floor<Ticks>(when.time_since_epoch()).count() + kUnixEpochTicks;
  return ticks < 0 ? 0 : static_cast<FileTimeTicks>(ticks);
}

Clock::time_point windows_now() {
  FILETIME ft;
  GetSystemTimePreciseAsFileTime(&ft);
  return time_from_file_time(from_filetime(ft));
}

LocalDate windows_local_date(Clock::time_point when) {
  const SYSTEMTIME local = local_system_time(when);
  return {local.wYear, local.wMonth, local.wDay};
}

Clock::time_point windows_start_of_local_day(Clock::time_point when) {
  const SYSTEMTIME day = local_system_time(when);
  SYSTEMTIME midnight = day;
  midnight.wHour = 0;
  midnight.wMinute = 0;
  midnight.wSecond = 0;
  midnight.wMilliseconds = 0;
  TIME_ZONE_INFORMATION zone = zone_for_year(day.wYear);
  SYSTEMTIME utc_midnight{};
  FILETIME ft;
  if (TzSpecificLocalTimeToSystemTime(&zone, &midnight, &utc_midnight) &&
      SystemTimeToFileTime(&utc_midnight, &ft)) {
    const Clock::time_point guess = time_from_file_time(from_filetime(ft));
    const SYSTEMTIME back = local_system_time(guess);
    if (same_day(back, day) && back.wHour == 0 && back.wMinute == 0 && back.wSecond == 0 &&
        back.wMilliseconds == 0) {
      return guess;
    }
  }
  // Midnight does not exist on this day (a clock change at 00:00): the day
  // begins at its first instant, found to the second by bisection within a
  // day before `when`.
  using std::chrono::seconds;
  Clock::time_point low = std::chrono::floor<seconds>(when) - std::chrono::hours(26);
  Clock::time_point high = std::chrono::floor<seconds>(when);
  while (high - low > seconds(1)) {
    const Clock::time_point mid = low + std::chrono::floor<seconds>((high - low) / 2);
    if (on_or_after(mid, day)) {
      high = mid;
    } else {
      low = mid;
    }
  }
  return on_or_after(low, day) ? low : high;
}

}  // namespace tidex_lib::platform
