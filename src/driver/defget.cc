#include "driver/defget.h"

#include "host/cstring.h"
#include "dos/textin.h"

namespace driver {

namespace {

// A definition line is read 254 characters at a time.
constexpr size_t kDefLine = 254;

// The next token of `line` from `at`: separators before it are skipped, and
// it ends at the next separator. Empty when there is none.
std::string_view token(std::string_view line, size_t& at, std::string_view separators) {
  size_t start = line.find_first_not_of(separators, at);
  if (start == std::string_view::npos) {
    at = line.size();
    return {};
  }
  size_t end = line.find_first_of(separators, start);
  if (end == std::string_view::npos) end = line.size();
  at = end == line.size() ? end : end + 1;
  return line.substr(start, end - start);
}

// The value that `valueof(line, at)` finds after `key` on the first line
// that carries the key with one; `at` is where the key ends.
template <typename Valueof>
std::optional<std::string> findvalue(std::string_view deftext, std::string_view key, Valueof valueof) {
  dos::TextReader reader(deftext);
  std::string raw;
  while (reader.readline(kDefLine, raw)) {
    std::string_view line(raw);
    line = host::cstring(line);
    size_t at = 0;
    // The line end is no separator here: a key alone on its line keeps the
    // line end in its token and does not match.
    std::string_view first = token(line, at, " \r\t");
    if (first.empty() || first[0] == '#' || first != key) continue;
    std::string_view value = valueof(line, at);
    if (!value.empty()) return std::string(value);
  }
  return std::nullopt;
}

constexpr std::string_view kBlanks = " \n\r\t";

std::string_view trimmed(std::string_view text) {
  size_t start = text.find_first_not_of(kBlanks);
  if (start == std::string_view::npos) return {};
  return text.substr(start, text.find_last_not_of(kBlanks) + 1 - start);
}

}  // namespace

std::vector<defline> deflines(std::string_view deftext) {
  std::vector<defline> lines;
  dos::TextReader reader(deftext);
  std::string raw;
  int number = 1;
  while (reader.readline(kDefLine, raw)) {
    std::string_view line = host::cstring(raw);
    size_t at = 0;
    std::string_view first = token(line, at, " \r\t");
    // An empty line's word is its line end.
    if (!first.empty() && first[0] != '#' && first[0] != '\n') {
      defline found{number, std::string(first.substr(0, first.find('\n'))), {}, {}};
      // A key alone keeps its line end in its word and has no value.
      if (found.key.size() == first.size()) {
        found.value = token(line, at, kBlanks);
        found.rest = trimmed(line.substr(at));
      }
      lines.push_back(std::move(found));
    }
    if (raw.ends_with('\n')) ++number;
  }
  return lines;
}

std::optional<std::string> deflookup(std::string_view deftext, std::string_view key) {
  return findvalue(deftext, key, [](std::string_view line, size_t at) { return token(line, at, kBlanks); });
}

std::optional<std::string> deflookupline(std::string_view deftext, std::string_view key) {
  return findvalue(deftext, key, [](std::string_view line, size_t at) { return trimmed(line.substr(at)); });
}

std::optional<long> defnumber(std::string_view text, long low, long high) {
  bool negative = !text.empty() && text[0] == '-';
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  long value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
    // Past both bounds: no need to read on, and no overflow.
    if (value > high + 1 && value > -low + 1) return std::nullopt;
  }
  if (negative) value = -value;
  if (value < low || value > high) return std::nullopt;
  return value;
}

}  // namespace driver
