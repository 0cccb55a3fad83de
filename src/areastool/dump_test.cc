/*
 * Checks that dump and build undo each other: records are encoded to a file, dumped to text, built
 * into a second file, and the two compared byte by byte. The text passes through a file of its
 * own, as it would for a user. The first dump's output then serves as the measure for a file with
 * a tail.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "areas/arearec.h"
#include "areastool/tooltest.h"
#include "tests/testutil.h"

namespace areastool {
namespace {

using testutil::readfile;
using testutil::writefile;
using tooltest::runtool;
using tooltest::ToolResult;

areas::arearec area(std::string name, std::string listpath, std::string filepath, uint16_t level,
                    uint32_t flags) {
  areas::arearec record;
  record.name = std::move(name);
  record.listpath = std::move(listpath);
  record.filepath = std::move(filepath);
  record.level = level;
  record.flags = flags;
  return record;
}

TEST(AreaSource, BuildOfDumpGivesTheSameFileByteForByte) {
  // The levels include 0 and 65535, the ends of uint16_t. In the last name \x81 and \xE1 are ü and
  // ß in code page 437; the literal is split because \xE1e would be read as one hex escape.
  std::vector<areas::arearec> records = {
      area("Spiele", "C:\\BBS\\GAMES\\FILES.BBS", "C:\\BBS\\GAMES\\", 10, 0x80000001),
      area("", "C:\\OLD\\FILES.BBS", "", 7, 0x40),  // an empty slot that still holds data
      area(" blank\tat both ends ", "\"quoted\" and \\ back", "ctrl\x01\x7F\r\nbytes", 65535,
           0xFFFFFFFF),
      area("Gr\x81\xE1" "e # not a comment", std::string(80, 'L'), "#", 0, 0),
  };
  // Reserved bytes must survive the trip too, even in the record with an empty name.
  records[0].reserved = {1, 2, 3, 0, 0xFF};
  records[1].reserved[19] = 0x80;
  std::string original;
  for (const areas::arearec& record : records) original += areas::encodearea(record);

  testutil::TempDir dir;
  writefile(dir.at("FILECFG.PRO"), original);
  ToolResult dumped = runtool({"dump", dir.at("FILECFG.PRO")});
  ASSERT_EQ(dumped.status, 0) << dumped.err;
  EXPECT_EQ(dumped.err, "");
  writefile(dir.at("areas.txt"), dumped.out);
  ToolResult built = runtool({"build", dir.at("areas.txt"), dir.at("REBUILT.PRO")});
  ASSERT_EQ(built.status, 0) << built.err;
  EXPECT_EQ(readfile(dir.at("REBUILT.PRO")), original);
  EXPECT_FALSE(std::filesystem::exists(dir.at("REBUILT.PRO.new")));

  // A short tail is told about and left out of the dump.
  writefile(dir.at("FILECFG.PRO"), original + "tail");
  ToolResult tailed = runtool({"dump", dir.at("FILECFG.PRO")});
  EXPECT_EQ(tailed.out, dumped.out);
  EXPECT_NE(tailed.err.find("the last 4 bytes are no whole record"), std::string::npos) << tailed.err;
}

}  // namespace
}  // namespace areastool
