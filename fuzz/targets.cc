/*
 * Turns arbitrary bytes into calls of the program's parsers, encoders and writers and aborts at
 * the first property that does not hold. Results are checked against a second, plainer computation
 * kept here or in testutil, by a round trip through the written form, or against sizes and line
 * counts. Targets that need settings besides their text peel them off the front of the input with
 * Bytes, so one input gives the same run each time. A change to the order of those reads changes
 * what kept inputs mean. Callers reach the targets through the table that alltargets returns.
 */
#include "fuzz/targets.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "areas/arearec.h"
#include "areas/textform.h"
#include "driver/defget.h"
#include "driver/journal.h"
#include "entries/areablock.h"
#include "entries/description.h"
#include "entries/entry.h"
#include "host/console.h"
#include "dos/dospath.h"
#include "host/fs.h"
#include "host/memoryfile.h"
#include "dos/textout.h"
#include "listing/loadfiles.h"
#include "listing/passes.h"
#include "tests/desclookup.h"
#include "tests/testutil.h"
#include "web/escape.h"

namespace fuzz {

namespace {

// Unlike assert, this check stays in builds that define NDEBUG. The property is printed first
// because abort does not come back, and its text is the clue to which check failed.
void require(bool holds, const char* property) {
  if (holds) return;
  std::fprintf(stderr, "fuzz property broken: %s\n", property);
  std::abort();
}

// Takes the input apart from the front; past its end every byte reads as 0.
class Bytes {
 public:
  // Keeps a view, not a copy: the pieces that take and rest hand out point into the caller's data,
  // which has to outlive them.
  explicit Bytes(std::string_view data) : data_(data) {}
  uint8_t byte() {
    // The loop in journalinput depends on this zero: it is what stops it once the input has run
    // out.
    if (data_.empty()) return 0;
    auto value = static_cast<uint8_t>(data_.front());
    data_.remove_prefix(1);
    return value;
  }
  uint16_t word() {
    // Two statements fix which byte is read first; in a single expression the order of the two
    // calls would be open. The bytes 0x34 0x12 give 0x1234.
    uint16_t low = byte();
    uint16_t high = byte();
    return static_cast<uint16_t>(low | high << 8);
  }
  std::string_view take(size_t count) {
    // substr cuts count down to what is left, so the piece may be shorter than asked for.
    // Advancing by the size of the piece rather than by count keeps remove_prefix within the data.
    std::string_view piece = data_.substr(0, count);
    data_.remove_prefix(piece.size());
    return piece;
  }
  std::string_view rest() { return take(data_.size()); }

 private:
  std::string_view data_;
};

bool samerecord(const areas::arearec& a, const areas::arearec& b) {
  // The reserved bytes are compared too, so a round trip that loses them fails although no other
  // code here looks at them.
  return a.name == b.name && a.listpath == b.listpath && a.filepath == b.filepath && a.level == b.level &&
         a.flags == b.flags && a.reserved == b.reserved;
}

bool samerecords(const std::vector<areas::arearec>& a, const std::vector<areas::arearec>& b) {
  // Passing both ends makes lists of different length unequal; with b.begin() alone a longer a
  // would be compared past the end of b.
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), samerecord);
}

// What a number of the definition file must be, read with strtoll: an
// optional sign and digits only, within 0 to 65535.
std::optional<long> referencenumber(const std::string& text) {
  // digits is the index of the first digit, 0 or 1. Empty text and a lone sign both have size
  // equal to it and are refused. The search also refuses leading blanks, which strtoll would skip,
  // and a NUL, at which it would stop.
  size_t digits = !text.empty() && (text[0] == '+' || text[0] == '-') ? 1 : 0;
  if (text.size() == digits || text.find_first_not_of("0123456789", digits) != std::string::npos)
    return std::nullopt;
  // strtoll sets errno on overflow but does not clear it on success, so an old ERANGE would refuse
  // a good number. "-0" passes as 0, while "-1" and "65536" fall to the range test.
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
  // Without a blank find_first_of gives npos and min leaves 12, the longest name returned.
  // "README.TXT  readme" gives "README.TXT"; a line that starts with a blank gives an empty name,
  // which entriesinput skips.
  return std::string(line.substr(0, std::min<size_t>(line.find_first_of(" \t\r"), 12)));
}

// Counts line ends, not lines: a last line without its '\n' is not in the number.
size_t lineends(std::string_view text) { return static_cast<size_t>(std::count(text.begin(), text.end(), '\n')); }

