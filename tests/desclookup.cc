/*
 * Cuts the raw text into pieces, on which two searches run. plainposition() finds where a name's
 * last entry begins, and plainlookup() can start from that offset to collect the description.
 */
#include "tests/desclookup.h"

#include <algorithm>

namespace testutil {

namespace {

constexpr size_t kLine = 255;
constexpr size_t kCapacity = 3999;

}  // namespace

std::vector<rawpiece> plainpieces(std::string_view raw, uint64_t from) {
  std::string_view text = raw.substr(0, raw.find('\x1A'));
  std::vector<rawpiece> pieces;
  size_t at = static_cast<size_t>(std::min<uint64_t>(from, text.size()));
  while (at < text.size()) {
    uint64_t position = at;
    std::string line;
    while (at < text.size() && line.size() < kLine) {
      char c = text[at++];
      // A dropped CR doesn't count towards the 255 characters, but `position` stays an offset into
      // the raw text: in "A\r\nB" the second piece is at 3.
      if (c == '\r') continue;
      line += c;
      if (c == '\n') break;
    }
    if (line.empty()) break;
    pieces.push_back({position, line.substr(0, line.find('\0'))});
  }
  return pieces;
}

int64_t plainposition(std::string_view raw, const std::string& name) {
  int64_t position = 0;
  // README.TXT passes with its dot, LONGNAMEX (9 characters, no dot) doesn't and gets 0.
  bool dosname = name.size() <= 12 && (name.size() <= 8 || name.find('.') != std::string::npos);
  for (const rawpiece& line : plainpieces(raw, 0))
    if (dosname && line.text.find(' ') == name.size() && line.text.starts_with(name))
      position = static_cast<int64_t>(line.position);
  return position;
}

lookupresult plainlookup(std::string_view raw, const std::string& name, int64_t descpos) {
  lookupresult result;
  auto append = [&](std::string_view text) {
    // The inner min keeps the subtraction from going below zero; a full text takes nothing more.
    result.text.append(text.substr(0, kCapacity - std::min(kCapacity, result.text.size())));
  };
  const std::string indent(18, ' ');
  for (const rawpiece& line : plainpieces(raw, static_cast<uint64_t>(std::max<int64_t>(descpos, 0)))) {
    const std::string& piece = line.text;
    // Only a prefix is compared, so a piece starting with AB.ZIP also restarts the text for A.
    if (piece.compare(0, name.size(), name) == 0) {
      result.text.clear();
      append(piece);
      result.found = true;
    } else if (result.found) {
      // A piece of 13 or more blanks alone counts too, as npos is above 13.
      if (piece.size() >= 13 && piece.find_first_not_of(' ') >= 13) {
        append(piece);
      } else if (piece.starts_with(" +")) {
        append(indent);
        append(piece.substr(2));
      } else if (piece.starts_with('+') || piece.starts_with('!')) {
        append(indent);
        append(piece.substr(1));
      } else {
        return result;
      }
    }
  }
  result.found = !result.text.empty();
  return result;
}

}  // namespace testutil
