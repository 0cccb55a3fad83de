#include <iostream>
#include <string>
#include <vector>

#include "driver/areastool.h"

int main(int argc, char** argv) {
  host::PosixFs fs;
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  return driver::areastool(args, fs, std::cout, std::cerr);
}