// The code points of UTF-8 text; nullopt unless it is well formed: no
// overlong form, no surrogate, nothing past U+10FFFF.
std::optional<std::u32string> utf8points(std::string_view text) {
  // Indexed by sequence length: the least code point that needs so many bytes. The bytes C0 80
  // decode to 0 with length 2, which is below 0x80 and so an overlong form.
  static constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
  std::u32string points;
  for (size_t at = 0; at < text.size();) {
    auto lead = static_cast<unsigned char>(text[at]);
    // The high bits of the lead byte give the length. A continuation byte, or a lead from 0xF8 on,
    // matches no case and gets 0, which the next line refuses together with a sequence cut off by
    // the end of the text.
    size_t length = lead < 0x80 ? 1 : lead >> 5 == 0x6 ? 2 : lead >> 4 == 0xE ? 3 : lead >> 3 == 0x1E ? 4 : 0;
    if (length == 0 || text.size() - at < length) return std::nullopt;
    // The mask drops the length bits: 0x1F for two bytes, 0x0F for three, 0x07 for four. For C3 A9
    // the lead leaves 3, and 3 << 6 | 0x29 is 0xE9.
    char32_t point = length == 1 ? lead : lead & (0x7F >> length);
    for (size_t k = 1; k < length; ++k) {
      auto next = static_cast<unsigned char>(text[at + k]);
      if ((next & 0xC0) != 0x80) return std::nullopt;
      point = point << 6 | (next & 0x3F);
    }
    if (point < kLeast[length] || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) return std::nullopt;
    points += point;
    at += length;
  }
  return points;
}

// The character a byte of board text stands for in code page 437; the
// control characters are their own.
char32_t cp437char(unsigned char c) {
  if (c < 0x80) return c;
  std::optional<std::u32string> points = utf8points(host::utf8form(c));
  // The lower bound 0xA0 also rules out the control characters U+0080 to U+009F, which a
  // conversion that passed the byte through unchanged would give.
  require(points && points->size() == 1 && (*points)[0] >= 0xA0,
          "a byte from 0x80 on is one printable character");
  return (*points)[0];
}

// What a page shows for a byte: no control character but the tab.
char32_t htmlchar(unsigned char c) { return (c < 0x20 && c != '\t') || c == 0x7F ? 0xFFFD : cp437char(c); }

// The characters a browser shows for escaped text, a reference counted as
// one; what stands for itself must be inert and a character of XML 1.0.
std::u32string htmlshown(std::u32string_view text) {
  // The only spellings accepted. A browser would read others, such as a hexadecimal form of the
  // quote, but an escaper that starts to write one fails here until the table knows it.
  static constexpr std::pair<std::u32string_view, char32_t> kReferences[] = {
      {U"&amp;", '&'}, {U"&lt;", '<'}, {U"&gt;", '>'}, {U"&quot;", '"'}, {U"&#39;", '\''}, {U"&#xFFFD;", 0xFFFD}};
  std::u32string shown;
  while (!text.empty()) {
    char32_t c = text.front();
    if (c == '&') {
      const auto* reference = std::find_if(std::begin(kReferences), std::end(kReferences),
                                           [&](const auto& known) { return text.starts_with(known.first); });
      require(reference != std::end(kReferences), "a '&' starts a character reference");
      // The reference counts as one character and is skipped whole, so "&lt;b" yields two
      // characters. escapeinput needs this to match characters with input bytes by position.
      shown += reference->second;
      text.remove_prefix(reference->first.size());
      continue;
    }
    require(c != '<' && c != '>' && c != '"' && c != '\'', "no markup or quote stands for itself");
    // Of the characters below 0x20 only the tab may stand for itself, so a raw line feed fails;
    // htmlchar expects U+FFFD in its place.
    require(c == '\t' || (c >= 0x20 && (c < 0x7F || c > 0x9F) && (c < 0xFFFE || c > 0xFFFF)),
            "no control character and no XML non-character is left");
    shown += c;
    text.remove_prefix(1);
  }
  return shown;
}

