/*
 * Turns times into local calendar dates, asking the system only about the two ends of a UTC day
 * where it can. dateof() notes whether the local clock ran evenly through that day and how far it
 * stood from UTC, so that later times of the day need arithmetic alone. Days with a clock change,
 * far-off times and zones with written-out rules go through converted() each time.
 */
#include "host/localdays.h"

#include <chrono>
#include <cstdlib>
#include <cstring>

#include "host/fs.h"

namespace host {

namespace {

constexpr int64_t kDaySeconds = 86400;
constexpr size_t kDaysHeld = 4096;
// Times further from 1970 are converted one by one: no day arithmetic on
// them can overflow.
constexpr int64_t kArithmeticReach = int64_t{1} << 50;

CivilDate civilof(const std::tm& parts) { return {parts.tm_year, parts.tm_mon, parts.tm_mday}; }

// The local clock's reading as seconds since 1970, for readings of years
// the calendar arithmetic takes.
std::optional<int64_t> clockseconds(const std::tm& parts) {
  if (parts.tm_year < -1000 || parts.tm_year > 8000 || parts.tm_sec > 59) return std::nullopt;
  using namespace std::chrono;
  year_month_day date{year(parts.tm_year + 1900), month(static_cast<unsigned>(parts.tm_mon + 1)),
                      std::chrono::day(static_cast<unsigned>(parts.tm_mday))};
  if (!date.ok()) return std::nullopt;
  return int64_t{sys_days(date).time_since_epoch().count()} * kDaySeconds + parts.tm_hour * 3600 +
         parts.tm_min * 60 + parts.tm_sec;
}

// Rounds down for a positive b: -100 s lies in day -1, where plain division gives day 0.
int64_t floordiv(int64_t a, int64_t b) { return a / b - (a % b < 0 ? 1 : 0); }

std::optional<CivilDate> converted(std::time_t when) {
  std::tm parts{};
  if (!tolocaltime(when, parts)) return std::nullopt;
  return civilof(parts);
}

}  // namespace

LocalDays::LocalDays() {
  // Rules written out in TZ, and not a zone's name, hold commas.
  const char* zone = std::getenv("TZ");
  bydays_ = !zone || std::strchr(zone, ',') == nullptr;
}

std::optional<CivilDate> LocalDays::dateof(std::time_t when) {
  int64_t seconds = when;
  if (!bydays_ || seconds <= -kArithmeticReach || seconds >= kArithmeticReach) return converted(when);
  if (days_.empty()) days_.resize(kDaysHeld);
  int64_t number = floordiv(seconds, kDaySeconds);
  // 4096 is a power of two, so a negative day wraps to one steady slot: day -1 takes 4095. Days
  // 4096 apart displace each other.
  day& held = days_[static_cast<size_t>(number) % kDaysHeld];
  if (held.number != number) {
    int64_t start = number * kDaySeconds;
    std::tm first{}, last{};
    std::optional<int64_t> from, to;
    if (tolocaltime(static_cast<std::time_t>(start), first) &&
        tolocaltime(static_cast<std::time_t>(start + kDaySeconds - 1), last)) {
      from = clockseconds(first);
      to = clockseconds(last);
    }
    held.number = number;
    // A clock put forward an hour sets the ends 89999 s apart instead of 86399, and ends clamped
    // to one moment are 0 apart: neither day is uniform.
    held.uniform = from && to && *to - *from == kDaySeconds - 1 && *from - start > -kDaySeconds &&
                   *from - start < kDaySeconds;
    held.offset = held.uniform ? static_cast<int32_t>(*from - start) : 0;
  }
  if (!held.uniform) return converted(when);
  using namespace std::chrono;
  // With offset 3600, second 82800 becomes 86400: day 1, 2 January 1970.
  year_month_day date{sys_days(days(floordiv(seconds + held.offset, kDaySeconds)))};
  return CivilDate{static_cast<int>(date.year()) - 1900, static_cast<int>(static_cast<unsigned>(date.month())) - 1,
                   static_cast<int>(static_cast<unsigned>(date.day()))};
}

}  // namespace host
