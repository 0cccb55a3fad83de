// Replays the seed corpus and every input that once made a fuzz target fail,
// with the normal compiler, so that a fixed fault stays fixed.
#include <gtest/gtest.h>

#include <filesystem>

#include "fuzz/targets.h"
#include "tests/testutil.h"

namespace {

}  // namespace

namespace fuzz {
void PrintTo(const target& t, std::ostream* out) { *out << t.name; }
}  // namespace fuzz

namespace {

class KeptFuzzInputs : public ::testing::TestWithParam<fuzz::target> {};

TEST_P(KeptFuzzInputs, RunCleanly) {
  const fuzz::target& target = GetParam();
  size_t replayed = 0;
  for (const char* kept : {"corpus", "regressions"}) {
    std::filesystem::path dir = std::filesystem::path(VELKARO_SOURCE_DIR) / "fuzz" / kept / target.name;
    if (!std::filesystem::is_directory(dir)) continue;
    for (const auto& file : std::filesystem::directory_iterator(dir)) {
      SCOPED_TRACE(file.path().string());
      target.run(testutil::readfile(file.path().string()));
      ++replayed;
    }
  }
  EXPECT_GT(replayed, 0u) << "no kept inputs for " << target.name;
}

INSTANTIATE_TEST_SUITE_P(Targets, KeptFuzzInputs, ::testing::ValuesIn(fuzz::alltargets().begin(), fuzz::alltargets().end()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
