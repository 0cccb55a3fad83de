#include "dos/textout.h"

#include <gtest/gtest.h>

#include <string>

#include "host/memoryfile.h"

namespace dos {
namespace {

TEST(TextOut, OverwriteChangesTheBytesWhereverTheyAre) {
  // Lines enough that the first ones are written to the file and the last
  // ones still wait in the buffer; the bytes written over lie in the
  // written part, in the buffer, and across the two.
  std::string line = "0123456789abcdefghijklmnopqrstuvwxyz\n";
  std::string expected;
  std::string data;
  TextOut out(std::make_unique<host::MemoryFile>(&data), "OUT");
  for (int i = 0; i < 2000; ++i) {
    out.write(line);
    expected += "0123456789abcdefghijklmnopqrstuvwxyz\r\n";
  }
  ASSERT_GT(data.size(), 0u);
  ASSERT_LT(data.size(), expected.size());
  uint64_t flushed = data.size();
  for (uint64_t offset : {uint64_t{5}, flushed - 2, flushed + 7, expected.size() - 3}) {
    out.overwrite(offset, "XYZ");
    expected.replace(offset, 3, "XYZ");
  }
  out.write("end\n");
  expected += "end\r\n";
  ASSERT_TRUE(out.close().ok);
  EXPECT_EQ(data, expected);
  EXPECT_EQ(out.lines(), 2001);
}

}  // namespace
}  // namespace dos
