#include "driver/runoutputs.h"

#include <algorithm>
#include <array>
#include <cinttypes>
#include <cstdio>

#include "host/dospath.h"
#include "host/format.h"
#include "host/readpieces.h"
#include "web/sitewrite.h"

namespace driver {

namespace {

constexpr const char* kPartSuffix = ".velkaro-part";
constexpr const char* kNewSuffix = ".velkaro-new";
constexpr const char* kJournalSuffix = ".velkaro-journal";
constexpr const char* kOldSuffix = ".velkaro-old";
constexpr const char* kLockName = ".velkaro-lock";
constexpr const char* kStopMessage = "\nAbgebrochen: keine Ausgabedatei wurde veraendert.\n";

// What an append may change in a file: its size before (-1: the file did
// not exist), and whether its last byte was a Ctrl-Z that the append
// removes.
struct filestate {
  int64_t size = -1;
  bool ctrlzlast = false;
};

// Read through without holding the file: fdsearch.ctl grows with every run.
filestate stateof(host::Fs& fs, const std::string& path) {
  auto file = fs.openread(path, nullptr);
  if (!file) return {};
  filestate state{0, false};
  bool read = host::readpieces(*file, [&](std::string_view piece) {
    state.size += static_cast<int64_t>(piece.size());
    state.ctrlzlast = piece.back() == host::kCtrlZ;
    return true;
  });
  return read ? state : filestate{};
}

host::Status writeall(host::WritableFile& file, std::string_view data) {
  host::Status status = file.append(data);
  if (status.ok) status = file.sync();
  host::Status closed = file.close();
  return status.ok ? closed : status;
}

host::Status appendfile(host::Fs& fs, const std::string& from, host::WritableFile& to) {
  host::Status status;
  auto source = fs.openread(from, &status);
  if (!source) return status;
  bool read = host::readpieces(*source, [&](std::string_view piece) {
    status = to.append(piece);
    return status.ok;
  });
  return read || !status.ok ? status : host::Status::failure("read error on " + from);
}

// Copies the file `from` into `to`, created or emptied first; `todisk`
// flushes the copy to disk before it is closed.
host::Status copyfile(host::Fs& fs, const std::string& from, const std::string& to, bool todisk) {
  host::Status status;
  auto file = fs.openwrite(to, host::OpenMode::create, &status);
  if (!file) return status;
  status = appendfile(fs, from, *file);
  if (status.ok && todisk) status = file->sync();
  host::Status closed = file->close();
  return status.ok ? closed : status;
}

std::string backupof(const std::string& list) { return list + kOldSuffix; }

}  // namespace

bool samefile(host::Fs& fs, const std::string& a, const std::string& b) {
  auto ida = fs.identity(a), idb = fs.identity(b);
  if (ida && idb) return *ida == *idb;
  if (ida || idb) return false;
  auto split = [](const std::string& path) {
    size_t slash = path.rfind('/');
    return std::pair{host::folderof(path), slash == std::string::npos ? path : path.substr(slash + 1)};
  };
  auto [dira, namea] = split(a);
  auto [dirb, nameb] = split(b);
  auto folder = fs.identity(dira);
  return folder && folder == fs.identity(dirb) && host::sameignoringcase(namea, nameb);
}

RunOutputs::RunOutputs(host::Fs& fs, host::Console& console, host::Clock& clock, outputfiles files)
    : fs_(fs),
      console_(console),
      clock_(clock),
      signals_(kStopMessage),
      files_(std::move(files)),
      searchlines_(std::make_unique<host::MemoryFile>(&searchtext_), "fdsearch.ctl") {
  // Through symbolic links to the files they name: the links stay, and the
  // temporary files sit beside the files they replace.
  for (outputfile* file : fourfiles()) file->path = fs_.resolve(file->path);
  if (files_.site) files_.site->path = fs_.resolve(files_.site->path);
  here_ = host::folderof(files_.catalogue.path);
}

RunOutputs::~RunOutputs() {
  if (!committed_) discard();
}

bool RunOutputs::isdevice(const outputfile& file) { return fs_.kind(file.path) == host::FileKind::other; }

std::string RunOutputs::placefor(const outputfile& file, const char* role) {
  // Nothing can be created beside a device; the next run looks here.
  return isdevice(file) ? here_ + "/velkaro-" + role : file.path;
}

std::string RunOutputs::journalpath() { return placefor(files_.listing, "listing") + kJournalSuffix; }

bool RunOutputs::cannotopen(const outputfile& file, const std::string& tried, const host::Status& status) {
  console_.printf("Ausgabedatei %s konnte nicht ge\x94" "ffnet werden\n", file.shown.c_str());
  console_.detail(tried, status.error + file.casenote);
  return false;
}

void RunOutputs::failed(const std::string& file, const host::Status& status) {
  console_.printf("Fehler beim Schreiben von %s: %s\n", file.c_str(), status.error.c_str());
}

bool RunOutputs::open() {
  return refuseoneoutput() && makesitefolder() && takelocks() && recover() && countlines() &&
         (listing_ = stage(files_.listing, "listing", kPartSuffix, part_, tail_.lines)) &&
         (newfiles_ = stage(files_.newfiles, "newfiles", kNewSuffix, newfilestemp_, 0)) &&
         (catalogue_ = stage(files_.catalogue, "catalogue", kNewSuffix, cataloguetemp_, 0)) && startsite();
}

bool RunOutputs::makesitefolder() {
  if (!files_.site) return true;
  host::Status status = fs_.makefolders(files_.site->path);
  return status.ok || cannotopen(*files_.site, files_.site->path, status);
}

std::array<outputfile*, 4> RunOutputs::fourfiles() {
  return {&files_.listing, &files_.newfiles, &files_.catalogue, &files_.searchcontrol};
}

bool RunOutputs::refuse(const outputfile& output, const std::string& other) {
  console_.printf("%s und %s bezeichnen dieselbe Datei (%s); es wird nichts geschrieben\n", output.key.c_str(),
                  other.c_str(), output.shown.c_str());
  return false;
}

bool RunOutputs::refuseoneoutput() {
  // Two outputs that are one file would overwrite each other, and the lists
  // would truncate the listing. Several outputs may go to one device.
  const outputfile* order[] = {&files_.listing, &files_.catalogue, &files_.newfiles, &files_.searchcontrol};
  for (size_t second = 1; second < std::size(order); ++second) {
    for (size_t first = 0; first < second; ++first) {
      const outputfile& a = *order[second];
      const outputfile& b = *order[first];
      if (!isdevice(a) && samefile(fs_, a.path, b.path)) return refuse(a, b.key);
    }
  }
  return true;
}

bool RunOutputs::distinctfrom(const std::string& path, const std::string& inputname) {
  for (const outputfile* file : fourfiles())
    if (!isdevice(*file) && samefile(fs_, file->path, path)) return refuse(*file, inputname);
  return true;
}

bool RunOutputs::takelocks() {
  // One lock file in every folder that the run writes in, taken in one
  // order by every run, so that two runs can't each wait for the other.
  std::vector<std::pair<std::string, const outputfile*>> folders;
  for (const outputfile* file : fourfiles())
    if (!isdevice(*file)) folders.emplace_back(fs_.resolve(host::folderof(file->path)), file);
  folders.emplace_back(fs_.resolve(here_), &files_.catalogue);
  if (files_.site) folders.emplace_back(fs_.resolve(files_.site->path), &*files_.site);
  std::sort(folders.begin(), folders.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  bool waited = false;
  std::string previous;
  for (const auto& [folder, file] : folders) {
    if (!locks_.empty() && folder == previous) continue;
    previous = folder;
    std::string lockfile = folder + "/" + kLockName;
    host::LockAttempt attempt = fs_.lock(lockfile, false);
    if (attempt.busy) {
      if (!waited)
        console_.printf("Ein anderer Lauf schreibt gerade diese Ausgabedateien (%s); es wird gewartet.\n",
                        lockfile.c_str());
      waited = true;
      attempt = fs_.lock(lockfile, true);
    }
    // Said of the folder: that is where the output can't go.
    if (!attempt.lock) return cannotopen(*file, folder, attempt.status);
    locks_.push_back(std::move(attempt.lock));
  }
  return true;
}

bool RunOutputs::recover() {
  std::string journal = journalpath();
  if (fs_.kind(journal) == host::FileKind::regular) {
    console_.write("Ein abgebrochener Lauf wird zurueckgenommen.\n");
    if (!rollback(journal)) return false;
  }
  // Temporary files of runs that were killed.
  std::vector<std::string> leftovers = {placefor(files_.listing, "listing") + kPartSuffix,
                                        placefor(files_.newfiles, "newfiles") + kNewSuffix,
                                        placefor(files_.catalogue, "catalogue") + kNewSuffix};
  for (const outputfile* list : {&files_.newfiles, &files_.catalogue})
    if (!isdevice(*list)) {
      leftovers.push_back(backupof(list->path));
      leftovers.push_back(backupof(list->path) + kNewSuffix);
    }
  for (const std::string& leftover : leftovers)
    if (fs_.kind(leftover) == host::FileKind::regular) fs_.remove(leftover);
  return true;
}

bool RunOutputs::countlines() {
  const outputfile& file = files_.listing;
  host::FileKind kind = fs_.kind(file.path);
  listingexisted_ = kind != host::FileKind::missing;
  if (!listingexisted_) return true;
  host::Status status = fs_.canwrite(file.path);
  if (!status.ok) return cannotopen(file, file.path, status);
  // Only a file has lines to count; a device such as /dev/zero reads forever.
  if (kind != host::FileKind::regular) return true;
  auto reader = fs_.openread(file.path, &status);
  if (reader) tail_ = host::scantext(*reader);
  if (reader && tail_.readerror) status = host::Status::failure("read error");
  if (reader && !tail_.readerror) return true;
  // Without its line count the part's line numbers would be wrong.
  console_.printf("Fehler beim Lesen von %s; keine Ausgabedatei wurde veraendert.\n", file.shown.c_str());
  console_.detail(file.path, status.error);
  return false;
}

std::unique_ptr<host::TextOut> RunOutputs::stage(const outputfile& file, const char* role, const char* suffix,
                                                 std::string& temporary, int64_t firstline) {
  temporary = placefor(file, role) + suffix;
  signals_.remove(temporary);
  temporaries_.push_back(temporary);
  host::Status status;
  auto staged = fs_.openwrite(temporary, host::OpenMode::create, &status);
  if (!staged) {
    cannotopen(file, temporary, status);
    return nullptr;
  }
  return std::make_unique<host::TextOut>(std::move(staged), file.shown, firstline);
}

host::Status RunOutputs::add(const std::string& directory) {
  if (!searchwritable_) searchwritable_ = fs_.canwrite(files_.searchcontrol.path);
  if (!searchwritable_->ok) return *searchwritable_;
  if (!directory.empty()) searchlines_.write(directory + "\n");
  searchadded_ = true;
  return {};
}

bool RunOutputs::startsite() {
  if (!files_.site) return true;
  host::CivilDate today = clock_.todayutc();
  site_.emplace(fs_, files_.site->path, web::sitedate{today.year1900 + 1900, today.month0 + 1, today.mday},
                files_.boardname, [this](const std::string& path) { signals_.remove(path); });
  host::Status status = site_->begin();
  return status.ok || cannotopen(*files_.site, files_.site->path, status);
}

host::Status RunOutputs::publishsite() {
  if (!site_) return {};
  // The pages replace the old ones one by one, the index last; the site
  // can't be undone as a whole, so it goes after everything else.
  host::Status status = web::publishsite(fs_, files_.site->path, site_->staged(), site_->pages());
  return status.ok ? fs_.syncdir(files_.site->path) : status;
}

bool RunOutputs::closestaged() {
  // The lists are renamed into place, and so is the part when it is the
  // whole listing: their bytes must be on the disk first.
  bool partrenamed = !listingexisted_ && !isdevice(files_.listing);
  bool ok = true;
  for (auto [out, todisk] : {std::pair{listing_.get(), partrenamed}, std::pair{newfiles_.get(), true},
                             std::pair{catalogue_.get(), true}}) {
    host::Status status = todisk ? out->syncclose() : out->close();
    if (status.ok) continue;
    failed(out->name(), status);
    ok = false;
  }
  return ok;
}

bool RunOutputs::writejournal(const std::string& journal) {
  // What the next run needs to undo a commit that was cut short: the sizes
  // of the two files appended to, and which lists existed (the old ones are
  // kept under a second name until the commit is done).
  bool newfilesexisted = fs_.kind(files_.newfiles.path) == host::FileKind::regular;
  bool catalogueexisted = fs_.kind(files_.catalogue.path) == host::FileKind::regular;
  host::Status status;
  auto file = fs_.openwrite(journal, host::OpenMode::create, &status);
  if (file)
    status = writeall(*file, host::format("%" PRId64 " %d\n%" PRId64 " %d\n%d\n%d\n", listingsize_,
                                          tail_.ctrlzlast, searchsize_, searchctrlzlast_, newfilesexisted,
                                          catalogueexisted));
  if (status.ok) status = fs_.syncdir(host::folderof(journal));
  if (status.ok) {
    for (auto [list, existed] : {std::pair{&files_.newfiles, newfilesexisted}, std::pair{&files_.catalogue, catalogueexisted}}) {
      if (!existed) continue;
      status = keepold(list->path);
      if (!status.ok) return undo(journal, list->shown, status);
    }
    return true;
  }
  fs_.remove(journal);
  failed(journal, status);
  return false;
}

host::Status RunOutputs::keepold(const std::string& list) {
  std::string backup = backupof(list);
  fs_.remove(backup);
  host::Status linked = fs_.link(list, backup);
  // A list that another program holds can't be replaced either: a copy
  // would only delay the failure.
  if (linked.ok || linked.busy) return linked;
  // A file system without hard links (FAT) gets a copy, made whole under
  // another name first: an undo must never put half a list in place.
  std::string copy = backup + kNewSuffix;
  host::Status status = copyfile(fs_, list, copy, true);
  if (status.ok) status = fs_.rename(copy, backup);
  if (status.ok) return status;
  fs_.remove(copy);
  return host::Status::failure(linked.error + "; " + status.error);
}

host::Status RunOutputs::appendpart(std::unique_ptr<host::WritableFile> listing) {
  if (!listing) return fs_.rename(part_, files_.listing.path);
  host::Status status;
  if (listingsize_ >= 0) {
    // A Ctrl-Z at the end would hide the new part from DOS readers, and an
    // unterminated last line would run into the part's first line.
    if (tail_.ctrlzlast) status = listing->truncate(listing->size() - 1);
    if (status.ok && tail_.unterminated) status = listing->append("\r\n");
  }
  if (status.ok) status = appendfile(fs_, part_, *listing);
  if (status.ok) status = listing->sync();
  host::Status closed = listing->close();
  return status.ok ? closed : status;
}

host::Status RunOutputs::appendsearchlines() {
  if (!searchadded_) return {};
  searchlines_.flush();
  host::Status status;
  auto search = fs_.openwrite(files_.searchcontrol.path, host::OpenMode::keep, &status);
  if (!search) return status;
  if (searchctrlzlast_) status = search->truncate(search->size() - 1);
  return status.ok ? writeall(*search, searchtext_) : status;
}

host::Status RunOutputs::putinplace(const std::string& temporary, const outputfile& target) {
  if (!isdevice(target)) return fs_.rename(temporary, target.path);
  return copyfile(fs_, temporary, target.path, false);
}

bool RunOutputs::undo(const std::string& journal, const std::string& file, const host::Status& status) {
  failed(file, status);
  rollback(journal);
  return false;
}

bool RunOutputs::commit() {
  // From here on the run finishes what it starts.
  signals_.hold();
  if (!closestaged()) return false;
  if (site_) {
    host::Status finished = site_->finish();
    if (!finished.ok) {
      failed(files_.site->shown, finished);
      return false;
    }
  }
  std::string journal = journalpath();
  // A listing that is new is the part, renamed into place.
  std::unique_ptr<host::WritableFile> listing;
  host::Status status;
  if (listingexisted_ || isdevice(files_.listing)) {
    listing = fs_.openwrite(files_.listing.path, host::OpenMode::keep, &status);
    if (!listing) {
      failed(files_.listing.shown, status);
      return false;
    }
    if (!isdevice(files_.listing)) listingsize_ = static_cast<int64_t>(listing->size());
  }
  filestate search = stateof(fs_, files_.searchcontrol.path);
  searchsize_ = search.size;
  searchctrlzlast_ = search.ctrlzlast;
  if (!writejournal(journal)) return false;

  status = appendpart(std::move(listing));
  if (!status.ok) return undo(journal, files_.listing.shown, status);
  status = appendsearchlines();
  if (!status.ok) return undo(journal, files_.searchcontrol.shown, status);
  std::vector<std::string> folders{host::folderof(files_.listing.path)};
  for (auto [temporary, list] : {std::pair{newfilestemp_, &files_.newfiles}, std::pair{cataloguetemp_, &files_.catalogue}}) {
    status = putinplace(temporary, *list);
    if (!status.ok) return undo(journal, list->shown, status);
    folders.push_back(host::folderof(list->path));
  }
  std::sort(folders.begin(), folders.end());
  folders.erase(std::unique(folders.begin(), folders.end()), folders.end());
  for (const std::string& folder : folders) {
    status = fs_.syncdir(folder);
    if (!status.ok) return undo(journal, folder, status);
  }

  status = publishsite();
  if (!status.ok) return undo(journal, files_.site->shown, status);

  // The commit point: without the journal nothing is undone.
  status = fs_.remove(journal);
  if (!status.ok) return undo(journal, journal, status);
  committed_ = true;
  // Should the removal not reach the disk, a crash now would undo a whole
  // commit: the outputs as before, which is still one of the two states.
  status = fs_.syncdir(host::folderof(journal));
  if (!status.ok) failed(host::folderof(journal), status);
  for (const outputfile* list : {&files_.newfiles, &files_.catalogue})
    if (fs_.kind(backupof(list->path)) == host::FileKind::regular) fs_.remove(backupof(list->path));
  discard();
  return true;
}

bool RunOutputs::rollback(const std::string& journal) {
  bool ok = true;
  auto check = [&](const std::string& file, const host::Status& status) {
    if (status.ok) return;
    console_.printf("Fehler beim Zuruecknehmen von %s: %s\n", file.c_str(), status.error.c_str());
    ok = false;
  };
  auto text = host::readall(fs_, journal);
  int listingz = 0, searchz = 0, newfilesexisted = 1, catalogueexisted = 1;
  long long listingsize = -1, searchsize = -1;
  if (!text || std::sscanf(text->c_str(), "%lld %d\n%lld %d\n%d\n%d", &listingsize, &listingz, &searchsize,
                           &searchz, &newfilesexisted, &catalogueexisted) != 6) {
    check(journal, host::Status::failure("unreadable journal"));
    return false;
  }
  const std::pair<const std::string*, filestate> appended[] = {
      {&files_.listing.path, {listingsize, listingz != 0}},
      {&files_.searchcontrol.path, {searchsize, searchz != 0}}};
  for (const auto& [path, before] : appended) {
    if (fs_.kind(*path) != host::FileKind::regular) continue;
    // A file that did not exist was created by the commit.
    if (before.size < 0) {
      check(*path, fs_.remove(*path));
      continue;
    }
    host::Status status;
    auto file = fs_.openwrite(*path, host::OpenMode::keep, &status);
    // The append took the Ctrl-Z away first; what is shorter than that is
    // not what this journal describes.
    uint64_t kept = static_cast<uint64_t>(before.size - (before.ctrlzlast ? 1 : 0));
    if (file && file->size() < kept) continue;
    if (file) status = file->truncate(kept);
    if (file && status.ok && before.ctrlzlast) status = file->append(std::string(1, host::kCtrlZ));
    if (file && status.ok) status = file->sync();
    if (file) {
      host::Status closed = file->close();
      if (status.ok) status = closed;
    }
    check(*path, status);
  }
  for (auto [list, existed] : {std::pair{&files_.newfiles.path, newfilesexisted}, std::pair{&files_.catalogue.path, catalogueexisted}}) {
    std::string backup = backupof(*list);
    // Where the list was not replaced yet, both names are one file, and a
    // rename between them would change nothing.
    bool kept = fs_.kind(backup) == host::FileKind::regular;
    if (kept && fs_.identity(backup) == fs_.identity(*list))
      check(backup, fs_.remove(backup));
    else if (kept)
      check(*list, fs_.rename(backup, *list));
    else if (!existed && fs_.kind(*list) == host::FileKind::regular)
      check(*list, fs_.remove(*list));
  }
  // A journal kept after a failed undo lets the next run try again.
  if (ok) check(journal, fs_.remove(journal));
  return ok;
}

void RunOutputs::discard() {
  for (const std::string& temporary : temporaries_)
    if (fs_.kind(temporary) == host::FileKind::regular) fs_.remove(temporary);
  temporaries_.clear();
  if (site_) web::discardsite(fs_, files_.site->path, site_->pages());
}

}  // namespace driver
