/*
 * Turns DOS paths into host paths in two stages. First spelt swaps the slashes and puts the
 * drive's host directory, taken from drivedir, in front; then matchcase corrects the letter case
 * against the file system. Both run in tohost, whose result othercase and casenote compare with
 * the plain spelling. Answers for drives are kept as long as the object lives, while the file
 * system is asked anew on later calls.
 */
#include "dos/dospath.h"

#include <algorithm>

namespace dos {

namespace {

bool isletter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

bool sameignoringcase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (upper(a[i]) != upper(b[i])) return false;
  return true;
}

std::string drivekey(char drive) { return std::string("DRIVE_") + upper(drive); }

DosPaths::DosPaths(host::Fs& fs, DriveLookup lookup, MissingDrive missing)
    : fs_(fs), lookup_(std::move(lookup)), missing_(std::move(missing)) {}

// An absent directory is remembered like a found one, so missing_ runs at most once per drive;
// upper-casing first lets c: and C: share one entry.
std::optional<std::string> DosPaths::drivedir(char drive) {
  drive = upper(drive);
  auto known = drives_.find(drive);
  if (known != drives_.end()) return known->second;
  std::optional<std::string> dir = lookup_ ? lookup_(drive) : std::nullopt;
  // Where the host has drives, a drive without a key is the host's own.
  if (!dir && host::kDriveLetters) dir = std::string(1, drive) + ":/";
  if (!dir && missing_) missing_(drive);
  drives_.emplace(drive, dir);
  return dir;
}

std::optional<std::string> DosPaths::tohost(std::string_view dospath) {
  std::optional<std::string> path = spelt(dospath);
  return path ? std::optional<std::string>(matchcase(*path)) : std::nullopt;
}

std::optional<std::string> DosPaths::othercase(std::string_view dospath, const std::string& spelt) {
  std::optional<std::string> found = tohost(dospath);
  return found && *found != spelt ? found : std::nullopt;
}

std::string DosPaths::keyof(std::string_view dospath) {
  // Asks lookup_ directly, since drivedir could report a missing drive or supply the host's own,
  // which has no key.
  if (dospath.size() < 2 || dospath[1] != ':' || !isletter(dospath[0]) || !lookup_ || !lookup_(upper(dospath[0])))
    return "";
  return drivekey(dospath[0]);
}

std::string DosPaths::casenote(std::string_view dospath) {
  std::optional<std::string> asspelt = spelt(dospath);
  std::optional<std::string> found = tohost(dospath);
  if (!asspelt || !found || *asspelt == *found) return "";
  // The components are the same in number; those that differ were found
  // by letter case.
  std::string note;
  size_t a = 0, b = 0;
  // At the end of the text enda is the size and a becomes one more, which ends the loop; a
  // trailing slash leaves an empty component that compares equal.
  while (a <= asspelt->size() && b <= found->size()) {
    size_t enda = std::min(asspelt->find('/', a), asspelt->size());
    size_t endb = std::min(found->find('/', b), found->size());
    std::string_view one(asspelt->data() + a, enda - a), other(found->data() + b, endb - b);
    if (one != other) {
      if (!note.empty()) note += ", ";
      note.append(one);
      note += " as ";
      note.append(other);
    }
    a = enda + 1;
    b = endb + 1;
  }
  return " (found by letter case: " + note + ")";
}

std::optional<std::string> DosPaths::spelt(std::string_view dospath) {
  std::string path(dospath);
  std::replace(path.begin(), path.end(), '\\', '/');
  if (path.size() >= 2 && isletter(path[0]) && path[1] == ':') {
    std::optional<std::string> dir = drivedir(path[0]);
    if (!dir) return std::nullopt;
    std::string rest = path.substr(2);
    size_t skip = rest.find_first_not_of('/');
    // C:BBS and C:\BBS both count from the drive's directory: leading slashes go, and one is put
    // back below where the base lacks it.
    rest.erase(0, skip == std::string::npos ? rest.size() : skip);
    std::string base = dir->empty() ? std::string(".") : *dir;
    if (base.back() != '/') base += '/';
    path = base + rest;
  }
  return path;
}

// Walks the path from the left, taking the exact name where it exists. After a component that
// matches nothing the rest is copied as given: bbs/NEW/List.Txt becomes BBS/NEW/List.Txt when only
// BBS exists.
std::string DosPaths::matchcase(const std::string& path) {
  if (path.empty() || fs_.kind(path) != host::FileKind::missing) return path;
  std::string result;
  size_t start = 0;
  if (path[0] == '/') {
    result = "/";
    start = 1;
  }
  bool found = true;  // every component so far exists
  while (start <= path.size()) {
    size_t slash = path.find('/', start);
    if (slash == std::string::npos) slash = path.size();
    std::string part = path.substr(start, slash - start);
    if (found && !part.empty() && part != "." && part != "..") {
      std::string dir = result.empty() ? "." : result;
      if (fs_.kind(result + part) == host::FileKind::missing) {
        std::vector<std::string> names = fs_.listnames(dir);
        // Sorting makes the choice among several matches independent of the listing order: Files
        // comes before files.
        std::sort(names.begin(), names.end());
        auto match = std::find_if(names.begin(), names.end(), [&](const std::string& name) {
          return sameignoringcase(name, part);
        });
        if (match != names.end())
          part = *match;
        else
          found = false;
      }
    }
    result += part;
    // Slashes are copied one for one, so the result keeps the number of components, which casenote
    // counts on.
    if (slash < path.size()) result += '/';
    start = slash + 1;
  }
  return result;
}

}  // namespace dos
