// The index follows the lookups of all files of an area in one pass over the
// description file, read in pieces of any size. These tests hold what it
// keeps to the plain scan from each file's position (tests/desclookup.h),
// over many generated description files.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "entries/description.h"
#include "tests/desclookup.h"
#include "tests/testutil.h"

namespace entries {
namespace {

using testutil::lookupresult;
using testutil::plainlookup;
using testutil::plainposition;

lookupresult indexlookup(const descindex& index, const std::string& name) {
  std::optional<std::string_view> text = getdesc(index, name);
  return {text.has_value(), text ? std::string(*text) : std::string()};
}

// Names that start one another, in other letter case, and with bytes above
// 127, so that a piece often starts with several names at once.
const std::vector<std::string> kNames = {
    "A",        "A.ZIP",   "AB",       "AB.ZIP", "README", "README.TXT", "readme.txt",
    "RE",       "GAME",    "GAME.ZIP", "GAMES",  "Z",      "\x84TZ.ARJ", "12345678.123",
    "LONGNAME", "LONGNAMEX"};

class descgenerator {
 public:
  explicit descgenerator(uint32_t seed) : random_(seed) {}

  std::string text() {
    std::string raw;
    int lines = pick(0, 40);
    for (int i = 0; i < lines; ++i) raw += line() + lineend();
    if (chance(10)) raw.insert(static_cast<size_t>(pick(0, static_cast<int>(raw.size()))), 1, '\x1A');
    if (chance(20)) raw.resize(static_cast<size_t>(pick(0, static_cast<int>(raw.size()))));
    return raw;
  }

  // A sorted directory of some of the names.
  filetable table() {
    filetable files;
    for (const std::string& name : kNames)
      if (chance(60)) files.push_back({name, 1, 0, 0});
    return files;
  }

  std::mt19937& random() { return random_; }

 private:
  int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
  bool chance(int percent) { return pick(1, 100) <= percent; }
  const std::string& anyname() { return kNames[static_cast<size_t>(pick(0, static_cast<int>(kNames.size()) - 1))]; }

  std::string words() {
    static const char* kWords[] = {"tool", "game", "x", "README", "[12]", "", "+", "!"};
    std::string out;
    for (int i = pick(0, 6); i > 0; --i) out += std::string(kWords[pick(0, 7)]) + (chance(80) ? " " : "  ");
    return out;
  }

  std::string line() {
    std::string text;
    switch (pick(0, 11)) {
      case 0: text = anyname() + " " + words(); break;
      case 1: text = anyname() + "\t" + words(); break;
      case 2: text = anyname(); break;
      case 3: text = anyname() + words(); break;  // the name runs on into other text
      case 4: text = std::string(static_cast<size_t>(pick(13, 20)), ' ') + words(); break;
      case 5: text = " +" + words(); break;
      case 6: text = std::string(1, chance(50) ? '+' : '!') + words(); break;
      case 7: text = std::string(static_cast<size_t>(pick(1, 12)), ' ') + words(); break;
      case 8: text = "  +" + words(); break;
      case 9: text = words(); break;
      case 10:  // a piece boundary at 255 characters puts a name inside the line
        text = std::string(static_cast<size_t>(pick(250, 256)), chance(50) ? ' ' : '-') + anyname() + " " + words();
        break;
      default: text = anyname() + " " + std::string(static_cast<size_t>(pick(200, 600)), 'w'); break;
    }
    if (chance(5)) text.insert(static_cast<size_t>(pick(0, static_cast<int>(text.size()))), 1, '\0');
    if (chance(5)) text.insert(static_cast<size_t>(pick(0, static_cast<int>(text.size()))), 1, '\r');
    return text;
  }

  std::string lineend() {
    int kind = pick(0, 9);
    return kind < 6 ? "\r\n" : kind < 9 ? "\n" : "\r\r\n";
  }

  std::mt19937 random_;
};

TEST(DescLookup, MatchesThePlainScanOnGeneratedFiles) {
  int startedlater = 0;  // lookups of missed files that found a text
  for (uint32_t seed = 1; seed <= 3000; ++seed) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    descgenerator generate(seed);
    std::string raw = generate.text();
    filetable table = generate.table();
    if (seed % 10 == 0) std::shuffle(table.begin(), table.end(), generate.random());
    descfile desc;
    testutil::loadtext(desc, raw);
    descindex index = indexdesc(desc, table);
    testutil::ChunkedFile file(raw, 1 + seed % 300);
    filetable streamedtable = table;
    descindex streamed = indexdesc(&file, streamedtable);
    for (size_t i = 0; i < table.size(); ++i) {
      const fileentry& entry = table[i];
      SCOPED_TRACE(entry.name);
      ASSERT_EQ(entry.descpos, plainposition(raw, entry.name));
      lookupresult expected = plainlookup(raw, entry.name, entry.descpos);
      ASSERT_EQ(indexlookup(index, entry.name), expected);
      ASSERT_EQ(indexlookup(streamed, entry.name), expected);
      ASSERT_EQ(streamedtable[i].descpos, entry.descpos);
      if (entry.descpos == 0 && expected.found) ++startedlater;
    }
  }
  EXPECT_GT(startedlater, 1000);
}

}  // namespace
}  // namespace entries
