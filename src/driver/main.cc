/*
 * Sets up the host's language, files, console and clock and passes them with the arguments to
 * `driver::run`, whose result becomes the exit code.
 */
#include <string>
#include <vector>

#include "driver/run.h"
#include "host/messages.h"

int main(int argc, char** argv) {
  host::chooselanguage();
  host::HostFs fs;
  host::TerminalConsole console;
  host::SystemClock clock;
  driver::hostservices services{fs, console, clock};
  std::vector<std::string> args = host::arguments(argc, argv);
  return driver::run(args, services);
}
