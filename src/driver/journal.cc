#include "driver/journal.h"

#include <algorithm>
#include <cinttypes>
#include <cstdlib>

#include "host/controlbyte.h"
#include "host/format.h"
#include "host/readpieces.h"
#include "host/runnames.h"
#include "dos/textin.h"

namespace driver {

namespace {

constexpr std::string_view kHeading = "velkaro journal 2";

std::string encodepath(const std::string& path) {
  if (path.empty()) return "-";
  // "-" stands for no file: a file of that name needs its byte escaped.
  if (path == "-") return "%2D";
  std::string out;
  for (unsigned char c : path) {
    if (host::iscontrol(static_cast<char>(c)) || c == ' ' || c == '%')
      out += host::format("%%%02X", c);
    else
      out += static_cast<char>(c);
  }
  return out;
}

std::optional<std::string> decodepath(std::string_view word) {
  if (word == "-") return std::string();
  std::string out;
  for (size_t i = 0; i < word.size(); ++i) {
    if (word[i] != '%') {
      out += word[i];
      continue;
    }
    if (i + 2 >= word.size()) return std::nullopt;
    char hex[3] = {word[i + 1], word[i + 2], 0};
    char* end = nullptr;
    long value = std::strtol(hex, &end, 16);
    if (end != hex + 2) return std::nullopt;
    out += static_cast<char>(value);
    i += 2;
  }
  if (out.empty()) return std::nullopt;
  return out;
}

// The words of a line, split at single blanks.
std::vector<std::string_view> wordsof(std::string_view line) {
  std::vector<std::string_view> words;
  while (!line.empty()) {
    size_t blank = line.find(' ');
    words.push_back(line.substr(0, blank));
    if (blank == std::string_view::npos) break;
    line.remove_prefix(blank + 1);
  }
  return words;
}

std::optional<int64_t> numberof(std::string_view word) {
  if (word.empty() || word.size() > 20) return std::nullopt;
  std::string text(word);
  char* end = nullptr;
  long long value = std::strtoll(text.c_str(), &end, 10);
  if (*end != '\0' || (text[0] != '-' && (text[0] < '0' || text[0] > '9'))) return std::nullopt;
  return value;
}

// Where the file system has no hard links (FAT), the old bytes are copied,
// whole under a second temporary name first: an undo must never put half a
// file in place. So is a file of another user: a second name of it could
// not be removed again from a sticky folder, where the run can't replace
// it either.
host::Status keepold(host::Fs& fs, const replacedfile& file) {
  host::Status linked = fs.isownedfile(file.target) ? fs.link(file.target, file.backup)
                                                    : host::Status::failure("not the run's own file");
  // A file that another program holds can't be replaced either: a copy
  // would only delay the failure.
  if (linked.ok || linked.busy) return linked;
  std::string copy;
  host::Status status;
  auto out = host::createunique(fs, host::sideprefix(file.target), host::sidesuffix("copy"),
                                [](const std::string&) {}, copy, &status);
  if (out) {
    auto old = fs.openread(file.target, &status);
    if (old) status = appendfile(*old, *out, file.target);
    status = host::syncandclose(*out, std::move(status));
    if (status.ok) status = fs.rename(copy, file.backup);
    if (status.ok) return status;
    fs.removeowned({copy});
  }
  return host::Status::failure(linked.error + "; " + status.error);
}

host::Status undoappend(host::Fs& fs, const appendedfile& before) {
  if (fs.kind(before.path) != host::FileKind::regular) return {};
  // A file that did not exist was created by the commit.
  if (before.size < 0) return fs.remove(before.path);
  host::Status status;
  auto file = fs.openwrite(before.path, host::OpenMode::keep, &status);
  if (!file) return status;
  // The append took the Ctrl-Z away first; what is shorter than that is
  // not what this journal describes.
  uint64_t kept = static_cast<uint64_t>(before.size - (before.ctrlzlast ? 1 : 0));
  if (file->size() < kept) return file->close();
  status = file->truncate(kept);
  if (status.ok && before.ctrlzlast) status = file->append(std::string(1, dos::kCtrlZ));
  return host::syncandclose(*file, std::move(status));
}

host::Status undoreplace(host::Fs& fs, const replacedfile& file) {
  host::Status status;
  bool renamed = !file.staged.empty() && !fs.isownedfile(file.staged);
  if (!file.backup.empty() && fs.isownedfile(file.backup)) {
    // Before the target was replaced, both names are one file, or the
    // backup is a copy and the staged file still there.
    if (fs.identity(file.backup) == fs.identity(file.target) || (!file.staged.empty() && !renamed))
      status = fs.remove(file.backup);
    else
      status = fs.rename(file.backup, file.target);
  } else if (file.backup.empty() && renamed && fs.isownedfile(file.target)) {
    status = fs.remove(file.target);
  }
  // A staged file that stays is a leftover that the next run removes.
  if (!file.staged.empty()) fs.removeowned({file.staged});
  return status;
}

}  // namespace

namespace {

// Calls `visit` with every replaced file in the commit's order, or in the
// reverse one, until it returns false; false then.
template <typename Visit>
bool eachreplaced(const journal& record, bool backwards, Visit visit) {
  size_t listed = record.replaced.size();
  size_t count = listed + (record.more ? record.more->size() : 0);
  for (size_t n = 0; n < count; ++n) {
    size_t i = backwards ? count - 1 - n : n;
    if (!(i < listed ? visit(record.replaced[i]) : visit(record.more->at(i - listed)))) return false;
  }
  return true;
}

// Calls `take` with the journal's text a line or a few at a time: a site of
// thousands of pages has a journal of megabytes, which is not held whole
// (make bench: the 30,000 areas with the web site, its peak memory).
template <typename Take>
void eachpiece(const journal& record, Take take) {
  constexpr size_t kPiece = size_t{1} << 16;
  std::string piece = std::string(kHeading) + "\n";
  auto flush = [&](bool always) {
    if (!always && piece.size() < kPiece) return;
    take(std::string_view(piece));
    piece.clear();
  };
  for (const appendedfile& file : record.appended) {
    piece += host::format("append %" PRId64 " %d ", file.size, file.ctrlzlast ? 1 : 0) + encodepath(file.path) + "\n";
    flush(false);
  }
  eachreplaced(record, false, [&](const replacedfile& file) {
    piece += "replace " + encodepath(file.target) + " " + encodepath(file.staged) + " " + encodepath(file.backup) +
             "\n";
    flush(false);
    return true;
  });
  piece += "end\n";
  flush(true);
}

}  // namespace

replacedfile replacement(host::Fs& fs, const std::string& target, const std::string& staged) {
  bool exists = fs.kind(target) == host::FileKind::regular;
  return {target, staged, exists ? host::backupname(target, fs.uniquetag()) : ""};
}

std::optional<journal> parsejournal(std::string_view text) {
  journal record;
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    size_t end = text.find('\n');
    if (end == std::string_view::npos) return std::nullopt;  // cut short
    lines.push_back(text.substr(0, end));
    text.remove_prefix(end + 1);
  }
  if (lines.size() < 2 || lines.front() != kHeading || lines.back() != "end") return std::nullopt;
  for (size_t i = 1; i + 1 < lines.size(); ++i) {
    std::vector<std::string_view> words = wordsof(lines[i]);
    if (words.size() == 4 && words[0] == "append") {
      auto size = numberof(words[1]);
      auto path = decodepath(words[3]);
      if (!size || *size < -1 || (words[2] != "0" && words[2] != "1") || !path || path->empty()) return std::nullopt;
      record.appended.push_back({*path, *size, words[2] == "1"});
    } else if (words.size() == 4 && words[0] == "replace") {
      auto target = decodepath(words[1]), staged = decodepath(words[2]), backup = decodepath(words[3]);
      if (!target || !staged || !backup || target->empty()) return std::nullopt;
      record.replaced.push_back({*target, *staged, *backup});
    } else {
      return std::nullopt;
    }
  }
  return record;
}

