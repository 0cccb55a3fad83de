#include "driver/runoutputs.h"

#include <algorithm>
#include <array>

#include "dos/dospath.h"
#include "host/format.h"
#include "driver/recovery.h"
#include "host/messages.h"
#include "web/sitefolder.h"

namespace driver {

namespace {

constexpr const char* kJournalSuffix = ".velkaro-journal";

const appendedfile* findappended(const journal& record, const std::string& path) {
  for (const appendedfile& file : record.appended)
    if (file.path == path) return &file;
  return nullptr;
}

// Through symbolic links to the files they name: the links stay, and the
// temporary files sit beside the files they replace. A file that isn't
// there yet is named by its resolved folder, so that the run that creates
// it and the next one, which may find its journal, name it alike.
std::string resolved(host::Fs& fs, const std::string& path) {
  if (fs.kind(path) != host::FileKind::missing) return fs.resolve(path);
  std::string folder = host::folderof(path);
  if (fs.kind(folder) == host::FileKind::missing) return path;
  folder = fs.resolve(folder);
  return folder.ends_with('/') ? folder + host::nameof(path) : folder + "/" + host::nameof(path);
}

outputfiles resolved(host::Fs& fs, outputfiles files) {
  for (outputfile* file : {&files.listing, &files.newfiles, &files.catalogue, &files.searchcontrol})
    file->path = resolved(fs, file->path);
  if (files.site) files.site->path = resolved(fs, files.site->path);
  return files;
}

}  // namespace

RunOutputs::RunOutputs(host::Fs& fs, host::Console& console, host::Clock& clock, outputfiles files,
                       std::chrono::seconds lockwait)
    : fs_(fs),
      console_(console),
      clock_(clock),
      // Translated here: the signal handler only writes it.
      signals_(host::tr("\nAbgebrochen: keine Ausgabedatei wurde veraendert.\n")),
      files_(resolved(fs, std::move(files))),
      lockwait_(lockwait),
      here_(host::folderof(files_.catalogue.path)),
      locks_(fs, console),
      search_(fs, files_.searchcontrol.path) {}

RunOutputs::~RunOutputs() {
  if (committed_) return;
  discard();
  // A site folder that this run made and that holds nothing but its lock
  // goes again: a run started in the wrong folder leaves none behind.
  if (madesitefolder_) {
    locks_.release();
    std::string lockfile = files_.site->path + "/" + host::kLockName;
    if (fs_.isownedfile(lockfile) && fs_.listnames(files_.site->path).size() == 1)
      static_cast<void>(fs_.remove(lockfile));
    // Not empty, it stays: what is in it is someone's.
    static_cast<void>(fs_.removefolder(files_.site->path));
  }
}

bool RunOutputs::isdevice(const outputfile& file) { return driver::isdevice(fs_, file); }

std::string RunOutputs::placefor(const outputfile& file, const char* role) {
  // Nothing can be created beside a device; the next run looks here.
  return isdevice(file) ? here_ + "/velkaro-" + role : file.path;
}

std::string RunOutputs::journalpath() { return placefor(files_.listing, "listing") + kJournalSuffix; }

bool RunOutputs::cannotopen(const outputfile& file, const std::string& tried, const host::Status& status) {
  console_.printf(host::tr("Ausgabedatei %s konnte nicht ge\x94" "ffnet werden\n"), file.shown.c_str());
  console_.detail(tried, status.error + file.casenote);
  return false;
}

void RunOutputs::failed(const std::string& file, const host::Status& status) {
  console_.printf(host::tr("Fehler beim Schreiben von %s: %s\n"), file.c_str(), status.error.c_str());
}

bool RunOutputs::open() {
  return outputsapart(fs_, console_, files_) && checksitefolder() && takelocks() && recover() && checksitefolder() &&
         countlines() && stage(listing_, files_.listing, "listing", "part", tail_.lines) &&
         stage(newfiles_, files_.newfiles, "newfiles", "new", 0) &&
         stage(catalogue_, files_.catalogue, "catalogue", "new", 0) && startsite();
}

std::vector<outputfile*> RunOutputs::lists() { return {&files_.listing, &files_.newfiles, &files_.catalogue}; }

bool RunOutputs::distinctfrom(const std::vector<std::string>& paths, const std::string& inputname) {
  return outputsapartfrom(fs_, console_, files_, paths, inputname);
}

bool RunOutputs::checksitefolder() {
  // Checked before the lock is made there, so that a folder that is not
  // the site's gets nothing, and again under the lock, where the record
  // can't change any more.
  if (!files_.site) return true;
  web::sitefolder found = web::readsitefolder(fs_, files_.site->path);
  if (!found.ok()) {
    console_.printf(host::tr("Der Ordner %s (HTMLDIR) enthaelt %s, das nicht von velkaro stammt; die Web-Seiten "
                    "brauchen einen leeren Ordner fuer sich.\n"),
                    files_.site->shown.c_str(), found.refused.c_str());
    console_.detail(files_.site->path + "/" + found.refused, found.why);
    return false;
  }
  sitewritten_ = std::move(found.written);
  if (fs_.kind(files_.site->path) == host::FileKind::missing) madesitefolder_ = true;
  host::Status status = fs_.makefolders(files_.site->path);
  return status.ok || cannotopen(*files_.site, files_.site->path, status);
}

bool RunOutputs::takelocks() {
  std::vector<FolderLocks::folder> folders;
  for (const outputfile* file : {&files_.listing, &files_.newfiles, &files_.catalogue, &files_.searchcontrol})
    if (!isdevice(*file)) folders.push_back({host::folderof(file->path), file->shown});
  folders.push_back({here_, files_.catalogue.shown});
  if (files_.site) folders.push_back({files_.site->path, files_.site->shown});
  return locks_.take(folders, lockwait_);
}

bool RunOutputs::recover() {
  runfiles files{journalpath(), {files_.listing.path, files_.searchcontrol.path}, {}, {journalpath()}, {}};
  for (outputfile* list : lists())
    if (!isdevice(*list)) files.replaced.push_back(list->path);
  for (auto [file, role] : {std::pair{&files_.listing, "listing"}, std::pair{&files_.newfiles, "newfiles"},
                            std::pair{&files_.catalogue, "catalogue"}})
    files.temporaries.push_back(placefor(*file, role));
  if (files_.site) files.sitefolder = files_.site->path;
  return driver::recover(fs_, console_, files);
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
  if (reader) tail_ = dos::scantext(*reader);
  if (reader && tail_.readerror) status = host::Status::failure("read error");
  if (reader && !tail_.readerror) return true;
  // Without its line count the part's line numbers would be wrong.
  console_.printf(host::tr("Fehler beim Lesen von %s; keine Ausgabedatei wurde veraendert.\n"), file.shown.c_str());
  console_.detail(file.path, status.error);
  return false;
}

bool RunOutputs::stage(StagedFile& staged, const outputfile& file, const char* role, const char* kind,
                       int64_t firstline) {
  host::Status status = staged.create(placefor(file, role), kind, file.shown, firstline,
                                      [this](const std::string& path) { signals_.remove(path); });
  return status.ok || cannotopen(file, staged.temporary(), status);
}

bool RunOutputs::startsite() {
  if (!files_.site) return true;
  host::CivilDate today = clock_.todayutc();
  site_.emplace(fs_, files_.site->path, web::sitedate{today.year1900 + 1900, today.month0 + 1, today.mday},
                files_.boardname, sitewritten_, [this](const std::string& path) { signals_.remove(path); });
  host::Status status = site_->begin();
  return status.ok || cannotopen(*files_.site, files_.site->path, status);
}

bool RunOutputs::closestaged() {
  // The lists are renamed into place, and so is the part when it is the
  // whole listing: their bytes must be on the disk first.
  bool partrenamed = !listingexisted_ && !isdevice(files_.listing);
  bool ok = true;
  for (auto [staged, todisk] : {std::pair{&listing_, partrenamed}, std::pair{&newfiles_, true},
                                std::pair{&catalogue_, true}}) {
    host::Status status = staged->close(todisk);
    if (status.ok) continue;
    failed(staged->text().name(), status);
    ok = false;
  }
  return ok;
}

journal RunOutputs::journalfor(std::unique_ptr<host::WritableFile>& listing) {
  journal record;
  auto replaced = [&](const std::string& target, const std::string& staged) {
    bool existed = fs_.kind(target) == host::FileKind::regular;
    std::string backup = existed ? host::sideprefix(target) + fs_.uniquetag() + host::sidesuffix("old") : "";
    record.replaced.push_back({target, staged, backup});
  };
  if (listing && !isdevice(files_.listing))
    record.appended.push_back({files_.listing.path, static_cast<int64_t>(listing->size()), tail_.ctrlzlast});
  if (!listing) replaced(files_.listing.path, listing_.temporary());
  if (search_.added()) record.appended.push_back(stateof(fs_, files_.searchcontrol.path));
  for (auto [list, staged] : {std::pair{&files_.newfiles, &newfiles_}, std::pair{&files_.catalogue, &catalogue_}})
    if (!isdevice(*list)) replaced(list->path, staged->temporary());
  if (site_) {
    for (const web::stagedpage& page : site_->staged()) replaced(files_.site->path + "/" + page.name, page.temporary);
    // Pages of areas no longer listed go last, after the index that linked
    // to them.
    for (const std::string& name : site_->gone()) {
      std::string target = files_.site->path + "/" + name;
      record.replaced.push_back({target, "", host::sideprefix(target) + fs_.uniquetag() + host::sidesuffix("old")});
    }
  }
  return record;
}

host::Status RunOutputs::appendpart(std::unique_ptr<host::WritableFile> listing, const journal& record) {
  if (!listing) return {};
  host::Status status;
  if (const appendedfile* before = findappended(record, files_.listing.path)) {
    // A Ctrl-Z at the end would hide the new part from DOS readers, and an
    // unterminated last line would run into the part's first line.
    if (before->ctrlzlast) status = listing->truncate(listing->size() - 1);
    if (status.ok && tail_.unterminated) status = listing->append("\r\n");
  }
  if (status.ok) status = appendfile(fs_, listing_.temporary(), *listing);
  if (status.ok) status = listing->sync();
  host::Status closed = listing->close();
  return status.ok ? closed : status;
}

host::Status RunOutputs::syncfolders(std::string& failed) {
  std::vector<std::string> folders;
  for (const outputfile* file : lists()) folders.push_back(host::folderof(file->path));
  if (files_.site) folders.push_back(files_.site->path);
  std::sort(folders.begin(), folders.end());
  folders.erase(std::unique(folders.begin(), folders.end()), folders.end());
  for (const std::string& folder : folders) {
    host::Status status = fs_.syncdir(folder);
    if (status.ok) continue;
    failed = folder;
    return status;
  }
  return {};
}

bool RunOutputs::undo(const journal& record, const std::string& file, const host::Status& status) {
  failed(file, status);
  undoandforget(fs_, console_, record, journalpath());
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
  // A listing that is new is the part, renamed into place.
  std::unique_ptr<host::WritableFile> listing;
  host::Status status;
  if (listingexisted_ || isdevice(files_.listing)) {
    listing = fs_.openwrite(files_.listing.path, host::OpenMode::keep, &status);
    if (!listing) {
      failed(files_.listing.shown, status);
      return false;
    }
  }
  journal record = journalfor(listing);
  std::string journal = journalpath();
  status = writejournal(fs_, journal, record);
  if (!status.ok) {
    failed(journal, status);
    return false;
  }

  status = appendpart(std::move(listing), record);
  if (!status.ok) return undo(record, files_.listing.shown, status);
  if (const appendedfile* before = findappended(record, files_.searchcontrol.path)) {
    status = search_.appendto(*before);
    if (!status.ok) return undo(record, files_.searchcontrol.shown, status);
  }
  std::string failedfile;
  status = replacefiles(fs_, record, failedfile);
  if (!status.ok) return undo(record, failedfile, status);
  for (auto [staged, list] : {std::pair{&newfiles_, &files_.newfiles}, std::pair{&catalogue_, &files_.catalogue}}) {
    if (!isdevice(*list)) continue;
    status = copyfile(fs_, staged->temporary(), list->path, false);
    if (!status.ok) return undo(record, list->shown, status);
  }
  status = syncfolders(failedfile);
  if (!status.ok) return undo(record, failedfile, status);

  // The commit point: without the journal nothing is undone.
  status = fs_.remove(journal);
  if (!status.ok) return undo(record, journal, status);
  committed_ = true;
  // Should the removal not reach the disk, a crash now would undo a whole
  // commit: the outputs as before, which is still one of the two states.
  status = fs_.syncdir(host::folderof(journal));
  if (!status.ok) failed(host::folderof(journal), status);
  dropbackups(fs_, record);
  discard();
  return true;
}

void RunOutputs::discard() {
  for (StagedFile* staged : {&listing_, &newfiles_, &catalogue_}) staged->discard();
  if (site_) site_->discard();
}

}  // namespace driver
