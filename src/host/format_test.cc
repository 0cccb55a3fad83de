/*
 * Compares appendnumber with the C library's snprintf, padded with spaces and with zeros. The
 * values sit where a digit count or a sign could slip: zero, both ends of int64_t and the two
 * sides of each power of ten.
 */
#include "host/format.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <limits>
#include <vector>

namespace host {
namespace {

TEST(AppendNumber, WritesWhatPrintfWrites) {
  std::vector<int64_t> values = {0, 7, -7, 42, 12345, -12345, 123456789, 1234567890123,
                                 std::numeric_limits<int64_t>::max(), std::numeric_limits<int64_t>::min()};
  for (int64_t power = 10;; power *= 10) {  // where the digits grow
    values.insert(values.end(), {power - 1, power, -power});
    // 10^18 is the last power of ten that an int64_t holds; the loop must leave before its step
    // multiplies once more and overflows.
    if (power == 1000000000000000000) break;
  }
  for (int64_t value : values) {
    for (int width : {0, 1, 2, 5, 8, 12}) {
      char expected[64];
      std::snprintf(expected, sizeof expected, "%*lld", width, static_cast<long long>(value));
      // The x must survive: the number goes after what the string already holds.
      std::string text = "x";
      appendnumber(text, value, static_cast<size_t>(width));
      EXPECT_EQ(text, std::string("x") + expected) << value << " width " << width;

      std::snprintf(expected, sizeof expected, "%0*lld", width, static_cast<long long>(value));
      text.clear();
      appendnumber(text, value, static_cast<size_t>(width), '0');
      EXPECT_EQ(text, expected) << value << " zeros " << width;
    }
  }
}

}  // namespace
}  // namespace host
