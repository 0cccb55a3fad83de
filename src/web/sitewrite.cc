#include "web/sitewrite.h"

#include <algorithm>
#include <tuple>

#include "host/readpieces.h"
#include "host/runnames.h"
#include "web/sitefolder.h"

namespace web {

namespace {

constexpr char kJson[] = "files.json";
constexpr char kNew[] = "new.html";
constexpr char kFeed[] = "new.xml";
constexpr size_t kComparePiece = size_t{1} << 14;
// The kind of the temporary names of the files written.
constexpr char kStagedKind[] = "new";

std::string pathof(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

host::Status failure(const std::string& path, const host::Status& status) {
  return host::Status::failure(path + ": " + status.error);
}

// A page name that exists in the folder and that no run wrote there is
// someone else's.
host::Status mayreplace(host::Fs& fs, const std::string& folder, const std::set<std::string>& written,
                        const std::string& name) {
  if (written.count(name) || fs.kind(pathof(folder, name)) == host::FileKind::missing) return {};
  return host::Status::failure(pathof(folder, name) +
                               ": not written by velkaro; HTMLDIR should name an empty folder of its own");
}

}  // namespace

// A file of the site as it is written: under its temporary name, unless the
// file in place holds exactly the same bytes. While the bytes so far are
// those of the file in place nothing is written; at the first that differs,
// what matched is copied from the file in place and the writing goes on
// (make bench: the board of 120,000 files with the web site, unchanged).
class PageDraft {
 public:
  using willcreate = std::function<void(const std::string& path)>;
  // `hear` hears of the temporary file before it is created.
  PageDraft(host::Fs& fs, std::string inplace, willcreate hear);
  // A temporary file that was not staged by `close` goes with the object.
  ~PageDraft();
  PageDraft(const PageDraft&) = delete;
  PageDraft& operator=(const PageDraft&) = delete;
  host::Status append(std::string_view bytes);
  // Ends the file; `staged` tells whether it differs from the file in place
  // and so waits under its temporary name.
  host::Status close(bool& staged);
  // The tag of the temporary name.
  std::string tag() const;

 private:
  bool same(std::string_view bytes);
  host::Status diverge();

