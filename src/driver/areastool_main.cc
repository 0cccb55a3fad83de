/*
 * Runs driver::areastool on the host file system and standard streams, returning its exit status.
 */
#include <iostream>
#include <string>
#include <vector>

#include "driver/areastool.h"
#include "host/console.h"

int main(int argc, char** argv) {
  host::Utf8Output utf8;
  host::HostFs fs;
  std::vector<std::string> args = host::arguments(argc, argv);
  return driver::areastool(args, fs, std::cout, std::cerr);
}