// The characters a JSON reader takes from the inside of a string; what
// stands for itself may close no string and open no markup.
std::u32string jsonshown(std::u32string_view text) {
  std::u32string shown;
  while (!text.empty()) {
    char32_t c = text.front();
    text.remove_prefix(1);
    // The slash is missing from this list on purpose of the format: JSON allows it both bare and
    // escaped, and the branch for escapes below takes "\/" as well.
    if (c != '\\') {
      require(c >= 0x20 && c != 0x7F && c != '"' && c != '<' && c != '>' && c != '&',
              "no control character, quote or markup stands for itself");
      shown += c;
      continue;
    }
    require(!text.empty(), "a backslash starts an escape");
    char32_t kind = text.front();
    text.remove_prefix(1);
    // The two strings run in parallel: the place of a letter in kSingle is the place of its
    // meaning in kMeant. 'n' is found at 5, and kMeant[5] is the line feed.
    static constexpr std::u32string_view kSingle = U"\"\\/bfnrt", kMeant = U"\"\\/\b\f\n\r\t";
    if (size_t which = kSingle.find(kind); which != std::u32string_view::npos) {
      shown += kMeant[which];
      continue;
    }
    require(kind == 'u' && text.size() >= 4, "a backslash starts an escape");
    char32_t value = 0;
    for (char32_t digit : text.substr(0, 4)) {
      // Setting bit 0x20 folds 'A' to 'F' to lower case and leaves '0' to '9' as they are. The
      // digits 003c add up to 3 * 16 + 12 = 60, the '<'.
      size_t place = std::u32string_view(U"0123456789abcdef").find(digit | 0x20);
      require(place != std::u32string_view::npos, "a \\u escape has four hex digits");
      value = value * 16 + static_cast<char32_t>(place);
    }
    // Surrogate pairs are not joined; each escape counts as one character. That is enough here,
    // since no character of code page 437 lies past U+FFFF.
    shown += value;
    text.remove_prefix(4);
  }
  return shown;
}

// Both lists have to match in length and in order, so a parser that returns the right files in
// another order counts as wrong.
bool samejournal(const driver::journal& a, const driver::journal& b) {
  auto sameappended = [](const driver::appendedfile& x, const driver::appendedfile& y) {
    return x.path == y.path && x.size == y.size && x.ctrlzlast == y.ctrlzlast;
  };
  auto samereplaced = [](const driver::replacedfile& x, const driver::replacedfile& y) {
    return x.target == y.target && x.staged == y.staged && x.backup == y.backup;
  };
  return std::equal(a.appended.begin(), a.appended.end(), b.appended.begin(), b.appended.end(), sameappended) &&
         std::equal(a.replaced.begin(), a.replaced.end(), b.replaced.begin(), b.replaced.end(), samereplaced);
}

// The journal of `record` read back is `record`, and no first lines of it
// are a journal: a run that took them for one would undo part of a commit.
void checkjournal(const driver::journal& record) {
  std::string text = testutil::formatjournal(record);
  std::optional<driver::journal> back = driver::parsejournal(text);
  require(back && samejournal(*back, record), "a written journal reads back as the files it names");
  // Compares the text as well as the files, so there is one spelling for a given journal.
  require(testutil::formatjournal(*back) == text, "a journal read back is written as before");
  // Cuts after each line end except the last. For "a\nb\n" it tries "a\n" and stops at the second
  // line end, because end + 1 is then the size of the text.
  for (size_t end = text.find('\n'); end + 1 < text.size(); end = text.find('\n', end + 1))
    require(!driver::parsejournal(text.substr(0, end + 1)), "the first lines of a journal are no journal");
  // Nothing shows whether a last line without its end was written whole, so it has to be refused
  // even when its words look complete.
  require(!driver::parsejournal(text.substr(0, text.size() - 1)), "a journal without its last line end is none");
}

}  // namespace

