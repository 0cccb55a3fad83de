#include "web/sitewrite.h"

#include <algorithm>

namespace web {

namespace {

constexpr char kIndex[] = "index.html";
constexpr char kJson[] = "files.json";
constexpr size_t kReadPiece = size_t{1} << 14;

std::string pathof(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

// Hidden, so that a web server serving the folder doesn't show it.
std::string temporaryof(const std::string& name) { return "." + name + ".tmp"; }

host::Status failure(const std::string& path, const host::Status& status) {
  return host::Status::failure(path + ": " + status.error);
}

// The names a site's pages can have: the fixed pages and "area-N.html".
bool issitepage(const std::string& name) {
  if (name == kIndex || name == "new.html" || name == "new.xml" || name == kJson) return true;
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

SiteFile::SiteFile(host::Fs& fs, std::string inplace, std::string temporary,
                   const std::function<void(const std::string& path)>& willcreate)
    : fs_(fs),
      inplace_(std::move(inplace)),
      temporary_(std::move(temporary)),
      willcreate_(willcreate),
      old_(fs_.openread(inplace_, nullptr)) {}

// Whether the file in place goes on with `bytes`; a file that can't be read
// is taken to differ. It is read a piece at a time, so that a page that
// differs near its start, as one whose counts changed does, is not read
// whole.
bool SiteFile::same(std::string_view bytes) {
  compared_.resize(kReadPiece);
  while (!bytes.empty()) {
    long count = old_->read(compared_.data(), std::min(kReadPiece, bytes.size()));
    if (count <= 0) return false;
    size_t got = static_cast<size_t>(count);
    if (bytes.substr(0, got) != std::string_view(compared_.data(), got)) return false;
    bytes.remove_prefix(got);
  }
  return true;
}

host::Status SiteFile::diverge() {
  old_.reset();
  willcreate_(temporary_);
  host::Status status;
  out_ = fs_.openwrite(temporary_, host::OpenMode::create, &status);
  if (!out_) return status;
  if (matched_ == 0) return status;
  auto inplace = fs_.openread(inplace_, &status);
  if (!inplace) return status;
  compared_.resize(kReadPiece);
  for (uint64_t left = matched_; left > 0 && status.ok;) {
    long count = inplace->read(compared_.data(), std::min<uint64_t>(left, compared_.size()));
    if (count <= 0) return host::Status::failure(inplace_ + ": changed while it was read");
    status = out_->append(std::string_view(compared_.data(), static_cast<size_t>(count)));
    left -= static_cast<uint64_t>(count);
  }
  return status;
}

host::Status SiteFile::append(std::string_view bytes) {
  if (!out_ && old_ && same(bytes)) {
    matched_ += bytes.size();
    return {};
  }
  if (!out_) {
    host::Status status = diverge();
    if (!status.ok) return status;
  }
  host::Status status = out_->append(bytes);
  // The pages are synced together at the end; the disk may start now.
  if (status.ok) out_->startsync();
  return status;
}

host::Status SiteFile::close(bool& staged) {
  char more;
  staged = !old_ || old_->read(&more, 1) != 0;
  old_.reset();
  if (!staged) return {};
  host::Status status = out_ ? host::Status{} : diverge();
  if (!out_) return status;
  host::Status closed = out_->close();
  out_.reset();
  return status.ok ? closed : status;
}

SiteWriter::SiteWriter(host::Fs& fs, std::string folder, sitedate rundate, std::string boardname,
                       std::function<void(const std::string& path)> willcreate)
    : fs_(fs),
      folder_(std::move(folder)),
      renderer_(rundate, std::move(boardname)),
      willcreate_(std::move(willcreate)) {}

host::Status SiteWriter::begin() {
  if (fs_.kind(folder_) != host::FileKind::directory) {
    host::Status made = fs_.makefolders(folder_);
    if (!made.ok) return made;
  }
  pages_.push_back(kJson);
  json_ = std::make_unique<SiteFile>(fs_, pathof(folder_, kJson), stagedpath(folder_, kJson), willcreate_);
  host::Status status = json_->append(renderer_.jsonhead());
  return status.ok ? status : failure(stagedpath(folder_, kJson), status);
}

host::Status SiteWriter::close(SiteFile& file, const std::string& name) {
  bool staged = false;
  host::Status status = file.close(staged);
  if (staged) staged_.push_back(name);
  return status.ok ? status : failure(stagedpath(folder_, name), status);
}

host::Status SiteWriter::stage(const std::string& name, std::string_view bytes) {
  pages_.push_back(name);
  SiteFile file(fs_, pathof(folder_, name), stagedpath(folder_, name), willcreate_);
  host::Status status = file.append(bytes);
  if (!status.ok) return failure(stagedpath(folder_, name), status);
  return close(file, name);
}

host::Status SiteWriter::addarea(const sitearea& area) {
  SiteRenderer::areatext text = renderer_.addarea(area);
  host::Status status = json_->append(text.json);
  if (!status.ok) return failure(stagedpath(folder_, kJson), status);
  return stage(areapage(area.number), text.page);
}

host::Status SiteWriter::finish() {
  host::Status status = json_->append(renderer_.jsontail());
  if (!status.ok) return failure(stagedpath(folder_, kJson), status);
  status = close(*json_, kJson);
  if (!status.ok) return status;
  page written = renderer_.newpage();
  status = stage(written.name, written.bytes);
  if (status.ok) written = renderer_.feedpage();
  if (status.ok) status = stage(written.name, written.bytes);
  if (status.ok) written = renderer_.indexpage();
  if (status.ok) status = stage(written.name, written.bytes);
  if (!status.ok) return status;
  // Every page on the disk before any is renamed into place, so that a
  // crash never leaves a page half there. The disk has been writing each
  // since it was staged, so the syncs at the end find little to wait for.
  std::vector<std::string> paths;
  for (const std::string& name : staged_) paths.push_back(stagedpath(folder_, name));
  std::string failed;
  status = host::syncfiles(fs_, paths, failed);
  return status.ok ? status : failure(failed, status);
}

host::Status publishsite(host::Fs& fs, const std::string& folder, const std::vector<std::string>& staged,
                         const std::vector<std::string>& pages) {
  for (const std::string* name : indexlast(staged)) {
    std::string path = pathof(folder, *name);
    host::Status renamed = fs.rename(stagedpath(folder, *name), path);
    if (!renamed.ok) {
      discardsite(fs, folder, staged);
      return failure(path, renamed);
    }
  }
  for (const std::string& name : fs.listnames(folder)) {
    bool current = std::find(pages.begin(), pages.end(), name) != pages.end();
    if ((issitepage(name) && !current) || isleftover(name)) fs.remove(pathof(folder, name));
  }
  return {};
}

host::Status writesite(host::Fs& fs, const std::string& folder, const site& board) {
  SiteWriter writer(fs, folder, board.rundate, board.boardname, [](const std::string&) {});
  host::Status status = writer.begin();
  for (size_t i = 0; status.ok && i < board.areas.size(); ++i) status = writer.addarea(board.areas[i]);
  if (status.ok) status = writer.finish();
  if (status.ok) return publishsite(fs, folder, writer.staged(), writer.pages());
  discardsite(fs, folder, writer.pages());
  return status;
}

void discardsite(host::Fs& fs, const std::string& folder, const std::vector<std::string>& pages) {
  for (const std::string& name : pages) {
    std::string path = stagedpath(folder, name);
    if (fs.kind(path) == host::FileKind::regular) fs.remove(path);
  }
}

}  // namespace web
