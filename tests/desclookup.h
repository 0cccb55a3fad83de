// The search for one file's description written out plainly, piece by piece
// from the file's position, with the reads and the rules of a DOS program
// spelt out here on their own: the reference that the index, which follows
// the lookups of all files in one pass, is held to.
#ifndef VELKARO_TESTS_DESCLOOKUP_H_
#define VELKARO_TESTS_DESCLOOKUP_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace testutil {

struct lookupresult {
  bool found = false;
  std::string text;
  bool operator==(const lookupresult&) const = default;
};

struct rawpiece {
  uint64_t position;
  std::string text;
};

// The pieces of a DOS text stream from byte `from`: the text ends at the
// first Ctrl-Z, CRs are dropped, and a piece ends after a line end or at
// 255 characters; a piece is taken up to its first NUL.
std::vector<rawpiece> plainpieces(std::string_view raw, uint64_t from);

// Where the last entry line of `name` begins: a piece whose text up to its
// first blank is the name, a name that DOS could have; 0 without one.
int64_t plainposition(std::string_view raw, const std::string& name);

// The description text of `name`, searched from `descpos` (from the start
// when it is 0): a piece that starts with the name replaces the text
// collected so far; after one, a continuation piece is appended and any
// other piece ends the search. At most 3999 characters are kept.
lookupresult plainlookup(std::string_view raw, const std::string& name, int64_t descpos);

}  // namespace testutil

#endif  // VELKARO_TESTS_DESCLOOKUP_H_
