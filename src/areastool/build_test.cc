/*
 * Runs the tool's build command on small sources in a temporary directory and judges it by exit
 * status, messages and what is left on disk. A refused source must leave the earlier target as it
 * was, while a good one is read back both as a record and through the dump command. The tests
 * share no state, as each makes its own directory and source.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "areas/arearec.h"
#include "areastool/tooltest.h"
#include "host/fs.h"
#include "tests/testutil.h"

namespace areastool {
namespace {

using testutil::readfile;
using testutil::writefile;
using tooltest::runtool;
using tooltest::ToolResult;

TEST(AreaSource, MalformedSourceNamesItsLineAndWritesNothing) {
  struct Case {
    std::string source;
    int line;
    const char* says;
  } cases[] = {
      {"name A\nlevle 3\n", 2, "unknown key \"levle\""},
      {"name A\nlevel 65536\n", 2, "0 to 65535"},
      {"name A\nlevel -1\n", 2, "0 to 65535"},
      {"name A\nflags Ab\n", 2, "\"b\" is no flag letter"},
      {"name A\n\n# no name here\nlevel 3\nflags A\n", 4, "neither \"name\" nor \"empty\""},
      {"name A\nlevel 1\nlevel 2\n", 3, "already has \"level\" on line 2"},
      {"empty\nname B\n", 2, "already has \"name\" on line 1"},
      {"name\n", 1, "write \"empty\""},
      {"empty yes\n", 1, "takes no value"},
      {"name " + std::string(81, 'x') + "\n", 1, "81 bytes"},
      {"name \"x\\x00y\"\n", 1, "NUL"},
      {"name \"open\n", 1, "missing closing quote"},
      {"name \"a\\q\"\n", 1, "unknown escape"},
      {"name A\nreserved 0011\n", 2, "40 hex digits"},
      {"name A\r\n\r\nname B\r\nlevel x\r\n", 4, "0 to 65535"},
      {"name A\nname Caf\xE9\n", 2, "not UTF-8 (0xE9)"},            // Latin-1, not UTF-8
      {"name A\n\nname \xE2\x82\xAC uro\n", 3, "\"\xE2\x82\xAC\", a character"},  // the euro sign
  };
  testutil::TempDir dir;
  // Written once, before the loop: every case must fail, so this text has to outlive them all.
  writefile(dir.at("FILECFG.PRO"), "old");
  for (const Case& c : cases) {
    writefile(dir.at("areas.txt"), c.source);
    ToolResult result = runtool({"build", dir.at("areas.txt"), dir.at("FILECFG.PRO")});
    EXPECT_EQ(result.status, 1) << c.source;
    std::string where = "areas.txt:" + std::to_string(c.line) + ": ";
    EXPECT_NE(result.err.find(where), std::string::npos) << c.source << "\n" << result.err;
    EXPECT_NE(result.err.find(c.says), std::string::npos) << c.source << "\n" << result.err;
    EXPECT_EQ(readfile(dir.at("FILECFG.PRO")), "old");
    // A source that doesn't parse ends the build before the temporary file is opened, so not even
    // that may appear.
    EXPECT_FALSE(std::filesystem::exists(dir.at("FILECFG.PRO.new")));
  }
}

TEST(AreaSource, TextIsUtf8AndRecordsAreCodePage437) {
  testutil::TempDir dir;
  writefile(dir.at("areas.txt"), "name Spiele f\xC3\xBCr DOS \xE2\x96\x91\n");  // "für", "░"
  ToolResult built = runtool({"build", dir.at("areas.txt"), dir.at("FILECFG.PRO")});
  ASSERT_EQ(built.status, 0) << built.err;
  EXPECT_EQ(built.out, dir.at("FILECFG.PRO") + ": 1 area record\n");
  // In the record C3 BC has become the one byte 81, and E2 96 91 the one byte B0; the dump below
  // must turn both back into UTF-8.
  EXPECT_EQ(areas::decodearea(readfile(dir.at("FILECFG.PRO"))).name, "Spiele f\x81r DOS \xB0");
  ToolResult dumped = runtool({"dump", dir.at("FILECFG.PRO")});
  EXPECT_NE(dumped.out.find("name      Spiele f\xC3\xBCr DOS \xE2\x96\x91\n"), std::string::npos) << dumped.out;
}

TEST(AreaTool, ADosPathIsNoTarget) {
  if (host::kDriveLetters) GTEST_SKIP() << "DOS paths are the host's own here";
  testutil::TempDir dir;
  writefile(dir.at("areas.txt"), "name A\n");
  testutil::InDir here(dir.path());
  // The first target has a drive and backslashes, the second is known by its drive letter alone
  // and the third by its backslash alone, so both halves of the path test are needed.
  for (const char* target : {"C:\\PB\\FILECFG.PRO", "c:FILECFG.PRO", "PB\\FILECFG.PRO"}) {
    ToolResult result = runtool({"build", "areas.txt", target});
    EXPECT_EQ(result.status, 1) << target;
    EXPECT_NE(result.err.find("is a DOS path"), std::string::npos) << result.err;
    // Without drive letters these are ordinary file names, so a build that went on could create
    // one here.
    EXPECT_FALSE(std::filesystem::exists(dir.at(target))) << target;
  }
}

}  // namespace
}  // namespace areastool
