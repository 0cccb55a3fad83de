/*
 * Stages a run's outputs in temporary files and puts them in place in one commit that can be
 * undone. The commit first writes a journal of the old sizes and of which lists existed, then
 * links the old lists to backups, appends to the listing and the search control file, and moves
 * the new lists over the old ones. A step that fails after the journal is written leads to
 * rollback, which works from the journal and the backups alone. That is why recover, in a later
 * run, can do the same for a commit that was cut short; it has to run before anything is staged,
 * since it deletes files under the names that staging uses.
 */
#include "driver/staging.h"

#include <unistd.h>

#include <cctype>
#include <cinttypes>
#include <cstdio>
#include <filesystem>

#include "host/format.h"

namespace driver {

namespace {

// The names are fixed so that a later run can find what a killed one left; with a changed suffix,
// recover would miss the files made under the old one.
constexpr const char* kPartSuffix = ".velkaro-part";
constexpr const char* kNewSuffix = ".velkaro-new";
constexpr const char* kJournalSuffix = ".velkaro-journal";
constexpr const char* kOldSuffix = ".velkaro-old";

// What an append may change in a file: its size before, and whether its
// last byte was a Ctrl-Z that the append removes.
struct filestate {
  int64_t size = -1;  // -1: the file did not exist
  bool ctrlzlast = false;
};

// Read through without holding the file: fdsearch.ctl grows with every run.
filestate stateof(host::Fs& fs, const std::string& path) {
  auto file = fs.openread(path, nullptr);
  if (!file) return {};
  filestate state{0, false};
  char buf[1 << 16];
  for (;;) {
    long got = file->read(buf, sizeof buf);
    if (got < 0) return {};
    if (got == 0) return state;
    state.size += got;
    // Overwritten by each block, so the last one decides: of 70000 bytes read as 65536 and 4464,
    // only the final byte of the second block counts in the end.
    state.ctrlzlast = buf[got - 1] == host::kCtrlZ;
  }
}

host::Status writeall(host::WritableFile& file, std::string_view data) {
  host::Status status = file.append(data);
  if (status.ok) status = file.sync();
  return status;
}

}  // namespace

// Existing files are compared by identity, which sees through links and different spellings. If
// just one exists they can't be the same. If neither does, "/out/NEW.TXT" and "/out/new.txt" count
// as one file, as they would under DOS.
bool samefile(host::Fs& fs, const std::string& a, const std::string& b) {
  auto ida = fs.identity(a), idb = fs.identity(b);
  if (ida && idb) return *ida == *idb;
  if (ida || idb) return false;
  auto split = [](const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return std::pair<std::string, std::string>{".", path};
    // A file directly under the root has "/" as its folder, where the plain cut would give an
    // empty string.
    return std::pair<std::string, std::string>{slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
  };
  auto [dira, namea] = split(a);
  auto [dirb, nameb] = split(b);
  auto folder = fs.identity(dira);
  // Equal lengths are needed before the loop, which indexes both names by the length of the first.
  if (!folder || folder != fs.identity(dirb) || namea.size() != nameb.size()) return false;
  for (size_t i = 0; i < namea.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(namea[i])) != std::tolower(static_cast<unsigned char>(nameb[i])))
      return false;
  return true;
}

Staging::Staging(host::Fs& fs, outputpaths paths) : fs_(fs), paths_(std::move(paths)) {}

std::string Staging::journalpath() const { return paths_.listing + kJournalSuffix; }

// The two lists share a suffix, so in the temporary folder the count of files staged so far keeps
// them apart: with both on a device, process 1234 gets "velkaro-1234.velkaro-new1" and then
// "velkaro-1234.velkaro-new2" once the part is staged.
std::string Staging::temporaryfor(const std::string& target, const char* suffix) {
  // Nothing can be created beside a device such as /dev/null.
  if (fs_.kind(target) == host::FileKind::other)
    return (std::filesystem::temp_directory_path() /
            host::format("velkaro-%ld%s", static_cast<long>(getpid()), suffix))
        .string() + std::to_string(temporaries_.size());
  return target + suffix;
}

void Staging::recover() {
  std::string journal = journalpath();
  // Comes before the backups are deleted, because rollback restores the old lists from them.
  if (fs_.kind(journal) == host::FileKind::regular) rollback(journal);
  for (const std::string& list : {paths_.newfiles, paths_.catalogue})
    if (fs_.kind(backupof(list)) == host::FileKind::regular) fs_.remove(backupof(list));
  for (const std::string& target : {paths_.newfiles, paths_.catalogue})
    if (fs_.kind(target + kNewSuffix) == host::FileKind::regular) fs_.remove(target + kNewSuffix);
  if (fs_.kind(paths_.listing + kPartSuffix) == host::FileKind::regular)
    fs_.remove(paths_.listing + kPartSuffix);
}

std::unique_ptr<host::WritableFile> Staging::stage(const std::string& target, const char* suffix,
                                                   std::string& temporary, host::Status* status) {
  temporary = temporaryfor(target, suffix);
  auto file = fs_.openwrite(temporary, host::OpenMode::create, status);
  // Noted only once created, so that discard doesn't delete a file this run failed to open.
  if (file) temporaries_.push_back(temporary);
  return file;
}

std::unique_ptr<host::WritableFile> Staging::stagepart(host::Status* status) {
  return stage(paths_.listing, kPartSuffix, part_, status);
}

std::unique_ptr<host::WritableFile> Staging::stagenewfiles(host::Status* status) {
  return stage(paths_.newfiles, kNewSuffix, newfiles_, status);
}

std::unique_ptr<host::WritableFile> Staging::stagecatalogue(host::Status* status) {
  return stage(paths_.catalogue, kNewSuffix, catalogue_, status);
}

// Copies in pieces of 64 KiB and stops at the first error, leaving what was already written;
// flushing and closing `to` is up to the caller.
host::Status Staging::appendfile(const std::string& from, host::WritableFile& to) {
  host::Status status;
  auto source = fs_.openread(from, &status);
  if (!source) return status;
  std::string buffer(1 << 16, '\0');
  for (;;) {
    long got = source->read(buffer.data(), buffer.size());
    if (got < 0) return host::Status::failure("read error on " + from);
    if (got == 0) return {};
    status = to.append(std::string_view(buffer.data(), static_cast<size_t>(got)));
    if (!status.ok) return status;
  }
}

host::Status Staging::putinplace(const std::string& temporary, const std::string& target) {
  // A rename would replace the device's own entry with a plain file, so the text is copied into
  // it.
  if (fs_.kind(target) == host::FileKind::other) {
    host::Status status;
    auto device = fs_.openwrite(target, host::OpenMode::create, &status);
    if (!device) return status;
    status = appendfile(temporary, *device);
    host::Status closed = device->close();
    fs_.remove(temporary);
    return status.ok ? closed : status;
  }
  // Through a symbolic link to the file it names, so the link stays.
  return fs_.rename(temporary, fs_.resolve(target));
}

// Resolved first, so that the backup lies beside the real file and renaming it back leaves a
// symbolic link untouched.
std::string Staging::backupof(const std::string& list) { return fs_.resolve(list) + kOldSuffix; }

std::optional<Staging::failure> Staging::commit(host::WritableFile& listing,
                                                const host::TextTail& tail,
                                                const std::optional<std::string>& searchlines) {
  // The journal holds what the next run needs to undo a commit that was cut
  // short: the sizes of the two files appended to, and which lists existed
  // (the old ones are kept as hard links until the commit is done).
  std::string journal = journalpath();
  // Both states must be taken before anything is appended, as they are what rollback goes back to.
  filestate listingbefore{static_cast<int64_t>(listing.size()), tail.ctrlzlast};
  filestate searchbefore = stateof(fs_, paths_.searchcontrol);
  bool newfilesexisted = fs_.kind(paths_.newfiles) == host::FileKind::regular;
  bool catalogueexisted = fs_.kind(paths_.catalogue) == host::FileKind::regular;
  host::Status status;
  {
    auto file = fs_.openwrite(journal, host::OpenMode::create, &status);
    if (file) {
      // A listing of 1000 bytes ending in Ctrl-Z, a search file of 250 without one, and only the
      // new-files list present give the lines "1000 1", "250 0", "1" and "0". Rollback reads this
      // same layout.
      status = writeall(*file, host::format("%" PRId64 " %d\n%" PRId64 " %d\n%d\n%d\n", listingbefore.size,
                                            listingbefore.ctrlzlast, searchbefore.size,
                                            searchbefore.ctrlzlast, newfilesexisted, catalogueexisted));
      host::Status closed = file->close();
      if (status.ok) status = closed;
    }
    // No output has been touched yet, so removing the journal is enough.
    if (!status.ok) {
      fs_.remove(journal);
      return failure{journal, status};
    }
  }
  // For use only once the journal is complete. `status` is captured by reference, so the failure
  // carries the error of the step that just failed.
  auto undo = [&](const std::string& file) {
    rollback(journal);
    return failure{file, status};
  };

  for (auto [list, existed] : {std::pair{paths_.newfiles, newfilesexisted}, std::pair{paths_.catalogue, catalogueexisted}}) {
    if (!existed) continue;
    fs_.remove(backupof(list));
    // A hard link keeps the old contents under a second name: the later rename replaces only the
    // first.
    status = fs_.link(fs_.resolve(list), backupof(list));
    if (!status.ok) return undo(list);
  }

  // A Ctrl-Z at the end would hide the new part from DOS readers, and an
  // unterminated last line would run into the part's first line.
  if (tail.ctrlzlast) status = listing.truncate(listing.size() - 1);
  // When both flags are set, a listing of 1000 bytes is cut to 999, grows to 1001 with the line
  // end, and the part follows.
  if (status.ok && tail.unterminated) status = listing.append("\r\n");
  if (status.ok) status = appendfile(part_, listing);
  if (status.ok) status = listing.sync();
  if (status.ok) status = listing.close();
  if (!status.ok) return undo(paths_.listing);

  if (searchlines) {
    auto search = fs_.openwrite(paths_.searchcontrol, host::OpenMode::append, &status);
    if (search) {
      if (searchbefore.ctrlzlast) status = search->truncate(search->size() - 1);
      if (status.ok) status = writeall(*search, *searchlines);
      // Closed even after a failed write, but the earlier error is the one reported.
      host::Status closed = search->close();
      if (status.ok) status = closed;
    }
    if (!status.ok) return undo(paths_.searchcontrol);
  }

  for (auto [temporary, target] : {std::pair{newfiles_, paths_.newfiles}, std::pair{catalogue_, paths_.catalogue}}) {
    status = putinplace(temporary, target);
    if (!status.ok) return undo(target);
  }

  fs_.remove(journal);  // done: from here on nothing is undone
  // Removed after the journal: a run killed in between leaves backups that recover just deletes.
  // In the opposite order, rollback could shorten the listing again but would have no old lists to
  // restore.
  for (const std::string& list : {paths_.newfiles, paths_.catalogue}) fs_.remove(backupof(list));
  fs_.remove(part_);
  // The names are forgotten, so a later discard has nothing to remove.
  temporaries_.clear();
  return std::nullopt;
}

void Staging::rollback(const std::string& journal) {
  auto text = host::readall(fs_, journal);
  int listingz = 0, searchz = 0, newfilesexisted = 1, catalogueexisted = 1;
  long long listingsize = -1, searchsize = -1;
  // Fewer than six numbers mean the journal was not written to its end. The outputs are changed
  // only after that, so there is nothing to undo.
  if (text && std::sscanf(text->c_str(), "%lld %d\n%lld %d\n%d\n%d", &listingsize, &listingz, &searchsize,
                          &searchz, &newfilesexisted, &catalogueexisted) == 6) {
    const std::pair<const std::string*, filestate> files[] = {
        {&paths_.listing, {listingsize, listingz != 0}},
        {&paths_.searchcontrol, {searchsize, searchz != 0}}};
    for (const auto& [path, before] : files) {
      if (before.size < 0 || fs_.kind(*path) != host::FileKind::regular) continue;
      auto file = fs_.openwrite(*path, host::OpenMode::keep, nullptr);
      // The append took the Ctrl-Z away first; what is shorter than that is
      // not what this journal describes.
      uint64_t kept = static_cast<uint64_t>(before.size - (before.ctrlzlast ? 1 : 0));
      if (!file || file->size() < kept) continue;
      // With 1000 bytes and a Ctrl-Z noted, the file is cut to 999 and the Ctrl-Z put back. That
      // also comes out right when the append never began or an earlier rollback was cut short.
      file->truncate(kept);
      if (before.ctrlzlast) file->append(std::string(1, host::kCtrlZ));
      file->sync();
      file->close();
    }
    // A list that existed but has no backup is left alone: it was not replaced, or has been
    // restored already.
    for (auto [list, existed] : {std::pair{paths_.newfiles, newfilesexisted}, std::pair{paths_.catalogue, catalogueexisted}}) {
      std::string backup = backupof(list);
      // Where the list was not replaced yet, both names are one file, and a
      // rename between them would change nothing.
      bool kept = fs_.kind(backup) == host::FileKind::regular;
      if (kept && fs_.identity(backup) == fs_.identity(list))
        fs_.remove(backup);
      else if (kept)
        fs_.rename(backup, fs_.resolve(list));
      else if (!existed && fs_.kind(list) == host::FileKind::regular)
        fs_.remove(list);
    }
  }
  // Goes last, so that a rollback that is itself interrupted is repeated by the next run.
  fs_.remove(journal);
}

void Staging::discard() {
  for (const std::string& temporary : temporaries_) fs_.remove(temporary);
  temporaries_.clear();
}

}  // namespace driver
