#include "driver/runoutputs.h"

#include <algorithm>

#include "driver/recovery.h"
#include "host/messages.h"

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
  for (outputfile* file : {&files.filelist, &files.newfiles, &files.catalogue, &files.searchcontrol})
    file->path = resolved(fs, file->path);
  if (files.site) files.site->path = resolved(fs, files.site->path);
  return files;
}

// Nothing can be created beside a device; the next run looks in `here`.
std::string placefor(host::Fs& fs, const outputfile& file, const std::string& here, const char* role) {
  return isdevice(fs, file) ? here + "/velkaro-" + role : file.path;
}

std::string journalpath(host::Fs& fs, const outputfiles& files, const std::string& here) {
  return placefor(fs, files.filelist, here, "listing") + kJournalSuffix;
}

std::vector<const outputfile*> lists(const outputfiles& files) {
  return {&files.filelist, &files.newfiles, &files.catalogue};
}

std::vector<FolderLocks::folder> lockfolders(host::Fs& fs, const outputfiles& files, const std::string& here) {
  std::vector<FolderLocks::folder> folders;
  for (const outputfile* file : {&files.filelist, &files.newfiles, &files.catalogue, &files.searchcontrol})
    if (!isdevice(fs, *file)) folders.push_back({host::folderof(file->path), file->shown});
  folders.push_back({here, files.catalogue.shown});
  if (files.site) folders.push_back({files.site->path, files.site->shown});
  return folders;
}

runfiles runfilesof(host::Fs& fs, const outputfiles& files, const std::string& here) {
  std::string journal = journalpath(fs, files, here);
  runfiles run{journal, {files.filelist.path, files.searchcontrol.path}, {}, {journal}, {}};
  for (const outputfile* list : lists(files))
    if (!isdevice(fs, *list)) run.replaced.push_back(list->path);
  // fdsearch.ctl is replaced by a run with APPEND NO.
  if (!isdevice(fs, files.searchcontrol)) run.replaced.push_back(files.searchcontrol.path);
  for (auto [file, role] : {std::pair{&files.filelist, "listing"}, std::pair{&files.newfiles, "newfiles"},
                            std::pair{&files.catalogue, "catalogue"}, std::pair{&files.searchcontrol, "search"}})
    run.temporaries.push_back(placefor(fs, *file, here, role));
  if (files.site) run.sitefolder = files.site->path;
  return run;
}

// Whether the listing is there and, where it is a file, its lines and how
// it ends: without its line count the part's line numbers would be wrong.
std::optional<outputfailure> countlines(host::Fs& fs, const outputfile& file, dos::TextTail& tail, bool& existed) {
  host::FileKind kind = fs.kind(file.path);
  existed = kind != host::FileKind::missing;
  if (!existed) return std::nullopt;
  host::Status status = fs.canwrite(file.path);
  if (!status.ok) return cannotopen(file, file.path, status);
  // Only a file has lines to count; a device such as /dev/zero reads forever.
  if (kind != host::FileKind::regular) return std::nullopt;
  auto reader = fs.openread(file.path, &status);
  if (reader) tail = dos::scantext(*reader);
  if (reader && tail.readerror) status = host::Status::failure("read error");
  if (reader && !tail.readerror) return std::nullopt;
  return outputfailure{outputfailure::kind::cannotread, file.shown, file.path, status.error};
}

outputfailure cannotwrite(const std::string& file, const host::Status& status) {
  return {outputfailure::kind::cannotwrite, file, "", status.error};
}

commitresult notdone(const std::string& file, const host::Status& status) { return {false, {cannotwrite(file, status)}}; }