host::Status writejournal(host::Fs& fs, const std::string& path, const journal& record,
                          std::unique_ptr<host::FileLock>& held) {
  std::string temporary;
  host::Status status;
  auto file = host::createunique(fs, host::sideprefix(path), host::sidesuffix("journal"), [](const std::string&) {},
                                 temporary, &status);
  if (!file) return status;
  host::LockAttempt locked = fs.trylock(temporary);
  held = std::move(locked.lock);
  if (!held) status = locked.busy ? host::Status::failure("locked by another process") : locked.status;
  eachpiece(record, [&](std::string_view piece) {
    if (status.ok) status = file->append(piece);
  });
  status = host::syncandclose(*file, std::move(status));
  if (status.ok) status = fs.rename(temporary, path);
  if (!status.ok) {
    fs.removeowned({temporary});
    return status;
  }
  // Nothing was changed yet: a journal that may not be on the disk goes,
  // and the commit with it.
  status = fs.syncdir(host::folderof(path));
  if (!status.ok) fs.removeowned({path});
  return status;
}

host::Status replacefiles(host::Fs& fs, const journal& record, std::string& failed) {
  // Every old file kept first; then each in place in its order, a file
  // that goes renamed to its backup when its turn comes.
  host::Status status;
  auto check = [&](const replacedfile& file, const host::Status& done) {
    status = done;
    if (!status.ok) failed = file.target;
    return status.ok;
  };
  if (eachreplaced(record, false, [&](const replacedfile& file) {
        return check(file, file.staged.empty() || file.backup.empty() ? host::Status{} : keepold(fs, file));
      }))
    eachreplaced(record, false, [&](const replacedfile& file) {
      return check(file,
                   file.staged.empty() ? fs.rename(file.target, file.backup) : fs.rename(file.staged, file.target));
    });
  return status;
}

