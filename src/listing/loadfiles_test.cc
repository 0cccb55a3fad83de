/*
 * Checks loading, sorting and date packing against files and tables made on the spot. The loading
 * tests write real files to a temporary directory and read them through the host file system into
 * a table. Where names or places matter they call `sortfiles` first, so they don't rest on the
 * order in which `loadfiles` leaves the entries. The sorting tests build their tables by hand and
 * give each entry its final place as its size, which shows an entry whose name and size were
 * parted.
 */
#include "listing/loadfiles.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <random>
#include <set>

#include "host/format.h"
#include "tests/testutil.h"

namespace listing {
namespace {

std::vector<std::string> names(const entries::filetable& table) {
  std::vector<std::string> out;
  for (const auto& entry : table) out.push_back(entry.name);
  return out;
}

TEST(LoadFiles, TakesOrdinaryFilesSortedByteWise) {
  testutil::TempDir dir;
  // Needs a file system that tells case apart: only the upper-case "FILES.BBS" is left out, while
  // "files.bbs" is listed. ".hidden" is not listed either.
  for (const char* name : {"AB.ZIP", "A.ZIP", "_X", "B1", "9.TXT", "files.bbs", "FILES.BBS", ".hidden", "b"})
    testutil::writefile(dir.at(name), "12345");
  testutil::makedirs(dir.at("SUBDIR"));
  // A link to a file is listed under its own name; one whose target is missing is left out.
  ASSERT_EQ(symlink("A.ZIP", dir.at("LINK.ZIP").c_str()), 0);
  ASSERT_EQ(symlink("MISSING", dir.at("DANGLING").c_str()), 0);
  host::HostFs fs;
  entries::filetable table;
  host::LocalDays days;
  EXPECT_EQ(loadfiles(fs, dir.path(), table, days).overflow, 0u);
  sortfiles(table);
  EXPECT_EQ(names(table),
            (std::vector<std::string>{"9.TXT", "A.ZIP", "AB.ZIP", "B1", "LINK.ZIP", "_X", "b", "files.bbs"}));
  EXPECT_EQ(table[0].size, 5);
}

TEST(LoadFiles, KeepsTheFirstNamesInByteOrderBeyondTheCapacity) {
  testutil::TempDir dir;
  // Counting from 10000 keeps the numbers at five digits, up to 99999, so byte order is also
  // numeric order and the last three names are the ones dropped.
  for (size_t i = 0; i < entries::kMaxFiles + 3; ++i)
    testutil::writefile(dir.at(host::format("F%zu", 10000 + i)), "");
  host::HostFs fs;
  entries::filetable table;
  host::LocalDays days;
  EXPECT_EQ(loadfiles(fs, dir.path(), table, days).overflow, 3u);
  sortfiles(table);
  ASSERT_EQ(table.size(), entries::kMaxFiles);
  EXPECT_EQ(table.back().name, host::format("F%zu", 10000 + entries::kMaxFiles - 1));
}

TEST(LoadFiles, NamesWithControlBytesAreLeftOutBeforeTheCapacityCounts) {
  testutil::TempDir dir;
  for (size_t i = 0; i < entries::kMaxFiles; ++i) testutil::writefile(dir.at(host::format("F%zu", 10000 + i)), "");
  const std::vector<std::string> unservable = {std::string("A\nB"), std::string("\x1A"), std::string("C\x7F"),
                                               std::string("\x01X")};
  for (const std::string& name : unservable) testutil::writefile(dir.at(name), "");
  testutil::writefile(dir.at("\x80\xFF.ZIP"), "");  // code page 437 letters are names
  host::HostFs fs;
  entries::filetable table;
  host::LocalDays days;
  listing::leftout left = loadfiles(fs, dir.path(), table, days);
  // The table's worth of "F" names and the one high-byte name are one too many; had the four
  // control-byte names counted, this would be 5.
  EXPECT_EQ(left.overflow, 1u);
  std::sort(left.unservable.begin(), left.unservable.end());
  std::vector<std::string> expected = unservable;
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(left.unservable, expected);
  sortfiles(table);
  EXPECT_EQ(table.size(), entries::kMaxFiles);
}

TEST(SortFiles, OrdersLikeStrcmpWhateverTheNamesShare) {
  // Names alike in their first eight bytes or more, bytes above 127, and
  // each entry's size following its name through the sort.
  std::vector<std::string> sorted = {"", "A", "ABCDEFGH", "ABCDEFGH.1", "ABCDEFGH.10", "ABCDEFGH.2",
                                     "ABCDEFGHI", "B", "Z.ZIP", "a", "\x84TZ", "\xFF"};
  entries::filetable table;
  // 7 shares no factor with the 12 names, so the steps 0, 7, 2, 9, 4... reach each once. A list
  // whose length is a multiple of 7 would repeat some and miss others.
  for (size_t i = 0; i < sorted.size(); ++i)
    table.push_back({sorted[(i * 7) % sorted.size()], static_cast<int64_t>((i * 7) % sorted.size()), 0, 0});
  sortfiles(table);
  EXPECT_EQ(names(table), sorted);
  for (size_t i = 0; i < table.size(); ++i) EXPECT_EQ(table[i].size, static_cast<int64_t>(i));
}

TEST(SortFiles, OrdersALargeTableLikeStrcmp) {
  // A full table, whose names share prefixes of every length up to beyond
  // eight bytes, with bytes above 127 and names shorter than eight.
  std::mt19937 random(3);
  const std::string pieces[] = {"A", "AB", "ABCDEFGH", "\x84", "\xFF", "Z.ZIP", "0", "_", "."};
  std::set<std::string> made;
  // Up to four of nine pieces give 1 + 9 + 81 + 729 + 6561 = 7381 names at most, so the loop ends
  // only while kMaxFiles is no larger.
  while (made.size() < entries::kMaxFiles) {
    std::string name;
    for (size_t count = random() % 5; count > 0; --count) name += pieces[random() % std::size(pieces)];
    made.insert(name);
  }
  // The set compares bytes as unsigned, so it yields the expected order without `sortfiles`.
  std::vector<std::string> sorted(made.begin(), made.end());
  entries::filetable table;
  for (size_t i = 0; i < sorted.size(); ++i) table.push_back({sorted[i], static_cast<int64_t>(i), 0, 0});
  std::shuffle(table.begin(), table.end(), random);
  sortfiles(table);
  EXPECT_EQ(names(table), sorted);
  for (size_t i = 0; i < table.size(); ++i) EXPECT_EQ(table[i].size, static_cast<int64_t>(i));
}

TEST(LoadFiles, UnreadableDirectoryGivesAnEmptyTable) {
  host::HostFs fs;
  // The entry already there shows that a failed read also clears the table.
  entries::filetable table = {{"STALE", 1, 0, 0}};
  host::LocalDays days;
  loadfiles(fs, "/nonexistent/velkaro", table, days);
  EXPECT_TRUE(table.empty());
}

TEST(PackDate, PacksLocalDatesAndClampsTheRange) {
  host::LocalDays days;
  EXPECT_EQ(packdate(days, testutil::localnoon(1994, 5, 12)), (14 << 9) | (5 << 5) | 12);
  EXPECT_EQ(packdate(days, testutil::localnoon(2026, 12, 16)), (46 << 9) | (12 << 5) | 16);
  // Clamping replaces the whole date, not just the year: June 1975 becomes 1 January 1980, and
  // June 2150 becomes 31 December 2107.
  EXPECT_EQ(packdate(days, testutil::localnoon(1975, 6, 1)), (0 << 9) | (1 << 5) | 1);
  EXPECT_EQ(packdate(days, testutil::localnoon(2150, 6, 1)), (127 << 9) | (12 << 5) | 31);
}

}  // namespace
}  // namespace listing
