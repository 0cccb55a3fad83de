#include "entries/description.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <numeric>

#include "dos/textin.h"

namespace entries {

namespace {

uint64_t littleendian(const char* bytes) {
  uint64_t word;
  std::memcpy(&word, bytes, sizeof word);
  if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
  return word;
}

constexpr uint64_t kBytes = 0x0101010101010101u;

// The first 16 characters of a text as two words, zero after its end, so
// that the hash of any prefix up to 16 characters and the first place of a
// character take a few operations each and no loop (make bench: the one
// FILES.BBS of 110 MB).
struct textstart {
  uint64_t low = 0;
  uint64_t high = 0;

  explicit textstart(std::string_view text) {
    if (text.size() >= 16) {
      low = littleendian(text.data());
      high = littleendian(text.data() + 8);
      return;
    }
    char bytes[16] = {};
    if (!text.empty()) std::memcpy(bytes, text.data(), text.size());
    low = littleendian(bytes);
    high = littleendian(bytes + 8);
  }

  // The hash of the first `length` characters, `length` at most 16.
  uint64_t hash(size_t length) const {
    uint64_t a = length >= 8 ? low : low & ((uint64_t{1} << (8 * length)) - 1);
    uint64_t b = length <= 8 ? 0 : length >= 16 ? high : high & ((uint64_t{1} << (8 * (length - 8))) - 1);
    uint64_t hash = (a * 0x9e3779b97f4a7c15u) ^ (b * 0xc2b2ae3d27d4eb4fu) ^ length;
    hash ^= hash >> 32;
    hash *= 0xd6e8feb86659fd93u;
    return hash ^ (hash >> 29);
  }

  // Where `c` first stands among the 16 characters; 16 when it doesn't.
  size_t find(unsigned char c) const {
    for (int half = 0; half < 2; ++half) {
      uint64_t word = (half == 0 ? low : high) ^ (kBytes * c);
      uint64_t zeros = (word - kBytes) & ~word & (kBytes << 7);
      if (zeros) return 8 * static_cast<size_t>(half) + static_cast<size_t>(std::countr_zero(zeros)) / 8;
    }
    return 16;
  }
};

// Names longer than 16 characters go on from the hash of their first 16.
uint64_t hashstep(uint64_t hash, char c) {
  return (hash ^ static_cast<unsigned char>(c)) * 0x100000001b3u;
}

uint64_t hashof(std::string_view text) {
  uint64_t hash = textstart(text).hash(std::min<size_t>(text.size(), 16));
  for (size_t i = 16; i < text.size(); ++i) hash = hashstep(hash, text[i]);
  return hash;
}

size_t bucketof(uint64_t hash, size_t mask) { return static_cast<size_t>(hash >> 20) & mask; }

bool hasbit(const std::vector<uint64_t>& bits, size_t bit) { return bits[bit / 64] >> (bit % 64) & 1; }
void setbit(std::vector<uint64_t>& bits, size_t bit) { bits[bit / 64] |= uint64_t{1} << (bit % 64); }

}  // namespace

void descfile::load(host::Fs& fs, const std::string& hostpath) {
  auto text = host::readall(fs, hostpath);
  settext(text ? std::move(*text) : std::string(), text.has_value());
}

void descfile::settext(std::string raw, bool readable) {
  raw_ = std::move(raw);
  textsize_ = dos::textpart(raw_).size();
  readable_ = readable;
}

std::optional<uint32_t> descindex::slotof(std::string_view name, uint64_t hash) const {
  if (buckets_.empty()) return std::nullopt;
  size_t mask = buckets_.size() - 1;
  for (size_t at = bucketof(hash, mask);; at = (at + 1) & mask) {
    const bucket& held = buckets_[at];
    if (held.slot == 0) return std::nullopt;
    if (held.hash == hash && slots_[held.slot - 1].name == name) return held.slot - 1;
  }
}

std::optional<std::string_view> descindex::textof(uint32_t at) const {
  const slot& held = slots_[at];
  if (!held.found) return std::nullopt;
  return std::string_view(texts_).substr(held.textat, held.textsize);
}

std::optional<std::string_view> getdesc(const descindex& index, std::string_view name) {
  std::optional<uint32_t> at = index.slotof(name, hashof(name));
  if (!at) return std::nullopt;
  return index.textof(*at);
}

std::optional<std::string_view> getdesc(const descindex& index, const fileentry& entry) {
  // A slot of another table's index holds another name.
  size_t at = entry.descslot - 1;
  if (entry.descslot == 0 || at >= index.slots_.size() || index.slots_[at].name != entry.name)
    return getdesc(index, entry.name);
  return index.textof(static_cast<uint32_t>(at));
}

// Follows the lookups of all names of a table at once through one pass over
// the pieces of the text (make bench: the one FILES.BBS of 110 MB). The
// lookup of a name starts at the last entry line whose token is the name
// (its `descpos`) or, without one, at the first piece that starts with the
// name; a later entry line for the name starts it anew. From its start it
// collects as `getdesc` does, and the few lookups under way at a time take
// every piece until one ends them.
class indexbuilder {
 public:
  explicit indexbuilder(const filetable& table) {
    std::vector<descindex::slot>& slots = index_.slots_;
    size_t buckets = 16;
    while (buckets < 2 * table.size()) buckets *= 2;
    index_.buckets_.assign(buckets, {});
    // The filters grow with the table up to their full size: a board of
    // many small areas makes many small indexes, each of which would
    // otherwise clear the full size (make bench: the 20,000 areas of 5
    // files).
    size_t filterbits = 64;
    while (filterbits < kFilterBits && filterbits < 32 * table.size()) filterbits *= 2;
    filtermask_ = filterbits - 1;
    lengthsbuckets_ = filterbits / 4;
    namebits_.assign(filterbits / 64, 0);
    namestarts_.assign(filterbits / 64, 0);
    tableslots_.reserve(table.size());
    // Room for descriptions of common length, so that the texts seldom move
    // (make bench: the board of 120,000 files).
    index_.texts_.reserve(table.size() * 128);
    for (const fileentry& entry : table) {
      uint64_t hash = hashof(entry.name);
      size_t at = bucketof(hash, buckets - 1);
      for (; index_.buckets_[at].slot != 0; at = (at + 1) & (buckets - 1)) {
        const descindex::bucket& held = index_.buckets_[at];
        if (held.hash == hash && slots[held.slot - 1].name == entry.name) break;
      }
      if (index_.buckets_[at].slot == 0) {
        slots.push_back({entry.name, hash, 0, 0, false});
        index_.buckets_[at] = {hash, static_cast<uint32_t>(slots.size())};
        longest_ = std::max(longest_, entry.name.size());
        setbit(namebits_, (hash >> 6) & filtermask_);
        if (entry.name.size() < 3) shortnames_ = true;
        if (entry.name.size() >= 3) setbit(namestarts_, threeof(entry.name) & filtermask_);
      }
      tableslots_.push_back(index_.buckets_[at].slot - 1);
    }
    positions_.assign(slots.size(), 0);
    unseenbylength_.assign(longest_ + 1, 0);
    for (const descindex::slot& slot : slots) ++unseenbylength_[slot.name.size()];
    unseen_ = slots.size();
    unseenlist_.resize(slots.size());
    std::iota(unseenlist_.begin(), unseenlist_.end(), 0);
    prefixhashes_.resize(longest_ + 1);
    noteunseen();
  }

