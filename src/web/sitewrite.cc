#include "web/sitewrite.h"

#include <algorithm>

namespace web {

namespace {

constexpr char kIndex[] = "index.html";

std::string pathof(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

// Hidden, so that a web server serving the folder doesn't show it.
std::string temporaryof(const std::string& name) { return "." + name + ".tmp"; }

host::Status failure(const std::string& path, const host::Status& status) {
  return host::Status::failure(path + ": " + status.error);
}

host::Status writefile(host::Fs& fs, const std::string& path, const std::string& bytes) {
  host::Status status;
  auto file = fs.openwrite(path, host::OpenMode::create, &status);
  if (!file) return status;
  status = file->append(bytes);
  if (status.ok) status = file->sync();
  host::Status closed = file->close();
  return status.ok ? closed : status;
}

// The names a site's pages can have: the fixed pages and "area-N.html".
bool issitepage(const std::string& name) {
  if (name == kIndex || name == "new.html" || name == "files.json") return true;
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
std::vector<const page*> indexlast(const std::vector<page>& pages) {
  std::vector<const page*> order;
  for (const page& p : pages) order.push_back(&p);
  std::stable_partition(order.begin(), order.end(), [](const page* p) { return p->name != kIndex; });
  return order;
}

}  // namespace

std::string stagedpath(const std::string& folder, const std::string& name) {
  return pathof(folder, temporaryof(name));
}

host::Status stagesite(host::Fs& fs, const std::string& folder,
                       const std::vector<page>& pages) {
  if (!folder.empty() && fs.kind(folder) != host::FileKind::directory) {
    host::Status made = fs.makefolders(folder);
    if (!made.ok) return made;
  }
  for (const page& p : pages) {
    std::string path = stagedpath(folder, p.name);
    host::Status written = writefile(fs, path, p.bytes);
    if (!written.ok) {
      discardsite(fs, folder, pages);
      return failure(path, written);
    }
  }
  return {};
}

host::Status publishsite(host::Fs& fs, const std::string& folder, const std::vector<page>& pages) {
  for (const page* p : indexlast(pages)) {
    std::string path = pathof(folder, p->name);
    host::Status renamed = fs.rename(stagedpath(folder, p->name), path);
    if (!renamed.ok) {
      discardsite(fs, folder, pages);
      return failure(path, renamed);
    }
  }
  for (const std::string& name : fs.listnames(folder)) {
    bool current = std::any_of(pages.begin(), pages.end(), [&](const page& p) { return p.name == name; });
    if ((issitepage(name) && !current) || isleftover(name)) fs.remove(pathof(folder, name));
  }
  return {};
}

void discardsite(host::Fs& fs, const std::string& folder, const std::vector<page>& pages) {
  for (const page& p : pages) {
    std::string path = stagedpath(folder, p.name);
    if (fs.kind(path) == host::FileKind::regular) fs.remove(path);
  }
}

}  // namespace web
