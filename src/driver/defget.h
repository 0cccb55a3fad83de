// The definition file: lines of a key and a value, "#" comments. Every
// lookup reads the file from its first line, so the first line that carries
// a key wins.
#ifndef VELKARO_DRIVER_DEFGET_H_
#define VELKARO_DRIVER_DEFGET_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace driver {

// A line of a definition file that carries a key, as the lookups read it
// (comments and empty lines are left out).
struct defline {
  int number = 0;      // the line in the file, from 1
  std::string key;     // the first word, without the line end
  std::string value;   // the word after it, as deflookup takes it; empty when none
  std::string rest;    // what follows that word on the line, blanks at both ends taken off
};

// Every line of `deftext` that carries a key, in order. A line longer than
// a lookup reads at once is its pieces, each with the line's number, as
// every lookup takes them.
std::vector<defline> deflines(std::string_view deftext);

// The value of `key` in the text of a definition file; nullopt when no line
// carries the key with a value.
std::optional<std::string> deflookup(std::string_view deftext, std::string_view key);

// The rest of the line of `key`, blanks at both ends taken off: a value
// that holds blanks, such as a name ("#" is part of it, not a comment);
// nullopt when no line carries the key with a value.
std::optional<std::string> deflookupline(std::string_view deftext, std::string_view key);

// A whole decimal number from `low` to `high`: an optional sign, then
// digits only (leading zeros allowed); nullopt for anything else, so that a
// typo is reported instead of read as 0.
std::optional<long> defnumber(std::string_view text, long low, long high);

}  // namespace driver

#endif  // VELKARO_DRIVER_DEFGET_H_