  host::Fs& fs_;
  std::string inplace_, temporary_;
  willcreate willcreate_;
  std::unique_ptr<host::SequentialFile> old_;  // while the bytes match it
  uint64_t matched_ = 0;
  std::unique_ptr<host::WritableFile> out_;    // once they differ
  bool staged_ = false;
  std::string compared_;
};

PageDraft::PageDraft(host::Fs& fs, std::string inplace, willcreate hear)
    : fs_(fs), inplace_(std::move(inplace)), willcreate_(std::move(hear)), old_(fs_.openowned(inplace_, nullptr)) {}

PageDraft::~PageDraft() {
  out_.reset();
  // A stop may have removed it already; one that stays is a leftover that
  // the next run removes.
  if (!staged_ && !temporary_.empty()) fs_.removeowned({temporary_});
}

// Whether the file in place goes on with `bytes`; a file that can't be read
// is taken to differ. It is read a piece at a time, so that a page that
// differs near its start, as one whose counts changed does, is not read
// whole (make bench: the board of 120,000 files with the web site, every
// page new).
bool PageDraft::same(std::string_view bytes) {
  compared_.resize(kComparePiece);
  while (!bytes.empty()) {
    size_t got = 0;
    if (!old_->read(compared_.data(), std::min(kComparePiece, bytes.size()), got).ok || got == 0) return false;
    if (bytes.substr(0, got) != std::string_view(compared_.data(), got)) return false;
    bytes.remove_prefix(got);
  }
  return true;
}

host::Status PageDraft::diverge() {
  // The bytes that matched are copied from the file compared, not from
  // whatever is at its name by now.
  host::Status status;
  std::unique_ptr<host::SequentialFile> inplace = matched_ > 0 ? old_->again(&status) : nullptr;
  old_.reset();
  if (!status.ok) return status;
  out_ = host::createunique(fs_, host::sideprefix(inplace_), host::sidesuffix(kStagedKind), willcreate_, temporary_,
                            &status);
  if (!out_) return status;
  if (matched_ == 0) return status;
  compared_.resize(kComparePiece);
  for (uint64_t left = matched_; left > 0 && status.ok;) {
    size_t count = 0;
    if (!inplace->read(compared_.data(), std::min<uint64_t>(left, compared_.size()), count).ok || count == 0)
      return host::Status::failure(inplace_ + ": changed while it was read");
    status = out_->append(std::string_view(compared_.data(), count));
    left -= count;
  }
  return status;
}

std::string PageDraft::tag() const {
  size_t prefix = host::sideprefix(inplace_).size();
  return temporary_.substr(prefix, temporary_.size() - prefix - host::sidesuffix(kStagedKind).size());
}

host::Status PageDraft::append(std::string_view bytes) {
  if (!out_ && old_ && same(bytes)) {
    matched_ += bytes.size();
    return {};
  }
  if (!out_) {
    host::Status status = diverge();
    if (!status.ok) return status;
  }
  return out_->append(bytes);
}

host::Status PageDraft::close(bool& staged) {
  char more;
  size_t got = 0;
  // A file in place that can't be read to its end is taken to differ.
  staged = !old_ || !old_->read(&more, 1, got).ok || got != 0;
  if (!staged) {
    old_.reset();
    return {};
  }
  host::Status status = out_ ? host::Status{} : diverge();
  if (!out_) return status;
  // The commit syncs every staged page; a slow disk may start on this one
  // while the rest are rendered. No make bench case shows it: it matters on
  // a slow disk.
  out_->startsync();
  status = host::closeafter(*out_, std::move(status));
  out_.reset();
  staged_ = status.ok;
  return status;
}

SiteWriter::SiteWriter(host::Fs& fs, std::string folder, sitedate rundate, std::string boardname,
                       std::set<std::string> written, std::function<void(const std::string& path)> willcreate,
                       siteaddresses addresses)
    : fs_(fs),
      folder_(std::move(folder)),
      renderer_(rundate, std::move(boardname), addresses.site, addresses.lists),
      written_(std::move(written)),
      willcreate_(std::move(willcreate)) {}

SiteWriter::~SiteWriter() = default;

host::Status SiteWriter::begin() {
  if (fs_.kind(folder_) != host::FileKind::directory) {
    host::Status made = fs_.makefolders(folder_);
    if (!made.ok) return made;
  }
  // files.json and the feed are written as the areas go, each at once
  // after its head.
  for (auto [name, file, head] : {std::tuple{kJson, &json_, renderer_.jsonhead()},
                                  std::tuple{kFeed, &feed_, renderer_.feedhead()}}) {
    host::Status status = mayreplace(fs_, folder_, written_, name);
    if (!status.ok) return status;
    pages_.push_back(name);
    *file = std::make_unique<PageDraft>(fs_, pathof(folder_, name), willcreate_);
    status = (*file)->append(head);
    if (!status.ok) return failure(pathof(folder_, name), status);
  }
  return {};
}

host::Status SiteWriter::close(PageDraft& file, const std::string& name) {
  bool staged = false;
  host::Status status = file.close(staged);
  if (staged && status.ok) staged_.push_back({name, file.tag()});
  return status.ok ? status : failure(pathof(folder_, name), status);
}

host::Status SiteWriter::stage(const std::string& name, const std::function<host::Status(PageDraft& file)>& fill) {
  host::Status status = mayreplace(fs_, folder_, written_, name);
  if (!status.ok) return status;
  pages_.push_back(name);
  PageDraft file(fs_, pathof(folder_, name), willcreate_);
  status = fill(file);
  if (!status.ok) return failure(pathof(folder_, name), status);
  return close(file, name);
}

host::Status SiteWriter::addarea(const sitearea& area) {
  std::string name = areapage(area.number);
  host::Status status = mayreplace(fs_, folder_, written_, name);
  if (!status.ok) return status;
  pages_.push_back(name);
  PageDraft page(fs_, pathof(folder_, name), willcreate_);
  // Each text goes where it belongs as it grows; after the first failure
  // nothing more is written.
  auto topage = [&](std::string_view text) {
    host::Status appended = page.append(text);
    return appended.ok ? appended : failure(pathof(folder_, name), appended);
  };
  auto tojson = [&](std::string_view text) {
    host::Status appended = json_->append(text);
    return appended.ok ? appended : failure(pathof(folder_, kJson), appended);
  };
  auto tonew = [&](std::string_view text) {
    host::Status spilled;
    if (text.empty()) return spilled;
    if (!newsections_)
      newsections_ = host::createunique(fs_, host::sideprefix(pathof(folder_, kNew)), host::sidesuffix("part"),
                                        willcreate_, newspill_, &spilled);
    if (newsections_ && !newread_) newread_ = newsections_->readback(&spilled);
    if (newsections_ && spilled.ok) spilled = newsections_->append(text);
    return spilled.ok ? spilled : failure(newspill_.empty() ? pathof(folder_, kNew) : newspill_, spilled);
  };
  auto tofeed = [&](std::string_view text) {
    host::Status appended = feed_->append(text);
    return appended.ok ? appended : failure(pathof(folder_, kFeed), appended);
  };
  auto drain = [&status](auto to) {
    return [&status, to](std::string_view text) {
      if (status.ok) status = to(text);
    };
  };
  renderer_.drainto(drain(topage), drain(tojson), drain(tonew), drain(tofeed));
  SiteRenderer::areatext text = renderer_.addarea(area);
  // The drains refer to this call's files.
  renderer_.drainto({}, {}, {}, {});
  if (status.ok) status = topage(text.page);
  if (status.ok) status = tojson(text.json);
  if (status.ok) status = tonew(text.newsection);
  if (status.ok && !text.feed.empty()) status = tofeed(text.feed);
  return status.ok ? close(page, name) : status;
}

host::Status SiteWriter::writenewpage(PageDraft& file) {
  host::Status status = file.append(renderer_.newhead());
  if (status.ok && newsections_) {
    status = newsections_->close();
    newsections_.reset();
    auto sections = status.ok ? std::move(newread_) : nullptr;
    if (sections && !host::readpieces(*sections, [&](std::string_view piece) {
          status = file.append(piece);
          return status.ok;
        }).ok && status.ok)
      status = host::Status::failure("read error");
    fs_.removeowned({newspill_});
  }
  if (status.ok) status = file.append(renderer_.newtail());
  return status;
}

host::Status SiteWriter::finish() {
  host::Status status = json_->append(renderer_.jsontail());
  if (!status.ok) return failure(pathof(folder_, kJson), status);
  status = close(*json_, kJson);
  if (status.ok) status = stage(kNew, [this](PageDraft& file) { return writenewpage(file); });
  if (!status.ok) return status;
  status = feed_->append(SiteRenderer::feedtail());
  if (!status.ok) return failure(pathof(folder_, kFeed), status);
  status = close(*feed_, kFeed);
  if (!status.ok) return status;
  status = stage("index.html", [this](PageDraft& file) {
    host::Status written;
    renderer_.writeindex([&](std::string_view text) {
      if (written.ok) written = file.append(text);
    });
    return written;
  });
  if (!status.ok) return status;
  std::set<std::string> names(pages_.begin(), pages_.end());
  if (names != written_ || fs_.kind(pathof(folder_, host::kRecordName)) != host::FileKind::regular) {
    // The record is no page: stage() would count it as one.
    PageDraft record(fs_, pathof(folder_, host::kRecordName), willcreate_);
    status = record.append(formatrecord(names));
    if (status.ok) status = close(record, host::kRecordName);
  }
  return status;
}

std::string SiteWriter::temporary(const stagedpage& page) const {
  return host::sideprefix(pathof(folder_, page.name)) + page.tag + host::sidesuffix(kStagedKind);
}

host::Status SiteWriter::eachtemporaries(
    const std::function<host::Status(const std::vector<std::string>&)>& take) const {
  // A few thousand at a time: the paths of every page at once would be
  // the largest thing the run holds (make bench: the 30,000 areas with the
  // web site, its peak memory).
  constexpr size_t kBatch = 2048;
  std::vector<std::string> paths;
  for (size_t first = 0; first < staged_.size(); first += kBatch) {
    paths.clear();
    for (size_t i = first; i < std::min(staged_.size(), first + kBatch); ++i) paths.push_back(temporary(staged_[i]));
    host::Status status = take(paths);
    if (!status.ok) return status;
  }
  return {};
}

std::vector<std::string> SiteWriter::gone() const {
  // Sorted for the search: a board can have tens of thousands of pages
  // (make bench: the 30,000 areas with the web site).
  std::vector<std::string_view> pages(pages_.begin(), pages_.end());
  std::sort(pages.begin(), pages.end());
  std::vector<std::string> names;
  for (const std::string& name : written_)
    if (!std::binary_search(pages.begin(), pages.end(), std::string_view(name)) &&
        fs_.kind(pathof(folder_, name)) == host::FileKind::regular)
      names.push_back(name);
  return names;
}

void SiteWriter::discard() {
  static_cast<void>(eachtemporaries([this](const std::vector<std::string>& paths) {
    fs_.removeowned(paths);
    return host::Status{};
  }));
  staged_.clear();
  json_.reset();
  feed_.reset();
  newsections_.reset();
  if (!newspill_.empty()) fs_.removeowned({newspill_});
}

}  // namespace web
