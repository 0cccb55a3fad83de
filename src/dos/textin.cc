#include "dos/textin.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <system_error>

#include "host/readpieces.h"
#include "host/threads.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace dos {

namespace {

// Appends to `line` the characters of `raw` from `at` on, every CR dropped,
// until `line` ends in a line end or holds `maxchars`; returns where it
// stopped in `raw`.
size_t takepiece(std::string_view raw, size_t at, size_t maxchars, std::string& line) {
  while (line.size() < maxchars && at < raw.size()) {
    // Copy the run of plain characters up to the next CR or line end at once.
    // No make bench case shows it: of a description file only the few
    // lines longer than a read or with a CR of their own come here.
    const char* start = raw.data() + at;
    size_t span = std::min(raw.size() - at, maxchars - line.size());
    const void* lf = std::memchr(start, '\n', span);
    size_t take = lf ? static_cast<size_t>(static_cast<const char*>(lf) - start) + 1 : span;
    const void* cr = std::memchr(start, '\r', take);
    if (cr) take = static_cast<size_t>(static_cast<const char*>(cr) - start);
    line.append(start, take);
    at += take;
    if (cr)
      ++at;
    else if (lf)
      break;
  }
  return at;
}

// The line ends among `count` bytes, counted 16 bytes at a time in byte
// counters that are added up before they can overflow (make bench: the
// listing of 1 GB).
int64_t countlineends(const char* data, size_t count) {
  using bytes16 = unsigned char __attribute__((vector_size(16)));
  int64_t total = 0;
  size_t at = 0;
  while (count - at >= 16) {
    bytes16 sums = {};
    for (size_t blocks = std::min<size_t>((count - at) / 16, 255); blocks > 0; --blocks, at += 16) {
      bytes16 chunk;
      std::memcpy(&chunk, data + at, sizeof chunk);
      sums += reinterpret_cast<bytes16>(chunk == '\n') & 1;
    }
    for (size_t lane = 0; lane < 16; ++lane) total += sums[lane];
  }
  for (; at < count; ++at) total += data[at] == '\n';
  return total;
}

bool complete(const std::string& line, size_t maxchars) {
  return line.size() >= maxchars || (!line.empty() && line.back() == '\n');
}

constexpr size_t kStreamBuffer = 1 << 16;
// Room after the buffer's end for whole loads of a block of breaks.
constexpr size_t kOverreach = 64;

// The line ends and CRs among the 64 bytes from `start`, a bit for each
// (bit i for start[i]). Every byte of a description file passes here once:
// a block of them at a time, instead of a search from each line's start,
// costs half the instructions on lines of 50 bytes (make bench: the one
// FILES.BBS of 110 MB).
uint64_t breaksof(const char* start) {
#if defined(__SSE2__)
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i cr = _mm_set1_epi8('\r');
  uint64_t bits = 0;
  for (size_t at = 0; at < 64; at += 16) {
    __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(start + at));
    __m128i hits = _mm_or_si128(_mm_cmpeq_epi8(chunk, lf), _mm_cmpeq_epi8(chunk, cr));
    bits |= static_cast<uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(hits))) << at;
  }
  return bits;
#else
  uint64_t bits = 0;
  for (size_t at = 0; at < 64; ++at) bits |= static_cast<uint64_t>(start[at] == '\n' || start[at] == '\r') << at;
  return bits;
#endif
}

}  // namespace

std::string_view textpart(std::string_view raw) { return raw.substr(0, raw.find(kCtrlZ)); }

TextReader::TextReader(std::string_view raw) : raw_(textpart(raw)) {}

TextReader TextReader::ofcuttext(std::string_view text) { return TextReader(cuttext{}, text); }

bool TextReader::readline(size_t maxchars, std::string& line) {
  line.clear();
  pos_ = takepiece(raw_, pos_, maxchars, line);
  return !line.empty();
}