bool undojournal(host::Fs& fs, const journal& record,
                 const std::function<void(const std::string&, const host::Status&)>& report) {
  bool ok = true;
  auto check = [&](const std::string& path, const host::Status& status) {
    if (status.ok) return;
    report(path, status);
    ok = false;
  };
  for (const appendedfile& file : record.appended) check(file.path, undoappend(fs, file));
  eachreplaced(record, true, [&](const replacedfile& file) {
    check(file.target, undoreplace(fs, file));
    return true;
  });
  return ok;
}

void dropbackups(host::Fs& fs, const journal& record) {
  // The commit is done whatever happens here: a backup left behind is a
  // leftover that the next run removes.
  // A few thousand at a time: a site of thousands of pages has as many
  // (make bench: the 30,000 areas with the web site, its peak memory).
  constexpr size_t kBatch = 2048;
  std::vector<std::string> backups;
  eachreplaced(record, false, [&](const replacedfile& file) {
    if (!file.backup.empty()) backups.push_back(file.backup);
    if (backups.size() == kBatch) {
      fs.removeowned(backups);
      backups.clear();
    }
    return true;
  });
  fs.removeowned(backups);
}

host::Status appendfile(host::SequentialFile& from, host::WritableFile& to, const std::string& name) {
  host::Status status;
  bool read = host::readpieces(from, [&](std::string_view piece) {
    status = to.append(piece);
    return status.ok;
  }).ok;
  return read || !status.ok ? status : host::Status::failure("read error on " + name);
}

host::Status copyfile(host::Fs& fs, host::SequentialFile& from, const std::string& to) {
  host::Status status;
  auto file = fs.openwrite(to, host::OpenMode::create, &status);
  if (!file) return status;
  return host::closeafter(*file, appendfile(from, *file, to));
}

}  // namespace driver
