// The console and the clock: what the program shows the sysop, and today's
// date. Both sit behind small interfaces so tests can capture the one and
// fix the other (tests/testutil.h).
#ifndef VELKARO_HOST_CONSOLE_H_
#define VELKARO_HOST_CONSOLE_H_

#include <string>
#include <string_view>
#include <vector>

namespace host {

class Console {
 public:
  virtual ~Console() = default;
  // `text` is in code page 437.
  virtual void write(std::string_view text) = 0;
  // Whether a person watches it: then progress overwrites itself with
  // carriage returns. In a log or a pipe every line stands on its own.
  virtual bool terminal() const { return false; }

  void printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // A status text: left-aligned in 40 columns, ended by a carriage return so
  // the next status overwrites it; shown on a terminal only.
  void status(std::string_view text);
  // The line under a message about a file: the host path that was tried
  // and the system's reason, control bytes shown as printable() does.
  void detail(std::string_view path, std::string_view reason);
  // A warning: something the sysop set up wrong or a loss in the lists
  // that the run goes on past. The run's end says how many there were.
  void warn(const char* format, ...) __attribute__((format(printf, 2, 3)));
  long long warnings() const { return warnings_; }

 private:
  long long warnings_ = 0;
};

// A text from the board (an area's name, a file name) as the console shows
// it: control bytes as \xNN, so that no escape sequence in a FILECFG.PRO
// or a file name reaches the terminal.
std::string printable(std::string_view text);

// Standard output, shown in UTF-8; in a Windows console as its own
// characters, redirected there as the bytes of code page 437.
class TerminalConsole : public Console {
 public:
  TerminalConsole();
  ~TerminalConsole() override;
  TerminalConsole(const TerminalConsole&) = delete;
  TerminalConsole& operator=(const TerminalConsole&) = delete;
  void write(std::string_view text) override;
  bool terminal() const override { return terminal_; }

 private:
  [[maybe_unused]] bool windowsconsole_ = false;
  bool terminal_ = false;
};

// Whether the host's file names are bytes that the program takes as they
// are (POSIX), rather than names it converts to code page 437 (Windows,
// whose names are UTF-16).
// Defined by each host's console.
extern const bool kNamesAreBytes;

// Code page 437 to UTF-8, byte for byte; control characters stay as they are.
std::string cp437toutf8(std::string_view text);
void appendutf8(std::string& out, std::string_view cp437);
// The UTF-8 form of a code page 437 byte from 0x80 on.
std::string_view utf8form(unsigned char cp437);

// UTF-8 to code page 437, the inverse of cp437toutf8. Text that isn't UTF-8
// or holds a character that code page 437 hasn't gives the byte offset of
// the first such character and what is wrong with it.
struct cp437result {
  std::string text;
  size_t badat = 0;
  std::string problem;  // empty when the whole text converted
};
cp437result utf8tocp437(std::string_view text);

// Whether bytes read as text were written as UTF-8: they hold multi-byte
// sequences and nothing that is not UTF-8 (no overlong form, surrogate or
// code point past U+10FFFF). Code page 437 text with bytes above 127
// seldom does.
bool looksutf8(std::string_view text);

struct CivilDate {
  int year1900 = 0;  // years since 1900
  int month0 = 0;    // 0 to 11
  int mday = 1;      // 1 to 31
};

class Clock {
 public:
  virtual ~Clock() = default;
  // Today's date in UTC.
  virtual CivilDate todayutc() = 0;
};

class SystemClock : public Clock {
 public:
  CivilDate todayutc() override;
};

// While it lives, text written to standard output and error in UTF-8 shows
// as its characters also in a Windows console, which otherwise reads it in
// its own code page; the console's code page is given back at the end.
class Utf8Output {
 public:
  Utf8Output();
  ~Utf8Output();
  Utf8Output(const Utf8Output&) = delete;
  Utf8Output& operator=(const Utf8Output&) = delete;

 private:
  [[maybe_unused]] unsigned previous_ = 0;
};

// Every area takes the same few hundred kilobytes (its directory, its
// description index, its pages) and gives them back when it is done. The C
// library would hand them to the system at once and take them anew for the
// next area, each page faulted in again; kept, they serve every area (make
// bench: the board of 120,000 files).
void keepfreedmemory();

// The program's command-line arguments without its name, in code page 437.
std::vector<std::string> arguments(int argc, char** argv);

}  // namespace host

#endif  // VELKARO_HOST_CONSOLE_H_
