// Local dates of many file times at the cost of few conversions.
#ifndef VELKARO_HOST_LOCALDAYS_H_
#define VELKARO_HOST_LOCALDAYS_H_

#include <cstdint>
#include <ctime>
#include <optional>
#include <vector>

#include "host/console.h"

namespace host {

// The local date of a time, as `tolocaltime` gives it. The C library
// converts each time under a lock and searches the zone's rules anew, while
// the files of a board fall on a few thousand days: the offset from UTC
// found for a whole day serves every time in it (make bench: the board of
// 120,000 files). A day takes it only when its first and last second are
// 86399 seconds apart on the local clock as well, so a day with a change of
// offset or a leap second in it is converted time by time. That rests on a
// zone changing its offset at most once in a day: the time zone database's
// closest changes are days apart, but rules written out in TZ may put
// summer time's start and end into one day, and a LocalDays made under such
// a TZ converts every time. Made for a run, it holds for the zone of the
// run.
class LocalDays {
 public:
  LocalDays();
  std::optional<CivilDate> dateof(std::time_t when);

 private:
  bool bydays_ = true;
  struct day {
    int64_t number = INT64_MIN;  // days since 1970 in UTC; INT64_MIN for none
    int32_t offset = 0;          // seconds the local clock is ahead
    bool uniform = false;        // the offset holds for the whole day
  };
  std::vector<day> days_;  // a few years of days, each at its number modulo the size
};

}  // namespace host

#endif  // VELKARO_HOST_LOCALDAYS_H_
