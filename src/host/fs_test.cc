// The parts of the file system seam that every host shares.
#include "host/fs.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace host {
namespace {

TEST(FileGatherer, KeepsTheFirstNamesAndRefusesUnspellableOnesUnasked) {
  std::vector<std::string> asked;
  FileFilter take = [&](std::string_view name) {
    asked.emplace_back(name);
    return name != "REFUSED";
  };
  // Room for two: D.ZIP is offered first but sorts last, so the smallest names must win over the
  // earliest.
  FileGatherer gatherer(2, take);
  for (const char* name : {"D.ZIP", "REFUSED", "B.ZIP", "C.ZIP", "A.ZIP"}) gatherer.offer({name, 1, 0});
  gatherer.offer({"\x7F.ZIP", 1, 0, true});
  FileList& list = gatherer.list();
  std::vector<std::string> kept;
  for (const DirEntry& file : list.files) kept.push_back(file.name);
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(kept, (std::vector<std::string>{"A.ZIP", "B.ZIP"}));
  // C.ZIP and D.ZIP, which passed the filter but found no room; refused names don't count here.
  EXPECT_EQ(list.beyond, 2u);
  EXPECT_EQ(list.refused, (std::vector<std::string>{"REFUSED", "\x7F.ZIP"}));
  // The filter records a name before judging it, so zero means it was never called.
  EXPECT_EQ(std::count(asked.begin(), asked.end(), "\x7F.ZIP"), 0);
}

}  // namespace
}  // namespace host
