#pragma once

#include <cstdint>

#include "platform/platform.hpp"

// The system clock and local calendar time through the Windows time-zone
// rules of each year.
namespace tidex_lib::platform {

// A FILETIME's value: 100-nanosecond intervals since 1601-01-01 UTC.
using FileTimeTicks = std::uint64_t;

// `ticks` as a time of the clock; values outside the clock's range give its
// earliest or latest instant.
Clock::time_point time_from_file_time(FileTimeTicks ticks);

// `when` as FILETIME ticks; instants before 1601 give 0.
FileTimeTicks file_time_from_time(Clock::time_point when);

// The current time, to the system's finest precision
// (GetSystemTimePreciseAsFileTime).
Clock::time_point windows_now();

// The local calendar date at `when`, by the rules of the current time zone
// for that year (GetTimeZoneInformationForYear and
// SystemTimeToTzSpecificLocalTime). Instants before 1601 count as 1601-01-01.
LocalDate windows_local_date(Clock::time_point when);

// The first instant of the local calendar day that holds `when`: local
// midnight converted back (TzSpecificLocalTimeToSystemTime), or, on a day
// whose midnight is skipped by a clock change, the first instant whose local
// date is that day.
Clock::time_point windows_start_of_local_day(Clock::time_point when);

}  // namespace tidex_lib::platform
