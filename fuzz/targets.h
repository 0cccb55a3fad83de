// The fuzz targets: each takes one input of arbitrary bytes, drives a part of
// the program that reads untrusted data with it, and aborts when a property
// that must hold for every input is broken. The libFuzzer entry point and
// the test that replays the kept inputs both call them.
#ifndef VELKARO_FUZZ_TARGETS_H_
#define VELKARO_FUZZ_TARGETS_H_

#include <span>
#include <string_view>

namespace fuzz {

// The definition file: every key looked up in the input, each value read as
// a number.
void deflookupinput(std::string_view data);
// The area file: a selection taken from the first bytes, records decoded
// from the rest, each one judged.
void areasinput(std::string_view data);
// The text form of the area file that velkaro-areas builds it from: what
// parses writes back to text that parses to the same records, and survives
// the way through the binary records.
void areasourceinput(std::string_view data);
// A description file with a small file table whose names come from the
// input: index (read through the text stream a run reads FILES.BBS with,
// in reads of a size the input chooses), lookup, entry layout and the area
// block.
void entriesinput(std::string_view data);
// Board text escaped for HTML and JSON: nothing in it can act, every byte
// of the input is one character of the output, and the writers into a
// buffer stay in their room.
void escapeinput(std::string_view data);
// The journal a killed run leaves: what parses formats to a journal that
// parses to the same files, and no part of one is a journal.
void journalinput(std::string_view data);

struct target {
  const char* name;  // also the folder name under fuzz/corpus and fuzz/regressions
  void (*run)(std::string_view data);
};

std::span<const target> alltargets();

}  // namespace fuzz

#endif  // VELKARO_FUZZ_TARGETS_H_
