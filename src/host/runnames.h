// The names of the files a run keeps for itself beside its outputs, all in
// one place: the lock of each folder, the journal, the site's record and the
// temporary files (staged, backups, copies). What tells these names apart
// from outputs lives here too, so that no output is ever named like one.
#ifndef VELKARO_HOST_RUNNAMES_H_
#define VELKARO_HOST_RUNNAMES_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace host {

// The lock file that runs take in every folder they write in.
inline constexpr char kLockName[] = ".velkaro-lock";
// The record of the names runs wrote in the site's folder.
inline constexpr char kRecordName[] = ".velkaro-site";
// The journal of a commit is the listing's name with this suffix.
inline constexpr char kJournalSuffix[] = ".velkaro-journal";
// The length of the tags of temporary names (`Fs::uniquetag`).
inline constexpr size_t kRunTagLength = 10;

// The names of a run's temporary files: beside the file they stand for,
// hidden, with a tag no one can guess and the kind they are
// (".FILES.TXT.k3v9x0q2mw.velkaro-part"): `sideprefix` + tag + `sidesuffix`.
std::string sideprefix(const std::string& target);
std::string sidesuffix(const char* kind);
// Whether `path` is such a name for `target`.
bool issideof(const std::string& path, const std::string& target);
// The backup name of `target` with the tag `tag`.
std::string backupname(const std::string& target, std::string_view tag);
// The name of the file that `name`, a name in the same folder, is a
// temporary file of, for the names of this release and of earlier ones
// ("NAME.velkaro-part", the site's ".NAME.tmp"); nullopt for any other name.
std::optional<std::string> leftoverof(std::string_view name);
// Whether `name` (without its folder) is, or could be, one of the run's own
// names for any output: its lock, a journal, the site's record, a temporary
// file. An output so named would be taken, removed or undone as the run's.
bool isrunname(std::string_view name);

}  // namespace host

#endif  // VELKARO_HOST_RUNNAMES_H_
