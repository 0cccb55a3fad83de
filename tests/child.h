// The program itself in a child process, run in a board's folder with its
// standard output in a pipe, for tests of runs that overlap or are stopped.
#ifndef VELKARO_TESTS_CHILD_H_
#define VELKARO_TESTS_CHILD_H_

#include <cstdint>
#include <string>
#include <vector>

namespace testutil {

class Child {
 public:
  // Runs `program` with the argument VELKARO.DEF in `folder`, its
  // environment changed by `environment`'s NAME=VALUE (an empty VALUE
  // removes NAME). Its messages are German unless `environment` asks for
  // another language, whatever the environment of the tests.
  Child(const std::string& program, const std::string& folder, const std::vector<std::string>& environment = {});
  ~Child();
  Child(Child&& other) noexcept;
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  Child& operator=(Child&&) = delete;

  // Reads the output until `text` shows up (true) or the output ends.
  bool waitfor(const std::string& text, std::string& seen) {
    while (seen.find(text) == std::string::npos)
      if (!readsome(seen)) return false;
    return true;
  }
  // Reads the rest of the output and returns the exit status; 1000 + the
  // signal for a POSIX process that a signal ended.
  int finish(std::string& seen);
  // Stops it as the sysop would: with the signal `signal` on POSIX, with
  // Ctrl-C on Windows (where `signal` is not used).
  void stop(int signal);

 private:
  bool readsome(std::string& seen);

  intptr_t process_ = -1;  // the pid, or the process handle on Windows
  intptr_t output_ = -1;   // the pipe's read end: a descriptor or a handle
  unsigned long id_ = 0;
};

}  // namespace testutil

#endif  // VELKARO_TESTS_CHILD_H_
