// Local dates through the day cache against the C library's own, in zones
// whose names POSIX systems know.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "host/fs.h"
#include "host/localdays.h"

namespace host {
namespace {

// Sets TZ while it lives and tells the C library.
class ZoneScope {
 public:
  explicit ZoneScope(const char* zone) {
    if (const char* old = std::getenv("TZ")) old_ = old;
    setenv("TZ", zone, 1);
    tzset();
  }
  ~ZoneScope() {
    if (old_) setenv("TZ", old_->c_str(), 1);
    else unsetenv("TZ");
    tzset();
  }

 private:
  std::optional<std::string> old_;
};

// Times near every change of the local clock's offset (and leap second)
// from 1969 to 2040
// (each second of the half hour around it, and spread over the days
// around it),
// near UTC midnights and spread over the years, in an order that mixes the
// days known with new ones.
std::vector<std::time_t> timesof() {
  std::vector<std::time_t> times;
  // How far the local clock is ahead, leap seconds counted.
  auto gmtoffat = [](std::time_t when) {
    std::tm parts{};
    localtime_r(&when, &parts);
    return timegm(&parts) - when;
  };
  constexpr std::time_t kFrom = -86400 * 400, kTo = 2218000000;
  constexpr std::time_t kStep = 4 * 3600;
  for (std::time_t step = kFrom; step < kTo; step += kStep) {
    times.push_back(step + (step / kStep) % 3607);
    if (gmtoffat(step) == gmtoffat(step + kStep)) continue;
    std::time_t before = step, after = step + kStep;  // the change is after `before`, by `after`
    while (after - before > 1) {
      std::time_t middle = before + (after - before) / 2;
      (gmtoffat(middle) == gmtoffat(before) ? before : after) = middle;
    }
    for (std::time_t near = after - 900; near < after + 900; ++near) times.push_back(near);
    for (std::time_t near = after - 86400; near < after + 86400; near += 97) times.push_back(near);
  }
  for (std::time_t midnight = kFrom; midnight < kTo; midnight += 86400 * 5)
    for (std::time_t near : {midnight - 1, midnight, midnight + 1}) times.push_back(near);
  std::shuffle(times.begin(), times.end(), std::mt19937(7));
  return times;
}

bool samedate(const std::optional<CivilDate>& date, bool converted, const std::tm& parts) {
  if (!date || !converted) return !date && !converted;
  return date->year1900 == parts.tm_year && date->month0 == parts.tm_mon && date->mday == parts.tm_mday;
}

TEST(LocalDays, GivesTheCLibrarysDateInZonesOfEveryKind) {
  // Summer time, offsets of half and quarter hours, summer time of half an
  // hour, changes at midnight, a day left out (Apia, 2011), leap seconds,
  // and zones by rule alone: one with summer time over the turn of the
  // year, one whose summer time begins and ends within a day. Each zone in
  // turn, with a LocalDays made for it as a run makes one.
  const std::string zones[] = {"UTC",
                               "Europe/Berlin",
                               "America/St_Johns",
                               "Asia/Kathmandu",
                               "Pacific/Chatham",
                               "Australia/Lord_Howe",
                               "America/Sao_Paulo",
                               "Pacific/Apia",
                               "right/Europe/London",
                               "XST3XDT,M3.2.0/2,M11.1.0/2",
                               "YST-10:30YDT-11,M10.1.0/0,M4.1.0/0",
                               "ZST0ZDT,J100/1,J101/0:30"};
  for (const std::string& zone : zones) {
    SCOPED_TRACE(zone);
    bool byrule = zone == "UTC" || zone.find(',') != std::string::npos;
    if (!byrule && !std::filesystem::exists("/usr/share/zoneinfo/" + zone)) continue;  // not installed here
    ZoneScope scope(zone.c_str());
    LocalDays days;
    size_t wrong = 0;
    for (std::time_t when : timesof()) {
      std::tm parts{};
      bool converted = tolocaltime(when, parts);
      if (!samedate(days.dateof(when), converted, parts) && ++wrong <= 5) ADD_FAILURE() << "at " << when;
    }
    EXPECT_EQ(wrong, 0u);
  }
}

TEST(LocalDays, TimesBeyondTheCalendarAreTheCLibrarys) {
  ZoneScope scope("Europe/Berlin");
  LocalDays days;
  constexpr std::time_t kFar = std::time_t{1} << 50;
  for (std::time_t when : {std::numeric_limits<std::time_t>::min(), -kFar - 1, -kFar, -kFar + 1, std::time_t{-1},
                           std::time_t{253402300799}, std::time_t{253402300800}, kFar - 1, kFar,
                           std::numeric_limits<std::time_t>::max() - 86400, std::numeric_limits<std::time_t>::max()}) {
    SCOPED_TRACE(when);
    std::tm parts{};
    bool converted = tolocaltime(when, parts);
    EXPECT_TRUE(samedate(days.dateof(when), converted, parts));
    EXPECT_TRUE(samedate(days.dateof(when), converted, parts));  // once more, as the cache knows it
  }
}

}  // namespace
}  // namespace host