// Reads the file on a thread of its own into a ring of pieces: while the
// lines of one are taken, the next ones are read. A piece has room before
// its bytes for the unread end of the piece before, so that a line is whole
// in one piece, and room after them for a whole block of breaks. The thread
// stops at the end of the file, at a Ctrl-Z or after a failed read.
//
// The thread also finds the piece's breaks (line ends and CRs), a block of
// 64 bytes a word, so that the taker looks at little more than the start
// of each line: where it found the breaks itself, the bytes it read from
// the other core's cache cost it as much as the copy the thread spared it,
// and the thread did not pay on the 110 MB FILES.BBS of `make bench`.
//
// The thread reads faster than the lines are taken, so it mostly waits for
// a free piece. It sleeps until half the ring is free and then reads that
// half at once: a wake-up and a sleep per two pieces, not per piece. On the
// 110 MB FILES.BBS of `make bench` ("one big FILES.BBS"), half the futex
// calls of two pieces in turn (855 against 1634 under strace).
class TextStream::PieceReader {
 public:
  static constexpr size_t kKept = 1024;  // room for the unread bytes before
  static constexpr size_t kPiece = size_t{1} << 18;
  static constexpr size_t kPieces = 4;

  struct piece {
    char* data;  // kKept bytes before it and kOverreach after it are free
    size_t size;
    const uint64_t* breaks;  // breaksof each block of 64 bytes from `data`
    bool last;    // the text ends with this piece
    bool failed;  // a read failed
  };

  PieceReader(host::SequentialFile& file, host::Threads& threads) : file_(file), threads_(threads) {
    for (slot& each : slots_) {
      each.buffer = std::make_unique_for_overwrite<char[]>(kKept + kPiece + kOverreach);
      each.breaks = std::make_unique_for_overwrite<uint64_t[]>(kBlocks);
    }
    thread_ = threads_.start([this] { work(); });
  }

  ~PieceReader() {
    {
      host::Lock lock(mutex_);
      stopping_ = true;
    }
    freed_.notify_one();
    threads_.join(thread_);
  }

  // Waits for the next piece; the one before stays untouched until
  // `release`.
  piece next() {
    host::Lock lock(mutex_);
    size_t at = taken_ % kPieces;
    if (!full_[at]) {
      takerwaits_ = true;
      while (!full_[at]) threads_.wait(filled_, mutex_);
      takerwaits_ = false;
    }
    slot& turn = slots_[at];
    ++taken_;
    return {turn.buffer.get() + kKept, turn.size, turn.breaks.get(), turn.last, turn.failed};
  }

  // Gives the piece before the last one taken back to be read into.
  void release() {
    if (taken_ < 2) return;
    bool wake = false;
    {
      host::Lock lock(mutex_);
      full_[(taken_ - 2) % kPieces] = false;
      --fullcount_;
      wake = readerwaits_ && halffree();
    }
    if (wake) freed_.notify_one();
  }

 private:
  // Blocks of a piece, and one for a piece's end on a block's border.
  static constexpr size_t kBlocks = kPiece / 64 + 1;

  // What a slot holds is the thread's while the slot is not full, the
  // taker's while it is.
  struct slot {
    std::unique_ptr<char[]> buffer;
    std::unique_ptr<uint64_t[]> breaks;
    size_t size = 0;
    bool last = false;
    bool failed = false;
  };

  bool halffree() const REQUIRES(mutex_) { return kPieces - fullcount_ >= kPieces / 2; }

  void work() {
    for (size_t turn = 0;; ++turn) {
      size_t at = turn % kPieces;
      slot& into = slots_[at];
      {
        host::Lock lock(mutex_);
        if (full_[at]) {
          readerwaits_ = true;
          while (!stopping_ && !halffree()) threads_.wait(freed_, mutex_);
          readerwaits_ = false;
        }
        if (stopping_) return;
      }
      readpiece(into);
      bool wake = false;
      {
        host::Lock lock(mutex_);
        full_[at] = true;
        ++fullcount_;
        wake = takerwaits_;
      }
      if (wake) filled_.notify_one();
      if (into.last) return;
    }
  }

