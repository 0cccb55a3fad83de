/*
 * Forks, points the child's standard output at a pipe and execs the program, while the parent
 * keeps the pid and the read end. finish() drains the pipe and reaps the process. A process_ of -1
 * means nothing is left to wait for, as after finish() or a move.
 */
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/child.h"

namespace testutil {

Child::Child(const std::string& program, const std::string& folder, const std::vector<std::string>& environment) {
  // The defaults go first, so an entry of the same name in `environment` is set later and wins.
  std::vector<std::string> changes{"LC_ALL=C", "VELKARO_LOCALEDIR=" VELKARO_CATALOGS};
  changes.insert(changes.end(), environment.begin(), environment.end());
  int fds[2];
  if (pipe(fds) != 0) return;
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    for (const std::string& change : changes) {
      size_t equals = change.find('=');
      std::string name = change.substr(0, equals), value = change.substr(equals + 1);
      if (value.empty() ? unsetenv(name.c_str()) : setenv(name.c_str(), value.c_str(), 1)) _exit(97);
    }
    if (chdir(folder.c_str()) != 0 || dup2(fds[1], STDOUT_FILENO) < 0) _exit(99);
    execl(program.c_str(), program.c_str(), "VELKARO.DEF", static_cast<char*>(nullptr));
    _exit(98);
  }
  // While the parent held this write end open, its reads would never see the end of the output.
  close(fds[1]);
  process_ = pid;
  output_ = fds[0];
}

Child::Child(Child&& other) noexcept : process_(other.process_), output_(other.output_), id_(other.id_) {
  other.process_ = other.output_ = -1;
}

Child::~Child() {
  std::string rest;
  if (process_ >= 0) finish(rest);
}

bool Child::readsome(std::string& seen) {
  char buf[4096];
  ssize_t got = read(static_cast<int>(output_), buf, sizeof buf);
  if (got <= 0) return false;
  seen.append(buf, static_cast<size_t>(got));
  return true;
}

int Child::finish(std::string& seen) {
  // Drained before waitpid(), since a child blocked on a full pipe would never exit.
  while (readsome(seen)) {
  }
  close(static_cast<int>(output_));
  int status = 0;
  waitpid(static_cast<pid_t>(process_), &status, 0);
  process_ = output_ = -1;
  // SIGINT (2) gives 1002.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
}

void Child::stop(int signal) { kill(static_cast<pid_t>(process_), signal); }

}  // namespace testutil
