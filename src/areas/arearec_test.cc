/*
 * Checks decoding and encoding of area records, the flag letters, the listing rule and the record
 * reader. Records are raw bytes from a test helper or filled by hand, and the decoded fields are
 * compared with what went in. The listing rule runs over a table that puts one area to different
 * selections, and a failing row is named by its `what` text.
 */
#include "areas/arearec.h"

#include <gtest/gtest.h>

#include "tests/testutil.h"

namespace areas {
namespace {

TEST(AreaRecord, DecodesFieldByFieldLittleEndian) {
  std::string record = testutil::arearecord("Games", "C:\\BBS\\FILES.BBS", "C:\\BBS\\", 0x1234, 0x80000041);
  // Three texts of 80 bytes, a 2-byte level and 4-byte flags put the reserved bytes at 246, so
  // byte 250 is reserved[4].
  record[250] = '\x7F';
  arearec area = decodearea(record);
  EXPECT_EQ(area.name, "Games");
  EXPECT_EQ(area.listpath, "C:\\BBS\\FILES.BBS");
  EXPECT_EQ(area.filepath, "C:\\BBS\\");
  EXPECT_EQ(area.level, 0x1234);
  EXPECT_EQ(area.flags, 0x80000041u);
  EXPECT_EQ(area.reserved[4], 0x7F);
  EXPECT_EQ(encodearea(area), record);
}

TEST(AreaRecord, TextWithoutNulIsTakenWhole) {
  std::string record(kRecordSize, 'N');
  arearec area = decodearea(record);
  EXPECT_EQ(area.name, std::string(80, 'N'));
  EXPECT_EQ(area.filepath, std::string(80, 'N'));
}

TEST(FlagSet, LettersNameBitsFromTheTop) {
  struct Case {
    char letter;
    uint32_t mask;
  } cases[] = {{'A', 0x80000000}, {'B', 0x40000000}, {'Z', 0x00000040},
               {'1', 0x00000020}, {'6', 0x00000001}};
  for (const Case& c : cases) {
    EXPECT_EQ(flagset(c.letter, c.mask), 1) << c.letter;
    // With all the other bits set the answer must still be 0: a letter looks at no bit but its
    // own.
    EXPECT_EQ(flagset(c.letter, ~c.mask), 0) << c.letter;
  }
  for (char other : {'a', '-', '0', '7', '9', ' '}) EXPECT_EQ(flagset(other, 0xFFFFFFFF), -1) << other;
}

TEST(AreaSelect, AppliesTheTestsInOrder) {
  arearec area;
  area.name = "Games";
  area.level = 10;
  area.flags = 0x80000000 | 0x40000000;  // A and B
  struct Case {
    const char* what;
    uint16_t fileaccess;
    const char* notflags;
    const char* flags;
    verdict expected;
  } cases[] = {
      {"level equal to access", 10, "-", "-", verdict::listed},
      {"level above access", 9, "-", "-", verdict::abovelevel},
      {"excluded by B", 100, "XB", "-", verdict::excludedflag},
      {"exclusion wins over inclusion", 100, "A", "A", verdict::excludedflag},
      {"dash excludes nothing", 100, "-", "A", verdict::listed},
      {"one of the demanded flags", 100, "", "XYB", verdict::listed},
      {"none of the demanded flags", 100, "", "XY", verdict::noneofflags},
      {"lower case names no flag", 100, "", "ab", verdict::noneofflags},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(judgearea(area, {c.fileaccess, c.notflags, c.flags}), c.expected) << c.what;
  }
  area.name.clear();
  // Level 10 is within access 100 and the dashes ask for no flags, so the missing name alone
  // decides here.
  EXPECT_EQ(judgearea(area, {100, "-", "-"}), verdict::emptyslot);
}

TEST(AreaFile, ReadsWholeRecordsAndIgnoresAShortTail) {
  // More records than one read takes, coming in reads that end inside them.
  std::string data;
  // 200 records make 53,200 bytes; 1000 bytes hold three records and 202 bytes of a fourth.
  for (int i = 0; i < 200; ++i) data += testutil::arearecord("Area " + std::to_string(i), "", "", 0, 0);
  data += std::string(100, 'x');
  AreaFile file(std::make_unique<testutil::ChunkedFile>(data, 1000));
  arearec area;
  for (int i = 0; i < 200; ++i) {
    ASSERT_TRUE(file.next(area));
    EXPECT_EQ(area.name, "Area " + std::to_string(i));
  }
  EXPECT_FALSE(file.next(area));
  EXPECT_FALSE(file.failed());
}

}  // namespace
}  // namespace areas
