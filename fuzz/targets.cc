#include "fuzz/targets.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "areas/arearec.h"
#include "driver/areastool_source.h"
#include "driver/defget.h"
#include "entries/areablock.h"
#include "entries/description.h"
#include "entries/entry.h"
#include "host/console.h"
#include "dos/dospath.h"
#include "host/fs.h"
#include "dos/textout.h"
#include "listing/loadfiles.h"
#include "listing/passes.h"
#include "tests/desclookup.h"
#include "tests/testutil.h"

namespace fuzz {

namespace {

void require(bool holds, const char* property) {
  if (holds) return;
  std::fprintf(stderr, "fuzz property broken: %s\n", property);
  std::abort();
}

// Takes the input apart from the front; past its end every byte reads as 0.
class Bytes {
 public:
  explicit Bytes(std::string_view data) : data_(data) {}
  uint8_t byte() {
    if (data_.empty()) return 0;
    auto value = static_cast<uint8_t>(data_.front());
    data_.remove_prefix(1);
    return value;
  }
  uint16_t word() {
    uint16_t low = byte();
    uint16_t high = byte();
    return static_cast<uint16_t>(low | high << 8);
  }
  std::string_view take(size_t count) {
    std::string_view piece = data_.substr(0, count);
    data_.remove_prefix(piece.size());
    return piece;
  }
  std::string_view rest() { return take(data_.size()); }

 private:
  std::string_view data_;
};

bool samerecord(const areas::arearec& a, const areas::arearec& b) {
  return a.name == b.name && a.listpath == b.listpath && a.filepath == b.filepath && a.level == b.level &&
         a.flags == b.flags && a.reserved == b.reserved;
}

bool samerecords(const std::vector<areas::arearec>& a, const std::vector<areas::arearec>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), samerecord);
}

// What a number of the definition file must be, read with strtoll: an
// optional sign and digits only, within 0 to 65535.
std::optional<long> referencenumber(const std::string& text) {
  size_t digits = !text.empty() && (text[0] == '+' || text[0] == '-') ? 1 : 0;
  if (text.size() == digits || text.find_first_not_of("0123456789", digits) != std::string::npos)
    return std::nullopt;
  errno = 0;
  long long value = std::strtoll(text.c_str(), nullptr, 10);
  if (errno == ERANGE || value < 0 || value > 65535) return std::nullopt;
  return static_cast<long>(value);
}

void checknumber(std::string_view text) {
  require(driver::defnumber(text, 0, 65535) == referencenumber(std::string(text)),
          "defnumber agrees with strtoll");
}

// The first word of a line, as a directory might report a name.
std::string firstword(std::string_view line) {
  return std::string(line.substr(0, std::min<size_t>(line.find_first_of(" \t\r"), 12)));
}

size_t lineends(std::string_view text) { return static_cast<size_t>(std::count(text.begin(), text.end(), '\n')); }

}  // namespace

void deflookupinput(std::string_view data) {
  std::vector<std::string> keys = {"OUTPUT",     "NEWFIL",  "FILECFG",  "!FILEFLAGS", "FILEFLAGS",
                                   "FILEACCESS", "NEWDAYS", "LOSTTEXT", dos::drivekey('C')};
  // A key the input itself chooses, so that any token can be found.
  keys.push_back(firstword(data.substr(0, data.find('\n'))));
  for (const std::string& key : keys) {
    std::optional<std::string> value = driver::deflookup(data, key);
    std::optional<std::string> line = driver::deflookupline(data, key);
    require(line.has_value() == value.has_value() && (!line || line->starts_with(*value)),
            "a whole-line value is found on the line of the word value and begins with it");
    if (line)
      require(line->find_first_of(std::string_view("\r\n\0", 3)) == std::string::npos &&
                  line->find_first_of(" \t") != 0 && line->find_last_of(" \t") != line->size() - 1,
              "a whole-line value holds no line end or NUL and no blanks at its ends");
    if (!value) continue;
    require(!value->empty(), "a value is never empty");
    require(value->size() <= 254, "a value fits one line read");
    require(value->find_first_of(std::string_view(" \t\r\n\0", 5)) == std::string::npos,
            "a value holds no separator and no NUL");
    checknumber(*value);
  }
  checknumber(data);
}

