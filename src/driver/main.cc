#include <string>
#include <vector>

#include "driver/run.h"

int main(int argc, char** argv) {
  host::PosixFs fs;
  host::TerminalConsole console;
  host::SystemClock clock;
  driver::hostservices services{fs, console, clock};
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  return driver::run(args, services);
}