  void add(std::string_view piece, int64_t position) {
    // Most pieces matter to no lookup. While none is under way, a piece
    // whose first three characters begin no name is passed over at once,
    // here, inline in the loop over the pieces: on the 110 MB FILES.BBS of
    // `make bench` ("one big FILES.BBS") a call per piece cost more than
    // this test.
    if (active_.empty() && !shortnames_ && (piece.size() < 3 || !hasbit(namestarts_, threeof(piece) & filtermask_))) return;
    addlooked(piece, position);
  }

  descindex finish(filetable& table, bool readable) {
    if (!readable) {
      for (descindex::slot& slot : index_.slots_) {
        slot.textsize = 0;
        slot.found = false;
      }
      index_.texts_.clear();
      std::fill(positions_.begin(), positions_.end(), 0);
    }
    // The texts stand in the order of the description file, the slots in
    // the table's: laid out as the slots, the texts are read one after the
    // other as the area's entries are written, instead of from all over
    // (make bench: the board of 120,000 files).
    dropunused();
    for (size_t i = 0; i < table.size(); ++i) {
      table[i].descpos = positions_[tableslots_[i]];
      table[i].descslot = tableslots_[i] + 1;
    }
    return std::move(index_);
  }

 private:
  // A piece `add` did not pass over, looked at up to the longest name and
  // not past a NUL, which ends a piece read as a C string. The first blank
  // there ends the token of an entry line.
  [[gnu::noinline]] void addlooked(std::string_view piece, int64_t position) {
    textstart head(piece);
    size_t cut = std::min(head.find(0), piece.size());
    size_t blank = head.find(' ');
    if (cut == 16 && longest_ > 16) {
      uint64_t hash = head.hash(16);
      size_t scan = std::min(piece.size(), longest_ + 1);
      for (; cut < scan && piece[cut] != '\0'; ++cut) {
        if (blank == 16 && piece[cut] == ' ') blank = cut;
        if (cut < longest_) prefixhashes_[cut + 1] = hash = hashstep(hash, piece[cut]);
      }
    }

    std::optional<uint32_t> entryline;
    bool tokenlooked = blank < cut && dosname(piece.substr(0, blank));
    if (tokenlooked) entryline = lookup(piece.substr(0, blank), head.hash(blank));

    std::string_view text;
    if (!active_.empty() || entryline) text = cstring(piece);
    if (!active_.empty()) goon(text);
    if (entryline) {
      positions_[*entryline] = position;
      if (std::find(active_.begin(), active_.end(), *entryline) == active_.end()) start(*entryline, text);
    }
    if (unseen_ > 0) startunseen(piece, head, std::min(cut, longest_), tokenlooked ? blank : SIZE_MAX);
  }

