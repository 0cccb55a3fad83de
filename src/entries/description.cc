#include "entries/description.h"

#include <algorithm>

#include "host/textin.h"

namespace entries {

namespace {

// A token that can't be a DOS file name: longer than 12 characters, or
// longer than 8 without an extension.
bool cannotbename(std::string_view token) {
  if (token.empty() || token.size() > 12) return true;
  return token.size() > 8 && token.find('.') == std::string_view::npos;
}

void appendbounded(std::string& descbuf, std::string_view text) {
  size_t room = kDescCapacity - std::min(kDescCapacity, descbuf.size());
  descbuf.append(text.substr(0, room));
}

constexpr std::string_view kContinuationIndent = "                  ";  // 18 blanks

}  // namespace

void namestarts::reset(const filetable& table) {
  clear();
  bool sorted = std::is_sorted(table.begin(), table.end(),
                               [](const fileentry& a, const fileentry& b) { return a.name < b.name; });
  if (!sorted) return;
  for (const fileentry& entry : table) names_.push_back(entry.name);
  firsts_.assign(names_.size(), -1);
  unseen_ = names_.size();
}

void namestarts::clear() {
  names_.clear();
  firsts_.clear();
  unseen_ = 0;
}

void namestarts::note(std::string_view piece, int64_t position) {
  // Walks the sorted names like a trie: after `depth` characters the range
  // holds the names that begin with the piece's first `depth` characters,
  // the one of exactly that length (if any) at its front.
  size_t low = 0;
  size_t high = names_.size();
  for (size_t depth = 0; unseen_ > 0; ++depth) {
    for (; low < high && names_[low].size() == depth; ++low) {
      if (firsts_[low] >= 0) continue;
      firsts_[low] = position;
      --unseen_;
    }
    if (low == high || depth == piece.size()) return;
    auto at = [&](size_t index) { return static_cast<unsigned char>(names_[index][depth]); };
    auto c = static_cast<unsigned char>(piece[depth]);
    size_t count = high - low;
    while (count > 0) {  // first name whose character is c or above
      size_t half = count / 2;
      if (at(low + half) < c) {
        low += half + 1;
        count -= half + 1;
      } else {
        count = half;
      }
    }
    size_t end = low;
    count = high - low;
    while (count > 0) {  // first name whose character is above c
      size_t half = count / 2;
      if (at(end + half) <= c) {
        end += half + 1;
        count -= half + 1;
      } else {
        count = half;
      }
    }
    high = end;
  }
}

std::optional<int64_t> namestarts::find(std::string_view name) const {
  auto found = std::lower_bound(names_.begin(), names_.end(), name,
                                [](const std::string& a, std::string_view b) { return std::string_view(a) < b; });
  if (found == names_.end() || *found != name) return std::nullopt;
  return firsts_[static_cast<size_t>(found - names_.begin())];
}

void descfile::load(host::Fs& fs, const std::string& hostpath) {
  auto text = host::readall(fs, hostpath);
  settext(text ? std::move(*text) : std::string(), text.has_value());
}

void descfile::loadtext(std::string raw) { settext(std::move(raw), true); }

void descfile::clear() { settext(std::string(), false); }

void descfile::settext(std::string raw, bool readable) {
  raw_ = std::move(raw);
  textsize_ = host::textpart(raw_).size();
  readable_ = readable;
  firstpieces_.clear();
}

void indexdesc(const descfile& desc, filetable& table) {
  for (fileentry& entry : table) entry.descpos = 0;
  namestarts& firstpieces = desc.firstpieces();
  firstpieces.clear();
  if (!desc.readable()) return;
  firstpieces.reset(table);
  auto reader = host::TextReader::ofcuttext(desc.text());
  std::string line;
  for (;;) {
    int64_t position = static_cast<int64_t>(reader.tell());
    if (!reader.readline(kDescLine, line)) break;
    std::string_view text = cstring(line);
    firstpieces.note(text, position);
    size_t blank = text.find(' ');
    if (blank == std::string_view::npos) continue;
    std::string_view token = text.substr(0, blank);
    if (cannotbename(token)) continue;
    auto found = std::lower_bound(
        table.begin(), table.end(), token,
        [](const fileentry& entry, std::string_view key) { return std::string_view(entry.name) < key; });
    if (found != table.end() && found->name == token) found->descpos = position;
  }
}

bool getdesc(std::string& descbuf, const std::string& name, int64_t descpos,
             const descfile& desc) {
  descbuf.clear();
  if (!desc.readable()) return false;
  int64_t start = std::max<int64_t>(descpos, 0);
  if (start == 0) {
    // Every piece before the first one that starts with the name would be
    // passed over; where known, begin there.
    std::optional<int64_t> first = desc.firstpieces().find(name);
    if (first && *first < 0) return false;
    if (first) start = *first;
  }
  auto reader = host::TextReader::ofcuttext(desc.text());
  reader.seek(static_cast<uint64_t>(start));
  std::string line;
  bool found = false;
  while (reader.readline(kDescLine, line)) {
    std::string_view text = cstring(line);
    if (text.starts_with(name)) {
      descbuf.clear();
      appendbounded(descbuf, text);
      found = true;
    } else if (found) {
      if (text.size() >= 13 && text.find_first_not_of(' ') >= 13) {
        appendbounded(descbuf, text);
      } else if (text.starts_with(" +")) {
        appendbounded(descbuf, kContinuationIndent);
        appendbounded(descbuf, text.substr(2));
      } else if (text.starts_with('+') || text.starts_with('!')) {
        appendbounded(descbuf, kContinuationIndent);
        appendbounded(descbuf, text.substr(1));
      } else {
        return true;
      }
    }
  }
  return !descbuf.empty();
}

}  // namespace entries
