#include "driver/recovery.h"

#include <algorithm>
#include <map>

#include "host/messages.h"
#include "host/readpieces.h"
#include "host/runnames.h"
#include "dos/textin.h"
#include "web/sitefolder.h"

namespace driver {

namespace {

bool issitefile(const runfiles& files, const std::string& path) {
  std::string name = host::nameof(path);
  return !files.sitefolder.empty() && host::folderof(path) == files.sitefolder &&
         (web::issitepage(name) || name == host::kRecordName);
}

bool contains(const std::vector<std::string>& paths, const std::string& path) {
  return std::find(paths.begin(), paths.end(), path) != paths.end();
}

// The journal at `path` if it is the run's own; otherwise why not.
std::optional<journal> readjournal(host::Fs& fs, const std::string& path, const runfiles& files,
                                   host::Status& status) {
  auto file = fs.openowned(path, &status);
  if (!file) return std::nullopt;
  std::string text;
  // The pieces are gathered first because a journal can be judged only as a whole; a read error
  // ends it before anything is parsed.
  if (!host::readpieces(*file, [&text](std::string_view piece) {
        text.append(piece);
        return true;
      }).ok) {
    status = host::Status::failure("read error");
    return std::nullopt;
  }
  std::optional<journal> record = parsejournal(text);
  if (!record)
    status = host::Status::failure("not a whole journal");
  else if (!belongstorun(fs, *record, files))
    status = host::Status::failure("it names other files than this run's outputs");
  return status.ok ? record : std::nullopt;
}

// Temporary files of runs that were killed: the names of the run's files
// with the marks of temporary files, and only the run's user's own files.
void removeleftovers(host::Fs& fs, const runfiles& files) {
  std::map<std::string, std::vector<std::string>> byfolder;
  for (const std::string& path : files.temporaries) byfolder[host::folderof(path)].push_back(host::nameof(path));
  if (!files.sitefolder.empty()) byfolder[files.sitefolder].push_back(host::kRecordName);
  for (const auto& [folder, targets] : byfolder) {
    bool sitefolder = folder == files.sitefolder;
    for (const std::string& name : fs.listnames(folder)) {
      std::optional<std::string> target = host::leftoverof(name);
      if (!target || !(contains(targets, *target) || (sitefolder && web::issitepage(*target)))) continue;
      std::string path = folder + "/" + name;
      // What can't be removed stays for the next run: it is never read.
      fs.removeowned({path});
    }
  }
}

}  // namespace

// Reads the whole file to get its size and last byte. A file that can't be opened or read through
// gives size -1, just like a missing one, while an empty file gives 0.
appendedfile stateof(host::Fs& fs, const std::string& path) {
  auto file = fs.openread(path, nullptr);
  if (!file) return {path};
  appendedfile state{path, 0, false};
  bool read = host::readpieces(*file, [&](std::string_view piece) {
    state.size += static_cast<int64_t>(piece.size());
    // Overwritten by each piece, so the last piece decides; `back` requires that a piece is never
    // empty.
    state.ctrlzlast = piece.back() == dos::kCtrlZ;
    return true;
  }).ok;
  return read ? state : appendedfile{path};
}

bool belongstorun(host::Fs& fs, const journal& record, const runfiles& files) {
  for (const appendedfile& file : record.appended) {
    if (!contains(files.appended, file.path)) return false;
    appendedfile now = stateof(fs, file.path);
    // An append only makes a file longer, so a journal that says 1234 for a file that now has 1000
    // bytes doesn't describe it. A file that is missing now, or that the commit was to create
    // (-1), passes.
    if (now.size >= 0 && file.size > now.size) return false;
  }
  for (const replacedfile& file : record.replaced) {
    if (!contains(files.replaced, file.target) && !issitefile(files, file.target)) return false;
    // Undoing renames and removes files by these names, so each must have the shape of a temporary
    // name beside its own target. Empty ones stand for no file and are passed over.
    for (const std::string* side : {&file.staged, &file.backup})
      if (!side->empty() && !host::issideof(*side, file.target)) return false;
  }
  return true;
}

std::vector<runfailure> undoandforget(host::Fs& fs, const journal& record, const std::string& journalpath) {
  std::vector<runfailure> failures;
  auto report = [&failures](const std::string& path, const host::Status& why) {
    failures.push_back({runfailure::kind::cannotundo, path, "", why.error});
  };
  if (!undojournal(fs, record, report)) return failures;
  host::Status removed = fs.remove(journalpath);
  if (!removed.ok) report(journalpath, removed);
  return failures;
}

std::vector<runfailure> recover(host::Fs& fs, host::Console& console, const runfiles& files) {
  // A link at the journal's name is not followed: the next journal is
  // renamed over it.
  if (fs.kind(files.journal) != host::FileKind::missing) {
    // A journal still locked is a commit under way, of a run let in by a
    // lock file that was removed: it is not undone under its feet.
    host::LockAttempt running = fs.trylock(files.journal);
    if (running.busy) return {{runfailure::kind::journalrunning, "", files.journal, ""}};
    host::Status status;
    std::optional<journal> record = readjournal(fs, files.journal, files, status);
    if (!record) return {{runfailure::kind::journalrefused, "", files.journal, status.error}};
    console.write(host::tr("Ein abgebrochener Lauf wird zurueckgenommen.\n"));
    if (std::vector<runfailure> failures = undoandforget(fs, *record, files.journal); !failures.empty())
      return failures;
  }
  removeleftovers(fs, files);
  return {};
}

}  // namespace driver