// Appends the part to the listing that was there (`filelist`, none when
// the part is the listing).
host::Status appendpart(host::Fs& fs, std::unique_ptr<host::WritableFile> filelist, const journal& record,
                        const std::string& path, const std::string& part, const dos::TextTail& tail) {
  if (!filelist) return {};
  host::Status status;
  if (const appendedfile* before = findappended(record, path)) {
    // A Ctrl-Z at the end would hide the new part from DOS readers, and an
    // unterminated last line would run into the part's first line.
    if (before->ctrlzlast) status = filelist->truncate(filelist->size() - 1);
    if (status.ok && tail.unterminated) status = filelist->append("\r\n");
  }
  if (status.ok) status = appendfile(fs, part, *filelist);
  if (status.ok) status = filelist->sync();
  host::Status closed = filelist->close();
  return status.ok ? closed : status;
}

host::Status syncfolders(host::Fs& fs, const outputfiles& files, std::string& failed) {
  std::vector<std::string> folders;
  for (const outputfile* file : lists(files)) folders.push_back(host::folderof(file->path));
  // Where fdsearch.ctl was replaced (APPEND NO).
  if (!isdevice(fs, files.searchcontrol)) folders.push_back(host::folderof(files.searchcontrol.path));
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
      here_(host::folderof(files_.catalogue.path)),
      locks_(fs, console),
      search_(fs, files_.searchcontrol.path) {}

RunOutputs::~RunOutputs() {
  if (committed_) return;
  discard();
  if (site_.madefolder()) {
    locks_.release();
    site_.removefolder();
  }
}

std::optional<outputfailure> RunOutputs::open() {
  if (!outputsapart(fs_, console_, files_)) return outputfailure{};
  if (auto failure = site_.check()) return failure;
  if (!locks_.take(lockfolders(fs_, files_, here_), lockwait_)) return outputfailure{};
  if (!recover(fs_, console_, runfilesof(fs_, files_, here_))) return outputfailure{};
  if (auto failure = site_.check()) return failure;
  // A listing that this run replaces counts as new: its part is the whole
  // listing, its line numbers start at 1.
  if (files_.append)
    if (auto failure = countlines(fs_, files_.filelist, tail_, listingexisted_)) return failure;
  if (auto failure = stage(filelist_, files_.filelist, "listing", "part", tail_.lines)) return failure;
  if (searchrenamed()) {
    if (auto failure = stage(searchfile_, files_.searchcontrol, "search", "new", 0)) return failure;
    search_.into(searchfile_.text());
  }
  if (auto failure = stage(newfiles_, files_.newfiles, "newfiles", "new", 0)) return failure;
  if (auto failure = stage(catalogue_, files_.catalogue, "catalogue", "new", 0)) return failure;
  return site_.start(clock_, files_.boardname, files_.addresses, [this](const std::string& path) { signals_.remove(path); });
}

bool RunOutputs::distinctfrom(const std::vector<std::string>& paths, const std::string& inputname) {
  return outputsapartfrom(fs_, console_, files_, paths, inputname);
}

std::optional<outputfailure> RunOutputs::stage(StagedFile& staged, const outputfile& file, const char* role,
                                               const char* kind, int64_t firstline) {
  host::Status status = staged.create(placefor(fs_, file, here_, role), kind, file.shown, firstline,
                                      [this](const std::string& path) { signals_.remove(path); });
  if (status.ok) return std::nullopt;
  return cannotopen(file, staged.temporary(), status);
}

std::vector<outputfailure> RunOutputs::closestaged() {
  std::vector<outputfailure> failures;
  for (StagedFile* staged : {&filelist_, &newfiles_, &catalogue_, searchrenamed() ? &searchfile_ : nullptr}) {
    if (!staged) continue;
    host::Status status = staged->close();
    if (!status.ok) failures.push_back(cannotwrite(staged->text().name(), status));
  }
  return failures;
}

bool RunOutputs::partrenamed() { return !listingexisted_ && !isdevice(fs_, files_.filelist); }

bool RunOutputs::searchrenamed() { return !files_.append && !isdevice(fs_, files_.searchcontrol); }

std::vector<std::pair<const outputfile*, StagedFile*>> RunOutputs::renamedlists() {
  // A list written to a device is copied there.
  std::vector<std::pair<const outputfile*, StagedFile*>> lists;
  if (partrenamed()) lists.emplace_back(&files_.filelist, &filelist_);
  for (auto [list, staged] : {std::pair{&files_.newfiles, &newfiles_}, std::pair{&files_.catalogue, &catalogue_}})
    if (!isdevice(fs_, *list)) lists.emplace_back(list, staged);
  if (searchrenamed()) lists.emplace_back(&files_.searchcontrol, &searchfile_);
  return lists;
}

std::optional<outputfailure> RunOutputs::syncstaged() {
  // What is renamed into place must be on the disk before anything is, so
  // that a crash never leaves a file half there: the lists and the site's
  // pages. They go in one batch, which the disk writes together, rather
  // than one after another.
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

journal RunOutputs::journalfor(const std::unique_ptr<host::WritableFile>& filelist) {
  journal record;
  if (filelist && !isdevice(fs_, files_.filelist))
    record.appended.push_back({files_.filelist.path, static_cast<int64_t>(filelist->size()), tail_.ctrlzlast});
  if (search_.added() && !searchrenamed()) record.appended.push_back(stateof(fs_, files_.searchcontrol.path));
  for (auto [list, staged] : renamedlists())
    record.replaced.push_back(replacement(fs_, list->path, staged->temporary()));
  site_.journal(record);
  return record;
}

commitresult RunOutputs::undo(const journal& record, const std::string& file, const host::Status& status) {
  commitresult result = notdone(file, status);
  undoandforget(fs_, record, journalpath(fs_, files_, here_), [&result](const std::string& path, const host::Status& why) {
    result.failures.push_back({outputfailure::kind::cannotundo, path, "", why.error});
  });
  return result;
}

commitresult RunOutputs::commit() {
  // From here on the run finishes what it starts.
  signals_.hold();
  if (std::vector<outputfailure> failures = closestaged(); !failures.empty()) return {false, std::move(failures)};
  if (web::SiteWriter* writer = site_.writer()) {
    host::Status finished = writer->finish();
    if (!finished.ok) return notdone(files_.site->shown, finished);
  }
  if (std::optional<outputfailure> failure = syncstaged()) return {false, {*failure}};
  std::unique_ptr<host::WritableFile> filelist;
  host::Status status;
  if (!partrenamed()) {
    filelist = fs_.openwrite(files_.filelist.path, host::OpenMode::keep, &status);
    if (!filelist) return notdone(files_.filelist.shown, status);
  }
  journal record = journalfor(filelist);
  std::string journal = journalpath(fs_, files_, here_);
  status = writejournal(fs_, journal, record);
  if (!status.ok) return notdone(journal, status);
  return putinplace(std::move(record), std::move(filelist));
}

commitresult RunOutputs::putinplace(journal record, std::unique_ptr<host::WritableFile> filelist) {
  host::Status status = appendpart(fs_, std::move(filelist), record, files_.filelist.path, filelist_.temporary(), tail_);
  if (!status.ok) return undo(record, files_.filelist.shown, status);
  if (const appendedfile* before = findappended(record, files_.searchcontrol.path)) {
    status = search_.appendto(*before);
    if (!status.ok) return undo(record, files_.searchcontrol.shown, status);
  }
  std::string failedfile;
  status = replacefiles(fs_, record, failedfile);
  if (!status.ok) return undo(record, failedfile, status);
  for (auto [staged, list] : {std::pair{&newfiles_, &files_.newfiles}, std::pair{&catalogue_, &files_.catalogue}}) {
    if (!isdevice(fs_, *list)) continue;
    status = copyfile(fs_, staged->temporary(), list->path, false);
    if (!status.ok) return undo(record, list->shown, status);
  }
  status = syncfolders(fs_, files_, failedfile);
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
  for (StagedFile* staged : {&filelist_, &newfiles_, &catalogue_, &searchfile_}) staged->discard();
  if (web::SiteWriter* writer = site_.writer()) writer->discard();
}

}  // namespace driver
