// The description texts of an area's files, from its FILES.BBS (whose
// lines are read by the rules of entries/filesbbs.h).
//
// The index reads it once, piece by piece, and keeps what a lookup of each
// file of the area would find, so no file has to be held whole or read again
// (make bench: the one FILES.BBS of 110 MB).
#ifndef VELKARO_ENTRIES_DESCRIPTION_H_
#define VELKARO_ENTRIES_DESCRIPTION_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "entries/filesbbs.h"
#include "entries/filetable.h"
#include "host/fs.h"

namespace entries {

// A description file held whole, for looking at it line by line.
class descfile {
 public:
  // Reads the file at `hostpath`; an unreadable one leaves the area without
  // descriptions.
  void load(host::Fs& fs, const std::string& hostpath);
  bool readable() const { return readable_; }
  std::string_view raw() const { return raw_; }
  // What a text stream reads of the file: the bytes before any Ctrl-Z.
  std::string_view text() const { return std::string_view(raw_).substr(0, textsize_); }

 private:
  void settext(std::string raw, bool readable);

  std::string raw_;
  size_t textsize_ = 0;
  bool readable_ = false;
};

// The description texts of the files of one area, by name.
class descindex {
 private:
  friend class indexbuilder;
  friend std::optional<std::string_view> getdesc(const descindex& index, std::string_view name);
  friend std::optional<std::string_view> getdesc(const descindex& index, const fileentry& entry);

  struct slot {
    std::string name;
    uint64_t hash = 0;
    size_t textat = 0;  // the text: a span of texts_
    size_t textsize = 0;
    bool found = false;
  };
  // The slot of `name`, whose hash is `hash`.
  std::optional<uint32_t> slotof(std::string_view name, uint64_t hash) const;
  // The text of slot `at`; nullopt when its name was not found.
  std::optional<std::string_view> textof(uint32_t at) const;

  struct bucket {
    uint64_t hash = 0;
    uint32_t slot = 0;  // slot number + 1, 0 for none
  };
  std::vector<slot> slots_;
  std::vector<bucket> buckets_;
  std::string texts_;
};

// Reads the description file and sets `descpos` of every entry of the table
// whose name starts an entry line, and `descslot` of every entry; returns
// the text a lookup finds for each entry. A null or unreadable file gives
// every position 0 and no texts. With `readahead`, a long file is read on a
// thread of its own started there (dos::TextStream).
descindex indexdesc(host::SequentialFile* file, filetable& table, host::Threads* readahead = nullptr);
descindex indexdesc(const descfile& desc, filetable& table);

// The text that a search of `name` from its `descpos` finds in the file
// indexed; nullopt when there is none or the name wasn't in the table.
std::optional<std::string_view> getdesc(const descindex& index, std::string_view name);
// The same for an entry of the table the index was built from, found by its
// `descslot`.
std::optional<std::string_view> getdesc(const descindex& index, const fileentry& entry);

}  // namespace entries

#endif  // VELKARO_ENTRIES_DESCRIPTION_H_
