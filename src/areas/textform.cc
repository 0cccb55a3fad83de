/*
 * Converts area records to and from editable text. Parsing cuts the source into lines and feeds
 * them to one sourceparser, which gathers the keys of a block and turns it into a record at a
 * blank line or at the end of the text. The first error stops the parse and carries a line number.
 * Writing emits the same keys and quotes values that a plain line would not give back intact. The
 * parser works on code page 437 bytes, so UTF-8 input is converted before it and error messages
 * after it.
 */
#include "areas/textform.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <map>

#include "host/console.h"
#include "host/controlbyte.h"
#include "host/format.h"

namespace areas {

namespace {

constexpr std::string_view kBlanks = " \t";
constexpr std::string_view kFlagOrder = "ABCDEFGHIJKLMNOPQRSTUVWXYZ123456";
constexpr const char* kHexDigits = "0123456789ABCDEF";

// Gives a view into `text`, not a copy. A carriage return is no blank here, so line() takes it off
// first.
std::string_view trim(std::string_view text) {
  size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  size_t last = text.find_last_not_of(kBlanks);
  return text.substr(first, last - first + 1);
}

int hexvalue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string hexbyte(unsigned char byte) {
  return {kHexDigits[byte >> 4], kHexDigits[byte & 0x0F]};
}

// Parses one line's value, taking off the quotes of a quoted one. A failure
// leaves its reason in `error`.
std::string decodevalue(std::string_view value, std::string& error) {
  // Escapes count only inside quotes, so a plain C:\BBS keeps its backslashes.
  if (!value.starts_with('"')) return std::string(value);
  std::string text;
  for (size_t i = 1; i < value.size(); ++i) {
    char c = value[i];
    if (c == '"') {
      if (i + 1 != value.size()) error = "text after the closing quote";
      return text;
    }
    if (c != '\\') {
      text += c;
      continue;
    }
    // A backslash at the very end yields NUL here and falls through to the unknown-escape error.
    char escape = i + 1 < value.size() ? value[i + 1] : '\0';
    if (escape == '\\' || escape == '"') {
      text += escape;
      ++i;
    } else if (escape == 'x' && i + 3 < value.size() && hexvalue(value[i + 2]) >= 0 &&
               hexvalue(value[i + 3]) >= 0) {
      // \x1B gives 1 * 16 + 11 = 27. Skipping 3 here and 1 in the loop header passes all four
      // characters.
      text += static_cast<char>(hexvalue(value[i + 2]) * 16 + hexvalue(value[i + 3]));
      i += 3;
    } else {
      error = "unknown escape in quotes (use \\\\, \\\" or \\xHH)";
      return text;
    }
  }
  error = "missing closing quote";
  return text;
}

// The inverse of decodevalue. A double quote inside the value needs no quoting, because
// decodevalue looks for one at the start only: a"b is written as it stands.
std::string encodevalue(std::string_view value) {
  bool quote = !value.empty() &&
               (kBlanks.find(value.front()) != std::string_view::npos ||
                kBlanks.find(value.back()) != std::string_view::npos || value.front() == '"');
  for (char c : value) quote = quote || host::iscontrol(c);
  if (!quote) return std::string(value);
  std::string text = "\"";
  for (char c : value) {
    if (c == '\\' || c == '"')
      text += {'\\', c};
    else if (host::iscontrol(c))
      text += "\\x" + hexbyte(static_cast<unsigned char>(c));
    else
      text += c;
  }
  return text + "\"";
}

// The block being read: the record it builds and the line of every key seen.
struct openblock {
  int firstline = 0;
  arearec area;
  std::map<std::string, int, std::less<>> seen;
};

// Takes the source one line at a time. `block_` is empty between blocks; the first key line opens
// it and endblock() turns it into a record. The caller must call endblock() once more after the
// last line, since the text may end without a blank one.
class sourceparser {
 public:
  std::optional<sourceerror> line(int number, std::string_view text);
  std::optional<sourceerror> endblock();
  std::vector<arearec> records;

