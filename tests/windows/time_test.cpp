// The clock and local calendar time. The suite runs under TZ=Asia/Tokyo;
// the LocalTime cases run again under zones with clock changes (see
// cmake/WindowsTests.cmake) and take the expectations of the zone in TZ.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <map>

#include "platform/windows/windows_time.hpp"

namespace tidex_lib::platform {
namespace {

using namespace std::chrono;
using namespace std::chrono_literals;

Clock::time_point utc(year_month_day day, Clock::duration time_of_day = {}) {
  return Clock::time_point(sys_days(day)) + time_of_day;
}

TEST(FileTime, ConvertsAtBothEpochs) {
  EXPECT_EQ(time_from_file_time(116'444'736'000'000'000), Clock::time_point());
  EXPECT_EQ(file_time_from_time(Clock::time_point()), 116'444'736'000'000'000u);
  EXPECT_EQ(time_from_file_time(116'444'736'000'000'000 - 10'000'000), Clock::time_point() - 1s);
  // Beyond the clock's range (nanoseconds in 64 bits: 1677 to 2262), the
  // clock's own limits, which convert back in range.
  const Clock::time_point earliest = time_from_file_time(0);
  EXPECT_LT(earliest, utc(1700y / 1 / 1));
  EXPECT_GT(file_time_from_time(earliest), 0u);
  EXPECT_EQ(time_from_file_time(file_time_from_time(earliest)), earliest);
  const Clock::time_point latest = time_from_file_time(UINT64_MAX);
  EXPECT_GT(latest, utc(2200y / 1 / 1));
  EXPECT_EQ(time_from_file_time(file_time_from_time(latest)), latest);
  // 100-nanosecond steps, rounded down.
  EXPECT_EQ(file_time_from_time(Clock::time_point(duration_cast<Clock::duration>(250ns))),
            116'444'736'000'000'002u);
}

TEST(Clock, ReadsTheSystemTime) {
  const Clock::time_point first = windows_now();
  const Clock::time_point second = windows_now();
  EXPECT_LE(first, second);
  const auto gap = first - Clock::now();
  EXPECT_LT(gap < Clock::duration::zero() ? -gap : gap, 2s);
}

struct ZoneCase {
  Clock::time_point when;
  LocalDate date;
  Clock::time_point day_start;
};

// Cases by zone: local dates and the first instant of each local day.
std::map<std::string, std::vector<ZoneCase>> zone_cases() {
  return {
      {"Asia/Tokyo",
       {
           // 15:30 UTC is 00:30 of the next day in Tokyo.
           {utc(2024y / 3 / 10, 15h + 30min), {2024, 3, 11}, utc(2024y / 3 / 10, 15h)},
           {utc(2024y / 3 / 10, 14h + 59min), {2024, 3, 10}, utc(2024y / 3 / 9, 15h)},
           // New Year in Tokyo while UTC is still in the old year.
           {utc(2023y / 12 / 31, 20h), {2024, 1, 1}, utc(2023y / 12 / 31, 15h)},
           {utc(1965y / 6 / 1, 12h), {1965, 6, 1}, utc(1965y / 5 / 31, 15h)},
       }},
      {"America/New_York",
       {
           // Clocks go forward at 02:00 on 2024-03-10: the day began in EST.
           {utc(2024y / 3 / 10, 12h), {2024, 3, 10}, utc(2024y / 3 / 10, 5h)},
           // Clocks go back at 02:00 on 2024-11-03: the day began in EDT.
           {utc(2024y / 11 / 3, 12h), {2024, 11, 3}, utc(2024y / 11 / 3, 4h)},
           {utc(2024y / 7 / 1, 3h), {2024, 6, 30}, utc(2024y / 6 / 30, 4h)},
           {utc(2024y / 1 / 1, 4h + 59min), {2023, 12, 31}, utc(2023y / 12 / 31, 5h)},
       }},
      {"America/Santiago",
       {
           // Clocks go forward at 00:00 on 2024-09-08: there is no midnight;
           // the day begins at 01:00 local, 04:00 UTC.
           {utc(2024y / 9 / 8, 12h), {2024, 9, 8}, utc(2024y / 9 / 8, 4h)},
           {utc(2024y / 9 / 8, 3h + 59min), {2024, 9, 7}, utc(2024y / 9 / 7, 4h)},
       }},
  };
}

std::vector<ZoneCase> cases_for_zone() {
  const char* zone = std::getenv("TZ");
  const auto all = zone_cases();
  const auto found = zone == nullptr ? all.end() : all.find(zone);
  return found == all.end() ? std::vector<ZoneCase>{} : found->second;
}

TEST(LocalTime, DateAndStartOfDayFollowTheZone) {
  const std::vector<ZoneCase> cases = cases_for_zone();
  if (cases.empty()) {
    GTEST_SKIP() << "no cases for TZ=" << (std::getenv("TZ") ? std::getenv("TZ") : "");
  }
  for (const ZoneCase& c : cases) {
    const auto seconds = duration_cast<std::chrono::seconds>(c.when.time_since_epoch()).count();
    const LocalDate date = windows_local_date(c.when);
    EXPECT_EQ(date.year, c.date.year) << seconds;
    EXPECT_EQ(date.month, c.date.month) << seconds;
    EXPECT_EQ(date.day, c.date.day) << seconds;
    EXPECT_EQ(windows_start_of_local_day(c.when), c.day_start) << seconds;
    EXPECT_EQ(windows_start_of_local_day(c.day_start), c.day_start) << seconds;
  }
}

}  // namespace
}  // namespace tidex_lib::platform
