#include "entries/areablock.h"

#include <algorithm>

#include "host/format.h"

namespace entries {

namespace {

constexpr std::string_view kDash = "\xC4";

// A line end in the name is shown as a blank, as in the contents entry: the
// title line stays one line, so its own number and every later one hold.
std::string titletext(int areanumber, const std::string& name) {
  std::string title = host::format("%4d \xB3 \xB0\xB1\xB2 %s \xB2\xB1\xB0", areanumber, name.c_str());
  std::replace_if(title.begin(), title.end(), [](char c) { return c == '_' || c == '\n'; }, ' ');
  return title;
}

// Age in days on the coarse calendar, in 16-bit arithmetic as the format of
// the day numbers implies; it comes out right within +-32767 days.
int16_t ageindays(int todaynumber, const packeddate& date) {
  int filenumber = daynumber(date.year1900, date.month, date.day);
  return static_cast<int16_t>(static_cast<uint16_t>(todaynumber - filenumber));
}

// "%s,%d.%d.%d,%lld,%s\n"; `plainpath` when the path holds no line end,
// as most do: looked at once for the area rather than for every file (make
// bench: the board of 120,000 files).
void writecatalogue(dos::TextOut& out, const fileentry& file, const packeddate& date,
                    const std::string& filepath, bool plainpath) {
  char fields[3 * host::kNumberChars];  // the size's digits and 12 more at most
  char* at = fields;
  *at++ = ',';
  at = host::putnumber(at, date.year1900);
  *at++ = '.';
  at = host::putnumber(at, date.month);
  *at++ = '.';
  at = host::putnumber(at, date.day);
  *at++ = ',';
  at = host::putnumber(at, file.size);
  *at++ = ',';
  out.write(file.name);
  out.writeplain(std::string_view(fields, static_cast<size_t>(at - fields)));
  if (plainpath) return out.writeline(filepath);
  out.write(filepath);
  out.write("\n");
}

}  // namespace

int daynumber(int year1900, int month, int day) { return year1900 * 365 + month * 30 + day; }

int writehead(dos::TextOut& out, int areanumber, const std::string& name,
              bool fornewfiles) {
  int64_t before = out.lines();
  std::string title = titletext(areanumber, name);
  out.write("\n\n");
  out.write(host::runs({{"\xDA", 1}, {kDash, 6}, {"\xC2", 1}, {kDash, 69}, {"\xBF\n", 1}}));
  // "\xB3 %-55s      Line: =%05lld= \xB3\n", made by hand: a board of many
  // small areas writes many of them (make bench: the 20,000 areas of 5
  // files).
  std::string line = "\xB3 ";
  line += title;
  if (title.size() < 55) line.append(55 - title.size(), ' ');
  if (fornewfiles) {
    line += "                    \xB3\n";
  } else {
    char number[host::kNumberChars + 5];
    line += "      Line: =";
    line.append(number, host::putnumber(number, out.lines() + 1, 5, '0'));
    line += "= \xB3\n";
  }
  out.write(line);
  out.write(host::runs({{"\xC3", 1}, {kDash, 6}, {"\xC1", 1}, {kDash, 4}, {"\xC2", 1}, {kDash, 8}, {"\xC2", 1}, {kDash, 9}, {"\xC2", 1}, {kDash, 45}, {"\xB4\n", 1}}));
  out.write("\xB3   Name    \xB3  Size  \xB3  Date  \xFB\xB3 Description"
            "                                 \xB3\n");
  out.write(host::runs({{"\xC0", 1}, {kDash, 11}, {"\xC1", 1}, {kDash, 8}, {"\xC1", 1}, {kDash, 9}, {"\xC1", 1}, {kDash, 45}, {"\xD9\n", 1}}));
  return static_cast<int>(out.lines() - before);
}

host::Status writearea(const areaview& area, blockcontext& with) {
  outputs& out = with.out;
  host::Console& console = with.console;
  AreaSink* sink = with.sink;
  writehead(out.filelist, area.areanumber, area.area.name, false);
  if (area.files.empty()) out.filelist.write("\xB0\xB1\xB2  NOT AVAILABLE  **  NOT AVAILABLE  \xB2\xB1\xB0\n");
  if (sink) sink->beginarea(area.areanumber, area.area.name, area.area.filepath, area.folder);

  // Read once for the area: a run that goes past midnight dates each area
  // by the day it began.
  host::CivilDate today = with.clock.todayutc();
  int todaynumber = daynumber(today.year1900, today.month0 + 1, today.mday);
  std::vector<std::string_view> lines;
  bool plainpath = area.area.filepath.find('\n') == std::string::npos;
  bool newfileshead = false;
  tally sums;
  bool progress = console.terminal();
  std::string number;
  for (const fileentry& file : area.files) {
    packeddate date = unpackdate(file.date);
    char marker = ' ';
    if (ageindays(todaynumber, date) <= with.newdays) {
      marker = kNewMarker;
      ++sums.newfiles;
      if (!newfileshead) {
        writehead(out.newfiles, area.areanumber, area.area.name, true);
        newfileshead = true;
      }
      writeentry(out.newfiles, file, marker, with.text);
    }
    ++sums.files;
    sums.bytes.add(file.size);
    lines.clear();
    sums.lost += writeentry(out.filelist, file, marker, with.text, sink ? &lines : nullptr).lost;
    writecatalogue(out.catalogue, file, date, area.area.filepath, plainpath);
    if (sink) sink->entry(file, marker == kNewMarker, lines);
    if (progress && out.filelist.lines() % 5 == 0) {
      number.clear();
      host::appendnumber(number, out.filelist.lines(), 6);
      number += " \r";
      console.write(number);
    }
  }
  out.filelist.printf("\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4 Files: %-8lld "
                      "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4 Bytes: %-10s "
                      "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\n",
                      static_cast<long long>(sums.files), sums.bytes.text().c_str());
  with.sums.add(sums);
  return sink ? sink->endarea() : host::Status{};
}

}  // namespace entries