 private:
  std::optional<std::string> apply(std::string_view key, const std::string& value);
  std::optional<openblock> block_;
};

// Returns the problem, or nullopt once the value is stored; a refused value leaves `field` as it
// was. Exactly 80 bytes are allowed, as a full field needs no NUL.
std::optional<std::string> textfield(const std::string& value, std::string& field) {
  if (value.size() > kTextField)
    return host::format("%zu bytes, more than the %zu of the field", value.size(),
                        kTextField);
  // A quoted \x00 can bring a NUL in.
  if (value.find('\0') != std::string::npos) return "a NUL byte would end the field early";
  field = value;
  return std::nullopt;
}

// Stores one decoded value in the open block and returns a message without a line number, which
// line() adds. `block_` must be set.
std::optional<std::string> sourceparser::apply(std::string_view key, const std::string& value) {
  arearec& area = block_->area;
  if (key == "name") {
    if (value.empty()) return "an empty name: write \"empty\" for an empty slot";
    return textfield(value, area.name);
  }
  if (key == "empty") {
    if (!value.empty()) return "\"empty\" takes no value";
    return std::nullopt;
  }
  if (key == "listpath") return textfield(value, area.listpath);
  if (key == "filepath") return textfield(value, area.filepath);
  if (key == "level") {
    // The order matters: the length and digit tests come first so that std::stoul gets neither
    // text it can't parse nor a number too large for it. 65536 passes both and fails the last
    // test.
    if (value.empty() || value.size() > 5 || value.find_first_not_of("0123456789") != std::string::npos ||
        std::stoul(value) > 65535)
      return "the level is a number from 0 to 65535";
    area.level = static_cast<uint16_t>(std::stoul(value));
    return std::nullopt;
  }
  if (key == "flags") {
    area.flags = 0;
    if (value == "-") return std::nullopt;
    for (char letter : value) {
      // flagset gives -1 for a character that names no flag whatever the bits are, so 0 serves as
      // the probe. A dash is accepted only as the whole value: "A-" fails here.
      if (flagset(letter, 0) < 0)
        return host::format("\"%c\" is no flag letter (A to Z, 1 to 6, or - for none)", letter);
      // Finds the letter's bit by trying all 32, which leaves the mapping to flagset alone. "6A"
      // sets bit 0 and then bit 31, giving 0x80000001.
      for (int bit = 0; bit < 32; ++bit)
        if (flagset(letter, 1u << bit) == 1) area.flags |= 1u << bit;
    }
    return std::nullopt;
  }
  if (key == "reserved") {
    std::string digits;
    for (char c : value)
      if (kBlanks.find(c) == std::string_view::npos) digits += c;
    // 20 bytes need 40 digits. Checking them here keeps the -1 of hexvalue out of the bytes below.
    if (digits.size() != 2 * area.reserved.size() ||
        digits.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
      return host::format("\"reserved\" takes %zu hex digits", 2 * area.reserved.size());
    for (size_t i = 0; i < area.reserved.size(); ++i)
      area.reserved[i] = static_cast<uint8_t>(hexvalue(digits[2 * i]) * 16 + hexvalue(digits[2 * i + 1]));
    return std::nullopt;
  }
  return host::format(
      "unknown key \"%.*s\" (keys: name, empty, listpath, filepath, level, flags, reserved)",
      static_cast<int>(key.size()), key.data());
}

std::optional<sourceerror> sourceparser::line(int number, std::string_view text) {
  if (text.ends_with('\r')) text.remove_suffix(1);
  std::string_view content = trim(text);
  // Several blank lines in a row are harmless, because endblock() does nothing without an open
  // block.
  if (content.empty()) return endblock();
  if (content.starts_with('#')) return std::nullopt;

  // For a key with no value the search gives npos, which min turns into the content's length; the
  // value is then empty.
  size_t keyend = std::min(content.find_first_of(kBlanks), content.size());
  std::string_view key = content.substr(0, keyend);
  std::string_view rawvalue = trim(content.substr(keyend));
  if (!block_) block_ = openblock{number, {}, {}};

  // "name" and "empty" both say what the slot is; only one of them may.
  std::string_view slotkey = key == "empty" ? "name" : key;
  auto earlier = block_->seen.find(slotkey);
  if (earlier != block_->seen.end())
    return sourceerror{number, host::format("the block already has \"%.*s\" on line %d",
                                            static_cast<int>(slotkey.size()), slotkey.data(),
                                            earlier->second)};
  std::string error;
  std::string value = decodevalue(rawvalue, error);
  std::optional<std::string> problem = error.empty() ? apply(key, value) : error;
  if (problem) return sourceerror{number, *problem};
  // Noted under `slotkey`, so "empty" counts as "name" both for the duplicate test and for
  // endblock().
  block_->seen.emplace(slotkey, number);
  return std::nullopt;
}

std::optional<sourceerror> sourceparser::endblock() {
  if (!block_) return std::nullopt;
  // Moved out before the reset, so the next key line starts a fresh block while this one is still
  // being judged.
  openblock block = std::move(*block_);
  block_.reset();
  if (!block.seen.contains("name"))
    return sourceerror{block.firstline,
                       "the block has neither \"name\" nor \"empty\" (an empty slot)"};
  records.push_back(std::move(block.area));
  return std::nullopt;
}

// Pads the key to 10 columns; the longest keys have 8 letters, so at least two blanks precede the
// value. An empty value gives the bare key, which reads back as empty.
void writekey(std::string& text, const char* key, std::string_view value) {
  if (value.empty())
    text += host::format("%s\n", key);
  else
    text += host::format("%-10s", key) + encodevalue(value) + "\n";
}

}  // namespace

// 0x80000001 gives "A6", whatever order the source had the letters in.
std::string flagletters(uint32_t flags) {
  std::string letters;
  for (char letter : kFlagOrder)
    if (flagset(letter, flags) == 1) letters += letter;
  return letters.empty() ? "-" : letters;
}

parsedsource parsesource(std::string_view text) {
  sourceparser parser;
  parsedsource result;
  int number = 0;
  while (!text.empty() && !result.error) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    result.error = parser.line(++number, line);
  }
  // Closes a last block that has no blank line after it. Skipped after an error, which it would
  // otherwise overwrite.
  if (!result.error) result.error = parser.endblock();
  result.records = std::move(parser.records);
  return result;
}

parsedsource parseutf8source(std::string_view text) {
  host::cp437result converted = host::utf8tocp437(text);
  if (!converted.problem.empty()) {
    int line = 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<long>(converted.badat), '\n'));
    return {{}, sourceerror{line, converted.problem}};
  }
  parsedsource parsed = parsesource(converted.text);
  // A message can quote bytes of the source, such as an unknown key, and those are in code page
  // 437 by now.
  if (parsed.error) parsed.error->message = host::cp437toutf8(parsed.error->message);
  return parsed;
}