  // The lookups under way take the piece `text`: one whose name it starts
  // with begins its text anew, a continuation line adds to every text, and
  // any other line ends them.
  void goon(std::string_view text) {
    std::optional<continuation> more = continuationof(text);
    for (size_t i = 0; i < active_.size();) {
      descindex::slot& slot = index_.slots_[active_[i]];
      if (text.starts_with(slot.name)) {
        settext(slot, text);
      } else if (more) {
        if (more->indented) appendtext(slot, kContinuationIndent);
        appendtext(slot, more->rest);
      } else {
        active_[i] = active_.back();
        active_.pop_back();
        continue;
      }
      ++i;
    }
  }

  // Starts the lookup of every name not yet found that `piece` begins with,
  // up to `reach` characters, but the one `looked` characters long: that
  // was looked up as the token of an entry line (SIZE_MAX for none).
  void startunseen(std::string_view piece, const textstart& head, size_t reach, size_t looked) {
    auto lookfor = [&](size_t length) {
      if (unseenbylength_[length] == 0 || length == looked) return;
      uint64_t hash = length <= 16 ? head.hash(length) : prefixhashes_[length];
      std::optional<uint32_t> at = lookup(piece.substr(0, length), hash);
      if (at && !index_.slots_[*at].found) start(*at, cstring(piece));
    };
    if (shortnames_)
      for (size_t length = 0; length <= std::min<size_t>(reach, 2); ++length) lookfor(length);
    if (reach < 3) return;
    // Names of three characters or more are looked for only at the lengths
    // of the names not yet found that begin like the piece, shortest first
    // (make bench: the one FILES.BBS of 110 MB).
    for (uint16_t lengths = unseenlengths_[lengthsbucket(piece)]; lengths != 0; lengths &= lengths - 1) {
      size_t length = static_cast<size_t>(std::countr_zero(lengths));
      if (length < kLongName) {
        if (length <= reach) lookfor(length);
        continue;
      }
      for (; length <= reach; ++length) lookfor(length);
    }
  }

  // A number for the first three characters of `text`, which has them.
  static size_t threeof(std::string_view text) {
    uint64_t three = static_cast<unsigned char>(text[0]) | static_cast<unsigned char>(text[1]) << 8 |
                     static_cast<unsigned char>(text[2]) << 16;
    return static_cast<size_t>((three * 0x9e3779b97f4a7c15u) >> 48);
  }

  // Names of kLongName characters or more share one bit of the lengths.
  static constexpr size_t kLongName = 15;
  // The count of buckets is a power of two: a mask, not a division (make
  // bench: the one FILES.BBS of 110 MB).
  size_t lengthsbucket(std::string_view text) const { return threeof(text) & (lengthsbuckets_ - 1); }

  // Sets, by their first three characters, the lengths of the names not
  // yet found; done again whenever half of them have been found since, so
  // that pieces that begin like found names stop being searched, at a cost
  // that adds up to twice the names (make bench: the one FILES.BBS of
  // 110 MB).
  void noteunseen() {
    std::erase_if(unseenlist_, [&](uint32_t at) { return index_.slots_[at].found; });
    unseenlengths_.assign(lengthsbuckets_, 0);
    for (uint32_t at : unseenlist_) {
      const std::string& name = index_.slots_[at].name;
      if (name.size() < 3) continue;
      unseenlengths_[lengthsbucket(name)] |= static_cast<uint16_t>(1u << std::min(name.size(), kLongName));
    }
    unseenatnote_ = unseen_;
  }

