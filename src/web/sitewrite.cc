#include "web/sitewrite.h"

#include <algorithm>

namespace web {

namespace {

constexpr char kIndex[] = "index.html";
constexpr char kJson[] = "files.json";

std::string pathof(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

// Hidden, so that a web server serving the folder doesn't show it.
std::string temporaryof(const std::string& name) { return "." + name + ".tmp"; }

host::Status failure(const std::string& path, const host::Status& status) {
  return host::Status::failure(path + ": " + status.error);
}

// A page is synced with the others once all are written (see `finish`);
// the disk may start on it now.
host::Status writefile(host::Fs& fs, const std::string& path, std::string_view bytes) {
  host::Status status;
  auto file = fs.openwrite(path, host::OpenMode::create, &status);
  if (!file) return status;
  status = file->append(bytes);
  if (status.ok) file->startsync();
  host::Status closed = file->close();
  return status.ok ? closed : status;
}

// The names a site's pages can have: the fixed pages and "area-N.html".
bool issitepage(const std::string& name) {
  if (name == kIndex || name == "new.html" || name == kJson) return true;
  const std::string prefix = "area-", suffix = ".html";
  if (name.size() <= prefix.size() + suffix.size() || name.compare(0, prefix.size(), prefix) != 0 ||
      name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
    return false;
  return std::all_of(name.begin() + prefix.size(), name.end() - suffix.size(),
                     [](char c) { return c >= '0' && c <= '9'; });
}

bool isleftover(const std::string& name) {
  const std::string suffix = ".tmp";
  return name.size() > 1 + suffix.size() && name[0] == '.' &&
         name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0 &&
         issitepage(name.substr(1, name.size() - 1 - suffix.size()));
}

// The pages in the order they are put in place: the index after all others,
// so that it never links to a page that isn't there yet.
std::vector<const std::string*> indexlast(const std::vector<std::string>& names) {
  std::vector<const std::string*> order;
  for (const std::string& name : names) order.push_back(&name);
  std::stable_partition(order.begin(), order.end(), [](const std::string* name) { return *name != kIndex; });
  return order;
}

}  // namespace

std::string stagedpath(const std::string& folder, const std::string& name) {
  return pathof(folder, temporaryof(name));
}

SiteWriter::SiteWriter(host::Fs& fs, std::string folder, sitedate rundate,
                       std::function<void(const std::string& path)> willcreate)
    : fs_(fs), folder_(std::move(folder)), renderer_(rundate), willcreate_(std::move(willcreate)) {}

host::Status SiteWriter::begin() {
  if (fs_.kind(folder_) != host::FileKind::directory) {
    host::Status made = fs_.makefolders(folder_);
    if (!made.ok) return made;
  }
  std::string path = stagedpath(folder_, kJson);
  willcreate_(path);
  names_.push_back(kJson);
  host::Status status;
  json_ = fs_.openwrite(path, host::OpenMode::create, &status);
  if (!json_) return failure(path, status);
  status = json_->append(renderer_.jsonhead());
  return status.ok ? status : failure(path, status);
}

host::Status SiteWriter::stage(const std::string& name, std::string_view bytes) {
  std::string path = stagedpath(folder_, name);
  willcreate_(path);
  names_.push_back(name);
  host::Status status = writefile(fs_, path, bytes);
  return status.ok ? status : failure(path, status);
}

host::Status SiteWriter::addarea(const sitearea& area) {
  SiteRenderer::areatext text = renderer_.addarea(area);
  host::Status status = json_->append(text.json);
  if (!status.ok) return failure(stagedpath(folder_, kJson), status);
  json_->startsync();
  return stage(areapage(area.number), text.page);
}

host::Status SiteWriter::finish() {
  std::string path = stagedpath(folder_, kJson);
  host::Status status = json_->append(renderer_.jsontail());
  if (status.ok) json_->startsync();
  host::Status closed = json_->close();
  if (status.ok) status = closed;
  if (!status.ok) return failure(path, status);
  page written = renderer_.newpage();
  status = stage(written.name, written.bytes);
  if (status.ok) written = renderer_.indexpage();
  if (status.ok) status = stage(written.name, written.bytes);
  if (!status.ok) return status;
  // Every page on the disk before any is renamed into place, so that a
  // crash never leaves a page half there. The disk has been writing each
  // since it was staged, so the syncs at the end find little to wait for.
  std::vector<std::string> paths;
  for (const std::string& name : names_) paths.push_back(stagedpath(folder_, name));
  std::string failed;
  status = host::syncfiles(fs_, paths, failed);
  return status.ok ? status : failure(failed, status);
}

host::Status publishsite(host::Fs& fs, const std::string& folder, const std::vector<std::string>& names) {
  for (const std::string* name : indexlast(names)) {
    std::string path = pathof(folder, *name);
    host::Status renamed = fs.rename(stagedpath(folder, *name), path);
    if (!renamed.ok) {
      discardsite(fs, folder, names);
      return failure(path, renamed);
    }
  }
  for (const std::string& name : fs.listnames(folder)) {
    bool current = std::find(names.begin(), names.end(), name) != names.end();
    if ((issitepage(name) && !current) || isleftover(name)) fs.remove(pathof(folder, name));
  }
  return {};
}

host::Status writesite(host::Fs& fs, const std::string& folder, const site& board) {
  SiteWriter writer(fs, folder, board.rundate, [](const std::string&) {});
  host::Status status = writer.begin();
  for (size_t i = 0; status.ok && i < board.areas.size(); ++i) status = writer.addarea(board.areas[i]);
  if (status.ok) status = writer.finish();
  if (status.ok) return publishsite(fs, folder, writer.names());
  discardsite(fs, folder, writer.names());
  return status;
}

void discardsite(host::Fs& fs, const std::string& folder, const std::vector<std::string>& names) {
  for (const std::string& name : names) {
    std::string path = stagedpath(folder, name);
    if (fs.kind(path) == host::FileKind::regular) fs.remove(path);
  }
}

}  // namespace web
