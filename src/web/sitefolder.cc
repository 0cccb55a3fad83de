#include "web/sitefolder.h"

#include <algorithm>

#include "host/readpieces.h"
#include "host/runnames.h"

namespace web {

namespace {

constexpr std::string_view kRecordHeading = "velkaro site 1";

std::string pathof(const std::string& folder, const std::string& name) { return folder + "/" + name; }

sitefolder refuse(std::string name, std::string why) { return {{}, std::move(name), std::move(why)}; }

// How every page and files.json of the release before the record begins:
// a sysop's own index.html does not.
constexpr std::string_view kPageStart =
    "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
    "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; script-src 'sha256-";
constexpr std::string_view kJsonStart = "{\"version\":1,\"date\":\"";

// Whether `name` in `folder` is a page that the release before the record
// wrote: a file of the run's user, no link, that begins as those pages do.
bool earlierpage(host::Fs& fs, const std::string& folder, const std::string& name) {
  std::string_view start = name == "files.json" ? kJsonStart : kPageStart;
  auto file = fs.openowned(pathof(folder, name), nullptr);
  if (!file) return false;
  std::string head;
  // A head that can't be read is too short to match.
  static_cast<void>(host::readpieces(
      *file,
      [&](std::string_view piece) {
        head.append(piece.substr(0, start.size() - head.size()));
        return head.size() < start.size();
      },
      start.size()));
  return head == start;
}

}  // namespace

bool issitepage(std::string_view name) {
  if (name == "index.html" || name == "new.html" || name == "new.xml" || name == "files.json") return true;
  constexpr std::string_view prefix = "area-", suffix = ".html";
  if (name.size() <= prefix.size() + suffix.size() || !name.starts_with(prefix) || !name.ends_with(suffix))
    return false;
  std::string_view digits = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
  return digits[0] != '0' && std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string formatrecord(const std::set<std::string>& names) {
  std::string text = std::string(kRecordHeading) + "\n";
  for (const std::string& name : names) text += name + "\n";
  return text;
}

std::optional<std::set<std::string>> parserecord(std::string_view text) {
  if (!text.starts_with(kRecordHeading) || !text.ends_with('\n')) return std::nullopt;
  text.remove_prefix(kRecordHeading.size());
  if (!text.starts_with('\n')) return std::nullopt;
  text.remove_prefix(1);
  std::set<std::string> names;
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view name = text.substr(0, end);
    if (!issitepage(name)) return std::nullopt;
    names.emplace(name);
    text.remove_prefix(end + 1);
  }
  return names;
}

sitefolder readsitefolder(host::Fs& fs, const std::string& folder) {
  host::FileKind kind = fs.kind(folder);
  if (kind == host::FileKind::missing) return {};
  if (kind != host::FileKind::directory) return refuse(folder, "not a folder");
  std::vector<std::string> names = fs.listnames(folder);
  std::sort(names.begin(), names.end());
  if (std::binary_search(names.begin(), names.end(), host::kRecordName)) {
    host::Status status;
    auto file = fs.openowned(pathof(folder, host::kRecordName), &status);
    std::string text;
    if (file && !host::readpieces(*file, [&text](std::string_view piece) {
          text.append(piece);
          return true;
        }).ok)
      status = host::Status::failure("read error");
    if (!file || !status.ok) return {{}, host::kRecordName, status.error, status.owner};
    std::optional<std::set<std::string>> written = parserecord(text);
    if (!written) return refuse(host::kRecordName, "not a record of the site's pages");
    return {std::move(*written), {}, {}};
  }
  // A site written before there was a record: its pages, its index and
  // files.json among them, and leftovers of its runs; or an empty folder.
  sitefolder found;
  for (const std::string& name : names) {
    if (name == host::kLockName) continue;
    std::optional<std::string> leftover = host::leftoverof(name);
    bool page = issitepage(name);
    if (!page && !(leftover && issitepage(*leftover))) return refuse(name, "not written by velkaro");
    if (!fs.isownedfile(pathof(folder, name))) return refuse(name, "not a file of the run's user");
    if (page && !earlierpage(fs, folder, name)) return refuse(name, "not a page that velkaro wrote");
    if (page) found.written.insert(name);
  }
  for (const char* always : {"index.html", "files.json"})
    if (!found.written.empty() && !found.written.count(always))
      return refuse(*found.written.begin(), std::string("a site without its ") + always);
  return found;
}

}  // namespace web
