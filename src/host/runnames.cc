/*
 * Builds and recognises the names of a run's temporary files by text alone, without looking at the
 * disk; building and parsing share one mark and one tag check, so a change to the name's form must
 * reach both.
 */
#include "host/runnames.h"

#include <algorithm>

#include "host/fs.h"

namespace host {

namespace {

constexpr std::string_view kSideKind = ".velkaro-";

// A tag holds neither dot nor slash, so it can't take in part of the target's name or a folder.
bool istag(std::string_view tag) {
  return tag.size() == kRunTagLength && std::all_of(tag.begin(), tag.end(), [](char c) {
           return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
         });
}

// The slash stays with the folder; a path without one gives the bare name.
std::string besideof(const std::string& path, const std::string& name) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? name : path.substr(0, slash + 1) + name;
}

}  // namespace

std::string sideprefix(const std::string& target) {
  std::string hidden(1, '.');
  hidden.append(nameof(target)).push_back('.');
  return besideof(target, hidden);
}

std::string sidesuffix(const char* kind) { return std::string(kSideKind) + kind; }

// Compares spelling only: `path` must name the folder exactly as `target` does.
bool issideof(const std::string& path, const std::string& target) {
  std::string prefix = sideprefix(target);
  if (!path.starts_with(prefix)) return false;
  std::string_view rest = std::string_view(path).substr(prefix.size());
  size_t kind = rest.find(kSideKind);
  return kind != std::string_view::npos && istag(rest.substr(0, kind)) &&
         rest.find('/', kind) == std::string_view::npos;
}

// Searches for the mark from the end, since the target's own name may contain it.
std::optional<std::string> leftoverof(std::string_view name) {
  // This release: ".NAME.TAG.velkaro-KIND".
  size_t kind = name.rfind(kSideKind);
  // In ".FILES.TXT.k3v9x0q2mw.velkaro-part" `kind` is 21: the dot is at 10, the tag at 11, and 9
  // characters from 1 give "FILES.TXT". The length test comes first, keeping the subtractions from
  // wrapping and the name from being empty.
  if (name.starts_with('.') && kind != std::string_view::npos && kind > kRunTagLength + 2 &&
      name[kind - kRunTagLength - 1] == '.' && istag(name.substr(kind - kRunTagLength, kRunTagLength)))
    return std::string(name.substr(1, kind - kRunTagLength - 2));
  // Earlier releases: "NAME.velkaro-part", "-new", "-old", "-old.velkaro-new",
  // and the site's ".NAME.tmp".
  for (std::string_view suffix : {".velkaro-old.velkaro-new", ".velkaro-part", ".velkaro-new", ".velkaro-old"})
    if (name.size() > suffix.size() && name.ends_with(suffix))
      return std::string(name.substr(0, name.size() - suffix.size()));
  // "..tmp" is refused, as no name would remain.
  if (name.size() > 5 && name.starts_with('.') && name.ends_with(".tmp"))
    return std::string(name.substr(1, name.size() - 5));
  return std::nullopt;
}

std::string backupname(const std::string& target, std::string_view tag) {
  return sideprefix(target).append(tag) + sidesuffix("old");
}

// Only ".NAME.tmp" needs the second test; the other leftover names contain the mark.
bool isrunname(std::string_view name) {
  // Every name the run makes carries the mark ".velkaro-" (the lock, the
  // record and the journal among them), or is a leftover name of earlier
  // releases.
  return name.find(kSideKind) != std::string_view::npos || leftoverof(name).has_value();
}

}  // namespace host
