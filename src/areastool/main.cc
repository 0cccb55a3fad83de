#include <iostream>
#include <string>
#include <vector>

#include "areastool/areastool.h"
#include "host/console.h"
#include "host/messages.h"

int main(int argc, char** argv) {
  // The definition file's messages are velkaro's own, in the locale's
  // language like the rest.
  host::chooselanguage();
  host::Utf8Output utf8;
  host::HostFs fs;
  std::vector<std::string> args = host::arguments(argc, argv);
  return areastool::run(args, fs, std::cout, std::cerr);
}
