#include "entries/areablock.h"

#include <algorithm>

#include "host/format.h"

namespace entries {

namespace {

constexpr std::string_view kDash = "\xC4";

std::string titletext(int areanumber, const std::string& name) {
  std::string title = host::format("%4d \xB3 \xB0\xB1\xB2 %s \xB2\xB1\xB0", areanumber, name.c_str());
  std::replace(title.begin(), title.end(), '_', ' ');
  return title;
}

// Age in days on the coarse calendar, in 16-bit arithmetic as the format of
// the day numbers implies; it comes out right within +-32767 days.
int16_t ageindays(const host::CivilDate& today, uint16_t packed) {
  packeddate date = unpackdate(packed);
  int todaynumber = daynumber(today.year1900, today.month0 + 1, today.mday);
  int filenumber = daynumber(date.year1900, date.month, date.day);
  return static_cast<int16_t>(static_cast<uint16_t>(todaynumber - filenumber));
}

}  // namespace

int daynumber(int year1900, int month, int day) { return year1900 * 365 + month * 30 + day; }

int writehead(host::TextOut& out, int areanumber, const std::string& name,
              bool fornewfiles) {
  int64_t before = out.lines();
  std::string title = titletext(areanumber, name);
  out.write("\n\n");
  out.write(host::runs({{"\xDA", 1}, {kDash, 6}, {"\xC2", 1}, {kDash, 69}, {"\xBF\n", 1}}));
  if (fornewfiles)
    out.printf("\xB3 %-55s                    \xB3\n", title.c_str());
  else
    out.printf("\xB3 %-55s      Line: =%05lld= \xB3\n", title.c_str(),
               static_cast<long long>(out.lines() + 1));
  out.write(host::runs({{"\xC3", 1}, {kDash, 6}, {"\xC1", 1}, {kDash, 4}, {"\xC2", 1}, {kDash, 8}, {"\xC2", 1}, {kDash, 9}, {"\xC2", 1}, {kDash, 45}, {"\xB4\n", 1}}));
  out.write("\xB3   Name    \xB3  Size  \xB3  Date  \xFB\xB3 Description"
            "                                 \xB3\n");
  out.write(host::runs({{"\xC0", 1}, {kDash, 11}, {"\xC1", 1}, {kDash, 8}, {"\xC1", 1}, {kDash, 9}, {"\xC1", 1}, {kDash, 45}, {"\xD9\n", 1}}));
  return static_cast<int>(out.lines() - before);
}

void writearea(const areaview& area, int16_t newdays, entrycontext& context,
               outputs& out, host::Clock& clock, host::Console& console,
               totals& sums) {
  writehead(out.listing, area.areanumber, area.area.name, false);
  if (area.files.empty()) out.listing.write("\xB0\xB1\xB2  NOT AVAILABLE  **  NOT AVAILABLE  \xB2\xB1\xB0\n");

  bool newfileshead = false;
  int64_t count = 0;
  int64_t bytes = 0;
  for (const fileentry& file : area.files) {
    char marker = ' ';
    if (ageindays(clock.todayutc(), file.date) <= newdays) {
      marker = kNewMarker;
      if (!newfileshead) {
        writehead(out.newfiles, area.areanumber, area.area.name, true);
        newfileshead = true;
      }
      writeentry(out.newfiles, file, marker, context);
    }
    ++count;
    bytes += file.size;
    writeentry(out.listing, file, marker, context);
    packeddate date = unpackdate(file.date);
    out.catalogue.printf("%s,%d.%d.%d,%lld,%s\n", file.name.c_str(), date.year1900,
                         date.month, date.day, static_cast<long long>(file.size),
                         area.area.filepath.c_str());
    if (out.listing.lines() % 5 == 0)
      console.printf("%6lld \r", static_cast<long long>(out.listing.lines()));
  }
  out.listing.printf("\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4 Files: %-8lld "
                     "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4 Bytes: %-10lld "
                     "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\n",
                     static_cast<long long>(count), static_cast<long long>(bytes));
  sums.files += count;
  sums.bytes += bytes;
}

}  // namespace entries