  // Reads until the piece is full or the text ends; the text ends before a
  // Ctrl-Z.
  void readpiece(slot& into) {
    char* data = into.buffer.get() + kKept;
    into.size = 0;
    while (into.size < kPiece && !into.last) {
      size_t count = 0;
      if (!file_.read(data + into.size, kPiece - into.size, count).ok) into.failed = true;
      if (count == 0) {
        into.last = true;
        break;
      }
      char* fresh = data + into.size;
      if (const void* ctrlz = std::memchr(fresh, kCtrlZ, count)) {
        count = static_cast<size_t>(static_cast<const char*>(ctrlz) - fresh);
        into.last = true;
      }
      into.size += count;
    }
    std::memset(data + into.size, 0, kOverreach);
    for (size_t block = 0; block <= into.size / 64; ++block) into.breaks[block] = breaksof(data + 64 * block);
  }

  host::SequentialFile& file_;
  host::Threads& threads_;
  slot slots_[kPieces];
  size_t taken_ = 0;  // pieces handed out; the taker's alone
  host::Mutex mutex_;
  bool full_[kPieces] GUARDED_BY(mutex_) = {};  // the slot is read and not given back
  size_t fullcount_ GUARDED_BY(mutex_) = 0;     // the slots full
  host::CondVar filled_;                        // the taker waits on it for a piece
  host::CondVar freed_;                         // the thread waits on it for free pieces
  bool takerwaits_ GUARDED_BY(mutex_) = false;
  bool readerwaits_ GUARDED_BY(mutex_) = false;
  bool stopping_ GUARDED_BY(mutex_) = false;
  std::thread thread_;
};

namespace {

// A text read this far is long enough to be read on a thread of its own
// (make bench: the one FILES.BBS of 110 MB; those of the board of 120,000
// files, a quarter of a megabyte each, are read without one).
constexpr uint64_t kReadAheadFrom = uint64_t{1} << 20;

}  // namespace

TextStream::TextStream(host::SequentialFile& file, host::Threads* readahead)
    : file_(file),
      buffer_(std::make_unique_for_overwrite<char[]>(kStreamBuffer + kOverreach)),
      base_(buffer_.get()),
      readahead_(readahead) {}

TextStream::~TextStream() = default;

void TextStream::fill(size_t want) {
  if (ahead_ || startahead()) {
    fillahead(want);
    return;
  }
  std::memmove(base_, base_ + pos_, end_ - pos_);
  start_ += pos_;
  end_ -= pos_;
  pos_ = 0;
  while (end_ < want && !ended_) {
    size_t count = 0;
    if (!file_.read(base_ + end_, kStreamBuffer - end_, count).ok) failed_ = true;
    if (count == 0) {
      ended_ = true;
      break;
    }
    char* fresh = base_ + end_;
    if (const void* ctrlz = std::memchr(fresh, kCtrlZ, count)) {
      count = static_cast<size_t>(static_cast<const char*>(ctrlz) - fresh);
      ended_ = true;
    }
    end_ += count;
  }
  // The bytes a block of breaks reads past the text are defined, though
  // none of them counts; only they, since a stream per area is made (make
  // bench: the 20,000 areas of 5 files).
  std::memset(base_ + end_, 0, kOverreach);
  remask();
}

bool TextStream::startahead() {
  if (!readahead_ || start_ + end_ < kReadAheadFrom) return false;
  host::Threads& threads = *readahead_;
  readahead_ = nullptr;
  try {
    ahead_ = std::make_unique<PieceReader>(file_, threads);
  } catch (const std::system_error&) {
    return false;  // no thread to be had: the text is read here
  }
  return true;
}

void TextStream::fillahead(size_t want) {
  want = std::min(want, PieceReader::kKept);
  while (end_ - pos_ < want && !ended_) {
    PieceReader::piece next = ahead_->next();
    size_t unread = end_ - pos_;
    std::memcpy(next.data - unread, base_ + pos_, unread);
    start_ = start_ + end_ - PieceReader::kKept;
    base_ = next.data - PieceReader::kKept;
    pos_ = PieceReader::kKept - unread;
    end_ = PieceReader::kKept + next.size;
    piecebreaks_ = next.breaks;
    ahead_->release();
    failed_ = failed_ || next.failed;
    ended_ = next.last;
  }
  remask();
}

bool TextStream::readline(size_t maxchars, std::string_view& line) {
  if (end_ - pos_ < maxchars && !ended_) [[unlikely]]
    return readfilling(maxchars, line);
  return readheld(maxchars, line);
}

