/*
 * Sorts the pieces of a description file by how they begin: entry lines, continuation lines, or
 * neither.
 */
#include "entries/filesbbs.h"

namespace entries {

namespace {

constexpr std::string_view kThirteenBlanks = "             ";

}  // namespace

bool dosname(std::string_view token) {
  if (token.empty() || token.size() > 12) return false;
  return token.size() <= 8 || token.find('.') != std::string_view::npos;
}

std::optional<std::string_view> entrylinename(std::string_view piece) {
  // Cut first, so a blank that stands after a NUL can't end a name.
  std::string_view text = cstring(piece);
  size_t blank = text.find(' ');
  if (blank == std::string_view::npos || !dosname(text.substr(0, blank))) return std::nullopt;
  return text.substr(0, blank);
}

std::optional<continuation> continuationof(std::string_view piece) {
  // Twelve blanks, or two blanks and a "+", pass none of these tests.
  if (piece.starts_with(kThirteenBlanks)) return continuation{false, piece};
  if (piece.starts_with(" +")) return continuation{true, piece.substr(2)};
  if (piece.starts_with('+') || piece.starts_with('!')) return continuation{true, piece.substr(1)};
  return std::nullopt;
}

}  // namespace entries