  // Every text is a span of one string, not a string of its own (make
  // bench: the board of 120,000 files). A text about to grow is moved to
  // the end first; the spans left behind are dropped once they weigh a
  // quarter of the string.
  void settext(descindex::slot& slot, std::string_view piece) {
    std::string& texts = index_.texts_;
    if (slot.textat + slot.textsize == texts.size()) {
      texts.resize(slot.textat);
    } else {
      dropped_ += slot.textsize;
      slot.textat = texts.size();
    }
    slot.textsize = 0;
    appendtext(slot, piece);
  }

  void appendtext(descindex::slot& slot, std::string_view piece) {
    size_t take = std::min(piece.size(), kDescCapacity - slot.textsize);
    if (take == 0) return;
    std::string& texts = index_.texts_;
    if (slot.textat + slot.textsize != texts.size()) {
      size_t at = texts.size();
      texts.resize(at + slot.textsize);
      std::memcpy(texts.data() + at, texts.data() + slot.textat, slot.textsize);
      dropped_ += slot.textsize;
      slot.textat = at;
    }
    texts.append(piece.data(), take);
    slot.textsize += take;
    if (dropped_ > kKeptDropped + texts.size() / 4) dropunused();
  }

  void dropunused() {
    std::string kept;
    kept.reserve(index_.texts_.size() - dropped_);
    for (descindex::slot& slot : index_.slots_) {
      size_t at = kept.size();
      kept.append(index_.texts_, slot.textat, slot.textsize);
      slot.textat = at;
    }
    index_.texts_.swap(kept);
    dropped_ = 0;
  }

  void start(uint32_t at, std::string_view text) {
    descindex::slot& slot = index_.slots_[at];
    if (!slot.found) {
      slot.found = true;
      --unseen_;
      --unseenbylength_[slot.name.size()];
      if (unseen_ > 0 && 2 * unseen_ < unseenatnote_) noteunseen();
    }
    settext(slot, text);
    active_.push_back(at);
  }

  std::optional<uint32_t> lookup(std::string_view name, uint64_t hash) const {
    if (!hasbit(namebits_, (hash >> 6) & filtermask_)) return std::nullopt;
    return index_.slotof(name, hash);
  }

  descindex index_;
  std::vector<uint32_t> tableslots_;      // per entry of the table: its slot
  std::vector<int64_t> positions_;        // per slot: its descpos
  std::vector<uint32_t> active_;          // slots whose lookup is under way
  std::vector<uint32_t> unseenbylength_;  // slots not yet found, by name length
  size_t unseen_ = 0;
  size_t longest_ = 0;
  std::vector<uint64_t> prefixhashes_;  // of the current piece past 16 characters
  std::vector<uint32_t> unseenlist_;    // holds the slots not yet found
  // Bits of the first three characters of all names, and the lengths of
  // the names not yet found by their first three characters; names shorter
  // than that are not among them.
  std::vector<uint64_t> namestarts_;
  std::vector<uint16_t> unseenlengths_;
  bool shortnames_ = false;
  size_t unseenatnote_ = 0;
  size_t dropped_ = 0;  // bytes of texts that no slot uses any more
  static constexpr size_t kKeptDropped = size_t{1} << 18;
  // A bit for the hash of every name, so that most tokens and prefixes of
  // pieces are seen to be no name without a look into the buckets (make
  // bench: the one FILES.BBS of 110 MB).
  std::vector<uint64_t> namebits_;
  static constexpr size_t kFilterBits = 65536;  // the most bits of a filter
  size_t filtermask_ = 0;
  size_t lengthsbuckets_ = 0;
};

namespace {

// Hands every piece that `reader` gives to `builder`.
template <typename Reader, typename Line>
void addpieces(Reader& reader, indexbuilder& builder) {
  Line piece;
  for (;;) {
    int64_t position = static_cast<int64_t>(reader.tell());
    if (!reader.readline(kDescLine, piece)) break;
    builder.add(piece, position);
  }
}

}  // namespace

descindex indexdesc(host::SequentialFile* file, filetable& table, host::Threads* readahead) {
  indexbuilder builder(table);
  if (!file) return builder.finish(table, false);
  dos::TextStream stream(*file, readahead);
  addpieces<dos::TextStream, std::string_view>(stream, builder);
  return builder.finish(table, !stream.failed());
}

descindex indexdesc(const descfile& desc, filetable& table) {
  indexbuilder builder(table);
  if (!desc.readable()) return builder.finish(table, false);
  auto reader = dos::TextReader::ofcuttext(desc.text());
  addpieces<dos::TextReader, std::string>(reader, builder);
  return builder.finish(table, true);
}

}  // namespace entries