void deflookupinput(std::string_view data) {
  std::vector<std::string> keys = {"OUTPUT",     "NEWFIL",  "FILECFG",  "!FILEFLAGS", "FILEFLAGS",
                                   "FILEACCESS", "NEWDAYS", "LOSTTEXT", dos::drivekey('C')};
  // A key the input itself chooses, so that any token can be found.
  keys.push_back(firstword(data.substr(0, data.find('\n'))));
  for (const std::string& key : keys) {
    // The same lookup in two forms: deflookup gives one word, deflookupline the rest of the line.
    // Where the word is "not", the line may be "not here", but it may not be missing or begin
    // otherwise.
    std::optional<std::string> value = driver::deflookup(data, key);
    std::optional<std::string> line = driver::deflookupline(data, key);
    require(line.has_value() == value.has_value() && (!line || line->starts_with(*value)),
            "a whole-line value is found on the line of the word value and begins with it");
    // The explicit length 3 keeps the NUL in the set, where a plain literal would end before it.
    // An empty line value fails as well, since size() - 1 then wraps round to npos.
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
  // The raw input goes through too, so shapes that a word value cannot have, such as empty text or
  // digits with blanks between them, are also compared with strtoll.
  checknumber(data);
}

void areasinput(std::string_view data) {
  Bytes in(data);
  areas::selection rule;
  rule.fileaccess = in.word();
  rule.notfileflags = in.take(in.byte() % 8);
  rule.fileflags = in.take(in.byte() % 8);
  // A byte ends at 255, so this gives 1 to 256. Small reads end inside records and make
  // AreaFile::next put the pieces together.
  size_t chunk = in.byte() % 300 + 1;
  std::string_view records = in.rest();

  areas::AreaFile file(std::make_unique<testutil::ChunkedFile>(std::string(records), chunk));
  areas::arearec area;
  size_t count = 0;
  while (file.next(area)) {
    ++count;
    for (const std::string* text : {&area.name, &area.listpath, &area.filepath}) {
      require(text->size() <= areas::kTextField, "a text field holds at most 80 bytes");
      require(text->find('\0') == std::string::npos, "a text field stops at its NUL");
    }
    // Compares records, not bytes: decoding drops what follows the NUL in a text field, and
    // encoding fills that part with zeros, so the bytes may differ from the input.
    require(samerecord(areas::decodearea(areas::encodearea(area)), area),
            "a decoded record encodes to the same record");
    areas::verdict verdict = areas::judgearea(area, rule);
    require(areas::areaselect(area, rule) == (verdict == areas::verdict::listed), "areaselect follows judgearea");
    std::string written;
    // MemoryFile holds a pointer to written, so written has to be declared first and outlive
    // contents.
    dos::TextOut contents(std::make_unique<host::MemoryFile>(&written), "LISTING");
    contents.write(listing::contentsentry(area.name) + "\n");
    require(contents.close().ok, "writes to memory don't fail");
    require(written.size() == listing::kContentsEntryBytes, "a contents entry takes 81 bytes in the file");
  }
  require(!file.failed(), "reads from memory don't fail");
  // The division rounds down: two records and a tail of ten bytes have to give a count of 2.
  require(count == records.size() / areas::kRecordSize, "every whole record is read, a tail is not");
  // Decodes straight from the input, with no AreaFile in between. With fewer bytes than a record
  // this reaches the early return of decodearea, which next does not, as it passes whole records.
  areas::decodearea(records.substr(0, areas::kRecordSize));
}

void areasourceinput(std::string_view data) {
  areas::parsedsource parsed = areas::parsesource(data);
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
  // Steps by whole records, which comes out even because encodearea returns exactly kRecordSize
  // bytes for each.
  for (std::string_view rest = binary; !rest.empty(); rest.remove_prefix(areas::kRecordSize))
    built.push_back(areas::decodearea(rest.substr(0, areas::kRecordSize)));
  require(samerecords(built, parsed.records), "the built area file holds the parsed records");

  std::string text = areas::writesource(parsed.records);
  areas::parsedsource again = areas::parsesource(text);
  require(!again.error, "a written source parses");
  require(samerecords(again.records, parsed.records), "a written source parses to the records written");
  // The input may spell the same records in another way, so the second written text is compared
  // with the first and not with data.
  require(areas::writesource(again.records) == text, "writing the source again gives the same text");
}

void entriesinput(std::string_view data) {
  Bytes in(data);
  // One byte holds two settings: 0x35 means five file specs from the low half and reads of three
  // bytes from the high half.
  uint8_t first = in.byte();
  size_t count = first % 16;
  // The size of the reads that hand FILES.BBS to the text stream; 0: all
  // of it at once.
  size_t chunk = first >> 4 ? first >> 4 : SIZE_MAX;
  // The lost text is a word of the definition file, read as the run reads
  // it: never a line end in it.
  std::string losttext =
      driver::deflookup("LOSTTEXT " + std::string(in.take(in.byte() % 8)), "LOSTTEXT").value_or("");
  // The cast through int8_t keeps the sign, so 0xFF becomes -1 and negative day counts are tried
  // too.
  auto newdays = static_cast<int16_t>(static_cast<int8_t>(in.byte()));
  host::CivilDate today;
  // Gives the years 1980 to 2107. Days run to 31 in each month, so dates like 31 February reach
  // the code that works out what is new.
  today.year1900 = 80 + in.byte() % 128;
  today.month0 = in.byte() % 12;
  today.mday = in.byte() % 31 + 1;
  struct filespec {
    uint8_t selector;  // high bit: the name follows literally; else a line number
    std::string literal;
    uint16_t date;
    uint16_t size;
  };
  // The specs stand before the description file in the input, so a name given by line number can't
  // be looked up yet; the selector is kept until the lines are known. A selector of 0x83 takes a
  // literal name of four bytes.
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
    // The remainder makes each selector hit a line: 9 with four lines takes the second one.
    if (!(spec.selector & 0x80) && !lines.empty()) name = firstword(lines[spec.selector % lines.size()]);
    if (name.empty() || name.find_first_of(std::string_view("\0/", 2)) != std::string::npos) continue;
    table.push_back({name, spec.size, spec.date, 0});
  }
  listing::sortfiles(table);
  // unique drops only equal neighbours, so it depends on the sort just before it to bring equal
  // names together.
  table.erase(std::unique(table.begin(), table.end(),
                          [](const auto& a, const auto& b) { return a.name == b.name; }),
              table.end());

  // The run reads FILES.BBS through a text stream, velkaro-areas holds it
  // whole: both must find the same.
  entries::filetable wholetable = table;
  entries::descfile desc;
  testutil::loadtext(desc, raw);
  // Indexing sets descpos in the table it is given, so each way of reading works on its own copy
  // and the two can be compared entry by entry.
  entries::descindex whole = entries::indexdesc(desc, wholetable);
  testutil::ChunkedFile file(raw, chunk);
  entries::descindex index = entries::indexdesc(&file, table);
  for (size_t i = 0; i < table.size(); ++i)
    require(table[i].descpos == wholetable[i].descpos &&
                entries::getdesc(index, table[i]) == entries::getdesc(whole, wholetable[i]),
            "the text stream finds what the file held whole gives");
  for (const entries::fileentry& entry : table) {
    // Position 0 is let through by itself, since in an empty file no position lies below
    // raw.size().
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

  // The text outputs hold pointers to these strings, so the strings are declared first and go away
  // last.
  std::string listingtext, newfilestext, cataloguetext;
  dos::TextOut listing(std::make_unique<host::MemoryFile>(&listingtext), "LISTING");
  dos::TextOut newfiles(std::make_unique<host::MemoryFile>(&newfilestext), "NEWFILES");
  dos::TextOut catalogue(std::make_unique<host::MemoryFile>(&cataloguetext), "DUPELST.TXT");
  entries::entrycontext context{&index, losttext};
  for (const entries::fileentry& entry : table) {
    int64_t before = listing.lines();
    // These lines stay in the listing, and writearea adds to them below. The totals compared at
    // the end therefore cover both.
    int written = entries::writeentry(listing, entry, ' ', context).lines;
    require(written >= 1 && listing.lines() - before == written, "writeentry counts the lines it writes");
  }

  entries::outputs out{listing, newfiles, catalogue};
  areas::arearec area;
  area.name = "Fuzz_Area";
  area.filepath = "C:\\FILES\\";
  // A fixed date in place of the real one makes the same input give the same new-files list on any
  // day.
  testutil::FixedClock clock(today);
  testutil::CapturingConsole console;
  entries::tally sums;
  entries::blockcontext with{newdays, context, out, clock, console, sums};
  require(entries::writearea({1, area, table}, with).ok, "an area without a sink writes");
  // The writeentry calls above were given no tally, so sums holds just what writearea counted.
  require(sums.files == static_cast<int64_t>(table.size()), "every file is counted");

  // Takes the counts while the outputs are open, and looks at the strings only after each close
  // has reported success.
  int64_t listinglines = listing.lines();
  int64_t newfileslines = newfiles.lines();
  int64_t cataloguelines = catalogue.lines();
  for (dos::TextOut* text : {&listing, &newfiles, &catalogue}) require(text->close().ok, "memory files don't fail");
  require(lineends(listingtext) == static_cast<size_t>(listinglines), "the listing holds the lines counted");
  require(lineends(newfilestext) == static_cast<size_t>(newfileslines), "the new-files list holds the lines counted");
  require(lineends(cataloguetext) == static_cast<size_t>(cataloguelines), "the catalogue holds the lines counted");
}

void escapeinput(std::string_view data) {
  struct escaper {
    std::string (*escape)(std::string_view, web::spelling);
    char* (*put)(char*, std::string_view, web::spelling);
    std::u32string (*shown)(std::u32string_view);
    char32_t (*meant)(unsigned char);
  };
  // Both escapers pass the same checks and differ in what they should show: HTML replaces most
  // control characters by U+FFFD, while JSON has to give them back through escapes.
  for (const escaper& kind : {escaper{web::htmlescape, web::puthtml, htmlshown, htmlchar},
                              escaper{web::jsonescape, web::putjson, jsonshown, cp437char}}) {
    std::string out = kind.escape(data, web::spelling::cp437);
    std::optional<std::u32string> points = utf8points(out);
    require(points.has_value(), "escaped text is well-formed UTF-8");
    std::u32string shown = kind.shown(*points);
    // Has to come before the loop, which reads shown at each index of data.
    require(shown.size() == data.size(), "every byte becomes one character");
    for (size_t i = 0; i < data.size(); ++i)
      require(shown[i] == kind.meant(static_cast<unsigned char>(data[i])), "every byte shows as its character");
    // Escaping goes a byte at a time, the writers a block of bytes at a
    // time: the two parts of a text split anywhere escape to its whole.
    size_t split = data.empty() ? 0 : static_cast<unsigned char>(data[0]) % (data.size() + 1);
    // The first byte picks the split, from 0 up to the full size. For a text of three bytes
    // starting with 'A', 65 % 4 = 1 leaves one byte in the first part.
    require(kind.escape(data.substr(0, split), web::spelling::cp437) +
                    kind.escape(data.substr(split), web::spelling::cp437) ==
                out,
            "a text escapes as its parts do");
    // Just the room promised, so that AddressSanitizer sees a write past it.
    auto room = std::make_unique_for_overwrite<char[]>(web::kMostPerByte * data.size());
    // The writer returns the end of what it wrote. For empty data the room is zero bytes, so it
    // has to return its start and write nothing.
    char* end = kind.put(room.get(), data, web::spelling::cp437);
    require(std::string_view(room.get(), static_cast<size_t>(end - room.get())) == out,
            "the writer into a buffer writes the escaped text");
  }
}

void journalinput(std::string_view data) {
  if (std::optional<driver::journal> parsed = driver::parsejournal(data)) {
    for (const driver::appendedfile& file : parsed->appended)
      require(!file.path.empty() && file.size >= -1, "an appended file has a path and a size or -1");
    for (const driver::replacedfile& file : parsed->replaced)
      require(!file.target.empty(), "a replaced file has a path");
    checkjournal(*parsed);
  }
  // The same bytes as the files of a commit, with any bytes in their paths.
  Bytes in(data);
  driver::journal record;
  while (uint8_t kind = in.byte()) {
    // Bit 0 chooses between an appended and a replaced file, and bit 1 is the ctrlzlast flag of an
    // appended one.
    if (kind & 1) {
      uint64_t bits = 0;
      for (int i = 0; i < 8; ++i) bits = bits << 8 | in.byte();
      // The members in braces are read left to right, so the path is taken after the size bytes.
      // max turns each negative size into -1, the least that a parsed journal may hold.
      driver::appendedfile file{std::string(in.take(in.byte() % 32)), std::max<int64_t>(static_cast<int64_t>(bits), -1),
                                (kind & 2) != 0};
      if (!file.path.empty()) record.appended.push_back(std::move(file));
    } else {
      driver::replacedfile file;
      // target, staged and backup are read in this order. Only an empty target drops the file; the
      // other two may be empty.
      for (std::string* path : {&file.target, &file.staged, &file.backup}) *path = in.take(in.byte() % 32);
      if (!file.target.empty()) record.replaced.push_back(std::move(file));
    }
  }
  // Also runs for a record without files, as when the input starts with a zero byte.
  checkjournal(record);
}

std::span<const target> alltargets() {
  // Static storage keeps the returned span valid after the call. The replay test makes one test
  // for each row and takes begin and end from separate calls, so both calls have to give the same
  // array.
  static constexpr target kTargets[] = {
      {"deflookup", deflookupinput},
      {"areas", areasinput},
      {"areasource", areasourceinput},
      {"entries", entriesinput},
      {"escape", escapeinput},
      {"journal", journalinput},
  };
  return kTargets;
}

}  // namespace fuzz
