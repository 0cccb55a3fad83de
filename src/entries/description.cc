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

void descfile::load(host::Fs& fs, const std::string& hostpath) {
  auto text = host::readall(fs, hostpath);
  readable_ = text.has_value();
  raw_ = text ? std::move(*text) : std::string();
}

void descfile::loadtext(std::string raw) {
  raw_ = std::move(raw);
  readable_ = true;
}

void descfile::clear() {
  raw_.clear();
  readable_ = false;
}

void indexdesc(const descfile& desc, filetable& table) {
  for (fileentry& entry : table) entry.descpos = 0;
  if (!desc.readable()) return;
  host::TextReader reader(desc.raw());
  std::string line;
  for (;;) {
    int64_t position = static_cast<int64_t>(reader.tell());
    if (!reader.readline(kDescLine, line)) break;
    std::string_view text = cstring(line);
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
  host::TextReader reader(desc.raw());
  reader.seek(static_cast<uint64_t>(std::max<int64_t>(descpos, 0)));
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
