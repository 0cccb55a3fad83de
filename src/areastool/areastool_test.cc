/*
 * Runs the tool with argument lists that fit no command and with the two information options,
 * checking the exit status and which stream gets the text.
 */
#include "areastool/areastool.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "areastool/tooltest.h"

namespace areastool {
namespace {

using tooltest::runtool;
using tooltest::ToolResult;

TEST(AreaTool, UnknownCommandOrWrongArgumentsGiveUsage) {
  // The empty list has no command to look at, and "build" is one argument short.
  for (std::vector<std::string> args :
       {std::vector<std::string>{}, {"frobnicate"}, {"dump"}, {"build", "only-one"}}) {
    ToolResult result = runtool(args);
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("Usage: velkaro-areas COMMAND"), std::string::npos);
  }
  ToolResult help = runtool({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("check DEFFILE"), std::string::npos);
  ToolResult version = runtool({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_NE(version.out.find("velkaro-areas " VELKARO_VERSION "\n"), std::string::npos);
}

}  // namespace
}  // namespace areastool