std::optional<std::string> readtextform(host::Fs& fs, const std::string& path) {
  auto file = fs.openread(path, nullptr);
  if (!file) return std::nullopt;
  // An area file shows its NUL in the first record: it is not read further.
  std::string text;
  char chunk[4096];
  size_t got = 0;
  do {
    // At the end of the file `got` is 0, so memchr looks at nothing and the loop ends.
    if (!file->read(chunk, sizeof chunk, got).ok || std::memchr(chunk, '\0', got)) return std::nullopt;
    text.append(chunk, got);
  } while (got > 0);
  if (text.empty()) return std::nullopt;
  return text;
}

std::string writesource(const std::vector<arearec>& records) {
  std::string text =
      "# Area records for \"velkaro-areas build\": one block per record, in file order.\n"
      "# Keys: name (or empty for an empty slot), listpath, filepath, level, flags,\n"
      "# reserved. Names and paths are UTF-8 here; the area file holds them in\n"
      "# code page 437.\n";
  int number = 0;
  for (const arearec& area : records) {
    // The leading line end makes the blank line that closes the block before.
    text += host::format("\n# area %d\n", ++number);
    bool empty = area.name.empty();
    if (empty)
      writekey(text, "empty", "");
    else
      writekey(text, "name", area.name);
    // An empty slot shows only what it holds besides its empty name.
    if (!empty || !area.listpath.empty()) writekey(text, "listpath", area.listpath);
    if (!empty || !area.filepath.empty()) writekey(text, "filepath", area.filepath);
    if (!empty || area.level != 0) writekey(text, "level", std::to_string(area.level));
    if (!empty || area.flags != 0) writekey(text, "flags", flagletters(area.flags));
    // Left out when all zero; the parser starts each record with zeros, so the record still reads
    // back the same.
    if (area.reserved != decltype(area.reserved){}) {
      std::string digits;
      for (uint8_t byte : area.reserved) digits += hexbyte(byte);
      writekey(text, "reserved", digits);
    }
  }
  return text;
}

}  // namespace areas
