#include "driver/runoutputs.h"

#include <algorithm>

#include "driver/recovery.h"
#include "host/messages.h"
#include "host/readpieces.h"
#include "host/runnames.h"

namespace driver {

namespace {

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
  for (outputfile& file : files.each) file.path = resolved(fs, file.path);
  if (files.site) files.site->path = resolved(fs, files.site->path);
  return files;
}

// Nothing can be created beside a device; the next run looks in `here`.
std::string placefor(host::Fs& fs, const outputfile& file, const std::string& here) {
  return isdevice(fs, file) ? here + "/velkaro-" + file.kind().role : file.path;
}

std::string journalpath(host::Fs& fs, const outputfiles& files, const std::string& here) {
  return placefor(fs, files[kFileList], here) + host::kJournalSuffix;
}

// The working folder, where the temporary files of devices go, is locked
// for the output named there.
std::vector<FolderLocks::folder> lockfolders(host::Fs& fs, const outputfiles& files, const std::string& here) {
  std::vector<FolderLocks::folder> folders;
  for (const outputfile& file : files.each)
    if (!isdevice(fs, file)) folders.push_back({host::folderof(file.path), file.shown});
  folders.push_back({here, files[kCatalogue].shown});
  if (files.site) folders.push_back({files.site->path, files.site->shown});
  return folders;
}

runfiles runfilesof(host::Fs& fs, const outputfiles& files, const std::string& here) {
  std::string journal = journalpath(fs, files, here);
  runfiles run{journal, {}, {}, {journal}, {}};
  for (const outputfile& file : files.each) {
    // A new file appended to is renamed into place, and so is fdsearch.ctl
    // under APPEND NO: what a killed run of either kind left is known.
    if (!isdevice(fs, file)) run.replaced.push_back(file.path);
    if (file.kind().commit != commitby::replace) run.appended.push_back(file.path);
    run.temporaries.push_back(placefor(fs, file, here));
  }
  if (files.site) run.sitefolder = files.site->path;
  return run;
}

// The listing's bytes as they are read, handed on to its zip copy as the
// commit leaves them before the part: the last byte is held back until it
// is known not to be the Ctrl-Z that the commit removes.
class ZippedReader : public host::SequentialFile {
 public:
  ZippedReader(host::SequentialFile& from, dos::ZipCopy& zip) : from_(from), zip_(zip) {}
  host::Status read(char* buf, size_t n, size_t& got) override {
    host::Status status = from_.read(buf, n, got);
    if (got == 0) return status;
    give(held_);
    give(std::string_view(buf, got - 1));
    held_.assign(1, buf[got - 1]);
    return status;
  }
  // The rest, once the listing's end is known.
  void finish(const dos::TextTail& tail) {
    if (!tail.ctrlzlast) give(held_);
    if (tail.unterminated) give("\r\n");
  }

 private:
  // A failure stays with the zip, which returns it when it is ended.
  void give(std::string_view bytes) { static_cast<void>(zip_.add(bytes)); }