bool TextStream::readfilling(size_t maxchars, std::string_view& line) {
  fill(std::min(maxchars, kStreamBuffer));
  return readheld(maxchars, line);
}

bool TextStream::readheld(size_t maxchars, std::string_view& line) {
  // Most lines end within reach, with no CR or one CR right before the line
  // end; that CR is overwritten with the line end, so the piece is a view
  // (make bench: the one FILES.BBS of 110 MB).
  char* start = base_ + pos_;
  size_t span = std::min(end_ - pos_, maxchars);
  size_t stop = findbreak(span);
  if (stop < span && start[stop] == '\n') {
    line = std::string_view(start, stop + 1);
    advance(pos_ + stop + 1);
    return true;
  }
  if (stop + 1 < span && start[stop + 1] == '\n') {
    start[stop] = '\n';
    line = std::string_view(start, stop + 1);
    advance(pos_ + stop + 2);
    return true;
  }
  return readpieced(maxchars, line);
}

size_t TextStream::findbreak(size_t span) {
  size_t block = blockat_;
  uint64_t bits = breaks_;
  size_t limit = pos_ + span;
  while (bits == 0) {
    block += 64;
    if (block >= limit) return span;
    bits = blockbreaks(block);
  }
  blockat_ = block;
  breaks_ = bits;
  return std::min(block + static_cast<size_t>(std::countr_zero(bits)), limit) - pos_;
}

void TextStream::advance(size_t to) {
  pos_ = to;
  size_t into = to - blockat_;
  if (into < 64) {
    breaks_ &= ~uint64_t{0} << into;
  } else {
    remask();
  }
}

void TextStream::remask() {
  blockat_ = pos_ & ~size_t{63};
  breaks_ = blockbreaks(blockat_) & ~uint64_t{0} << (pos_ - blockat_);
}

uint64_t TextStream::blockbreaks(size_t block) const {
  // The bytes a piece keeps of the one before come before its blocks.
  if (piecebreaks_ && block >= PieceReader::kKept) return piecebreaks_[(block - PieceReader::kKept) / 64];
  return breaksof(base_ + block);
}

bool TextStream::readpieced(size_t maxchars, std::string_view& line) {
  scratch_.clear();
  for (;;) {
    pos_ = takepiece(std::string_view(base_, end_), pos_, maxchars, scratch_);
    if (complete(scratch_, maxchars) || pos_ < end_ || ended_) break;
    fill(1);
    if (pos_ == end_) break;
  }
  remask();
  line = scratch_;
  return !scratch_.empty();
}

TextTail scantext(host::SequentialFile& file) {
  // The whole file counts, a Ctrl-Z inside it too: the listing's line
  // numbers must match the lines a viewer shows, and a Ctrl-Z can reach the
  // listing inside a file or area name. Only a last Ctrl-Z is no text.
  TextTail tail;
  char last = '\n';        // last character that is not a CR
  char beforelast = '\n';  // the one before it, for a final Ctrl-Z
  int seen = 0;            // of these two, how many the file has
  // Large pieces: a listing can be a gigabyte (make bench: the listing of
  // 1 GB).
  tail.readerror = !host::readpieces(file, [&](std::string_view piece) {
    const char* data = piece.data();
    size_t count = piece.size();
    tail.lines += countlineends(data, count);
    tail.ctrlzlast = data[count - 1] == kCtrlZ;
    // The chunk's last two characters that are not CRs, newest first.
    char found[2];
    int nfound = 0;
    for (size_t i = count; i > 0 && nfound < 2; --i)
      if (data[i - 1] != '\r') found[nfound++] = data[i - 1];
    if (nfound == 2) {
      last = found[0];
      beforelast = found[1];
      seen = 2;
    } else if (nfound == 1) {
      beforelast = last;
      last = found[0];
      seen = std::min(seen + 1, 2);
    }
    return true;
  }, 1 << 18).ok;
  if (tail.ctrlzlast) {
    last = beforelast;
    --seen;
  }
  tail.unterminated = seen > 0 && last != '\n';
  if (tail.unterminated) ++tail.lines;
  return tail;
}

}  // namespace dos
