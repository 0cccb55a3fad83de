/*
 * Picks the velkaro-areas command from the arguments and hands over to its function, whose result
 * becomes the exit status. Help and version are answered here with status 0. Arguments that fit no
 * command get the usage text on `err` and status 1.
 */
#include "areastool/areastool.h"

#include <string_view>

#include "areastool/commands.h"
#include "driver/run.h"

namespace areastool {

namespace {

constexpr const char* kUsage =
    "Usage: velkaro-areas COMMAND ARGUMENTS\n"
    "\n"
    "  build SOURCE FILECFG.PRO  build the area file from its text source\n"
    "  dump FILECFG.PRO          print the text source of an area file\n"
    "  list DEFFILE              show every area record and whether a run of\n"
    "                            velkaro with this definition file lists it\n"
    "  check DEFFILE             show every line of the listed areas'\n"
    "                            description files whose text doesn't reach\n"
    "                            the listing, and why; exit status 1 if any\n"
    "  --help                    show this text\n"
    "  --version                 show the version\n"
    "\n"
    "The source is UTF-8 text; its format is described in velkaro-areas(1).\n";

// `count` leaves out the command itself, so "build" with 2 needs three arguments. The size is
// compared first, which keeps args[0] from being read in an empty list.
bool takes(const std::vector<std::string>& args, std::string_view command, size_t count) {
  return args.size() == count + 1 && args[0] == command;
}

}  // namespace

int run(const std::vector<std::string>& args, host::Fs& fs, std::ostream& out, std::ostream& err) {
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    out << kUsage;
    return 0;
  }
  if (args.size() == 1 && args[0] == "--version") {
    out << "velkaro-areas " << driver::kVersion << "\n";
    return 0;
  }
  if (takes(args, "build", 2)) return build(args[1], args[2], fs, out, err);
  if (takes(args, "dump", 1)) return dump(args[1], fs, out, err);
  if (takes(args, "list", 1)) return list(args[1], fs, out, err);
  if (takes(args, "check", 1)) return check(args[1], fs, out, err);
  // A known command with the wrong number of arguments ends up here too.
  err << kUsage;
  return 1;
}

}  // namespace areastool
