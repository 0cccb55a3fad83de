// Reading text the way DOS text streams did: every CR is dropped, a Ctrl-Z
// ends the file, a line read is cut at a fixed number of characters like
// fgets, and positions are byte offsets in the file.
#ifndef VELKARO_DOS_TEXTIN_H_
#define VELKARO_DOS_TEXTIN_H_

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "host/fs.h"

namespace dos {

inline constexpr char kCtrlZ = '\x1A';

// The part of a file that a text stream reads: everything before the first
// Ctrl-Z.
std::string_view textpart(std::string_view raw);

// A text view of a file held in memory.
class TextReader {
 public:
  explicit TextReader(std::string_view raw);
  // A reader of what `textpart` returned, sparing the search for the Ctrl-Z
  // that a reader of a whole file makes; for texts read many times. No make
  // bench case shows it: only velkaro-areas check reads texts so.
  static TextReader ofcuttext(std::string_view text);

  // The byte offset of the next unread byte.
  uint64_t tell() const { return pos_; }

  // Reads the next line, or the next `maxchars` characters of a longer one,
  // into `line` (line end included when it was reached). Returns false at
  // the end of the text, when nothing was read.
  bool readline(size_t maxchars, std::string& line);

 private:
  struct cuttext {};
  TextReader(cuttext, std::string_view text) : raw_(text) {}

  std::string_view raw_;
  size_t pos_ = 0;
};

// The same pieces as `TextReader` gives, read from a file through a buffer
// of fixed size, so that a file of any size takes no more memory than that
// (make bench: the one FILES.BBS of 110 MB, its peak memory). A piece is
// mostly a view into the buffer; the file is not read past the first
// Ctrl-Z.
class TextStream {
 public:
  // With `readahead`, a long text is read on a thread of its own started
  // there, a piece ahead of the lines taken, once the first megabyte shows
  // it is long: the copy out of the system's cache and the search for the
  // line ends are then done meanwhile (make bench: the one FILES.BBS of
  // 110 MB). The file must then be readable from another thread.
  explicit TextStream(host::SequentialFile& file, host::Threads* readahead = nullptr);
  ~TextStream();
  TextStream(const TextStream&) = delete;
  TextStream& operator=(const TextStream&) = delete;

  uint64_t tell() const { return start_ + pos_; }
  // Reads the next piece into `line`, which stays valid until the next call;
  // false at the end of the text or after a read error.
  bool readline(size_t maxchars, std::string_view& line);
  bool failed() const { return failed_; }

 private:
  class PieceReader;

  // Keeps the unread bytes and reads on until `want` bytes wait in the
  // buffer or the text ends.
  void fill(size_t want);
  // The same from the pieces the thread reads; less than `want` may come
  // when `want` is more than a piece keeps of the bytes before it.
  void fillahead(size_t want);
  bool startahead();
  // The ways of readline apart, so that the common one, a line held whole in
  // the buffer and ended there, saves no registers for the rare ones: the
  // buffer to be filled first; a line that has CRs to drop or spans two
  // reads, copied into `scratch_`. On the 110 MB FILES.BBS of `make bench`
  // ("one big FILES.BBS"), with the index's test of a piece inline, a
  // fifth fewer instructions (339 million to 274).
  bool readheld(size_t maxchars, std::string_view& line);
  [[gnu::noinline]] bool readfilling(size_t maxchars, std::string_view& line);
  [[gnu::noinline]] bool readpieced(size_t maxchars, std::string_view& line);
  // Where the first line end or CR stands among the `span` bytes from
  // `pos_`, counted from there; `span` when there is none. This and the
  // two below are inline in readheld: a call for each line of a long text
  // costs more than their work (make bench: the one FILES.BBS of 110 MB).
  [[gnu::always_inline]] inline size_t findbreak(size_t span);
  // Moves `pos_` on to `to`, keeping `breaks_` for it.
  [[gnu::always_inline]] inline void advance(size_t to);
  // Makes `breaks_` anew at `pos_`, once the bytes held have changed.
  void remask();
  // The breaks of the 64 bytes from base_[block], `block` a multiple of 64:
  // those the thread found in a piece, or found here.
  [[gnu::always_inline]] inline uint64_t blockbreaks(size_t block) const;

  host::SequentialFile& file_;
  std::unique_ptr<char[]> buffer_;
  char* base_;          // the buffer the positions count in: buffer_ or a piece's
  uint64_t start_ = 0;  // file offset of base_[0]
  size_t pos_ = 0;      // next unread byte in base_
  size_t end_ = 0;      // bytes held in base_
  bool ended_ = false;  // end of file, a Ctrl-Z or a read error reached
  bool failed_ = false;
  host::Threads* readahead_;  // null once the text is read ahead, or never to be
  // The breaks (line ends and CRs) among the 64 bytes from base_[blockat_]
  // that are at or after `pos_`, a bit each: the search for the end of a
  // line goes on from where the one before found its end (make bench: the
  // one FILES.BBS of 110 MB).
  size_t blockat_ = 0;
  uint64_t breaks_ = 0;
  const uint64_t* piecebreaks_ = nullptr;  // those of the piece held, when read ahead
  std::unique_ptr<PieceReader> ahead_;
  std::string scratch_;  // a piece that had CRs to drop or spans two reads
};

// What the start of a run needs to know about an existing listing.
struct TextTail {
  int64_t lines = 0;          // line ends, plus one for an unterminated last line
  bool unterminated = false;  // the text ends without a line end
  bool ctrlzlast = false;     // the file's last byte is a Ctrl-Z
  bool readerror = false;
};

TextTail scantext(host::SequentialFile& file);

}  // namespace dos

#endif  // VELKARO_DOS_TEXTIN_H_