void areasinput(std::string_view data) {
  Bytes in(data);
  areas::selection rule;
  rule.fileaccess = in.word();
  rule.notfileflags = in.take(in.byte() % 8);
  rule.fileflags = in.take(in.byte() % 8);
  size_t chunk = in.byte() % 300 + 1;
  std::string_view records = in.rest();

  areas::AreaFile file(std::make_unique<testutil::ChunkedFile>(std::string(records), chunk));
  host::CapturingConsole console;
  areas::arearec area;
  size_t count = 0;
  while (file.next(area)) {
    ++count;
    for (const std::string* text : {&area.name, &area.listpath, &area.filepath}) {
      require(text->size() <= areas::kTextField, "a text field holds at most 80 bytes");
      require(text->find('\0') == std::string::npos, "a text field stops at its NUL");
    }
    require(samerecord(areas::decodearea(areas::encodearea(area)), area),
            "a decoded record encodes to the same record");
    areas::verdict verdict = areas::judgearea(area, rule);
    require(areas::areaselect(area, rule, console) == (verdict == areas::verdict::listed),
            "areaselect follows judgearea");
    std::string written;
    dos::TextOut contents(std::make_unique<host::MemoryFile>(&written), "LISTING");
    contents.write(listing::contentsentry(area.name) + "\n");
    contents.close();
    require(written.size() == listing::kContentsEntryBytes, "a contents entry takes 81 bytes in the file");
  }
  require(!file.failed(), "reads from memory don't fail");
  require(count == records.size() / areas::kRecordSize, "every whole record is read, a tail is not");
  areas::decodearea(records.substr(0, areas::kRecordSize));
}

void areasourceinput(std::string_view data) {
  driver::parsedsource parsed = driver::parsesource(data);
  if (parsed.error) {
    require(parsed.error->line >= 1 && static_cast<size_t>(parsed.error->line) <= lineends(data) + 1,
            "an error names a line of the text");
    require(!parsed.error->message.empty(), "an error says what is wrong");
    return;
  }
  std::string binary;
  for (const areas::arearec& area : parsed.records) {
    require(area.name.size() <= areas::kTextField && area.listpath.size() <= areas::kTextField &&
                area.filepath.size() <= areas::kTextField,
            "a text field holds at most 80 bytes");
    binary += areas::encodearea(area);
  }
  std::vector<areas::arearec> built;
  for (std::string_view rest = binary; !rest.empty(); rest.remove_prefix(areas::kRecordSize))
    built.push_back(areas::decodearea(rest.substr(0, areas::kRecordSize)));
  require(samerecords(built, parsed.records), "the built area file holds the parsed records");

  std::string text = driver::writesource(parsed.records);
  driver::parsedsource again = driver::parsesource(text);
  require(!again.error, "a written source parses");
  require(samerecords(again.records, parsed.records), "a written source parses to the records written");
  require(driver::writesource(again.records) == text, "writing the source again gives the same text");
}

