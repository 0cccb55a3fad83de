// DOS paths on the host. Area records and settings hold paths written for
// DOS ("C:\BBS\FILES\"). Every path the program opens is translated once:
// backslashes become slashes, a drive prefix becomes the host directory that
// the definition file gives for that drive (key DRIVE_C for C:), and where
// the path does not exist as spelt, each component is matched against its
// directory ignoring ASCII letter case, as DOS file names were. Where the
// host has drive letters (Windows), a drive without a key is the host's
// own.
#ifndef VELKARO_DOS_DOSPATH_H_
#define VELKARO_DOS_DOSPATH_H_

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "host/console.h"
#include "host/fs.h"

namespace dos {

class DosPaths {
 public:
  // Gives the host directory for a drive letter ('A' to 'Z'), if any.
  using DriveLookup = std::function<std::optional<std::string>(char drive)>;
  // Says on the console that a drive has no host directory.
  using MissingDrive = std::function<void(char drive)>;

  DosPaths(host::Fs& fs, DriveLookup lookup, MissingDrive missing);

  // The host path for `dospath`; nullopt when it names a drive that has no
  // host directory (such a path fails to open, as a missing file would).
  std::optional<std::string> tohost(std::string_view dospath);
  // The host path as the DOS path spells it, before letter case is matched:
  // what to try first, as an open that succeeds needs no lookup (make
  // bench: the 20,000 areas of 5 files).
  std::optional<std::string> spelt(std::string_view dospath);
  // After `spelt`, the path as spelt, failed to open: the path with letter
  // case matched, as `tohost` gives it, when that is another path; nullopt
  // when there is nothing else to try.
  std::optional<std::string> othercase(std::string_view dospath, const std::string& spelt);
  // For a message about a path: which of its components were found only by
  // letter case, as " (found by letter case: LISTS as lists)"; empty when
  // none was.
  std::string casenote(std::string_view dospath);
  // The key of the definition file that maps the drive of `dospath`, as
  // "DRIVE_C"; empty when the path names no drive or its drive has no key.
  std::string keyof(std::string_view dospath);

 private:
  std::optional<std::string> drivedir(char drive);
  std::string matchcase(const std::string& path);

  host::Fs& fs_;
  DriveLookup lookup_;
  MissingDrive missing_;
  std::map<char, std::optional<std::string>> drives_;
};

// The key of the definition file that maps `drive` to a host directory.
std::string drivekey(char drive);

// Whether two names are the same but for the case of ASCII letters, as DOS
// compared file names.
bool sameignoringcase(std::string_view a, std::string_view b);

}  // namespace dos

#endif  // VELKARO_DOS_DOSPATH_H_