  host::SequentialFile& from_;
  dos::ZipCopy& zip_;
  std::string held_;
};

// Whether the listing is there and, where it is a file, its lines and how
// it ends: without its line count the part's line numbers would be wrong.
// Its bytes go into its zip copy, if any, as they are counted: a listing
// of a gigabyte is read once.
std::optional<runfailure> countlines(host::Fs& fs, const outputfile& file, dos::TextTail& tail, bool& existed,
                                     dos::ZipCopy* zip) {
  host::FileKind kind = fs.kind(file.path);
  existed = kind != host::FileKind::missing;
  if (!existed) return std::nullopt;
  host::Status status = fs.canwrite(file.path);
  if (!status.ok) return cannotopen(file, file.path, status);
  // Only a file has lines to count; a device such as /dev/zero reads forever.
  if (kind != host::FileKind::regular) return std::nullopt;
  auto reader = fs.openread(file.path, &status);
  if (reader && zip) {
    ZippedReader zipped(*reader, *zip);
    tail = dos::scantext(zipped);
    zipped.finish(tail);
  } else if (reader) {
    tail = dos::scantext(*reader);
  }
  if (reader && tail.readerror) status = host::Status::failure("read error");
  if (reader && !tail.readerror) return std::nullopt;
  return runfailure{runfailure::kind::cannotread, file.shown, file.path, status.error};
}

runfailure cannotwrite(const std::string& file, const host::Status& status) {
  return {runfailure::kind::cannotwrite, file, "", status.error};
}

commitresult notdone(const std::string& file, const host::Status& status) { return {false, {cannotwrite(file, status)}}; }

// Appends the part to the listing that was there (`filelist`, none when
// the part is the listing).
host::Status appendpart(std::unique_ptr<host::WritableFile> filelist, const journal& record, const std::string& path,
                        StagedFile& part, const dos::TextTail& tail) {
  if (!filelist) return {};
  host::Status status;
  if (const appendedfile* before = findappended(record, path)) {
    // A Ctrl-Z at the end would hide the new part from DOS readers, and an
    // unterminated last line would run into the part's first line.
    if (before->ctrlzlast) status = filelist->truncate(filelist->size() - 1);
    if (status.ok && tail.unterminated) status = filelist->append("\r\n");
  }
  if (status.ok) status = appendfile(*part.written(), *filelist, part.temporary());
  return host::syncandclose(*filelist, std::move(status));
}

// The folders where files were renamed into place: those of the staged
// files and the site's.
host::Status syncfolders(host::Fs& fs, const outputfiles& files,
                         const std::vector<std::unique_ptr<StagedFile>>& staged, std::string& failed) {
  std::vector<std::string> folders;
  for (const outputfile& file : files.each)
    if (staged[file.id]) folders.push_back(host::folderof(file.path));
  if (files.site) folders.push_back(files.site->path);
  std::sort(folders.begin(), folders.end());
  folders.erase(std::unique(folders.begin(), folders.end()), folders.end());
  for (const std::string& folder : folders) {
    host::Status status = fs.syncdir(folder);
    if (status.ok) continue;
    failed = folder;
    return status;
  }
  return {};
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
      here_(host::folderof(files_[kCatalogue].path)),
      locks_(fs_, console),
      search_(fs_, files_[kSearchControl].path),
      staged_(kOutputCount) {
  for (const outputfile& file : files_.each)
    if (stagedkind(file)) staged_[file.id] = std::make_unique<StagedFile>(fs_);
}

RunOutputs::~RunOutputs() {
  if (committed_) return;
  discard();
  if (site_.madefolder()) {
    locks_.release();
    site_.removefolder();
  }
}

std::vector<runfailure> RunOutputs::open() {
  if (std::optional<runfailure> failure = takefolders()) return {*failure};
  if (std::vector<runfailure> failures = recover(fs_, console_, runfilesof(fs_, files_, here_)); !failures.empty())
    return failures;
  if (std::optional<runfailure> failure = stageall()) return {*failure};
  return {};
}

std::optional<runfailure> RunOutputs::takefolders() {
  if (auto failure = outputsapart(fs_, files_)) return failure;
  if (auto failure = site_.check()) return failure;
  if (auto failure = holdfolders()) return failure;
  return locks_.take(lockfolders(fs_, files_, here_), lockwait_);
}

std::optional<runfailure> RunOutputs::stageall() {
  if (auto failure = site_.check()) return failure;
  // The zip copies first: the listing's zip gets its old bytes as they
  // are counted.
  for (const outputfile& file : files_.each)
    if (file.kind().zipof != kOutputCount)
      if (auto failure = stage(file, 0)) return failure;
  // A listing that this run replaces (APPEND NO) counts as new: its part
  // is the whole listing, its line numbers start at 1.
  dos::ZipCopy* listingzip = staged_[kFileListZip] ? &staged_[kFileListZip]->zip() : nullptr;
  if (files_.append)
    if (auto failure = countlines(fs_, files_[kFileList], tail_, listingexisted_, listingzip)) return failure;
  for (const outputfile& file : files_.each)
    if (staged_[file.id] && file.kind().zipof == kOutputCount)
      if (auto failure = stage(file, file.id == kFileList ? tail_.lines : 0)) return failure;
  if (staged_[kSearchControl]) search_.into(staged_[kSearchControl]->text());
  return site_.start(clock_, files_.boardname, files_.addresses,
                     [this](const std::string& path) { signals_.remove(path); });
}

std::optional<runfailure> RunOutputs::holdfolders() {
  for (const FolderLocks::folder& folder : lockfolders(fs_, files_, here_)) {
    host::Status status = fs_.hold(folder.path);
    // The paths were resolved when the run began: a link on the way now
    // was put there since. A folder that can't be opened otherwise (not
    // there) stays unheld, and the step that needs it says why.
    if (!status.ok && status.code == 0)
      return runfailure{runfailure::kind::cannotopen, folder.shown, folder.path, status.error};
  }
  return std::nullopt;
}

std::optional<runfailure> RunOutputs::distinctfrom(const std::vector<std::string>& paths,
                                                   const std::string& inputname) {
  return outputsapartfrom(fs_, files_, paths, inputname);
}

std::optional<runfailure> RunOutputs::stage(const outputfile& file, int64_t firstline) {
  StagedFile& staged = *staged_[file.id];
  auto willcreate = [this](const std::string& path) { signals_.remove(path); };
  host::Status status;
  if (file.kind().zipof == kOutputCount) {
    status = staged.create(placefor(fs_, file, here_), stagedkind(file), file.shown, firstline, willcreate,
                           streamedzip(file));
  } else {
    // Dated by the run's day, as the lists are.
    host::CivilDate today = clock_.todayutc();
    status = staged.createzip(placefor(fs_, file, here_), file.kind().staged,
                              std::string(dos::nameinpath(files_[file.kind().zipof].shown)),
                              dos::dosday(today.year1900 + 1900, today.month0 + 1, today.mday), willcreate);
  }
  if (status.ok) return std::nullopt;
  return cannotopen(file, staged.temporary(), status);
}

std::vector<runfailure> RunOutputs::closestaged() {
  std::vector<runfailure> failures;
  // In the table's order: a list is closed, its last bytes handed to its
  // zip or the whole of it there to be read back, before the zip is ended.
  for (const outputfile& file : files_.each) {
    StagedFile* staged = staged_[file.id].get();
    if (!staged) continue;
    host::Status status;
    if (file.kind().readback) status = zipstaged(*staged_[file.kind().zipof], staged->zip());
    host::Status closed = staged->close();
    if (status.ok) status = std::move(closed);
    if (!status.ok) failures.push_back(cannotwrite(file.shown, status));
  }
  return failures;
}

dos::ZipCopy* RunOutputs::streamedzip(const outputfile& list) {
  for (const outputfile& zip : files_.each)
    if (zip.kind().zipof == list.id && !zip.kind().readback) return &staged_[zip.id]->zip();
  return nullptr;
}

host::Status RunOutputs::zipstaged(StagedFile& list, dos::ZipCopy& zip) {
  // The bytes come from the system's cache, read through the file the run
  // created: its name may point elsewhere by now.
  host::Status status;
  std::unique_ptr<host::SequentialFile> reader = list.written()->again(&status);
  if (!reader) return status;
  host::Status added;
  status = host::readpieces(*reader, [&zip, &added](std::string_view piece) {
    added = zip.add(piece);
    return added.ok;
  });
  return status.ok ? added : status;
}

bool RunOutputs::partrenamed(const outputfile& file) {
  return file.kind().commit == commitby::append && !listingexisted_ && !isdevice(fs_, file);
}

commitby RunOutputs::commitof(const outputfile& file) const {
  return file.kind().commit == commitby::lines && !files_.append ? commitby::replace : file.kind().commit;
}

const char* RunOutputs::stagedkind(const outputfile& file) const {
  if (file.kind().staged) return file.kind().staged;
  return commitof(file) == commitby::replace ? "new" : nullptr;
}

std::vector<std::pair<const outputfile*, StagedFile*>> RunOutputs::renamedlists() {
  // A list written to a device is copied there.
  std::vector<std::pair<const outputfile*, StagedFile*>> lists;
  for (const outputfile& file : files_.each)
    if ((commitof(file) == commitby::replace && !isdevice(fs_, file)) || partrenamed(file))
      lists.emplace_back(&file, staged_[file.id].get());
  return lists;
}

std::optional<runfailure> RunOutputs::syncstaged() {
  // What is renamed into place must be on the disk before anything is, so
  // that a crash never leaves a file half there: the lists and the site's
  // pages. They go in one batch, which the disk writes together, rather
  // than one after another (make bench: the board of 120,000 files with the
  // web site, every page new).
  std::vector<std::pair<const outputfile*, StagedFile*>> lists = renamedlists();
  std::vector<std::string> paths;
  for (auto [list, staged] : lists) paths.push_back(staged->temporary());
  std::string failed;
  auto sync = [&](const std::vector<std::string>& pages) {
    paths.insert(paths.end(), pages.begin(), pages.end());
    host::Status status = fs_.syncfiles(paths, failed);
    paths.clear();
    return status;
  };
  host::Status status;
  if (const web::SiteWriter* writer = site_.writer()) status = writer->eachtemporaries(sync);
  if (status.ok && !paths.empty()) status = sync({});
  if (status.ok) return std::nullopt;
  for (auto [list, staged] : lists)
    if (staged->temporary() == failed) return cannotwrite(list->shown, status);
  return cannotwrite(files_.site->shown, host::Status::failure(failed + ": " + status.error));
}

journal RunOutputs::journalfor(const std::vector<std::unique_ptr<host::WritableFile>>& appendto) {
  journal record;
  for (const outputfile& file : files_.each) {
    const std::unique_ptr<host::WritableFile>& opened = appendto[file.id];
    if (opened && !isdevice(fs_, file))
      record.appended.push_back({file.path, static_cast<int64_t>(opened->size()), tail_.ctrlzlast});
    if (commitof(file) == commitby::lines && search_.added()) record.appended.push_back(stateof(fs_, file.path));
  }
  for (auto [list, staged] : renamedlists())
    record.replaced.push_back(replacement(fs_, list->path, staged->temporary()));
  site_.journal(record);
  return record;
}

commitresult RunOutputs::undo(const journal& record, const std::string& file, const host::Status& status) {
  commitresult result = notdone(file, status);
  std::vector<runfailure> notmended = undoandforget(fs_, record, journalpath(fs_, files_, here_));
  result.failures.insert(result.failures.end(), notmended.begin(), notmended.end());
  return result;
}

commitresult RunOutputs::commit() {
  // From here on the run finishes what it starts.
  signals_.hold();
  if (std::vector<runfailure> failures = closestaged(); !failures.empty()) return {false, std::move(failures)};
  if (web::SiteWriter* writer = site_.writer()) {
    host::Status finished = writer->finish();
    if (!finished.ok) return notdone(files_.site->shown, finished);
  }
  if (std::optional<runfailure> failure = syncstaged()) return {false, {*failure}};
  // The files appended to are opened before the journal is written, so
  // that it holds their sizes.
  std::vector<std::unique_ptr<host::WritableFile>> appendto(kOutputCount);
  host::Status status;
  for (const outputfile& file : files_.each) {
    if (file.kind().commit != commitby::append || partrenamed(file)) continue;
    appendto[file.id] = fs_.openwrite(file.path, host::OpenMode::keep, &status);
    if (!appendto[file.id]) return notdone(file.shown, status);
  }
  // A lock file removed while the run held it let another run in, whose
  // part this one's line numbers don't count.
  if (std::string lost = locks_.lost(); !lost.empty())
    return notdone(lost, host::Status::failure("the lock file was removed or replaced while the run held it"));
  // The paths were resolved when the run began: a link on them now was
  // put there since, and is followed only when its owner may.
  if (std::optional<runfailure> failure = linksowned(fs_, files_)) return {false, {*failure}};
  journal record = journalfor(appendto);
  std::string journal = journalpath(fs_, files_, here_);
  status = writejournal(fs_, journal, record, journallock_);
  if (!status.ok) return notdone(journal, status);
  return putinplace(std::move(record), std::move(appendto));
}

commitresult RunOutputs::putinplace(journal record, std::vector<std::unique_ptr<host::WritableFile>> appendto) {
  host::Status status;
  for (const outputfile& file : files_.each) {
    if (file.kind().commit == commitby::append)
      status = appendpart(std::move(appendto[file.id]), record, file.path, *staged_[file.id], tail_);
    else if (const appendedfile* before = findappended(record, file.path); before && commitof(file) == commitby::lines)
      status = search_.appendto(*before);
    if (!status.ok) return undo(record, file.shown, status);
  }
  std::string failedfile;
  status = replacefiles(fs_, record, failedfile);
  if (!status.ok) return undo(record, failedfile, status);
  for (const outputfile& file : files_.each) {
    if (commitof(file) != commitby::replace || !isdevice(fs_, file)) continue;
    status = copyfile(fs_, *staged_[file.id]->written(), file.path);
    if (!status.ok) return undo(record, file.shown, status);
  }
  status = syncfolders(fs_, files_, staged_, failedfile);
  if (!status.ok) return undo(record, failedfile, status);

  // The commit point: without the journal nothing is undone.
  std::string journal = journalpath(fs_, files_, here_);
  status = fs_.remove(journal);
  if (!status.ok) return undo(record, journal, status);
  committed_ = true;
  commitresult result{true, {}};
  // Should the removal not reach the disk, a crash now would undo a whole
  // commit: the outputs as before, which is still one of the two states.
  status = fs_.syncdir(host::folderof(journal));
  if (!status.ok) result.failures.push_back(cannotwrite(host::folderof(journal), status));
  dropbackups(fs_, record);
  discard();
  return result;
}

void RunOutputs::discard() {
  for (const std::unique_ptr<StagedFile>& staged : staged_)
    if (staged) staged->discard();
  if (web::SiteWriter* writer = site_.writer()) writer->discard();
}

}  // namespace driver