void entriesinput(std::string_view data) {
  Bytes in(data);
  size_t count = in.byte() % 16;
  // The lost text is a word of the definition file, read as the run reads
  // it: never a line end in it.
  std::string losttext =
      driver::deflookup("LOSTTEXT " + std::string(in.take(in.byte() % 8)), "LOSTTEXT").value_or("");
  auto newdays = static_cast<int16_t>(static_cast<int8_t>(in.byte()));
  host::CivilDate today;
  today.year1900 = 80 + in.byte() % 128;
  today.month0 = in.byte() % 12;
  today.mday = in.byte() % 31 + 1;
  struct filespec {
    uint8_t selector;  // high bit: the name follows literally; else a line number
    std::string literal;
    uint16_t date;
    uint16_t size;
  };
  std::vector<filespec> specs;
  for (size_t i = 0; i < count; ++i) {
    filespec spec{in.byte(), {}, 0, 0};
    if (spec.selector & 0x80) spec.literal = in.take((spec.selector & 0x0F) + 1);
    spec.date = in.word();
    spec.size = in.word();
    specs.push_back(std::move(spec));
  }
  std::string raw(in.rest());

  // Names as a directory reports them: not empty, no NUL, no slash, distinct;
  // most of them taken from the description file so that they are found.
  std::vector<std::string_view> lines = testutil::splitlines(raw);
  entries::filetable table;
  for (const filespec& spec : specs) {
    std::string name = spec.literal;
    if (!(spec.selector & 0x80) && !lines.empty()) name = firstword(lines[spec.selector % lines.size()]);
    if (name.empty() || name.find_first_of(std::string_view("\0/", 2)) != std::string::npos) continue;
    table.push_back({name, spec.size, spec.date, 0});
  }
  listing::sortfiles(table);
  table.erase(std::unique(table.begin(), table.end(),
                          [](const auto& a, const auto& b) { return a.name == b.name; }),
              table.end());

  entries::descfile desc;
  desc.loadtext(raw);
  entries::descindex index = entries::indexdesc(desc, table);
  for (const entries::fileentry& entry : table) {
    require(entry.descpos >= 0 && (entry.descpos == 0 || static_cast<size_t>(entry.descpos) < raw.size()),
            "an indexed position lies in the file");
    std::optional<std::string_view> found = entries::getdesc(index, entry.name);
    require(!found || (found->size() <= entries::kDescCapacity && found->starts_with(entry.name)),
            "a description fits its buffer and begins with the name");
    // The index follows every lookup at once; a search from the position
    // alone must find the same.
    testutil::lookupresult searched = testutil::plainlookup(raw, entry.name, entry.descpos);
    require(found.has_value() == searched.found && (!found || *found == searched.text),
            "the index keeps what a search from the position finds");
  }

  std::string listingtext, newfilestext, cataloguetext;
  dos::TextOut listing(std::make_unique<host::MemoryFile>(&listingtext), "LISTING");
  dos::TextOut newfiles(std::make_unique<host::MemoryFile>(&newfilestext), "NEWFILES");
  dos::TextOut catalogue(std::make_unique<host::MemoryFile>(&cataloguetext), "DUPELST.TXT");
  entries::entrycontext context{&index, losttext};
  for (const entries::fileentry& entry : table) {
    int64_t before = listing.lines();
    int written = entries::writeentry(listing, entry, ' ', context);
    require(written >= 1 && listing.lines() - before == written, "writeentry counts the lines it writes");
  }

  entries::outputs out{listing, newfiles, catalogue};
  areas::arearec area;
  area.name = "Fuzz_Area";
  area.filepath = "C:\\FILES\\";
  host::FixedClock clock(today);
  host::CapturingConsole console;
  entries::totals sums;
  entries::writearea({1, area, table}, newdays, context, out, clock, console, sums);
  require(sums.files == static_cast<int64_t>(table.size()), "every file is counted");

  int64_t listinglines = listing.lines();
  int64_t newfileslines = newfiles.lines();
  int64_t cataloguelines = catalogue.lines();
  for (dos::TextOut* text : {&listing, &newfiles, &catalogue}) require(text->close().ok, "memory files don't fail");
  require(lineends(listingtext) == static_cast<size_t>(listinglines), "the listing holds the lines counted");
  require(lineends(newfilestext) == static_cast<size_t>(newfileslines), "the new-files list holds the lines counted");
  require(lineends(cataloguetext) == static_cast<size_t>(cataloguelines), "the catalogue holds the lines counted");
}

std::span<const target> alltargets() {
  static constexpr target kTargets[] = {
      {"deflookup", deflookupinput},
      {"areas", areasinput},
      {"areasource", areasourceinput},
      {"entries", entriesinput},
  };
  return kTargets;
}

}  // namespace fuzz
